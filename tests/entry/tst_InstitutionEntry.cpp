/*
 * Tests the incubator and science-park entry windows by driving their buttons, pages and keys and
 * then reading the tables back with SQL. For each test row, init builds a fresh EntryFixture and a
 * Kind for the row's "kind" column, so every test's data function must supply that column. Tests
 * seed master and enterprise rows, open the window, act, and compare stored IDs and the messages
 * or exceptions the fixture's fake recorded. Answers and file names for dialogs are queued on the
 * fake before the click that asks for them, in the order the window asks. cleanup prints the
 * recorded messages of a failed test and destroys the window before the fixture.
 */
#include "EntryFixture.h"
#include "entry/TF_dxkjy.h"
#include "entry/TF_fhq.h"
#include "print/Fonts.h"
#include "widgets/DbEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbStatusBar.h"

#include <QComboBox>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

// The incubator and science-park windows: a master keyed by CODE with enterprise rows
// keyed by CODE and CODE2, told apart by what the rows below describe.
namespace {

// What differs between the two windows, including the exact message texts the tests compare
// against and the separators used to predict enterprise IDs.
struct Kind
{
    QString master; // table files
    QString enterprises;
    QStringList pages;
    QString enterprisePage;
    QString keyedSep; // between the numbers in ID: keyed in, merged, cascaded
    QString mergedSep;
    QString cascadedSep;
    QString missingNumber; // starting an enterprise row without a master number
    QString emptySubKey;
    QString duplicateMaster;
    int enterpriseDetail; // its index among the window's details
    int subWidth; // digits of an enterprise number
    // Builds a new window of this kind; open() calls it each time.
    std::function<EntryForm*()> make;
};

// Any name other than "fhq" gives the science park.
Kind kindOf(const QString& name)
{
    Kind k;
    if (name == u"fhq"_s) {
        k.master = u"fhq.db"_s;
        k.enterprises = u"fhqzfqy.db"_s;
        k.pages = { u"科技企业孵化器综合情况"_s, u"续一"_s, u"科技企业孵化器在孵(毕业)企业情况表"_s };
        k.enterprisePage = k.pages[2];
        // A keyed incubator ID is the two numbers run together, e.g. "0001" and "0002" give
        // "00010002", while merged and cascaded IDs put "_" between them.
        k.keyedSep = QString();
        k.mergedSep = u"_"_s;
        k.cascadedSep = u"_"_s;
        k.missingNumber = u"请先填入大学科技企业孵化器编号"_s;
        k.emptySubKey = u"在孵企业编号不能为空"_s;
        k.duplicateMaster = u"数据错误:编号重复"_s;
        k.enterpriseDetail = 0;
        k.subWidth = 4;
        k.make = [] { return new TF_fhq; };
    } else {
        k.master = u"dx.db"_s;
        k.enterprises = u"dxzfqy.db"_s;
        k.pages = { u"国家大学科技园情况"_s, u"续表"_s, u"国家大学科技园国家级项目一览表"_s,
            u"国家大学科技园在孵企业情况"_s };
        k.enterprisePage = k.pages[3];
        // The science park sets no separators, so all three stay empty and every ID form is the
        // master number followed directly by the enterprise number, e.g. "0001002".
        k.missingNumber = u"请先填入大学园编号"_s;
        k.emptySubKey = u"企业编号不能为空"_s;
        k.duplicateMaster = u"数据错误:编号重复"_s;
        k.enterpriseDetail = 0;
        k.subWidth = 3;
        k.make = [] { return new TF_dxkjy; };
    }
    return k;
}

void addMaster(const Kind& k, const QString& code, const QString& name)
{
    // The name column depends on the table; any master file other than fhq.db gets the
    // science-park column.
    const QString nameField = k.master == u"fhq.db"_s ? u"tdf711"_s : u"tdf811"_s;
    // The number is written to both id and code, and each value is placed inside single quotes as
    // given.
    EntryFixture::sql(
        u"insert into \"%1\" (id, code, %2) values ('%3','%3','%4')"_s.arg(k.master, nameField, code, name));
}

void addEnterprise(const Kind& k, const QString& code, const QString& code2)
{
    const QString nameField = k.master == u"fhq.db"_s ? u"tdf730"_s : u"tdf8114"_s;
    // The row's ID is built the way a keyed row's would be: for example, "0001", "" and "0001"
    // give "00010001". %5 is used twice, so the name becomes 企业 followed by the enterprise number.
    EntryFixture::sql(u"insert into \"%1\" (id, code, code2, %2) values ('%3','%4','%5','企业%5')"_s.arg(
        k.enterprises, nameField, code + k.keyedSep + code2, code, code2));
}

} // namespace

class TestInstitutionEntry : public QObject
{
    Q_OBJECT

    std::unique_ptr<EntryFixture> fx;
    // cleanup resets this before fx, so the window is destroyed while its fixture still exists.
    std::unique_ptr<EntryForm> w;
    Kind k;

    void open()
    {
        // Replaces any earlier window with a new one.
        w.reset(k.make());
        w->show();
        QVERIFY(w->Table1.isOpen());
    }
    // Switches pages by tab title through the window's pageOf lookup.
    void showPage(const QString& title) { w->PageControl1->setCurrentWidget(w->pageOf(title)); }
    // Detail 0 for both kinds.
    store::Table& enterprises() { return w->detailTable(k.enterpriseDetail); }
    // Sets the enterprise number and name on the fields directly rather than by keys. The current
    // master must already have a number, or the insert is refused (see rejections).
    void keyEnterprise(const QString& code2)
    {
        showPage(k.enterprisePage);
        w->button(u"插入记录"_s)->click();
        enterprises().fieldByName(u"code2"_s).setValue(code2);
        enterprises()
            .fieldByName(k.master == u"fhq.db"_s ? u"tdf730"_s : u"tdf8114"_s)
            .setValue(u"企业"_s + code2);
        w->button(u"存盘"_s)->click();
    }
    // Zero-pads to the kind's width, e.g. 2 gives "0002" for the incubator and "002" for the
    // science park.
    QString sub(int n) const { return QString::number(n).rightJustified(k.subWidth, u'0'); }
    // Typed keys reach the window only once it is active, so the key-driven tests call this first.
    void activate()
    {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
    // Key by key to whatever has the focus then: a grid hands the keys after the first to
    // the cell it opened.
    void type(const QString& text)
    {
        for (QChar c : text)
            QTest::keyClicks(w->focusWidget(), QString(c));
    }
    QString focusedField() const { return EntryFixture::focusedField(w.get()); }
    // Sorted by enterprise number. The where text is appended to the query as given.
    QStringList ids(const QString& where = {})
    {
        return EntryFixture::column(u"select id from \"%1\" %2 order by code2"_s.arg(k.enterprises, where));
    }

private Q_SLOTS:
    void initTestCase() { installFontSubstitutes(); }
    void init()
    {
        // A new fixture for every test row.
        fx = std::make_unique<EntryFixture>();
        QFETCH(QString, kind);
        k = kindOf(kind);
    }
    void cleanup()
    {
        // On failure, the dialog texts the window produced are logged to help explain it.
        if (QTest::currentTestFailed()) qInfo() << fx->fake.messages();
        w.reset();
        fx.reset();
    }

    // The shared data for every test that varies only by kind.
    void kinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("incubator") << u"fhq"_s;
        QTest::newRow("science park") << u"dxkjy"_s;
    }

    void pagesAndBoundFields_data() { kinds_data(); }
    // Checks the tab titles, that there is no "数据入库" button, that the check combo box exists, that
    // every field has a box, and that inserting is enabled on each page.
    void pagesAndBoundFields()
    {
        open();
        QStringList titles;
        for (int i = 0; i < w->PageControl1->count(); ++i)
            titles << w->PageControl1->tabText(i);
        QCOMPARE(titles, k.pages);
        QVERIFY(!w->button(u"数据入库"_s));
        QVERIFY(w->ComboBox1);
        // Every field of the master and the enterprises but the stamps has a box.
        QSet<QString> bound;
        for (DbEdit* e : w->findChildren<DbEdit*>())
            bound << e->dataField().toLower();
        // Covers the master and the enterprise table. The enterprise code is skipped because it
        // comes from the master.
        for (store::Table* t : { &w->Table1, &enterprises() }) {
            for (const store::FieldDef& f : t->fieldDefs()) {
                const QString n = f.name.toLower();
                if (n == u"id"_s || n.endsWith(u"_one"_s) || n == u"pxh"_s
                    || (t != &w->Table1 && n == u"code"_s))
                    continue;
                // The stamp columns, which have no box.
                if (n == u"tdf750"_s || n == u"tdf740"_s || n == u"tdf820"_s || n == u"tdf7j24"_s
                    || n == u"tdf7j25"_s || n == u"tdf7j10"_s || n == u"tdf7j12"_s)
                    continue;
                QVERIFY2(bound.contains(n), qPrintable(n));
            }
        }
        // Inserting works on every page.
        for (const QString& p : k.pages) {
            showPage(p);
            QVERIFY(w->button(u"插入记录"_s)->isEnabled());
            QVERIFY(w->button(u"数据追加"_s)->isEnabled());
        }
    }

    // The three paths to an enterprise row's ID, and the constraints after the cascade.
    void idForms_data() { kinds_data(); }
    // Covers all three ID forms in turn: keyed, merged from a file, and cascaded after a renumber.
    void idForms()
    {
        addMaster(k, u"0001"_s, u"一号"_s);
        open();
        keyEnterprise(sub(2));
        QCOMPARE(fx->fake.messages(), QStringList());
        QCOMPARE(ids(), QStringList { u"0001"_s + k.keyedSep + sub(2) });

        // Builds an import file holding one row with the placeholder ID 'x', which the merge must
        // replace.
        store::Table::copyToNative(k.enterprises, u"in_e.db"_s);
        EntryFixture::sql(u"delete from \"in_e.db\""_s);
        EntryFixture::sql(
            u"insert into \"in_e.db\" (id, code, code2) values ('x','0001','%1')"_s.arg(sub(3)));
        // File names are queued in the order the merge asks: an empty name for the master file,
        // in_e.db for the enterprises, and an empty name for a second detail when the window has
        // one.
        fx->fake.setNextFileName({});
        fx->fake.setNextFileName(u"in_e.db"_s);
        if (w->detailCount() > 1) fx->fake.setNextFileName({});
        // No to the emptying question, so the keyed row stays beside the merged one.
        fx->fake.setNextAnswer(false);
        w->button(u"数据追加"_s)->click();
        // The placeholder 'x' becomes the master number, mergedSep and the enterprise number, e.g.
        // "0001_0003" for the incubator.
        QCOMPARE(ids(), (QStringList { u"0001"_s + k.keyedSep + sub(2), u"0001"_s + k.mergedSep + sub(3) }));
        // After the merge the window is back on its first page.
        QCOMPARE(w->currentPage(), 0);

        // A new number, then the enterprise page: the master is stored and its rows move.
        w->Table1.edit();
        // The new number is not stored yet; leaving for the enterprise page stores it.
        w->Table1.fieldByName(u"code"_s).setValue(u"0009"_s);
        showPage(k.enterprisePage);
        QCOMPARE(fx->fake.messages(), QStringList());
        QCOMPARE(EntryFixture::column(u"select id from \"%1\""_s.arg(k.master)), QStringList { u"0009"_s });
        // Both rows take the new number, e.g. "0009_0002" and "0009_0003" for the incubator, or
        // "0009002" and "0009003" for the science park.
        QCOMPARE(
            ids(), (QStringList { u"0009"_s + k.cascadedSep + sub(2), u"0009"_s + k.cascadedSep + sub(3) }));
        QCOMPARE(enterprises().recordCount(), 2);
        // After the merge and the cascade, bulk mode is off and both tables check their
        // constraints again.
        QVERIFY(!w->BulkMode);
        QVERIFY(w->Table1.constraintsActive());
        QVERIFY(enterprises().constraintsActive());
        QVERIFY(w->StatusBar1->simpleText().startsWith(u"报表编号: 0009"_s));
    }

    // A master inserted and stored just now follows its first number.
    void cascadeAfterInsert_data() { kinds_data(); }
    // A master created in this session, stored, given an enterprise and then renumbered from 0001
    // to 0005 carries that enterprise along, e.g. to "0005_0001".
    void cascadeAfterInsert()
    {
        open();
        w->button(u"插入记录"_s)->click();
        w->Table1.fieldByName(u"code"_s).setValue(u"0001"_s);
        w->Table1.fieldByName(k.master == u"fhq.db"_s ? u"tdf711"_s : u"tdf811"_s).setValue(u"新"_s);
        w->button(u"存盘"_s)->click();
        keyEnterprise(sub(1));
        showPage(k.pages[0]);
        w->Table1.edit();
        w->Table1.fieldByName(u"code"_s).setValue(u"0005"_s);
        w->button(u"存盘"_s)->click();
        QCOMPARE(fx->fake.messages(), QStringList());
        QCOMPARE(ids(), QStringList { u"0005"_s + k.cascadedSep + sub(1) });
    }

    void rejections_data() { kinds_data(); }
    // Checks three refusals in turn: an enterprise insert with no master number, an enterprise
    // store with an empty number, and a duplicate master number.
    void rejections()
    {
        open();
        // No master number: the enterprise row is refused before it starts.
        w->button(u"插入记录"_s)->click();
        showPage(k.enterprisePage);
        // The master is still being inserted without a number, so this insert is refused and the
        // window returns to page 0.
        w->button(u"插入记录"_s)->click();
        QCOMPARE(fx->fake.messages(), QStringList { k.missingNumber });
        QCOMPARE(w->currentPage(), 0);
        QVERIFY(!enterprises().isEditing());
        // Ends the unnumbered master insert before seeding rows with SQL.
        w->Table1.cancel();

        addMaster(k, u"0001"_s, u"一号"_s);
        // Refreshes so the SQL-inserted row is visible, then moves to it as the current master.
        w->Table1.refresh();
        w->Table1.first();
        // Clears the recorded messages so the next comparison sees only its own message.
        fx->fake.clear();
        showPage(k.enterprisePage);
        w->button(u"插入记录"_s)->click();
        // Storing with an empty enterprise number is refused, and the row stays open for editing.
        w->button(u"存盘"_s)->click();
        QCOMPARE(fx->fake.messages(), QStringList { k.emptySubKey });
        QVERIFY(enterprises().isEditing());
        enterprises().cancel();

        // A duplicate number on the master.
        addMaster(k, u"0002"_s, u"二号"_s);
        w->Table1.refresh();
        showPage(k.pages[0]);
        fx->fake.clear();
        // This test relies on the last row being 0002, so renaming it to 0001 clashes with the
        // other master.
        w->Table1.last();
        w->Table1.edit();
        w->Table1.fieldByName(u"code"_s).setValue(u"0001"_s);
        w->button(u"存盘"_s)->click();
        QCOMPARE(fx->fake.messages(), QStringList { k.duplicateMaster });
        QVERIFY(w->Table1.isEditing());
        w->Table1.cancel();
    }

    void deleteTakesDetails_data() { kinds_data(); }
    // Deleting master 0001, with Yes to the question, removes it and both of its enterprise rows
    // while 0002 and its row remain.
    void deleteTakesDetails()
    {
        addMaster(k, u"0001"_s, u"一号"_s);
        addMaster(k, u"0002"_s, u"二号"_s);
        addEnterprise(k, u"0001"_s, sub(1));
        addEnterprise(k, u"0001"_s, sub(2));
        addEnterprise(k, u"0002"_s, sub(1));
        open();
        QVERIFY(w->Table1.locate({ u"code"_s }, { u"0001"_s }));
        fx->fake.setNextAnswer(true);
        w->button(u"删除记录"_s)->click();
        QCOMPARE(EntryFixture::column(u"select code from \"%1\""_s.arg(k.master)), QStringList { u"0002"_s });
        QCOMPARE(
            EntryFixture::column(u"select code from \"%1\""_s.arg(k.enterprises)), QStringList { u"0002"_s });
        // The window still agrees to close afterwards.
        QVERIFY(w->FormClose());
    }

    // The emptying question of each table, answered Yes or No.
    void mergeEmptying_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("emptyMaster");
        QTest::addColumn<bool>("emptyEnterprises");
        QTest::newRow("incubator, keep both") << u"fhq"_s << false << false;
        QTest::newRow("incubator, empty master only") << u"fhq"_s << true << false;
        QTest::newRow("incubator, empty both") << u"fhq"_s << true << true;
        QTest::newRow("science park, keep both") << u"dxkjy"_s << false << false;
        QTest::newRow("science park, empty enterprises only") << u"dxkjy"_s << false << true;
    }
    // The import copies are renumbered to 0002 so their rows never clash with the existing 0001. A
    // Yes answer empties that table before the merge, so only 0002 is left in it.
    void mergeEmptying()
    {
        QFETCH(bool, emptyMaster);
        QFETCH(bool, emptyEnterprises);
        addMaster(k, u"0001"_s, u"一号"_s);
        addEnterprise(k, u"0001"_s, sub(1));
        store::Table::copyToNative(k.master, u"in_m.db"_s);
        store::Table::copyToNative(k.enterprises, u"in_e.db"_s);
        // The placeholder ID 'x' is replaced by the merge.
        EntryFixture::sql(u"update \"in_m.db\" set code='0002', id='0002'"_s);
        EntryFixture::sql(u"update \"in_e.db\" set code='0002', id='x'"_s);
        open();
        // Queued as master file, master answer, enterprise file, enterprise answer, then an empty
        // name for a second detail if there is one.
        fx->fake.setNextFileName(u"in_m.db"_s);
        fx->fake.setNextAnswer(emptyMaster);
        fx->fake.setNextFileName(u"in_e.db"_s);
        fx->fake.setNextAnswer(emptyEnterprises);
        if (w->detailCount() > 1) fx->fake.setNextFileName({});
        w->button(u"数据追加"_s)->click();
        const QStringList masters
            = emptyMaster ? QStringList { u"0002"_s } : QStringList { u"0001"_s, u"0002"_s };
        QCOMPARE(EntryFixture::column(u"select code from \"%1\" order by code"_s.arg(k.master)), masters);
        const QStringList details
            = emptyEnterprises ? QStringList { u"0002"_s } : QStringList { u"0001"_s, u"0002"_s };
        QCOMPARE(
            EntryFixture::column(u"select code from \"%1\" order by code"_s.arg(k.enterprises)), details);
        QVERIFY(!w->BulkMode);
        QVERIFY(w->Table1.constraintsActive());
        QVERIFY(enterprises().constraintsActive());
        // The enterprise table is still linked to its master after the merge.
        QVERIFY(enterprises().master());
    }

    // Every detail page takes a new row at each press of "插入记录", a store between them;
    // the keys go into the new row.
    void insertAfterStore_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("detail");
        QTest::newRow("incubator, companies") << u"fhq"_s << 0;
        QTest::newRow("science park, companies") << u"dxkjy"_s << 0;
        QTest::newRow("science park, projects") << u"dxkjy"_s << 1;
    }
    // For each detail, two insert-and-store cycles are keyed through the focused widgets, and both
    // numbers must end up stored.
    void insertAfterStore()
    {
        QFETCH(int, detail);
        addMaster(k, u"0001"_s, u"一号"_s);
        open();
        activate();
        w->PageControl1->setCurrentWidget(w->detail(detail).page);
        store::Table& t = w->detailTable(detail);
        // Project numbers are four digits; company numbers use the kind's width.
        const int width = detail == 1 ? 4 : k.subWidth;
        for (int n = 1; n <= 2; ++n) {
            w->button(u"插入记录"_s)->click();
            QCOMPARE(t.state(), store::DatasetState::Insert);
            // Each insert must put the focus on the number box, even right after a store.
            QCOMPARE(focusedField(), u"code2"_s);
            type(QString::number(n).rightJustified(width, u'0'));
            // Return ends the number, and the following keys go to whatever has the focus then.
            QTest::keyClick(w->focusWidget(), Qt::Key_Return);
            type(u"name"_s);
            w->button(u"存盘"_s)->click();
            QCOMPARE(fx->fake.messages(), QStringList());
        }
        // For example "0001" and "0002", or "001" and "002" for science-park companies.
        QCOMPARE(EntryFixture::column(u"select code2 from \"%1\" order by code2"_s.arg(t.tableName())),
            (QStringList { QString::number(1).rightJustified(width, u'0'),
                QString::number(2).rightJustified(width, u'0') }));
    }

    // A number another return has, then the companies' page: refused, and the page stays
    // the return's; a company row of a renumbered return is still unique by its numbers.
    void renumberOntoAnother_data() { kinds_data(); }
    // Renumbers master 0005 first onto the taken 0006 and then onto the free 0007.
    void renumberOntoAnother()
    {
        addMaster(k, u"0005"_s, u"五号"_s);
        addMaster(k, u"0006"_s, u"六号"_s);
        addEnterprise(k, u"0005"_s, sub(1));
        addEnterprise(k, u"0006"_s, sub(2));
        open();
        activate();
        QVERIFY(w->Table1.locate({ u"code"_s }, { u"0005"_s }));
        QCOMPARE(focusedField(), u"code"_s);
        // Selects the box's text so the typed number replaces it.
        QTest::keyClick(w->focusWidget(), Qt::Key_A, Qt::ControlModifier);
        type(u"0006"_s);
        // Leaving the page tries to store 0006, which clashes. The window stays on page 0 with the
        // edit open, the focus on code and the enterprise rows unchanged.
        showPage(k.enterprisePage);
        QCOMPARE(fx->fake.exceptions(), QStringList { k.duplicateMaster });
        QCOMPARE(w->currentPage(), 0);
        QVERIFY(w->Table1.isEditing());
        QCOMPARE(focusedField(), u"code"_s);
        QCOMPARE(EntryFixture::column(u"select code || code2 from \"%1\" order by code"_s.arg(k.enterprises)),
            (QStringList { u"0005"_s + sub(1), u"0006"_s + sub(2) }));

        // A free number moves the company; keyed again under it, it is a duplicate.
        QTest::keyClick(w->focusWidget(), Qt::Key_A, Qt::ControlModifier);
        // 0007 is free, so this store succeeds and adds no new exception.
        type(u"0007"_s);
        showPage(k.enterprisePage);
        QCOMPARE(fx->fake.exceptions().size(), 1);
        // Only the row moved from 0005 now sits under the new master.
        QCOMPARE(enterprises().recordCount(), 1);
        w->button(u"插入记录"_s)->click();
        // Keying the moved row's number again makes a duplicate under 0007, which is refused.
        type(sub(1));
        w->button(u"存盘"_s)->click();
        QCOMPARE(fx->fake.exceptions().last(), u"企业数据错误:企业编号重复"_s);
        QVERIFY(enterprises().isEditing());
        enterprises().cancel();
        // The refused row was cancelled, so exactly one row remains under 0007.
        QCOMPARE(EntryFixture::column(u"select count(*) from \"%1\" where code='0007'"_s.arg(k.enterprises)),
            QStringList { u"1"_s });
    }

    // With checking off, neither a merge nor a cascade turns the constraints on.
    void checkOffStaysOff_data() { kinds_data(); }
    // Index 1 of the combo box turns checking off; the renumber below stores and cascades without
    // any message.
    void checkOffStaysOff()
    {
        addMaster(k, u"0001"_s, u"一号"_s);
        addEnterprise(k, u"0001"_s, sub(1));
        open();
        w->ComboBox1->setCurrentIndex(1);
        w->Table1.edit();
        w->Table1.fieldByName(u"code"_s).setValue(u"0002"_s);
        w->button(u"存盘"_s)->click();
        QCOMPARE(fx->fake.messages(), QStringList());
        QVERIFY(!enterprises().constraintsActive());
        QVERIFY(!w->Table1.constraintsActive());
    }

    // A failure of an enterprise row opens its page on that row.
    void locate_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code2"); // 0: none
        QTest::addColumn<bool>("onDetail");
        QTest::newRow("incubator, master") << u"fhq"_s << 0 << false;
        QTest::newRow("incubator, enterprise") << u"fhq"_s << 2 << true;
        QTest::newRow("incubator, missing enterprise") << u"fhq"_s << 9 << true;
        QTest::newRow("science park, master") << u"dxkjy"_s << 0 << false;
        QTest::newRow("science park, enterprise") << u"dxkjy"_s << 2 << true;
    }
    // The global Locate settings make open() move to master 0002 and, when an enterprise number is
    // given, to that enterprise's page and row.
    void locate()
    {
        QFETCH(int, code2);
        QFETCH(bool, onDetail);
        addMaster(k, u"0001"_s, u"一号"_s);
        addMaster(k, u"0002"_s, u"二号"_s);
        addEnterprise(k, u"0002"_s, sub(1));
        addEnterprise(k, u"0002"_s, sub(2));
        LocateOnOpen = true;
        LocateField = u"code"_s;
        LocateValue = u"0002"_s;
        // Zero means no enterprise number, so only the master is located.
        LocateValue2 = code2 ? sub(code2) : QString();
        open();
        QCOMPARE(w->Table1.fieldByName(u"code"_s).asString(), u"0002"_s);
        QCOMPARE(w->PageControl1->currentWidget() == w->pageOf(k.enterprisePage), onDetail);
        QCOMPARE(w->ActiveTable == &enterprises(), onDetail);
        if (onDetail) {
            // Number 9 does not exist, so the window stays on the master's first enterprise row.
            const QString expected = code2 == 9 ? sub(1) : sub(code2);
            QCOMPARE(enterprises().fieldByName(u"code2"_s).asString(), expected);
        }
        // Opening the window clears the enterprise value.
        QVERIFY(LocateValue2.isEmpty());
        // Reset so later tests open the window without locating.
        LocateOnOpen = false;
    }
};

QTEST_MAIN(TestInstitutionEntry)
#include "tst_InstitutionEntry.moc"

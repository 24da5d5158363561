/*
 * Tests the TF_kfq entry form for enterprise returns against a database prepared by EntryFixture,
 * with dialogs, questions and errors recorded by the fixture's fake services. Each test gets a
 * fresh fixture and a fresh form from init. Tests drive the form the way a user would: they click
 * toolbar buttons found by caption, switch tabs by title and type into edits and grid cells. They
 * then check form state and the stored rows in kfq_1.db, kfq_2.db and kfq_5.db by SQL. The seeded
 * data is set up before open(), because showing the form is what opens Table1.
 */
#include "EntryFixture.h"
#include "entry/TF_kfq.h"
#include "print/Fonts.h"
#include "widgets/DbEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbStatusBar.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

namespace {

// Linear search over the tab captions; returns the first tab whose text matches exactly, or -1
// when no tab has that title.
int pageIndex(TF_kfq& w, const QString& title)
{
    for (int i = 0; i < w.PageControl1->count(); ++i)
        if (w.PageControl1->tabText(i) == title) return i;
    return -1;
}

// Switching through setCurrentIndex fires the same page-change handling as a click on the tab, so
// tests that store or refuse on page change rely on this helper.
void showPage(TF_kfq& w, const QString& title)
{
    w.PageControl1->setCurrentIndex(pageIndex(w, title));
}

} // namespace

// One QTest class. Its private slots run in declaration order, with init before and cleanup after
// each test function and each data row.
class TestTF_kfq : public QObject
{
    Q_OBJECT

    std::unique_ptr<EntryFixture> fx;
    // Owned here so that cleanup can destroy the form explicitly before the fixture.
    std::unique_ptr<TF_kfq> w;

    // Showing the window is what opens Table1, so any seeding must come before this call. A failed
    // QVERIFY here returns only from open(); the calling test goes on while QTest records the
    // failure.
    void open()
    {
        w->show();
        QVERIFY(w->Table1.isOpen());
    }
    // A return A with products 1, 2 and project 1, and a return B with product 1.
    void twoReturns()
    {
        // Both enterprises go through addEnterprise before their children, so each product or
        // project added below has its parent row.
        EntryFixture::addEnterprise(u"000001"_s, u"甲公司"_s, u"10000000-1"_s);
        EntryFixture::addEnterprise(u"000002"_s, u"乙公司"_s, u"20000000-2"_s);
        // Detail ids combine report number and sequence. These calls give products 000001_1,
        // 000001_2 and 000002_1 (three rows in all) and project 000001_1, which later tests count
        // and query.
        EntryFixture::addProduct(u"000001"_s, u"1"_s);
        EntryFixture::addProduct(u"000001"_s, u"2"_s);
        EntryFixture::addProject(u"000001"_s, u"1"_s);
        EntryFixture::addProduct(u"000002"_s, u"1"_s);
    }

private Q_SLOTS:
    // Runs once, before the first form is created in init, so that every page lays out with the
    // substituted fonts.
    void initTestCase() { installFontSubstitutes(); }
    // The fixture is built first and the form second, so the form is created with the fixture
    // already in place.
    void init()
    {
        fx = std::make_unique<EntryFixture>();
        w = std::make_unique<TF_kfq>();
    }
    // On failure, the messages the fake services collected are printed to help with diagnosis.
    // Teardown runs in reverse order of creation: the form goes before the fixture.
    void cleanup()
    {
        if (QTest::currentTestFailed()) qInfo() << fx->fake.messages();
        w.reset();
        fx.reset();
    }

    // Each *_data slot supplies rows to the test of the same name. The others run once per test
    // run.
    void pagesAndControls();
    void taxCodeListLines();
    void emptyTableShowsOnlyCover();
    void deletingMasterDeletesItsDetails();
    void deletingLastReturnCollapses();
    void productNeedsReportNumber();
    void detailStoreStampsRow();
    void detailRejectsEmptySubKey();
    void storeTakesOpenCellEdit();
    void renumberOntoAnotherKeepsPage();
    void cascade_data();
    void cascade();
    void pageChangeStoresChangedNumber();
    void checkSwitch();
    void warningRulesOnlyMask();
    void numericNullsBecomeZero();
    void enterNavigation();
    void closeStoresPendingEdit();
    void closeKeepsWindowWhenStoreRefused();
    void sentMarkerOncePerOpening();
    void packOnlyAfterDeletion();
    void mergeOverwritesSourceFields();
    void mergeCancelledChangesNothing();
    void mergeStopsAtClash();
    void mergeProductsWithoutReturns();
    void locateOnOpen_data();
    void locateOnOpen();
    void postErrors_data();
    void postErrors();
    void statusLine();
    void allRowsMode();
    void screenshots();
};

// Checks the seven tab titles in order, then checks that the DbEdit controls cover Table1's fields
// exactly once.
void TestTF_kfq::pagesAndControls()
{
    const QStringList pages = { u"封面"_s, u"企业概况"_s, u"经济概况"_s, u"人员概况"_s, u"主要产品概况"_s,
        u"企业科技活动及相关情况"_s, u"科技项目情况"_s };
    QCOMPARE(w->PageControl1->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i)
        QCOMPARE(w->PageControl1->tabText(i), pages[i]);
    // Every field of the enterprise table but the stamps has a control, in file order per page.
    open();
    // Field names are lowercased so that matching against fieldDefs does not depend on case.
    QStringList bound;
    for (DbEdit* e : w->edits())
        bound << e->dataField().toLower();
    // A list the same size as its set means that no field is bound by two edits.
    QCOMPARE(bound.size(), QSet<QString>(bound.begin(), bound.end()).size());
    for (const store::FieldDef& f : w->Table1.fieldDefs()) {
        const QString name = f.name.toLower();
        // Only id, qa_one and pxh may lack a control. Every other field of Table1 must appear
        // among the bound names.
        if (name == u"id"_s || name == u"qa_one"_s || name == u"pxh"_s) continue;
        QVERIFY2(bound.contains(name), qPrintable(name));
    }
    const QStringList cover
        = { u"qa01"_s, u"qa18"_s, u"qa03"_s, u"qa19"_s, u"qa04"_s, u"qa15"_s, u"qa05"_s, u"qa06"_s, u"qa07"_s,
              u"qa08"_s, u"qa09"_s, u"qa10"_s, u"qa11"_s, u"qa17"_s, u"qa12"_s, u"qa13"_s, u"qa14"_s };
    // The first 17 edits, in edits() order, are the cover fields in the listed order. This order
    // is also what Return navigation follows (qa01 to qa18).
    QCOMPARE(bound.mid(0, cover.size()), cover);
    const QStringList captions = { u"上一记录"_s, u"下一记录"_s, u"记录头"_s, u"记录尾"_s, u"插入记录"_s,
        u"删除记录"_s, u"存盘"_s, u"取消修改"_s, u"数据入库"_s, u"数据追加"_s, u"返回"_s };
    // button() must find a control for every toolbar caption; a null pointer fails with the
    // caption as the message.
    for (const QString& c : captions)
        QVERIFY2(w->button(c), qPrintable(c));
    // detail(0) holds the product grids and detail(1) the project grids, each split into grid1 and
    // grid2.
    QCOMPARE(w->detail(0).grid1->columnTitle(0), u"序号"_s);
    QCOMPARE(w->detail(0).grid2->columnTitle(6), u"主要出口地区"_s);
    QCOMPARE(w->detail(1).grid2->columnTitle(0), u"跨年度项目所处进展阶段"_s);
    // Field sizes are GBK bytes: the 6-byte report number takes three Chinese characters.
    QCOMPARE(w->editOf(u"qa01"_s)->maxLength(), 6);
}

void TestTF_kfq::taxCodeListLines()
{
    // The supplement's code list reads line by line as on the paper form, in one box between
    // the question and the boxes it explains.
    twoReturns();
    open();
    // Index 2 is "经济概况". processEvents lets the page lay out before its geometry is read.
    w->PageControl1->setCurrentIndex(2);
    QApplication::processEvents();
    QLabel* box = nullptr;
    // The loop keeps the last label whose text starts with the prefix; the test needs exactly one
    // such label to be found.
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->text().startsWith(u"如是，则填："_s)) box = l;
    QVERIFY(box);
    // Five lines with blank lines between the three text lines, matching the split on '\n' below.
    const QStringList lines = { u"如是，则填：2011年营业税税率：              2012年改征增值税税率："_s,
        QString(), u"            2012年度实际税负：  1.增加                增加额："_s, QString(),
        u"                                2.减少                减少额："_s };
    QCOMPARE(box->text().split(u'\n'), lines);
    // Positions are mapped into the window's coordinates so that widgets with different parents
    // can be compared.
    const auto top = [box](QWidget* c) { return c->mapTo(box->window(), QPoint()).y(); };
    // The label must start below the qc70 edit and end no lower than the top of the qc70_1 edit.
    QVERIFY(top(box) > top(w->editOf(u"qc70"_s)));
    QVERIFY(top(box) + box->height() <= top(w->editOf(u"qc70_1"_s)));
    // Five lines need at least five line spacings of height, so the label is not clipped.
    QVERIFY(box->height() >= 5 * box->fontMetrics().lineSpacing());
}

// With no rows, the form collapses to the cover: tab 0 is current and every other tab is hidden.
// Inserting a return puts Table1 in Insert and shows all tabs again.
void TestTF_kfq::emptyTableShowsOnlyCover()
{
    open();
    QVERIFY(w->isCollapsed());
    QCOMPARE(w->PageControl1->currentIndex(), 0);
    for (int i = 1; i < w->PageControl1->count(); ++i)
        QVERIFY(!w->PageControl1->isTabVisible(i));
    w->button(u"插入记录"_s)->click();
    QCOMPARE(w->Table1.state(), store::DatasetState::Insert);
    for (int i = 1; i < w->PageControl1->count(); ++i)
        QVERIFY(w->PageControl1->isTabVisible(i));
}

void TestTF_kfq::deletingMasterDeletesItsDetails()
{
    twoReturns();
    open();
    // Selects 000001, which owns two products and the only project.
    QVERIFY(w->Table1.locate({ u"qa01"_s }, { u"000001"_s }));
    // Looking at all products first must not widen the deletion.
    showPage(*w, u"主要产品概况"_s);
    // List index 1 shows products of every return: 000001_1, 000001_2 and 000002_1, hence the
    // count of 3.
    w->detail(0).list->setCurrentIndex(1);
    QCOMPARE(w->Table2.recordCount(), 3);
    showPage(*w, u"封面"_s);
    // Queues "yes" for the delete confirmation that the next click asks.
    fx->fake.setNextAnswer(true);
    w->button(u"删除记录"_s)->click();
    QCOMPARE(fx->fake.eventsOf(FakeServices::Kind::Question).value(0).text, u"是否删除当前记录"_s);
    // RecordsDeleted is a flag the form raises after deleting.
    QVERIFY(RecordsDeleted);
    // Only return 000002 remains; its product survives, and the project table is empty because its
    // only row belonged to 000001.
    QCOMPARE(EntryFixture::column(u"select qa01 from \"kfq_1.db\""_s), QStringList { u"000002"_s });
    QCOMPARE(EntryFixture::column(u"select id from \"kfq_2.db\""_s), QStringList { u"000002_1"_s });
    QCOMPARE(EntryFixture::column(u"select id from \"kfq_5.db\""_s), QStringList());
}

void TestTF_kfq::deletingLastReturnCollapses()
{
    EntryFixture::addEnterprise(u"000001"_s, u"甲公司"_s, u"10000000-1"_s);
    open();
    QVERIFY(!w->isCollapsed());
    // The first answer is "no", so the single row stays; the second answer, "yes", removes it.
    fx->fake.setNextAnswer(false);
    w->button(u"删除记录"_s)->click();
    QCOMPARE(w->Table1.recordCount(), 1);
    fx->fake.setNextAnswer(true);
    w->button(u"删除记录"_s)->click();
    QCOMPARE(w->Table1.recordCount(), 0);
    QVERIFY(w->isCollapsed());
    // On an empty table the button only flushes.
    w->button(u"删除记录"_s)->click();
    // Two confirmations in total: the click on the empty table asked nothing.
    QCOMPARE(fx->fake.eventsOf(FakeServices::Kind::Question).size(), 2);
}

void TestTF_kfq::productNeedsReportNumber()
{
    open();
    // After this insert, qa01 is still empty when the products page is entered below.
    w->button(u"插入记录"_s)->click(); // a new return, number still empty
    showPage(*w, u"主要产品概况"_s);
    // Moving to the products page makes Table2 the table the toolbar acts on.
    QCOMPARE(w->ActiveTable, &w->Table2);
    w->button(u"插入记录"_s)->click();
    // A detail insert under a master with no report number is refused with a hint, and the form
    // returns to the cover with Table1 active.
    QCOMPARE(fx->fake.messages(), QStringList { u"请先填入企业报表编号"_s });
    QCOMPARE(fx->fake.events().last().title, u"提示窗口"_s);
    QVERIFY(!w->Table2.isEditing());
    QCOMPARE(w->PageControl1->currentIndex(), 0);
    QCOMPARE(w->ActiveTable, &w->Table1);
}

// Storing a product fills its derived columns. With qa01 000001 and qe01 "7": id "000001_7", qa01
// copied from the master, qe_one 1.0 and qe14 0.0.
void TestTF_kfq::detailStoreStampsRow()
{
    EntryFixture::addEnterprise(u"000001"_s, u"甲公司"_s, u"10000000-1"_s);
    open();
    showPage(*w, u"主要产品概况"_s);
    w->button(u"插入记录"_s)->click();
    w->Table2.fieldByName(u"qe01"_s).setValue(u"7"_s);
    w->Table2.fieldByName(u"qe02"_s).setValue(u"新产品"_s);
    w->button(u"存盘"_s)->click();
    QCOMPARE(fx->fake.messages(), QStringList());
    QCOMPARE(
        EntryFixture::column(u"select id || '|' || qa01 || '|' || qe_one || '|' || qe14 from \"kfq_2.db\""_s),
        QStringList { u"000001_7|000001|1.0|0.0"_s });
    // The status line shows the master's report number while a detail page is in use.
    QVERIFY(w->StatusBar1->simpleText().startsWith(u"报表编号: 000001"_s));
}

// The project sequence is left empty, so the store is refused with an error box. The row stays in
// Insert with the typed xmmc value kept.
void TestTF_kfq::detailRejectsEmptySubKey()
{
    EntryFixture::addEnterprise(u"000001"_s, u"甲公司"_s, u"10000000-1"_s);
    open();
    showPage(*w, u"科技项目情况"_s);
    w->button(u"插入记录"_s)->click();
    w->Table5.fieldByName(u"xmmc"_s).setValue(u"无序号"_s);
    w->button(u"存盘"_s)->click();
    QCOMPARE(fx->fake.messages(), QStringList { u"科技项目序号不能为空"_s });
    QCOMPARE(fx->fake.events().last().title, u"错误窗口"_s);
    QCOMPARE(w->Table5.state(), store::DatasetState::Insert);
    QCOMPARE(w->Table5.fieldByName(u"xmmc"_s).asString(), u"无序号"_s);
}

void TestTF_kfq::storeTakesOpenCellEdit()
{
    EntryFixture::addEnterprise(u"000001"_s, u"甲公司"_s, u"10000000-1"_s);
    open();
    showPage(*w, u"主要产品概况"_s);
    w->button(u"插入记录"_s)->click();
    DbGrid* grid = w->detail(0).grid1;
    w->Table2.fieldByName(u"qe01"_s).setValue(u"1"_s);
    w->Table2.fieldByName(u"qe02"_s).setValue(u"产品"_s);
    // The toolbar takes no focus: the cell still being typed into belongs to the row.
    grid->edit(grid->model()->index(0, 2));
    // The open cell editor is a QLineEdit under the grid's viewport, and its text is not yet
    // committed when the store button is clicked.
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setText(u"01"_s);
    w->button(u"存盘"_s)->click();
    QCOMPARE(fx->fake.messages(), QStringList());
    QCOMPARE(EntryFixture::column(u"select qe03 from \"kfq_2.db\""_s), QStringList { u"01"_s });
}

void TestTF_kfq::cascade_data()
{
    // Renumbering is checked both on a stored return with details and on a return created through
    // the form in the same run.
    QTest::addColumn<bool>("insertedJustNow");
    QTest::newRow("stored return") << false;
    QTest::newRow("return inserted and stored just before") << true;
}

void TestTF_kfq::cascade()
{
    QFETCH(bool, insertedJustNow);
    // 000009 exists in both rows, so the table already holds another return when 000001 is created
    // or renumbered.
    EntryFixture::addEnterprise(u"000009"_s, u"丙公司"_s, u"90000000-9"_s);
    if (!insertedJustNow) twoReturns();
    open();
    if (insertedJustNow) {
        w->button(u"插入记录"_s)->click();
        w->Table1.fieldByName(u"qa01"_s).setValue(u"000001"_s);
        w->Table1.fieldByName(u"qa03"_s).setValue(u"10000000-1"_s);
        w->Table1.fieldByName(u"qa04"_s).setValue(u"甲公司"_s);
        w->Table1.fieldByName(u"qa19"_s).setValue(u"110108"_s);
        w->Table1.fieldByName(u"qb03"_s).setValue(u"3911"_s);
        w->button(u"存盘"_s)->click();
        // After the store, CurKey follows the stored qa01.
        QCOMPARE(w->CurKey, u"000001"_s);
        showPage(*w, u"主要产品概况"_s);
        for (const QString& seq : { u"1"_s, u"2"_s }) {
            w->button(u"插入记录"_s)->click();
            w->Table2.fieldByName(u"qe01"_s).setValue(seq);
            w->Table2.fieldByName(u"qe02"_s).setValue(u"产品"_s);
            w->button(u"存盘"_s)->click();
        }
        showPage(*w, u"封面"_s);
    } else {
        QVERIFY(w->Table1.locate({ u"qa01"_s }, { u"000001"_s }));
    }
    // Changing qa01 from 000001 to 000003 must carry the new number into every detail: 000001_1
    // becomes 000003_1 and 000001_2 becomes 000003_2.
    w->Table1.edit();
    w->Table1.fieldByName(u"qa01"_s).setValue(u"000003"_s);
    w->button(u"存盘"_s)->click();
    QCOMPARE(fx->fake.messages(), QStringList());
    QCOMPARE(w->CurKey, u"000003"_s);
    // BulkMode is off again once the cascade has finished.
    QVERIFY(!w->BulkMode);
    QCOMPARE(EntryFixture::column(u"select id from \"kfq_1.db\" where qa01='000003'"_s),
        QStringList { u"000003"_s });
    QCOMPARE(EntryFixture::column(u"select id from \"kfq_2.db\" where qa01='000003' order by id"_s),
        (QStringList { u"000003_1"_s, u"000003_2"_s }));
    QCOMPARE(EntryFixture::column(u"select count(*) from \"kfq_2.db\" where qa01='000001'"_s),
        QStringList { u"0"_s });
    // Only the seeded row has a project and another return's product. The project is renamed to
    // 000003_1 and 000002's product is left alone.
    if (!insertedJustNow) {
        QCOMPARE(EntryFixture::column(u"select id from \"kfq_5.db\""_s), QStringList { u"000003_1"_s });
        QCOMPARE(EntryFixture::column(u"select id from \"kfq_2.db\" where qa01='000002'"_s),
            QStringList { u"000002_1"_s });
    }
}

void TestTF_kfq::pageChangeStoresChangedNumber()
{
    // Changing the number and then leaving the cover, with no store click, must still store and
    // cascade.
    twoReturns();
    open();
    QVERIFY(w->Table1.locate({ u"qa01"_s }, { u"000001"_s }));
    w->Table1.edit();
    w->Table1.fieldByName(u"qa01"_s).setValue(u"000005"_s);
    showPage(*w, u"主要产品概况"_s);
    // The page change stored the edit. Table2 then shows the renumbered return's two products, the
    // first with id 000005_1.
    QVERIFY(!w->Table1.isEditing());
    QCOMPARE(w->Table2.recordCount(), 2);
    QCOMPARE(w->Table2.fieldByName(u"id"_s).asString(), u"000005_1"_s);
    QCOMPARE(EntryFixture::column(u"select qa01 from \"kfq_1.db\" order by qa01"_s),
        (QStringList { u"000002"_s, u"000005"_s }));
}

void TestTF_kfq::checkSwitch()
{
    open();
    // Fills every key field except qa04, the name, so that checking decides whether the store is
    // accepted.
    auto insertNameless = [this] {
        w->button(u"插入记录"_s)->click();
        w->Table1.fieldByName(u"qa01"_s).setValue(u"000001"_s);
        w->Table1.fieldByName(u"qa03"_s).setValue(u"10000000-1"_s);
        w->Table1.fieldByName(u"qa19"_s).setValue(u"110108"_s);
        w->Table1.fieldByName(u"qb03"_s).setValue(u"3911"_s);
        w->button(u"存盘"_s)->click();
    };
    insertNameless();
    QCOMPARE(fx->fake.exceptions(), QStringList { u"企业数据错误:企业详细名称不能为空"_s });
    QCOMPARE(w->Table1.state(), store::DatasetState::Insert);
    w->Table1.cancel();
    // Combo index 1 turns CheckOn off, and the same nameless row is then stored without an
    // exception.
    w->ComboBox1->setCurrentIndex(1);
    QVERIFY(!w->CheckOn);
    insertNameless();
    QCOMPARE(fx->fake.exceptions().size(), 1);
    QCOMPARE(w->Table1.recordCount(), 1);
    // Back on: the next store is checked again.
    w->ComboBox1->setCurrentIndex(0);
    QVERIFY(w->CheckOn);
    w->Table1.edit();
    w->Table1.fieldByName(u"qa19"_s).setValue(u"990000"_s);
    w->button(u"存盘"_s)->click();
    QCOMPARE(fx->fake.exceptions().size(), 2);
    QVERIFY(fx->fake.exceptions().last().startsWith(u"企业数据错误:"_s));
}

void TestTF_kfq::warningRulesOnlyMask()
{
    open();
    // qa18 has only a warning rule: any answer is stored. qa06's mask comes from its rule.
    w->button(u"插入记录"_s)->click();
    w->Table1.fieldByName(u"qa01"_s).setValue(u"000001"_s);
    w->Table1.fieldByName(u"qa03"_s).setValue(u"10000000-1"_s);
    w->Table1.fieldByName(u"qa04"_s).setValue(u"甲公司"_s);
    w->Table1.fieldByName(u"qa19"_s).setValue(u"110108"_s);
    w->Table1.fieldByName(u"qb03"_s).setValue(u"3911"_s);
    w->Table1.fieldByName(u"qa18"_s).setValue(u"7"_s);
    w->button(u"存盘"_s)->click();
    // A warning-only rule on qa18 does not stop the store.
    QCOMPARE(fx->fake.exceptions(), QStringList());
    // The mask from qa06's rule is on the field, and the same mask reaches the bound edit as its
    // inputMask.
    QVERIFY(!w->Table1.fieldByName(u"qa06"_s).editMask().isEmpty());
    QVERIFY(!w->editOf(u"qa06"_s)->inputMask().isEmpty());
}

void TestTF_kfq::numericNullsBecomeZero()
{
    EntryFixture::addEnterprise(u"000001"_s, u"甲公司"_s, u"10000000-1"_s);
    open();
    // Editing only qa05 and storing is enough to write the row back with its derived values.
    w->Table1.edit();
    w->Table1.fieldByName(u"qa05"_s).setValue(u"地址"_s);
    w->button(u"存盘"_s)->click();
    // The numeric fields qc02 and qd01 are stored as 0.0 instead of null, and qa_one is 1. The
    // text field qa06 stays null.
    QCOMPARE(
        EntryFixture::column(
            u"select qc02 || '|' || qd01 || '|' || qa_one || '|' || ifnull(qa06,'null') from \"kfq_1.db\""_s),
        QStringList { u"0.0|0.0|1|null"_s });
    // qa12 stays null after the store.
    QVERIFY(EntryFixture::scalar(u"select qa12 from \"kfq_1.db\""_s).isNull());
}

void TestTF_kfq::enterNavigation()
{
    twoReturns();
    open();
    // Key clicks need the window active for focus changes to take effect.
    w->activateWindow();
    showPage(*w, u"主要产品概况"_s);
    DbGrid* g1 = w->detail(0).grid1;
    DbGrid* g2 = w->detail(0).grid2;
    g1->setFocus();
    g1->setSelectedColumn(3);
    // Return moves one column to the right within a grid: 3 becomes 4.
    QTest::keyClick(g1, Qt::Key_Return);
    QCOMPARE(g1->selectedColumn(), 4);
    g1->setSelectedColumn(g1->columnCount() - 1);
    // Return at grid1's last column moves focus to grid2, column 0.
    QTest::keyClick(g1, Qt::Key_Return);
    QCOMPARE(g2->selectedColumn(), 0);
    QCOMPARE(w->focusWidget(), g2);
    g2->setSelectedColumn(g2->columnCount() - 1);
    QTest::keyClick(g2, Qt::Key_Return);
    // At grid2's last column, Return stays where it is.
    QCOMPARE(g2->selectedColumn(), g2->columnCount() - 1);
    // An edit control hands on to the next control, as Tab does.
    showPage(*w, u"封面"_s);
    DbEdit* number = w->editOf(u"qa01"_s);
    number->setFocus();
    QTest::keyClick(number, Qt::Key_Return);
    // qa18 follows qa01 in the cover order checked in pagesAndControls.
    QCOMPARE(w->focusWidget(), w->editOf(u"qa18"_s));
}

void TestTF_kfq::closeStoresPendingEdit()
{
    EntryFixture::addEnterprise(u"000001"_s, u"甲公司"_s, u"10000000-1"_s);
    open();
    DbEdit* address = w->editOf(u"qa05"_s);
    // Typing through the edit itself puts Table1 into Edit, with no explicit edit() call.
    QTest::keyClicks(address, u"Road 1"_s);
    QCOMPARE(w->Table1.state(), store::DatasetState::Edit);
    // Closing stores the pending change without a question and closes Table1.
    w->close();
    QVERIFY(!w->Table1.isOpen());
    QVERIFY(fx->fake.eventsOf(FakeServices::Kind::Question).isEmpty());
    QCOMPARE(EntryFixture::column(u"select qa05 from \"kfq_1.db\""_s), QStringList { u"Road 1"_s });
}

void TestTF_kfq::closeKeepsWindowWhenStoreRefused()
{
    open();
    w->button(u"插入记录"_s)->click();
    // A report number of "12" is refused when the row is stored, so the close cannot complete.
    w->Table1.fieldByName(u"qa01"_s).setValue(u"12"_s);
    w->close();
    // The refused row is neither stored nor dropped: the window stays with it.
    QVERIFY(w->isVisible());
    QCOMPARE(w->Table1.state(), store::DatasetState::Insert);
    QCOMPARE(fx->fake.exceptions().size(), 1);
    // After the insert is cancelled, nothing is pending and the second close goes through.
    w->Table1.cancel();
    w->close();
    QVERIFY(!w->Table1.isOpen());
}

void TestTF_kfq::sentMarkerOncePerOpening()
{
    EntryFixture::addEnterprise(u"000001"_s, u"甲公司"_s, u"10000000-1"_s);
    // Adds two sent markers, one for kfq_1.db and one for fhq.db. Each store below shows which of
    // them survive.
    auto mark = [] {
        EntryFixture::sql(u"insert into \"sendname.db\" (id, name, text) values ('1','kfq_1.db','企业')"_s);
        EntryFixture::sql(u"insert into \"sendname.db\" (id, name, text) values ('2','fhq.db','孵化器')"_s);
    };
    auto marks = [] { return EntryFixture::column(u"select name from \"sendname.db\" order by name"_s); };
    mark();
    open();
    // SentMarksCleared is false after opening and becomes true at the first store.
    QVERIFY(!SentMarksCleared);
    w->Table1.edit();
    w->Table1.fieldByName(u"qa05"_s).setValue(u"一"_s);
    w->button(u"存盘"_s)->click();
    QVERIFY(SentMarksCleared);
    // The first store removes only the kfq_1.db marker.
    QCOMPARE(marks(), QStringList { u"fhq.db"_s });
    // The markers are reset to both rows so the next store can be observed.
    EntryFixture::sql(u"delete from \"sendname.db\""_s);
    mark();
    showPage(*w, u"主要产品概况"_s);
    w->button(u"插入记录"_s)->click();
    w->Table2.fieldByName(u"qe01"_s).setValue(u"1"_s);
    w->Table2.fieldByName(u"qe02"_s).setValue(u"产品"_s);
    w->button(u"存盘"_s)->click();
    QCOMPARE(fx->fake.messages(), QStringList());
    // A second store in the same opening leaves both markers alone.
    QCOMPARE(marks().size(), 2);
    w->close();
    // Reopening resets the flag, so the first store of this opening removes kfq_1.db's marker
    // again.
    open();
    QVERIFY(!SentMarksCleared);
    w->Table1.edit();
    w->Table1.fieldByName(u"qa05"_s).setValue(u"二"_s);
    w->button(u"存盘"_s)->click();
    QCOMPARE(marks(), QStringList { u"fhq.db"_s });
}

void TestTF_kfq::packOnlyAfterDeletion()
{
    // Free pages left by an earlier deletion show whether the file was packed.
    for (int i = 1; i <= 300; ++i)
        EntryFixture::addEnterprise(u"%1"_s.arg(i, 6, 10, QLatin1Char('0')), u"企业%1"_s.arg(i),
            u"%1-1"_s.arg(i, 8, 10, QLatin1Char('0')));
    // Deleting 000101 to 000300 leaves 100 rows and free space in the file.
    EntryFixture::sql(u"delete from \"kfq_1.db\" where qa01>'000100'"_s);
    // Measures the file size: a packed file with the free space released is smaller.
    auto freePages = [this] { return QFileInfo(fx->dir.filePath(u"kfq_1.db"_s)).size(); };
    const qint64 before = freePages();
    open();
    w->close();
    // Opening and closing without a deletion leaves the file as it was.
    QCOMPARE(freePages(), before);
    open();
    fx->fake.setNextAnswer(true);
    w->button(u"删除记录"_s)->click();
    w->close();
    // After one deletion, closing packs the file, so its size drops below the starting size.
    QVERIFY(freePages() < before);
}

void TestTF_kfq::mergeOverwritesSourceFields()
{
    EntryFixture::addEnterprise(u"000001"_s, u"甲公司"_s, u"10000000-1"_s);
    // The stored 000001 gets qa05, qc02 = 5 and pxh = '110', so the test can see which fields the
    // merge overwrites.
    EntryFixture::sql(u"update \"kfq_1.db\" set qa05='老地址', qc02=5, pxh='110'"_s);
    // A delivered file with only some of the fields.
    EntryFixture::sql(
        u"create table \"in1.db\" (qa01 char(6), qa03 char(10), qa04 char(100), qa19 char(6), qb03 char(4), qc02 float, qc99 float)"_s);
    EntryFixture::sql(
        u"insert into \"in1.db\" values ('000001','10000000-1','甲公司新名',  '110108', '3911', null, 1)"_s);
    EntryFixture::sql(
        u"insert into \"in1.db\" values ('000002','20000000-2','乙公司', '110108', '3911', 3, 1)"_s);
    open();
    fx->fake.setNextFileName(u"in1.db"_s);
    // The "no" answer goes to the question about clearing the enterprise table first.
    fx->fake.setNextAnswer(false); // keep the stored returns
    w->button(u"数据追加"_s)->click();
    QCOMPARE(fx->fake.exceptions(), QStringList());
    // There is one open-file prompt per table. Only the first gets the queued in1.db name.
    const auto opens = fx->fake.eventsOf(FakeServices::Kind::OpenFile);
    QCOMPARE(opens.size(), 3);
    QCOMPARE(opens[0].title, u"请选择企业数据库  文件名:kfq_1.db"_s);
    QCOMPARE(opens[2].title, u"请选择科技项目情况数据库  文件名:kfq_5.db"_s);
    QCOMPARE(fx->fake.eventsOf(FakeServices::Kind::Question).value(0).text, u"是否清空企业数据库"_s);
    // For 000001: qa04 is replaced, qa05 (absent from the source) is kept, the null qc02 becomes
    // 0.0 and pxh ends up empty. 000002 is appended with qc02 3.0. qc99 has no target column.
    QCOMPARE(EntryFixture::column(u"select qa01 || '|' || qa04 || '|' || ifnull(qa05,'') || '|' || qc02 || "
                                  u"'|' || ifnull(pxh,'') || '|' || "
                                  u"qa_one || '|' || id from \"kfq_1.db\" order by qa01"_s),
        (QStringList { u"000001|甲公司新名|老地址|0.0||1|000001"_s, u"000002|乙公司||3.0||1|000002"_s }));
    // After the merge the form leaves bulk mode, turns constraints back on, makes Table1 active
    // again and hides the progress display.
    QVERIFY(!w->BulkMode);
    QVERIFY(w->Table1.constraintsActive());
    QCOMPARE(w->ActiveTable, &w->Table1);
    QVERIFY(!w->StatusBar1->isProgressShown());
    // The status line says what happened, without a box to click away.
    QCOMPARE(w->StatusBar1->note(), u"数据追加：kfq_1.db 追加 1 行、更新 1 行"_s);
    QVERIFY(fx->fake.messages().isEmpty());
    // The same file again leaves the tables as they are.
    fx->fake.setNextFileName(u"in1.db"_s);
    fx->fake.setNextAnswer(false);
    w->button(u"数据追加"_s)->click();
    QCOMPARE(EntryFixture::column(u"select count(*) from \"kfq_1.db\""_s), QStringList { u"2"_s });
    // A second merge of the same rows updates both and appends none.
    QCOMPARE(w->StatusBar1->note(), u"数据追加：kfq_1.db 追加 0 行、更新 2 行"_s);
}

void TestTF_kfq::mergeCancelledChangesNothing()
{
    twoReturns();
    open();
    // No file name is queued: all three prompts are shown, no clear question is asked, and nothing
    // changes.
    w->button(u"数据追加"_s)->click();
    QCOMPARE(fx->fake.eventsOf(FakeServices::Kind::OpenFile).size(), 3);
    QVERIFY(fx->fake.eventsOf(FakeServices::Kind::Question).isEmpty());
    QCOMPARE(w->PageControl1->currentIndex(), 0);
    QCOMPARE(EntryFixture::column(u"select count(*) from \"kfq_2.db\""_s), QStringList { u"3"_s });
}

void TestTF_kfq::mergeStopsAtClash()
{
    EntryFixture::addEnterprise(u"000009"_s, u"甲公司"_s, u"10000000-1"_s);
    EntryFixture::sql(u"create table \"in1.db\" (qa01 char(6), qa03 char(10), qa04 char(100))"_s);
    EntryFixture::sql(u"insert into \"in1.db\" values ('000001','30000000-3','丙公司')"_s);
    EntryFixture::sql(
        u"insert into \"in1.db\" values ('000002','10000000-1','丁公司')"_s); // same code as 000009
    EntryFixture::sql(u"insert into \"in1.db\" values ('000003','40000000-4','戊公司')"_s);
    open();
    fx->fake.setNextFileName(u"in1.db"_s);
    fx->fake.setNextAnswer(false); // keep 000009, whose code the delivery repeats
    w->button(u"数据追加"_s)->click();
    // The clash stops the merge. 000001 is already appended, and 000003, after the clash, is never
    // reached.
    QCOMPARE(
        fx->fake.exceptions(), QStringList { u"企业数据错误:企业法人代码重复,请退出系统查检查重复记录"_s });
    QCOMPARE(EntryFixture::column(u"select qa01 from \"kfq_1.db\" order by qa01"_s),
        (QStringList { u"000001"_s, u"000009"_s }));
    // Even after the error, the form leaves bulk mode, has no row in edit, has constraints on and
    // hides the progress display.
    QVERIFY(!w->BulkMode);
    QVERIFY(!w->Table1.isEditing());
    QVERIFY(w->Table1.constraintsActive());
    QVERIFY(!w->StatusBar1->isProgressShown());
    // The note counts what was done before the stop: 1 appended, 0 updated.
    QCOMPARE(w->StatusBar1->note(), u"数据追加：kfq_1.db 追加 1 行、更新 0 行后出错停止"_s);
}

void TestTF_kfq::mergeProductsWithoutReturns()
{
    // Products delivered before their enterprises: no return on the cover, yet every
    // delivered row is taken (the cover's number is asked for only when keying in).
    EntryFixture::sql(u"create table \"in2.db\" (qa01 char(6), qe01 char(4), qe02 char(50))"_s);
    EntryFixture::sql(u"insert into \"in2.db\" values ('000001','1','甲'), ('000002','1','乙')"_s);
    open();
    // The empty name skips the enterprise file, and in2.db answers the product prompt.
    fx->fake.setNextFileName(QString()); // no enterprises
    fx->fake.setNextFileName(u"in2.db"_s);
    fx->fake.setNextAnswer(false); // keep the (empty) product table
    w->button(u"数据追加"_s)->click();
    QCOMPARE(fx->fake.messages(), QStringList());
    // Each delivered product gets id qa01_qe01 and qe_one 1.0, although no master row exists.
    QCOMPARE(EntryFixture::column(u"select id || '|' || qe_one from \"kfq_2.db\" order by id"_s),
        (QStringList { u"000001_1|1.0"_s, u"000002_1|1.0"_s }));
    // Table2 still has its master link after the merge.
    QVERIFY(w->Table2.master());
    QCOMPARE(w->StatusBar1->note(), u"数据追加：kfq_2.db 追加 2 行、更新 0 行"_s);
}

void TestTF_kfq::locateOnOpen_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("existing key") << u"000002"_s << u"000002"_s;
    // A key that is not found leaves the cursor on the first row, 000001.
    QTest::newRow("missing key stays on the first row") << u"000077"_s << u"000001"_s;
}

void TestTF_kfq::locateOnOpen()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    twoReturns();
    // Set before open(), because locating happens while the form opens.
    LocateOnOpen = true;
    LocateField = u"qa01"_s;
    LocateValue = value;
    open();
    QCOMPARE(w->Table1.fieldByName(u"qa01"_s).asString(), expected);
    QCOMPARE(w->CurKey, expected);
    // Opening does not clear LocateOnOpen, and Table1 ends with no index name set.
    QVERIFY(LocateOnOpen);
    QCOMPARE(w->Table1.indexName(), QString());
}

void TestTF_kfq::postErrors_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    // Each row repeats one of 000001's values (number, name 甲公司 or code 10000000-1) and keeps the
    // other two new.
    QTest::newRow("report number") << u"000001"_s << u"新公司"_s << u"30000000-3"_s
                                   << u"企业数据错误:企业报表编号重复"_s;
    QTest::newRow("name") << u"000003"_s << u"甲公司"_s << u"30000000-3"_s << u"企业数据错误:企业名称重复"_s;
    QTest::newRow("legal-person code")
        << u"000003"_s << u"新公司"_s << u"10000000-1"_s << u"企业数据错误:企业法人代码重复"_s;
}

void TestTF_kfq::postErrors()
{
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(QString, message);
    twoReturns();
    open();
    w->button(u"插入记录"_s)->click();
    w->Table1.fieldByName(u"qa01"_s).setValue(number);
    w->Table1.fieldByName(u"qa03"_s).setValue(code);
    w->Table1.fieldByName(u"qa04"_s).setValue(name);
    w->Table1.fieldByName(u"qa19"_s).setValue(u"110108"_s);
    w->Table1.fieldByName(u"qb03"_s).setValue(u"3911"_s);
    w->button(u"存盘"_s)->click();
    // Exactly one exception, with the message for the duplicated value, and the row stays in
    // Insert.
    QCOMPARE(fx->fake.exceptions(), QStringList { message });
    QCOMPARE(w->Table1.state(), store::DatasetState::Insert);
}

void TestTF_kfq::statusLine()
{
    twoReturns();
    open();
    // The format is: report number, record position, total and a modified flag, separated by two
    // spaces.
    QCOMPARE(w->StatusBar1->simpleText(), u"报表编号: 000001  当前记录: 1  总记录: 2  未修改"_s);
    w->button(u"下一记录"_s)->click();
    w->Table1.edit();
    // Moving to record 2 and entering edit updates the position and switches the flag to "已修改".
    QCOMPARE(w->StatusBar1->simpleText(), u"报表编号: 000002  当前记录: 2  总记录: 2  已修改"_s);
}

void TestTF_kfq::allRowsMode()
{
    twoReturns();
    open();
    showPage(*w, u"主要产品概况"_s);
    EntryForm::Detail& d = w->detail(0);
    QCOMPARE(w->Table2.recordCount(), 2);
    d.list->setCurrentIndex(1);
    QCOMPARE(w->Table2.recordCount(), 3);
    // While all returns are shown, grid1 is read-only and insertion is disabled.
    QVERIFY(d.grid1->isReadOnly());
    QVERIFY(!w->button(u"插入记录"_s)->isEnabled());
    // Rows of every return: both halves tell whose row it is.
    for (DbGrid* g : { d.grid1, d.grid2 }) {
        QCOMPARE(g->columnTitle(0), u"报表编号"_s);
        // Row 2 belongs to 000002, and the report number column added first in both grids
        // identifies it.
        QCOMPARE(g->model()->index(2, 0).data().toString(), u"000002"_s);
    }
    QCOMPARE(d.grid1->columnTitle(1), u"序号"_s);
    d.list->setCurrentIndex(0);
    QCOMPARE(w->Table2.recordCount(), 2);
    QVERIFY(w->button(u"插入记录"_s)->isEnabled());
    // Back on the current return, the extra column is gone and 序号 is first again.
    QCOMPARE(d.grid1->columnTitle(0), u"序号"_s);
    // Entering the page again always starts with the current return's rows.
    d.list->setCurrentIndex(1);
    showPage(*w, u"封面"_s);
    showPage(*w, u"主要产品概况"_s);
    // Leaving the page and coming back resets the list to index 0, with the current return's two
    // products.
    QCOMPARE(d.list->currentIndex(), 0);
    QCOMPARE(w->Table2.recordCount(), 2);
    QCOMPARE(d.grid2->columnTitle(0), u"投产年份"_s);
}

void TestTF_kfq::screenshots()
{
    // Every page rendered; with VELTO_SCREENSHOT_DIR set, also written there to be looked at.
    twoReturns();
    open();
    // A fixed title makes the grabbed images comparable from run to run.
    w->setWindowTitle(u"高新区企业"_s);
    const QString out = qEnvironmentVariable("VELTO_SCREENSHOT_DIR");
    for (int i = 0; i < w->PageControl1->count(); ++i) {
        w->PageControl1->setCurrentIndex(i);
        const QPixmap shot = w->grab();
        QVERIFY(!shot.isNull());
        // Files are numbered from 1: tab index 0 is written as kfq_page1.png.
        if (!out.isEmpty()) shot.save(QDir(out).filePath(u"kfq_page%1.png"_s.arg(i + 1)));
    }
}

// Another return's number, then "主要产品概况": refused, and the products page neither shows
// nor takes the other return's rows until the number is put right.
void TestTF_kfq::renumberOntoAnotherKeepsPage()
{
    twoReturns();
    open();
    w->activateWindow();
    // The focus checks below need the window to be truly active first.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QCOMPARE(w->focusWidget(), w->coverNumber);
    // Ctrl+A selects the existing 000001, so the typed text replaces it.
    QTest::keyClick(w->coverNumber, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->coverNumber, u"000002"_s);
    // Leaving the cover tries to store 000002, which duplicates the other return's number. The
    // store is refused: the form stays on page 0, still editing, with focus back in the number and
    // the total still 2.
    showPage(*w, u"主要产品概况"_s);
    QCOMPARE(fx->fake.exceptions(), QStringList { u"企业数据错误:企业报表编号重复"_s });
    QCOMPARE(w->currentPage(), 0);
    QVERIFY(w->Table1.isEditing());
    QVERIFY(w->StatusBar1->simpleText().contains(u"总记录: 2"_s));
    QCOMPARE(w->focusWidget(), w->coverNumber);
    // Escape gives the number back; then the page shows the return's own products.
    QTest::keyClick(w->coverNumber, Qt::Key_Escape);
    showPage(*w, u"主要产品概况"_s);
    QCOMPARE(w->ActiveTable, &w->Table2);
    QCOMPARE(w->Table2.recordCount(), 2);
    // No product was renamed by the refused store: every id still carries its own return's number.
    QCOMPARE(EntryFixture::column(u"select id from \"kfq_2.db\" order by id"_s),
        (QStringList { u"000001_1"_s, u"000001_2"_s, u"000002_1"_s }));
}

// QTEST_MAIN supplies main() and creates the application object. The moc include that follows is
// needed because this Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestTF_kfq)
#include "tst_TF_kfq.moc"

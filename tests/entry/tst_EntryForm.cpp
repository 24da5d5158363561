// The entry-form framework on a made-up report: a master m.db keyed by `code` with a
// detail d.db numbered by `code2`, declared in the ways the report windows differ.
#include "EntryFixture.h"
#include "entry/EntryForm.h"
#include "entry/FieldPage.h"
#include "entry/WarningPanel.h"
#include "store/Table.h"
#include "widgets/DbEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbStatusBar.h"
#include "widgets/WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

using entry::Action;

namespace {

// Creates the made-up master m.db, detail d.db and their rule tables m_chk.db and d_chk.db in the
// working directory. init calls it once the fixture has laid that directory out, so every test
// function and data row starts from these tables, with no rows in m.db or d.db.
void makeTables()
{
    using store::FieldDef;
    using store::FieldType;
    store::TableSchema master;
    // m_one is the counter field that masterTable names, pxh the stamp the merge policies clear or
    // keep, and day the date field that typedDates keys through the master page.
    master.fields = { { u"id"_s, FieldType::Text, 10 }, { u"code"_s, FieldType::Text, 6 },
        { u"name"_s, FieldType::Text, 20 }, { u"amount"_s, FieldType::Float, 0 },
        { u"m_one"_s, FieldType::SmallInt }, { u"pxh"_s, FieldType::Text, 3 },
        { u"day"_s, FieldType::Date } };
    // The unnamed index on id is the primary key: gridWindow gets the store's own duplicate
    // message when two rows share an id. The index named "m" on code is the one masterTable sets
    // as the window's index.
    master.indexes
        = { { QString(), { u"id"_s }, true, true, false }, { u"m"_s, { u"code"_s }, false, false, true } };
    store::Table::createTable(u"m.db"_s, master);
    store::TableSchema detail;
    // id is twelve wide so that ids built from pxh, code and code2, such as "9A_2" in
    // mergeDetailPxh, fit; code ties a row to its master's number and code2 numbers it within that
    // master.
    detail.fields = { { u"id"_s, FieldType::Text, 12 }, { u"code"_s, FieldType::Text, 6 },
        { u"code2"_s, FieldType::Text, 4 }, { u"qty"_s, FieldType::Float, 0 },
        { u"d_one"_s, FieldType::SmallInt }, { u"pxh"_s, FieldType::Text, 3 } };
    // The index "d" runs over code then code2, the pair the window treats as a detail row's
    // identity; duplicateByNumbers shows that a duplicate is found by these numbers, not by id.
    detail.indexes = { { QString(), { u"id"_s }, true, true, false },
        { u"d"_s, { u"code"_s, u"code2"_s }, false, false, true } };
    store::Table::createTable(u"d.db"_s, detail);
    // Both rule tables share one schema of five text columns; the inserts below leave field_mask
    // empty.
    store::TableSchema rules;
    for (const char16_t* name : { u"status", u"field_value", u"field_text", u"field_name", u"field_mask" })
        rules.fields.append({ QString::fromUtf16(name), FieldType::Text, 60 });
    store::Table::createTable(u"m_chk.db"_s, rules);
    store::Table::createTable(u"d_chk.db"_s, rules);
    // Each rule table gets one '错误' row, which refuses a store (refusalFocusesField), and one '警告'
    // row, which only lists a warning after storing (warningsAfterStore). field_name is the field
    // focused afterwards. For example amount -1 breaks 'amount >= 0', while 500 passes it and
    // breaks only 'amount <= 100'.
    EntryFixture::sql(u"insert into \"m_chk.db\" (status, field_value, field_text, field_name) values "
                      u"('错误', 'amount >= 0', '金额不能为负', 'amount'), "
                      u"('警告', 'amount <= 100', '金额大于100', 'amount')"_s);
    EntryFixture::sql(u"insert into \"d_chk.db\" (status, field_value, field_text, field_name) values "
                      u"('错误', 'qty >= 0', '数量不能为负', 'qty'), "
                      u"('警告', 'qty <= 10', '数量大于10', 'qty')"_s);
}

// The row's id is its code, amount 1 and counter 1, so addMaster("A") stores id 'A', code 'A';
// name is empty unless given, and mergeStamps passes one to check that a merge keeps it.
void addMaster(const QString& code, const QString& name = {})
{
    EntryFixture::sql(
        u"insert into \"m.db\" (id, code, name, amount, m_one) values ('%1','%1','%2',1,1)"_s.arg(
            code, name));
}

// The id is passed in rather than derived, so a test can store an id in a form the window's id
// rule would not build, as duplicateByNumbers does with 'A1' next to a keyed 'A_1'.
void addDetail(const QString& code, const QString& code2, const QString& id)
{
    EntryFixture::sql(u"insert into \"d.db\" (id, code, code2, qty, d_one) values ('%3','%1','%2',1,1)"_s.arg(
        code, code2, id));
}

// The master's number is code. errorPrefix followed by duplicateMessage makes the refusal text
// that bulkSuffix and refusedNumberKeepsPage expect, "数据错误:编号重复".
EntryTable masterTable()
{
    EntryTable m;
    m.file = u"m.db"_s;
    m.ruleTable = u"m_chk"_s;
    m.keyField = u"code"_s;
    m.counterField = u"m_one"_s;
    m.index = u"m"_s;
    m.errorPrefix = u"数据错误:"_s;
    m.duplicateMessage = u"编号重复"_s;
    m.mergeTitle = u"请选择主表"_s;
    m.emptyQuestion = u"是否清空主表"_s;
    return m;
}

// The detail hangs on the master by code and is numbered within it by subKeyField code2. Its
// prefix and duplicate message give the text duplicateByNumbers expects, and emptySubKeyMessage is
// the message formDetailPage expects for a blank code2.
EntryTable detailTable(entry::DetailView view)
{
    EntryTable d;
    d.file = u"d.db"_s;
    d.ruleTable = u"d_chk"_s;
    d.keyField = u"code"_s;
    d.subKeyField = u"code2"_s;
    d.counterField = u"d_one"_s;
    d.index = u"d"_s;
    d.errorPrefix = u"明细数据错误:"_s;
    d.duplicateMessage = u"明细编号重复"_s;
    d.emptySubKeyMessage = u"明细编号不能为空"_s;
    d.emptyMasterMessage = u"编号不能为空"_s;
    d.pageTitle = u"明细"_s;
    d.view = view;
    // grid1 lists code2 before qty, the order insertOnEveryPageKind relies on when one Return
    // takes the typed number on to the quantity; grid2 shows the pxh stamp.
    d.grid1 = { { u"code2"_s, u"编号"_s, 0 }, { u"qty"_s, u"数量"_s, 0 } };
    d.grid2 = { { u"pxh"_s, u"序号"_s, 0 } };
    d.mergeTitle = u"请选择明细表"_s;
    d.emptyQuestion = u"是否清空明细表"_s;
    return d;
}

// Pages: cover, a master page, the detail page. Panel: the master's fields on one panel.
EntryDefinition definition(bool withDetail = true, entry::DetailView view = entry::DetailView::TwoGrids)
{
    // With withDetail false the definition has no details, so Form's constructor stops after the
    // master page and detailCount is 0.
    EntryDefinition def;
    def.master = masterTable();
    if (withDetail) def.details = { detailTable(view) };
    // The statement removes m.db's line from sendname.db; the tests here never check when the
    // window runs it.
    def.sentMarkerSql = u"delete from sendname.db where name='m.db'"_s;
    return def;
}

// The master page's fields in keying order: focusOnPageShow types into name, presses Return, types
// into amount and expects Return to reach day. day's caption is how typedDates' refusal message
// starts. The End row closes the array.
const FormItem masterItems[] = {
    { FormItem::Field, u"name", u"名称" },
    { FormItem::Field, u"amount", u"金额" },
    { FormItem::Field, u"day", u"报出日期：" },
    { FormItem::End, nullptr, nullptr },
};
// code comes first so that edits.first() in the Panel branch of Form is the number edit.
const FormItem panelItems[] = {
    { FormItem::Field, u"code", u"编号" },
    { FormItem::Field, u"name", u"名称" },
    { FormItem::Field, u"amount", u"金额" },
    { FormItem::End, nullptr, nullptr },
};
// Used only when the detail view is Form; code2 first puts the focus on the number when a detail
// row is inserted.
const FormItem detailItems[] = {
    { FormItem::Field, u"code2", u"企业编号" },
    { FormItem::Field, u"qty", u"数量" },
    { FormItem::End, nullptr, nullptr },
};

// Builds the window's widgets for the definition's layout: one panel, a grid, or cover, master and
// detail pages. The cover comes from EntryForm, so the master page gets tab index 1 and the detail
// page 2, the indexes the tests pass to setCurrentIndex and compare with currentPage.
class Form : public EntryForm
{
public:
    explicit Form(EntryDefinition def)
        : EntryForm(std::move(def))
    {
        resize(600, 400);
        QList<DbEdit*> edits;
        // The Panel layout builds no pages, so PageControl1 stays null and Panel1 is set, as
        // layoutAndToolbar asserts; edits.first() is the code edit.
        if (this->def().layout == EntryDefinition::Layout::Panel) {
            auto* panel = new QWidget;
            addFieldRows(panel, panelItems, &DataSource1, 1, edits);
            setPanel(panel);
            setNumberEdit(edits.first());
            return;
        }
        // The Grid layout adds nothing here; gridWindow expects DBGrid1 to exist and PageControl1
        // to be null.
        if (this->def().layout == EntryDefinition::Layout::Grid) return;
        addMasterPage(u"概况"_s, buildFieldPage(masterItems, &DataSource1, 1, edits));
        if (detailCount() == 0) return;
        // A Form view gets a field page over the detail's own data source; the grid views call
        // addDetailPage without a page, and formDetailPage asserts that a Form view has no grid1.
        if (detail(0).def.view == entry::DetailView::Form)
            addDetailPage(0, buildFieldPage(detailItems, detail(0).source.get(), 1, edits));
        else
            addDetailPage(0);
    }
    using EntryForm::showFirstPage;
    // Opens the protected insertToolButton to the tests; the click counter is reached through the
    // captured pointer, so it must outlive the button, as the local in gridWindow does.
    QToolButton* insertToolButtonForTest(int at, const QString& caption, int* clicks)
    {
        QToolButton* b = insertToolButton(at, caption, u"ToolButton12"_s);
        connect(b, &QToolButton::clicked, this, [clicks] { ++*clicks; });
        return b;
    }
};

} // namespace

// Each test function and each data row runs between init and cleanup, so every case gets its own
// fixture, tables and window.
class TestEntryForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<EntryFixture> fx;
    // Declared after fx, so even without cleanup the window is destroyed before the fixture it
    // works against.
    std::unique_ptr<Form> w;

    // Any earlier window is destroyed first. Showing is where the window opens its tables:
    // failedOpeningClosesOnce shows again to retry, and gridWindow adds a button between
    // construction and show.
    Form& open(EntryDefinition def)
    {
        w = std::make_unique<Form>(std::move(def));
        w->show();
        return *w;
    }
    // Switching to the detail page can be refused, as refusedNumberKeepsPage shows, so callers
    // that care compare currentPage afterwards.
    void showDetailPage() { w->PageControl1->setCurrentWidget(w->detail(0).page); }
    // The focus checks and typed keys need an active window; qWaitForWindowActive returns false on
    // timeout, and the QVERIFY then ends the test.
    void activate()
    {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
    // Keys typed where the focus is, as a user types them; characters outside Latin-1 (an
    // input method's full-width digits) arrive as the key's text alone.
    void type(const QString& text)
    {
        // The focus is looked up again for each character, so a key that moves the focus sends the
        // next one to the new widget.
        for (QChar c : text) {
            QWidget* target = w->focusWidget();
            QVERIFY2(target, "nothing has the focus");
            // ASCII goes through keyClicks as ordinary key presses. Anything else, such as the
            // full-width digit '２', goes as a key event with Key_unknown and the character as its
            // text.
            if (c.unicode() < 0x80)
                QTest::keyClicks(target, QString(c));
            else
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // Return on the focused widget; the tests expect it to move to the next field of a page or the
    // next column of a grid.
    void enter() { QTest::keyClick(w->focusWidget(), Qt::Key_Return); }
    QString focusedField() const { return EntryFixture::focusedField(w.get()); }
    // Keys a detail row on the detail page for the current master row.
    void keyDetail(const QString& code2)
    {
        // The detail page is shown first so that Insert works on the detail table. code2 is set on
        // the field directly rather than typed, and the id the store then builds follows the keyed
        // rule, for example "A_1" or "A1".
        showDetailPage();
        store::Table& d = w->detailTable(0);
        w->button(Action::Insert)->click();
        d.fieldByName(u"code2"_s).setValue(code2);
        w->button(Action::Save)->click();
    }
    // A delivered copy of d.db with the given rows.
    static void deliverDetails(const QString& file, const QList<QStringList>& rows)
    {
        // Copies d.db with its rows to a native file and deletes them, leaving an empty delivery
        // with d.db's fields. Each row gives code, code2 and pxh; id is always 'x' and qty 2, and
        // a two-item row gets an empty pxh because QStringList::value returns an empty string past
        // the end.
        store::Table::copyToNative(u"d.db"_s, file);
        EntryFixture::sql(u"delete from \"%1\""_s.arg(file));
        for (const QStringList& r : rows)
            EntryFixture::sql(
                u"insert into \"%1\" (id, code, code2, qty, pxh) values ('x','%2','%3',2,'%4')"_s.arg(
                    file, r.value(0), r.value(1), r.value(2)));
    }

private Q_SLOTS:
    void init()
    {
        // The tables are made after the fixture, which lays out the working directory they are
        // created in.
        fx = std::make_unique<EntryFixture>();
        makeTables();
    }
    void cleanup()
    {
        // On failure the messages the scripted services collected are printed, the quickest clue
        // to what the window refused.
        if (QTest::currentTestFailed()) qInfo() << fx->fake.messages();
        // The window goes before the fixture, so it closes while its tables and the scripted
        // services still exist.
        w.reset();
        fx.reset();
    }

    void layoutAndToolbar_data();
    void layoutAndToolbar();
    void idRules_data();
    void idRules();
    void mergeStamps_data();
    void mergeStamps();
    void mergeDetailPxh_data();
    void mergeDetailPxh();
    void mergeSuspension_data();
    void mergeSuspension();
    void emptyMaster_data();
    void emptyMaster();
    void pageSwitch_data();
    void pageSwitch();
    void deleteWhileInserting_data();
    void deleteWhileInserting();
    void locatedOpening_data();
    void locatedOpening();
    void bulkSuffix_data();
    void bulkSuffix();
    void failedOpeningClosesOnce();
    void failingCleanupKeepsWindowWorking();
    void formDetailPage();
    void gridWindow();
    void tablesOpenedBeforeLocating();
    void insertOnEveryPageKind_data();
    void insertOnEveryPageKind();
    void focusOnPageShow_data();
    void focusOnPageShow();
    void refusedNumberKeepsPage_data();
    void refusedNumberKeepsPage();
    void duplicateByNumbers_data();
    void duplicateByNumbers();
    void typedDates_data();
    void typedDates();
    void shortcuts_data();
    void shortcuts();
    void refusalFocusesField_data();
    void refusalFocusesField();
    void warningsAfterStore_data();
    void warningsAfterStore();
};

// The first row takes the default toolbar of EntryDefinition, whose eleven captions include "数据入库"
// between "取消修改" and "数据追加"; the other rows use the ten-action list, which lacks it, or four
// actions.
void TestEntryForm::layoutAndToolbar_data()
{
    QTest::addColumn<bool>("panel");
    QTest::addColumn<bool>("checkSwitch");
    QTest::addColumn<QList<Action>>("toolbar");
    QTest::addColumn<QStringList>("captions");
    const QList<Action> ten = { Action::Prior, Action::Next, Action::First, Action::Last, Action::Insert,
        Action::Delete, Action::Save, Action::Cancel, Action::Merge, Action::Close };
    const QStringList tenCaptions = { u"上一记录"_s, u"下一记录"_s, u"记录头"_s, u"记录尾"_s, u"插入记录"_s,
        u"删除记录"_s, u"存盘"_s, u"取消修改"_s, u"数据追加"_s, u"返回"_s };
    QTest::newRow("pages, eleven buttons, switch")
        << false << true << EntryDefinition().toolbar
        << QStringList { u"上一记录"_s, u"下一记录"_s, u"记录头"_s, u"记录尾"_s, u"插入记录"_s, u"删除记录"_s,
               u"存盘"_s, u"取消修改"_s, u"数据入库"_s, u"数据追加"_s, u"返回"_s };
    QTest::newRow("panel, ten buttons, switch") << true << true << ten << tenCaptions;
    QTest::newRow("panel, no switch") << true << false << ten << tenCaptions;
    QTest::newRow("four buttons") << false << false
                                  << QList<Action> { Action::Delete, Action::Save, Action::Cancel,
                                         Action::Close }
                                  << QStringList { u"删除记录"_s, u"存盘"_s, u"取消修改"_s, u"返回"_s };
}

void TestEntryForm::layoutAndToolbar()
{
    QFETCH(bool, panel);
    QFETCH(bool, checkSwitch);
    QFETCH(QList<Action>, toolbar);
    QFETCH(QStringList, captions);
    // Panel rows build no detail, so only page layouts get one.
    EntryDefinition def = definition(!panel);
    if (panel) def.layout = EntryDefinition::Layout::Panel;
    def.toolbar = toolbar;
    def.checkSwitch = checkSwitch;
    addMaster(u"A"_s);
    open(std::move(def));
    QVERIFY(w->Table1.isOpen());
    QCOMPARE(w->PageControl1 == nullptr, panel);
    QCOMPARE(w->Panel1 != nullptr, panel);
    QCOMPARE(w->ComboBox1 != nullptr, checkSwitch);
    QStringList shown;
    // Captions are read in child order, so the comparison checks both which buttons exist and
    // their order.
    for (QToolButton* b : w->findChild<QWidget*>(u"ToolBar1"_s)->findChildren<QToolButton*>())
        shown << b->text();
    QCOMPARE(shown, captions);
    // Buttons the window lacks are simply not there; every switch of page or state copes.
    if (!toolbar.contains(Action::Insert)) {
        QVERIFY(!w->button(Action::Insert));
        w->syncPage();
        w->collapseWhenEmpty();
    }
    // Whatever the switch and toolbar, the window opens with CheckOn set, the master's constraints
    // active, and nothing shown to the user.
    QVERIFY(w->CheckOn);
    QVERIFY(w->Table1.constraintsActive());
    QVERIFY(fx->fake.messages().isEmpty());
}

void TestEntryForm::idRules_data()
{
    QTest::addColumn<QString>("idField");
    QTest::addColumn<QString>("keyed");
    QTest::addColumn<QString>("merged");
    QTest::addColumn<QString>("cascaded");
    // The separators are for rows keyed in the window, rows merged from a delivery, and rows
    // renumbered when their master's number changes. For example code A, code2 1 keyed with ""
    // gives "A1", with "_" gives "A_1"; after the cascade to B both rows take the cascade form,
    // "B_1" and "B_2".
    QTest::addColumn<QStringList>("ids"); // keyed row, merged row, then both after the cascade
    QTest::newRow("separator everywhere")
        << u"id"_s << u"_"_s << u"_"_s << u"_"_s << QStringList { u"A_1"_s, u"A_2"_s, u"B_1"_s, u"B_2"_s };
    QTest::newRow("keyed without, merge and cascade with")
        << u"id"_s << QString() << u"_"_s << u"_"_s << QStringList { u"A1"_s, u"A_2"_s, u"B_1"_s, u"B_2"_s };
    QTest::newRow("never a separator") << u"id"_s << QString() << QString() << QString()
                                       << QStringList { u"A1"_s, u"A2"_s, u"B1"_s, u"B2"_s };
    QTest::newRow("no row identifier")
        << QString() << u"_"_s << u"_"_s << u"_"_s << QStringList { u"x"_s, u"x"_s, u"x"_s, u"x"_s };
}

void TestEntryForm::idRules()
{
    QFETCH(QString, idField);
    QFETCH(QString, keyed);
    QFETCH(QString, merged);
    QFETCH(QString, cascaded);
    QFETCH(QStringList, ids);
    EntryDefinition def = definition();
    def.details[0].idField = idField;
    def.details[0].idRule = { keyed, merged, cascaded };
    addMaster(u"A"_s);
    open(std::move(def));
    // With no idField the window fills no id, yet the store still needs the primary key, so a
    // newRecord hook sets 'x'.
    if (idField.isEmpty()) {
        // Not the window's business: the made-up table still has a primary `id`.
        w->detailTable(0).newRecord = [](store::Dataset& d) { d.fieldByName(u"id"_s).setValue(u"x"_s); };
    }
    keyDetail(u"1"_s);
    QCOMPARE(EntryFixture::column(u"select id from \"d.db\" where code2='1'"_s), QStringList { ids[0] });

    // A second row would also get 'x' and clash on the primary key, so this row stops after the
    // keyed case.
    if (idField.isEmpty()) return; // one row may carry 'x': a merged second row would clash
    deliverDetails(u"in_d.db"_s, { { u"A"_s, u"2"_s } });
    w->showFirstPage();
    // Merge is pressed from the first page, after syncPage has set the buttons for it.
    w->syncPage();
    // Master dialog cancelled, detail merged.
    fx->fake.setNextFileName({});
    fx->fake.setNextFileName(u"in_d.db"_s);
    // The false answer declines emptying the detail table, so the keyed row '1' stays beside the
    // merged '2' and the cascade below moves both.
    fx->fake.setNextAnswer(false);
    w->button(Action::Merge)->click();
    QCOMPARE(EntryFixture::column(u"select id from \"d.db\" where code2='2'"_s), QStringList { ids[1] });

    // A new number on the master moves its rows.
    w->Table1.edit();
    w->Table1.fieldByName(u"code"_s).setValue(u"B"_s);
    w->button(Action::Save)->click();
    QCOMPARE(EntryFixture::column(u"select id from \"d.db\" order by code2"_s), ids.mid(2));
    QVERIFY(w->detailTable(0).constraintsActive());
}

void TestEntryForm::mergeStamps_data()
{
    QTest::addColumn<bool>("clearPxh");
    QTest::addColumn<QString>("order"); // after the merge; empty: id order
    QTest::addColumn<QStringList>("pxh");
    QTest::addColumn<QStringList>("ids");
    // With clearPxh the stamps 11 and 22 are dropped; the ids come out as the numbers A and B, not
    // the delivered '1' and '2'.
    QTest::newRow("pxh cleared, id order")
        << true << QString() << QStringList { QString(), QString() } << QStringList { u"A"_s, u"B"_s };
    // A master's identifier is its number whatever `pxh` holds: its own stamp sets it.
    QTest::newRow("pxh kept, code order")
        << false << u"code"_s << QStringList { u"11"_s, u"22"_s } << QStringList { u"A"_s, u"B"_s };
}

void TestEntryForm::mergeStamps()
{
    QFETCH(bool, clearPxh);
    QFETCH(QString, order);
    QFETCH(QStringList, pxh);
    QFETCH(QStringList, ids);
    EntryDefinition def = definition(false);
    def.policy.clearPxhOnMerge = clearPxh;
    def.policy.orderAfterMerge = order;
    // The copy is taken while m.db is still empty, so the delivery holds only the two rows
    // inserted next.
    store::Table::copyToNative(u"m.db"_s, u"in_m.db"_s);
    EntryFixture::sql(u"insert into \"in_m.db\" (id, code, pxh) values ('1','A','11'), ('2','B','22')"_s);
    addMaster(u"B"_s, u"旧名称"_s);
    open(std::move(def));
    fx->fake.setNextFileName(u"in_m.db"_s);
    // Declining the emptying question keeps the stored B, which the merge then updates from the
    // delivery.
    fx->fake.setNextAnswer(false);
    w->button(Action::Merge)->click();
    // Rows come back in code order, so the expected lists read A then B.
    QCOMPARE(EntryFixture::column(u"select pxh from \"m.db\" order by code"_s), pxh);
    QCOMPARE(EntryFixture::column(u"select id from \"m.db\" order by code"_s), ids);
    // The source's null number became 0; the stored name the source lacks stays.
    QCOMPARE(EntryFixture::column(u"select amount from \"m.db\" order by code"_s),
        (QStringList { u"0"_s, u"0"_s }));
    // The counter is 1 on both rows, though the delivered rows never set it.
    QCOMPARE(EntryFixture::column(u"select m_one from \"m.db\" order by code"_s),
        (QStringList { u"1"_s, u"1"_s }));
    // After a merge the table is left in the policy's order; the empty string is the id order.
    QCOMPARE(w->Table1.indexFieldNames(), order);
    QVERIFY(!w->BulkMode);
}

void TestEntryForm::mergeDetailPxh_data()
{
    QTest::addColumn<bool>("clearPxh");
    QTest::addColumn<bool>("pxhLeadsId");
    QTest::addColumn<QString>("pxh");
    QTest::addColumn<QString>("id");
    QTest::newRow("cleared") << true << true << QString() << u"A_2"_s;
    // With pxhLeadsId the kept stamp is put before the merged id: "9" and "A_2" give "9A_2".
    QTest::newRow("kept, leads the id") << false << true << u"9"_s << u"9A_2"_s;
    QTest::newRow("kept, id without it") << false << false << u"9"_s << u"A_2"_s;
}

void TestEntryForm::mergeDetailPxh()
{
    QFETCH(bool, clearPxh);
    QFETCH(bool, pxhLeadsId);
    QFETCH(QString, pxh);
    QFETCH(QString, id);
    EntryDefinition def = definition();
    def.policy.clearPxhOnMerge = clearPxh;
    def.policy.pxhLeadsId = pxhLeadsId;
    addMaster(u"A"_s);
    deliverDetails(u"in_d.db"_s, { { u"A"_s, u"2"_s, u"9"_s } });
    open(std::move(def));
    // The first, empty file name answers the master's dialog and cancels it; the second names the
    // detail delivery.
    fx->fake.setNextFileName({});
    fx->fake.setNextFileName(u"in_d.db"_s);
    fx->fake.setNextAnswer(false);
    w->button(Action::Merge)->click();
    QCOMPARE(EntryFixture::column(u"select pxh from \"d.db\""_s), QStringList { pxh });
    QCOMPARE(EntryFixture::column(u"select id from \"d.db\""_s), QStringList { id });
}

void TestEntryForm::mergeSuspension_data()
{
    QTest::addColumn<int>("suspend");
    QTest::addColumn<bool>("checkOn");
    QTest::addColumn<bool>("emptied"); // the emptying question answered Yes (the table reopens)
    // The expected values in the columns are the checkOn state and the answer to the emptying
    // question.
    QTest::newRow("always, switch on") << int(EntryPolicy::Suspend::Always) << true << false;
    QTest::newRow("always, switch off") << int(EntryPolicy::Suspend::Always) << false << true;
    QTest::newRow("when on, switch on") << int(EntryPolicy::Suspend::WhenCheckOn) << true << true;
    QTest::newRow("when on, switch off") << int(EntryPolicy::Suspend::WhenCheckOn) << false << false;
    QTest::newRow("when on, switch off, emptied") << int(EntryPolicy::Suspend::WhenCheckOn) << false << true;
}

void TestEntryForm::mergeSuspension()
{
    QFETCH(int, suspend);
    QFETCH(bool, checkOn);
    QFETCH(bool, emptied);
    EntryDefinition def = definition(false);
    def.policy.mergeSuspends = EntryPolicy::Suspend(suspend);
    store::Table::copyToNative(u"m.db"_s, u"in_m.db"_s);
    // amount -5 breaks the '错误' rule 'amount >= 0'.
    EntryFixture::sql(u"insert into \"in_m.db\" (id, code, amount) values ('1','A',-5)"_s);
    open(std::move(def));
    // Index 1 of the switch turns the checks off and index 0 back on, as the last two lines show.
    if (!checkOn) w->ComboBox1->setCurrentIndex(1);
    fx->fake.setNextFileName(u"in_m.db"_s);
    fx->fake.setNextAnswer(emptied);
    w->button(Action::Merge)->click();
    // The row breaking a rule goes in either way: a delivery is taken as it is.
    QCOMPARE(EntryFixture::column(u"select code from \"m.db\""_s), QStringList { u"A"_s });
    // Afterwards the constraints are as the switch says, however the merge treated them.
    QCOMPARE(w->Table1.constraintsActive(), checkOn);
    // Switching back on must bring the constraints back even where the merge left them off.
    w->ComboBox1->setCurrentIndex(0);
    QVERIFY(w->Table1.constraintsActive());
}

void TestEntryForm::emptyMaster_data()
{
    QTest::addColumn<bool>("collapse");
    QTest::newRow("pages hidden") << true;
    QTest::newRow("pages stay") << false;
}

void TestEntryForm::emptyMaster()
{
    QFETCH(bool, collapse);
    EntryDefinition def = definition();
    def.policy.collapseWhenEmpty = collapse;
    open(std::move(def));
    // m.db is empty here, so the window opens collapsed only when the policy asks, and then page 1
    // is hidden.
    QCOMPARE(w->isCollapsed(), collapse);
    QCOMPARE(w->PageControl1->isTabVisible(1), !collapse);
    w->button(Action::Insert)->click();
    // Inserting a row shows the pages whatever the policy.
    QVERIFY(w->PageControl1->isTabVisible(1));
    w->Table1.fieldByName(u"code"_s).setValue(u"A"_s);
    w->button(Action::Save)->click();
    fx->fake.setNextAnswer(true);
    // The true answer confirms deleting the only row, leaving m.db empty again.
    w->button(Action::Delete)->click();
    QCOMPARE(w->PageControl1->isTabVisible(2), !collapse);
}

void TestEntryForm::pageSwitch_data()
{
    QTest::addColumn<bool>("switches");
    QTest::addColumn<bool>("readOnlyLabel");
    // The row names are report styles; the columns set pageSwitchesButtons and readOnlyLabel.
    QTest::newRow("zone-enterprise style") << true << true;
    QTest::newRow("incubator style") << false << false;
}

void TestEntryForm::pageSwitch()
{
    QFETCH(bool, switches);
    QFETCH(bool, readOnlyLabel);
    EntryDefinition def = definition();
    def.policy.pageSwitchesButtons = switches;
    def.policy.readOnlyLabel = readOnlyLabel;
    addMaster(u"A"_s);
    open(std::move(def));
    // On the master page, switching policy disables Insert and Merge; on the detail page Insert is
    // enabled again while Merge stays off.
    w->PageControl1->setCurrentIndex(1);
    QCOMPARE(w->button(Action::Insert)->isEnabled(), !switches);
    QCOMPARE(w->button(Action::Merge)->isEnabled(), !switches);
    showDetailPage();
    QVERIFY(w->button(Action::Insert)->isEnabled());
    QCOMPARE(w->button(Action::Merge)->isEnabled(), !switches);
    // A detail row is being inserted when the cover shows, and the cover's number box is expected
    // disabled either way; only its label wording depends on the policy.
    w->button(Action::Insert)->click();
    w->showFirstPage();
    w->syncPage();
    QCOMPARE(w->coverLabel->text(), readOnlyLabel ? u"报表编号(只读)"_s : u"报表编号"_s);
    QVERIFY(!w->coverNumber->isEnabled());
}

void TestEntryForm::deleteWhileInserting_data()
{
    QTest::addColumn<bool>("cancelFirst");
    QTest::addColumn<QStringList>("left");
    // Last makes B current before C is inserted; the rows differ in whether Delete discards only C
    // or cancels C and then deletes B.
    QTest::newRow("the new row only is discarded") << false << QStringList { u"A"_s, u"B"_s };
    QTest::newRow("the row current before is deleted") << true << QStringList { u"A"_s };
}

void TestEntryForm::deleteWhileInserting()
{
    QFETCH(bool, cancelFirst);
    QFETCH(QStringList, left);
    EntryDefinition def = definition(false);
    def.layout = EntryDefinition::Layout::Panel;
    def.policy.cancelBeforeDelete = cancelFirst;
    addMaster(u"A"_s);
    addMaster(u"B"_s);
    open(std::move(def));
    // Delete during an insert, confirmed; either way the table ends out of edit.
    w->button(Action::Last)->click();
    w->button(Action::Insert)->click();
    w->Table1.fieldByName(u"code"_s).setValue(u"C"_s);
    fx->fake.setNextAnswer(true);
    w->button(Action::Delete)->click();
    QCOMPARE(EntryFixture::column(u"select code from \"m.db\" order by code"_s), left);
    QVERIFY(!w->Table1.isEditing());
}

void TestEntryForm::locatedOpening_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("value2");
    // The page index is where the window is shown after the locate.
    QTest::addColumn<int>("page"); // shown afterwards
    QTest::addColumn<QString>("detailRow"); // code2 of the detail's current row
    QTest::newRow("id order, master only") << QString() << QString() << 0 << u"1"_s;
    QTest::newRow("code order, master only") << u"code"_s << QString() << 0 << u"1"_s;
    QTest::newRow("second key shows the detail") << QString() << u"2"_s << 2 << u"2"_s;
    // A second key that finds nothing still shows the detail page, with the detail's current row
    // left on its first row, '1'.
    QTest::newRow("second key not found") << QString() << u"9"_s << 2 << u"1"_s;
}

void TestEntryForm::locatedOpening()
{
    QFETCH(QString, order);
    QFETCH(QString, value2);
    QFETCH(int, page);
    QFETCH(QString, detailRow);
    EntryDefinition def = definition();
    def.policy.orderAfterLocate = order;
    def.policy.locateDetail = 0;
    // Identifiers that sort against the numbers: the order shows in the row number.
    EntryFixture::sql(u"insert into \"m.db\" (id, code, m_one) values ('9','A',1), ('1','B',1)"_s);
    addDetail(u"A"_s, u"1"_s, u"A_1"_s);
    addDetail(u"A"_s, u"2"_s, u"A_2"_s);
    // These globals are read when the window opens its tables; the last check shows LocateValue2
    // is cleared afterwards, so a later window does not locate the detail again.
    LocateOnOpen = true;
    LocateField = u"code"_s;
    LocateValue = u"A"_s;
    LocateValue2 = value2;
    open(std::move(def));
    QCOMPARE(w->Table1.fieldByName(u"code"_s).asString(), u"A"_s);
    QCOMPARE(w->Table1.recNo(), order.isEmpty() ? 2 : 1);
    QCOMPARE(w->PageControl1->currentIndex(), page);
    QCOMPARE(w->detailTable(0).fieldByName(u"code2"_s).asString(), detailRow);
    // The master is the active table only when the master's page 0 shows.
    QCOMPARE(w->ActiveTable == &w->Table1, page == 0);
    QVERIFY(LocateValue2.isEmpty());
}

void TestEntryForm::bulkSuffix_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("zone-enterprise") << u",请退出系统查检查重复记录"_s;
    QTest::newRow("none") << QString();
}

void TestEntryForm::bulkSuffix()
{
    QFETCH(QString, suffix);
    EntryDefinition def = definition(false);
    def.policy.bulkSuffix = suffix;
    // A stored row holds the identifier that the delivered number will get.
    EntryFixture::sql(u"insert into \"m.db\" (id, code, m_one) values ('A','X',1)"_s);
    // The copy of m.db includes X, so its rows are deleted and only A is delivered.
    store::Table::copyToNative(u"m.db"_s, u"in_m.db"_s);
    EntryFixture::sql(u"delete from \"in_m.db\""_s);
    EntryFixture::sql(u"insert into \"in_m.db\" (id, code) values ('1','A')"_s);
    open(std::move(def));
    fx->fake.setNextFileName(u"in_m.db"_s);
    fx->fake.setNextAnswer(false);
    w->button(Action::Merge)->click();
    // The single exception is the prefix, the duplicate message and the policy's suffix, an empty
    // suffix adding nothing.
    QCOMPARE(fx->fake.exceptions(), QStringList { u"数据错误:编号重复"_s + suffix });
}

void TestEntryForm::failedOpeningClosesOnce()
{
    EntryDefinition def = definition();
    // The detail's rule table does not exist, so opening fails while the window is shown.
    def.details[0].ruleTable = u"missing_chk"_s;
    open(std::move(def));
    QCOMPARE(fx->fake.exceptions().size(), 1);
    QVERIFY(w->openFailed());
    QVERIFY(!w->Table1.isOpen());
    // Closing the message box activates the window again: nothing is tried or shown again.
    QEvent activation(QEvent::ActivationChange);
    // An activation like the one after the message box closes; after it the window is hidden and
    // no second exception appears.
    QCoreApplication::sendEvent(w.get(), &activation);
    QCoreApplication::processEvents();
    QVERIFY(!w->isVisible());
    QCOMPARE(fx->fake.exceptions().size(), 1);
    // Shown again (the table there now) it opens.
    store::Table::copyToNative(u"d_chk.db"_s, u"missing_chk.db"_s);
    w->show();
    QVERIFY(w->Table1.isOpen());
    QCOMPARE(fx->fake.exceptions().size(), 1);
}

void TestEntryForm::failingCleanupKeepsWindowWorking()
{
    EntryDefinition def = definition();
    // Ordering by a field the table lacks fails while the failed merge cleans up.
    def.policy.orderAfterMerge = u"nosuchfield"_s;
    addMaster(u"A"_s);
    open(std::move(def));
    // A delivered file without the key field stops the merge at once.
    store::TableSchema noKey;
    noKey.fields = { { u"name"_s, store::FieldType::Text, 20 } };
    // A delivery with only a name field lacks code, the master's key.
    store::Table::createTable(u"in_nokey.db"_s, noKey);
    fx->fake.setNextFileName(u"in_nokey.db"_s);
    fx->fake.setNextAnswer(false);
    w->button(Action::Merge)->click();
    // Only the first failure, the one naming code, reaches the user; the cleanup still restores
    // bulk mode, constraints, the status bar's progress and the links between tables and data
    // source.
    QCOMPARE(fx->fake.exceptions().size(), 1);
    QVERIFY(fx->fake.exceptions()[0].contains(u"code"_s));
    QVERIFY(!w->BulkMode);
    QVERIFY(w->Table1.constraintsActive());
    QVERIFY(!w->StatusBar1->isProgressShown());
    QCOMPARE(w->detailTable(0).master(), &w->Table1);
    QCOMPARE(w->DataSource1.dataSet(), &w->Table1);
    // And it keeps working.
    w->button(Action::Insert)->click();
    w->Table1.fieldByName(u"code"_s).setValue(u"D"_s);
    w->button(Action::Save)->click();
    QVERIFY(EntryFixture::column(u"select code from \"m.db\""_s).contains(u"D"_s));
}

void TestEntryForm::formDetailPage()
{
    EntryDefinition def = definition(true, entry::DetailView::Form);
    def.policy.pageSwitchesButtons = false;
    addMaster(u"A"_s);
    open(std::move(def));
    // A Form view builds no grid1.
    QVERIFY(!w->detail(0).grid1);
    showDetailPage();
    QCOMPARE(w->ActiveTable, &w->detailTable(0));
    // Keyed under A with number 7, the detail's id is "A_7".
    keyDetail(u"7"_s);
    QCOMPARE(EntryFixture::column(u"select id from \"d.db\""_s), QStringList { u"A_7"_s });
    // An empty number is refused with the table's message.
    w->button(Action::Insert)->click();
    // Saving a new row with no code2 is refused with emptySubKeyMessage, and the row stays in
    // edit.
    w->button(Action::Save)->click();
    QCOMPARE(fx->fake.messages().last(), u"明细编号不能为空"_s);
    QVERIFY(w->detailTable(0).isEditing());
}

// A window that is one grid over its table: no rules, no stamps, no wording of its own.
void TestEntryForm::gridWindow()
{
    EntryDefinition def = definition(false);
    def.layout = EntryDefinition::Layout::Grid;
    def.cover = false;
    // With no rule table, counter, id field or own wording, the store's duplicate message reaches
    // the user unchanged and no counter is stamped.
    def.master.ruleTable.clear();
    def.master.counterField.clear();
    def.master.idField.clear();
    def.master.errorPrefix.clear();
    def.master.duplicateMessage.clear();
    def.master.grid1
        = { { u"code"_s, u"编号"_s, 0, true }, { u"name"_s, u"名称"_s, 0 }, { u"amount"_s, u"金额"_s, 0 } };
    def.toolbar = { Action::Delete, Action::Save, Action::Cancel, Action::Close };
    def.checkSwitch = false;
    def.statusForm = entry::StatusForm::None;
    def.policy.collapseWhenEmpty = false;
    def.policy.pageSwitchesButtons = false;
    def.policy.cancelAsks = false;
    def.policy.packOnClose = false;
    addMaster(u"A"_s);
    addMaster(u"B"_s);
    // Built without open, so the test's own button is inserted before show.
    w = std::make_unique<Form>(std::move(def));
    int made = 0;
    QToolButton* own = w->insertToolButtonForTest(0, u"生成清单"_s, &made);
    w->show();
    QVERIFY(w->DBGrid1);
    QVERIFY(!w->PageControl1);
    // Inserted at 0, the window's own button comes before every toolbar action.
    QCOMPARE(w->findChild<QWidget*>(u"ToolBar1"_s)->layout()->itemAt(0)->widget(), own);
    own->click();
    QCOMPARE(made, 1);

    // Enter walks the grid's columns.
    w->DBGrid1->setFocus();
    // Return in the grid moves the selected column from 0 to 1.
    w->DBGrid1->setSelectedColumn(0);
    QTest::keyClick(w->DBGrid1, Qt::Key_Return);
    QCOMPARE(w->DBGrid1->selectedColumn(), 1);

    // "取消修改" asks nothing here.
    w->Table1.edit();
    w->Table1.fieldByName(u"name"_s).setValue(u"改"_s);
    w->button(Action::Cancel)->click();
    QVERIFY(!w->Table1.isEditing());
    QVERIFY(fx->fake.events().isEmpty());

    // The store's own message for a duplicate, and nothing stamped.
    w->Table1.edit();
    // Setting A's id to B's clashes with B's primary key.
    w->Table1.fieldByName(u"id"_s).setValue(u"B"_s);
    w->button(Action::Save)->click();
    QCOMPARE(fx->fake.exceptions(), QStringList { u"Key violation."_s });
    // After the refusal the row is still in edit, so it is cancelled; A's counter is still the 1
    // addMaster stored.
    w->Table1.cancel();
    QVERIFY(EntryFixture::column(u"select m_one from \"m.db\" where code='A'"_s) == QStringList { u"1"_s });

    // A deletion does not lead to a pack on closing.
    fx->fake.setNextAnswer(true);
    // The confirmed delete sets RecordsDeleted; with packOnClose off, close succeeds and the table
    // is closed.
    w->button(Action::Delete)->click();
    QVERIFY(RecordsDeleted);
    QVERIFY(w->close());
    QVERIFY(!w->Table1.isOpen());
}

// A window that fills its table when it is opened empty: the request to locate finds the row.
void TestEntryForm::tablesOpenedBeforeLocating()
{
    // Overrides the tablesOpened hook, which the test expects to run before the locate, so rows
    // inserted there can be found. Rows are added only when the table is empty, and refresh makes
    // Table1 read them.
    struct Filling : Form
    {
        using Form::Form;
        void tablesOpened() override
        {
            if (Table1.isEmpty())
                EntryFixture::sql(
                    u"insert into \"m.db\" (id, code, m_one) values ('A','A',1), ('B','B',1)"_s);
            Table1.refresh();
        }
    };
    LocateOnOpen = true;
    LocateField = u"code"_s;
    LocateValue = u"B"_s;
    auto f = std::make_unique<Filling>(definition(false));
    f->show();
    // The locate found B among the rows the hook added, and with rows present the window is not
    // collapsed.
    QCOMPARE(f->Table1.fieldByName(u"code"_s).asString(), u"B"_s);
    QVERIFY(!f->isCollapsed());
}

// Each page kind takes a new row at every press of "插入记录", with the focus where the
// row's keying starts; what is typed lands in that row.
void TestEntryForm::insertOnEveryPageKind_data()
{
    // The view is passed as an int because the data column is typed int; each row casts it back to
    // DetailView.
    QTest::addColumn<int>("view");
    QTest::newRow("two grids") << int(entry::DetailView::TwoGrids);
    QTest::newRow("one grid") << int(entry::DetailView::OneGrid);
    QTest::newRow("form") << int(entry::DetailView::Form);
}

void TestEntryForm::insertOnEveryPageKind()
{
    QFETCH(int, view);
    EntryDefinition def = definition(true, entry::DetailView(view));
    def.policy.pageSwitchesButtons = false;
    addMaster(u"A"_s);
    addDetail(u"A"_s, u"1"_s, u"A_1"_s);
    open(std::move(def));
    activate();
    showDetailPage();
    store::Table& d = w->detailTable(0);
    for (const QString& n : { u"2"_s, u"3"_s }) {
        w->button(Action::Insert)->click();
        // Each press of Insert starts a new detail row, the status bar shows it as changed, and
        // the focus is on code2.
        QCOMPARE(d.state(), store::DatasetState::Insert);
        QVERIFY(w->StatusBar1->simpleText().endsWith(u"已修改"_s));
        QCOMPARE(focusedField(), u"code2"_s);
        type(n);
        enter();
        // Return moved the focus from code2 to qty, so "22" and "33" land in qty; the existing row
        // keeps the qty 1 addDetail stored.
        type(n + n);
        w->button(Action::Save)->click();
        QCOMPARE(fx->fake.messages(), QStringList());
    }
    QCOMPARE(EntryFixture::column(u"select code2 from \"d.db\" order by code2"_s),
        (QStringList { u"1"_s, u"2"_s, u"3"_s }));
    QCOMPARE(EntryFixture::column(u"select qty from \"d.db\" order by code2"_s),
        (QStringList { u"1"_s, u"22"_s, u"33"_s }));

    // A new return starts at its number.
    w->showFirstPage();
    w->syncPage();
    w->button(Action::Insert)->click();
    QCOMPARE(focusedField(), u"code"_s);
}

// However a page comes up, the focus is on its first field, so that typing on with Enter
// puts every value where it belongs.
void TestEntryForm::focusOnPageShow_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("view");
    QTest::newRow("click, grid") << u"click"_s << int(entry::DetailView::TwoGrids);
    // Ctrl+Tab goes one page forward per press, so calls for pages 1 and then 2 each take one
    // press.
    QTest::newRow("Ctrl+Tab, grid") << u"ctrl+tab"_s << int(entry::DetailView::OneGrid);
    QTest::newRow("program, form") << u"program"_s << int(entry::DetailView::Form);
}

void TestEntryForm::focusOnPageShow()
{
    QFETCH(QString, how);
    QFETCH(int, view);
    addMaster(u"A"_s, u"旧"_s);
    open(definition(true, entry::DetailView(view)));
    activate();
    QCOMPARE(focusedField(), u"code"_s);
    auto showPage = [&](int index) {
        if (how == u"click"_s) {
            QTabBar* bar = w->PageControl1->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        } else if (how == u"ctrl+tab"_s) {
            // The key goes to whatever has the focus, the code box at first.
            QTest::keyClick(w->focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        } else {
            w->PageControl1->setCurrentIndex(index);
        }
        QCOMPARE(w->PageControl1->currentIndex(), index);
    };
    showPage(1);
    // However the master page came up, the focus is on name, the first of masterItems.
    QCOMPARE(focusedField(), u"name"_s);
    type(u"abc"_s);
    enter();
    type(u"12"_s);
    enter();
    QCOMPARE(focusedField(), u"day"_s);
    w->button(Action::Save)->click();
    QCOMPARE(EntryFixture::column(u"select name from \"m.db\""_s), QStringList { u"abc"_s });
    // The typed "12" is read back as "12".
    QCOMPARE(EntryFixture::column(u"select amount from \"m.db\""_s), QStringList { u"12"_s });
    showPage(2);
    QCOMPARE(focusedField(), u"code2"_s);
}

// A number refused on the way to a detail page keeps the window on the return's page, with
// the row in edit; no detail page shows or takes the rows of the return whose number it is.
void TestEntryForm::refusedNumberKeepsPage_data()
{
    // With fresh, B is typed into a new return; without it A is renumbered to B.
    QTest::addColumn<bool>("fresh"); // a new return, not a stored one renumbered
    QTest::addColumn<int>("view");
    QTest::newRow("renumbered, grids") << false << int(entry::DetailView::TwoGrids);
    QTest::newRow("renumbered, form") << false << int(entry::DetailView::Form);
    QTest::newRow("new return, grids") << true << int(entry::DetailView::TwoGrids);
}

void TestEntryForm::refusedNumberKeepsPage()
{
    QFETCH(bool, fresh);
    QFETCH(int, view);
    addMaster(u"A"_s);
    addMaster(u"B"_s);
    addDetail(u"B"_s, u"1"_s, u"B_1"_s);
    open(definition(true, entry::DetailView(view)));
    activate();
    if (fresh) w->button(Action::Insert)->click();
    QCOMPARE(focusedField(), u"code"_s);
    // The box is empty only on a new return; on A, "B" is typed after the stored number, and one
    // Backspace below removes it again.
    type(u"B"_s);
    showDetailPage();
    // Leaving for the detail page stores the master first; B is taken, so the move is refused with
    // the duplicate message and the window stays on page 0.
    QCOMPARE(fx->fake.exceptions(), QStringList { u"数据错误:编号重复"_s });
    QCOMPARE(w->currentPage(), 0);
    QVERIFY(w->Table1.isEditing());
    QCOMPARE(w->ActiveTable, &w->Table1);
    QCOMPARE(focusedField(), u"code"_s);
    // Again: the same answer, nothing stored under B.
    showDetailPage();
    QCOMPARE(w->currentPage(), 0);
    // Nothing was stored under B: d.db holds only B's own row and m.db only A and B.
    QCOMPARE(EntryFixture::column(u"select id from \"d.db\""_s), QStringList { u"B_1"_s });
    QCOMPARE(
        EntryFixture::column(u"select code from \"m.db\" order by code"_s), (QStringList { u"A"_s, u"B"_s }));

    // A number that is free goes through, and the page shows the return's own rows.
    QTest::keyClick(w->focusWidget(), Qt::Key_Backspace);
    type(u"C"_s);
    showDetailPage();
    // With C stored the detail page shows, holding no rows, since none belong to C.
    QCOMPARE(w->currentPage(), 2);
    QCOMPARE(w->detailTable(0).recordCount(), 0);
    QVERIFY(EntryFixture::column(u"select code from \"m.db\""_s).contains(u"C"_s));
}

// A detail row is one of its return by its numbers, whatever form its identifier has.
void TestEntryForm::duplicateByNumbers_data()
{
    QTest::addColumn<QString>("storedId"); // of row 1
    QTest::addColumn<QString>("keyedSep");
    // The stored row's id form and the keyed separator differ in the first two rows and agree in
    // the last.
    QTest::newRow("stored merged, keyed plain") << u"A_1"_s << QString();
    QTest::newRow("stored plain, keyed merged") << u"A1"_s << u"_"_s;
    QTest::newRow("same form") << u"A_1"_s << u"_"_s;
}

void TestEntryForm::duplicateByNumbers()
{
    QFETCH(QString, storedId);
    QFETCH(QString, keyedSep);
    EntryDefinition def = definition(true, entry::DetailView::Form);
    def.details[0].idRule.keyed = keyedSep;
    addMaster(u"A"_s);
    addMaster(u"B"_s);
    addDetail(u"A"_s, u"1"_s, storedId);
    addDetail(u"B"_s, u"2"_s, u"B_2"_s);
    open(std::move(def));
    activate();
    showDetailPage();
    // The number of another return's row is free here.
    for (const QString& n : { u"1"_s, u"2"_s }) {
        // Cleared each round, so the comparisons see only this round's messages.
        fx->fake.clear();
        w->button(Action::Insert)->click();
        type(n);
        w->button(Action::Save)->click();
        if (n == u"1"_s) {
            // Number 1 is taken under A whatever the stored id's form, so the store is refused,
            // the row stays in edit with the focus on code2, and is cancelled; number 2, taken
            // only under B, is stored under A.
            QCOMPARE(fx->fake.exceptions(), QStringList { u"明细数据错误:明细编号重复"_s });
            QVERIFY(w->detailTable(0).isEditing());
            QCOMPARE(focusedField(), u"code2"_s);
            w->detailTable(0).cancel();
        } else {
            QCOMPARE(fx->fake.messages(), QStringList());
        }
    }
    QCOMPARE(EntryFixture::column(u"select code || code2 from \"d.db\" order by code, code2"_s),
        (QStringList { u"A1"_s, u"A2"_s, u"B2"_s }));
    // A row stored again under its own number is no duplicate of itself; moved onto the
    // other's number it is.
    QVERIFY(w->detailTable(0).locate({ u"code2"_s }, { u"1"_s }));
    w->detailTable(0).edit();
    w->detailTable(0).fieldByName(u"qty"_s).setValue(5);
    w->button(Action::Save)->click();
    QCOMPARE(fx->fake.messages(), QStringList());
    w->detailTable(0).edit();
    w->detailTable(0).fieldByName(u"code2"_s).setValue(u"2"_s);
    w->button(Action::Save)->click();
    QCOMPARE(fx->fake.exceptions(), QStringList { u"明细数据错误:明细编号重复"_s });
}

// A date box takes a day in the forms people write it; what is no day is refused on
// storing with the field named, and the row stays as typed.
void TestEntryForm::typedDates_data()
{
    QTest::addColumn<QString>("typed");
    // With imeCommit the whole text arrives in one QInputMethodEvent instead of key by key.
    QTest::addColumn<bool>("imeCommit"); // typed by an input method in one commit
    // The stored date in ISO form; empty means the text must be refused.
    QTest::addColumn<QString>("stored"); // empty: refused
    QTest::newRow("slashes") << u"2011/3/5"_s << false << u"2011-03-05"_s;
    QTest::newRow("dots") << u"2011.3.5"_s << false << u"2011-03-05"_s;
    QTest::newRow("short dashes") << u"2011-3-5"_s << false << u"2011-03-05"_s;
    QTest::newRow("iso") << u"2011-03-05"_s << false << u"2011-03-05"_s;
    // Eight digits read as year, month, day; "201135" has six and is refused.
    QTest::newRow("digits only") << u"20110305"_s << false << u"2011-03-05"_s;
    QTest::newRow("full-width keys") << u"２０１１／３／５"_s << false << u"2011-03-05"_s;
    QTest::newRow("full-width commit") << u"２０１１．３．５"_s << true << u"2011-03-05"_s;
    QTest::newRow("no such day") << u"2013-02-30"_s << false << QString();
    QTest::newRow("month thirteen") << u"2011/13/1"_s << false << QString();
    QTest::newRow("unreadable") << u"2011x3y5"_s << false << QString();
    QTest::newRow("too few digits") << u"201135"_s << false << QString();
}

void TestEntryForm::typedDates()
{
    QFETCH(QString, typed);
    QFETCH(bool, imeCommit);
    QFETCH(QString, stored);
    addMaster(u"A"_s);
    // A known date before typing, so a refusal can be shown to leave it unchanged.
    EntryFixture::sql(u"update \"m.db\" set day='2000-01-01'"_s);
    open(definition());
    activate();
    w->PageControl1->setCurrentIndex(1);
    DbEdit* day = w->findChild<DbEdit*>(u"day"_s);
    day->setFocus(Qt::TabFocusReason);
    // Ctrl+A and Delete empty the box before the new text.
    QTest::keyClick(day, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(day, Qt::Key_Delete);
    if (imeCommit) {
        QInputMethodEvent commit;
        commit.setCommitString(typed);
        QApplication::sendEvent(day, &commit);
    } else {
        type(typed);
    }
    // Saving is pressed from the cover, so a refusal must bring page 1 back.
    w->PageControl1->setCurrentIndex(0);
    w->button(Action::Save)->click();
    if (stored.isEmpty()) {
        QCOMPARE(fx->fake.messages().size(), 1);
        // The one message starts with the day field's caption and an opening quote.
        QVERIFY2(fx->fake.messages()[0].startsWith(u"报出日期：“"_s), qPrintable(fx->fake.messages()[0]));
        QVERIFY(w->Table1.isEditing());
        QCOMPARE(w->currentPage(), 1);
        QCOMPARE(w->focusWidget(), day);
        // The refused text is not stored; the day stays '2000-01-01', the row stays in edit, and
        // the focus is back in the day box.
        QCOMPARE(EntryFixture::column(u"select day from \"m.db\""_s), QStringList { u"2000-01-01"_s });
    } else {
        QCOMPARE(fx->fake.messages(), QStringList());
        QCOMPARE(EntryFixture::column(u"select day from \"m.db\""_s), QStringList { stored });
    }
}

// Every toolbar action and the locate dialog have a key that works wherever the focus is,
// a line edit included, and the button's tip tells it.
void TestEntryForm::shortcuts_data()
{
    QTest::addColumn<QString>("key");
    // What the key must have done: a state, a row number, a stored name, a modal dialog, a closed
    // window, or the text of the question asked.
    QTest::addColumn<QString>("expected"); // what it did
    QTest::newRow("insert") << u"Ctrl+N"_s << u"insert"_s;
    QTest::newRow("save") << u"Ctrl+S"_s << u"stored"_s;
    QTest::newRow("cancel") << u"Ctrl+Z"_s << u"是否放弃当前记录的修改"_s;
    QTest::newRow("delete") << u"Ctrl+D"_s << u"是否删除当前记录"_s;
    QTest::newRow("next") << u"Ctrl+Down"_s << u"row 2"_s;
    QTest::newRow("last") << u"Ctrl+End"_s << u"row 3"_s;
    QTest::newRow("first") << u"Ctrl+Home"_s << u"row 1"_s;
    QTest::newRow("prior") << u"Ctrl+Up"_s << u"row 1"_s;
    QTest::newRow("locate") << u"Ctrl+F"_s << u"locate"_s;
    QTest::newRow("close") << u"Ctrl+W"_s << u"closed"_s;
}

void TestEntryForm::shortcuts()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    addMaster(u"A"_s);
    addMaster(u"B"_s);
    addMaster(u"C"_s);
    EntryDefinition def = definition(false);
    def.layout = EntryDefinition::Layout::Panel;
    // The locate dialog is a plain QWidget, registered under its class name; the scope guard
    // removes it even when a check fails first.
    def.locateDialog = &QWidget::staticMetaObject;
    windowRegistry().add(u"QWidget"_s, [](QWidget* parent) { return new QWidget(parent); });
    const auto unregister = qScopeGuard([] { windowRegistry().remove(u"QWidget"_s); });
    open(std::move(def));
    activate();
    // Ctrl+Up starts from row 2, so Prior can reach row 1.
    if (key == u"Ctrl+Up"_s) w->Table1.next();
    auto* name = w->findChild<DbEdit*>(u"name"_s);
    name->setFocus(Qt::TabFocusReason);
    // Typing "x" in name puts the row in edit, with the focus in a line edit.
    type(u"x"_s);
    // Only save, cancel, delete and close keep the edit, since only their outcome depends on the
    // typed change.
    if (key != u"Ctrl+S"_s && key != u"Ctrl+Z"_s && key != u"Ctrl+D"_s && key != u"Ctrl+W"_s)
        w->Table1.cancel();
    // The questions of cancel and delete are answered No, so only the question's text is checked.
    if (expected.startsWith(u"是否"_s)) fx->fake.setNextAnswer(false);
    // Parsed as portable text, so the names in the data rows mean the same keys on every platform.
    const QKeySequence sequence(key, QKeySequence::PortableText);
    QTest::keySequence(w.get(), sequence);
    QCoreApplication::processEvents();
    if (expected == u"insert"_s) {
        QCOMPARE(w->Table1.state(), store::DatasetState::Insert);
    } else if (expected == u"stored"_s) {
        QCOMPARE(EntryFixture::column(u"select name from \"m.db\" where code='A'"_s), QStringList { u"x"_s });
    } else if (expected.startsWith(u"row"_s)) {
        // The digit in the expected text is the row number, e.g. "row 3" gives 3.
        QCOMPARE(w->Table1.recNo(), expected.back().digitValue());
    } else if (expected == u"locate"_s) {
        QCOMPARE(fx->fake.eventsOf(FakeServices::Kind::Modal).size(), 1);
    } else if (expected == u"closed"_s) {
        QVERIFY(!w->isVisible());
        // Closing with the row in edit stores the typed name.
        QCOMPARE(EntryFixture::column(u"select name from \"m.db\" where code='A'"_s), QStringList { u"x"_s });
    } else {
        QCOMPARE(fx->fake.eventsOf(FakeServices::Kind::Question).size(), 1);
        QCOMPARE(fx->fake.eventsOf(FakeServices::Kind::Question)[0].text, expected);
    }
    // Every toolbar action's button must name its shortcut in its tip, in the platform's own
    // notation.
    for (Action a : w->def().toolbar)
        QVERIFY(
            w->button(a)->toolTip().contains(entry::actionShortcut(a).toString(QKeySequence::NativeText)));
}

// A refused store leads to the field the refusal is about, on whichever page it is.
void TestEntryForm::refusalFocusesField_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("page");
    // amount -1 is set while the cover shows, and the refusal must lead to page 1, where amount
    // is.
    QTest::newRow("master rule") << u"amount"_s << u"amount"_s << 1;
    QTest::newRow("duplicate number") << u"code"_s << u"code"_s << 0;
    QTest::newRow("detail rule in a grid") << u"qty"_s << u"qty"_s << 2;
    // An empty detail number is refused on page 2, with the focus moved to code2.
    QTest::newRow("empty detail number") << u"code2"_s << u"code2"_s << 2;
}

void TestEntryForm::refusalFocusesField()
{
    QFETCH(QString, what);
    QFETCH(QString, field);
    QFETCH(int, page);
    addMaster(u"A"_s);
    addMaster(u"B"_s);
    open(definition());
    activate();
    if (what == u"amount"_s) {
        w->Table1.edit();
        w->Table1.fieldByName(u"amount"_s).setValue(-1);
    } else if (what == u"code"_s) {
        w->PageControl1->setCurrentIndex(1);
        w->Table1.edit();
        // B is taken, so the refusal leads to the number on the cover, page 0.
        w->Table1.fieldByName(u"code"_s).setValue(u"B"_s);
    } else {
        showDetailPage();
        w->button(Action::Insert)->click();
        if (what == u"qty"_s) {
            w->detailTable(0).fieldByName(u"code2"_s).setValue(u"1"_s);
            w->detailTable(0).fieldByName(u"qty"_s).setValue(-1);
        }
    }
    w->button(Action::Save)->click();
    // Exactly one message is shown for each refusal.
    QCOMPARE(fx->fake.messages().size(), 1);
    QCOMPARE(w->currentPage(), page);
    QCOMPARE(focusedField(), field);
}

void TestEntryForm::warningsAfterStore_data()
{
    QTest::addColumn<bool>("inDetail");
    QTest::addColumn<double>("value");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<int>("page"); // where a click on the warning leads
    QTest::newRow("master within") << false << 50.0 << QStringList() << 0;
    QTest::newRow("master above") << false << 500.0 << QStringList { u"金额大于100（amount）"_s } << 1;
    QTest::newRow("detail within") << true << 10.0 << QStringList() << 0;
    // A warning reads as the rule's text with its field name in full-width parentheses; 11 breaks
    // 'qty <= 10' but passes the refusing rule.
    QTest::newRow("detail above") << true << 11.0 << QStringList { u"数量大于10（qty）"_s } << 2;
}

// A "警告" rule never refuses a store; the stored row's warnings are listed at once, stay
// without a click, and a click on one leads to its field.
void TestEntryForm::warningsAfterStore()
{
    QFETCH(bool, inDetail);
    QFETCH(double, value);
    QFETCH(QStringList, warnings);
    QFETCH(int, page);
    addMaster(u"A"_s);
    open(definition());
    activate();
    QListWidget* list = w->Warnings->list();
    // The warning panel is hidden until a store produces a warning.
    QVERIFY(w->Warnings->isHidden());
    if (inDetail) {
        keyDetail(u"1"_s);
        w->detailTable(0).edit();
        w->detailTable(0).fieldByName(u"qty"_s).setValue(value);
    } else {
        w->Table1.edit();
        w->Table1.fieldByName(u"amount"_s).setValue(value);
    }
    w->button(Action::Save)->click();
    QVERIFY(fx->fake.messages().isEmpty());
    // The value was stored as set, warning or not.
    QCOMPARE(inDetail ? w->detailTable(0).fieldByName(u"qty"_s).asFloat()
                      : w->Table1.fieldByName(u"amount"_s).asFloat(),
        value);
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown.append(list->item(i)->text());
    QCOMPARE(shown, warnings);
    // The panel shows only when there are warnings; the page column matters only for rows with
    // one.
    QCOMPARE(w->Warnings->isVisible(), !warnings.isEmpty());
    if (warnings.isEmpty()) return;

    // Elsewhere in the window, the warning still shown leads back to its field.
    w->PageControl1->setCurrentIndex(0);
    // The click is made from page 0 and must lead to the warned field's page and field.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QCOMPARE(w->currentPage(), page);
    QCOMPARE(focusedField(), inDetail ? u"qty"_s : u"amount"_s);
    // The next clean store takes the list away.
    store::Table& t = inDetail ? w->detailTable(0) : w->Table1;
    t.edit();
    t.fieldByName(inDetail ? u"qty"_s : u"amount"_s).setValue(1);
    // Storing 1 breaks neither rule, and the clean store hides the list.
    w->button(Action::Save)->click();
    QVERIFY(w->Warnings->isHidden());
}

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot; the moc
// include is required because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestEntryForm)
#include "tst_EntryForm.moc"

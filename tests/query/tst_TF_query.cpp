/*
 * Tests drive the query window through its controls and click handlers the way a user would, then
 * check the statement shown in Memo1, the answer in Query1 and DBGrid1, the page shown and the
 * buttons enabled. initTestCase builds one working directory with the shipped tables and twelve
 * demo enterprises. Each case gets a fresh copy of it, a recording service layer, shared
 * components and a window activated for report kind 1. Messages, exceptions and dialogs go to
 * FakeServices, so cases check what the user would be told without any dialog appearing. Further
 * cases cover condition groups kept per kind, value mode, transposition, saving, printing and the
 * bar chart.
 */
#include "FakeServices.h"
#include "QueryFixture.h"
#include "WorkDir.h"
#include "demo/DemoData.h"
#include "print/Fonts.h"
#include "query/BarChartView.h"
#include "query/TF_query.h"
#include "query/TF_query_print.h"
#include "shell/WorkDirSetup.h"
#include "widgets/AppState.h"
#include "widgets/DbGrid.h"
#include "widgets/LocateDialogs.h"
#include "widgets/RadioGroup.h"
#include "widgets/SharedComponents.h"
#include "widgets/WindowRegistry.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Gives the first row whose text matches exactly, or -1 when there is none.
int rowOf(const QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text) return i;
    return -1;
}

// A failed QVERIFY2 here returns from this helper only. The calling case goes on, but QTest has
// already marked it failed.
void tick(QListWidget* list, const QString& text)
{
    const int row = rowOf(list, text);
    QVERIFY2(row >= 0, qPrintable(text));
    list->item(row)->setCheckState(Qt::Checked);
}

// Only moves the current row; check states are left alone.
void pick(QListWidget* list, const QString& text)
{
    const int row = rowOf(list, text);
    QVERIFY2(row >= 0, qPrintable(text));
    list->setCurrentRow(row);
}

QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// A second dictionary for code 3, so a change of kind shows in the lists.
void makeOutOfZoneCatalogue()
{
    // The second dictionary has just two fields. The update points catalogue row 3 at it, so
    // switching to kind 3 visibly changes the lists.
    fixture::makeDictionary(u"kfq_oz.db"_s,
        { { u"kfq_1.db a"_s, u"a.QA01"_s, u"C"_s, u"报表编号"_s },
            { u"kfq_1.db a"_s, u"a.QB03"_s, u"C"_s, u"行业代码"_s } });
    store::Query q;
    q.setSql(u"update \"query_db.db\" set db_name = \"kfq_oz.db\" where id = 3"_s);
    q.execSql();
}

} // namespace

// Each case gets a new window, services and working directory from init, and cleanup destroys
// them.
class TestTF_query : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void buildsListsFromTheDictionary();
    void workedExampleThroughTheControls();
    void statistics();
    void statisticsWithNothingTickedRunsNothing();
    void conditionGroups();
    void sortList();
    void valueMode();
    void rebuildRules();
    void missingCatalogueRow();
    void failingStatementLeavesMemoAndEmptyGrid();
    void directSqlAndTranspose();
    void saveOffersSpreadsheets();
    void printCopiesAndShowsThePrintWindow();
    void statisticsAsABarChart();
    void gridDoubleClickOpensColumnDialog();

private:
    std::unique_ptr<WorkDir> m_dir;
    std::unique_ptr<FakeServices> m_services;
    std::unique_ptr<SharedComponents> m_shared;
    // The window is rebuilt per case so no ticks, conditions or answers carry over.
    std::unique_ptr<TF_query> m_w;
    QString m_demoDir;
    // Holds the prepared files for the whole run; init copies them into each case's directory.
    QTemporaryDir m_template;
};

void TestTF_query::initTestCase()
{
    installFontSubstitutes();
    // One working directory with demo returns, copied for each case.
    WorkDir dir;
    WorkDirSetup().run();
    DemoData({ .enterprises = 12, .mistakePercent = 0 }).run();
    // entryList(QDir::Files) copies only files, so the bak and tmp folders are created separately.
    for (const QString& f : QDir().entryList(QDir::Files))
        QFile::copy(f, m_template.filePath(f));
    QDir(m_template.path()).mkdir(u"bak"_s);
    QDir(m_template.path()).mkdir(u"tmp"_s);
}

void TestTF_query::cleanupTestCase() { }

void TestTF_query::init()
{
    // The order matters. Application state is reset before the new directory is filled, and the
    // print window is registered before the query window exists. ReportKind is set before
    // FormActivate, which builds the lists for that kind.
    resetAppState();
    m_dir = std::make_unique<WorkDir>();
    for (const QString& f : QDir(m_template.path()).entryList(QDir::Files))
        QFile::copy(m_template.filePath(f), f);
    m_services = std::make_unique<FakeServices>();
    m_shared = std::make_unique<SharedComponents>();
    windowRegistry().clear();
    windowRegistry().add<TF_query_p>(&F_query_p);
    m_w = std::make_unique<TF_query>();
    ReportKind = 1;
    m_w->FormActivate();
}

void TestTF_query::cleanup()
{
    // The window goes first, while the registry, shared components and directory it may still use
    // exist.
    m_w.reset();
    windowRegistry().clear();
    m_shared.reset();
    m_services.reset();
    m_dir.reset();
}

void TestTF_query::buildsListsFromTheDictionary()
{
    TF_query& w = *m_w;
    QCOMPARE(w.windowTitle(), u"国家高新技术产业开发区企业统计报表查询统计"_s);
    QCOMPARE(w.ListBox1->count(), w.fields().conditionFields.size());
    QCOMPARE(texts(w.CheckListBox1), texts(w.ListBox1));
    QCOMPARE(w.ListBox1->item(0)->text(), u"报表编号"_s);
    QCOMPARE(w.ListBox1->currentRow(), 0);
    QVERIFY(rowOf(w.CheckListBox2, u"总收入"_s) >= 0);
    QVERIFY(rowOf(w.CheckListBox2, u"企业数"_s) >= 0); // a counter: only totalled
    QCOMPARE(rowOf(w.ListBox1, u"企业数"_s), -1);
    QVERIFY(rowOf(w.CheckListBox3, u"行业代码"_s) >= 0);
    QCOMPARE(rowOf(w.CheckListBox3, u"总收入"_s), -1);
    QCOMPARE(texts(w.CheckListBox4),
        QStringList({ u"\"kfq_1.db\" a"_s, u"\"kfq_2.db\" b"_s, u"\"kfq_5.db\" c"_s }));
    // Statistics can run because the dictionary has sums. The answer buttons stay disabled until
    // there is an answer.
    QVERIFY(w.Button13->isEnabled());
    QVERIFY(!w.Button16->isEnabled());
    QVERIFY(!w.Button18->isEnabled());
    QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet1);
    QVERIFY(GridCharWidth > 0);
    // The operator list holds eleven entries, the last a like pattern.
    QCOMPARE(w.ListBox4->count(), 11);
    QCOMPARE(w.ListBox4->item(10)->text(), u"like '%匹配字符%'"_s);
}

void TestTF_query::workedExampleThroughTheControls()
{
    TF_query& w = *m_w;
    tick(w.CheckListBox1, u"企业详细名称"_s);
    tick(w.CheckListBox1, u"产品名称"_s);
    pick(w.ListBox1, u"总收入"_s);
    // Double-clicking a field appends its name and a blank to Edit1 and puts its table into Edit2.
    // Double-clicking an operator appends it the same way, so typing "5000" completes "a.QC05 >=
    // 5000".
    w.ListBox1DblClick();
    pick(w.ListBox4, u">="_s);
    w.ListBox4DblClick();
    w.Edit1->setText(w.Edit1->text() + u"5000"_s);
    QCOMPARE(w.Edit1->text(), u"a.QC05 >= 5000"_s);
    QCOMPARE(w.Edit2->text(), u"\"kfq_1.db\" a"_s);
    w.AddCondition(w.ListBox2);
    pick(w.CheckListBox1, u"企业详细名称"_s);
    // Button7 adds the current field's caption to the sort list. Button12 builds and runs the
    // query and switches to the answer page.
    w.Button7Click();
    w.Button12Click();
    QCOMPARE(w.Memo1->toPlainText().split(u'\n'),
        QStringList({ u"select a.QA04 企业详细名称"_s, u",b.QE02 产品名称"_s,
            u" from \"kfq_1.db\" a,\"kfq_2.db\" b"_s, u" where(a.QA01=b.QA01)"_s, u" and (a.QC05 >= 5000)"_s,
            u" order by 企业详细名称"_s }));
    QVERIFY(w.Query1.isOpen());
    QCOMPARE(w.Query1.fieldDefs()[0].name, u"企业详细名称"_s);
    QCOMPARE(w.DBGrid1->columnTitle(1), u"产品名称"_s);
    // The model tester checks the grid's model stays consistent while the test reads it.
    QAbstractItemModelTester tester(w.DBGrid1->model());
    QCOMPARE(w.DBGrid1->model()->rowCount(), w.Query1.recordCount());
    QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet2);
    QVERIFY(w.Button16->isEnabled());
    QVERIFY(w.Button18->isEnabled());
}

void TestTF_query::statistics()
{
    TF_query& w = *m_w;
    tick(w.CheckListBox2, u"总收入"_s);
    tick(w.CheckListBox2, u"全年产品产值"_s);
    tick(w.CheckListBox3, u"行业代码"_s);
    // Button13 builds and runs the statistics statement, and Memo1 shows the same SQL that Query1
    // runs.
    w.Button13Click();
    QCOMPARE(w.Memo1->toPlainText(), w.Query1.sqlText());
    QCOMPARE(w.Query1.fieldDefs()[1].name, u"总收入合计"_s);

    // The totals agree with the same figures summed row by row: every product once, and
    // every enterprise with products once however many it has.
    double products = 0;
    QSet<QString> withProducts;
    store::Table productRows;
    productRows.setTableName(u"kfq_2.db"_s);
    productRows.open();
    for (productRows.first(); !productRows.eof(); productRows.next()) {
        products += productRows.fieldByName(u"QE14"_s).asFloat();
        withProducts.insert(productRows.fieldByName(u"QA01"_s).asString());
    }
    // Income is added only for returns listed in the product table, since returns without products
    // drop out of the statement's join.
    double income = 0;
    store::Table enterprises;
    enterprises.setTableName(u"kfq_1.db"_s);
    enterprises.open();
    for (enterprises.first(); !enterprises.eof(); enterprises.next())
        if (withProducts.contains(enterprises.fieldByName(u"QA01"_s).asString()))
            income += enterprises.fieldByName(u"QC05"_s).asFloat();
    double incomeTotal = 0, total = 0;
    for (int r = 0; r < w.Query1.recordCount(); ++r) {
        incomeTotal += w.Query1.valueAt(r, 1).toDouble();
        total += w.Query1.valueAt(r, 2).toDouble();
    }
    // Rounding to hundredths keeps differences in summing order from failing the comparison.
    QCOMPARE(qRound64(total * 100), qRound64(products * 100));
    QCOMPARE(qRound64(incomeTotal * 100), qRound64(income * 100));
}

void TestTF_query::statisticsWithNothingTickedRunsNothing()
{
    TF_query& w = *m_w;
    // A query is run first so the later checks show statistics closing an open answer and keeping
    // the old memo.
    w.Button12Click();
    const QString previous = w.Memo1->toPlainText();
    QVERIFY(w.Query1.isOpen());
    tick(w.CheckListBox3, u"行业代码"_s);
    w.PageControl1->setCurrentWidget(w.TabSheet1);
    // With a class but no sum ticked, statistics closes the query and clears its SQL. The earlier
    // memo stays, the grid is emptied, and one message asks for a statistics field.
    w.Button13Click();
    QVERIFY(!w.Query1.isOpen());
    QVERIFY(w.Query1.sql().isEmpty());
    QCOMPARE(w.Memo1->toPlainText(), previous);
    QCOMPARE(w.DBGrid1->model()->rowCount(), 0);
    // Not an empty grid without a word: the user learns what to tick, on the page to tick it.
    QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet1);
    QCOMPARE(m_services->messages().size(), 1);
    QVERIFY(m_services->messages().first().contains(u"选择统计字段"_s));
}

void TestTF_query::conditionGroups()
{
    TF_query& w = *m_w;
    w.Edit1->clear();
    // With Edit1 empty, AddCondition adds nothing.
    w.AddCondition(w.ListBox2); // nothing to add
    QCOMPARE(w.ListBox2->count(), 0);

    w.Edit1->setText(u"a.QC05 > 1"_s);
    w.Edit2->setText(u"\"kfq_1.db\" a"_s);
    w.AddCondition(w.ListBox2);
    QCOMPARE(w.Edit1->text(), u"a.QC05 > 1"_s); // not cleared
    w.Edit1->setText(u"b.QE14 > 0"_s);
    w.Edit2->setText(u"\"kfq_2.db\" b"_s);
    w.AddCondition(w.ListBox2);
    w.Edit1->setText(u"c.Qh51 > 0"_s);
    w.Edit2->setText(u"\"kfq_5.db\" c"_s);
    w.AddCondition(w.ListBox2);

    // Deleting row 0 keeps row 0 current. Deleting the last row moves the current row back to the
    // new last one.
    w.ListBox2->setCurrentRow(0);
    w.DeleteCondition(w.ListBox2);
    QCOMPARE(w.ListBox2->currentRow(), 0);
    const QueryChoices c = w.choices();
    QCOMPARE(c.andGroup.size(), 2);
    QCOMPARE(c.andGroup[0], (QueryCondition { u"b.QE14 > 0"_s, u"\"kfq_2.db\" b"_s }));
    QCOMPARE(c.andGroup[1], (QueryCondition { u"c.Qh51 > 0"_s, u"\"kfq_5.db\" c"_s }));
    w.ListBox2->setCurrentRow(1);
    w.DeleteCondition(w.ListBox2);
    QCOMPARE(w.ListBox2->currentRow(), 0); // the last entry

    // The or-group works the same way; the combiner joins the two groups.
    w.Edit1->setText(u"a.QB03 = \"6311\""_s);
    w.Edit2->setText(u"\"kfq_1.db\" a"_s);
    w.AddCondition(w.ListBox3);
    // Item 1 of RadioGroup2 combines the groups with 或. Together with the join from kfq_2.db's
    // condition, the groups are wrapped as " and ((...)", " or ", "(...))".
    w.RadioGroup2->setItemIndex(1);
    tick(w.CheckListBox1, u"报表编号"_s);
    w.Button12Click();
    const QStringList lines = w.Memo1->toPlainText().split(u'\n');
    QCOMPARE(lines,
        QStringList({ u"select a.QA01 报表编号"_s, u" from \"kfq_1.db\" a,\"kfq_2.db\" b"_s,
            u" where(a.QA01=b.QA01)"_s, u" and ((b.QE14 > 0)"_s, u" or "_s, u"(a.QB03 = \"6311\"))"_s }));
}

void TestTF_query::sortList()
{
    TF_query& w = *m_w;
    pick(w.CheckListBox1, u"总收入"_s);
    QCOMPARE(w.CheckListBox1->currentItem()->checkState(), Qt::Unchecked);
    // Button7 also ticks the field in the field list, and a second click adds the same caption
    // again.
    w.Button7Click();
    w.Button7Click(); // the same caption may be added twice
    QCOMPARE(w.CheckListBox1->currentItem()->checkState(), Qt::Checked);
    QCOMPARE(texts(w.CheckListBox5), QStringList({ u"总收入"_s, u"总收入"_s }));
    w.CheckListBox5->setCurrentRow(0);
    // A checked sort entry is descending. The first 总收入 is therefore written with " desc" and the
    // second without.
    w.CheckListBox5->currentItem()->setCheckState(Qt::Checked);
    w.Button12Click();
    QVERIFY(w.Memo1->toPlainText().endsWith(u" order by 总收入\n desc\n,总收入"_s));
    QVERIFY(w.Query1.recordCount() > 1);
    QVERIFY(w.Query1.valueAt(0, 0).toDouble() >= w.Query1.valueAt(1, 0).toDouble());

    w.CheckListBox5->setCurrentRow(1);
    // Button8 removes the current sort entry. Two clicks empty the list, and a click on the empty
    // list does nothing.
    w.Button8Click();
    w.Button8Click();
    QCOMPARE(w.CheckListBox5->count(), 0);
    w.Button8Click(); // empty: nothing happens
}

void TestTF_query::valueMode()
{
    TF_query& w = *m_w;
    pick(w.ListBox1, u"行业代码"_s);
    const int fieldRow = w.ListBox1->currentRow();
    // Item 1 of RadioGroup1 replaces the field names with the distinct values of the current
    // field. The group box title changes to 字段值.
    w.RadioGroup1->setItemIndex(1);
    QVERIFY(w.valueMode());
    QCOMPARE(w.GroupBox1->title(), u"字段值"_s);
    QSet<QString> industries;
    store::Table enterprises;
    enterprises.setTableName(u"kfq_1.db"_s);
    enterprises.open();
    for (enterprises.first(); !enterprises.eof(); enterprises.next())
        industries.insert(enterprises.fieldByName(u"QB03"_s).asString());
    // asString gives the same text for every null industry, so the set counts it once, as the list
    // does.
    QCOMPARE(w.ListBox1->count(), industries.size()); // each value once
    QVERIFY(w.ListBox1->item(0)->text().startsWith(u'"'));
    w.Edit1->setText(u"a.QB03 = "_s);
    w.ListBox1->setCurrentRow(0);
    w.ListBox1DblClick();
    // A double-clicked value is appended with a blank after it.
    QCOMPARE(w.Edit1->text(), u"a.QB03 = "_s + w.ListBox1->item(0)->text() + u' ');

    // Back in name mode the list again matches the field list, and the field picked before is
    // current again.
    w.RadioGroup1->setItemIndex(0);
    QVERIFY(!w.valueMode());
    QCOMPARE(w.GroupBox1->title(), u"字段名"_s);
    QCOMPARE(texts(w.ListBox1), texts(w.CheckListBox1));
    QCOMPARE(w.ListBox1->currentRow(), fieldRow);

    // Numbers are listed as they are.
    pick(w.ListBox1, u"总收入"_s);
    w.RadioGroup1->setItemIndex(1);
    // The values of an N field are listed unquoted.
    QVERIFY(!w.ListBox1->item(0)->text().startsWith(u'"'));
}

void TestTF_query::rebuildRules()
{
    makeOutOfZoneCatalogue();
    TF_query& w = *m_w;
    tick(w.CheckListBox1, u"企业详细名称"_s);
    pick(w.CheckListBox1, u"总收入"_s);
    w.Button7Click();
    w.Edit1->setText(u"a.QC05 > 0"_s);
    w.Edit2->setText(u"\"kfq_1.db\" a"_s);
    w.AddCondition(w.ListBox2);
    w.Button12Click();
    const QString memo = w.Memo1->toPlainText();

    // The same kind again: every choice stays.
    w.FormActivate();
    QCOMPARE(w.CheckListBox5->count(), 1);
    QCOMPARE(w.CheckListBox1->item(rowOf(w.CheckListBox1, u"企业详细名称"_s))->checkState(), Qt::Checked);

    // Another kind, while the field list shows values: lists, ticks and conditions go (the
    // conditions wait for their own kind).
    w.RadioGroup2->setItemIndex(1);
    pick(w.ListBox1, u"行业代码"_s);
    w.RadioGroup1->setItemIndex(1);
    ReportKind = 3;
    // A new kind resets the value mode, the lists, the ticks, the sort list, the edits and the
    // combiner. The memo and the open answer of the old kind stay.
    w.FormActivate();
    QCOMPARE(w.builtFor(), 3);
    QCOMPARE(w.windowTitle(), u"区外高新技术企业统计报表查询统计"_s);
    QVERIFY(!w.valueMode());
    QCOMPARE(w.RadioGroup1->itemIndex(), 0);
    QCOMPARE(texts(w.ListBox1), QStringList({ u"报表编号"_s, u"行业代码"_s }));
    QCOMPARE(w.CheckListBox2->count(), 0);
    QVERIFY(!w.Button13->isEnabled()); // no statistics field
    QCOMPARE(w.CheckListBox5->count(), 0);
    QCOMPARE(w.ListBox2->count(), 0);
    QCOMPARE(w.Edit1->text(), QString());
    QCOMPARE(w.Edit2->text(), QString());
    QCOMPARE(w.RadioGroup2->itemIndex(), 0);
    QCOMPARE(w.Memo1->toPlainText(), memo);
    QVERIFY(w.Button16->isEnabled());
    QVERIFY(w.Query1.isOpen());
    // Each caption still goes with its own field.
    w.ListBox1->setCurrentRow(1);
    w.ListBox1DblClick();
    // The second entry of the new list is 行业代码, so it inserts a.QB03.
    QCOMPARE(w.Edit1->text(), u"a.QB03 "_s);
    w.Edit1->setText(u"a.QB03 = \"6311\""_s);
    w.AddCondition(w.ListBox3);

    // Back to the first kind: its conditions return with their tables, the other kind's
    // wait in turn.
    ReportKind = 1;
    // Conditions are kept per kind. Kind 1 gets back its and-condition, with its table in
    // UserRole, its text in Edit1 and its 或 combiner. Kind 3's or-condition waits until kind 3
    // returns.
    w.FormActivate();
    QCOMPARE(texts(w.ListBox2), QStringList({ u"a.QC05 > 0"_s }));
    QCOMPARE(w.ListBox2->item(0)->data(Qt::UserRole).toString(), u"\"kfq_1.db\" a"_s);
    QCOMPARE(w.ListBox3->count(), 0);
    QCOMPARE(w.Edit1->text(), u"a.QC05 > 0"_s);
    QCOMPARE(w.RadioGroup2->itemIndex(), 1);
    ReportKind = 3;
    w.FormActivate();
    QCOMPARE(texts(w.ListBox3), QStringList({ u"a.QB03 = \"6311\""_s }));
    QCOMPARE(w.ListBox2->count(), 0);
}

void TestTF_query::missingCatalogueRow()
{
    TF_query& w = *m_w;
    ReportKind = 5;
    // Kind 5 has no catalogue row. Activation throws, guarded reports the failure, and the
    // services record one exception. The lists stay empty and statistics stays disabled.
    QVERIFY(!guarded([&] { w.FormActivate(); }));
    QCOMPARE(m_services->exceptions().size(), 1);
    QCOMPARE(w.ListBox1->count(), 0);
    QVERIFY(!w.Button13->isEnabled());
}

void TestTF_query::failingStatementLeavesMemoAndEmptyGrid()
{
    TF_query& w = *m_w;
    w.Button12Click();
    QVERIFY(w.DBGrid1->model()->rowCount() > 0);
    // No column named NOSUCH exists in the returns, so opening the query fails.
    w.Edit1->setText(u"a.NOSUCH > 1"_s);
    w.AddCondition(w.ListBox2);
    w.PageControl1->setCurrentWidget(w.TabSheet1);
    // After the failure the memo still shows the statement with the bad condition, the query is
    // closed, the grid is empty, and the condition page stays current.
    QVERIFY(!guarded([&] { w.Button12Click(); }));
    QCOMPARE(m_services->exceptions().size(), 1);
    QVERIFY(w.Memo1->toPlainText().contains(u"a.NOSUCH > 1"_s));
    QVERIFY(!w.Query1.isOpen());
    QCOMPARE(w.DBGrid1->model()->rowCount(), 0);
    QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet1);
}

void TestTF_query::directSqlAndTranspose()
{
    TF_query& w = *m_w;
    w.Memo1->setPlainText(
        u"select QA01, QB03, QC05 from \"kfq_1.db\"\n where QA01 <= \"000002\" order by QA01"_s);
    // Button15 runs whatever SQL is typed in the memo, here two returns.
    w.Button15Click();
    QVERIFY(w.Button16->isEnabled());
    QCOMPARE(w.Query1.recordCount(), 2);
    // Transposing writes the answer to hljh.db. The three columns become three rows, and the two
    // returns plus a name column become three fields titled 字段N.
    w.Button16Click();
    QCOMPARE(w.Query1.sqlText(), u"Select * from hljh.db"_s);
    QCOMPARE(w.Query1.recordCount(), 3);
    QCOMPARE(w.Query1.fieldCount(), 3);
    QCOMPARE(w.DBGrid1->columnTitle(2), u"字段2"_s);
    QCOMPARE(w.Query1.valueAt(0, 1).toString(), u"000001"_s);
    // Each row is named as its column was headed: the dictionary's caption, not the code.
    QCOMPARE(w.Query1.valueAt(0, 0).toString(), u"报表编号"_s);
    QCOMPARE(w.Query1.valueAt(2, 0).toString(), u"总收入"_s);
}

void TestTF_query::saveOffersSpreadsheets()
{
    TF_query& w = *m_w;
    tick(w.CheckListBox1, u"报表编号"_s);
    tick(w.CheckListBox1, u"总收入"_s);
    w.Button12Click();
    m_services->setNextFileName(m_dir->filePath(u"answer.xlsx"_s));
    // The save dialog offers five formats, and a name ending in .xlsx writes a spreadsheet.
    w.Button18Click();
    QVERIFY(QFile::exists(u"answer.xlsx"_s));
    const auto saves = m_services->eventsOf(FakeServices::Kind::SaveFile);
    QCOMPARE(saves.size(), 1);
    QCOMPARE(saves[0].title, u"请选择存盘文件名"_s);
    QStringList types;
    for (const FileFilter& f : saves[0].dialog.filters)
        types << f.label;
    QCOMPARE(types, QStringList({ u"*.db"_s, u"*.dbf"_s, u"*.txt"_s, u"*.xlsx"_s, u"*.csv"_s }));

    // The grid's headings and widths make the table.
    w.DBGrid1->setColumnTitle(0, u"编号"_s);
    // A column 20 characters wide (plus one pixel) is saved as a text field of size 20, under the
    // grid's heading.
    w.DBGrid1->setColumnPixelWidth(0, int(20 * GridCharWidth) + 1);
    m_services->setNextFileName(u"answer.db"_s);
    w.Button18Click();
    {
        store::Table t;
        t.setTableName(u"answer.db"_s);
        t.open();
        QCOMPARE(t.fieldDefs()[0].name, u"编号"_s);
        QCOMPARE(t.fieldDefs()[0].size, 20);
        QCOMPARE(t.recordCount(), w.Query1.recordCount());
    } // Windows removes no open file.

    // An empty file name acts as a cancel, so nothing is written.
    m_services->setNextFileName(QString()); // cancelled: nothing written
    QVERIFY(QFile::remove(u"answer.db"_s));
    w.Button18Click();
    QVERIFY(!QFile::exists(u"answer.db"_s));
}

void TestTF_query::printCopiesAndShowsThePrintWindow()
{
    TF_query& w = *m_w;
    tick(w.CheckListBox1, u"报表编号"_s);
    tick(w.CheckListBox1, u"企业详细名称"_s);
    w.Button12Click();
    // Button17 copies the answer into query_p.db and the column headings into bt_p.db, one row per
    // column. It then shows the print window once, without making it modal.
    w.Button17Click();
    QCOMPARE(fixture::rowsOf(u"query_p.db"_s).size(), w.Query1.recordCount());
    const QList<QVariantList> heads = fixture::rowsOf(u"bt_p.db"_s);
    QCOMPARE(heads.size(), 2);
    QCOMPARE(heads[0][0].toString(), u"报表编号"_s);
    QCOMPARE(m_services->eventsOf(FakeServices::Kind::Modeless).size(), 1);
    QVERIFY(F_query_p);
    QVERIFY(F_query_p->Table1.isOpen());
    QVERIFY(F_query_p->renderer().pageCount() >= 1);

    // Again while the print window is open: the copy is made afresh and shown.
    tick(w.CheckListBox1, u"总收入"_s);
    w.Button12Click();
    // With the print window still open, the copies are rebuilt for three columns and its table is
    // reopened with them.
    w.Button17Click();
    QCOMPARE(fixture::rowsOf(u"bt_p.db"_s).size(), 3);
    QVERIFY(F_query_p->Table1.isOpen());
    QCOMPARE(F_query_p->Table1.fieldCount(), 3);
    QCOMPARE(m_services->exceptions(), QStringList());
}

void TestTF_query::statisticsAsABarChart()
{
    TF_query& w = *m_w;
    // Tab 2 is the chart page, and it stays disabled until a statistics answer exists.
    QVERIFY(!w.PageControl1->isTabEnabled(2)); // no answer, no chart
    tick(w.CheckListBox2, u"总收入"_s);
    tick(w.CheckListBox2, u"企业数"_s);
    tick(w.CheckListBox3, u"行业代码"_s);
    w.Button13Click();
    QVERIFY(w.PageControl1->isTabEnabled(2));
    // The combo box lists the sum columns by heading, in tick order.
    QCOMPARE(w.ComboBox1->count(), 2);
    QCOMPARE(w.ComboBox1->itemText(0), u"总收入合计"_s);
    QCOMPARE(w.ComboBox1->itemText(1), u"企业数合计"_s);
    // One bar per industry, for the sum chosen.
    auto barsAgree = [&](int column) {
        const BarChart& chart = w.Chart1->chart();
        QCOMPARE(chart.caption, u"行业代码"_s);
        QCOMPARE(chart.heading, w.DBGrid1->columnTitle(column));
        QCOMPARE(chart.bars.size(), w.Query1.recordCount());
        for (int r = 0; r < w.Query1.recordCount(); ++r) {
            const QString industry = w.Query1.valueAt(r, 0).toString();
            // Bars follow the answer's rows. An empty class is labelled (空), and each value is the
            // chosen sum column.
            QCOMPARE(chart.bars[r].label, industry.isEmpty() ? u"(空)"_s : industry);
            QCOMPARE(chart.bars[r].value, w.Query1.valueAt(r, column).toDouble());
        }
    };
    w.PageControl1->setCurrentWidget(w.TabSheet3);
    barsAgree(1);
    w.ComboBox1->setCurrentIndex(1);
    w.ComboBox1Change();
    barsAgree(2);

    // Printed from the chart's page, the print window adds the chart's pages.
    w.Button20Click();
    QVERIFY(F_query_p);
    QVERIFY(F_query_p->CheckBox4->isEnabled());
    QVERIFY(F_query_p->CheckBox4->isChecked());
    const PrintRenderer& printing = F_query_p->renderer();
    QVERIFY(printing.pageCount() > printing.tablePageCount());
    QCOMPARE(printing.barChart().heading, u"企业数合计"_s);
    QCOMPARE(printing.barChart().bars.size(), w.Query1.recordCount());
    // From the answer's page, the table alone, the chart a tick away.
    w.Button17Click();
    QVERIFY(F_query_p->CheckBox4->isEnabled());
    QVERIFY(!F_query_p->CheckBox4->isChecked());
    QCOMPARE(printing.pageCount(), printing.tablePageCount());

    // Answers without sums have no chart: a list of names, a transposed answer.
    tick(w.CheckListBox1, u"企业详细名称"_s);
    // A plain query answer disables the chart. Running statistics again re-enables it and keeps
    // the earlier choice of sum.
    w.Button12Click();
    QVERIFY(!w.PageControl1->isTabEnabled(2));
    w.Button13Click();
    QVERIFY(w.PageControl1->isTabEnabled(2));
    QCOMPARE(w.ComboBox1->currentText(), u"企业数合计"_s); // the sum chosen before
    w.PageControl1->setCurrentWidget(w.TabSheet3);
    // A transposed answer has no chart, so the page is disabled and the bars are cleared.
    w.Button16Click();
    QVERIFY(!w.PageControl1->isTabEnabled(2));
    QVERIFY(w.Chart1->chart().bars.isEmpty());
    QCOMPARE(m_services->exceptions(), QStringList());
}

void TestTF_query::gridDoubleClickOpensColumnDialog()
{
    TF_query& w = *m_w;
    // Without the dialog registered nothing happens.
    w.Button12Click();
    w.DBGrid1->setSelectedColumn(1);
    // With no column dialog registered, a double click on the grid opens nothing.
    w.DBGrid1DblClick();
    QCOMPARE(m_services->eventsOf(FakeServices::Kind::Modal).size(), 0);
    windowRegistry().add<TF_change_c>(&F_change_c);
    // Once registered, the dialog opens modally with the chosen column's title in its edit box.
    w.DBGrid1DblClick();
    const auto shown = m_services->eventsOf(FakeServices::Kind::Modal);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].window.data(), static_cast<QWidget*>(F_change_c));
    QCOMPARE(F_change_c->Edit1->text(), w.DBGrid1->columnTitle(1));
}

// The window's widgets need a full GUI application.
QTEST_MAIN(TestTF_query)
#include "tst_TF_query.moc"

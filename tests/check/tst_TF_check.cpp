/*
 * Drives the validation window TF_check end to end on demo data: preparing a report kind on
 * activation, running the rules into the result table behind DBGrid1, opening the failing record
 * in an entry window, printing and previewing through TF_check_p, and comparing with last year's
 * folder. FakeServices stands in for dialogs, message boxes and the folder choice, and its modal
 * handler records in m_shown what each entry window saw of the locate globals when shown.
 * initTestCase builds one demo working directory for all cases; init clears state, drops added
 * catalogue rows, registers the print window and builds a fresh TF_check on kind 1, and cleanup
 * deletes the print window before the check window. Cases for kinds beyond 1 and 3 insert their
 * own catalogue rows and result tables, while the institution and zone cases make their own
 * WorkDir and register the real entry windows.
 */
#include "FakeServices.h"
#include "PdfText.h"
#include "WorkDir.h"
#include "check/TF_check.h"
#include "check/TF_check_print.h"
#include "check/YearComparison.h"
#include "demo/DemoData.h"
#include "demo/DemoInstitutions.h"
#include "entry/TF_dxkjy.h"
#include "entry/TF_fhq.h"
#include "entry/TF_kfq.h"
#include "shell/WorkDirSetup.h"
#include "store/Query.h"
#include "store/Table.h"
#include "widgets/AppState.h"
#include "widgets/DataSource.h"
#include "widgets/DbGrid.h"
#include "widgets/SharedComponents.h"
#include "widgets/WindowRegistry.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Runs one statement and drops execSql's result, so a failing setup statement shows only in the
// checks after it.
void exec(const QString& sql)
{
    store::Query q;
    q.setSql(sql);
    q.execSql();
}

// What an entry window saw of the locate request when it was shown.
struct Shown
{
    // The entry window's objectName, which registerEntryWindow sets to the class name asked for.
    QString window;
    QString caption;
    // This and the three fields below copy the globals LocateOnOpen, LocateField, LocateValue and
    // LocateValue2 at the moment the window is shown.
    bool locateOnOpen = false;
    QString field;
    QString value;
    QString value2;
};

} // namespace

class TestTF_check : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void preparesOnOpeningAndKeepsStateUntilClosed();
    void runFillsTheGrid();
    void openingTheFailingRecord_data();
    void openingTheFailingRecord();
    void okRowOpensWithEmptyValue();
    void secondKeyForParksAndIncubators_data();
    void secondKeyForParksAndIncubators();
    void institutionFailureOpensItsRow_data();
    void institutionFailureOpensItsRow();
    void zoneDetailFailureOpensItsRow_data();
    void zoneDetailFailureOpensItsRow();
    void kindWithoutEntryWindowOpensNothing();
    void failedOpeningClosesOnce();
    void printoutToPdf();
    void printingTwiceKeepsOneTitleRow();
    void previewGoesThroughServices();
    void comparisonWithLastYear();
    void comparisonThatFailsKeepsTheResults();

private:
    void registerEntryWindow(const QString& className);

    std::unique_ptr<WorkDir> m_dir;
    std::unique_ptr<FakeServices> m_services;
    std::unique_ptr<TF_check> m_window;
    QList<Shown> m_shown;
    // The demo's planted mistakes; a full run of kind 1 is expected to give exactly one result row
    // for each.
    DemoData::Result m_demo;
};

// One working directory for every case (laying it out and filling it takes a while);
// each case takes out the catalogue rows the others added.
void TestTF_check::initTestCase()
{
    m_dir = std::make_unique<WorkDir>();
    DemoData::Options options;
    options.enterprises = 150;
    options.mistakePercent = 40;
    m_demo = DemoData(options).run();
    // empty.db and ok_chk.db serve okRowOpensWithEmptyValue: one rule, code is not null, run
    // against a table with no rows, after which the result holds a single row with status OK.
    exec(u"create table \"empty.db\" (code char(10))"_s);
    exec(
        u"create table \"ok_chk.db\" (status char(10), field_value char(80), field_text char(80), field_name char(80))"_s);
    exec(u"insert into \"ok_chk.db\" values ('错误','code is not null','编号不能为空','code')"_s);
}

void TestTF_check::init()
{
    resetAppState();
    // Removes every catalogue row whose kind is neither 1 nor 3, so the rows a case inserts for
    // kinds 4, 6, 8, 9 or 10 do not reach the next case; failedOpeningClosesOnce relies on kind 6
    // having none.
    exec(u"delete from check_db.DB where kind<>1 and kind<>3"_s);
    m_services = std::make_unique<FakeServices>();
    m_shown.clear();
    windowRegistry().clear();
    windowRegistry().add<TF_check_p>(&F_check_p);
    // This handler only records what the window saw and leaves it open; cases that need more
    // install their own handler.
    m_services->setModalHandler([this](QWidget* w) {
        m_shown.append(
            { w->objectName(), w->windowTitle(), LocateOnOpen, LocateField, LocateValue, LocateValue2 });
    });
    // Set before the window is built, so every case starts on kind 1 unless it sets another before
    // FormActivate.
    ReportKind = 1;
    m_window = std::make_unique<TF_check>();
}

void TestTF_check::cleanup()
{
    delete F_check_p;
    m_window.reset();
    windowRegistry().clear();
    m_services.reset();
}

// A stand-in for an entry window: only what it sees when shown matters here.
void TestTF_check::registerEntryWindow(const QString& className)
{
    // The factory builds a bare top-level QWidget named after the class, so which window was asked
    // for can be read from Shown::window without building a real entry form.
    windowRegistry().add(className, [className](QWidget* parent) {
        auto* w = new QWidget(parent, Qt::Window);
        w->setObjectName(className);
        return w;
    });
}

void TestTF_check::preparesOnOpeningAndKeepsStateUntilClosed()
{
    // Activation prepares the run for kind 1: title, result table kfq_r.db opened, and eight
    // read-only grid columns.
    m_window->FormActivate();
    QCOMPARE(m_window->windowTitle(), u"国家高新技术产业开发区企业统计报表校验"_s);
    QVERIFY(m_window->Table1.isOpen());
    QCOMPARE(m_window->Table1.tableName(), u"kfq_r.db"_s);
    QStringList titles;
    for (int c = 0; c < m_window->DBGrid1->columnCount(); ++c)
        titles.append(m_window->DBGrid1->columnTitle(c));
    QCOMPARE(titles,
        (QStringList { u"状态"_s, u"序号"_s, u"编号"_s, u"产品序号"_s, u"项目序号"_s, u"字段名"_s,
            u"字段值"_s, u"错误信息"_s }));
    QVERIFY(m_window->DBGrid1->isReadOnly());
    QCOMPARE(m_window->ProgressBar1->maximum(), 100);

    // Activated again without closing: still prepared for the first kind.
    ReportKind = 3;
    m_window->FormActivate();
    QCOMPARE(m_window->windowTitle(), u"国家高新技术产业开发区企业统计报表校验"_s);
    m_window->Button5Click();
    QVERIFY(!m_window->Table1.isOpen());
    QVERIFY(!m_window->checkRun().isPrepared());
    m_window->FormActivate();
    QCOMPARE(m_window->windowTitle(), u"区外高新技术企业统计报表校验"_s);
    QVERIFY(m_services->exceptions().isEmpty());
}

void TestTF_check::runFillsTheGrid()
{
    m_window->FormActivate();
    // The tester watches the grid's model while the run refills it and fails on any inconsistent
    // signal or row count.
    QAbstractItemModelTester tester(m_window->DBGrid1->datasetModel());
    QTest::mouseClick(m_window->Button1, Qt::LeftButton);
    QVERIFY2(m_services->exceptions().isEmpty(), qPrintable(m_services->exceptions().join(u'\n')));
    QCOMPARE(m_window->Table1.recordCount(), m_demo.mistakes.size());
    QCOMPARE(m_window->DBGrid1->model()->rowCount(), m_demo.mistakes.size());
    // After the run the first record is current and the progress bar is back at 0.
    QCOMPARE(m_window->Table1.recNo(), 1);
    QCOMPARE(m_window->ProgressBar1->value(), 0);
}

void TestTF_check::openingTheFailingRecord_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::newRow("zone enterprises") << 1 << u"高新区企业"_s;
    QTest::newRow("out-of-zone enterprises") << 3 << u"区外企业"_s;
}

void TestTF_check::openingTheFailingRecord()
{
    QFETCH(int, kind);
    QFETCH(QString, caption);
    registerEntryWindow(u"TF_kfq"_s);
    ReportKind = kind;
    m_window->FormActivate();
    m_window->Button1Click();
    m_window->Table1.setRecNo(3);
    const QString number = m_window->Table1.fieldByName(u"编号"_s).asString();
    QVERIFY(!number.isEmpty());
    // A leftover second key, which the opening must clear, as checked below.
    LocateValue2 = u"stale"_s;

    // The double click on a cell of the grid and the button do the same.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Grid rows count from 0 and recNo from 1, so row 2 is the record set current above, whose
    // number was read.
    const QModelIndex cell = m_window->DBGrid1->model()->index(2, 4);
    m_window->DBGrid1->setCurrentIndex(cell);
    const QPoint at = m_window->DBGrid1->visualRect(cell).center();
    // The single click makes the cell current; the double click and Button4 each show the entry
    // window once, giving two entries.
    QTest::mouseClick(m_window->DBGrid1->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(m_window->DBGrid1->viewport(), Qt::LeftButton, {}, at);
    m_window->Button4Click();
    QCOMPARE(m_shown.size(), 2);
    for (const Shown& s : m_shown) {
        QCOMPARE(s.window, u"TF_kfq"_s);
        QCOMPARE(s.caption, caption);
        QVERIFY(s.locateOnOpen);
        // Both kinds locate by qa01 in the same TF_kfq window, only with a different caption.
        QCOMPARE(s.field, u"qa01"_s);
        QCOMPARE(s.value, number);
        QVERIFY(s.value2.isEmpty());
    }
    // Afterwards the results are as they were.
    QCOMPARE(m_window->Table1.recNo(), 3);
}

void TestTF_check::okRowOpensWithEmptyValue()
{
    registerEntryWindow(u"TF_tsjd"_s);
    // A kind 10 catalogue row whose rule table is ok_chk.db and whose results go to kfq_r.db.
    exec(
        u"insert into check_db.DB (kind,check_name,db_name,field_name,check_result,text1) values (10,'ok_chk.db','empty.db\"','code','kfq_r.db','基地校验')"_s);
    ReportKind = 10;
    m_window->FormActivate();
    m_window->Button1Click();
    QCOMPARE(m_window->Table1.recordCount(), 1);
    QCOMPARE(m_window->Table1.fieldByName(u"状态"_s).asString(), u"OK"_s);
    // A stale value, so that the empty value seen below proves the double click overwrote it.
    LocateValue = u"old"_s;
    m_window->DBGrid1DblClick();
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].caption, u"特色产业基地情况"_s);
    QCOMPARE(m_shown[0].field, u"code"_s);
    QVERIFY(m_shown[0].locateOnOpen);
    QVERIFY(m_shown[0].value.isEmpty());
}

void TestTF_check::secondKeyForParksAndIncubators_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("code2");
    QTest::newRow("incubator with second key") << 9 << u"TF_fhq"_s << u"07"_s;
    QTest::newRow("incubator without") << 9 << u"TF_fhq"_s << QString();
    QTest::newRow("science park") << 8 << u"TF_dxkjy"_s << u"3"_s;
    QTest::newRow("venture investment ignores code2") << 6 << u"TF_tzjg"_s << QString();
}

void TestTF_check::secondKeyForParksAndIncubators()
{
    QFETCH(int, kind);
    QFETCH(QString, window);
    QFETCH(QString, code2);
    registerEntryWindow(window);
    exec(
        u"insert into check_db.DB (kind,check_name,db_name,field_name,check_result,text1) values (%1,'r.db','x.db\"','code','res9.db','校验')"_s
            .arg(kind));
    // All cases share one working directory, so a res9.db left by the previous data row is removed
    // before it is created again.
    QFile::remove(u"res9.db"_s);
    exec(
        u"create table \"res9.db\" (编号 char(10), 字段值 char(10), code2 char(4), 字段名 char(10), 错误信息 char(80), 状态 char(4), 序号 char(10))"_s);
    // A1 carries the case's second key, or null; A2 carries 99 in every case.
    exec(u"insert into res9.db (编号,code2,状态) values ('A1',"_s
        + (code2.isEmpty() ? u"null"_s : u"'"_s + code2 + u"'"_s) + u",'错误')"_s);
    exec(u"insert into res9.db (编号,code2,状态) values ('A2','99','错误')"_s);
    ReportKind = kind;
    m_window->FormActivate();
    // The grid names the enterprise of each failure beside its institution.
    QStringList titles;
    for (int c = 0; c < m_window->DBGrid1->columnCount(); ++c)
        titles.append(m_window->DBGrid1->columnTitle(c));
    const int column = int(titles.indexOf(u"企业编号"_s));
    // 企业编号 must sit right after 编号.
    QCOMPARE(column, titles.indexOf(u"编号"_s) + 1);
    // A null code2 shows as an empty text.
    QCOMPARE(m_window->DBGrid1->model()->index(0, column).data().toString(), code2);
    QCOMPARE(m_window->DBGrid1->model()->index(1, column).data().toString(), u"99"_s);
    m_window->DBGrid1DblClick();
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].window, window);
    QCOMPARE(m_shown[0].field, u"code"_s);
    QCOMPARE(m_shown[0].value, u"A1"_s);
    QCOMPARE(m_shown[0].value2, kind == 6 ? QString() : code2);
}

void TestTF_check::institutionFailureOpensItsRow_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("enterprise"); // a failure of an enterprise row, else of the master
    QTest::addColumn<QString>("enterprisePage");
    const QString incubatorPage = u"科技企业孵化器在孵(毕业)企业情况表"_s;
    const QString parkPage = u"国家大学科技园在孵企业情况"_s;
    QTest::newRow("incubator, enterprise") << 9 << true << incubatorPage;
    QTest::newRow("incubator, master") << 9 << false << incubatorPage;
    QTest::newRow("science park, enterprise") << 8 << true << parkPage;
    QTest::newRow("science park, master") << 8 << false << parkPage;
}

// With the real windows on made-up returns: the double click on an enterprise's failure
// opens its window on that incubator or park, on the enterprise page at that row; on a
// master failure the window stays on the master.
void TestTF_check::institutionFailureOpensItsRow()
{
    QFETCH(int, kind);
    QFETCH(bool, enterprise);
    QFETCH(QString, enterprisePage);
    WorkDir dir; // the shipped catalogue rows of these kinds, which init() takes out here
    SharedComponents shared; // the entry windows' rule table
    DemoInstitutions::Options options;
    options.incubators = 12;
    options.universityParks = 6;
    options.mistakePercent = 100;
    DemoInstitutions(options).run();
    windowRegistry().add<TF_fhq>(&F_fhq);
    windowRegistry().add<TF_dxkjy>(&F_dxkjy);
    ReportKind = kind;
    TF_check window;
    window.FormActivate();
    window.Button1Click();
    store::Table& results = window.Table1;
    QVERIFY(results.recordCount() > 0);
    // The last failure of the kind wanted, so that the window has to move to it.
    QString number, code2;
    // Walks the results from the last row back; an empty code2 marks a master failure, so a row
    // whose emptiness matches `enterprise` is of the wrong kind and skipped.
    for (results.last(); !results.bof(); results.prior()) {
        const QString sub = results.fieldByName(u"code2"_s).asString();
        if (sub.isEmpty() == enterprise) continue;
        number = results.fieldByName(u"编号"_s).asString();
        code2 = sub;
        break;
    }
    QVERIFY(!number.isEmpty());

    struct Seen
    {
        QString code, page, code2;
        bool onDetail = false;
    } seen;
    // Reads which master and page the form shows and which detail row is current, then closes the
    // form.
    m_services->setModalHandler([&](QWidget* w) {
        auto* form = qobject_cast<EntryForm*>(w);
        QVERIFY(form);
        seen.code = form->Table1.fieldByName(u"code"_s).asString();
        seen.page = form->PageControl1->tabText(form->PageControl1->currentIndex());
        seen.onDetail = form->ActiveTable == &form->detailTable(0);
        seen.code2 = form->detailTable(0).fieldByName(u"code2"_s).asString();
        w->close();
    });
    window.DBGrid1DblClick();
    QCOMPARE(seen.code, number);
    QCOMPARE(seen.onDetail, enterprise);
    // An enterprise failure must land on the enterprise page; a master failure on any other page.
    QCOMPARE(seen.page == enterprisePage, enterprise);
    if (enterprise) QCOMPARE(seen.code2, code2);
    delete F_fhq;
    delete F_dxkjy;
    window.FormClose();
}

void TestTF_check::zoneDetailFailureOpensItsRow_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("detail"); // the entry window's detail: 0 products, 1 projects
    QTest::addColumn<QString>("field"); // emptied on the detail's last row
    QTest::addColumn<QString>("subKey");
    QTest::addColumn<QString>("column"); // its caption in the grid
    QTest::newRow("zone, product") << 1 << 0 << u"qe02"_s << u"qe01"_s << u"产品序号"_s;
    QTest::newRow("zone, project") << 1 << 1 << u"xmmc"_s << u"qh00"_s << u"项目序号"_s;
    QTest::newRow("outside the zone, product") << 3 << 0 << u"qe02"_s << u"qe01"_s << u"产品序号"_s;
}

// With the real window on made-up returns: a product's or project's failure names its row
// in the grid and in the printout, and the double click opens that detail at that row.
void TestTF_check::zoneDetailFailureOpensItsRow()
{
    QFETCH(int, kind);
    QFETCH(int, detail);
    QFETCH(QString, field);
    QFETCH(QString, subKey);
    QFETCH(QString, column);
    WorkDir dir;
    SharedComponents shared;
    DemoData::Options options;
    options.enterprises = 6;
    DemoData(options).run();
    QString number, sub;
    {
        // The detail table lives in its own scope, so it is gone before the check window runs.
        store::Table t;
        t.setTableName(detail == 0 ? u"kfq_2.db"_s : u"kfq_5.db"_s);
        t.open();
        t.first(); // not the row the window would show anyway
        t.next();
        number = t.fieldByName(u"qa01"_s).asString();
        sub = t.fieldByName(subKey).asString();
        t.edit();
        // Emptying the field on the second row plants one failure whose row key and field the
        // checks below look for.
        t.fieldByName(field).setValue(QString());
        t.post();
    }
    QVERIFY(!sub.isEmpty());
    windowRegistry().add<TF_kfq>(&F_kfq);
    ReportKind = kind;
    TF_check window;
    window.FormActivate();
    window.Button1Click();
    store::Table& results = window.Table1;
    bool found = false;
    // Finds the result row with this number and detail key; the loop breaks there, so the field
    // name is read from that row.
    for (results.first(); !results.eof(); results.next())
        if (results.fieldByName(subKey).asString() == sub
            && results.fieldByName(u"编号"_s).asString() == number) {
            found = true;
            break;
        }
    QVERIFY(found);
    QCOMPARE(results.fieldByName(u"字段名"_s).asString(), field);
    QStringList heads;
    for (int c = 0; c < window.DBGrid1->columnCount(); ++c)
        heads.append(window.DBGrid1->columnTitle(c));
    QVERIFY2(heads.contains(column), qPrintable(heads.join(u' ')));

    struct Seen
    {
        QString number, sub;
        bool onDetail = false;
    } seen;
    m_services->setModalHandler([&](QWidget* w) {
        auto* form = qobject_cast<EntryForm*>(w);
        QVERIFY(form);
        seen.number = form->Table1.fieldByName(u"qa01"_s).asString();
        seen.onDetail = form->ActiveTable == &form->detailTable(detail);
        seen.sub = form->detailTable(detail).fieldByName(subKey).asString();
        w->close();
    });
    window.DBGrid1DblClick();
    QCOMPARE(seen.number, number);
    QVERIFY(seen.onDetail);
    QCOMPARE(seen.sub, sub);
    // Details of kinds 1 and 3 are located without a second key.
    QVERIFY(LocateValue2.isEmpty());

    store::Table titles;
    titles.setTableName(u"check_pt.db"_s);
    titles.open();
    CheckPrintout printout;
    printout.load(results, titles);
    QVERIFY(printout.columns.size() > CheckPrintout::heads().size());
    bool printed = false;
    for (int r = 0; r < printout.rowCount(); ++r) {
        const QStringList row = printout.rowAt(r);
        // A printed row must carry the number, the detail key and the field name together.
        printed = printed || (row.contains(number) && row.contains(sub) && row.contains(field));
    }
    QVERIFY(printed);
    titles.close();
    delete F_kfq;
    window.FormClose();
}

void TestTF_check::kindWithoutEntryWindowOpensNothing()
{
    // Kind 4 gets a catalogue row with key field jb00, but no entry window is registered for it.
    exec(
        u"insert into check_db.DB (kind,check_name,db_name,field_name,check_result,text1) values (4,'r.db','x.db\"','jb00','kfq_r.db','项目校验')"_s);
    // The results are replaced by a single row, so the double click lands on P1.
    exec(u"delete from kfq_r.db"_s);
    exec(u"insert into kfq_r.db (编号,状态) values ('P1','错误')"_s);
    ReportKind = 4;
    m_window->FormActivate();
    m_window->DBGrid1DblClick();
    QVERIFY(m_shown.isEmpty());
    // Nothing is shown and no message is given, yet the locate globals are still set from the row.
    QVERIFY(LocateOnOpen);
    QCOMPARE(LocateField, u"jb00"_s);
    QCOMPARE(LocateValue, u"P1"_s);
    QVERIFY(m_services->messages().isEmpty());
}

// A kind without catalogue rows cannot be prepared: the window says so once and closes,
// and the activation that follows the message does not try again.
void TestTF_check::failedOpeningClosesOnce()
{
    // init leaves kind 6 without catalogue rows.
    ReportKind = 6;
    m_window->show();
    QCOMPARE(m_services->exceptions().size(), 1);
    // A further activation after the message; processEvents lets the window finish closing, and
    // the count staying at 1 shows no second attempt.
    QEvent activation(QEvent::WindowActivate);
    QCoreApplication::sendEvent(m_window.get(), &activation);
    QCoreApplication::processEvents();
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_services->exceptions().size(), 1);
    // Shown again for a kind it knows, it prepares as usual.
    ReportKind = 1;
    m_window->show();
    QVERIFY(m_window->Table1.isOpen());
    QCOMPARE(m_services->exceptions().size(), 1);
}

void TestTF_check::printoutToPdf()
{
    // Reading the PDF's text needs pdftotext, so without it the case is skipped rather than
    // failed.
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    m_window->FormActivate();
    m_window->Button1Click();
    const int rows = m_window->Table1.recordCount();
    QVERIFY(rows > 50); // enough for a second page
    m_window->Table1.first();
    const QString firstNumber = m_window->Table1.fieldByName(u"编号"_s).asString();
    const QString firstMessage = m_window->Table1.fieldByName(u"错误信息"_s).asString();
    m_window->Table1.last();
    const QString lastNumber = m_window->Table1.fieldByName(u"编号"_s).asString();

    // The print window comes from the registry; printToFile sends Button3's output to this file.
    auto* print = windowRegistry().window<TF_check_p>();
    QVERIFY(print);
    const QString pdf = m_dir->filePath(u"check.pdf"_s);
    print->printToFile = pdf;
    m_window->Button3Click();
    QVERIFY(m_services->exceptions().isEmpty());
    // After printing, the print window's table is closed but still names the check's result table.
    QVERIFY(!print->Table1.isOpen());
    QCOMPARE(print->Table1.tableName(), u"kfq_r.db"_s);

    // With VELTO_SCREENSHOT_DIR set the printout is kept there to be looked at.
    if (const QString keep = qEnvironmentVariable("VELTO_SCREENSHOT_DIR"); !keep.isEmpty())
        QFile::copy(pdf, QDir(keep).filePath(u"check.pdf"_s));
    const QString first = printed::text(pdf, 1);
    QVERIFY(first.contains(u"校验表"_s));
    QVERIFY(first.contains(u"国家高新技术产业开发区企业统计报表校验"_s));
    QVERIFY(first.contains(firstNumber));
    QVERIFY(first.contains(firstMessage.left(8)));
    const int pages = printed::pages(pdf);
    QVERIFY(pages >= 2);
    const QString last = printed::text(pdf, pages);
    QVERIFY(last.contains(lastNumber));
    QVERIFY(!last.contains(u"校验表"_s)); // the title band is on the first page only
    // Each head is searched from just past the previous one, so the heads must appear in this
    // order; a missing head gives -1, which is never above the last position.
    for (const QString& page : { first, last }) {
        const QStringList heads { u"序号"_s, u"状态"_s, u"编号"_s, u"字段名"_s, u"字段值"_s, u"错误信息"_s };
        qsizetype at = -1;
        for (const QString& h : heads) {
            const qsizetype next = page.indexOf(h, at + 1);
            QVERIFY2(next > at, qPrintable(h + u'\n' + page));
            at = next;
        }
        // Page 1 must show 1 and the last page its own number.
        QVERIFY(page.contains(QString::number(page == first ? 1 : pages)));
    }
}

void TestTF_check::printingTwiceKeepsOneTitleRow()
{
    auto* print = windowRegistry().window<TF_check_p>();
    print->printToFile = m_dir->filePath(u"a.pdf"_s);
    m_window->FormActivate();
    m_window->Button3Click();
    m_window->Button5Click();
    ReportKind = 3;
    m_window->FormActivate();
    m_window->Button3Click();
    QVERIFY(m_services->exceptions().isEmpty());
    store::Table title;
    title.setTableName(u"check_pt.db"_s);
    title.open();
    // Printing kind 1, closing, then printing kind 3 leaves one title row, kind 3's: the second
    // printing replaced the row rather than adding one.
    QCOMPARE(title.recordCount(), 1);
    QCOMPARE(title.fieldByName(u"Text"_s).asString(), u"区外高新技术企业统计报表校验"_s);
    QCOMPARE(print->printout().title(), u"区外高新技术企业统计报表校验"_s);
}

void TestTF_check::previewGoesThroughServices()
{
    m_window->FormActivate();
    m_window->Button1Click();
    QList<QPixmap> pages;
    // Shows the preview at a fixed size, lets it paint, keeps a picture of it and closes it.
    m_services->setModalHandler([&](QWidget* w) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(w);
        QVERIFY(preview);
        preview->resize(800, 1000);
        preview->show();
        QCoreApplication::processEvents();
        pages.append(preview->grab());
        preview->close();
    });
    m_window->Button2Click();
    QCOMPARE(m_services->eventsOf(FakeServices::Kind::Modal).size(), 1);
    QCOMPARE(pages.size(), 1);
    if (const QString shot = qEnvironmentVariable("VELTO_SCREENSHOT_DIR"); !shot.isEmpty()) {
        pages[0].save(shot + u"/check_preview.png"_s);
        m_window->resize(760, 520);
        m_window->show();
        QCoreApplication::processEvents();
        m_window->grab().save(shot + u"/check_window.png"_s);
    }
    // After the preview the print window's tables are closed again, while the check window keeps
    // its own results open and bound to the grid's data source.
    QVERIFY(!F_check_p->Table1.isOpen());
    QVERIFY(!F_check_p->Table2.isOpen());
    QVERIFY(m_window->Table1.isOpen());
    QCOMPARE(m_window->DataSource1->dataSet(), &m_window->Table1);
}

// Last year's folder holds this year's enterprises less one, and one of them with a
// hundredfold total income: the list names both, leads to the return and prints under its
// own head; "进行校验" brings the validation results back.
void TestTF_check::comparisonWithLastYear()
{
    registerEntryWindow(u"TF_kfq"_s);
    QTemporaryDir last;
    const QString lastTable = last.filePath(u"kfq_1.db"_s);
    store::Table::copyFile(u"kfq_1.db"_s, lastTable);
    // 000002 is missing from last year, so this year it counts as new.
    exec(u"delete from \""_s + lastTable + u"\" where qa01='000002'"_s);
    // ifnull makes a null qc05 count as 0, so 000001's income last year becomes at least 100000.
    exec(u"update \""_s + lastTable + u"\" set qc05=ifnull(qc05,0)*100+100000 where qa01='000001'"_s);
    m_window->FormActivate();
    // An empty folder choice means no folder: the results stay on kfq_r.db.
    m_services->setNextDirectory(QString());
    QTest::mouseClick(m_window->Button6, Qt::LeftButton);
    QCOMPARE(m_window->Table1.tableName(), u"kfq_r.db"_s);

    m_services->setNextDirectory(last.path());
    QTest::mouseClick(m_window->Button6, Qt::LeftButton);
    QVERIFY2(m_services->exceptions().isEmpty(), qPrintable(m_services->exceptions().join(u'\n')));
    QVERIFY(m_window->showsComparison());
    QCOMPARE(m_window->windowTitle(), u"国家高新技术产业开发区企业统计报表与上年对比"_s);
    QCOMPARE(m_window->Table1.tableName(), YearComparison::resultName);
    // Two rows: 000001 first, marked 异常 for the income jump, then 000002, marked 新增.
    QCOMPARE(m_window->DBGrid1->model()->rowCount(), 2);
    QCOMPARE(m_window->Table1.fieldByName(u"状态"_s).asString(), u"异常"_s);
    QCOMPARE(m_window->Table1.fieldByName(u"编号"_s).asString(), u"000001"_s);
    m_window->DBGrid1DblClick();
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].caption, u"高新区企业"_s);
    QCOMPARE(m_shown[0].field, u"qa01"_s);
    QCOMPARE(m_shown[0].value, u"000001"_s);
    m_window->Table1.next();
    QCOMPARE(m_window->Table1.fieldByName(u"状态"_s).asString(), u"新增"_s);
    QCOMPARE(m_window->Table1.fieldByName(u"编号"_s).asString(), u"000002"_s);

    auto* print = windowRegistry().window<TF_check_p>();
    QVERIFY(print);
    m_window->Button2Click();
    QCOMPARE(print->heading, u"与上年对比表"_s);
    // The printout is taken before closeTables releases the print window's tables.
    const CheckPrintout printout = print->printout();
    print->closeTables();
    QCOMPARE(printout.titleText, u"与上年对比表"_s);
    QCOMPARE(printout.title(), u"国家高新技术产业开发区企业统计报表与上年对比"_s);

    // Running the validation again leaves the comparison and brings back the title, result table
    // and printout head of the check.
    m_window->Button1Click();
    QVERIFY(!m_window->showsComparison());
    QCOMPARE(m_window->windowTitle(), u"国家高新技术产业开发区企业统计报表校验"_s);
    QCOMPARE(m_window->Table1.tableName(), u"kfq_r.db"_s);
    QCOMPARE(m_window->Table1.recordCount(), m_demo.mistakes.size());
    m_window->Button2Click();
    QCOMPARE(print->heading, u"校验表"_s);
}

void TestTF_check::comparisonThatFailsKeepsTheResults()
{
    // A folder without kfq_1.db: the comparison fails with one exception naming that file, and the
    // validation results already shown stay open in the grid.
    QTemporaryDir empty;
    m_window->FormActivate();
    m_window->Button1Click();
    m_services->setNextDirectory(empty.path());
    QTest::mouseClick(m_window->Button6, Qt::LeftButton);
    QCOMPARE(m_services->exceptions().size(), 1);
    QVERIFY(m_services->exceptions().first().contains(u"kfq_1.db"_s));
    QVERIFY(!m_window->showsComparison());
    QCOMPARE(m_window->Table1.tableName(), u"kfq_r.db"_s);
    QVERIFY(m_window->Table1.isOpen());
    QCOMPARE(m_window->DBGrid1->model()->rowCount(), m_demo.mistakes.size());
}

// QTEST_MAIN rather than the GUI-less form, since this test shows windows and grabs their pixels.
QTEST_MAIN(TestTF_check)
#include "tst_TF_check.moc"

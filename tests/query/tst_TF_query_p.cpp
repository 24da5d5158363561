/*
 * Tests the window that lays out and prints query results: each test gets a fresh work directory,
 * a print copy of 200 enterprise rows, a header-settings table holding the stored title defaults,
 * fake services and a registry with only the column-head dialog. The tests drive the window's
 * click and key handlers directly, then check the renderer's pages, the edit boxes, the PDF files
 * written, and what the fake services recorded as exceptions, modal dialogs and save prompts. The
 * printer always writes to a PDF file in the work directory, so no real printer is touched unless
 * a test clears that name.
 */
#include "FakeServices.h"
#include "PdfText.h"
#include "QueryFixture.h"
#include "WorkDir.h"
#include "print/Fonts.h"
#include "query/TF_bt_print.h"
#include "query/TF_query_print.h"
#include "widgets/WindowRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Counts page objects by matching "/Type /Page" not followed by a letter, so the "/Type /Pages"
// tree node is not counted; returns -1 when the file cannot be opened.
int pdfPages(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    static const QRegularExpression page(u"/Type\\s*/Page(?![a-zA-Z])"_s);
    // Latin-1 maps every byte to one character, so the binary parts of the PDF cannot break the
    // decoding.
    return int(QString::fromLatin1(f.readAll()).count(page));
}

} // namespace

class TestTF_query_p : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Fonts are substituted once for the whole run, before any window lays out text.
    void initTestCase() { installFontSubstitutes(); }
    void init();
    void cleanup();

    void activationReadsTheDefaults();
    void paging();
    void printing();
    void columnHeadDialog();
    void savingAsPdf();
    void chartPages();
    void missingPrintCopy();
    void closeReleasesTheCopy();

private:
    // Torn down by cleanup in the reverse order of init: window first, then registry, services and
    // directory.
    std::unique_ptr<WorkDir> m_dir;
    std::unique_ptr<FakeServices> m_services;
    std::unique_ptr<TF_query_p> m_w;
};

void TestTF_query_p::init()
{
    m_dir = std::make_unique<WorkDir>();
    // The chart test relies on these 200 rows ("企业1" to "企业200") to spread over several pages.
    fixture::makePrintCopy(200, u"企业"_s, 2.0);
    // The one stored row gives the defaults the window reads on activation: alignment 2 shows as
    // "右", title size 14 and body size 9.
    fixture::makeTable(u"bt2_p.db"_s,
        { fixture::text(u"标题文字"_s, 100), { u"标题对齐"_s, store::FieldType::Integer, 0, 0 },
            { u"标题字号"_s, store::FieldType::Integer, 0, 0 },
            { u"正文字号"_s, store::FieldType::Integer, 0, 0 } },
        { { u"企业收入一览"_s, 2, 14, 9 } });
    m_services = std::make_unique<FakeServices>();
    // Cleared first so a window left from an earlier test cannot answer; TF_bt_p is the dialog
    // Button1Click opens.
    windowRegistry().clear();
    windowRegistry().add<TF_bt_p>(&F_bt_p);
    m_w = std::make_unique<TF_query_p>();
    // Output goes to a PDF in the work directory, so printing tests can count the pages written.
    m_w->renderer().printer().setOutputFormat(QPrinter::PdfFormat);
    m_w->renderer().printer().setOutputFileName(m_dir->filePath(u"out.pdf"_s));
    // Every test starts from an activated window with the defaults loaded and page 1 shown.
    m_w->FormActivate();
}

void TestTF_query_p::cleanup()
{
    m_w.reset();
    windowRegistry().clear();
    m_services.reset();
    m_dir.reset();
}

void TestTF_query_p::activationReadsTheDefaults()
{
    TF_query_p& w = *m_w;
    QCOMPARE(w.windowTitle(), u"查询结果打印"_s);
    QCOMPARE(w.Edit1->text(), u"企业收入一览"_s);
    QCOMPARE(w.ComboBox3->currentText(), u"右"_s);
    QCOMPARE(w.ComboBox2->currentText(), u"14"_s);
    QCOMPARE(w.ComboBox5->currentText(), u"9"_s);
    QCOMPARE(w.ComboBox1->currentText(), u"宋体"_s);
    QCOMPARE(w.ComboBox4->currentText(), u"宋体"_s);
    QCOMPARE(w.ComboBox2->count(), 127);
    QVERIFY(!w.CheckBox1->isChecked());
    QVERIFY(w.CheckBox2->isChecked());
    QVERIFY(w.CheckBox3->isChecked());
    // At least two pages are needed for the paging and page-range tests to mean anything.
    QVERIFY(w.renderer().pageCount() >= 2);
    QCOMPARE(w.Edit3->text(), u"1"_s);
    // The "to page" box starts at the last page, so a default print covers the whole layout.
    QCOMPARE(w.Edit4->text(), QString::number(w.renderer().pageCount()));
    QCOMPARE(w.Edit2->text(), u"1"_s);
    QVERIFY(!w.Image1->pixmap().isNull());
    // The preview label shows the renderer's current preview at its own size, unscaled.
    QCOMPARE(w.Image1->pixmap().size(), w.renderer().preview().size());

    // What is set in the window stays when it is activated again; a new answer brings the
    // stored defaults back.
    w.Edit1->setText(u"别的标题"_s);
    w.ComboBox5->setCurrentIndex(20);
    // Moves to page 2 so the check below can see that activating again resets the page to the
    // first.
    w.Button5Click();
    w.FormActivate();
    QCOMPARE(w.Edit1->text(), u"别的标题"_s);
    QCOMPARE(w.renderer().title, u"别的标题"_s);
    QCOMPARE(w.ComboBox5->currentText(), u"20"_s);
    QCOMPARE(w.renderer().currentPage(), 0);
    // Releasing the rows makes the next activation behave as a new answer and reload the stored
    // defaults.
    w.releaseRows();
    w.FormActivate();
    QCOMPARE(w.Edit1->text(), u"企业收入一览"_s);
    QCOMPARE(w.ComboBox5->currentText(), u"9"_s);
}

void TestTF_query_p::paging()
{
    TF_query_p& w = *m_w;
    const int pages = w.renderer().pageCount();
    // Button4 goes back one page and does nothing on the first page.
    w.Button4Click(); // already on the first page
    QCOMPARE(w.renderer().currentPage(), 0);
    w.Button5Click();
    // The page box is 1-based: page index 1 shows as "2".
    QCOMPARE(w.Edit2->text(), u"2"_s);
    w.Edit2->setText(QString::number(pages));
    // Enter in the page box jumps to the typed page, converted to the 0-based index.
    w.Edit2KeyEnter();
    QCOMPARE(w.renderer().currentPage(), pages - 1);
    w.Button5Click(); // no page after the last
    QCOMPARE(w.renderer().currentPage(), pages - 1);
    // A page past the end is ignored and the current page stays.
    w.Edit2->setText(QString::number(pages + 1));
    w.Edit2KeyEnter();
    QCOMPARE(w.renderer().currentPage(), pages - 1);
    w.Edit2->setText(u"x"_s);
    // Text that is not a number raises an error: guarded returns false and the fake services
    // record exactly one exception.
    QVERIFY(!guarded([&] { w.Edit2KeyEnter(); }));
    QCOMPARE(m_services->exceptions().size(), 1);

    // A larger body font: a new layout with more pages, back on page 1.
    w.ComboBox5->setCurrentIndex(24);
    w.ComboBox5Change();
    QVERIFY(w.renderer().pageCount() > pages);
    QCOMPARE(w.renderer().currentPage(), 0);
    // "固定左列" lays the table out again with field 0 on every page.
    w.CheckBox1->setChecked(true);
    w.CheckBox1Click();
    // With field 0 fixed on every page, the first page's own columns begin at field 1.
    QCOMPARE(w.renderer().pageTable().pages()[0].firstColumn, 1);
}

void TestTF_query_p::printing()
{
    TF_query_p& w = *m_w;
    const QString pdf = m_dir->filePath(u"out.pdf"_s);
    // A non-numeric "from page" fails before anything is printed, so no PDF appears.
    w.Edit3->setText(u"二"_s);
    QVERIFY(!guarded([&] { w.Button6Click(); }));
    QCOMPARE(m_services->exceptions().size(), 1);
    QVERIFY(!QFile::exists(pdf));

    w.Edit3->setText(u"1"_s);
    // A range reaching past the last page prints nothing.
    w.Edit4->setText(QString::number(w.renderer().pageCount() + 1));
    w.Button6Click();
    QVERIFY(!QFile::exists(pdf));

    w.Edit3->setText(u"2"_s);
    w.Edit4->setText(u"2"_s);
    w.Button6Click();
    // Pages 2 to 2 give a one-page PDF, and the window is left showing the printed page (index 1).
    QCOMPARE(pdfPages(pdf), 1);
    QCOMPARE(w.renderer().currentPage(), 1);

    // Without a printer the button says so, as the validation printout does.
    if (!QPrinterInfo::availablePrinters().isEmpty()) return;
    // An empty output file name sends the job to a real printer instead of a PDF.
    w.renderer().printer().setOutputFileName(QString());
    w.Button6Click();
    QCOMPARE(m_services->messages().last(), noPrinterText());
}

void TestTF_query_p::columnHeadDialog()
{
    TF_query_p& w = *m_w;
    w.Edit1->setText(u"打字的标题"_s);
    // Left edge of field 1 on the first page, compared after the column width is changed.
    const int before = w.renderer().pageTable().pages()[0].x[1];
    // The handler runs in place of the modal loop and edits the dialog's table as a user would.
    m_services->setModalHandler([](QWidget* window) {
        auto* dialog = qobject_cast<TF_bt_p*>(window);
        QVERIFY(dialog);
        QVERIFY(dialog->Table1.isOpen());
        QCOMPARE(dialog->windowTitle(), u"表头设置"_s);
        dialog->Table1.first();
        dialog->Table1.edit();
        // Widening the first row's column to 30 should push the next column to the right.
        dialog->Table1.fieldByName(u"列宽度"_s).setValue(30);
        dialog->accept(); // stores the row and closes the table
        QVERIFY(!dialog->Table1.isOpen());
    });
    w.Button1Click();
    QCOMPARE(m_services->eventsOf(FakeServices::Kind::Modal).size(), 1);
    // The width is stored in bt_p.db, field 1 of its first row.
    QCOMPARE(fixture::rowsOf(u"bt_p.db"_s)[0][1].toInt(), 30);
    QVERIFY(w.renderer().pageTable().pages()[0].x[1] > before);
    // Reopening the layout after the dialog keeps the title typed before it.
    QCOMPARE(w.Edit1->text(), u"打字的标题"_s);
}

void TestTF_query_p::savingAsPdf()
{
    TF_query_p& w = *m_w;
    w.Edit1->setText(u"打字的标题"_s);
    const int pages = w.renderer().pageCount();
    // Moves off page 1 to check that saving brings the window back to the first page.
    w.Button5Click();
    const QString pdf = m_dir->filePath(u"答案.pdf"_s);
    // The name is given without an extension; the saved file gets ".pdf" appended.
    m_services->setNextFileName(m_dir->filePath(u"答案"_s));
    w.Button8Click();
    const QList<FakeServices::Event> asked = m_services->eventsOf(FakeServices::Kind::SaveFile);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].title, u"另存为PDF"_s);
    // The file name suggested in the dialog is the typed title plus ".pdf".
    QCOMPARE(asked[0].dialog.fileName, u"打字的标题.pdf"_s);
    QVERIFY(QFile::exists(pdf));
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext (poppler-utils) cannot run here: the PDF is saved but not read back");
    QCOMPARE(printed::pages(pdf), pages);
    const QString first = printed::text(pdf, 1);
    QVERIFY2(first.contains(u"打字的标题"_s), qPrintable(first));
    QVERIFY(first.contains(u"企业名称"_s));
    // A space or line break must follow "企业1", so "企业10" to "企业199" cannot satisfy the check.
    QVERIFY(first.contains(u"企业1 "_s) || first.contains(u"企业1\n"_s));
    QVERIFY(printed::text(pdf, pages).contains(u"企业200"_s));
    // The printer's own file is untouched and the window shows its first page again.
    QVERIFY(!QFile::exists(m_dir->filePath(u"out.pdf"_s)));
    QCOMPARE(w.renderer().pageCount(), pages);
    QCOMPARE(w.Edit2->text(), u"1"_s);

    // A folder that is gone: the error names the file, and nothing is left behind.
    m_services->setNextFileName(m_dir->filePath(u"gone/答案.pdf"_s));
    // A folder that does not exist makes the save fail with an error that names the file.
    QVERIFY(!guarded([&] { w.Button8Click(); }));
    QVERIFY(m_services->exceptions().last().contains(u"答案.pdf"_s));
    m_services->setNextFileName(QString()); // cancelled
    w.Button8Click();
    // Cancelling raises nothing: only the earlier folder error is counted.
    QCOMPARE(m_services->exceptions().size(), 1);
}

void TestTF_query_p::chartPages()
{
    TF_query_p& w = *m_w;
    const int tablePages = w.renderer().pageCount();
    // The chart box stays disabled until setChart is called.
    QVERIFY(!w.CheckBox4->isEnabled()); // nothing to draw until the query window says what
    w.setChart(ChartColumns::of(w.Table1, 2), 2, true);
    // After the chart is set up, Button3Click leaves the chart box checked and the chart pages
    // laid out after the table.
    w.Button3Click();
    QVERIFY(w.CheckBox4->isChecked());
    // 200 enterprises: the chart takes pages of its own, all after the table.
    const int pages = w.renderer().pageCount();
    QVERIFY(pages > tablePages + 1);
    // The "to page" box follows the new page count, chart pages included.
    QCOMPARE(w.Edit4->text(), QString::number(pages));
    w.Edit2->setText(QString::number(pages));
    w.Edit2KeyEnter();
    QCOMPARE(w.renderer().currentPage(), pages - 1);

    const QString pdf = m_dir->filePath(u"图表.pdf"_s);
    m_services->setNextFileName(pdf);
    w.Button8Click();
    QVERIFY(QFile::exists(pdf));
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext (poppler-utils) cannot run here: the PDF is saved but not read back");
    QCOMPARE(printed::pages(pdf), pages);
    // Printed pages are 1-based, so tablePages + 1 is the first chart page.
    const QString first = printed::text(pdf, tablePages + 1);
    QVERIFY2(first.contains(u"总收入合计"_s) && first.contains(u"企业名称"_s), qPrintable(first));
    QVERIFY(printed::text(pdf, pages).contains(u"企业200"_s));

    w.CheckBox4->setChecked(false);
    w.CheckBox4Click();
    // Unchecking the box drops the chart pages and leaves exactly the table pages.
    QCOMPARE(w.renderer().pageCount(), tablePages);
}

void TestTF_query_p::missingPrintCopy()
{
    // The rows are released so the table files can be removed and the next activation must open
    // them again.
    m_w->releaseRows();
    QVERIFY(store::removeTableFiles(store::resolveTablePath(u"query_p.db"_s)));
    // Activating without the print copy fails, and the fake services record one exception.
    QVERIFY(!guarded([&] { m_w->FormActivate(); }));
    QCOMPARE(m_services->exceptions().size(), 1);
}

void TestTF_query_p::closeReleasesTheCopy()
{
    m_w->show();
    // Showing the window opens the print copy; closing it must close the table again.
    QVERIFY(m_w->Table1.isOpen());
    m_w->close();
    QVERIFY(!m_w->Table1.isOpen());
}

QTEST_MAIN(TestTF_query_p)
#include "tst_TF_query_p.moc"

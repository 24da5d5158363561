/*
 * Drives PrintRenderer end to end over tables that the fixture writes into a fresh work directory,
 * with the printer set to produce a PDF file. Where pages matter, pageSetup runs before layout.
 * drawTitle and drawPage then paint the current page onto a preview image, which the tests read
 * pixel by pixel for title ink, rule positions, text clearance, number alignment and chart colour.
 * Printed output is checked by counting page objects in the PDF or, when pdftotext is available,
 * by reading its text back. init rebuilds the directory, data table and renderer for every test,
 * and cleanup tears them down.
 */
#include "PdfText.h"
#include "QueryFixture.h"
#include "WorkDir.h"
#include "print/Fonts.h"
#include "query/PrintRenderer.h"

#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Latin-1 maps each byte to one character, so binary streams cannot break the search. The
// lookahead keeps /Type /Pages, the page-tree node, from counting as a page.
int pdfPages(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    static const QRegularExpression page(u"/Type\\s*/Page(?![a-zA-Z])"_s);
    return int(QString::fromLatin1(f.readAll()).count(page));
}

// True when any pixel from row top up to, but not including, bottom is not pure white. The bounds
// are clamped, so callers may pass rows outside the image.
bool hasInk(const QImage& image, int top, int bottom)
{
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) return true;
    return false;
}

} // namespace

class TestPrintRenderer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { installFontSubstitutes(); }
    void init();
    void cleanup();
    void previewAtScreenScale();
    void printsExactlyTheRange_data();
    void printsExactlyTheRange();
    void fixedLeftColumnOnEveryBand();
    void textClearOfRulesNumbersRightAligned_data();
    void textClearOfRulesNumbersRightAligned();
    void missingHeadTable();
    void decimalsAsTheFieldAsks();
    void chartPagesFollowTheTable();

private:
    std::unique_ptr<WorkDir> m_dir;
    std::unique_ptr<store::Table> m_rows;
    std::unique_ptr<PrintRenderer> m_renderer;
};

void TestPrintRenderer::init()
{
    m_dir = std::make_unique<WorkDir>();
    // 150 records: the text and number given reappear in cells such as 高新技术企业2 and 1.5 in the
    // checks below.
    fixture::makePrintCopy(150, u"高新技术企业"_s, 1.5);
    m_rows = std::make_unique<store::Table>();
    m_rows->setTableName(u"query_p.db"_s);
    m_rows->open();
    m_renderer = std::make_unique<PrintRenderer>();
    // Output goes to a file in the work directory, so printed pages can be counted without a
    // device.
    m_renderer->printer().setOutputFormat(QPrinter::PdfFormat);
    m_renderer->printer().setOutputFileName(m_dir->filePath(u"out.pdf"_s));
    m_renderer->setRows(m_rows.get());
    m_renderer->title = u"查询统计结果"_s;
}

void TestPrintRenderer::cleanup()
{
    // The renderer goes first because it was handed a raw pointer to m_rows, and the directory
    // goes last, after everything that uses its files.
    m_renderer.reset();
    m_rows.reset();
    m_dir.reset();
}

void TestPrintRenderer::previewAtScreenScale()
{
    PrintRenderer& r = *m_renderer;
    r.pageSetup();
    r.layout();
    QVERIFY(r.pageCount() >= 3); // 150 rows do not fit one A4 page
    QCOMPARE(r.pageTable().pages()[0].columnCount, 3);
    QCOMPARE(r.currentPage(), 0);
    const PrintLayout::Measures& m = r.measures();
    // With a title the block is larger than the 15 it shrinks to further down.
    QVERIFY(m.titleBlock > 25);
    // The printer has more dots than the screen: the bitmap is smaller than the page.
    QVERIFY(r.preview().width() < r.printer().width());
    QVERIFY(r.preview().width() > 100);

    r.drawTitle();
    r.drawPage();
    QVERIFY(hasInk(r.preview(), 0, 40)); // title
    // Ink from row 60 down shows that the table was drawn below the title.
    QVERIFY(hasInk(r.preview(), 60, r.preview().height()));

    // Without a title the block shrinks to its gap and the rows move up.
    r.title.clear();
    r.pageSetup();
    QCOMPARE(r.measures().titleBlock, 15);

    // Arguments are (row, field), both from zero: row 1 is the second record, hence the suffix 2.
    QCOMPARE(r.cellText(0, 2), u"1.5"_s);
    QCOMPARE(r.cellText(1, 1), u"高新技术企业2"_s);
}

void TestPrintRenderer::printsExactlyTheRange_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to"); // 0: the page count, -1: one past it
    QTest::addColumn<int>("sheets"); // -1: nothing printed
    QTest::newRow("2 to 3") << 2 << 3 << 2;
    QTest::newRow("one page") << 1 << 1 << 1;
    QTest::newRow("all") << 1 << 0 << 0;
    // Pages count from 1, so a range starting at 0 is refused and no file is written.
    QTest::newRow("from 0") << 0 << 1 << -1;
    QTest::newRow("past the last page") << 1 << -1 << -1;
    QTest::newRow("to below from") << 3 << 2 << -1;
}

void TestPrintRenderer::printsExactlyTheRange()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, sheets);
    PrintRenderer& r = *m_renderer;
    r.pageSetup();
    r.layout();
    const int pages = r.pageCount();
    if (to == 0) to = pages;
    if (to == -1) to = pages + 1;
    if (sheets == 0) sheets = pages;
    const QString pdf = m_dir->filePath(u"out.pdf"_s);
    // Deleting any earlier PDF lets a refused range be recognised by the file's absence.
    QFile::remove(pdf);
    QCOMPARE(r.printRange(from, to), sheets > 0);
    if (sheets < 0) {
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(r.currentPage(), 0);
        return;
    }
    QCOMPARE(pdfPages(pdf), sheets);
    // After printing, the current page is the last page printed, counted from zero.
    QCOMPARE(r.currentPage(), to - 1);
}

void TestPrintRenderer::fixedLeftColumnOnEveryBand()
{
    PrintRenderer& r = *m_renderer;
    r.fixedLeft = true;
    r.bodySize = 48; // large enough to need two bands
    r.pageSetup();
    r.layout();
    QVERIFY(r.pageTable().fixedWidth() > 0);
    int first = -1;
    for (const PrintPage& p : r.pageTable().pages()) {
        QVERIFY(p.firstColumn >= 1);
        // first holds the previous page's band, so this checks only the first page of each band.
        if (p.firstColumn != first) QCOMPARE(p.firstRow, 0); // a band starts at the first row
        first = p.firstColumn;
    }
    QCOMPARE(r.pageTable().pages().back().firstColumn, 2);
    r.drawPage();
    QVERIFY(hasInk(r.preview(), 0, r.preview().height()));
}

void TestPrintRenderer::textClearOfRulesNumbersRightAligned_data()
{
    QTest::addColumn<int>("bodySize");
    QTest::newRow("default size") << 11;
    QTest::newRow("small") << 8;
    QTest::newRow("large") << 20;
}

void TestPrintRenderer::textClearOfRulesNumbersRightAligned()
{
    // Read from the preview itself: where the rules are, and where ink is beside them.
    QFETCH(int, bodySize);
    PrintRenderer& r = *m_renderer;
    r.bodySize = bodySize;
    r.pageSetup();
    r.layout();
    r.drawPage();
    const QImage img = r.preview();
    // Rules are pure black, while ink is anything not pure white, so grey anti-aliased text edges
    // count as ink.
    auto black = [&](int x, int y) { return img.pixel(x, y) == qRgb(0, 0, 0); };
    auto ink = [&](int x, int y) { return img.pixel(x, y) != qRgb(255, 255, 255); };

    QList<int> rules; // rows of a horizontal rule
    int left = 0, right = 0;
    // A run of more than 100 black pixels on one row marks a horizontal rule. left and right keep
    // the ends of the last such run, taken as the table's extent.
    for (int y = 0; y < img.height(); ++y) {
        int run = 0, start = 0;
        for (int x = 0; x < img.width(); ++x) {
            run = black(x, y) ? run + 1 : 0;
            if (run == 1) start = x;
            if (run > 100) {
                rules.append(y);
                left = start;
                for (right = x; right + 1 < img.width() && black(right + 1, y);)
                    ++right;
                break;
            }
        }
    }
    // Four rules bound the head row and the two data rows compared at the end.
    QVERIFY(rules.size() >= 4);
    QList<int> verticals;
    // A vertical rule is any x that is black on every pixel of the head row, from the first rule
    // down to the second.
    for (int x = left; x <= right; ++x) {
        bool all = true;
        for (int y = rules[0]; y <= rules[1] && all; ++y)
            all = black(x, y);
        if (all) verticals.append(x);
    }
    const int columns = r.pageTable().pages()[0].columnCount;
    QCOMPARE(verticals.size(), columns + 1);

    for (int i = 0; i + 1 < rules.size(); ++i) {
        const int top = rules[i], bottom = rules[i + 1];
        // Rule rows must lie at least 6 apart, so a rule two pixels thick would fail here as a row
        // only 1 pixel high.
        QVERIFY2(bottom - top >= 6, qPrintable(u"row %1 is %2 pixels high"_s.arg(i).arg(bottom - top)));
        for (int x = left; x <= right; ++x) {
            if (verticals.contains(x)) continue;
            // Away from the vertical rules, the pixel rows just inside each horizontal rule must
            // stay blank, so no text touches them.
            QVERIFY2(!ink(x, top + 1) && !ink(x, bottom - 1),
                qPrintable(u"row %1 touches its rule at x %2"_s.arg(i).arg(x)));
        }
        // Each vertical rule needs blank pixels on both sides, except that the outer rules are
        // checked on their inner side only.
        for (int v : verticals)
            for (int y = top + 1; y < bottom; ++y)
                QVERIFY2((v == left || !ink(v - 1, y)) && (v == right || !ink(v + 1, y)),
                    qPrintable(u"row %1 touches the rule at x %2"_s.arg(i).arg(v)));
    }

    // 总收入合计 of the first rows: 1.5 and 3 end at the same place.
    if (columns < 3) return; // a large font puts it on a later band
    // Row 0 is the first data row, which lies between rules 1 and 2, just below the head row.
    auto inkEdges = [&](int row) {
        int first = -1, last = -1;
        for (int x = verticals[2] + 1; x < verticals[3]; ++x)
            for (int y = rules[row + 1] + 1; y < rules[row + 2]; ++y)
                if (ink(x, y)) {
                    if (first < 0) first = x;
                    last = x;
                }
        return std::pair { first, last };
    };
    const auto [firstA, lastA] = inkEdges(0);
    const auto [firstB, lastB] = inkEdges(1);
    QVERIFY(firstA > 0 && firstB > 0);
    // Right ends within 2 pixels of each other mean right alignment.
    QVERIFY2(std::abs(lastA - lastB) <= 2, qPrintable(u"%1 vs %2"_s.arg(lastA).arg(lastB)));
    // 3 is narrower than 1.5, so it must start more than 4 pixels further right.
    QVERIFY(firstB - firstA > 4);
    QVERIFY(verticals[3] - lastA >= 2);
}

void TestPrintRenderer::missingHeadTable()
{
    // Removing the head table's files makes pageSetup throw StoreError.
    QVERIFY(store::removeTableFiles(store::resolveTablePath(u"bt_p.db"_s)));
    QVERIFY_THROWS_EXCEPTION(store::StoreError, m_renderer->pageSetup());
}

void TestPrintRenderer::decimalsAsTheFieldAsks()
{
    // A sum such as 59097.125 prints rounded to two places, not raw.
    m_renderer.reset();
    m_rows.reset();
    fixture::makePrintCopy(3, u"企业"_s, 59097.125);
    m_rows = std::make_unique<store::Table>();
    m_rows->setTableName(u"query_p.db"_s);
    m_rows->open();
    PrintRenderer r;
    r.setRows(m_rows.get());
    // No pageSetup or layout is needed for cellText. 59097.125 prints as 59097.13, and row 1 holds
    // twice the value.
    QCOMPARE(r.cellText(0, 2), u"59097.13"_s);
    QCOMPARE(r.cellText(1, 2), u"118194.25"_s);
    QCOMPARE(r.cellText(0, 0), u"000001"_s);
}

void TestPrintRenderer::chartPagesFollowTheTable()
{
    m_renderer.reset();
    m_rows.reset();
    // Three industries, one of them with negative income. The head table gives each of the three
    // fields width 10.
    fixture::makeTable(u"query_p.db"_s,
        { fixture::text(u"行业代码"_s, 20), fixture::number(u"总收入合计"_s),
            fixture::number(u"企业数合计"_s) },
        { { u"电子信息"_s, 1200.5, 3.0 }, { u"生物医药"_s, -300.0, 1.0 }, { u"新材料"_s, 800.0, 2.0 } });
    fixture::makeTable(u"bt_p.db"_s,
        { fixture::text(u"表头文字"_s, 255), { u"列宽度"_s, store::FieldType::SmallInt, 0, 0 } },
        { { u"行业代码"_s, 10 }, { u"总收入合计"_s, 10 }, { u"企业数合计"_s, 10 } });
    store::Table rows;
    rows.setTableName(u"query_p.db"_s);
    rows.open();
    PrintRenderer r;
    const QString pdf = m_dir->filePath(u"chart.pdf"_s);
    r.setRows(&rows);
    r.title = u"分行业收入"_s;
    r.pageSetup();
    r.layout();
    QCOMPARE(r.pageCount(), r.tablePageCount()); // no chart unless asked

    r.chart = true;
    r.chartColumns = ChartColumns::of(rows, 1);
    r.chartValue = 1;
    // layout runs again after the chart settings change, and the chart adds exactly one page after
    // the table pages.
    r.layout();
    QCOMPARE(r.pageCount(), r.tablePageCount() + 1);
    // chartValue 1 picks field 1, whose head becomes the heading, with one bar for each record.
    QCOMPARE(r.barChart().heading, u"总收入合计"_s);
    QCOMPARE(r.barChart().bars.size(), 3);

    // On the preview: the chart page has its bars in colour below the title.
    r.setCurrentPage(r.pageCount() - 1);
    r.drawTitle();
    r.drawPage();
    const QImage img = r.preview();
    int coloured = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            // Coloured means blue exceeds red by more than 40, which black, white and grey never
            // do, since their channels are equal.
            if (qBlue(c) > qRed(c) + 40) ++coloured;
        }
    QVERIFY(coloured > 100);

    r.saveAsPdf(pdf);
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext (poppler-utils) cannot run here: the PDF is saved but not read back");
    QCOMPARE(printed::pages(pdf), r.pageCount());
    // The page numbered pageCount() is the chart page. Its text must hold the title, the heading,
    // every industry, the first field's head, and values formatted as 1,200.5 and -300.
    const QString page = printed::text(pdf, r.pageCount());
    for (const QString& text : { u"分行业收入"_s, u"总收入合计"_s, u"电子信息"_s, u"生物医药"_s, u"新材料"_s,
             u"行业代码"_s, u"1,200.5"_s, u"-300"_s })
        QVERIFY2(page.contains(text), qPrintable(text + u"\n"_s + page));
}

QTEST_MAIN(TestPrintRenderer)
#include "tst_PrintRenderer.moc"

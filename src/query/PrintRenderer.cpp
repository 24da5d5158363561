/*
 * Draws the print copy's table, followed by an optional bar chart, onto a bitmap that stands for
 * the screen preview or onto the printer. pageSetup must come first: it reads the column heads,
 * derives printer-to-screen scales for each font, the row height and the page measures, and sizes
 * the bitmap. layout then cuts the rows into pages, and the chart's pages follow the table's. The
 * drawing methods work in printer units divided by a Canvas's scales: the preview uses the screen
 * scales, while printRange and saveAsPdf draw at scale 1.
 */
#include "PrintRenderer.h"

#include "store/StoreError.h"
#include "store/Table.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QScreen>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

int toInt(double v)
{
    // Truncates toward zero, so -1.7 gives -1.
    return int(std::trunc(v));
}

double screenDpi()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->logicalDotsPerInchX();
    // Falls back to 96 dpi when there is no screen.
    return 96;
}

QFont fontOf(const QString& family, int points)
{
    QFont font(family);
    font.setPointSize(std::max(points, 1)); // the size list starts at 0, which no font has
    return font;
}

} // namespace

PrintRenderer::PrintRenderer()
    : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    // A 1×1 image so scaleOf has a paint device before pageSetup gives the real size.
    m_bitmap = QImage(1, 1, QImage::Format_RGB32);
}

PrintRenderer::~PrintRenderer() = default;

QFont PrintRenderer::titleFont() const
{
    return fontOf(titleFamily, titleSize);
}

QFont PrintRenderer::bodyFont() const
{
    return fontOf(bodyFamily, bodySize);
}

QFont PrintRenderer::footerFont()
{
    return fontOf(u"宋体"_s, 9);
}

int PrintRenderer::printerWidth(const QFont& font, const QString& text) const
{
    return toInt(QFontMetricsF(font, m_printer.get()).horizontalAdvance(text));
}

int PrintRenderer::printerHeight(const QFont& font, const QString& text) const
{
    Q_UNUSED(text); // a line's height, whatever its characters
    return toInt(QFontMetricsF(font, m_printer.get()).height());
}

PrintRenderer::Scale PrintRenderer::scaleOf(const QFont& font) const
{
    // Printer units per screen pixel, from the width and line height of 宋: roughly 6.25 each way
    // for a 600 dpi printer and a 96 dpi screen. A zero screen measure leaves that axis at Scale's
    // default.
    const QFontMetricsF printer(font, m_printer.get());
    const QFontMetricsF screen(font, &m_bitmap);
    Scale s;
    const double sw = screen.horizontalAdvance(u"宋"_s);
    const double sh = screen.height();
    if (sw > 0) s.x = printer.horizontalAdvance(u"宋"_s) / sw;
    if (sh > 0) s.y = printer.height() / sh;
    return s;
}

void PrintRenderer::readHeads()
{
    m_heads.clear();
    store::Table heads;
    heads.setTableName(m_headTable);
    heads.open();
    const int text = heads.fieldByName(u"表头文字"_s).index();
    const int width = heads.fieldByName(u"列宽度"_s).index();
    const int count = heads.recordCount();
    // One head per record, in table order, with the width read as a whole number.
    for (int r = 0; r < count; ++r)
        m_heads.append({ heads.valueAt(r, text).toString(), int(heads.valueAt(r, width).toLongLong()) });
    heads.close();
}

void PrintRenderer::pageSetup()
{
    readHeads();
    // The bitmap stands for the screen: its resolution decides the preview's scale.
    const int dotsPerMeter = toInt(screenDpi() / 0.0254);
    m_bitmap.setDotsPerMeterX(dotsPerMeter);
    m_bitmap.setDotsPerMeterY(dotsPerMeter);

    const QFont footer = footerFont();
    m_footerScale = scaleOf(footer);
    m_footerHeight = printerHeight(footer, u"宋"_s);

    const QFont titleF = titleFont();
    m_titleScale = scaleOf(titleF);
    // With a title, the block is the title's line height plus 25; without one, 15. drawTitle and
    // drawPage subtract the 25 back to find the title line.
    m_measures.titleBlock = hasTitle() ? printerHeight(titleF, u"宋"_s) + 10 + 15 : 15;

    const QFont body = bodyFont();
    m_bodyScale = scaleOf(body);
    m_pageHeight = m_printer->height() - 10;
    m_measures.pageWidth = m_printer->width() - 10;
    // The gaps scale with the text: a fixed few printer dots vanish on a fine printer, and
    // the rules would run through the characters.
    const int line = printerHeight(body, u"宋体"_s);
    // A 100-unit line gives padY 20, padX 25 and rowHeight 140.
    m_padY = std::max(2, line / 5);
    m_padX = std::max(2, line / 4);
    m_measures.rowHeight = line + 2 * m_padY;

    // The bitmap is the page in screen pixels, plus the 10-pixel left offset the table is drawn
    // at; the title block is added to the height unscaled.
    const int width = std::max(1, toInt(m_measures.pageWidth / m_bodyScale.x + 10));
    const int height = std::max(1, toInt(m_pageHeight / m_bodyScale.y + m_measures.titleBlock));
    const int dpm = m_bitmap.dotsPerMeterX();
    // A new image loses its resolution, so dpm is saved and set again.
    m_bitmap = QImage(width, height, QImage::Format_RGB32);
    m_bitmap.setDotsPerMeterX(dpm);
    m_bitmap.setDotsPerMeterY(dpm);
    m_bitmap.fill(Qt::white);

    // The footer's line and 20 units more stay clear at the bottom.
    m_measures.usableBottom = m_pageHeight - m_footerHeight - 20;
}

void PrintRenderer::layout()
{
    const QFont body = bodyFont();
    // Missing or closed rows give a layout with no fields and no records.
    const int fields = m_rows && m_rows->isOpen() ? m_rows->fieldCount() : 0;
    const int records = m_rows && m_rows->isOpen() ? m_rows->recordCount() : 0;
    m_layout.run(m_heads, fields, records, m_measures, fixedLeft,
        [this, &body](const QString& text) { return printerWidth(body, text); });
    m_current = 0;

    m_chart = {};
    m_chartRuns.clear();
    m_chartSlots = 0;
    // The chart is built only when it is turned on and chartValue names a printed field.
    if (!chart || chartValue < 0 || chartValue >= fields) return;
    QStringList captions;
    for (int i = 0; i < fields; ++i)
        captions.append(i < m_heads.size() ? m_heads[i].text : m_rows->fieldDefs()[i].name);
    m_chart = BarChart::fromAnswer(*m_rows, chartColumns, chartValue, captions);
    m_chart.family = bodyFamily;
    m_chart.points = std::max(bodySize, 1);
    m_chartRuns = m_chart.pages(chartArea().size(), chartDpi());
    m_chartSlots = m_chart.barsPerPage(chartArea().size(), chartDpi());
}

QRectF PrintRenderer::chartArea() const
{
    // The room the rows of a table page take.
    const PrintLayout::Measures& m = m_measures;
    return QRectF(
        0, 0, std::max(1, m.pageWidth - 20), std::max(1, m.usableBottom - m.titleBlock - m.rowHeight));
}

double PrintRenderer::chartDpi() const
{
    return m_printer->logicalDpiY();
}

PrintRenderer::Canvas PrintRenderer::bitmapCanvas(QPainter& painter)
{
    Canvas c;
    c.painter = &painter;
    c.fill = true;
    c.title = m_titleScale;
    c.body = m_bodyScale;
    c.footer = m_footerScale;
    c.width = m_bitmap.width();
    c.height = m_bitmap.height();
    return c;
}

void PrintRenderer::drawTitle()
{
    QPainter painter(&m_bitmap);
    Canvas c = bitmapCanvas(painter);
    drawTitle(c);
}

void PrintRenderer::drawPage()
{
    QPainter painter(&m_bitmap);
    Canvas c = bitmapCanvas(painter);
    drawPage(c);
}

// Text placed as the old canvases placed it: (x, y) is the top left corner of the line.
static void textOut(QPainter& p, int x, int y, const QString& text)
{
    p.drawText(QPointF(x, y + p.fontMetrics().ascent()), text);
}

void PrintRenderer::drawTitle(Canvas& c)
{
    if (title.isEmpty()) return;
    QPainter& p = *c.painter;
    const QFont font = titleFont();
    p.setFont(font);
    // Clears only the title band: the title line in canvas units plus 10.
    if (c.fill) p.fillRect(0, 0, c.width, toInt((m_measures.titleBlock - 25) / c.title.y + 10), Qt::white);
    const int w = printerWidth(font, title);
    const int pw = m_measures.pageWidth;
    int x = 10;
    if (alignment == Centre)
        x = toInt(double((pw - w) / 2) / c.title.x);
    else if (alignment == Right)
        x = toInt((pw - w) / c.title.x - 10);
    p.setPen(Qt::black);
    textOut(p, x, 10, title);
}

QString PrintRenderer::cellText(int row, int field) const
{
    const QVariant v = m_rows->valueAt(row, field);
    if (v.isNull()) return {};
    const store::FieldDef& def = m_rows->fieldDefs()[field];
    if (def.type == store::FieldType::Memo) return u"备注"_s;
    return store::printedText(v, def);
}

void PrintRenderer::drawPage(Canvas& c)
{
    QPainter& p = *c.painter;
    p.setFont(bodyFont());
    const int tb = m_measures.titleBlock;
    // t0 is where the title band ends and top where the table starts; without a title the table
    // starts at 15.
    const int t0 = hasTitle() ? toInt((tb - 25) / c.title.y + 10) : 0;
    const int top = hasTitle() ? toInt((tb - 25) / c.title.y + 25) : 15;
    if (c.fill) p.fillRect(0, t0, c.width, c.height - t0, Qt::white);
    // A page number out of range only clears the page.
    if (m_current < 0 || m_current >= pageCount()) return;
    // Page numbers past the table's pages are chart pages.
    const int y = m_current < m_layout.pageCount() ? drawTable(c, top) : drawChart(c, top);

    const QFont footer = footerFont();
    p.setFont(footer);
    const QString number = QString::number(m_current + 1);
    const int w = printerWidth(footer, number);
    // The page number is centred 20 units below the last drawn row.
    textOut(p, toInt(double((m_measures.pageWidth - w) / 2) / c.footer.x), toInt(y / c.body.y + top + 20),
        number);
}

int PrintRenderer::drawChart(Canvas& c, int top)
{
    // Chart runs are counted from the first page after the table's pages.
    const BarChart::Run run = m_chartRuns[m_current - m_layout.pageCount()];
    const QRectF area = chartArea();
    QPainter& p = *c.painter;
    // Laid out in printer units and drawn at the canvas's scale, as the table is.
    p.save();
    p.translate(10, top);
    p.scale(1 / c.body.x, 1 / c.body.y);
    m_chart.paint(p, area, chartDpi(), run, m_chartSlots);
    p.restore();
    return toInt(area.height());
}

int PrintRenderer::drawTable(Canvas& c, int top)
{
    QPainter& p = *c.painter;
    const PrintPage& page = m_layout.pages()[size_t(m_current)];
    const int fw = m_layout.fixedWidth();
    const int rh = m_measures.rowHeight;
    // Printer units to canvas: divided by the scale, then shifted 10 right or down to top.
    auto X = [&](int x) { return toInt(x / c.body.x + 10); };
    auto Y = [&](int y) { return toInt(y / c.body.y + top); };
    const int columns = page.columnCount;
    // Column k spans [left(k), left(k + 1)); the fixed column, when there is one, [0, fw).
    auto left = [&](int k) { return page.x[size_t(k)] + fw; };
    const int right = X(left(columns));
    const int fields = m_rows ? m_rows->fieldCount() : 0;
    QPen pen(Qt::black);
    pen.setCosmetic(true);
    p.setPen(pen);

    // Text stands clear of the rules around it; numbers end at the right rule of their column.
    auto cell = [&](int from, int to, int y, const QString& text, bool number) {
        int x = X(from + m_padX);
        // A number ends m_padX before its right rule, but never starts left of the left padding;
        // the text's width is measured in the canvas's font.
        if (number) x = std::max(x, X(to - m_padX) - toInt(p.fontMetrics().horizontalAdvance(text)));
        textOut(p, x, Y(y + m_padY), text);
    };
    auto isNumber
        = [&](int field) { return field < fields && store::isNumeric(m_rows->fieldDefs()[field].type); };

    int y = 0;
    // Heading row first; the fixed column, when there is one, repeats field 0's head on every
    // page.
    if (fixedLeft) cell(0, fw, 0, m_heads.value(0).text, false);
    for (int k = 0; k < columns; ++k)
        cell(left(k), left(k + 1), 0, m_heads.value(page.firstColumn + k).text, false);
    const int tableLeft = fixedLeft ? X(0) : X(left(0));
    if (horizontalLines) {
        p.drawLine(tableLeft, Y(0), right, Y(0));
        p.drawLine(tableLeft, Y(rh), right, Y(rh));
    }
    y += rh;

    // A field index past the dataset's fields leaves its cell blank.
    for (int r = page.firstRow; r < page.firstRow + page.rowCount; ++r) {
        if (fixedLeft && fields > 0) cell(0, fw, y, cellText(r, 0), isNumber(0));
        for (int k = 0; k < columns; ++k) {
            const int field = page.firstColumn + k;
            if (field < fields) cell(left(k), left(k + 1), y, cellText(r, field), isNumber(field));
        }
        y += rh;
        if (horizontalLines) p.drawLine(tableLeft, Y(y), right, Y(y));
    }

    if (verticalLines) {
        const int bottom = Y(y);
        if (fixedLeft) p.drawLine(X(0), Y(0), X(0), bottom);
        for (int k = 0; k <= columns; ++k)
            p.drawLine(X(left(k)), Y(0), X(left(k)), bottom);
    }

    return y;
}

bool PrintRenderer::printRange(int from, int to)
{
    // Pages are numbered from 1, and both ends are included.
    if (from <= 0 || to > pageCount() || to < from) return false;
    QPainter painter;
    if (!painter.begin(m_printer.get())) return false;
    Canvas c;
    c.painter = &painter;
    c.fill = false; // the sheet is white: nothing to clear, and every scale is 1
    c.width = m_printer->width();
    c.height = m_printer->height();
    for (int n = from; n <= to; ++n) {
        m_current = n - 1;
        drawTitle(c);
        drawPage(c);
        // A new sheet goes between pages, not after the last.
        if (n != to) m_printer->newPage();
    }
    painter.end();
    return true;
}

void PrintRenderer::saveAsPdf(const QString& fileName)
{
    const QString path = QFileInfo(fileName).absoluteFilePath();
    const QPrinter::OutputFormat format = m_printer->outputFormat();
    const QString output = m_printer->outputFileName();
    const QString staged = path + u".new"_s;
    // Puts the earlier output file name back, and the format too when that name is empty.
    auto restore = [&] {
        m_printer->setOutputFileName(output);
        if (output.isEmpty()) m_printer->setOutputFormat(format);
    };
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setOutputFileName(staged);
    bool written = false;
    try {
        // Setup and layout run again on the PDF device, since every measure comes from the
        // printer's resolution.
        pageSetup();
        layout();
        written = printRange(1, pageCount());
    } catch (...) {
        restore();
        QFile::remove(staged);
        throw;
    }
    restore();
    // Written beside the target and moved over it: a failure leaves any earlier file.
    if (!written || (QFile::exists(path) && !QFile::remove(path)) || !QFile::rename(staged, path)) {
        QFile::remove(staged);
        throw store::StoreError(u"无法写入文件 %1: 文件夹不存在、没有写入权限或文件正被其他程序打开"_s.arg(
            QFileInfo(path).fileName()));
    }
}

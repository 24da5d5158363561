/*
 * Lays out and draws a banded table report on a paged paint device. geometry turns the millimetre
 * constants and relative column widths into device units. rowHeights measures each row's wrapped
 * text, and paginate cuts the rows into pages from those heights. paint repeats all three and
 * draws page by page, so both need the same device and settings for the pages to match. Rows come
 * from a RowSource called by index each time they are measured or drawn.
 */
#include "BandedReport.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Band heights in millimetres; geometry converts them with the device's vertical resolution and
// raises some of them to fit the fonts.
constexpr double pageHeaderMm = 12;
constexpr double titleBandMm = 16;
constexpr double titleOnlyMm = 14;
constexpr double headBandMm = 7;
constexpr double footerMm = 8;
constexpr double penMm = 0.2;

} // namespace

struct BandedReport::Geometry
{
    // Device units per millimetre, the logical DPI divided by 25.4: at 600 dpi, one millimetre is
    // about 23.6 units.
    double perMm = 1;
    double width = 0;
    double height = 0;
    QList<double> x; // left edge of each column, and the right edge of the last
    double pageHeader = 0;
    double titleBand = 0;
    double groupRow = 0; // the group captions' row inside the head
    double headBand = 0; // the whole head, group row included
    double footer = 0;
    double row = 0; // rows without wrapping text
    double mm(double v) const { return v * perMm; }
};

BandedReport::BandedReport()
    : pageHeaderFont(font(u"黑体"_s, 14))
    , titleFont(font(u"黑体"_s, 16))
    , titleLineFont(font(u"黑体"_s, 10))
    , bodyFont(font(u"宋体"_s, 10))
{
}

QFont BandedReport::font(const QString& family, double points)
{
    QFont f(family);
    f.setPointSizeF(points);
    return f;
}

void BandedReport::setRows(int count, RowSource source)
{
    m_rowCount = count;
    m_source = std::move(source);
}

void BandedReport::setRows(QList<QStringList> rows)
{
    const int count = int(rows.size());
    // The lambda owns the list. A row past the end yields an empty list through value(), and paint
    // draws no cells for it.
    setRows(count, [rows = std::move(rows)](int row) { return rows.value(row); });
}

QPageLayout BandedReport::pageLayout() const
{
    return a4(orientation);
}

BandedReport::Geometry BandedReport::geometry(const QPaintDevice& device) const
{
    Geometry g;
    g.perMm = device.logicalDpiY() / 25.4;
    g.width = device.width();
    g.height = device.height();
    double total = 0;
    for (const Column& c : columns)
        total += c.width;
    double x = 0;
    // Each column gets its share of the page width: widths 10 and 30 on a 4000-unit page give
    // edges 0, 1000 and 4000. The closing edge is the page width itself.
    for (const Column& c : columns) {
        g.x.append(x);
        x += total > 0 ? c.width * g.width / total : 0;
    }
    g.x.append(g.width);

    const QFontMetricsF body(bodyFont, &device);
    const double line = body.height();
    if (!pageHeader.isEmpty())
        g.pageHeader = std::max(g.mm(pageHeaderMm), QFontMetricsF(pageHeaderFont, &device).height() * 1.6);
    if (!titleText.isEmpty() || !titleLine.isEmpty())
        g.titleBand = g.mm(titleLine.isEmpty() ? titleOnlyMm : titleBandMm);
    if (head != Head::None && !columns.isEmpty()) {
        // The head is as tall as its most-lined caption. A caption with one line break needs two
        // body lines plus 1.5 mm, but never less than 7 mm. A group row adds another band of at
        // least 7 mm.
        qsizetype lines = 1;
        for (const Column& c : columns)
            lines = std::max(lines, c.head.count(u'\n') + 1);
        g.headBand = std::max(g.mm(headBandMm), lines * line + g.mm(1.5));
        if (!groups.isEmpty()) {
            g.groupRow = std::max(g.mm(headBandMm), line + g.mm(1.5));
            g.headBand += g.groupRow;
        }
    }
    if (pageNumbers) g.footer = g.mm(footerMm);
    g.row = std::max(g.mm(rowHeightMm), line + g.mm(1));
    return g;
}

namespace {

// Breaks between words where it can, anywhere in a word longer than the line (Chinese has
// no blanks).
constexpr int wrapFlags = Qt::TextWordWrap | Qt::TextWrapAnywhere;

} // namespace

QList<double> BandedReport::rowHeights(const Geometry& g, const QPaintDevice& device) const
{
    // A text too long for its column takes more lines (a long name printed whole); a number
    // never does: it is drawn smaller instead (see paint).
    QList<double> heights;
    const QFontMetricsF metrics(bodyFont, &device);
    heights.reserve(m_rowCount);
    for (int r = 0; r < m_rowCount; ++r) {
        const QStringList texts = rowAt(r);
        double height = g.row;
        // Right-aligned columns never grow. Another column is measured wrapped only when it is
        // wrapColumn or its text overflows the padded width.
        for (int c = 0; c < std::min(int(columns.size()), int(texts.size())); ++c) {
            if (columns[c].align & Qt::AlignRight) continue;
            const double width = g.x[c + 1] - g.x[c] - g.mm(2 * paddingMm);
            if (c != wrapColumn && metrics.horizontalAdvance(texts[c]) <= width) continue;
            // Measured with the same flags paint draws with, so the height matches the drawn text;
            // the page height only bounds the rectangle.
            const QRectF needed = metrics.boundingRect(QRectF(0, 0, width, g.height), wrapFlags, texts[c]);
            height = std::max(height, needed.height() + g.mm(1));
        }
        heights.append(height);
    }
    return heights;
}

QList<BandedReport::Page> BandedReport::paginate(const QPaintDevice& device) const
{
    const Geometry g = geometry(device);
    const QList<double> heights = rowHeights(g, device);
    QList<Page> pages;
    Page page;
    // Where rows start on a page: after the page header on every page, the title band only on the
    // first, and the head according to its mode.
    auto top = [&](int index) {
        double y = g.pageHeader;
        if (index == 0) y += g.titleBand;
        if (head == Head::EveryPage || (head == Head::FirstPage && index == 0)) y += g.headBand;
        return y;
    };
    const double bottom = g.height - g.footer;
    double y = top(0);
    for (int r = 0; r < m_rowCount; ++r) {
        const double h = heights.isEmpty() ? g.row : heights[r];
        // A page takes at least one row, however tall.
        if (page.rowCount > 0 && y + h > bottom) {
            pages.append(page);
            page = Page { r, 0 };
            y = top(int(pages.size()));
        }
        ++page.rowCount;
        y += h;
    }
    // Appended even when empty, so zero rows still give one page, on which paint draws the bands.
    pages.append(page);
    return pages;
}

int BandedReport::paint(QPainter& painter, QPagedPaintDevice& device) const
{
    const Geometry g = geometry(device);
    const QList<Page> pages = paginate(device);
    // The same heights paginate used, so each page's rows are drawn at the heights they were paged
    // with.
    const QList<double> heights = rowHeights(g, device);
    const QFontMetricsF metrics(bodyFont, &device);

    QPen pen(Qt::black);
    pen.setWidthF(g.mm(penMm));
    painter.setPen(pen);

    auto cell = [&](const QRectF& frame, const QString& text, Qt::Alignment align) {
        painter.drawRect(frame);
        const QRectF inner = frame.adjusted(g.mm(paddingMm), 0, -g.mm(paddingMm), 0);
        const double needed = metrics.horizontalAdvance(text);
        if (needed <= inner.width()) {
            painter.drawText(inner, int(align | Qt::AlignVCenter), text);
        } else if (align & Qt::AlignRight) {
            // Every digit of a number is printed: in a smaller type where it does not fit.
            QFont smaller = bodyFont;
            // The point size shrinks by the width ratio: 10 pt text needing 45 units in 30 is
            // drawn at 6.67 pt, with 1 pt as the floor. The body font is restored for the next
            // cell.
            smaller.setPointSizeF(std::max(1.0, bodyFont.pointSizeF() * inner.width() / needed));
            painter.setFont(smaller);
            painter.drawText(inner, int(align | Qt::AlignVCenter), text);
            painter.setFont(bodyFont);
        } else {
            painter.drawText(inner, int(align | Qt::AlignVCenter) | wrapFlags, text);
        }
    };
    auto drawHead = [&](double y) {
        painter.setFont(bodyFont);
        const int n = int(columns.size());
        for (int c = 0; c < n; ++c) {
            const auto group = std::find_if(groups.begin(), groups.end(),
                [c](const Group& gr) { return c >= gr.first && c < gr.first + gr.count; });
            // A grouped column's own caption starts one group row lower; an ungrouped column's
            // frame spans the whole head.
            const double top = group == groups.end() ? y : y + g.groupRow;
            const QRectF frame(g.x[c], top, g.x[c + 1] - g.x[c], y + g.headBand - top);
            painter.drawRect(frame);
            painter.drawText(frame, Qt::AlignCenter, columns[c].head);
            // The group caption is drawn once, at its first column, across count columns, cut at
            // the last column.
            if (group != groups.end() && c == group->first) {
                const int last = std::min(n, group->first + group->count);
                const QRectF over(g.x[c], y, g.x[last] - g.x[c], g.groupRow);
                painter.drawRect(over);
                painter.drawText(over, Qt::AlignCenter, group->caption);
            }
        }
    };

    const int last = maxPages > 0 ? std::min(int(pages.size()), maxPages) : int(pages.size());
    for (int p = 0; p < last; ++p) {
        // The device starts on its first page. A later page that cannot be started ends the
        // drawing and returns how many pages were drawn.
        if (p > 0 && !device.newPage()) return p;
        double y = 0;
        if (!pageHeader.isEmpty()) {
            painter.setFont(pageHeaderFont);
            painter.drawText(QRectF(0, 0, g.width, g.pageHeader), Qt::AlignCenter, pageHeader);
            y += g.pageHeader;
        }
        if (p == 0 && g.titleBand > 0) {
            // With a title line, the title takes 60% of the band: a 16 mm band gives 9.6 mm to the
            // title and 6.4 mm to the line below it.
            const double titleHeight = titleLine.isEmpty() ? g.titleBand : g.titleBand * 0.6;
            painter.setFont(titleFont);
            painter.drawText(QRectF(0, y, g.width, titleHeight), Qt::AlignCenter, titleText);
            if (!titleLine.isEmpty()) {
                painter.setFont(titleLineFont);
                painter.drawText(QRectF(0, y + titleHeight, g.width, g.titleBand - titleHeight),
                    Qt::AlignLeft | Qt::AlignVCenter, titleLine);
            }
            y += g.titleBand;
        }
        if (head == Head::EveryPage || (head == Head::FirstPage && p == 0)) {
            if (g.headBand > 0) drawHead(y);
            y += g.headBand;
        }
        painter.setFont(bodyFont);
        const Page& page = pages[p];
        for (int r = page.firstRow; r < page.firstRow + page.rowCount; ++r) {
            const double h = heights.isEmpty() ? g.row : heights[r];
            const QStringList texts = rowAt(r);
            const int cells = std::min(int(columns.size()), int(texts.size()));
            for (int c = 0; c < cells; ++c)
                cell(QRectF(g.x[c], y, g.x[c + 1] - g.x[c], h), texts[c], columns[c].align);
            y += h;
        }
        if (pageNumbers) {
            painter.setFont(bodyFont);
            painter.drawText(
                QRectF(0, g.height - g.footer, g.width, g.footer), Qt::AlignCenter, QString::number(p + 1));
        }
    }
    // The number of pages drawn, capped by maxPages when that is positive.
    return last;
}

/*
 * Builds a bar chart from a query answer and lays it out in device units. The layout runs in three
 * steps. scale() fixes the fonts and the value axis from the values alone. plan() places labels,
 * plot and caption for one slot width. minimumSlot() bisects for the narrowest slot that still
 * fits. geometry() turns a plan into rectangles for a run of bars, and paint() draws them.
 * barsPerPage(), pages() and widthForAll() use the narrowest slot to split the bars over pages or
 * size one wide area.
 */
#include "BarChart.h"

#include "store/Dataset.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QFont sizedFont(const QString& family, double points, double dpi, bool bold = false)
{
    QFont font(family);
    // Pixel sizes: the drawing is laid out once in device units and may be drawn scaled.
    font.setPixelSize(std::max(1, int(std::lround(points * dpi / 72))));
    font.setBold(bold);
    return font;
}

QString grouped(double value, int decimals)
{
    // QLocale::c() omits group separators by default; clearing the options turns them on, so
    // 1234567 prints as "1,234,567".
    QLocale c = QLocale::c();
    c.setNumberOptions({});
    // -0.0 compares equal to 0, so this assignment replaces it with +0 before formatting.
    if (value == 0) value = 0; // no "-0"
    return c.toString(value, 'f', decimals);
}

// Text widths as the sum of each character's advance, every character measured once: a chart
// of thousands of bars wraps its labels many times over while its layout is sought.
class TextWidths
{
public:
    explicit TextWidths(const QFont& font)
        : m_fm(font)
    {
    }
    double of(QChar ch)
    {
        auto it = m_advance.constFind(ch.unicode());
        // A character not yet measured is measured once and cached by its UTF-16 unit.
        if (it == m_advance.constEnd()) it = m_advance.insert(ch.unicode(), m_fm.horizontalAdvance(ch));
        return *it;
    }
    double of(const QString& text)
    {
        double w = 0;
        for (const QChar ch : text)
            w += of(ch);
        return w;
    }
    double of(const QStringList& lines)
    {
        double w = 0;
        for (const QString& line : lines)
            w = std::max(w, of(line));
        return w;
    }

private:
    QFontMetricsF m_fm;
    QHash<char16_t, double> m_advance;
};

// Lines of at most `width`, broken at a blank where a line has one, else between any two
// characters; empty when a single character is wider than `width`.
QStringList wrapped(const QString& text, double width, TextWidths& widths)
{
    QStringList lines;
    QString line;
    double used = 0;
    for (const QChar ch : text) {
        // A line never starts with a blank.
        if (line.isEmpty() && ch == u' ') continue;
        const double w = widths.of(ch);
        if (used + w <= width) {
            line += ch;
            used += w;
            continue;
        }
        // A character that cannot fit even on an empty line makes the whole text unwrappable;
        // callers treat the empty result as no fit.
        if (w > width) return {};
        const qsizetype blank = line.lastIndexOf(u' ');
        const QString rest = blank > 0 ? line.mid(blank + 1) : QString();
        // The line is broken back at its last blank (not a leading one) when the word after it
        // plus this character fits on a new line. Example, five one-unit characters per line: "ab
        // cd" then 'e' gives "ab" and carries "cde".
        if (ch != u' ' && blank > 0 && widths.of(rest) + w <= width) {
            lines.append(line.left(blank));
            line = rest + ch;
        } else {
            // Otherwise the line breaks right here; a blank that caused the break is dropped
            // rather than starting the next line.
            lines.append(line.trimmed());
            line = ch == u' ' ? QString() : QString(ch);
        }
        // The width used is recomputed from the carried text, not kept as a running sum.
        used = widths.of(line);
    }
    // A trailing blank-only line is dropped, but an empty text still yields one empty line, so
    // only an oversized character gives an empty list.
    if (!line.trimmed().isEmpty() || lines.isEmpty()) lines.append(line.trimmed());
    return lines;
}

} // namespace

ChartColumns ChartColumns::of(const store::Dataset& answer, int classes)
{
    ChartColumns c;
    const QList<store::FieldDef> fields = answer.fieldDefs();
    for (int i = 0; i < int(fields.size()); ++i) {
        const bool number = store::isNumeric(fields[i].type);
        // With classes ≥ 0, the first `classes` columns name bars, even numeric ones, and later
        // numeric columns are sums. Otherwise non-numeric, non-memo columns name bars. Any other
        // column is in neither list.
        if (classes >= 0 ? i < classes : !number && fields[i].type != store::FieldType::Memo)
            c.labels.append(i);
        else if (number)
            c.values.append(i);
    }
    return c;
}

BarChart BarChart::fromAnswer(
    const store::Dataset& answer, const ChartColumns& columns, int value, const QStringList& captions)
{
    BarChart chart;
    // captions.value() gives an empty string for a position it lacks, so a missing caption just
    // leaves the heading or name blank.
    chart.heading = captions.value(value).trimmed();
    QStringList names;
    for (int c : columns.labels)
        names.append(captions.value(c).trimmed());
    chart.caption = names.join(u'、');
    const QList<store::FieldDef> fields = answer.fieldDefs();
    const int rows = answer.recordCount();
    for (int r = 0; r < rows; ++r) {
        QStringList parts;
        for (int c : columns.labels) {
            const QString text = store::printedText(answer.valueAt(r, c), fields.value(c)).trimmed();
            // Empty texts are skipped so they leave no doubled blanks in the joined label.
            if (!text.isEmpty()) parts.append(text);
        }
        QString label = parts.join(u' ');
        // With no label columns, a single row is the total and several rows are numbered from 1; a
        // row whose label texts are all empty gets the empty marker.
        if (columns.labels.isEmpty())
            label = rows == 1 ? u"合计"_s : QString::number(r + 1);
        else if (label.isEmpty())
            label = u"(空)"_s;
        chart.bars.append({ label, answer.valueAt(r, value).toDouble() });
    }
    return chart;
}

QString BarChart::valueText(double value)
{
    // Values within 1e-9 of a whole number print without decimals; the rest get two, with one
    // trailing zero chopped, so 1234.5 gives "1,234.50" and then "1,234.5".
    const bool whole = std::fabs(value - std::round(value)) < 1e-9;
    QString text = grouped(value, whole ? 0 : 2);
    if (!whole && text.endsWith(u'0')) text.chop(1);
    return text;
}

// What depends only on the values and the device: the value axis and the fonts.
struct BarChart::Scale
{
    QFont font, headingFont;
    double line = 0; // a line's height
    double pad = 0;
    double low = 0, high = 1; // the axis
    QList<double> ticks;
    QStringList tickTexts;
    double tickWidth = 0;
    double valueWidth = 0; // the widest bar value
    double labelWidth = 0; // the widest label on one line
    double headingHeight = 0;
    bool negative = false;
    std::shared_ptr<TextWidths> widths;
    // Upright lines do not depend on the slot: wrapped once for the height they are given.
    mutable QList<QStringList> upright;
    mutable double uprightLength = -1;
};

struct BarChart::Plan
{
    bool fits = false;
    LabelMode mode = LabelMode::Level;
    QList<QStringList> lines; // per bar
    double band = 0; // the labels' height
    bool values = false; // bar values drawn
    QRectF plot;
    double labelTop = 0;
    QRectF caption;
};

BarChart::Scale BarChart::scale(double dpi) const
{
    Scale s;
    s.font = sizedFont(family, points, dpi);
    s.headingFont = sizedFont(family, points * 1.25, dpi, true);
    const QFontMetricsF fm(s.font);
    s.widths = std::make_shared<TextWidths>(s.font);
    s.line = fm.height();
    s.pad = s.line * 0.3;
    // The heading takes one and a half heading-font lines, and nothing when there is no heading.
    s.headingHeight = heading.isEmpty() ? 0 : QFontMetricsF(s.headingFont).height() * 1.5;

    // Starting both ends at 0 keeps zero on the axis whatever the values are.
    double low = 0, high = 0;
    for (const ChartBar& b : bars) {
        low = std::min(low, b.value);
        high = std::max(high, b.value);
        s.valueWidth = std::max(s.valueWidth, s.widths->of(valueText(b.value)));
        s.labelWidth = std::max(s.labelWidth, s.widths->of(b.label));
    }
    s.negative = low < 0;
    // Equal ends only happen when every value is 0 or there are no bars; the axis then runs from 0
    // to 1.
    if (high == low) high = 1;
    // Steps of 1, 2 or 5 times a power of ten, about five of them.
    const double raw = (high - low) / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / power;
    // Example: values up to 1234 give raw 246.8, power 100, f 2.468 and a step of 500. The axis
    // then runs from 0 to ceil(2.468) × 500 = 1500, with ticks at 0, 500, 1000 and 1500.
    const double step = (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * power;
    // The small epsilon keeps a value lying exactly on a step from adding one more step through
    // rounding.
    const int from = int(std::floor(low / step + 1e-9));
    const int to = int(std::ceil(high / step - 1e-9));
    s.low = from * step;
    s.high = to * step;
    // Tick decimals follow the step: 0.05 gives ceil(1.30) = 2 decimals, 0.1 gives 1, and any step
    // of 1 or more gives none; the count is capped at 6.
    const int decimals = step >= 1 ? 0 : std::min(6, int(std::ceil(-std::log10(step) - 1e-9)));
    for (int k = from; k <= to; ++k) {
        s.ticks.append(k * step);
        s.tickTexts.append(grouped(k * step, decimals));
        s.tickWidth = std::max(s.tickWidth, s.widths->of(s.tickTexts.back()));
    }
    return s;
}

double BarChart::plotLeft(const Scale& s)
{
    // The tick texts sit left of the axis with one pad on each side.
    return s.tickWidth + 2 * s.pad;
}

double BarChart::plotWidth(double areaWidth, const Scale& s)
{
    // One pad is kept at the right; a narrow area gives 0, never a negative width.
    return std::max(0.0, areaWidth - plotLeft(s) - s.pad);
}

BarChart::Plan BarChart::plan(const QSizeF& area, double slotWidth, const Scale& s, bool withLines) const
{
    TextWidths& widths = *s.widths;
    // One pad of each slot stays free between neighbouring labels.
    const double room = slotWidth - s.pad;
    Plan p;
    // The most lines a label takes at this width (-1: some label does not fit), keeping the
    // lines when asked.
    auto wrapAll = [&](double width, int maxLines, QList<QStringList>* keep) {
        int most = 0;
        for (const ChartBar& b : bars) {
            QStringList lines = wrapped(b.label, width, widths);
            if (lines.isEmpty() || (maxLines > 0 && lines.size() > maxLines)) return -1;
            most = std::max(most, int(lines.size()));
            if (keep) keep->append(std::move(lines));
        }
        return most;
    };
    QList<QStringList>* keep = withLines ? &p.lines : nullptr;
    bool labelled = false;
    int most = 0;
    // The labels are tried three ways in turn: on one line when the widest one fits, wrapped to at
    // most three lines, and upright along 40% of the area's height.
    if (room > 0 && s.labelWidth <= room) {
        p.mode = LabelMode::Level;
        if (withLines)
            for (const ChartBar& b : bars)
                p.lines.append({ b.label });
        p.band = s.line;
        labelled = true;
    } else if (most = room > 0 ? wrapAll(room, 3, keep) : -1; most > 0) {
        p.mode = LabelMode::Wrapped;
        p.band = most * s.line;
        labelled = true;
    } else {
        // A failed wrapAll may already have appended some labels' lines through `keep`, so they
        // are discarded here.
        p.lines.clear();
        const double length = area.height() * 0.4;
        // The upright wrapping depends only on the length, so it is redone only when the area
        // height changes. If any label fails to wrap, the whole cache is emptied.
        if (s.uprightLength != length) {
            s.upright.clear();
            s.uprightLength = length;
            if (wrapAll(length, 0, &s.upright) < 0) s.upright.clear();
        }
        if (!s.upright.isEmpty()) {
            // Upright, reading upwards, lines side by side in the slot.
            p.mode = LabelMode::Upright;
            for (const QStringList& lines : std::as_const(s.upright)) {
                most = std::max(most, int(lines.size()));
                // Turned upright, a label's band height is the width of its longest line.
                p.band = std::max(p.band, widths.of(lines));
            }
            if (withLines) p.lines = s.upright;
            // Upright lines stand side by side, so all of them plus half a pad must fit across the
            // slot.
            labelled = most * s.line + s.pad / 2 <= slotWidth;
        } else {
            // Nothing fits: lines as wide as the slot allows, however many.
            p.mode = LabelMode::Wrapped;
            // Here `labelled` stays false, so the plan never fits. The width is at least the
            // font's widest character, and the band is at least one line.
            most = wrapAll(std::max(room, QFontMetricsF(s.font).maxWidth()), 0, keep);
            p.band = std::max(most, 1) * s.line;
        }
    }
    // Bar values are drawn only when the widest of them fits in a slot with half a pad to spare.
    p.values = s.valueWidth + s.pad / 2 <= slotWidth;

    const double captionHeight = caption.isEmpty() ? 0 : s.line * 1.5;
    // With values drawn and some bar below zero, a full line is kept under the plot for values
    // hanging under those bars; otherwise half a line holds the lowest tick text.
    const double below = p.values && s.negative ? s.line : s.line / 2; // values under bars, or a tick text
    const double left = plotLeft(s);
    const double top = s.headingHeight + s.line; // a bar's value, or the top tick's text
    // From top to bottom: heading, one line, plot, the room below it, a pad, the label band, then
    // the caption.
    const double bottom = area.height() - captionHeight - p.band - s.pad - below;
    p.plot = QRectF(left, top, plotWidth(area.width(), s), std::max(0.0, bottom - top));
    p.labelTop = bottom + below + s.pad / 2;
    p.caption = QRectF(left, area.height() - captionHeight, p.plot.width(), captionHeight);
    // A layout fits only when the labels were placed and the plot is at least three lines tall.
    p.fits = labelled && p.plot.height() >= 3 * s.line;
    return p;
}

double BarChart::minimumSlot(const QSizeF& area, const Scale& s) const
{
    // Widening a slot never makes labels take more room, so the narrowest slot that fits is
    // found by halving.
    double high = s.labelWidth + 2 * s.pad + s.line;
    if (!plan(area, high, s, false).fits) return high;
    double low = 0;
    // Bisection stops after 40 halvings or once the interval is narrower than 1% of a pad,
    // returning the fitting end.
    for (int i = 0; i < 40 && high - low > 0.01 * s.pad; ++i) {
        const double mid = (low + high) / 2;
        (plan(area, mid, s, false).fits ? high : low) = mid;
    }
    return high;
}

int BarChart::barsPerPage(const QSizeF& area, double dpi) const
{
    if (bars.isEmpty()) return 0;
    const Scale s = scale(dpi);
    // Example: a plot 1800 units wide with a smallest slot of 250 gives 7 bars per page; the
    // result is kept between 1 and the number of bars.
    const int n = int(std::floor(plotWidth(area.width(), s) / minimumSlot(area, s)));
    return std::clamp(n, 1, int(bars.size()));
}

QList<BarChart::Run> BarChart::pages(const QSizeF& area, double dpi) const
{
    QList<Run> runs;
    const int n = barsPerPage(area, dpi);
    // Example: 17 bars at 7 per page give the runs {0, 7}, {7, 7} and {14, 3}.
    for (int first = 0; n > 0 && first < bars.size(); first += n)
        runs.append({ first, std::min(n, int(bars.size()) - first) });
    return runs;
}

double BarChart::widthForAll(double height, double dpi) const
{
    const Scale s = scale(dpi);
    // A width of 1 is passed because plan() decides fitting from the slot width and the area
    // height only.
    return plotLeft(s) + s.pad + bars.size() * minimumSlot(QSizeF(1, height), s);
}

BarChart::Geometry BarChart::geometry(const QRectF& area, double dpi, Run run, int slots) const
{
    Geometry g;
    // An out-of-range run is clamped into the bars, and the slot count is at least the run's
    // length and at least 1.
    run.first = std::clamp(run.first, 0, int(bars.size()));
    run.count = std::clamp(run.count, 0, int(bars.size()) - run.first);
    slots = std::max({ slots, run.count, 1 });
    const Scale s = scale(dpi);
    g.slotWidth = plotWidth(area.width(), s) / slots;
    const Plan p = plan(area.size(), g.slotWidth, s, true);
    g.fits = p.fits;
    g.mode = p.mode;
    g.plot = p.plot.translated(area.topLeft());
    g.heading = QRectF(area.left(), area.top(), area.width(), s.headingHeight);
    g.caption = p.caption.translated(area.topLeft());
    // The axis is linear: s.low maps to the plot's bottom and s.high to its top.
    auto yOf = [&](double v) { return g.plot.bottom() - (v - s.low) / (s.high - s.low) * g.plot.height(); };
    g.zeroY = yOf(0);
    for (qsizetype k = 0; k < s.ticks.size(); ++k)
        g.ticks.append({ yOf(s.ticks[k]), s.tickTexts[k] });

    const double labelTop = area.top() + p.labelTop;
    for (int k = 0; k < run.count; ++k) {
        const ChartBar& bar = bars[run.first + k];
        const double centre = g.plot.left() + (k + 0.5) * g.slotWidth;
        // A bar is 70% of its slot, and at least one unit wide.
        const double width = std::max(g.slotWidth * 0.7, 1.0);
        const double end = yOf(bar.value);
        // Each bar spans from the zero line to its value, upwards or downwards.
        g.bars.append(QRectF(centre - width / 2, std::min(end, g.zeroY), width, std::fabs(end - g.zeroY)));

        // The plan wraps every bar, so its lines are indexed by the bar's absolute position; a
        // missing entry gives no lines.
        const QStringList& lines = p.lines.value(run.first + k);
        const double w = s.widths->of(lines);
        const double h = lines.size() * s.line;
        g.labels.append({ lines,
            p.mode == LabelMode::Upright ? QRectF(centre - h / 2, labelTop, h, w)
                                         : QRectF(centre - w / 2, labelTop, w, h) });

        const QString text = valueText(bar.value);
        g.values.append(text);
        if (p.values) {
            const double vw = s.widths->of(text);
            const QRectF& r = g.bars.back();
            // A value sits just under a bar below zero and just over any other bar.
            g.valueBoxes.append(bar.value < 0 ? QRectF(centre - vw / 2, r.bottom(), vw, s.line)
                                              : QRectF(centre - vw / 2, r.top() - s.line, vw, s.line));
        }
    }
    return g;
}

void BarChart::paint(QPainter& painter, const QRectF& area, double dpi) const
{
    paint(painter, area, dpi, { 0, int(bars.size()) });
}

void BarChart::paint(QPainter& painter, const QRectF& area, double dpi, Run run, int slots) const
{
    const Geometry g = geometry(area, dpi, run, slots);
    const Scale s = scale(dpi);
    const QFontMetricsF fm(s.font);
    // One unit of pen per 150 dpi, at least 1: at 600 dpi the pen is 4 units.
    const double penWidth = std::max(1.0, dpi / 150);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);

    if (!heading.isEmpty()) {
        painter.setFont(s.headingFont);
        painter.setPen(Qt::black);
        painter.drawText(g.heading, Qt::AlignCenter, heading);
    }

    painter.setFont(s.font);
    const double left = g.plot.left();
    for (const Tick& t : g.ticks) {
        painter.setPen(QPen(QColor(200, 200, 200), penWidth));
        painter.drawLine(QPointF(left, t.y), QPointF(g.plot.right(), t.y));
        painter.setPen(Qt::black);
        // Each tick text is right-aligned between the area's left edge and a pad short of the
        // axis, centred on its tick line.
        painter.drawText(QRectF(area.left(), t.y - s.line / 2, left - area.left() - s.pad, s.line),
            Qt::AlignRight | Qt::AlignVCenter, t.text);
    }

    painter.setPen(QPen(Qt::black, penWidth));
    for (qsizetype k = 0; k < g.bars.size(); ++k) {
        const bool below = bars[run.first + int(k)].value < 0;
        // Bars below zero are filled in a colour of their own.
        painter.setBrush(below ? QColor(196, 78, 60) : QColor(64, 110, 168));
        painter.drawRect(g.bars[k]);
    }
    painter.setBrush(Qt::NoBrush);
    // The axis and the zero line are drawn after the bars so they lie on top.
    painter.drawLine(QPointF(left, g.plot.top()), QPointF(left, g.plot.bottom()));
    painter.drawLine(QPointF(left, g.zeroY), QPointF(g.plot.right(), g.zeroY));

    // valueBoxes is empty when the values do not fit, so none are drawn; otherwise its entries
    // match `values` one for one.
    for (qsizetype k = 0; k < g.valueBoxes.size(); ++k)
        painter.drawText(g.valueBoxes[k], Qt::AlignCenter, g.values[k]);

    for (const Label& label : g.labels) {
        const QRectF& b = label.box;
        if (g.mode == LabelMode::Upright) {
            // Turned to read upwards; each line ends at the top of its box, by the axis.
            painter.save();
            painter.translate(b.left(), b.bottom());
            // After the rotation, x runs up the box from its bottom and y runs across it to the
            // right, so line i goes at i line heights with its baseline one ascent in.
            painter.rotate(-90);
            for (qsizetype i = 0; i < label.lines.size(); ++i)
                painter.drawText(QPointF(b.height() - s.widths->of(label.lines[i]), i * s.line + fm.ascent()),
                    label.lines[i]);
            painter.restore();
        } else {
            for (qsizetype i = 0; i < label.lines.size(); ++i)
                painter.drawText(QRectF(b.left(), b.top() + i * s.line, b.width(), s.line),
                    Qt::AlignHCenter | Qt::AlignTop, label.lines[i]);
        }
    }

    // The caption is drawn with whatever pen and font are current here.
    if (!caption.isEmpty()) painter.drawText(g.caption, Qt::AlignCenter, caption);
    painter.restore();
}

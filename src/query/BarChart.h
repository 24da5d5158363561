#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;

namespace store {
class Dataset;
}

// One bar: a classification value and its total.
struct ChartBar
{
    QString label;
    double value = 0;
};

// The columns of an answer a chart is made of: the label columns name a bar, the value
// columns are the sums one may choose to draw.
struct ChartColumns
{
    QList<int> labels;
    QList<int> values;

    // A statistics answer starts with its `classes` classification columns and ends with its
    // sums. For any other answer (classes < 0) the numbers are the sums and the other
    // columns name the bars.
    static ChartColumns of(const store::Dataset& answer, int classes = -1);
    bool isEmpty() const { return values.isEmpty(); }
};

// A bar chart of one sum by classification value, drawn with QPainter in a given area, so the
// query window, the print preview and the printer share one drawing. All bars share one
// value scale; bars below zero hang under the zero line. Labels that do not fit their slot
// wrap, then turn upright; when even that does not fit, the bars go on further pages.
// Sizes are in device units of `dpi` dots per inch; fonts are sized for it.
class BarChart
{
public:
    enum class LabelMode { Level, Wrapped, Upright };

    struct Label
    {
        QStringList lines;
        QRectF box; // what the text covers
    };
    struct Tick
    {
        double y = 0;
        QString text;
    };
    struct Geometry
    {
        bool fits = false; // labels and plot have room at this slot width
        LabelMode mode = LabelMode::Level;
        double slotWidth = 0;
        QRectF heading; // the sum's caption
        QRectF plot; // bars and ticks
        double zeroY = 0;
        QList<QRectF> bars; // one per drawn bar, in order
        QList<Label> labels;
        QStringList values; // each bar's value, drawn by its end when every one fits
        QList<QRectF> valueBoxes; // empty when they do not fit
        QList<Tick> ticks;
        QRectF caption; // the classification's captions, under the labels
    };
    // A run of bars on one page.
    struct Run
    {
        int first = 0;
        int count = 0;
    };

    QString heading; // the sum's caption
    QString caption; // the classification's captions
    QList<ChartBar> bars;
    QString family = QStringLiteral("宋体");
    double points = 9;

    // Bars of an answer: labels from `columns.labels` (the texts joined by a blank), values
    // from `value`; captions name the answer's columns by position.
    static BarChart fromAnswer(
        const store::Dataset& answer, const ChartColumns& columns, int value, const QStringList& captions);

    // The geometry of bars first … first + count − 1, spaced as `slots` bars would be (at
    // least count), so a short last page has bars as wide as the others.
    Geometry geometry(const QRectF& area, double dpi, Run run, int slots = 0) const;
    void paint(QPainter& painter, const QRectF& area, double dpi, Run run, int slots = 0) const;
    void paint(QPainter& painter, const QRectF& area, double dpi) const;
    // Runs of bars that fit pages of this size, all spaced alike; none without bars.
    QList<Run> pages(const QSizeF& area, double dpi) const;
    int barsPerPage(const QSizeF& area, double dpi) const;
    // The width at which every bar has room in one area of this height.
    double widthForAll(double height, double dpi) const;
    // A value as the chart writes it: grouped thousands, at most two decimals.
    static QString valueText(double value);

private:
    struct Scale;
    struct Plan;
    Scale scale(double dpi) const;
    static double plotLeft(const Scale& s);
    static double plotWidth(double areaWidth, const Scale& s);
    Plan plan(const QSizeF& area, double slotWidth, const Scale& s, bool withLines) const;
    double minimumSlot(const QSizeF& area, const Scale& s) const;
};

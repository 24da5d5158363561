/*
 * Shows one BarChart in a scroll area. Its canvas is made wide enough for every bar at the
 * viewport's height and scrolls only horizontally. The canvas keeps a reference to the view's own
 * chart, so setChart() replaces what it paints and refits the width.
 */
#include "BarChartView.h"

#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace {

class ChartCanvas : public QWidget
{
public:
    explicit ChartCanvas(const BarChart& chart, QWidget* parent)
        : QWidget(parent)
        , m_chart(chart)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (m_chart.bars.isEmpty()) return;
        // An 8-unit margin on each side; fit() adds the matching 16 units.
        m_chart.paint(p, QRectF(rect()).adjusted(8, 8, -8, -8), logicalDpiY());
    }

private:
    // The reference is to the owning view's chart, which lives as long as this child widget.
    const BarChart& m_chart;
};

} // namespace

BarChartView::BarChartView(QWidget* parent)
    : QScrollArea(parent)
{
    setWidget(new ChartCanvas(m_chart, this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackgroundRole(QPalette::Base);
}

void BarChartView::setChart(const BarChart& chart)
{
    m_chart = chart;
    fit();
    widget()->update();
}

void BarChartView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The needed width depends on the viewport height, so every resize refits the canvas.
    fit();
}

void BarChartView::fit()
{
    const QSize room = viewport()->size();
    const double dpi = logicalDpiY();
    const int wanted
        = m_chart.bars.isEmpty() ? 0 : int(std::ceil(m_chart.widthForAll(room.height() - 16, dpi))) + 16;
    // The canvas is never narrower than the viewport and always exactly as tall, so vertical
    // scrolling is never needed.
    widget()->resize(std::max(room.width(), wanted), room.height());
}

#pragma once

#include "BarChart.h"

#include <QScrollArea>

// Shows a bar chart in a window: the chart fills the view's height, and when its bars need
// more room than the view is wide, it scrolls sideways instead of crowding them.
class BarChartView : public QScrollArea
{
    Q_OBJECT

public:
    explicit BarChartView(QWidget* parent = nullptr);

    void setChart(const BarChart& chart);
    const BarChart& chart() const { return m_chart; }
    // The drawing itself, to look at in a test.
    QWidget* canvas() const { return widget(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    BarChart m_chart;
};

/*
 * Tests the bar chart made from a query answer: which answer columns name the bars and which give
 * values, how rows become labelled bars, how the bars are split into runs across pages and laid
 * out, and that painting fills each bar. The layout test calls pages(), then barsPerPage(), then
 * geometry() for each run with that slot count, and checks that every run fits inside the page.
 * Tables are made in a temporary WorkDir through the query fixture. Font substitutes are installed
 * once, before any test runs.
 */
#include "QueryFixture.h"
#include "WorkDir.h"
#include "print/Fonts.h"
#include "query/BarChart.h"
#include "store/Query.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString withoutBlanks(QString text)
{
    // Label lines are compared with every blank removed, so a wrapped label matches its source
    // whatever blanks fall at its line breaks.
    return text.remove(u' ');
}

// A4 less its margins, in dots at `dpi`.
QSizeF a4Area(double dpi)
{
    // A4 is 210 by 297 mm; 190 by 250 mm is left after the margins, converted to inches by 25.4
    // and then to dots. At 300 dpi that is about 2244 by 2953 dots.
    return { 190 / 25.4 * dpi, 250 / 25.4 * dpi };
}

} // namespace

class TestBarChart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { installFontSubstitutes(); }
    void barsFromAnAnswer();
    void columnsOfAnAnswer();
    void layout_data();
    void layout();
    void drawsItsBars();
};

void TestBarChart::barsFromAnAnswer()
{
    WorkDir dir;
    // The second row has no label in either class column, and the third has no total, so both edge
    // cases reach fromAnswer.
    fixture::makeTable(u"stat.db"_s,
        { fixture::text(u"行业代码"_s, 4), fixture::text(u"地区"_s, 6), fixture::number(u"总收入合计"_s),
            fixture::number(u"企业数合计"_s) },
        { { u"6311"_s, u"北京"_s, 300.5, 3.0 }, { QVariant(), QVariant(), -75.0, 1.0 },
            { u"6312"_s, QVariant(), QVariant(), 2.0 } });
    store::Query answer;
    answer.setSql(u"select * from \"stat.db\""_s);
    answer.open();
    // The argument 2 makes the first two columns name the bars. The two number columns after them
    // are the values.
    const ChartColumns columns = ChartColumns::of(answer, 2);
    QCOMPARE(columns.labels, QList<int>({ 0, 1 }));
    QCOMPARE(columns.values, QList<int>({ 2, 3 }));
    // The third argument, 2, picks the answer column the bars show; its heading becomes the
    // chart's heading, and the label columns' headings are joined with "、" to form the caption.
    const BarChart chart = BarChart::fromAnswer(
        answer, columns, 2, { u"行业代码"_s, u"地区"_s, u"总收入合计"_s, u"企业数合计"_s });
    QCOMPARE(chart.heading, u"总收入合计"_s);
    QCOMPARE(chart.caption, u"行业代码、地区"_s);
    QCOMPARE(chart.bars.size(), 3);
    // A bar's label joins its non-null class values with a blank, so the third row, with only a
    // code, is labelled "6312".
    QCOMPARE(chart.bars[0].label, u"6311 北京"_s);
    QCOMPARE(chart.bars[0].value, 300.5);
    QCOMPARE(chart.bars[1].label, u"(空)"_s); // a class without a value still has its bar
    QCOMPARE(chart.bars[1].value, -75.0);
    QCOMPARE(chart.bars[2].label, u"6312"_s);
    QCOMPARE(chart.bars[2].value, 0.0); // a sum over nothing
}

void TestBarChart::columnsOfAnAnswer()
{
    WorkDir dir;
    fixture::makeTable(u"stat.db"_s,
        { { u"年份"_s, store::FieldType::SmallInt, 0, 0 }, fixture::text(u"名称"_s, 20),
            fixture::number(u"收入"_s), { u"备注"_s, store::FieldType::Memo, 0, 0 } },
        { { 2012, u"甲"_s, 1.0, u"x"_s } });
    store::Query answer;
    answer.setSql(u"select * from \"stat.db\""_s);
    answer.open();
    // A statistics answer classified by a number: that number names the bars.
    const ChartColumns statistics = ChartColumns::of(answer, 1);
    QCOMPARE(statistics.labels, QList<int>({ 0 }));
    QCOMPARE(statistics.values, QList<int>({ 2 }));
    // Any other answer: texts name the bars, numbers are drawn, a memo is neither.
    const ChartColumns other = ChartColumns::of(answer);
    // Without a count of class columns, the SmallInt year counts as a number and is drawn, while
    // the memo at index 3 appears in neither list.
    QCOMPARE(other.labels, QList<int>({ 1 }));
    QCOMPARE(other.values, QList<int>({ 0, 2 }));
}

void TestBarChart::layout_data()
{
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QSizeF>("area");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("pages"); // 0: more than one

    // A screen area in dots at 96 dpi.
    const QSizeF screen(800, 420);
    const int level = int(BarChart::LabelMode::Level);
    const int wrapped = int(BarChart::LabelMode::Wrapped);
    const int upright = int(BarChart::LabelMode::Upright);
    QTest::newRow("short labels, one below zero")
        << QStringList { u"电子信息"_s, u"生物医药"_s, u"新材料"_s, u"光机电一体化"_s }
        << QList<double> { 300, 150, -75, 0 } << screen << 96.0 << level << 1;
    QTest::newRow("all below zero") << QStringList { u"甲"_s, u"乙"_s } << QList<double> { -10, -40 }
                                    << screen << 96.0 << level << 1;
    QTest::newRow("names wrap in their slot")
        << QStringList { u"高新技术产业开发区综合服务"_s, u"新材料研究开发"_s, u"电子信息技术"_s,
               u"生物医药与医疗器械"_s, u"先进制造"_s, u"新能源及节能"_s, u"资源与环境"_s, u"航空航天"_s }
        << QList<double> { 5, 4, 3, 2, 1, 6, 7, 8 } << screen << 96.0 << wrapped << 1;
    QStringList names;
    QList<double> amounts;
    for (int i = 0; i < 24; ++i) {
        names << u"第%1类高新技术产业开发区综合服务与新材料研究开发有限责任公司"_s.arg(i + 1);
        // i % 5 - 1 cycles through -1 to 3, giving -1234.5, 0, 1234.5, 2469 and 3703.5, so zero
        // and negative bars both appear among the long labels.
        amounts << (i % 5 - 1) * 1234.5;
    }
    QTest::newRow("long names turn upright") << names << amounts << a4Area(300) << 300.0 << upright << 1;
    names.clear();
    amounts.clear();
    for (int i = 0; i < 300; ++i) {
        names << u"行业%1"_s.arg(i + 1, 4, 10, QChar(u'0'));
        // i * 37 % 101 spreads over 0 to 100, and every seventh class from i = 3 on is negative,
        // so pages mix signs and include a zero bar at i = 0.
        amounts << (i % 7 == 3 ? -1.0 : 1.0) * (i * 37 % 101) * 1000;
    }
    QTest::newRow("300 classes go on pages") << names << amounts << a4Area(1200) << 1200.0 << upright << 0;
    QTest::newRow("300 classes on screen") << names << amounts << screen << 96.0 << upright << 0;
}

void TestBarChart::layout()
{
    QFETCH(QStringList, labels);
    QFETCH(QList<double>, values);
    QFETCH(QSizeF, area);
    QFETCH(double, dpi);
    QFETCH(int, mode);
    QFETCH(int, pages);

    BarChart chart;
    chart.heading = u"总收入合计"_s;
    chart.caption = u"行业"_s;
    for (qsizetype i = 0; i < labels.size(); ++i)
        chart.bars.append({ labels[i], values[i] });
    // The largest absolute value sets the scale that every bar's height is checked against below.
    double largest = 0;
    for (double v : values)
        largest = std::max(largest, std::fabs(v));

    const QList<BarChart::Run> runs = chart.pages(area, dpi);
    if (pages > 0)
        QCOMPARE(runs.size(), pages);
    else
        QVERIFY(runs.size() > 1);
    // The same slot count is given to every run's geometry, including a shorter last run.
    const int slots = chart.barsPerPage(area, dpi);
    const QRectF page(QPointF(0, 0), area);
    int next = 0;
    for (const BarChart::Run& run : runs) {
        QCOMPARE(run.first, next); // every bar once, in order
        next += run.count;
        const BarChart::Geometry g = chart.geometry(page, dpi, run, slots);
        QVERIFY(g.fits);
        QCOMPARE(int(g.mode), mode);
        QCOMPARE(g.bars.size(), run.count);
        QCOMPARE(g.labels.size(), run.count);
        QVERIFY(page.contains(g.heading));
        QVERIFY(page.contains(g.plot));
        QVERIFY(page.contains(g.caption));
        // Every bar's height stands for its value on one scale, up from zero or down from it.
        const double unit = g.plot.height() / (largest > 0 ? largest : 1);
        for (int k = 0; k < run.count; ++k) {
            const double v = values[run.first + k];
            const QRectF& bar = g.bars[k];
            // The tolerance is half the expected height plus one dot: a 100-dot bar passes
            // anywhere from 49 to 151. The exact proportions are checked by the next loop.
            QVERIFY2(std::fabs(bar.height() - std::fabs(v) * unit) <= std::fabs(v) * unit * 0.5 + 1,
                qPrintable(u"bar %1"_s.arg(run.first + k)));
            // A positive bar stands on the zero line with its bottom; a negative one hangs from it
            // by its top.
            QCOMPARE(v < 0 ? bar.top() : bar.bottom(), g.zeroY);
            QVERIFY(bar.left() >= g.plot.left() && bar.right() <= g.plot.right() + 0.5);
        }
        // Proportions exactly: heights over values agree for every pair of nonzero bars.
        for (int k = 1; k < run.count; ++k) {
            const double v0 = values[run.first], vk = values[run.first + k];
            // Ratios with a zero value or a zero height have no meaning, so those pairs are
            // skipped.
            if (v0 == 0 || vk == 0) continue;
            QVERIFY(std::fabs(g.bars[k].height() / g.bars[0].height() - std::fabs(vk / v0)) < 1e-6);
        }
        // Every label whole, inside the page, under the plot and clear of its neighbours.
        for (int k = 0; k < run.count; ++k) {
            const BarChart::Label& label = g.labels[k];
            // The joined lines must give back the whole label, so wrapping may split a name but
            // never drop characters.
            QCOMPARE(withoutBlanks(label.lines.join(QString())), withoutBlanks(labels[run.first + k]));
            QVERIFY2(page.contains(label.box), qPrintable(labels[run.first + k]));
            QVERIFY(label.box.top() > g.plot.bottom());
            QVERIFY(label.box.bottom() <= g.caption.top() + 0.5);
            if (k > 0)
                QVERIFY2(g.labels[k - 1].box.right() < label.box.left(), qPrintable(labels[run.first + k]));
        }
        // Value boxes are counted on their own, since their number need not equal the run's bar
        // count.
        for (int k = 1; k < g.valueBoxes.size(); ++k)
            QVERIFY(g.valueBoxes[k - 1].right() < g.valueBoxes[k].left());
    }
    QCOMPARE(next, labels.size());
}

void TestBarChart::drawsItsBars()
{
    BarChart chart;
    chart.heading = u"总收入合计"_s;
    chart.bars = { { u"电子信息"_s, 300 }, { u"新材料"_s, -100 } };
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRectF area(0, 0, 600, 400);
    {
        QPainter p(&image);
        chart.paint(p, area, 96);
    }
    // The run covers both bars, and no slot count is passed.
    const BarChart::Geometry g = chart.geometry(area, 96, { 0, 2 });
    // The inside of each bar is filled, above zero for the first, below it for the second.
    for (const QRectF& bar : g.bars)
        QVERIFY(image.pixel(bar.center().toPoint()) != qRgb(255, 255, 255));
    QVERIFY(g.bars[0].bottom() == g.zeroY && g.bars[1].top() == g.zeroY);
}

// QTEST_MAIN creates a GUI application object, which painting and measuring text with fonts needs.
QTEST_MAIN(TestBarChart)
#include "tst_BarChart.moc"

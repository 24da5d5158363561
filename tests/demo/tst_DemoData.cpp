/*
 * Checks DemoData, which fills kfq_1.db, kfq_2.db and kfq_5.db with generated returns. The same
 * seed must give the same rows, clean data must pass every blocking rule, planted mistakes must
 * fall one per return, and a second run must continue the numbering. Each case makes its own
 * WorkDir so that it starts from fresh tables.
 */
#include "WorkDir.h"
#include "demo/DemoData.h"
#include "shell/WorkDirSetup.h"
#include "store/Query.h"
#include "store/Table.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Renders each row as display texts joined by '|', in stored order; recNo() counts from one, hence
// the minus one.
QStringList dump(const QString& table)
{
    store::Table t;
    t.setTableName(table);
    t.open();
    QStringList rows;
    for (t.first(); !t.eof(); t.next()) {
        QStringList row;
        for (const QVariant& v : t.rowAt(t.recNo() - 1))
            row << store::displayText(v);
        rows << row.join(u'|');
    }
    return rows;
}

DemoData::Result generate(int enterprises, double mistakes, quint64 seed)
{
    DemoData::Options o;
    o.enterprises = enterprises;
    o.mistakePercent = mistakes;
    o.seed = seed;
    return DemoData(o).run();
}

} // namespace

class TestDemoData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameSeedSameRows();
    void cleanDataPassesBlockingRules();
    void mistakesAreCountedAndPlanted();
    void continuesAfterStoredReturns();
};

void TestDemoData::sameSeedSameRows()
{
    QStringList first;
    {
        WorkDir dir;
        generate(30, 10, 7);
        first = dump(u"kfq_1.db"_s) + dump(u"kfq_2.db"_s) + dump(u"kfq_5.db"_s);
    }
    WorkDir dir;
    generate(30, 10, 7);
    QCOMPARE(dump(u"kfq_1.db"_s) + dump(u"kfq_2.db"_s) + dump(u"kfq_5.db"_s), first);
    WorkDir other;
    generate(30, 10, 8);
    QVERIFY(dump(u"kfq_1.db"_s) != first.mid(0, 30));
}

void TestDemoData::cleanDataPassesBlockingRules()
{
    // Without planted mistakes every return can be stored under the entry window's rules.
    WorkDir dir;
    const DemoData::Result r = generate(300, 0, 1);
    QCOMPARE(r.enterprises, 300);
    QVERIFY(r.mistakes.isEmpty());
    const QList<QPair<QString, QString>> pairs = { { u"kfq_1.db"_s, u"kfq1_chk.db"_s },
        { u"kfq_2.db"_s, u"kfq2_chk.db"_s }, { u"kfq_5.db"_s, u"kfq5_chk.db"_s } };
    for (const auto& [table, rules] : pairs) {
        store::Table t;
        t.setTableName(rules);
        t.open();
        for (t.first(); !t.eof(); t.next()) {
            // Only rules with status 错误 block storing. field_value holds an SQL condition that
            // every row must meet, so the count of rows where it fails must be 0.
            if (t.fieldByName(u"status"_s).asString() != u"错误"_s) continue;
            const QString rule = t.fieldByName(u"field_value"_s).asString();
            store::Query q;
            q.setSql(u"select count(*) from \"%1\" where not (%2)"_s.arg(table, rule));
            q.open();
            QVERIFY2(q.value(0).toInt() == 0, qPrintable(table + u": "_s + rule));
        }
    }
}

void TestDemoData::mistakesAreCountedAndPlanted()
{
    WorkDir dir;
    const DemoData::Result r = generate(200, 10, 3);
    // 10 percent of 200 returns gives 20 mistakes.
    QCOMPARE(r.mistakes.size(), 20);
    QStringList numbers;
    for (const auto& m : r.mistakes)
        numbers << m.reportNumber;
    QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()).size(), 20); // one mistake per return
}

void TestDemoData::continuesAfterStoredReturns()
{
    WorkDir dir;
    generate(5, 0, 1);
    const DemoData::Result r = generate(5, 0, 1);
    // The first run stored 000001 to 000005, so the second run starts at 000006.
    QCOMPARE(r.firstNumber, u"000006"_s);
    QCOMPARE(r.lastNumber, u"000010"_s);
    // Names and organisation codes stay unique over both runs.
    store::Query q;
    q.setSql(u"select count(distinct qa03), count(distinct qa04) from \"kfq_1.db\""_s);
    q.open();
    QCOMPARE(q.rowAt(0), (QVariantList { 10, 10 }));
}

QTEST_GUILESS_MAIN(TestDemoData)
#include "tst_DemoData.moc"

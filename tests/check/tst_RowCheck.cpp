// One row tested with its rule table's rules, as the entry windows do right after a store
// and `velto check 2` does for the zone comprehensive return.
#include "WorkDir.h"
#include "check/CheckRun.h"
#include "check/RowCheck.h"
#include "demo/DemoInstitutions.h"
#include "demo/DemoZone.h"
#include "shell/WorkDirSetup.h"
#include "store/Query.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(DemoInstitutions::Kind)

namespace {

void table(const QString& name, const QString& definition)
{
    WorkDirSetup::createTable(TableDefinition::parse(definition, name, name));
}

const QString ruleHead = u"field\tstatus\ttext\t10\n"
                         "field\tfield_value\tmemo\n"
                         "field\tfield_text\ttext\t80\n"
                         "field\tfield_name\ttext\t80\n"
                         "rows\n"_s;

// An enterprise table with a text year, a date and amounts, a master it names, and rules
// of every shape the rule tables use.
void fixture()
{
    table(u"ent.db"_s,
        u"field\tqa01\ttext\t6\nfield\tqb04\ttext\t4\nfield\tqa12\tdate\nfield\tqc05\tfloat\n"
        "field\tqc55\tfloat\nrows\n000001\t2001\t2013-01-05\t100\t90\n"_s);
    table(u"master.db"_s, u"field\tqa01\ttext\t6\nindex\tmaster\tqa01\tunique\nrows\n000001\n"_s);
    table(u"rules.db"_s,
        ruleHead
            + u"警告\tqc55<=qc05\t主营业务收入大于总收入\tqc55\n"
              "错误\tqc05>=0\t总收入不能为负数\tqc05\n"
              // A text column against a number: compared as text, as in the table.
              "警告\tqb04<=2012\t注册时间晚于2012年\tqb04\n"
              "警告\tqa12 between '2012-01-01' and '2013-12-31'\t填报时间应在2012年至2013年之间\tqa12\n"
              "警告\tqa01 in (select qa01 from \"master.db\")\t报表编号在主表中不存在\tqa01\n"
              "警告\tnosuchfield>0\t规则写错了\tnosuchfield\n"
              "警告\t\t空规则\tqa01\n"_s);
}

QVariantList row(
    const QString& number, const QString& year, const QVariant& reported, double income, double main)
{
    return { number, year, reported, income, main };
}

QStringList messages(const QList<RowCheck::Failure>& failures)
{
    QStringList out;
    for (const RowCheck::Failure& f : failures)
        out.append(f.field + u' ' + f.message);
    return out;
}

store::TableSchema schemaOf(const QString& name)
{
    store::Table t;
    t.setTableName(name);
    t.open();
    return t.schema();
}

} // namespace

class TestRowCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rulesOnOneRow_data();
    void rulesOnOneRow();
    void statusesChosen();
    void missingRuleTable();
    void sameAsValidationRun_data();
    void sameAsValidationRun();
    void demoZoneReturnIsClean();
};

void TestRowCheck::rulesOnOneRow_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QStringList>("failures");
    const QDate day(2013, 1, 5);
    QTest::newRow("clean") << row(u"000001"_s, u"2001"_s, day, 100, 90) << QStringList();
    QTest::newRow("part above total")
        << row(u"000001"_s, u"2001"_s, day, 100, 120) << QStringList { u"qc55 主营业务收入大于总收入"_s };
    // A text year compares as text, so "999" is later than 2012, "2012" is not.
    QTest::newRow("text year") << row(u"000001"_s, u"999"_s, day, 100, 90)
                               << QStringList { u"qb04 注册时间晚于2012年"_s };
    QTest::newRow("date out of range") << row(u"000001"_s, u"2001"_s, QDate(2014, 3, 1), 100, 90)
                                       << QStringList { u"qa12 填报时间应在2012年至2013年之间"_s };
    QTest::newRow("number not in the master")
        << row(u"000009"_s, u"2001"_s, day, 100, 90) << QStringList { u"qa01 报表编号在主表中不存在"_s };
    // An empty answer fails no rule, as in the run.
    QTest::newRow("empty values") << row(u"000001"_s, QString(), QVariant(), 100, 90) << QStringList();
    QTest::newRow("several, in rule order")
        << row(u"000009"_s, u"2020"_s, QDate(2011, 1, 1), 100, 101)
        << QStringList { u"qc55 主营业务收入大于总收入"_s, u"qb04 注册时间晚于2012年"_s,
               u"qa12 填报时间应在2012年至2013年之间"_s, u"qa01 报表编号在主表中不存在"_s };
}

void TestRowCheck::rulesOnOneRow()
{
    QFETCH(QVariantList, values);
    QFETCH(QStringList, failures);
    WorkDir dir;
    fixture();
    RowCheck check(u"rules.db"_s, schemaOf(u"ent.db"_s));
    // The rule the engine rejects is left out and named; the empty one is no rule.
    QCOMPARE(check.ruleCount(), 4);
    QCOMPARE(check.skipped().size(), 1);
    QVERIFY(check.skipped().first().startsWith(u"nosuchfield>0"_s));
    QCOMPARE(messages(check.test(values)), failures);
    // Testing again gives the same answer: the row before leaves nothing behind.
    QCOMPARE(messages(check.test(values)), failures);
}

void TestRowCheck::statusesChosen()
{
    WorkDir dir;
    fixture();
    RowCheck check(u"rules.db"_s, schemaOf(u"ent.db"_s), { u"错误"_s, u"警告"_s });
    const QList<RowCheck::Failure> f = check.test(row(u"000001"_s, u"2001"_s, QDate(2013, 1, 5), -5, -6));
    QCOMPARE(messages(f), QStringList { u"qc05 总收入不能为负数"_s });
    QCOMPARE(f.first().status, u"错误"_s);
}

void TestRowCheck::missingRuleTable()
{
    WorkDir dir;
    fixture();
    QVERIFY_THROWS_EXCEPTION(store::StoreError, RowCheck(u"none.db"_s, schemaOf(u"ent.db"_s)));
}

void TestRowCheck::sameAsValidationRun_data()
{
    QTest::addColumn<DemoInstitutions::Kind>("kind");
    using K = DemoInstitutions::Kind;
    QTest::newRow("venture-investment institutions") << K::VentureFunds;
    QTest::newRow("industry bases") << K::IndustryBases;
    QTest::newRow("provincial zones") << K::ProvincialZones;
}

// Every row of a single-table kind tested alone fails exactly the rules the validation run
// reports for it: the demo's planted mistakes.
void TestRowCheck::sameAsValidationRun()
{
    QFETCH(DemoInstitutions::Kind, kind);
    WorkDir dir;
    WorkDirSetup().run();
    DemoInstitutions::Options o;
    int* counts[] = { &o.ventureFunds, &o.industryBases, &o.provincialZones };
    *counts[int(kind)] = 60;
    o.mistakePercent = 30;
    o.seed = 5;
    const DemoInstitutions::Result demo = DemoInstitutions(o).run();
    QCOMPARE(demo.mistakes.size(), 18);

    CheckRun run;
    run.prepare(DemoInstitutions::reportKind(kind));
    run.run();
    QStringList reported;
    store::Query q;
    q.setSql(u"select 编号, 字段名 from \"%1\""_s.arg(run.resultTable()));
    q.open();
    for (q.first(); !q.eof(); q.next())
        reported.append(q.value(0).toString() + u' ' + q.value(1).toString());

    store::Table t;
    t.setTableName(DemoInstitutions::tableName(kind));
    t.open();
    RowCheck check(DemoInstitutions::ruleTable(kind), t.schema(), { u"错误"_s, u"警告"_s });
    QStringList tested;
    for (t.first(); !t.eof(); t.next())
        for (const RowCheck::Failure& f : check.test(t))
            tested.append(t.fieldByName(u"code"_s).asString() + u' ' + f.field);
    reported.sort();
    tested.sort();
    QCOMPARE(tested, reported);
}

void TestRowCheck::demoZoneReturnIsClean()
{
    WorkDir dir;
    WorkDirSetup().run();
    QVERIFY(demo::writeZoneReturn(3));
    QVERIFY(!demo::writeZoneReturn(3)); // one return per zone
    store::Table t;
    t.setTableName(u"kfqzh.db"_s);
    t.open();
    QCOMPARE(t.recordCount(), 1);
    RowCheck check(u"kzh_chk.db"_s, t.schema(), { u"错误"_s, u"警告"_s });
    QVERIFY(check.skipped().isEmpty());
    QVERIFY(check.ruleCount() > 100);
    QCOMPARE(messages(check.test(t)), QStringList());
    t.edit();
    t.fieldByName(u"KB40_1"_s).setValue(t.fieldByName(u"KB40"_s).asFloat() + 1);
    t.post();
    QCOMPARE(
        messages(check.test(t)), QStringList { u"kb40_1 园区推选入选千人计划人数大于入选千人计划人数"_s });
}

QTEST_GUILESS_MAIN(TestRowCheck)
#include "tst_RowCheck.moc"

/*
 * Runs each institution return's rule table against a demo workspace, one data row per case. Every
 * row names a table, the rule table loaded for it, one field and a value. The test stores that
 * value in the table's last row and expects either a StoreError carrying the row's message or,
 * when the message is empty, the value kept. Each row builds its own WorkDir and demo
 * institutions, so no case sees another's edits.
 */
#include "WorkDir.h"
#include "demo/DemoInstitutions.h"
#include "entry/EntryOps.h"
#include "shell/WorkDirSetup.h"
#include "store/Table.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The rule tables of the institution returns as the entry windows load them:
// their "错误" rows refuse a store with the rule's message, their masks name fields of the
// table, and a made-up return without mistakes is stored under all of them.
class TestInstitutionRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blockingRules_data();
    void blockingRules();
};

void TestInstitutionRules::blockingRules_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("message"); // empty: the store goes through

    // Rows are grouped by table, each paired with its rule table. Field names are spelled as each
    // table has them, case included: CODE here, Code in the zone table, Tdf730 beside TDF7G210 in
    // the hosted enterprise table.
    const QString f = u"tzjg.db"_s, fr = u"tzjg_chk"_s;
    QTest::newRow("fund number of three digits")
        << f << fr << u"CODE"_s << QVariant(u"123"_s) << u"编号必须是4位数字"_s;
    QTest::newRow("fund number with a letter")
        << f << fr << u"CODE"_s << QVariant(u"12a4"_s) << u"编号必须是4位数字"_s;
    QTest::newRow("fund without number") << f << fr << u"CODE"_s << QVariant() << u"编号不能为空"_s;
    QTest::newRow("fund without name") << f << fr << u"KZ00"_s << QVariant(u"  "_s) << u"机构名称不能为空"_s;
    QTest::newRow("fund postal code short")
        << f << fr << u"KZ02"_s << QVariant(u"10008"_s) << u"邮政编码必须是6位数字"_s;
    QTest::newRow("fund negative capital")
        << f << fr << u"KZ10"_s << QVariant(-1.0) << u"机构注册资本不能为负数"_s;
    QTest::newRow("guidance fund code")
        << f << fr << u"KZ40"_s << QVariant(u"3"_s) << u"是否设立引导基金只能填1(是)或2(否)"_s;
    // A part above its total is only a warning: the store goes through.
    QTest::newRow("fund part above total") << f << fr << u"KZ15"_s << QVariant(1e6) << QString();

    const QString b = u"tsjd.db"_s, br = u"tsjd_chk"_s;
    // Six characters are stored here while the zone refuses a blank inside its four, so each
    // table's number rule sets its own length.
    QTest::newRow("base number of six characters")
        << b << br << u"CODE"_s << QVariant(u"123456"_s) << QString();
    QTest::newRow("base number of five")
        << b << br << u"CODE"_s << QVariant(u"12345"_s) << u"编号必须是6位数字"_s;
    QTest::newRow("base without name") << b << br << u"TDF911"_s << QVariant() << u"产业基地名称不能为空"_s;
    QTest::newRow("base negative output")
        << b << br << u"TDF9D00"_s << QVariant(-5.0) << u"工业总产值不能为负数"_s;
    // A negative net figure goes through, unlike the negative output just above, so the rule for
    // this field either does not refuse or is missing.
    QTest::newRow("base net loss") << b << br << u"TDF9D08"_s << QVariant(-5.0) << QString();

    const QString z = u"sjgxq.db"_s, zr = u"sjgxq_chk"_s;
    QTest::newRow("zone number with a blank")
        << z << zr << u"Code"_s << QVariant(u"12 4"_s) << u"编号必须是4位数字"_s;
    QTest::newRow("zone without name") << z << zr << u"Mc"_s << QVariant(u""_s) << u"高新区名称不能为空"_s;
    QTest::newRow("zone postal code")
        << z << zr << u"Yb"_s << QVariant(u"1000a1"_s) << u"邮编必须是6位数字"_s;
    QTest::newRow("zone negative staff") << z << zr << u"S12"_s << QVariant(-1.0) << u"从业人员不能为负数"_s;
    QTest::newRow("zone net loss") << z << zr << u"S07"_s << QVariant(-100.0) << QString();

    const QString i = u"fhq.db"_s, ir = u"fhq_chk"_s;
    QTest::newRow("incubator without name")
        << i << ir << u"TDF711"_s << QVariant() << u"孵化器名称不能为空"_s;
    QTest::newRow("incubator postal code")
        << i << ir << u"TDF718"_s << QVariant(u"10008"_s) << u"邮编必须是6位数字"_s;
    // A count far above the detail rows is no blocking mistake, so the store must keep 999.
    QTest::newRow("incubator count against rows") << i << ir << u"TDF7G00"_s << QVariant(999.0) << QString();
    const QString ie = u"fhqzfqy.db"_s, ier = u"fhqzfqy_chk"_s;
    QTest::newRow("hosted enterprise number of three")
        << ie << ier << u"CODE2"_s << QVariant(u"001"_s) << u"在孵企业编号必须是4位数字"_s;
    QTest::newRow("hosted enterprise without name")
        << ie << ier << u"Tdf730"_s << QVariant(u" "_s) << u"企业名称不能为空"_s;
    QTest::newRow("hosted enterprise negative income")
        << ie << ier << u"TDF7G210"_s << QVariant(-1.0) << u"在孵企业总收入不能为负数"_s;
    QTest::newRow("hosted enterprise code without dash")
        << ie << ier << u"Tdf7l108"_s << QVariant(u"123456789"_s) << QString();

    const QString p = u"dx.db"_s, pr = u"dx_chk"_s;
    QTest::newRow("park without name")
        << p << pr << u"TDF811"_s << QVariant(u""_s) << u"大学科技园全称不能为空"_s;
    QTest::newRow("park negative funds")
        << p << pr << u"TDF8A00"_s << QVariant(-3.0) << u"大学园资金总额不能为负数"_s;
    const QString pe = u"dxzfqy.db"_s, per = u"dxzfqy_chk"_s;
    // The park enterprise number must have three digits, where the hosted enterprise number above
    // must have four.
    QTest::newRow("park enterprise number of two")
        << pe << per << u"CODE2"_s << QVariant(u"01"_s) << u"企业编号必须是3位数字"_s;
    QTest::newRow("park enterprise negative staff")
        << pe << per << u"TDF8H300"_s << QVariant(-1.0) << u"在孵企业从业人员不能为负数"_s;
    const QString pp = u"dxxm.db"_s, ppr = u"dxxm_chk"_s;
    QTest::newRow("project negative grant")
        << pp << ppr << u"Tdf8q150"_s << QVariant(-10.0) << u"资助金额不能为负数"_s;
    // A kind outside the list is still stored, so whatever rule covers it does not refuse.
    QTest::newRow("project kind outside list")
        << pp << ppr << u"Tdf8q130"_s << QVariant(u"10"_s) << QString();
}

void TestInstitutionRules::blockingRules()
{
    QFETCH(QString, table);
    QFETCH(QString, rules);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, message);
    WorkDir dir;
    // The workspace is set up before DemoInstitutions fills it. With one of each institution and
    // mistakePercent 0, the made-up return breaks no rule.
    WorkDirSetup().run();
    DemoInstitutions({ .ventureFunds = 1,
                         .industryBases = 1,
                         .provincialZones = 1,
                         .universityParks = 1,
                         .incubators = 1,
                         .mistakePercent = 0 })
        .run();

    // The row's rule table is loaded for report, so the posts below are judged by those checks.
    store::Table report;
    report.setTableName(table);
    store::Table ruleTable;
    entry::loadFieldChecks(report, ruleTable, rules);
    // The made-up return passes every blocking rule, the last of its detail rows too.
    report.last();
    // Posting the untouched row first shows the demo data passes on its own, so any later refusal
    // comes only from the changed field.
    report.edit();
    report.post();
    report.edit();
    report.fieldByName(field).setValue(value);
    // An empty message means the value must be stored and read back equal, for example -5.0 for
    // TDF9D08.
    if (message.isEmpty()) {
        report.post();
        QCOMPARE(report.fieldByName(field).value(), value);
        return;
    }
    // A post that returns means the value was let through, which fails the row. When the post
    // throws, the thrown message must match the expected text exactly.
    try {
        report.post();
        QFAIL("stored");
    } catch (const store::StoreError& e) {
        QCOMPARE(e.message(), message);
    }
}

QTEST_MAIN(TestInstitutionRules)
#include "tst_InstitutionRules.moc"

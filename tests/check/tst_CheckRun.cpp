/*
 * Qt Test cases for CheckRun. Each case builds tables in a fresh WorkDir from text definitions,
 * prepares a report kind from the check_db catalogue, runs it on the reference or the fast path
 * and compares the rows written to the results table and to the sendname register. Many cases run
 * once per path through addBothPaths. The demo-data cases compare both paths on generated returns
 * and check that the shipped rules find exactly the planted mistakes; the last cases check shipped
 * tables against each other and against the report kinds.
 */
#include "WorkDir.h"
#include "check/CheckRun.h"
#include "demo/DemoData.h"
#include "demo/DemoInstitutions.h"
#include "kinds/ReportKinds.h"
#include "shell/WorkDirSetup.h"
#include "store/Query.h"
#include "store/Table.h"

#include <QMap>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

// Lets these enums be columns of QTest data tables and be read back with QFETCH.
Q_DECLARE_METATYPE(CheckRun::Path)
Q_DECLARE_METATYPE(DemoInstitutions::Kind)

namespace {

// Makes a table from its text definition (the format of data/tables).
void table(const QString& name, const QString& definition)
{
    // A definition is lines "field\tname\ttype[\tlength]", then "rows" and one tab-separated line
    // per record.
    WorkDirSetup::createTable(TableDefinition::parse(definition, name, name));
}

// Column order matters: field(0) is read as the report kind. check_name is the rule table, db_name
// the data table with a trailing quote (";" for a code-list row, a comma for a join), field_name
// the key written to 编号, check_result the results table (a code-list row's checked field), text1
// the caption or code-list message, text3 the results table's register label and Text2 the data
// table's.
const QString catalogueHead = u"field\tkind\tsmallint\n"
                              "field\tcheck_name\ttext\t20\n"
                              "field\tdb_name\ttext\t60\n"
                              "field\tfield_name\ttext\t40\n"
                              "field\tfield_name2\ttext\t80\n"
                              "field\tcheck_result\ttext\t40\n"
                              "field\ttext1\ttext\t80\n"
                              "field\ttext3\ttext\t80\n"
                              "field\tText2\ttext\t80\n"
                              "rows\n"_s;

// field_value is the condition, field_text the message and field_name the reported field; join
// rules also use link, group and disp_field.
const QString ruleHead = u"field\tstatus\ttext\t10\n"
                         "field\tfield_value\tmemo\n"
                         "field\tfield_text\ttext\t80\n"
                         "field\tfield_name\ttext\t80\n"
                         "field\tfield_mask\ttext\t30\n"
                         "field\tlink\ttext\t80\n"
                         "field\tgroup\ttext\t80\n"
                         "field\tdisp_field\ttext\t80\n"
                         "rows\n"_s;

// These are columns 0 to 5 of every row rowsOf returns; the widths of 10 and 4 are what the length
// tests measure in GBK bytes.
const QString resultHead = u"field\t编号\ttext\t10\n"
                           "field\t字段值\ttext\t10\n"
                           "field\t字段名\ttext\t10\n"
                           "field\t错误信息\ttext\t80\n"
                           "field\t状态\ttext\t4\n"
                           "field\t序号\ttext\t10\n"
                           "rows\n"_s;

// The tables every run needs, and one enterprise table with a product table beside it.
void baseFixture(const QString& catalogueRows)
{
    table(u"check_db.DB"_s, catalogueHead + catalogueRows);
    table(u"res.db"_s, resultHead);
    table(u"tmp_r.DB"_s, u"field\t编号\ttext\t10\nfield\t字段值\ttext\t10\nrows\n"_s);
    table(u"sendname.db"_s, u"field\tid\tinteger\nfield\tname\ttext\t40\nfield\ttext\ttext\t120\nrows\n"_s);
    // Against qc55<=qc05 only 000002 (120 > 100) and 000003 (60 > 50) fail; 000004 has no qb03.
    table(u"ent.db"_s,
        u"field\tqa01\ttext\t6\nfield\tqc05\tfloat\nfield\tqc55\tfloat\nfield\tqb03\ttext\t4\n"
        "field\tqa13\ttext\t40\nrows\n"
        "000001\t100\t90\t0111\tok@example.com\n"
        "000002\t100\t120\t0112\tok@example.com\n"
        "000003\t50\t60\t9999\tok@example.com\n"
        "000004\t10\t5\t\tnone\n"_s);
    // Sums of qe15 per report: 000001 gives 50 + 60 = 110, 000002 gives 10, 000003 gives -1;
    // 000004 has no product rows.
    table(u"prd.db"_s,
        u"field\tqa01\ttext\t6\nfield\tqe01\ttext\t4\nfield\tqe15\tfloat\nrows\n"
        "000001\t1\t50\n000001\t2\t60\n000002\t1\t10\n000003\t1\t-1\n"_s);
}

QList<QStringList> rowsOf(const QString& name)
{
    // Rows come in the table's record order, each value as store::displayText shows it.
    store::Table t;
    t.setTableName(name);
    t.open();
    QList<QStringList> out;
    for (int r = 0; r < t.recordCount(); ++r) {
        QStringList row;
        for (const QVariant& v : t.rowAt(r))
            row.append(store::displayText(v));
        out.append(row);
    }
    return out;
}

QStringList column(const QList<QStringList>& rows, int c)
{
    // value() gives an empty string where a row is shorter than c.
    QStringList out;
    for (const QStringList& r : rows)
        out.append(r.value(c));
    return out;
}

// Runs every rule of the kind. A run on the fast path fails the test when a catalogue row
// went the reference way instead: the fast way would then be untested.
void run(int kind, CheckRun::Path path)
{
    CheckRun check;
    check.prepare(kind);
    check.run(path);
    // pathsTaken counts catalogue rows per path for the run just made; a reference run must take
    // no row the fast way.
    const CheckRun::Paths& taken = check.pathsTaken();
    if (path == CheckRun::Path::Fast) {
        QCOMPARE(taken.reference, 0);
        QVERIFY(taken.fast > 0);
    } else {
        QCOMPARE(taken.fast, 0);
    }
}

void addBothPaths()
{
    // A test using these rows runs once per path, with the whole fixture built anew around each
    // row.
    QTest::addColumn<CheckRun::Path>("path");
    QTest::newRow("reference") << CheckRun::Path::Reference;
    QTest::newRow("fast") << CheckRun::Path::Fast;
}

// Kind 1: rule table rules.db on ent.db keyed by qa01, results into res.db with caption 企业校验; the
// last two columns label the register rows of res.db and ent.db.
const QString plainRow = u"1\trules.db\tent.db\"\tqa01\t\tres.db\t企业校验\t企业校验结果\t企业表\n"_s;

} // namespace

class TestCheckRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // init and cleanup run around every test function and every data row, so each gets a WorkDir
    // of its own.
    void init() { m_dir = std::make_unique<WorkDir>(); }
    void cleanup() { m_dir.reset(); }

    void prepareReadsFirstRowOfKind();
    void kindWithoutRowFails();
    void cleanRunLeavesOneOkRow_data() { addBothPaths(); }
    void cleanRunLeavesOneOkRow();
    void plainRulesOrderedAndNumbered_data() { addBothPaths(); }
    void plainRulesOrderedAndNumbered();
    void aggregateRulesReportGroupsWhereConditionHolds_data() { addBothPaths(); }
    void aggregateRulesReportGroupsWhereConditionHolds();
    void unnumberedQjRowsAreDropped_data() { addBothPaths(); }
    void unnumberedQjRowsAreDropped();
    void codeLists_data();
    void codeLists();
    void nationalProjectsCheckOnlyChangedOnPlainRules_data() { addBothPaths(); }
    void nationalProjectsCheckOnlyChangedOnPlainRules();
    void repeatedRunsRegisterOnce_data() { addBothPaths(); }
    void repeatedRunsRegisterOnce();
    void textsWithQuotesRun_data() { addBothPaths(); }
    void textsWithQuotesRun();
    void longValuesAreCutToTheColumn_data() { addBothPaths(); }
    void longValuesAreCutToTheColumn();
    void faultyRuleStopsWithRowsSoFar_data() { addBothPaths(); }
    void faultyRuleStopsWithRowsSoFar();
    void fallbackToReferenceIsReported_data();
    void fallbackToReferenceIsReported();
    void fastPathEqualsReferenceOnDemoData();
    void institutionsFastPathEqualsReferenceOnDemoData_data();
    void institutionsFastPathEqualsReferenceOnDemoData();
    void kindsValidatedInTurnKeepTheirOwnResults();
    void shippedLabelsFitTheResultsTable();
    void shippedCatalogueAgreesWithReportKinds();
    void shippedCodeListsAgreeWithEntryRules_data();
    void shippedCodeListsAgreeWithEntryRules();

private:
    std::unique_ptr<WorkDir> m_dir;
};

void TestCheckRun::prepareReadsFirstRowOfKind()
{
    // The kind-4 row comes first and a second kind-1 row last: prepare(1) must pick plainRow, the
    // first row of its kind, not the first of the catalogue nor the last.
    baseFixture(u"4\trules.db\tent.db\"\tqa01\t\tother.db\t别的\t别的结果\t\n"_s + plainRow
        + u"1\trules.db\tprd.db\"\tqa01\t\tnot_this.db\t不是这个\t\t\n"_s);
    CheckRun check;
    check.prepare(1);
    QCOMPARE(check.resultTable(), u"res.db"_s);
    QCOMPARE(check.caption(), u"企业校验"_s);
    QCOMPARE(check.resultText(), u"企业校验结果"_s);
    QVERIFY(check.extraColumn().isEmpty());
    QVERIFY(check.extraCondition().isEmpty());
    // Only kind 4 adds is_chge to the selected columns and to the condition; kind 1 left both
    // empty above.
    check.prepare(4);
    QCOMPARE(check.resultTable(), u"other.db"_s);
    QCOMPARE(check.extraColumn(), u",is_chge"_s);
    QCOMPARE(check.extraCondition(), u" and (is_chge=\"1\" or is_chge=\"2\")"_s);
}

void TestCheckRun::kindWithoutRowFails()
{
    baseFixture(plainRow);
    table(u"rules.db"_s, ruleHead);
    CheckRun check;
    // No catalogue row has kind 9, so there is no results table and run() throws StoreError.
    check.prepare(9);
    QVERIFY(check.resultTable().isEmpty());
    QVERIFY_THROWS_EXCEPTION(store::StoreError, check.run());
}

void TestCheckRun::cleanRunLeavesOneOkRow()
{
    QFETCH(CheckRun::Path, path);
    baseFixture(plainRow);
    // Every qc05 (100, 100, 50, 10) is at least zero, so no rule fails.
    table(u"rules.db"_s, ruleHead + u"错误\tqc05>=0\t总收入不能为负数\tqc05\n"_s);
    // A previous run's rows go first.
    store::Query q;
    // This leftover row must not survive: the count below is 1, not 2.
    q.setSql(u"insert into res.db (编号,状态) values ('x','错误')"_s);
    q.execSql();
    run(1, path);
    const QList<QStringList> rows = rowsOf(u"res.db"_s);
    QCOMPARE(rows.size(), 1);
    // With no failure the single row carries only the message and OK; key, value, field and 序号
    // stay empty.
    QCOMPARE(rows[0], (QStringList { {}, {}, {}, u"无任何错误及警告"_s, u"OK"_s, {} }));
}

void TestCheckRun::plainRulesOrderedAndNumbered()
{
    QFETCH(CheckRun::Path, path);
    baseFixture(plainRow);
    // Traced on the fixture: the warning fails 000002 and 000003; 000004 fails both errors, having
    // no qb03 and a qc55 of 5 that is not above 10/2 = 5.
    table(u"rules.db"_s,
        ruleHead
            + u"警告\tqc55<=qc05\t主营业务收入大于总收入\tqc55\n"
              "错误\tqb03 is not null\t行业代码不能为空\tqb03\n"
              "错误\tqc55>qc05/2\t主营业务收入太少\tqc55\n"_s);
    run(1, path);
    const QList<QStringList> rows = rowsOf(u"res.db"_s);
    // 状态 descending in GBK order (警告 after 错误, as the old engine sorted), then 编号;
    // rows of one record keep the order of their rules.
    QCOMPARE(column(rows, 4), (QStringList { u"警告"_s, u"警告"_s, u"错误"_s, u"错误"_s }));
    QCOMPARE(column(rows, 0), (QStringList { u"000002"_s, u"000003"_s, u"000004"_s, u"000004"_s }));
    QCOMPARE(column(rows, 2), (QStringList { u"qc55"_s, u"qc55"_s, u"qb03"_s, u"qc55"_s }));
    // The null qb03 of 000004 gives an empty 字段值.
    QCOMPARE(column(rows, 1), (QStringList { u"120"_s, u"60"_s, QString(), u"5"_s }));
    QCOMPARE(column(rows, 3).first(), u"主营业务收入大于总收入"_s);
    // 序号 follows the final order of the rows, 1 to 4.
    QCOMPARE(column(rows, 5), (QStringList { u"1"_s, u"2"_s, u"3"_s, u"4"_s }));
}

void TestCheckRun::aggregateRulesReportGroupsWhereConditionHolds()
{
    QFETCH(CheckRun::Path, path);
    // The join row's db_name lists ent.db as a and prd.db as b; its key a.qa01 becomes 编号, and its
    // results still land in res.db.
    baseFixture(plainRow + u"1\tagg.db\tent.db\" a,prd.db\" b\ta.qa01\t\t\t\t\t\n"_s);
    table(u"rules.db"_s, ruleHead);
    table(u"agg.db"_s,
        ruleHead
            + u"警告\tqe15>qc05\t产品销售收入合计大于总收入\tmax(a.qc05) qc05,sum(b.qe15) "
              u"qe15\t\ta.qa01=b.qa01\ta.qa01\tqe15\n"
              "错误\tn>1\t产品多于一个\tcount(b.qa01) n\t\ta.qa01=b.qa01\ta.qa01\tn\n"_s);
    run(1, path);
    const QList<QStringList> rows = rowsOf(u"res.db"_s);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0],
        (QStringList {
            u"000001"_s, u"110"_s, u"qe15"_s, u"产品销售收入合计大于总收入"_s, u"警告"_s, u"1"_s }));
    QCOMPARE(rows[1], (QStringList { u"000001"_s, u"2"_s, u"n"_s, u"产品多于一个"_s, u"错误"_s, u"2"_s }));
    // A join is no data table of its own: only the plain catalogue row is registered.
    QCOMPARE(rowsOf(u"sendname.db"_s).size(), 2);
}

void TestCheckRun::unnumberedQjRowsAreDropped()
{
    QFETCH(CheckRun::Path, path);
    // The first row's key is "null", so its rows carry no report number; the second uses rules2.db
    // keyed by qa01.
    baseFixture(u"1\trules.db\tent.db\"\tnull\t\tres.db\t企业校验\t\t\n"
                "1\trules2.db\tent.db\"\tqa01\t\t\t\t\t\n"_s);
    // Without a report number: qj25 and qj01 rows go, others stay; with one, qj25 stays.
    table(u"rules.db"_s,
        ruleHead
            + u"警告\tqc55<=qc05\t甲\tqj25\n"
              "警告\tqc55<=qc05\t乙\tqj01\n"
              "警告\tqc55<=qc05\t丙\tqj28\n"_s);
    table(u"rules2.db"_s, ruleHead + u"警告\tqc55<=qc05\t丁\tqj25\n"_s);
    // ent.db is redefined with one record, 000002, on which qc55 <= qc05 fails (120 > 100), so
    // every rule yields a row before any is dropped.
    table(u"ent.db"_s,
        u"field\tqa01\ttext\t6\nfield\tqc05\tfloat\nfield\tqc55\tfloat\nfield\tqj25\tfloat\n"
        "field\tqj01\tfloat\nfield\tqj28\tfloat\nrows\n000002\t100\t120\t1\t2\t3\n"_s);
    run(1, path);
    const QList<QStringList> rows = rowsOf(u"res.db"_s);
    QCOMPARE(column(rows, 3), (QStringList { u"丙"_s, u"丁"_s }));
    // 丙 sorts before 丁 because its 编号 is empty.
    QCOMPARE(column(rows, 0), (QStringList { QString(), u"000002"_s }));
}

void TestCheckRun::codeLists_data()
{
    QTest::addColumn<CheckRun::Path>("path");
    QTest::addColumn<int>("codes");
    // Codes are "c0001", "c0002", …; the data holds the first, the last and one outside.
    for (int n : { 1, 202, 203, 405 }) {
        QTest::addRow("reference %d", n) << CheckRun::Path::Reference << n;
        QTest::addRow("fast %d", n) << CheckRun::Path::Fast << n;
    }
}

void TestCheckRun::codeLists()
{
    QFETCH(CheckRun::Path, path);
    QFETCH(int, codes);
    // A code-list row: db_name ends in ";", check_name is the list table, field_name the key and
    // check_result the checked field qb03 of val.db; text1 is the message.
    baseFixture(plainRow + u"1\tcodes.db\tval.db\";\tqa01\t\tqb03\t代码不在代码表中\t\t\n"_s);
    table(u"rules.db"_s, ruleHead);
    QString list = u"field\tcode\ttext\t10\nrows\n"_s;
    for (int i = 1; i <= codes; ++i)
        list += u"c%1\n"_s.arg(i, 4, 10, QChar(u'0'));
    table(u"codes.db"_s, list);
    const QString last = u"c%1"_s.arg(codes, 4, 10, QChar(u'0'));
    table(u"val.db"_s,
        u"field\tqa01\ttext\t6\nfield\tqb03\ttext\t8\nrows\n"
        "000001\tc0001\n000002\t"_s
            + last + u"\n000003\tx9\n000004\n000005\tc0202\n000006\tc0203\n"_s);
    run(1, path);
    QStringList expected { u"000003"_s };
    // For n = 1, 000003, 000005 and 000006 fail; from 203 on only the x9 of 000003 does.
    if (codes < 202) expected.append(u"000005"_s);
    if (codes < 203) expected.append(u"000006"_s);
    const QList<QStringList> rows = rowsOf(u"res.db"_s);
    QCOMPARE(column(rows, 0), expected);
    QCOMPARE(
        rows[0], (QStringList { u"000003"_s, u"x9"_s, u"qb03"_s, u"代码不在代码表中"_s, u"错误"_s, u"1"_s }));
}

void TestCheckRun::nationalProjectsCheckOnlyChangedOnPlainRules()
{
    QFETCH(CheckRun::Path, path);
    // Kind 4 gets the is_chge column and condition; gjres.db places is_chge third, so r[2] below
    // is it and r[3] the field name.
    baseFixture(u"4\trules.db\tgj.db\"\tjb00\t\tgjres.db\t项目校验\t\t\n"
                "4\tagg.db\tgj.db\" a,gjmx.db\" b\ta.jb00\t\t\t\t\t\n"_s);
    table(u"gjres.db"_s,
        u"field\t编号\ttext\t10\nfield\t字段值\ttext\t10\nfield\tis_chge\ttext\t1\n"
        "field\t字段名\ttext\t10\nfield\t错误信息\ttext\t80\nfield\t状态\ttext\t4\n"
        "field\t序号\ttext\t10\nrows\n"_s);
    // Every amount and part is -1, so every project fails both rules; only is_chge decides which
    // rows appear.
    table(u"gj.db"_s,
        u"field\tjb00\ttext\t10\nfield\tamount\tfloat\nfield\tis_chge\ttext\t1\nrows\n"
        "p1\t-1\t1\np2\t-1\t2\np3\t-1\t0\np4\t-1\n"_s);
    table(
        u"gjmx.db"_s, u"field\tjb00\ttext\t10\nfield\tpart\tfloat\nrows\np1\t-1\np2\t-1\np3\t-1\np4\t-1\n"_s);
    table(u"rules.db"_s, ruleHead + u"错误\tamount>=0\t金额不能为负数\tamount\n"_s);
    table(u"agg.db"_s, ruleHead + u"警告\ts<0\t合计为负数\tsum(b.part) s\t\ta.jb00=b.jb00\ta.jb00\ts\n"_s);
    run(4, path);
    const QList<QStringList> rows = rowsOf(u"gjres.db"_s);
    QStringList plain, aggregate;
    for (const QStringList& r : rows)
        (r[3] == "amount"_L1 ? plain : aggregate).append(r[0] + u'/' + r[2]);
    // The plain rule reports only projects with is_chge 1 or 2; the join rule reports all four, p4
    // with an empty is_chge.
    QCOMPARE(plain, (QStringList { u"p1/1"_s, u"p2/2"_s }));
    QCOMPARE(aggregate, (QStringList { u"p1/1"_s, u"p2/2"_s, u"p3/0"_s, u"p4/"_s }));
}

void TestCheckRun::repeatedRunsRegisterOnce()
{
    QFETCH(CheckRun::Path, path);
    // Three catalogue rows: the plain ent row, prd.db through rules2.db with no results table of
    // its own, and a code list on the qb03 of ent.db.
    baseFixture(plainRow
        + u"1\trules2.db\tprd.db\"\tqa01\t\t\t\t\t产品表\n"
          "1\tcodes.db\tent.db\";\tqa01\t\tqb03\t代码错\t\t\n"_s);
    table(u"rules.db"_s, ruleHead + u"警告\tqc55<=qc05\t主营业务收入大于总收入\tqc55\n"_s);
    table(u"rules2.db"_s, ruleHead + u"错误\tqe15>=0\t销售收入不能为负数\tqe15\n"_s);
    // The only code is 0111: 000002 (0112) and 000003 (9999) fail, 000004 has none.
    table(u"codes.db"_s, u"field\tcode\ttext\t4\nrows\n0111\n"_s);
    CheckRun check;
    check.prepare(1);
    for (int i = 0; i < 3; ++i) {
        check.run(path);
        // Each run counts its own catalogue rows: three on the reference path every time, not a
        // running sum.
        QCOMPARE(check.pathsTaken().reference, path == CheckRun::Path::Fast ? 0 : 3);
    }
    QList<QStringList> registered = rowsOf(u"sendname.db"_s);
    std::sort(registered.begin(), registered.end());
    // Three runs, one register row per table: ent.db appears once though two catalogue rows read
    // it.
    QCOMPARE(registered,
        (QList<QStringList> { { u"1"_s, u"res.db"_s, u"企业校验结果"_s },
            { u"2"_s, u"ent.db"_s, u"企业表"_s }, { u"2"_s, u"prd.db"_s, u"产品表"_s } }));
    // One run's rows, not three runs' worth: 2 from rules.db, 1 from prd.db (000003 with qe15 -1)
    // and 2 from the code list.
    QCOMPARE(rowsOf(u"res.db"_s).size(), 5);
}

void TestCheckRun::textsWithQuotesRun()
{
    QFETCH(CheckRun::Path, path);
    // Apostrophes in the caption, result label, table label, message, status and a code must reach
    // the tables unchanged.
    baseFixture(u"1\trules.db\tent.db\"\tqa01\t\tres.db\t企业'校验\t结果 'a'\t企业's表\n"
                "1\tcodes.db\tent.db\";\tqa01\t\tqb03\t代码'错\t\t\n"_s);
    table(u"rules.db"_s, ruleHead + u"W'\tqc55<=qc05\t主营业务收入'大于'总收入\tqc55\n"_s);
    // "0'12" matches no qb03, so the code list still fails 000002 and 000003.
    table(u"codes.db"_s, u"field\tcode\ttext\t4\nrows\n0111\n0'12\n"_s);
    run(1, path);
    const QList<QStringList> rows = rowsOf(u"res.db"_s);
    QCOMPARE(column(rows, 3),
        (QStringList {
            u"代码'错"_s, u"代码'错"_s, u"主营业务收入'大于'总收入"_s, u"主营业务收入'大于'总收入"_s }));
    // W' follows 错误 because the order is descending and an ASCII byte is below any GBK lead byte.
    QCOMPARE(column(rows, 4), (QStringList { u"错误"_s, u"错误"_s, u"W'"_s, u"W'"_s }));
    QList<QStringList> registered = rowsOf(u"sendname.db"_s);
    std::sort(registered.begin(), registered.end());
    QCOMPARE(registered,
        (QList<QStringList> {
            { u"1"_s, u"res.db"_s, u"结果 'a'"_s }, { u"2"_s, u"ent.db"_s, u"企业's表"_s } }));
}

void TestCheckRun::longValuesAreCutToTheColumn()
{
    QFETCH(CheckRun::Path, path);
    baseFixture(plainRow);
    // Both rules fail 000001: its qa13 holds no "@", and 10 is not above 20.
    table(u"rules.db"_s,
        ruleHead
            + u"警告\tqa13 like '%@%'\tE-mail地址格式不正确\tqa13\n"
              "警告\tqc05>20\t总收入太少\t'总收入合计'||qa01\n"_s);
    table(u"ent.db"_s,
        u"field\tqa01\ttext\t6\nfield\tqc05\tfloat\nfield\tqa13\ttext\t40\nrows\n"
        "000001\t10\tzhang.san.example.com\n"_s);
    run(1, path);
    const QList<QStringList> rows = rowsOf(u"res.db"_s);
    QCOMPARE(rows.size(), 2);
    // zhang.san.example.com keeps its first 10 bytes. In the second row 字段名 keeps the label's
    // text: the quote (1 byte) and four characters (8) make 9, and a fifth character would need
    // 11.
    QCOMPARE(rows[0].mid(0, 3), (QStringList { u"000001"_s, u"zhang.san."_s, u"qa13"_s }));
    // Ten GBK bytes: five Chinese characters.
    QCOMPARE(rows[1].mid(0, 3), (QStringList { u"000001"_s, u"总收入合计"_s, u"'总收入合"_s }));
}

void TestCheckRun::faultyRuleStopsWithRowsSoFar()
{
    QFETCH(CheckRun::Path, path);
    baseFixture(plainRow);
    // The second rule names a field ent.db lacks, so run() throws there and the third rule never
    // runs.
    table(u"rules.db"_s,
        ruleHead
            + u"警告\tqc55<=qc05\t主营业务收入大于总收入\tqc55\n"
              "警告\tno_such_field>0\t坏规则\tqc55\n"
              "警告\tqc05>1000\t不会到这里\tqc05\n"_s);
    CheckRun check;
    check.prepare(1);
    QVERIFY_THROWS_EXCEPTION(store::StoreError, check.run(path));
    const QList<QStringList> rows = rowsOf(u"res.db"_s);
    // Only the first rule's rows remain; the failing run does not take them back.
    QCOMPARE(column(rows, 0), (QStringList { u"000002"_s, u"000003"_s }));
    QCOMPARE(column(rows, 2), (QStringList { u"qc55"_s, u"qc55"_s }));
}

void TestCheckRun::fallbackToReferenceIsReported_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<int>("fast");
    QTest::addColumn<int>("reference");
    // A failing rule without a status keeps its rows unlabelled only the reference way.
    const QString unlabelled = u"1\trules2.db\tent.db\"\tqa01\t\tres.db\t企业校验\t企业校验结果\t企业表\n"_s;
    // Expected counts of the fast run: plainRow goes the fast way, the unlabelled row the
    // reference way.
    QTest::newRow("every row") << unlabelled << 0 << 1;
    QTest::newRow("one row of two") << plainRow + unlabelled << 1 << 1;
}

// A run asked to take the fast path says which catalogue rows it could not take that way,
// and gives the reference path's rows all the same.
void TestCheckRun::fallbackToReferenceIsReported()
{
    QFETCH(QString, catalogue);
    QFETCH(int, fast);
    QFETCH(int, reference);
    baseFixture(catalogue);
    table(u"rules.db"_s, ruleHead + u"警告\tqc55<=qc05\t主营业务收入大于总收入\tqc55\n"_s);
    // qc05 >= 60 fails 000003 (50) and 000004 (10).
    table(u"rules2.db"_s, ruleHead + u"\tqc05>=60\t总收入太少\tqc05\n"_s);
    CheckRun check;
    check.prepare(1);
    // The reference run's rows are what the fast run must reproduce, row for row.
    check.run(CheckRun::Path::Reference);
    QCOMPARE(check.pathsTaken().fast, 0);
    const QList<QStringList> expected = rowsOf(u"res.db"_s);
    check.run(CheckRun::Path::Fast);
    QCOMPARE(check.pathsTaken().fast, fast);
    QCOMPARE(check.pathsTaken().reference, reference);
    QCOMPARE(rowsOf(u"res.db"_s), expected);
}

void TestCheckRun::fastPathEqualsReferenceOnDemoData()
{
    DemoData::Options options;
    options.enterprises = 600;
    options.mistakePercent = 20;
    options.seed = 7;
    // 600 enterprises, mistakes planted in 20 percent, fixed seed 7, so both paths read the same
    // data.
    const DemoData::Result demo = DemoData(options).run();

    run(1, CheckRun::Path::Reference);
    const QList<QStringList> reference = rowsOf(u"kfq_r.db"_s);
    QList<QStringList> referenceRegister = rowsOf(u"sendname.db"_s);
    run(1, CheckRun::Path::Fast);
    const QList<QStringList> fast = rowsOf(u"kfq_r.db"_s);
    QCOMPARE(fast.size(), reference.size());
    // Results are compared in order; the registers are compared only after sorting.
    for (qsizetype i = 0; i < fast.size(); ++i)
        QCOMPARE(fast[i], reference[i]);
    QList<QStringList> fastRegister = rowsOf(u"sendname.db"_s);
    std::sort(referenceRegister.begin(), referenceRegister.end());
    std::sort(fastRegister.begin(), fastRegister.end());
    QCOMPARE(fastRegister, referenceRegister);

    // The shipped rules find the planted mistakes and nothing else.
    QStringList planted, found;
    for (const DemoData::PlantedMistake& m : demo.mistakes)
        planted.append(m.reportNumber + u' ' + m.field);
    // The product and project numbers stand between the value and the field name.
    for (const QStringList& r : fast)
        found.append(r[0] + u' ' + r[4]);
    planted.sort();
    found.sort();
    // Equality means each planted mistake gives exactly one row and no other row exists.
    QCOMPARE(found, planted);
}

void TestCheckRun::institutionsFastPathEqualsReferenceOnDemoData_data()
{
    QTest::addColumn<DemoInstitutions::Kind>("kind");
    QTest::addColumn<int>("returns");
    QTest::addColumn<int>("mistakes"); // planted, in percent of the returns
    QTest::addColumn<QString>("results");
    QTest::addColumn<QStringList>("dataTables");
    using K = DemoInstitutions::Kind;
    // Mistake counts per row: 150 × 20% = 30, 40 × 75% = 30 and 120 × 50% = 60.
    QTest::newRow("venture-investment institutions")
        << K::VentureFunds << 150 << 20 << u"tzjg_r.db"_s << QStringList { u"tzjg.db"_s };
    QTest::newRow("industry bases") << K::IndustryBases << 150 << 20 << u"tsjd_r.db"_s
                                    << QStringList { u"tsjd.db"_s };
    QTest::newRow("provincial zones")
        << K::ProvincialZones << 150 << 20 << u"sjgxq_r.db"_s << QStringList { u"sjgxq.db"_s };
    // Enough mistakes that each rule table gets some: master, enterprise and project rows, and
    // the aggregate rules across master and enterprises.
    QTest::newRow("university science parks") << K::UniversityParks << 40 << 75 << u"dx_r.db"_s
                                              << QStringList { u"dx.db"_s, u"dxxm.db"_s, u"dxzfqy.db"_s };
    QTest::newRow("incubators") << K::Incubators << 120 << 50 << u"fhq_r.db"_s
                                << QStringList { u"fhq.db"_s, u"fhqzfqy.db"_s };
}

// The institution returns: both paths give the same rows, the shipped rules find the
// planted mistakes and nothing else (an enterprise's with its number), and the run
// registers the kind's tables.
void TestCheckRun::institutionsFastPathEqualsReferenceOnDemoData()
{
    QFETCH(DemoInstitutions::Kind, kind);
    QFETCH(int, returns);
    QFETCH(int, mistakes);
    QFETCH(QString, results);
    QFETCH(QStringList, dataTables);
    DemoInstitutions::Options options;
    // Indexed by int(kind), so the array must list the counts in the enum's order.
    int* counts[] = { &options.ventureFunds, &options.industryBases, &options.provincialZones,
        &options.universityParks, &options.incubators };
    *counts[int(kind)] = returns;
    options.mistakePercent = mistakes;
    options.seed = 11;
    const DemoInstitutions::Result demo = DemoInstitutions(options).run();
    const int code = DemoInstitutions::reportKind(kind);

    CheckRun check;
    check.prepare(code);
    QCOMPARE(check.resultTable(), results);
    check.run(CheckRun::Path::Reference);
    const QList<QStringList> reference = rowsOf(results);
    check.run(CheckRun::Path::Fast);
    // Every catalogue row of these kinds must go the fast way.
    QCOMPARE(check.pathsTaken().reference, 0);
    const QList<QStringList> fast = rowsOf(results);
    QCOMPARE(fast, reference);

    // Only enterprise failures carry the enterprise's number; a project's opens the master.
    const QStringList enterpriseRules = { u"dxzfqy_chk.db"_s, u"fhqzfqy_chk.db"_s };
    QStringList planted, found;
    QSet<QString> ruleTables;
    for (const DemoInstitutions::PlantedMistake& m : demo.mistakes)
        ruleTables.insert(m.ruleTable);
    const QStringList allRuleTables = DemoInstitutions::ruleTables(kind);
    // Each rule table of the kind got at least one planted mistake, so both paths were compared on
    // each.
    QCOMPARE(ruleTables, QSet<QString>(allRuleTables.begin(), allRuleTables.end()));
    for (const DemoInstitutions::PlantedMistake& m : demo.mistakes)
        planted.append(m.reportNumber + u' ' + (enterpriseRules.contains(m.ruleTable) ? m.row : QString())
            + u' ' + m.field);
    store::Table failures;
    failures.setTableName(results);
    failures.open();
    // The results table has code2 exactly when the kind has detail tables; only then is its value
    // compared.
    const bool secondKey = failures.fieldIndex(u"code2"_s) >= 0;
    QCOMPARE(secondKey, !DemoInstitutions::detailTables(kind).isEmpty());
    for (failures.first(); !failures.eof(); failures.next())
        found.append(failures.fieldByName(u"编号"_s).asString() + u' '
            + (secondKey ? failures.fieldByName(u"code2"_s).asString() : QString()) + u' '
            + failures.fieldByName(u"字段名"_s).asString());
    failures.close();
    planted.sort();
    found.sort();
    // lround of returns × percent / 100, e.g. 120 × 50 / 100 = 60.
    QCOMPARE(planted.size(), int(std::lround(returns * mistakes / 100.0)));
    QCOMPARE(found, planted);

    QStringList registered;
    for (const QStringList& r : rowsOf(u"sendname.db"_s))
        registered.append(r[0] + u' ' + r[1]);
    registered.sort();
    // One register row for the results table (1) and one per data table (2).
    QStringList expected = { u"1 "_s + results };
    for (const QString& t : dataTables)
        expected.append(u"2 "_s + t);
    QCOMPARE(registered, expected);
}

// A kind's results window, printout and double click read its results table: a run of
// another kind must leave it as it was.
void TestCheckRun::kindsValidatedInTurnKeepTheirOwnResults()
{
    using K = DemoInstitutions::Kind;
    // 40 venture-fund and 40 provincial-zone returns, a quarter of them with a planted mistake,
    // seed 5.
    const DemoInstitutions::Result demo
        = DemoInstitutions({ .ventureFunds = 40, .provincialZones = 40, .mistakePercent = 25, .seed = 5 })
              .run();
    auto planted = [&demo](K kind) {
        QStringList numbers;
        for (const DemoInstitutions::PlantedMistake& m : demo.mistakes)
            if (m.kind == kind) numbers.append(m.reportNumber);
        numbers.sort();
        return numbers;
    };
    auto failing = [](const QString& results) {
        QStringList numbers = column(rowsOf(results), 0);
        numbers.sort();
        return numbers;
    };
    QMap<int, QString> tables;
    QMap<int, QList<QStringList>> rows;
    // Venture funds run again after provincial zones; each run must leave every other kind's
    // results as they were recorded.
    for (K kind : { K::VentureFunds, K::ProvincialZones, K::VentureFunds }) {
        const int code = DemoInstitutions::reportKind(kind);
        CheckRun check;
        check.prepare(code);
        check.run(CheckRun::Path::Fast);
        tables[code] = check.resultTable();
        QCOMPARE(failing(check.resultTable()), planted(kind));
        rows[code] = rowsOf(check.resultTable());
        // Checks every kind recorded so far, the one just run included.
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            QCOMPARE(rowsOf(tables[it.key()]), it.value());
    }
    QCOMPARE(tables.size(), 2);
    // Two distinct tables, whatever the letter case of their names.
    QVERIFY(tables.first().compare(tables.last(), Qt::CaseInsensitive) != 0);

    // Each kind's printable results item is its own table.
    for (const QStringList& item : rowsOf(u"rept_db.db"_s)) {
        // item[1] names the table and item[2] the kind code; only _r.db items are results.
        if (!item[1].endsWith(u"_r.db"_s, Qt::CaseInsensitive)) continue;
        const ReportKindInfo* kind = reportKindOf(item[2].toInt());
        QVERIFY2(kind && kind->resultTable.compare(item[1], Qt::CaseInsensitive) == 0, qPrintable(item[0]));
    }
}

// A label longer than its column of the results table would be cut in every result.
void TestCheckRun::shippedLabelsFitTheResultsTable()
{
    WorkDirSetup().run();
    store::Table catalogue;
    catalogue.setTableName(u"check_db.DB"_s);
    catalogue.open();
    QVERIFY(!catalogue.isEmpty());
    for (catalogue.first(); !catalogue.eof(); catalogue.next()) {
        const QString ruleTable = catalogue.fieldByName(u"check_name"_s).asString();
        // A code-list row's db_name ends in ";", a join row's holds a comma.
        const bool codeList = catalogue.fieldByName(u"db_name"_s).asString().endsWith(u';');
        const bool aggregate = catalogue.fieldByName(u"db_name"_s).asString().contains(u',');
        if (codeList) {
            // A code list's checked field is written as 字段名 (10 bytes) and its text1 as the
            // message (80 bytes).
            QVERIFY2(store::gbkLength(catalogue.fieldByName(u"check_result"_s).asString()) <= 10,
                qPrintable(ruleTable));
            QVERIFY2(
                store::gbkLength(catalogue.fieldByName(u"text1"_s).asString()) <= 80, qPrintable(ruleTable));
            continue;
        }
        store::Table rules;
        rules.setTableName(ruleTable);
        rules.open();
        for (rules.first(); !rules.eof(); rules.next()) {
            // Join rules report disp_field, plain rules field_name; both go into 字段名.
            const QString label = rules.fieldByName(aggregate ? u"disp_field"_s : u"field_name"_s).asString();
            const QString where = ruleTable + u": "_s + label;
            QVERIFY2(store::gbkLength(label) <= 10, qPrintable(where));
            QVERIFY2(
                store::gbkLength(rules.fieldByName(u"field_text"_s).asString()) <= 80, qPrintable(where));
            // 状态 holds 4 GBK bytes, two Chinese characters.
            QVERIFY2(store::gbkLength(rules.fieldByName(u"status"_s).asString()) <= 4, qPrintable(where));
        }
    }
}

// The entry windows clear the registrations the run writes: both must name the same
// results table and data tables, or the register would list changed tables as validated.
void TestCheckRun::shippedCatalogueAgreesWithReportKinds()
{
    WorkDirSetup().run();
    QSet<int> validated;
    for (const ReportKindInfo& kind : reportKinds()) {
        CheckRun check;
        check.prepare(kind.code);
        // An empty results table means the catalogue has no row for that kind.
        if (check.resultTable().isEmpty()) continue; // not validated
        validated.insert(kind.code);
        const QString where = QString::number(kind.code);
        QVERIFY2(check.resultTable().compare(kind.resultTable, Qt::CaseInsensitive) == 0, qPrintable(where));
        // The marker SQL must name the results table and, below, every plain data table of the
        // kind.
        QVERIFY2(kind.sentMarkerSql().contains(u"name='"_s + kind.resultTable + u'\''), qPrintable(where));
        store::Table catalogue;
        catalogue.setTableName(u"check_db.DB"_s);
        catalogue.open();
        for (catalogue.first(); !catalogue.eof(); catalogue.next()) {
            const QString db = catalogue.fieldByName(u"db_name"_s).asString();
            if (catalogue.field(0).asInteger() != kind.code || db.contains(u',') || db.endsWith(u';'))
                continue;
            // chopped(1) drops the trailing quote, so kfq_1.db" becomes kfq_1.db.
            const QString table = db.chopped(1);
            QVERIFY2(
                kind.sentMarkerSql().contains(u"name='"_s + table + u'\''), qPrintable(where + u' ' + table));
        }
    }
    // Without these the test would pass on a catalogue that validates nothing.
    for (int code : { 1, 3, 6, 10, 11 })
        QVERIFY(validated.contains(code));
}

void TestCheckRun::shippedCodeListsAgreeWithEntryRules_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("zone enterprises") << 1;
    QTest::newRow("out-of-zone enterprises") << 3;
}

// The entry window blocks a wrong code with its rule in kfq1_chk.db; the validation run
// checks that field through a code-list table instead, and takes every other rule of
// kfq1_chk.db from its own rule table. Both must allow the same codes and hold the same
// other rules, or the window and the run would judge a return differently.
void TestCheckRun::shippedCodeListsAgreeWithEntryRules()
{
    QFETCH(int, kind);
    WorkDirSetup().run();
    QString validationRules;
    QHash<QString, QString> codeLists; // checked field -> its code-list table
    store::Table catalogue;
    catalogue.setTableName(u"check_db.DB"_s);
    catalogue.open();
    for (catalogue.first(); !catalogue.eof(); catalogue.next()) {
        if (catalogue.field(0).asInteger() != kind) continue;
        const QString db = catalogue.fieldByName(u"db_name"_s).asString();
        // The exact db_name picks the plain row on kfq_1.db; with ";" it picks the code-list rows,
        // keyed by their checked field in lower case.
        if (db == u"kfq_1.db\""_s) validationRules = catalogue.fieldByName(u"check_name"_s).asString();
        if (db == u"kfq_1.db\";"_s)
            codeLists.insert(catalogue.fieldByName(u"check_result"_s).asString().toLower(),
                catalogue.fieldByName(u"check_name"_s).asString());
    }
    QVERIFY(!validationRules.isEmpty());
    // The run must use a rule table of its own, not the entry window's.
    QVERIFY(validationRules.compare(u"kfq1_chk.db"_s, Qt::CaseInsensitive) != 0);

    auto codesOf = [](const QString& name) {
        QStringList codes;
        for (const QStringList& r : rowsOf(name))
            codes.append(r[0]);
        return codes;
    };
    // For a condition such as x in ('01','02'), group 1 is x and group 2 is '01','02', whose
    // quoted parts give the codes 01 and 02.
    static const QRegularExpression codeRule(u"^(\\w+) in \\(((?:'[^']*',?)+)\\)$"_s);
    static const QRegularExpression quoted(u"'([^']*)'"_s);
    QList<QStringList> expected;
    QSet<QString> listed;
    for (const QStringList& r : rowsOf(u"kfq1_chk.db"_s)) {
        const QRegularExpressionMatch m = codeRule.match(r[1]);
        if (m.hasMatch() && codeLists.contains(m.captured(1).toLower())) {
            QCOMPARE(r[0], u"错误"_s); // still blocks at entry
            QStringList codes;
            for (auto it = quoted.globalMatch(m.captured(2)); it.hasNext();)
                codes.append(it.next().captured(1));
            // The list table must hold the same codes in the same order.
            QCOMPARE(codesOf(codeLists.value(m.captured(1).toLower())), codes);
            listed.insert(m.captured(1).toLower());
            continue;
        }
        // Every other entry rule must appear unchanged, in the same order, in the validation rule
        // table.
        expected.append(r);
    }
    QCOMPARE(rowsOf(validationRules), expected);
    // Every short code list shown beside an enterprise field has its table.
    for (const char* field : { "qb101", "qb101_1", "qb04_1", "qb07", "qb09", "qb11", "qb19", "qb14", "qb15",
             "qb18", "qc70", "qc71", "qd19", "qd22", "qj88_1", "qj88_2", "qj88_3", "qj88_4", "qj88_5" })
        QVERIFY2(listed.contains(QString::fromLatin1(field)), field);
}

// QTEST_GUILESS_MAIN starts a QCoreApplication, so nothing in these tests may need widgets.
QTEST_GUILESS_MAIN(TestCheckRun)
#include "tst_CheckRun.moc"

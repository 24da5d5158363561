/*
 * Tests check how the query module turns a field dictionary and the user's choices into SQL. They
 * cover table quoting, the sorting of dictionary rows into condition, sum and class lists, the
 * builder's query and statistics statements as lists of lines, resolving named choices, headings,
 * and reading the catalogue and dictionaries. Pure-text cases compare the builder's lines one by
 * one. The mixed-statistics cases build small tables in a WorkDir, run the built statement and a
 * hand-written one, and compare their sorted rows. The helpers at the top fix the row order of
 * each dictionary, and the cases pick fields by position in that order, so reordering a helper's
 * rows changes the meaning of every index.
 */
#include "QueryFixture.h"
#include "WorkDir.h"
#include "demo/DemoData.h"
#include "demo/DemoInstitutions.h"
#include "query/QueryFields.h"
#include "query/QueryStatementBuilder.h"
#include "shell/WorkDirSetup.h"
#include "store/Query.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A dictionary from its rows: db_name, field_name, field_type, field_text.
QueryFields dictionary(const QList<QStringList>& rows)
{
    // Each row is given as db_name, field_name, field_type, field_text and is reordered into
    // caption, name, type, table. The db_name goes through tableReference, so "kfq_1.db a" is
    // stored as the quoted reference the builder prints and compares. A row with fewer than four
    // entries would index out of range.
    QueryFields f;
    for (const QStringList& r : rows)
        f.append({ r[3], r[1], r[2], tableReference(r[0]) });
    return f;
}

// The dictionary of the worked example: three fields of kfq_1.db, two of kfq_2.db.
QueryFields exampleFields()
{
    // The order fixes the indices used below. As condition fields, 0 is 报表编号, 1 企业详细名称, 3 总收入 and
    // 4 产品名称. The two N fields become statistics 0 and 1, and the four C fields become classes 0
    // to 3.
    return dictionary({
        { u"kfq_1.db a"_s, u"a.QA01"_s, u"C"_s, u"报表编号"_s },
        { u"kfq_1.db a"_s, u"a.QA04"_s, u"C"_s, u"企业详细名称"_s },
        { u"kfq_1.db a"_s, u"a.QB03"_s, u"C"_s, u"行业代码"_s },
        { u"kfq_1.db a"_s, u"a.QC05"_s, u"N"_s, u"总收入"_s },
        { u"kfq_2.db b"_s, u"b.QE02"_s, u"C"_s, u"产品名称"_s },
        { u"kfq_2.db b"_s, u"b.QE14"_s, u"N"_s, u"全年产品产值"_s },
    });
}

// A dictionary of one table without aliases, as the national-project kind has.
QueryFields singleTableFields()
{
    // Names carry no alias prefix and the reference has no alias, so a statement built on these
    // fields has no join line and no "x." qualifiers.
    QueryFields f;
    f.append({ u"项目编号"_s, u"JB00"_s, u"C"_s, tableReference(u"gjxm.db"_s) });
    f.append({ u"项目名称"_s, u"JB01"_s, u"C"_s, tableReference(u"gjxm.db"_s) });
    f.append({ u"项目经费"_s, u"JB10"_s, u"N"_s, tableReference(u"gjxm.db"_s) });
    return f;
}

// An empty table means the condition brings no table into the from clause (see the "typed
// condition without a table" row).
QueryCondition cond(const QString& text, const QString& table)
{
    return { text, table };
}

// Returns, their products and their projects: 000001 has three products and three projects,
// 000002 products only, 000003 one of each, 000004 no industry and two identical product
// rows (both count), 000005 nothing attached.
void makeEnterpriseTables()
{
    using fixture::number;
    using fixture::text;
    // Qa_one is 1 on every return, so summing it counts returns. QB03 of 000004 is a null
    // QVariant, so that return falls into a null industry group.
    fixture::makeTable(u"kfq_1.db"_s,
        { text(u"QA01"_s, 6), text(u"QB03"_s, 4), number(u"QC05"_s), number(u"Qa_one"_s) },
        { { u"000001"_s, u"A"_s, 100, 1 }, { u"000002"_s, u"A"_s, 50, 1 }, { u"000003"_s, u"B"_s, 70, 1 },
            { u"000004"_s, QVariant(), 20, 1 }, { u"000005"_s, u"B"_s, 5, 1 } });
    // The two equal rows of 000004 make its product total 2+2=4, not 2. A statement that summed
    // DISTINCT values would fail these cases.
    fixture::makeTable(u"kfq_2.db"_s,
        { text(u"QA01"_s, 6), text(u"QE01"_s, 2), text(u"QE02"_s, 10), number(u"QE14"_s) },
        { { u"000001"_s, u"p1"_s, u"钢"_s, 10 }, { u"000001"_s, u"p2"_s, u"铁"_s, 20 },
            { u"000001"_s, u"p3"_s, u"钢"_s, 5 }, { u"000002"_s, u"p1"_s, u"铁"_s, 7 },
            { u"000003"_s, u"p1"_s, u"钢"_s, 1 }, { u"000004"_s, u"p1"_s, u"铁"_s, 2 },
            { u"000004"_s, u"p1"_s, u"铁"_s, 2 } });
    // Only 000001 (1000+300+5=1305) and 000003 (40) have projects, so an inner join with the
    // per-return project totals keeps just those two returns.
    fixture::makeTable(u"kfq_5.db"_s,
        { text(u"QA01"_s, 6), text(u"QF01"_s, 2), text(u"QF02"_s, 10), number(u"QF10"_s) },
        { { u"000001"_s, u"x1"_s, u"国"_s, 1000 }, { u"000001"_s, u"x2"_s, u"省"_s, 300 },
            { u"000001"_s, u"x3"_s, u"国"_s, 5 }, { u"000003"_s, u"x1"_s, u"国"_s, 40 } });
}

// Sums: 总收入 0, 企业数 1, 产值 2, 经费 3. Classes: 报表编号 0, 行业代码 1, 产品名称 2, 项目类别 3.
QueryFields enterpriseFields()
{
    // The type "0" marks a counter: it is listed among the sums and, as dictionaryLists shows, not
    // among the condition fields. The third table gets alias c, so every table shares the a.QA01
    // key.
    return dictionary({
        { u"kfq_1.db a"_s, u"a.QA01"_s, u"C"_s, u"报表编号"_s },
        { u"kfq_1.db a"_s, u"a.QB03"_s, u"C"_s, u"行业代码"_s },
        { u"kfq_1.db a"_s, u"a.QC05"_s, u"N"_s, u"总收入"_s },
        { u"kfq_1.db a"_s, u"a.Qa_one"_s, u"0"_s, u"企业数"_s },
        { u"kfq_2.db b"_s, u"b.QE02"_s, u"C"_s, u"产品名称"_s },
        { u"kfq_2.db b"_s, u"b.QE14"_s, u"N"_s, u"产值"_s },
        { u"kfq_5.db c"_s, u"c.QF02"_s, u"C"_s, u"项目类别"_s },
        { u"kfq_5.db c"_s, u"c.QF10"_s, u"N"_s, u"经费"_s },
    });
}

// An answer's rows as texts, in a fixed order.
QStringList answerRows(const QString& sql)
{
    // Runs a statement in the current working directory and turns its answer into comparable text,
    // so two statements are equal when they return the same rows in any order.
    store::Query q;
    q.setSql(sql);
    q.open();
    QStringList rows;
    for (int r = 0; r < q.recordCount(); ++r) {
        QStringList values;
        for (const QVariant& v : q.rowAt(r))
            values.append(v.isNull() ? u"null"_s : QString::number(v.toDouble()) + u'/' + v.toString());
        rows.append(values.join(u" | "_s));
    }
    // Sorting removes row order, which the hand-written statements and the built ones do not
    // share.
    rows.sort();
    return rows;
}

// These are the references tableReference makes from "kfq_1.db a", "kfq_2.db b" and "gjxm.db".
// They are used both as condition tables and inside the expected from clauses.
const QString A = u"\"kfq_1.db\" a"_s;
const QString B = u"\"kfq_2.db\" b"_s;
const QString G = u"\"gjxm.db\""_s;

} // namespace

// Each *_data slot fills a table that the slot of the same name reads through QFETCH and QTEST.
class TestQueryStatementBuilder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tableReferences_data();
    void tableReferences();
    void dictionaryLists();
    void queryStatement_data();
    void queryStatement();
    void statisticsStatement_data();
    void statisticsStatement();
    void mixedStatisticsCountEachRowOnce_data();
    void mixedStatisticsCountEachRowOnce();
    void namedChoices_data();
    void namedChoices();
    void headingsFromTheDictionary();
    void readsCatalogueAndDictionary();
    void valueMode();
    void shippedDictionaryCoversTheTables_data();
    void shippedDictionaryCoversTheTables();
    void shippedDictionaryRunsOnDemoData_data();
    void shippedDictionaryRunsOnDemoData();
};

void TestQueryStatementBuilder::tableReferences_data()
{
    QTest::addColumn<QString>("dbName");
    QTest::addColumn<QString>("reference");
    // Only the file name is quoted; the alias follows after one blank.
    QTest::newRow("alias") << u"kfq_1.db a"_s << u"\"kfq_1.db\" a"_s;
    QTest::newRow("plain") << u"gjxm.db"_s << u"\"gjxm.db\""_s;
    // A name with no blank is quoted whole, however short.
    QTest::newRow("one character") << u"x"_s << u"\"x\""_s;
}

void TestQueryStatementBuilder::tableReferences()
{
    QFETCH(QString, dbName);
    QTEST(tableReference(dbName), "reference");
}

void TestQueryStatementBuilder::dictionaryLists()
{
    // Adding the counter after the example's six rows shows three rules. Counters stay out of the
    // condition list. Sums keep dictionary order with the counter last. Classes take only the C
    // fields.
    QueryFields f = exampleFields();
    f.append({ u"企业数"_s, u"a.Qa_one"_s, u"0"_s, A });
    QStringList conditions, sums, groups;
    for (const auto& d : f.conditionFields)
        conditions << d.caption;
    for (const auto& d : f.statisticsFields)
        sums << d.caption;
    for (const auto& d : f.classificationFields)
        groups << d.caption;
    QCOMPARE(conditions,
        QStringList({ u"报表编号"_s, u"企业详细名称"_s, u"行业代码"_s, u"总收入"_s, u"产品名称"_s,
            u"全年产品产值"_s }));
    QCOMPARE(sums, QStringList({ u"总收入"_s, u"全年产品产值"_s, u"企业数"_s }));
    QCOMPARE(groups, QStringList({ u"报表编号"_s, u"企业详细名称"_s, u"行业代码"_s, u"产品名称"_s }));
    // Tables are listed once each, in the order first met.
    QCOMPARE(f.tables, QStringList({ A, B }));
    QCOMPARE(f.joinKey(), u"a.QA01"_s);
}

void TestQueryStatementBuilder::queryStatement_data()
{
    QTest::addColumn<bool>("singleTable");
    QTest::addColumn<QueryChoices>("choices");
    QTest::addColumn<QStringList>("lines");

    QueryChoices example;
    example.selectedFields = { 1, 4 };
    example.andGroup = { cond(u"a.QC05 >= 5000"_s, A) };
    example.sort = { { u"企业详细名称"_s, false } };
    // Selected fields 1 and 4 come from two tables, so both go into the from clause and the where
    // clause opens with the join line. The and-group then follows as " and (...)". The sort entry
    // is ascending, so no " desc" line follows it.
    QTest::newRow("worked example") << false << example
                                    << QStringList { u"select a.QA04 企业详细名称"_s, u",b.QE02 产品名称"_s,
                                           u" from \"kfq_1.db\" a,\"kfq_2.db\" b"_s,
                                           u" where(a.QA01=b.QA01)"_s, u" and (a.QC05 >= 5000)"_s,
                                           u" order by 企业详细名称"_s };

    // With nothing selected the builder writes "select *" and still lists every table of the
    // condition fields, which brings in the join.
    QTest::newRow("nothing ticked: every condition field's table")
        << false << QueryChoices {}
        << QStringList { u"select *"_s, u" from \"kfq_1.db\" a,\"kfq_2.db\" b"_s,
               u" where(a.QA01=b.QA01)"_s };

    QueryChoices oneTable;
    oneTable.selectedFields = { 0, 3 };
    // Fields 0 and 3 both belong to kfq_1.db, so only that table is named and no where clause is
    // written.
    QTest::newRow("fields of one table: no join")
        << false << oneTable
        << QStringList { u"select a.QA01 报表编号"_s, u",a.QC05 总收入"_s, u" from \"kfq_1.db\" a"_s };

    QueryChoices andOnly = oneTable;
    andOnly.andGroup = { cond(u"a.QC05 > 1"_s, A), cond(u"a.QB03 = \"6311\""_s, A) };
    // Without a join line, the first group opens the clause as " where (" with a blank, unlike the
    // join's " where(". The group's conditions share one pair of parentheses, joined by " and ".
    QTest::newRow("and-group opens the where clause")
        << false << andOnly
        << QStringList { u"select a.QA01 报表编号"_s, u",a.QC05 总收入"_s, u" from \"kfq_1.db\" a"_s,
               u" where (a.QC05 > 1 and a.QB03 = \"6311\")"_s };

    QueryChoices orOnly = oneTable;
    orOnly.orGroup = { cond(u"a.QC05 > 1"_s, A), cond(u"a.QC05 < 0"_s, A) };
    orOnly.combineWithOr = true;
    // The or-group alone gives the same shape as an and-group, joined by " or ".
    QTest::newRow("or-group alone, no join")
        << false << orOnly
        << QStringList { u"select a.QA01 报表编号"_s, u",a.QC05 总收入"_s, u" from \"kfq_1.db\" a"_s,
               u" where (a.QC05 > 1 or a.QC05 < 0)"_s };

    QueryChoices orJoined = orOnly;
    orJoined.orGroup.append(cond(u"b.QE14 > 0"_s, B));
    // The added condition's table B enters the from clause. That brings the join line, so the
    // or-group now follows as " and (".
    QTest::newRow("or-group after a join line, its table joined")
        << false << orJoined
        << QStringList { u"select a.QA01 报表编号"_s, u",a.QC05 总收入"_s,
               u" from \"kfq_1.db\" a,\"kfq_2.db\" b"_s, u" where(a.QA01=b.QA01)"_s,
               u" and (a.QC05 > 1 or a.QC05 < 0 or b.QE14 > 0)"_s };

    QueryChoices both = oneTable;
    both.andGroup = { cond(u"a.QC05 > 1"_s, A) };
    both.orGroup = { cond(u"a.QB03 = \"1\""_s, A), cond(u"a.QB03 = \"2\""_s, A) };
    // With 与 (combineWithOr false) each group keeps its own parentheses. The and-group opens the
    // where clause, and " and " and the or-group follow on separate lines.
    QTest::newRow("both groups, no where yet, 与")
        << false << both
        << QStringList { u"select a.QA01 报表编号"_s, u",a.QC05 总收入"_s, u" from \"kfq_1.db\" a"_s,
               u" where (a.QC05 > 1)"_s, u" and "_s, u"(a.QB03 = \"1\" or a.QB03 = \"2\")"_s };

    QueryChoices bothJoined = both;
    bothJoined.combineWithOr = true;
    bothJoined.selectedFields = { 4 };
    // After a join line with 或, both groups are wrapped in one outer pair. The join still
    // restricts every row: " and ((and-group)", " or ", "(or-group))".
    QTest::newRow("both groups after a join, 或")
        << false << bothJoined
        << QStringList { u"select b.QE02 产品名称"_s, u" from \"kfq_1.db\" a,\"kfq_2.db\" b"_s,
               u" where(a.QA01=b.QA01)"_s, u" and ((a.QC05 > 1)"_s, u" or "_s,
               u"(a.QB03 = \"1\" or a.QB03 = \"2\"))"_s };

    QueryChoices ticked;
    ticked.selectedFields = { 0 };
    ticked.tables = { 1 };
    // tables = {1} ticks the second entry of fields.tables, kfq_2.db. That forces it and its join
    // into the statement although no field of it is selected.
    QTest::newRow("ticked table forced into the from clause")
        << false << ticked
        << QStringList { u"select a.QA01 报表编号"_s, u" from \"kfq_1.db\" a,\"kfq_2.db\" b"_s,
               u" where(a.QA01=b.QA01)"_s };

    QueryChoices sorted;
    sorted.selectedFields = { 1, 3 };
    sorted.sort = { { u"总收入"_s, true }, { u"企业详细名称"_s, false }, { u"总收入"_s, true } };
    // Each sort entry gets its own line and a descending one adds a separate " desc" line. Entries
    // after the first start with a comma. Repeated captions are kept as given.
    QTest::newRow("sort list with descending entries and a repeat")
        << false << sorted
        << QStringList { u"select a.QA04 企业详细名称"_s, u",a.QC05 总收入"_s, u" from \"kfq_1.db\" a"_s,
               u" order by 总收入"_s, u" desc"_s, u",企业详细名称"_s, u",总收入"_s, u" desc"_s };

    QueryChoices untabled = oneTable;
    untabled.andGroup = { cond(u"1=1"_s, QString()) };
    // A condition with an empty table is written as typed and adds no table.
    QTest::newRow("a typed condition without a table joins nothing")
        << false << untabled
        << QStringList { u"select a.QA01 报表编号"_s, u",a.QC05 总收入"_s, u" from \"kfq_1.db\" a"_s,
               u" where (1=1)"_s };

    QueryChoices national;
    // The expected where line shows the extra condition that extraConditionFor gives for kind 4.
    national.extraCondition = extraConditionFor(4);
    QTest::newRow("national projects, one table, no conditions: two blanks after where")
        << true << national
        << QStringList { u"select *"_s, u" from \"gjxm.db\""_s,
               u" where  (is_chge=\"1\" or is_chge=\"2\")"_s };

    QueryChoices nationalAnd = national;
    nationalAnd.andGroup = { cond(u"JB10 > 5"_s, G) };
    // The extra condition comes first and the and-group follows as " and (...)", just as it does
    // after a join line.
    QTest::newRow("extra condition then the and-group")
        << true << nationalAnd
        << QStringList { u"select *"_s, u" from \"gjxm.db\""_s, u" where  (is_chge=\"1\" or is_chge=\"2\")"_s,
               u" and (JB10 > 5)"_s };
}

void TestQueryStatementBuilder::queryStatement()
{
    QFETCH(bool, singleTable);
    QFETCH(QueryChoices, choices);
    // The national rows need the alias-free dictionary; every other row uses the worked example.
    const QueryFields fields = singleTable ? singleTableFields() : exampleFields();
    const QStringList actual = QueryStatementBuilder(fields, choices).queryStatement();
    QTEST(actual, "lines");
}

void TestQueryStatementBuilder::statisticsStatement_data()
{
    QTest::addColumn<QueryChoices>("choices");
    QTest::addColumn<QStringList>("lines");

    QueryChoices totals;
    totals.statisticsFields = { 0 };
    // Each sum is written as "sum(" and then the field with its caption plus 合计 as the alias.
    // Without classes there is no group by, so the answer is one row.
    QTest::newRow("no classification: one row of totals")
        << totals << QStringList { u"select sum("_s, u"a.QC05) 总收入合计"_s, u" from \"kfq_1.db\" a"_s };

    QueryChoices grouped;
    grouped.statisticsFields = { 0 };
    grouped.classificationFields = { 2, 1 };
    grouped.andGroup = { cond(u"a.QC05 > 0"_s, A) };
    grouped.sort = { { u"报表编号"_s, false } };
    // Classes {2, 1} appear in tick order, 行业代码 before 企业详细名称, both in the select list and in
    // group by. The sort entry is ignored by statistics.
    QTest::newRow("one table: classes, sum, group by; sorts never")
        << grouped
        << QStringList { u"select a.QB03 行业代码"_s, u",a.QA04 企业详细名称"_s, u",sum("_s,
               u"a.QC05) 总收入合计"_s, u" from \"kfq_1.db\" a"_s, u" where (a.QC05 > 0)"_s,
               u" group by a.QB03"_s, u",a.QA04"_s };

    QueryChoices none;
    none.classificationFields = { 0 };
    none.sort = { { u"报表编号"_s, false } };
    // Classes alone are not enough: with no sum ticked the builder returns no lines at all.
    QTest::newRow("no statistics field: nothing") << none << QStringList {};
}

void TestQueryStatementBuilder::statisticsStatement()
{
    QFETCH(QueryChoices, choices);
    const QueryFields fields = exampleFields();
    QTEST(QueryStatementBuilder(fields, choices).statisticsStatement(), "lines");
}

void TestQueryStatementBuilder::mixedStatisticsCountEachRowOnce_data()
{
    QTest::addColumn<QueryChoices>("choices");
    QTest::addColumn<QString>("expected"); // the same totals written by hand

    // Products totalled per return before they meet the returns.
    const QString perReturn = u"(select QA01, sum(QE14) s from \"kfq_2.db\" group by QA01) p"_s;
    // Statistics 0, 1 and 2 are 总收入, 企业数 and 产值. Products are totalled per return first, so a
    // return with three products counts its income once. Traced on the tables: industry A gives
    // 150, 2, 42 (000001 and 000002). B gives 70, 1, 1, since 000005 has no products. The null
    // industry gives 20, 1, 4.
    QueryChoices industry;
    industry.statisticsFields = { 0, 1, 2 };
    industry.classificationFields = { 1 };
    QTest::newRow("returns and products by industry")
        << industry
        << (u"select a.QB03, sum(a.QC05), sum(a.Qa_one), sum(p.s) from \"kfq_1.db\" a, "_s + perReturn
               + u" where a.QA01 = p.QA01 group by a.QB03"_s);

    QueryChoices productFirst;
    productFirst.statisticsFields = { 2, 1 };
    productFirst.classificationFields = { 1 };
    // Sum columns follow tick order, so the product total is the first sum.
    QTest::newRow("product sum ticked first")
        << productFirst
        << (u"select a.QB03, sum(p.s), sum(a.Qa_one) from \"kfq_1.db\" a, "_s + perReturn
               + u" where a.QA01 = p.QA01 group by a.QB03"_s);

    QueryChoices all;
    all.statisticsFields = { 0, 1, 2, 3 };
    // Both detail tables are totalled per return, and only returns with products and projects
    // remain. That gives 000001 and 000003: income 170, count 2, products 35+1=36, funds
    // 1305+40=1345.
    QTest::newRow("all three tables, no classification")
        << all
        << (u"select sum(a.QC05), sum(a.Qa_one), sum(p.s), sum(x.s) from \"kfq_1.db\" a, "_s + perReturn
               + u", (select QA01, sum(QF10) s from \"kfq_5.db\" group by QA01) x"_s
                 u" where a.QA01 = p.QA01 and a.QA01 = x.QA01"_s);

    QueryChoices returnsOnly;
    returnsOnly.statisticsFields = { 3, 0, 2 };
    returnsOnly.classificationFields = { 1 };
    returnsOnly.andGroup = { cond(u"a.QC05 >= 50"_s, A) };
    // Columns follow tick order 3, 0, 2. A condition on the returns goes into the outer where, not
    // into the per-return subqueries.
    QTest::newRow("condition on the returns only")
        << returnsOnly
        << (u"select a.QB03, sum(x.s), sum(a.QC05), sum(p.s) from \"kfq_1.db\" a, "_s + perReturn
               + u", (select QA01, sum(QF10) s from \"kfq_5.db\" group by QA01) x"_s
                 u" where a.QA01 = p.QA01 and a.QA01 = x.QA01 and a.QC05 >= 50 group by a.QB03"_s);

    QueryChoices summedName;
    summedName.statisticsFields = { 0, 2 };
    summedName.andGroup = { cond(u"QE14 > 5"_s, A) };
    // QE14 has no alias and belongs to the products, although the condition names the returns'
    // table. Each sum becomes its own subquery filtered through the products. Products over 5 are
    // 10, 20 and 7, totalling 37. The matching returns 000001 and 000002 give 150 of income.
    QTest::newRow("bare name of a product column in a condition")
        << summedName
        << u"select (select sum(QC05) from \"kfq_1.db\" where QA01 in (select QA01 from"
           " \"kfq_2.db\" where QE14 > 5)), (select sum(QE14) from \"kfq_2.db\" where QE14 > 5)"_s;

    QueryChoices byProduct;
    byProduct.statisticsFields = { 0, 1 };
    byProduct.classificationFields = { 2 };
    // Class 2 is 产品名称. Distinct return–name pairs keep 000001's two 钢 rows from doubling it. So 钢
    // gives 000001 and 000003 (170, 2) and 铁 gives 000001, 000002 and 000004 (170, 3).
    QTest::newRow("returns by a product's name: once per name")
        << byProduct
        << u"select n.QE02, sum(a.QC05), sum(a.Qa_one) from \"kfq_1.db\" a,"
           " (select distinct QA01, QE02 from \"kfq_2.db\") n where a.QA01 = n.QA01 group by n.QE02"_s;

    QueryChoices condition;
    condition.statisticsFields = { 0, 2 };
    condition.classificationFields = { 1, 3 };
    condition.andGroup = { cond(u"b.QE14 >= 5"_s, B) };
    // Classes 1 and 3 come from the returns and the projects. The product condition is moved
    // inside the per-return product subquery, so it filters products without removing returns that
    // have projects.
    QTest::newRow("classes from two tables, condition on products")
        << condition
        << u"select a.QB03, t.QF02, sum(a.QC05), sum(p.s) from \"kfq_1.db\" a,"
           " (select distinct QA01, QF02 from \"kfq_5.db\") t,"
           " (select QA01, sum(QE14) s from \"kfq_2.db\" where QE14 >= 5 group by QA01) p"
           " where a.QA01 = t.QA01 and a.QA01 = p.QA01 group by a.QB03, t.QF02"_s;

    QueryChoices joinedByCondition;
    joinedByCondition.statisticsFields = { 2 };
    joinedByCondition.andGroup = { cond(u"c.QF02 = \"国\""_s, u"\"kfq_5.db\" c"_s) };
    // Only products are summed, and the projects' table enters through its condition alone as an
    // "in" subquery. Returns with 国 projects are 000001 and 000003, so the product total is
    // 35+1=36.
    QTest::newRow("products only, projects joined by a condition")
        << joinedByCondition
        << u"select sum(QE14) from \"kfq_2.db\" where QA01 in (select QA01 from \"kfq_5.db\" where QF02 = '国')"_s;

    QueryChoices either;
    either.statisticsFields = { 1, 3 };
    either.classificationFields = { 1 };
    either.orGroup = { cond(u"b.QE02 = \"铁\""_s, B), cond(u"c.QF10 > 500"_s, u"\"kfq_5.db\" c"_s) };
    // Conditions on two detail tables are tested together per return through "exists". 000001 has
    // a 铁 product, so all 1305 of its funds count. 000003 has neither 铁 nor a project over 500.
    // Industry A is left with 1 return and 1305.
    QTest::newRow("or-group over two detail tables")
        << either
        << u"select a.QB03, sum(a.Qa_one), sum(x.s) from \"kfq_1.db\" a,"
           " (select c.QA01, sum(c.QF10) s from \"kfq_5.db\" c where exists (select * from \"kfq_2.db\" b"
           " where b.QA01 = c.QA01 and (b.QE02 = '铁' or c.QF10 > 500)) group by c.QA01) x"
           " where a.QA01 = x.QA01 group by a.QB03"_s;

    QueryChoices forced;
    forced.statisticsFields = { 0, 1 };
    forced.classificationFields = { 1 };
    forced.tables = { 1 };
    // Ticking kfq_2.db only limits the returns to those with products, each counted once. That
    // gives A 150, 2; B 70, 1; and null 20, 1.
    QTest::newRow("product table ticked: returns with products once")
        << forced
        << u"select QB03, sum(QC05), sum(Qa_one) from \"kfq_1.db\""
           " where QA01 in (select QA01 from \"kfq_2.db\") group by QB03"_s;
}

void TestQueryStatementBuilder::mixedStatisticsCountEachRowOnce()
{
    QFETCH(QueryChoices, choices);
    QFETCH(QString, expected);
    WorkDir dir;
    makeEnterpriseTables();
    const QueryFields fields = enterpriseFields();
    const QStringList statement = QueryStatementBuilder(fields, choices).statisticsStatement();
    // The builder's lines are joined with newlines into one statement before running, and its
    // sorted rows must equal the hand-written statement's rows.
    QCOMPARE(answerRows(statement.join(u'\n')), answerRows(expected));

    store::Query q;
    // The same statement is run again to read its column names. Class captions come first, then
    // each sum caption with 合计, all in tick order.
    q.setSql(statement);
    q.open();
    QStringList headings;
    for (const store::FieldDef& d : q.fieldDefs())
        headings.append(d.name);
    QStringList wanted;
    for (int i : choices.classificationFields)
        wanted.append(fields.classificationFields[i].caption);
    for (int i : choices.statisticsFields)
        wanted.append(fields.statisticsFields[i].caption + u"合计"_s);
    QCOMPARE(headings, wanted);
}

void TestQueryStatementBuilder::namedChoices_data()
{
    QTest::addColumn<QStringList>("classes");
    QTest::addColumn<QStringList>("sums");
    QTest::addColumn<bool>("count");
    QTest::addColumn<QStringList>("conditions");
    QTest::addColumn<QueryChoices>("choices"); // the window's ticks for the same answer
    QTest::addColumn<QString>("error"); // part of the message; empty: none

    QueryChoices ticks;
    ticks.classificationFields = { 1 };
    ticks.statisticsFields = { 0, 2, 1 };
    // Names match without case and with or without an alias: "qb03" finds a.QB03, which is class
    // 1. Sums may be named by code ("a.QC05", 0) or by caption ("产值", 2). A true count adds the
    // counter (1) after them, giving {0, 2, 1}.
    QTest::newRow("codes with and without alias, captions, any case")
        << QStringList { u"qb03"_s } << QStringList { u"a.QC05"_s, u"产值"_s } << true << QStringList {}
        << ticks << QString();

    QueryChoices counted;
    counted.statisticsFields = { 1 };
    // When the counter is named as a sum and count is also true, it is listed once.
    QTest::newRow("count named as a sum is counted once")
        << QStringList {} << QStringList { u"企业数"_s } << true << QStringList {} << counted << QString();

    QueryChoices where;
    where.statisticsFields = { 3 };
    where.andGroup = { cond(u"c.QF02 = \"国\""_s, u"\"kfq_5.db\" c"_s), cond(u"QC05 > 1"_s, A) };
    // "c.QF02" takes the reference of the table with alias c. "QC05" has no alias and falls back
    // to the returns' reference A.
    QTest::newRow("conditions take the table of their alias, else the returns'")
        << QStringList {} << QStringList { u"QF10"_s } << false
        << QStringList { u"c.QF02 = \"国\""_s, u"QC05 > 1"_s } << where << QString();

    // A sum field given as a class throws a StoreError whose message contains 分类.
    QTest::newRow("a sum field as a class") << QStringList { u"总收入"_s } << QStringList { u"产值"_s }
                                            << false << QStringList {} << QueryChoices() << u"分类"_s;
    // An unknown code throws, and the message names it.
    QTest::newRow("unknown field") << QStringList {} << QStringList { u"QZ99"_s } << false << QStringList {}
                                   << QueryChoices() << u"QZ99"_s;
}

void TestQueryStatementBuilder::namedChoices()
{
    QFETCH(QStringList, classes);
    QFETCH(QStringList, sums);
    QFETCH(bool, count);
    QFETCH(QStringList, conditions);
    QFETCH(QueryChoices, choices);
    QFETCH(QString, error);
    const QueryFields fields = enterpriseFields();
    try {
        // Both outcomes are checked. Without an exception, no error may be expected and the
        // resolved lists must match. With one, its message must contain the expected part, and the
        // message is printed on failure.
        const QueryChoices named = namedStatisticsChoices(fields, classes, sums, count, conditions);
        QVERIFY(error.isEmpty());
        QCOMPARE(named.classificationFields, choices.classificationFields);
        QCOMPARE(named.statisticsFields, choices.statisticsFields);
        QCOMPARE(named.andGroup, choices.andGroup);
    } catch (const store::StoreError& e) {
        QVERIFY2(!error.isEmpty() && e.message().contains(error), qPrintable(e.message()));
    }
}

void TestQueryStatementBuilder::headingsFromTheDictionary()
{
    // The second QA01 belongs to a table whose key the dictionary does not offer.
    QCOMPARE(enterpriseFields().headings({ u"qa01"_s, u"QB03"_s, u"QA01"_s, u"Qa_one"_s, u"Id"_s, u"QE14"_s,
                 u"QF10:1"_s, u"总收入合计"_s }),
        QStringList({ u"报表编号"_s, u"行业代码"_s, u"QA01"_s, u"企业数"_s, u"Id"_s, u"产值"_s, u"经费"_s,
            u"总收入合计"_s }));
}

void TestQueryStatementBuilder::readsCatalogueAndDictionary()
{
    WorkDir dir;
    // Two catalogue rows share id 1, and read(1) must return the first of them.
    fixture::makeTable(u"query_db.db"_s,
        { { u"id"_s, store::FieldType::Integer, 0, 0 }, fixture::text(u"db_name"_s, 20),
            fixture::text(u"text"_s, 60) },
        { { 4, u"gjxm_q.db"_s, u"国家级项目查询"_s }, { 1, u"kfq_q.db"_s, u"企业查询"_s },
            { 1, u"other.db"_s, u"second row of the same kind"_s } });
    const QueryCatalogEntry first = QueryCatalogEntry::read(1);
    QCOMPARE(first.caption, u"企业查询"_s);
    QCOMPARE(first.dictionary, u"kfq_q.db"_s);
    // An id with no row gives an entry with no dictionary, and reading that dictionary throws.
    const QueryCatalogEntry missing = QueryCatalogEntry::read(9);
    QVERIFY(missing.dictionary.isEmpty());
    QVERIFY_THROWS_EXCEPTION(store::StoreError, QueryFields::read(missing.dictionary));

    fixture::makeDictionary(u"kfq_q.db"_s,
        { { u"kfq_1.db a"_s, u"a.QA01"_s, u"C"_s, u"报表编号"_s },
            { u"kfq_1.db a"_s, u"a.Qa_one"_s, u"0"_s, u"企业数"_s },
            { u"kfq_2.db b"_s, u"b.QE14"_s, u"N"_s, u"产值"_s } });
    const QueryFields f = QueryFields::read(u"kfq_q.db"_s);
    // The counter is kept out of the conditions, so there are two conditions but two sums. The
    // counter is the first sum because sums keep dictionary order.
    QCOMPARE(f.conditionFields.size(), 2);
    QCOMPARE(f.conditionFields[1].table, B);
    QCOMPARE(f.statisticsFields.size(), 2);
    QCOMPARE(f.statisticsFields[0].name, u"a.Qa_one"_s);
    QCOMPARE(f.classificationFields.size(), 1);
    QCOMPARE(f.tables, QStringList({ A, B }));
}

void TestQueryStatementBuilder::valueMode()
{
    WorkDir dir;
    fixture::makeTable(u"kfq_1.db"_s,
        { fixture::text(u"QA01"_s, 6), fixture::text(u"QB03"_s, 4), fixture::number(u"QC05"_s) },
        { { u"000002"_s, u"6311"_s, 12.5 }, { u"000001"_s, u"6311"_s, 3.0 },
            { u"000003"_s, QVariant(), QVariant() } });
    const QString key = u"a.QA01"_s;
    // Each value once, in the order first met.
    QCOMPARE(fieldValues({ u"行业代码"_s, u"a.QB03"_s, u"C"_s, A }, key),
        QStringList({ u"\"6311\""_s, u"\"\""_s }));
    // Numbers are unquoted and printed without trailing zeros (3.0 shows as 3). A null number is
    // an empty string.
    QCOMPARE(fieldValues({ u"总收入"_s, u"a.QC05"_s, u"N"_s, A }, key),
        QStringList({ u"12.5"_s, u"3"_s, QString() }));
    // Without aliases the field name is the column and the reference only loses its quotes.
    fixture::makeTable(u"gjxm.db"_s, { fixture::text(u"JB00"_s, 6) }, { { u"x1"_s } });
    // Here the field name is the column itself, and the unquoted reference gives the table file.
    QCOMPARE(fieldValues({ u"项目编号"_s, u"JB00"_s, u"C"_s, G }, u"JB00"_s), QStringList({ u"\"x1\""_s }));
    // A column missing from the table makes fieldValues throw.
    QVERIFY_THROWS_EXCEPTION(store::StoreError, fieldValues({ u"无"_s, u"a.QZ99"_s, u"C"_s, A }, key));
}

void TestQueryStatementBuilder::shippedDictionaryCoversTheTables_data()
{
    // One row per report kind, giving the join key and the tables its shipped dictionary should
    // name, in order.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("joinKey");
    QTest::addColumn<QStringList>("tables"); // as the dictionary names them, alias and all
    const QStringList enterprise = { u"kfq_1.db a"_s, u"kfq_2.db b"_s, u"kfq_5.db c"_s };
    QTest::newRow("zone enterprises") << 1 << u"a.QA01"_s << enterprise;
    QTest::newRow("out-of-zone enterprises") << 3 << u"a.QA01"_s << enterprise;
    QTest::newRow("venture-investment institutions") << 6 << u"CODE"_s << QStringList { u"tzjg.db"_s };
    QTest::newRow("industry bases") << 10 << u"CODE"_s << QStringList { u"tsjd.db"_s };
    QTest::newRow("provincial zones") << 11 << u"Code"_s << QStringList { u"sjgxq.db"_s };
    QTest::newRow("science parks") << 8 << u"a.CODE"_s
                                   << QStringList { u"dx.db a"_s, u"dxzfqy.db b"_s, u"dxxm.db c"_s };
    QTest::newRow("incubators") << 9 << u"a.CODE"_s << QStringList { u"fhq.db a"_s, u"fhqzfqy.db b"_s };
}

void TestQueryStatementBuilder::shippedDictionaryCoversTheTables()
{
    QFETCH(int, kind);
    QFETCH(QStringList, tables);
    WorkDir dir;
    // WorkDirSetup fills the fresh directory before the catalogue and the dictionaries are read.
    WorkDirSetup().run();
    const QueryCatalogEntry entry = QueryCatalogEntry::read(kind);
    QVERIFY(!entry.caption.isEmpty());
    const QueryFields f = QueryFields::read(entry.dictionary);
    QTEST(f.joinKey(), "joinKey");
    QStringList references;
    for (const QString& t : tables)
        references.append(tableReference(t));
    QCOMPARE(f.tables, references);

    QSet<QString> offered, captions;
    // Every lowercased field name is collected, and no caption may contain the field's code
    // without its alias.
    for (const DictionaryField& d : f.conditionFields + f.statisticsFields) {
        offered.insert(d.name.toLower());
        captions.insert(d.caption);
        // A heading is a name the user reads, never the field's code.
        QVERIFY2(!d.caption.contains(d.name.section(u'.', -1), Qt::CaseInsensitive), qPrintable(d.caption));
    }
    QCOMPARE(captions.size(), offered.size()); // every heading names one column
    for (const QString& t : tables) {
        // "dx.db a" splits into the file and its alias. Each column of the file must appear in the
        // dictionary as "a." plus the lowercased column name, or without a prefix when there is no
        // alias.
        const QStringList parts = t.split(u' ');
        const QString prefix = parts.size() > 1 ? parts[1] + u'.' : QString();
        store::Table table;
        table.setTableName(parts[0]);
        table.open();
        for (const store::FieldDef& def : table.fieldDefs()) {
            const QString name = prefix + def.name.toLower();
            QVERIFY2(offered.contains(name), qPrintable(name));
        }
    }
    // A sum must be numeric or a counter column ending in _one.
    for (const DictionaryField& d : f.statisticsFields)
        QVERIFY2(d.type == "N"_L1 || d.name.endsWith("_one"_L1, Qt::CaseInsensitive), qPrintable(d.name));
}

void TestQueryStatementBuilder::shippedDictionaryRunsOnDemoData_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("classification"); // a field to total by
    QTest::addColumn<QString>("heading"); // its caption
    QTest::addColumn<int>("minimumRows"); // of the query of every field
    // The enterprise query joins products and projects: a row per pair.
    QTest::newRow("zone enterprises") << 1 << u"a.QB03"_s << u"行业代码"_s << 21;
    QTest::newRow("venture-investment institutions") << 6 << u"KZ40"_s << u"是否设立引导基金"_s << 20;
    QTest::newRow("industry bases") << 10 << u"TDF912"_s << u"填报时间"_s << 20;
    QTest::newRow("provincial zones") << 11 << u"Cs"_s << u"所在城市"_s << 20;
    // Parks and incubators join their enterprises (and projects): a row per combination.
    QTest::newRow("science parks") << 8 << u"a.TDF821"_s << u"是否在国家高新区内"_s << 20;
    QTest::newRow("incubators") << 9 << u"a.TDF721"_s << u"是否国家级"_s << 20;
}

void TestQueryStatementBuilder::shippedDictionaryRunsOnDemoData()
{
    // Every caption must work as a column alias and every field in a sum or a group.
    QFETCH(int, kind);
    QFETCH(QString, classification);
    QFETCH(int, minimumRows);
    WorkDir dir;
    WorkDirSetup().run();
    // The generated enterprises and institutions give each kind enough rows for minimumRows.
    DemoData({ .enterprises = 20, .mistakePercent = 0 }).run();
    DemoInstitutions({ .ventureFunds = 20,
                         .industryBases = 20,
                         .provincialZones = 20,
                         .universityParks = 1,
                         .incubators = 2,
                         .mistakePercent = 0 })
        .run();
    const QueryFields f = QueryFields::read(QueryCatalogEntry::read(kind).dictionary);

    QueryChoices all;
    for (int i = 0; i < f.conditionFields.size(); ++i)
        all.selectedFields.append(i);
    // Sorting on the sixth condition field, descending, needs at least six condition fields. It
    // also checks that a caption works in an order by.
    all.sort = { { f.conditionFields[5].caption, true } };
    store::Query query;
    query.setSql(QueryStatementBuilder(f, all).queryStatement());
    query.open();
    // Every condition field becomes one column, named by its caption.
    QCOMPARE(query.fieldCount(), f.conditionFields.size());
    QCOMPARE(query.fieldDefs()[3].name, f.conditionFields[3].caption);
    QVERIFY(query.recordCount() >= minimumRows);

    QueryChoices sums;
    for (int i = 0; i < f.statisticsFields.size(); ++i)
        sums.statisticsFields.append(i);
    // find_if gives the size of the list when the name is missing, and the check below turns that
    // into a failure.
    const int group = int(std::find_if(f.classificationFields.begin(), f.classificationFields.end(),
                              [&](const DictionaryField& d) { return d.name == classification; })
        - f.classificationFields.begin());
    QVERIFY(group < f.classificationFields.size());
    sums.classificationFields = { group };
    query.setSql(QueryStatementBuilder(f, sums).statisticsStatement());
    query.open();
    // The first column is headed by the class caption and the second by the first sum's caption
    // plus 合计.
    QTEST(query.fieldDefs()[0].name, "heading");
    QCOMPARE(query.fieldDefs()[1].name, f.statisticsFields[0].caption + u"合计"_s);
    QVERIFY(query.recordCount() >= 1);
}

// The builder tests need no widgets, so no GUI application is created.
QTEST_GUILESS_MAIN(TestQueryStatementBuilder)
#include "tst_QueryStatementBuilder.moc"

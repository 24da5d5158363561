/*
 * Each data row supplies a condition, a row of SQL literals for the columns f, g, s, c, e and d,
 * whether recognise should accept the condition, and whether mayFail must match SQLite exactly.
 * The test creates t.db from tableFields, inserts that row, and reads each column's name and
 * declared type from a prepared DirectSelect, which it finishes before handing it to
 * QuickCondition::recognise. For a recognised condition it prepares the select again, reads the
 * six values in table order plus SQLite's own 0 or 1 for the negated condition, and passes the
 * values to mayFail.
 */
#include "WorkDir.h"
#include "check/QuickCondition.h"
#include "store/DirectSelect.h"
#include "store/Query.h"
#include "store/Table.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The columns of the one-row table every case runs on, as the data tables declare them.
const QList<store::FieldDef> tableFields = {
    { u"f"_s, store::FieldType::Float },
    { u"g"_s, store::FieldType::Float },
    { u"s"_s, store::FieldType::SmallInt },
    { u"c"_s, store::FieldType::Text, 10 },
    { u"e"_s, store::FieldType::Text, 10 },
    { u"d"_s, store::FieldType::Date },
};

} // namespace

// Each case puts one row into a table declared like a data table and asks SQLite whether
// `not (<condition>)` is true for it. A row SQLite reports must never be left out; where
// the shape is one QuickCondition is sure of, its answer must be SQLite's.
class TestQuickCondition : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void agreesWithTheEngine_data();
    void agreesWithTheEngine();
};

void TestQuickCondition::agreesWithTheEngine_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("row"); // values of f, g, s, c, e, d as SQL
    QTest::addColumn<bool>("recognised");
    QTest::addColumn<bool>("sure"); // the answer must be exactly SQLite's

    // With every column null, each comparison is null, `not` of null is null, and the case
    // expression falls to 0, so SQLite never fails such a row; where sure is set, mayFail must
    // then be false too.
    const QString nulls = u"null,null,null,null,null,null"_s;
    // Numbers
    QTest::newRow(">= passes") << u"f>=0"_s << u"1.5,null,null,null,null,null"_s << true << true;
    QTest::newRow(">= equal") << u"f>=0"_s << u"0,null,null,null,null,null"_s << true << true;
    // -0.5 >= 0 is false, so `not` is true and SQLite reports the row; mayFail must say so.
    QTest::newRow(">= negative fails") << u"f>=0"_s << u"-0.5,null,null,null,null,null"_s << true << true;
    QTest::newRow(">= null") << u"f>=0"_s << nulls << true << true;
    // The text 'abc' goes into a numeric column; how SQLite compares it with 0 depends on how it
    // ends up stored, so only the rule that no failing row is missed is checked.
    QTest::newRow(">= text in a float column")
        << u"f>=0"_s << u"'abc',null,null,null,null,null"_s << true << false;
    QTest::newRow(">= negative literal") << u"f>=-9"_s << u"-9,null,null,null,null,null"_s << true << true;
    QTest::newRow(">= below negative literal")
        << u"f>=-9"_s << u"-9.5,null,null,null,null,null"_s << true << true;
    QTest::newRow("> zero fails") << u"s>0"_s << u"null,null,0,null,null,null"_s << true << true;
    QTest::newRow("smallint text") << u"s>0"_s << u"null,null,'x',null,null,null"_s << true << false;
    QTest::newRow("= decimal literal") << u"f=0.1"_s << u"0.1,null,null,null,null,null"_s << true << true;
    QTest::newRow("<> passes") << u"f<>0"_s << u"2,null,null,null,null,null"_s << true << true;
    QTest::newRow("column <= column") << u"f<=g"_s << u"3,2,null,null,null,null"_s << true << true;
    // With g null, f<=g is null, which `not` keeps null, so the row is not reported.
    QTest::newRow("column <= null column") << u"f<=g"_s << u"3,null,null,null,null,null"_s << true << true;
    QTest::newRow("sum within tolerance")
        << u"f+g<=s+0.001"_s << u"0.1,0.2,0,null,null,null"_s << true << true;
    // 0.7+0.4 is 1.1 in floating point, above 1+0.001 = 1.001, so the row fails.
    QTest::newRow("sum over tolerance") << u"f+g<=s+0.001"_s << u"0.7,0.4,1,null,null,null"_s << true << true;
    QTest::newRow("sum with null") << u"f+g<=s+0.001"_s << u"5,null,1,null,null,null"_s << true << true;
    // 2*12+1 is 25 and 26 is above it, so the row fails.
    QTest::newRow("product") << u"f<=s*12+1"_s << u"26,null,2,null,null,null"_s << true << true;
    // s holds the largest 64-bit integer, so s+1 overflows and SQLite computes it as a
    // floating-point value; only the no-miss rule is checked.
    QTest::newRow("integer overflow")
        << u"s+1>0"_s << u"null,null,9223372036854775807,null,null,null"_s << true << false;
    // A date column given text; its comparison with 0 depends on the column's affinity, so sure is
    // off.
    QTest::newRow("numeric affinity date text")
        << u"d>=0"_s << u"null,null,null,null,null,'2012-01-01'"_s << true << false;
    // Null tests and blanks
    QTest::newRow("not null fails") << u"c is not null"_s << nulls << true << true;
    // An empty text is not null, so the row passes: blank and null differ here.
    QTest::newRow("not null empty text")
        << u"c is not null"_s << u"null,null,null,'',null,null"_s << true << true;
    // trim turns three spaces into '', so the second test is false and the row fails.
    QTest::newRow("not blank spaces")
        << u"c is not null and trim(c)<>''"_s << u"null,null,null,'   ',null,null"_s << true << true;
    QTest::newRow("not blank text") << u"c is not null and trim(c)<>''"_s
                                    << u"null,null,null,' a ',null,null"_s << true << true;
    QTest::newRow("not blank null") << u"c is not null and trim(c)<>''"_s << nulls << true << true;
    // trim of the number 0 gives the text '0', which is not blank, so the row passes.
    QTest::newRow("not blank number")
        << u"f is not null and trim(f)<>''"_s << u"0,null,null,null,null,null"_s << true << true;
    // Texts
    QTest::newRow("in listed") << u"c in ('1','2')"_s << u"null,null,null,'1',null,null"_s << true << true;
    QTest::newRow("in unlisted") << u"c in ('1','2')"_s << u"null,null,null,'3',null,null"_s << true << true;
    QTest::newRow("in number stored as text")
        << u"c in ('1','2')"_s << u"null,null,null,2,null,null"_s << true << true;
    QTest::newRow("in null") << u"c in ('1','2')"_s << nulls << true << true;
    // Two quotes inside a literal stand for one, so the literal and the stored value are both a'b
    // and must match.
    QTest::newRow("in quote") << u"c in ('a''b')"_s << u"null,null,null,'a''b',null,null"_s << true << true;
    QTest::newRow("text compare") << u"c<='2012'"_s << u"null,null,null,'2013',null,null"_s << true << true;
    QTest::newRow("text columns") << u"c<>e"_s << u"null,null,null,'x','x',null"_s << true << true;
    QTest::newRow("text between") << u"c between 'a' and 'c'"_s << u"null,null,null,'d',null,null"_s << true
                                  << true;
    QTest::newRow("text between inside")
        << u"c between 'a' and 'c'"_s << u"null,null,null,'b',null,null"_s << true << true;
    QTest::newRow("glob match") << u"c glob '[0-9][0-9]'"_s << u"null,null,null,'12',null,null"_s << true
                                << true;
    // Each [0-9] matches exactly one character and glob must match the whole text, so '123' fails.
    QTest::newRow("glob too long") << u"c glob '[0-9][0-9]'"_s << u"null,null,null,'123',null,null"_s << true
                                   << true;
    QTest::newRow("glob letter") << u"c glob '[0-9][0-9]'"_s << u"null,null,null,'1a',null,null"_s << true
                                 << true;
    // ? matches one character, here a CJK one that takes several bytes in UTF-8, so matching must
    // go by characters.
    QTest::newRow("glob wide") << u"c glob '[12]?'"_s << u"null,null,null,'1中',null,null"_s << true << true;
    // The pattern matches any text holding a character outside the set, so `not` passes only texts
    // made up of digits, parentheses, plus, space, comma, slash, 转 and hyphen; every character of
    // '(010)转5' is in the set.
    QTest::newRow("glob inverted set")
        << u"not (c glob '*[^0-9()+ ,/转-]*')"_s << u"null,null,null,'(010)转5',null,null"_s << true << true;
    QTest::newRow("glob inverted set fails")
        << u"not (c glob '*[^0-9()+ ,/转-]*')"_s << u"null,null,null,'12a',null,null"_s << true << true;
    QTest::newRow("glob null") << u"c glob '[0-9]'"_s << nulls << true << true;
    // glob compares the text form of the stored number, which depends on how f holds it, so sure
    // is off.
    QTest::newRow("glob number") << u"f glob '[0-9]'"_s << u"1,null,null,null,null,null"_s << true << false;
    // Joined
    QTest::newRow("and with null") << u"not (c='1' and f is null)"_s << u"null,null,null,'1',null,null"_s
                                   << true << true;
    // With all null, c='1' is null and f is null is true; null and true is null, so the row is not
    // reported.
    QTest::newRow("and unknown is null") << u"not (c='1' and f is null)"_s << nulls << true << true;
    // f>0 is null but g>0 is true, so the or is true, s=0 is true, and the row fails.
    QTest::newRow("or with null") << u"not (s=0 and (f>0 or g>0))"_s << u"null,1,0,null,null,null"_s << true
                                  << true;
    QTest::newRow("or all null") << u"not (s=0 and (f>0 or g>0))"_s << u"null,null,0,null,null,null"_s << true
                                 << true;
    // Left to the engine
    QTest::newRow("text column with a number")
        << u"c>=0"_s << u"null,null,null,'5',null,null"_s << false << false;
    QTest::newRow("numeric column in texts")
        << u"f in ('1','2')"_s << u"1,null,null,null,null,null"_s << false << false;
    QTest::newRow("date between texts")
        << u"d between '2012-01-01' and '2013-12-31'"_s << nulls << false << false;
    QTest::newRow("function") << u"substr(c,1,2)='12'"_s << nulls << false << false;
    // Wrapped in `not (...)`, the trailing comment would swallow the closing parenthesis and the
    // rest of the statement.
    QTest::newRow("comment") << u"f>=0 --x"_s << nulls << false << false;
    QTest::newRow("unknown name") << u"qx01>=0"_s << nulls << false << false;
}

void TestQuickCondition::agreesWithTheEngine()
{
    QFETCH(QString, condition);
    QFETCH(QString, row);
    QFETCH(bool, recognised);
    QFETCH(bool, sure);

    WorkDir dir;
    store::TableSchema schema;
    schema.fields = tableFields;
    store::Table::createTable(u"t.db"_s, schema);
    store::Query insert;
    // The row text is spliced into the SQL as it stands, which is why the data rows hold SQL
    // literals such as 'abc' and null.
    insert.setSql(u"insert into t.db values ("_s + row + u')');
    insert.execSql();

    store::DirectSelect select;
    QVERIFY(select.prepare(u"select * from t.db"_s));
    // Names and declared types come from the prepared statement, in table order; finish releases
    // it before recognise gets the same select.
    QList<QuickCondition::Column> tableColumns;
    for (int i = 0; i < select.columnCount(); ++i)
        tableColumns.append({ select.columnName(i), select.columnDeclType(i) });
    select.finish();
    const std::optional<QuickCondition> q = QuickCondition::recognise(condition, tableColumns, select);
    QCOMPARE(q.has_value(), recognised);
    if (!q) return;

    // Listing f to d in table order keeps each value at the index of its column in tableColumns;
    // the extra column is SQLite's verdict, 1 only when not (condition) is true, and 0 when it is
    // false or null.
    QVERIFY(select.prepare(
        u"select f, g, s, c, e, d, case when not ("_s + condition + u") then 1 else 0 end from t.db"_s));
    QVERIFY(select.step());
    std::vector<QuickCondition::Value> values;
    for (int i = 0; i < tableColumns.size(); ++i)
        values.push_back(select.value(i));
    // The verdict is the column just past the six values, index 6.
    const bool engineFails = select.columnInt(int(tableColumns.size())) == 1;
    const bool mayFail = q->mayFail(values.data());
    if (engineFails) QVERIFY2(mayFail, "a failing row would be left out");
    // Cases not marked sure allow a reported row that SQLite passes, but never the reverse.
    if (sure) QCOMPARE(mayFail, engineFails);
}

QTEST_GUILESS_MAIN(TestQuickCondition)
#include "tst_QuickCondition.moc"

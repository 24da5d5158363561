/*
 * Exercises YearComparison on real survey tables. Each case fills this year's table in one shared
 * working directory and fills a schema copy of it in a fresh temporary folder. It then runs one
 * comparison kind against that folder and reads the result table back through listed(). listed()
 * turns each result row into a "状态|编号|字段名" line and also checks that the listed rows are numbered
 * 1, 2, 3 in order. The working directory is laid out only once, so init empties kfq_1.db and
 * gjxm.db before every case, while the last-year folder is recreated per case and dropped in
 * cleanup.
 */
#include "WorkDir.h"
#include "check/YearComparison.h"
#include "cli/Cli.h"
#include "shell/WorkDirSetup.h"
#include "store/Query.h"
#include "store/SqlTranslator.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Runs a statement that returns no rows, such as the inserts and deletes below.
void exec(const QString& sql)
{
    store::Query q;
    q.setSql(sql);
    q.execSql();
}

// Turns one value from a row description into an SQL literal: empty text becomes null, a number
// stays bare, and anything else is quoted with store::sqlQuote. For example "1000" and "-10" stay
// bare, while "000001" is numeric but has a leading zero and is quoted so it stays six characters
// of text, and " 甲公司 " is quoted with its spaces.
QString value(const QString& text)
{
    if (text.isEmpty()) return u"null"_s;
    bool number = false;
    text.toDouble(&number);
    // Report numbers keep their leading zeros.
    return number && !(text.size() > 1 && text.startsWith(u'0')) ? text : store::sqlQuote(text);
}

// Rows of a table as "field=value,field=value" lines (an empty value stays null).
void insertRows(const QString& table, const QStringList& rows)
{
    // Each row becomes one insert that names only the fields given in that row.
    for (const QString& row : rows) {
        QStringList fields, values;
        for (const QString& pair : row.split(u',')) {
            // The field name is the text before the first '=' and the value everything after it,
            // so "qa03=" gives an empty value and thus null.
            fields.append(pair.section(u'=', 0, 0));
            values.append(value(pair.section(u'=', 1)));
        }
        exec(u"insert into \""_s + table + u"\" ("_s + fields.join(u',') + u") values ("_s + values.join(u',')
            + u')');
    }
}

// The list as "状态|编号|字段名" lines in its order, and the messages beside them.
QStringList listed(QStringList* messages = nullptr)
{
    // Reads the comparison's result table in its stored order, which the expected lists depend on.
    store::Table t;
    t.setTableName(YearComparison::resultName);
    t.open();
    QStringList out;
    int seq = 0;
    for (t.first(); !t.eof(); t.next()) {
        out.append(t.fieldByName(u"状态"_s).asString() + u'|' + t.fieldByName(u"编号"_s).asString() + u'|'
            + t.fieldByName(u"字段名"_s).asString());
        if (messages) messages->append(t.fieldByName(u"错误信息"_s).asString());
        const QString number = t.fieldByName(u"序号"_s).asString();
        // Only rows not marked OK are numbered, because ++seq is reached just for them; with a 提示
        // row then an 异常 row the expected numbers are 1 and 2. On a mismatch the stored number is
        // returned alone, so the caller's comparison fails and shows it.
        if (t.fieldByName(u"状态"_s).asString() != "OK"_L1 && number != QString::number(++seq))
            return { number };
    }
    return out;
}

} // namespace

// Two years of one office: this year's returns in the working directory, last year's in a
// folder beside it laid out like a delivery (the tables without their indexes).
class TestYearComparison : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void enterprises_data();
    void enterprises();
    void projectsByNumberOnlyEntered();
    void figureMissingLastYearIsNoted();
    void refusedComparisonKeepsThePreviousList();
    void commandPrintsTheList();

private:
    // Last year's table made with this year's fields, less `without`.
    QString makeLastYear(const QString& table, const QString& without = QString());

    // This year's working directory, shared by every case.
    std::unique_ptr<WorkDir> m_dir;
    // Last year's folder, replaced for each case.
    std::unique_ptr<QTemporaryDir> m_last;
};

// One working directory for every case (laying it out takes a while); each case starts
// from empty survey tables.
void TestYearComparison::initTestCase()
{
    m_dir = std::make_unique<WorkDir>();
    WorkDirSetup().run();
}

void TestYearComparison::init()
{
    // The cases fill only these two tables, so only these are emptied between cases.
    exec(u"delete from kfq_1.db"_s);
    exec(u"delete from gjxm.db"_s);
    // Gives each case an empty folder for last year's tables.
    m_last = std::make_unique<QTemporaryDir>();
}

void TestYearComparison::cleanup()
{
    m_last.reset();
}

// Creates an empty table of the same name in m_last, using this year's field definitions so both
// years have matching columns. A field whose name equals `without`, ignoring case, is dropped, as
// figureMissingLastYearIsNoted does with qc24. Returns the new table's path for insertRows.
QString TestYearComparison::makeLastYear(const QString& table, const QString& without)
{
    store::Table now;
    now.setTableName(table);
    now.open();
    store::TableSchema schema;
    for (const store::FieldDef& f : now.fieldDefs())
        if (f.name.compare(without, Qt::CaseInsensitive) != 0) schema.fields.append(f);
    const QString path = m_last->filePath(table);
    store::Table::createTable(path, schema);
    return path;
}

// Total income (qc05) is listed beyond 5 times once the larger year reaches 1000, staff
// (qd01) beyond 3 times once it reaches 50 (the shipped thresholds of zone enterprises).
void TestYearComparison::enterprises_data()
{
    QTest::addColumn<QStringList>("now");
    QTest::addColumn<QStringList>("last");
    // When nothing is listed, the result holds a single row with status OK and an empty number and
    // field, written "OK||".
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("message"); // in the first row listed

    // a and b hold the code (qa03) and name (qa04) that let rows pair across years.
    const QString a = u"qa03=11111111-1,qa04=甲公司"_s, b = u"qa03=22222222-2,qa04=乙公司"_s;
    // qc05 grows exactly 5 times (5000/1000), which is not beyond the factor; qd01 grows 3 times,
    // but its larger year, 30, is below the base of 50.
    QTest::newRow("same return, figures within")
        << QStringList { u"qa01=000001,"_s + a + u",qc05=5000,qd01=30"_s }
        << QStringList { u"qa01=000001,"_s + a + u",qc05=1000,qd01=10"_s } << QStringList { u"OK||"_s }
        << QString();
    QTest::newRow("new this year") << QStringList { u"qa01=000001,"_s + a } << QStringList {}
                                   << QStringList { u"新增|000001|qa01"_s } << u"本年新增: 甲公司"_s;
    // A return gone since last year has no number this year, so 编号 is empty and last year's number
    // appears only in the message.
    QTest::newRow("gone since last year")
        << QStringList {} << QStringList { u"qa01=000007,"_s + a } << QStringList { u"缺报||qa01"_s }
        << u"上年编号 000007 甲公司 本年未报"_s;
    QTest::newRow("matched by code, renamed and renumbered")
        << QStringList { u"qa01=000002,qa03=11111111-1,qa04=甲新公司,qc05=9000"_s }
        << QStringList { u"qa01=000009,qa03=11111111-1,qa04=甲公司,qc05=1000"_s }
        << QStringList { u"异常|000002|qc05"_s }
        << u"总收入: 上年 1000, 本年 9000, 为上年的 9.0 倍(限 5 倍) (上年编号 000009)"_s;
    // The codes differ, so pairing falls back to the name, which matches even though this year's
    // name has spaces around it. qd01 grows 200/20 = 10 times, beyond 3, with the larger year at
    // least 50.
    QTest::newRow("matched by name when the code changed")
        << QStringList { u"qa01=000003,qa03=91110000-X,qa04= 甲公司 ,qd01=200"_s }
        << QStringList { u"qa01=000004,"_s + a + u",qd01=20"_s } << QStringList { u"异常|000003|qd01"_s }
        << u"年末从业人员: 上年 20, 本年 200, 为上年的 10.0 倍(限 3 倍) (按名称与上年编号 000004 对应)"_s;
    // 000001 pairs with last year's return by code, so that return is no longer free for 000002 to
    // take by its name 甲公司, and 000002 counts as new.
    QTest::newRow("name not taken from a return its code paired")
        << QStringList { u"qa01=000001,qa03=11111111-1,qa04=丙公司"_s,
               u"qa01=000002,qa03=33333333-3,qa04=甲公司"_s }
        << QStringList { u"qa01=000001,"_s + a } << QStringList { u"新增|000002|qa01"_s }
        << u"本年新增: 甲公司"_s;
    // Blank codes, whether null or a single space, do not pair with each other. 000001 pairs by
    // its name 甲公司, while 000002 乙公司 and last year's 丁公司 stay apart as new and gone.
    QTest::newRow("blank codes pair by name only")
        << QStringList { u"qa01=000001,qa03=,qa04=甲公司"_s, u"qa01=000002,qa03= ,qa04=乙公司"_s }
        << QStringList { u"qa01=000001,qa03=,qa04=甲公司"_s, u"qa01=000002,qa03=,qa04=丁公司"_s }
        << QStringList { u"新增|000002|qa01"_s, u"缺报||qa01"_s } << u"本年新增: 乙公司"_s;
    // Builds one case that compares only qc05 of the same return in both years; listedToo chooses
    // between an 异常 row and the OK row.
    auto income = [&](const QString& name, const QString& last, const QString& now, bool listedToo,
                      const QString& message) {
        QTest::newRow(qPrintable(name))
            << QStringList { u"qa01=000001,"_s + a + u",qc05="_s + now }
            << QStringList { u"qa01=000001,"_s + a + u",qc05="_s + last }
            << QStringList { listedToo ? u"异常|000001|qc05"_s : u"OK||"_s } << message;
    };
    // 5001/1000 is 5.001, just beyond 5, although the message rounds it to 5.0.
    income(u"grown beyond the factor"_s, u"1000"_s, u"5001"_s, true,
        u"总收入: 上年 1000, 本年 5001, 为上年的 5.0 倍(限 5 倍)"_s);
    // Exactly 5 times is within the factor.
    income(u"grown to the factor exactly"_s, u"1000"_s, u"5000"_s, false, QString());
    // A fall is measured from the larger year: 6000/1000 = 6 times, beyond 5, and it is reported
    // as 1000/6000 = 16.7%.
    income(u"fallen beyond the factor"_s, u"6000"_s, u"1000"_s, true,
        u"总收入: 上年 6000, 本年 1000, 为上年的 16.7%(限 5 倍)"_s);
    // 4000/1000 = 4 times, within 5.
    income(u"fallen within the factor"_s, u"4000"_s, u"1000"_s, false, QString());
    // 999/100 is almost 10 times, but the larger year, 999, is below the base of 1000.
    income(u"beyond the factor below the base"_s, u"100"_s, u"999"_s, false, QString());
    // A zero year is listed whatever the figures' size.
    income(u"from nothing"_s, u"0"_s, u"1000"_s, true, u"总收入: 上年 0, 本年 1000, 上年为0"_s);
    // An empty last-year figure is treated as 0.
    income(u"from an empty figure"_s, QString(), u"1000"_s, true, u"总收入: 上年 0, 本年 1000, 上年为0"_s);
    income(u"to nothing"_s, u"1000"_s, u"0"_s, true, u"总收入: 上年 1000, 本年 0, 本年为0"_s);
    // A sign change is listed even though both values are below the base.
    income(u"sign changed below the base"_s, u"10"_s, u"-10"_s, true,
        u"总收入: 上年 10, 本年 -10, 正负号改变"_s);
    // Expected order is 异常 rows first, by number and then by field, then new, then gone, whatever
    // order the rows were inserted in. Here 000001's qc05 changes sign, its qd01 falls from 60 to
    // 1 with the larger year at 60 ≥ 50, and 000005's qd01 grows 5 times, from 20 to 100.
    QTest::newRow("in the list's order")
        << QStringList { u"qa01=000005,"_s + b + u",qd01=100"_s, u"qa01=000003,qa03=44444444-4,qa04=戊公司"_s,
               u"qa01=000001,"_s + a + u",qc05=-5,qd01=1"_s }
        << QStringList { u"qa01=000001,"_s + a + u",qc05=5,qd01=60"_s, u"qa01=000005,"_s + b + u",qd01=20"_s,
               u"qa01=000004,qa03=55555555-5,qa04=己公司"_s }
        << QStringList { u"异常|000001|qc05"_s, u"异常|000001|qd01"_s, u"异常|000005|qd01"_s,
               u"新增|000003|qa01"_s, u"缺报||qa01"_s }
        << u"总收入: 上年 5, 本年 -5, 正负号改变"_s;
}

void TestYearComparison::enterprises()
{
    QFETCH(QStringList, now);
    QFETCH(QStringList, last);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);
    insertRows(u"kfq_1.db"_s, now);
    insertRows(makeLastYear(u"kfq_1.db"_s), last);

    const YearComparison::Counts counts = YearComparison().run(1, m_last->path());
    QStringList messages;
    QCOMPARE(listed(&messages), expected);
    if (!message.isEmpty()) QCOMPARE(messages.value(0), message);
    // Each listed row adds one to added, gone or changes, so their total equals the number of
    // expected rows, or 0 when only the OK row is there.
    QCOMPARE(
        counts.added + counts.gone + counts.changes, expected.first() == "OK||"_L1 ? 0 : expected.size());
}

// Projects pair by their number; projects of the issued list not yet entered (is_chge
// null) take part in neither year.
void TestYearComparison::projectsByNumberOnlyEntered()
{
    // P03 has no is_chge, so it is neither compared nor new; last year's P04 is likewise not
    // reported gone. P01 pairs by jb00 despite its renamed jb01, and jg20_2 grows 900/100 = 9
    // times.
    insertRows(u"gjxm.db"_s,
        { u"id=P01,jb00=P01,jb01=项目一,is_chge=1,jg20_2=900"_s, u"id=P02,jb00=P02,jb01=项目二,is_chge=2"_s,
            u"id=P03,jb00=P03,jb01=项目三"_s });
    insertRows(makeLastYear(u"gjxm.db"_s),
        { u"id=P01,jb00=P01,jb01=项目一旧名,is_chge=1,jg20_2=100"_s, u"id=P04,jb00=P04,jb01=项目四"_s,
            u"id=P05,jb00=P05,jb01=项目五,is_chge=2"_s });
    YearComparison().run(4, m_last->path());
    QCOMPARE(listed(), (QStringList { u"异常|P01|jg20_2"_s, u"新增|P02|jb00"_s, u"缺报||jb00"_s }));
}

// A form changes between years: a figure last year's table lacks is noted and the others
// are still compared.
void TestYearComparison::figureMissingLastYearIsNoted()
{
    // qc24 is only in this year's table, and qc05 (9000 against 1000) is still compared.
    insertRows(u"kfq_1.db"_s, { u"qa01=000001,qa03=11111111-1,qa04=甲公司,qc24=100,qc05=9000"_s });
    insertRows(
        makeLastYear(u"kfq_1.db"_s, u"qc24"_s), { u"qa01=000001,qa03=11111111-1,qa04=甲公司,qc05=1000"_s });
    const YearComparison::Counts counts = YearComparison().run(3, m_last->path());
    QStringList messages;
    // The note about the missing figure comes first with an empty 编号, and it counts as notCompared
    // rather than as a change.
    QCOMPARE(listed(&messages), (QStringList { u"提示||qc24"_s, u"异常|000001|qc05"_s }));
    QCOMPARE(messages.first(), u"年末资产总计: 上年数据中没有此项(qc24), 未比较"_s);
    QCOMPARE(counts.notCompared, 1);
}

// A folder without the kind's table, a kind without figures, no folder, this year's own.
void TestYearComparison::refusedComparisonKeepsThePreviousList()
{
    insertRows(u"kfq_1.db"_s, { u"qa01=000001,qa03=11111111-1,qa04=甲公司"_s });
    makeLastYear(u"kfq_1.db"_s);
    YearComparison().run(1, m_last->path());
    // A first successful run sets the list that the refused runs must leave untouched.
    const QStringList before = listed();
    QCOMPARE(before, QStringList { u"新增|000001|qa01"_s });
    // Each refused call throws StoreError, and none of them changes the stored list.
    QVERIFY_THROWS_EXCEPTION(store::StoreError, YearComparison().run(6, m_last->path()));
    QVERIFY_THROWS_EXCEPTION(store::StoreError, YearComparison().run(1, m_last->filePath(u"nosuch"_s)));
    QVERIFY_THROWS_EXCEPTION(store::StoreError, YearComparison().run(5, m_last->path()));
    // This year's own directory is refused as last year's folder.
    QVERIFY_THROWS_EXCEPTION(store::StoreError, YearComparison().run(1, m_dir->path()));
    QCOMPARE(listed(), before);
}

void TestYearComparison::commandPrintsTheList()
{
    insertRows(u"kfq_1.db"_s, { u"qa01=000001,qa03=11111111-1,qa04=甲公司,qc05=9000"_s });
    insertRows(makeLastYear(u"kfq_1.db"_s), { u"qa01=000001,qa03=11111111-1,qa04=甲公司,qc05=1000"_s });
    // Output and errors go to strings; the streams buffer, so they are flushed before the strings
    // are read.
    QString o, e;
    QTextStream out(&o), err(&e);
    QCOMPARE(cli::compareCommand({ u"1"_s, m_last->path() }, out, err), 0);
    out.flush();
    err.flush();
    // The list is printed tab-separated under a header, and 字段值 holds this year's figure.
    QCOMPARE(o,
        u"编号\t字段值\t字段名\t错误信息\t状态\t序号\n"
        "000001\t9000\tqc05\t总收入: 上年 1000, 本年 9000, 为上年的 9.0 倍(限 5 倍)\t异常\t1\n"_s);
    // The summary goes to the error stream: how many returns paired by qa03 and by qa04, then the
    // counts of new, gone and changed.
    QVERIFY2(e.contains(u"按 qa03 1 份, 按 qa04 0 份; 新增 0 份, 缺报 0 份, 异常变动 1 项"_s), qPrintable(e));

    o.clear();
    e.clear();
    // A refused comparison exits with 1 and names the table it lacked.
    QCOMPARE(cli::compareCommand({ u"6"_s, m_last->path() }, out, err), 1);
    err.flush();
    QVERIFY2(e.contains(u"tzjg.db"_s), qPrintable(e));
    // Usage errors exit with 2: a missing folder argument, or a kind that is not a number.
    QCOMPARE(cli::compareCommand({ u"1"_s }, out, err), 2);
    QCOMPARE(cli::compareCommand({ u"x"_s, m_last->path() }, out, err), 2);
}

QTEST_GUILESS_MAIN(TestYearComparison)
#include "tst_YearComparison.moc"

/*
 * Checks DemoInstitutions, which fills the master and detail tables of several institution kinds.
 * The tests cover repeatable rows for a seed, kinds that do not disturb one another, numbering
 * that continues after stored returns and mistakes spread one per return. dump() reads all of
 * `tables` in their fixed order, which the slicing in oneKindLeavesTheOthersAlone relies on.
 */
#include "WorkDir.h"
#include "demo/DemoInstitutions.h"
#include "store/Query.h"
#include "store/Table.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Each master table is followed by its detail tables, in the order dump() reads them.
const QStringList tables = { u"tzjg.db"_s, u"tsjd.db"_s, u"sjgxq.db"_s, u"dx.db"_s, u"dxzfqy.db"_s,
    u"dxxm.db"_s, u"fhq.db"_s, u"fhqzfqy.db"_s };

QStringList dump()
{
    QStringList rows;
    for (const QString& table : tables) {
        store::Table t;
        t.setTableName(table);
        t.open();
        for (t.first(); !t.eof(); t.next()) {
            QStringList row;
            for (const QVariant& v : t.rowAt(t.recNo() - 1))
                row << store::displayText(v);
            rows << row.join(u'|');
        }
    }
    return rows;
}

// `each` of the single-table kinds, a quarter as many incubators and a tenth as many parks.
DemoInstitutions::Result generate(int each, double mistakes, quint64 seed)
{
    DemoInstitutions::Options o;
    o.ventureFunds = o.industryBases = o.provincialZones = each;
    // Integer division: each = 20 gives 5 incubators and 2 parks, and each = 40 gives 10 and 4.
    o.incubators = each / 4;
    o.universityParks = each / 10;
    o.mistakePercent = mistakes;
    o.seed = seed;
    return DemoInstitutions(o).run();
}

} // namespace

class TestDemoInstitutions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameSeedSameRows();
    void oneKindLeavesTheOthersAlone();
    void continuesAfterStoredReturns();
    void mistakesAreSharedOutAmongKinds();
};

void TestDemoInstitutions::sameSeedSameRows()
{
    QStringList first;
    {
        WorkDir dir;
        const DemoInstitutions::Result r = generate(20, 20, 7);
        first = dump();
        int rows = 0;
        // Every made row is dumped once, so the dump's size equals the rows, enterprises and
        // projects summed over all kinds.
        for (const DemoInstitutions::Made& m : r.made)
            rows += m.rows + m.enterprises + m.projects;
        QCOMPARE(first.size(), rows);
        // The 5 incubators must bring at least 100 enterprises, and the 2 parks at least 30
        // projects.
        QVERIFY(r.made[int(DemoInstitutions::Kind::Incubators)].enterprises >= 5 * 20);
        QVERIFY(r.made[int(DemoInstitutions::Kind::UniversityParks)].projects >= 2 * 15);
    }
    WorkDir dir;
    generate(20, 20, 7);
    QCOMPARE(dump(), first);
    WorkDir other;
    generate(20, 20, 8);
    QVERIFY(dump() != first);
}

// Each kind draws its own numbers: more bases leave the funds and zones as they were.
void TestDemoInstitutions::oneKindLeavesTheOthersAlone()
{
    // The first 10 dumped rows are tzjg.db's funds and the next `bases` rows are tsjd.db's.
    // Skipping those leaves the zones and the tables after them, which must not change when the
    // number of bases does.
    auto fundsAndZones = [](int bases) {
        WorkDir dir;
        DemoInstitutions::Options o;
        o.ventureFunds = o.provincialZones = 10;
        o.industryBases = bases;
        DemoInstitutions(o).run();
        QStringList rows = dump();
        return rows.mid(0, 10) + rows.mid(10 + bases);
    };
    QCOMPARE(fundsAndZones(30), fundsAndZones(0));
}

void TestDemoInstitutions::continuesAfterStoredReturns()
{
    WorkDir dir;
    generate(20, 0, 1);
    // An enterprise row left behind under the next incubator's number.
    store::Query orphan;
    orphan.setSql(
        u"insert into \"fhqzfqy.db\" (id, code, code2, tdf730) values ('0006_0001', '0006', '0001', '留下的企业')"_s);
    orphan.execSql();
    const DemoInstitutions::Result r = generate(20, 0, 1);
    // The first run made 20 funds, bases and zones, 5 incubators and 2 parks, so numbering resumes
    // at 21, at 0003 for parks and at 0006 for incubators.
    QCOMPARE(r.made[0].firstNumber, u"0021"_s);
    QCOMPARE(r.made[0].lastNumber, u"0040"_s);
    QCOMPARE(r.made[1].firstNumber, u"000021"_s); // six-character numbers of the bases
    QCOMPARE(r.made[2].lastNumber, u"0040"_s);
    QCOMPARE(r.made[3].firstNumber, u"0003"_s);
    QCOMPARE(r.made[4].firstNumber, u"0006"_s);
    // Numbers are the row identifiers, and names stay unique over both runs.
    for (const auto& [table, key, name] : { std::tuple { "tzjg.db", "code", "kz00" },
             std::tuple { "tsjd.db", "code", "tdf911" }, std::tuple { "sjgxq.db", "code", "mc" },
             std::tuple { "dx.db", "code", "tdf811" }, std::tuple { "fhq.db", "code", "tdf711" } }) {
        store::Query q;
        q.setSql(u"select count(*), count(distinct %1), count(distinct %2), sum(id=%1) from \"%3\""_s.arg(
            QLatin1StringView(key), QLatin1StringView(name), QLatin1StringView(table)));
        q.open();
        const int n = q.value(0).toInt();
        QCOMPARE(q.rowAt(0), (QVariantList { n, n, n, n }));
    }
    // Detail rows: the ID as the entry window keeps it, enterprise numbers start at one for
    // each new master, after any row already stored under its number.
    for (const auto& [table, id, first] : { std::tuple { "fhqzfqy.db", "code || '_' || code2", "0001" },
             std::tuple { "dxzfqy.db", "code || code2", "001" },
             std::tuple { "dxxm.db", "code || code2", "0001" } }) {
        store::Query q;
        q.setSql(u"select count(*), sum(id = %2), count(distinct code || '/' || code2), min(code2), "
                 "sum(code not in (select code from \"%3\")) from \"%1\""_s.arg(QLatin1StringView(table),
                     QLatin1StringView(id),
                     QString::fromLatin1(table).startsWith(u"fhq"_s) ? u"fhq.db"_s : u"dx.db"_s));
        q.open();
        const int n = q.value(0).toInt();
        QCOMPARE(q.rowAt(0), (QVariantList { n, n, n, QString::fromLatin1(first), 0 }));
    }
    // The left-behind row keeps code2 0001 and its text, and the new incubator's first enterprise
    // follows it at 0002.
    store::Query kept;
    kept.setSql(
        u"select tdf730 from \"fhqzfqy.db\" where code='0006' and code2 in ('0001', '0002') order by code2"_s);
    kept.open();
    QCOMPARE(kept.value(0).toString(), u"留下的企业"_s);
    kept.next();
    QVERIFY(!kept.eof());
}

void TestDemoInstitutions::mistakesAreSharedOutAmongKinds()
{
    WorkDir dir;
    const DemoInstitutions::Result r = generate(40, 10, 3);
    // 10 percent of 40 funds, bases and zones gives 4 each, 10 incubators give 1, and 0.4 of a
    // mistake for 4 parks gives none.
    QCOMPARE(r.mistakes.size(), 3 * 4 + 1 + 0); // ten incubators and four parks
    QSet<QString> seen;
    for (const auto& m : r.mistakes) {
        // A table name plus a report number identifies one return, so a repeat would mean two
        // mistakes on the same return.
        const QString where = DemoInstitutions::tableName(m.kind) + m.reportNumber;
        QVERIFY(!seen.contains(where)); // one mistake per return
        seen.insert(where);
        QVERIFY(DemoInstitutions::ruleTables(m.kind).contains(m.ruleTable));
        // A mistake carries no row exactly when its rule table is the kind's own rule table or has
        // '2' in its name.
        QCOMPARE(m.row.isEmpty(),
            m.ruleTable == DemoInstitutions::ruleTable(m.kind) || m.ruleTable.contains(u'2'));
    }
}

QTEST_GUILESS_MAIN(TestDemoInstitutions)
#include "tst_DemoInstitutions.moc"

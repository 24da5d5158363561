// Validation of 100,000 zone-enterprise returns (about 300,000 products and 200,000
// projects) with the shipped rules of report kind 1: the rule-by-rule reference way, the
// fast way, and the same rules as bare SQLite statements for scale. Then the same three for
// 5,000 returns each of the venture-investment institutions (kind 6), industry bases (10)
// and provincial zones (11), whose four-digit numbers allow at most 9,999, and at national
// size 120 university science parks (8) with some 12,000 enterprises and 3,000 projects and
// 2,000 incubators (9) with some 60,000 hosted enterprises. Last, the 100,000 enterprises
// against last year's 95,000 ("与上年对比"), and the same comparison as bare SQLite
// statements.
//
//     build-check/bench/bench_check [ENTERPRISES] [--fast-only | --store-only]
//
// --fast-only times the fast way of kind 1 alone (for profiling it); --store-only times
// one store of an enterprise and of a product, with and without the warnings listed after
// it, alone.

#include "check/CheckRun.h"
#include "check/RowCheck.h"
#include "check/YearComparison.h"
#include "demo/DemoData.h"
#include "demo/DemoInstitutions.h"
#include "entry/EntryOps.h"
#include "store/Query.h"
#include "store/SqlTranslator.h"
#include "store/StoreError.h"
#include "store/Table.h"
#include "store/TablePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using namespace Qt::StringLiterals;

#include "BenchSupport.h"

namespace {

QList<QStringList> rowsOf(const QString& name)
{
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

// Runs one statement of the program's SQL straight on SQLite, every table attached as it
// is named; returns the rows of the answer.
qint64 bare(sqlite3* db, const QString& statement)
{
    QStringList files;
    const store::SqlTranslation t = store::translateSql(statement, [&](const QString& file) {
        const QString key = store::sqlTableKey(file);
        qsizetype i = files.indexOf(key);
        if (i < 0) {
            files.append(key);
            i = files.size() - 1;
        }
        return u"t%1"_s.arg(i + 1);
    });
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QByteArray attach
            = (u"ATTACH '"_s + store::resolveTablePath(files[i]) + u"' AS t%1"_s.arg(i + 1)).toUtf8();
        sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_stmt* st = nullptr;
    qint64 rows = 0;
    const QByteArray sql = t.sql.toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            ++rows;
    } else {
        std::fprintf(stderr, "bare statement failed: %s\n", sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
    for (qsizetype i = 0; i < files.size(); ++i)
        sqlite3_exec(db, u"DETACH t%1"_s.arg(i + 1).toUtf8().constData(), nullptr, nullptr, nullptr);
    return rows;
}

// Every rule of a kind as one bare statement: plain rules as their failing rows, aggregate
// rules as the grouped answer filtered by the rule's condition, code lists in one IN.
qint64 bareRules(sqlite3* db, int kind)
{
    qint64 rows = 0;
    store::Table catalogue;
    catalogue.setTableName(u"check_db.DB"_s);
    catalogue.open();
    for (catalogue.first(); !catalogue.eof(); catalogue.next()) {
        if (catalogue.field(0).asInteger() != kind) continue;
        const QString table = catalogue.fieldByName(u"db_name"_s).asString();
        const QString key = catalogue.fieldByName(u"field_name"_s).asString();
        store::Table rules;
        rules.setTableName(catalogue.fieldByName(u"check_name"_s).asString());
        rules.open();
        if (table.endsWith(u';')) {
            QStringList codes;
            for (rules.first(); !rules.eof(); rules.next())
                codes.append(store::sqlQuote(rules.fieldByName(u"code"_s).asString()));
            const QString f = catalogue.fieldByName(u"check_result"_s).asString();
            rows += bare(db,
                u"select "_s + key + u" 编号,"_s + f + u" from \""_s + table.chopped(1) + u" where not ("_s
                    + f + u" in ("_s + codes.join(u',') + u"))"_s);
            continue;
        }
        const qsizetype comma = table.indexOf(u',');
        for (rules.first(); !rules.eof(); rules.next()) {
            const QString name = rules.fieldByName(u"field_name"_s).asString();
            const QString value = rules.fieldByName(u"field_value"_s).asString();
            if (comma < 0) {
                rows += bare(db,
                    u"select "_s + key + u" 编号,"_s + name + u" from \""_s + table + u" where not ("_s
                        + value + u')');
            } else {
                rows += bare(db,
                    u"select * from (select "_s + key + u" 编号,"_s + name + u" from \""_s + table.left(comma)
                        + u" left join \""_s + table.mid(comma + 1) + u" on "_s
                        + rules.fieldByName(u"link"_s).asString() + u" group by "_s
                        + rules.fieldByName(u"group"_s).asString() + u") where ("_s + value + u')');
            }
        }
    }
    return rows;
}

// The year comparison of kind 1 written straight on SQLite over the two files: last year's
// returns with trimmed match fields into an indexed table, the pairs by code and then by
// name, and the one ordered answer; returns its rows.
qint64 bareComparison(const QString& now, const QString& last)
{
    const YearComparison::Plan plan = YearComparison::plan(1);
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    auto run = [db](const QString& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "bare comparison failed: %s\n", error);
            sqlite3_free(error);
        }
    };
    run(u"ATTACH "_s + store::sqlQuote(now) + u" AS now; ATTACH "_s + store::sqlQuote(last) + u" AS prev"_s);
    auto trimmed = [](const QString& e) { return u"nullif(trim("_s + e + u"),'')"_s; };
    QString lastColumns = u"k,nm,m0,m1"_s,
            lastValues
        = u"qa01,"_s + trimmed(u"qa04"_s) + u',' + trimmed(u"qa03"_s) + u',' + trimmed(u"qa04"_s);
    QString pairColumns = u"k,lk,how"_s, pairValues;
    QStringList arms;
    for (qsizetype i = 0; i < plan.figures.size(); ++i) {
        const YearComparison::Figure& f = plan.figures[i];
        lastColumns += u",v%1"_s.arg(i);
        lastValues += u",ifnull("_s + f.field + u",0)"_s;
        pairColumns += u",t%1,l%1"_s.arg(i);
        pairValues += u",ifnull(t."_s + f.field + u",0),l.v%1"_s.arg(i);
        const QString t = u"t%1"_s.arg(i), l = u"l%1"_s.arg(i), factor = QString::number(f.factor),
                      base = QString::number(f.base);
        arms.append(u"select k,lk,how,%1,%2,%3,null,1 from p where (%2*%3<0 or (abs(%2)>%4*abs(%3) and "
                    u"abs(%2)>=%5) or "
                    "(abs(%3)>%4*abs(%2) and abs(%3)>=%5))"_s.arg(i)
                        .arg(t, l, factor, base));
    }
    run(u"CREATE TEMP TABLE l ("_s + lastColumns
        + u"); CREATE INDEX l_k ON l(k); CREATE INDEX l_m0 ON l(m0); "
          "CREATE INDEX l_m1 ON l(m1); CREATE TEMP TABLE p ("_s
        + pairColumns + u"); CREATE INDEX p_k ON p(k); CREATE INDEX p_lk ON p(lk)"_s);
    run(u"INSERT INTO l ("_s + lastColumns + u") SELECT "_s + lastValues + u" FROM prev.\"data\""_s);
    run(u"INSERT INTO p ("_s + pairColumns + u") SELECT t.qa01,l.k,1"_s + pairValues
        + u" FROM now.\"data\" t JOIN l ON l.m0="_s + trimmed(u"t.qa03"_s));
    run(u"INSERT INTO p ("_s + pairColumns + u") SELECT t.qa01,l.k,2"_s + pairValues
        + u" FROM now.\"data\" t JOIN l ON l.m1="_s + trimmed(u"t.qa04"_s)
        + u" WHERE t.qa01 NOT IN (SELECT k FROM p) AND l.k NOT IN (SELECT lk FROM p)"_s);
    arms.append(u"select qa01,null,null,-1,null,null,"_s + trimmed(u"qa04"_s)
        + u",2 from now.\"data\" where qa01 not in (select k from p)"_s);
    arms.append(u"select null,k,null,-1,null,null,nm,3 from l where k not in (select lk from p)"_s);
    const QByteArray sql = (arms.join(u" union all "_s) + u" order by 8,1,2,4"_s).toUtf8();
    sqlite3_stmt* st = nullptr;
    qint64 rows = 0;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            ++rows;
    } else {
        std::fprintf(stderr, "bare comparison failed: %s\n", sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// Last year's returns made from this year's, as a delivery folder holds them (no secondary
// indexes): the last 5 % not yet there, one in 200 under another legal-person code (paired
// by name), one in 500 under another code and name (gone, and new this year), one in 100
// with a tenth of this year's total income.
void makeLastYear(const QString& folder, int enterprises)
{
    QDir().mkpath(folder);
    const QString last = folder + u"/kfq_1.db"_s;
    store::Table::copyToNative(u"kfq_1.db"_s, last);
    const QString t = u'"' + last + u'"';
    auto exec = [](const QString& sql) {
        store::Query q;
        q.setSql(sql);
        q.execSql();
    };
    const int kept = enterprises / 100 * 95;
    exec(u"delete from "_s + t + u" where cast(qa01 as integer)>"_s + QString::number(kept));
    exec(u"update "_s + t + u" set qa03='L'||substr(qa01,2) where cast(qa01 as integer)%200=7"_s);
    exec(u"update "_s + t
        + u" set qa03='G'||substr(qa01,2),qa04='上年'||qa04 where cast(qa01 as integer)%500=11"_s);
    exec(u"update "_s + t + u" set qc05=qc05/10 where cast(qa01 as integer)%100=3"_s);
}

// One store as an entry window does it (the rule table's constraints checked, the row
// written and flushed), on rows spread over the table, without and with the warnings of
// the rule table tested right after it. Medians in milliseconds.
void storeWithWarnings(const QString& file, const QString& rules, const QString& field, const char* name)
{
    store::Table t;
    t.setTableName(file);
    store::Table ruleTable;
    entry::loadFieldChecks(t, ruleTable, rules);
    RowCheck check(rules, t.schema());
    const int rows = t.recordCount();
    // Rows spread over the table that the blocking rules let through (a planted mistake
    // may refuse one); storing them once also makes the row map and the statements.
    std::vector<int> spread;
    for (qint64 k = 1; spread.size() < 100 && k < 10 * rows; ++k) {
        const int at = 1 + int((k * 7919) % rows);
        t.setRecNo(at);
        t.edit();
        t.fieldByName(field).setValue(u"王立新"_s);
        try {
            t.post();
            spread.push_back(at);
        } catch (const store::StoreError&) {
            t.cancel();
        }
    }
    std::size_t turn = 0;
    auto storeOne = [&](bool warnings) {
        ++turn;
        t.setRecNo(spread[turn % spread.size()]);
        t.edit();
        t.fieldByName(field).setValue(turn % 2 ? u"王立新"_s : u"李建国"_s);
        t.post();
        t.flush();
        if (warnings && check.test(t).size() < 0) std::abort();
    };
    // Taken in turn, so that the disk's moods fall on both alike.
    std::vector<double> offTimes, onTimes;
    for (int i = 0; i < 402; ++i) {
        QElapsedTimer one;
        one.start();
        storeOne(i % 2 == 1);
        (i % 2 ? onTimes : offTimes).push_back(bench::ms(one));
    }
    const double off = bench::median(offTimes);
    const double on = bench::median(onTimes);
    const double alone = bench::timeMedian(201, [&] { check.test(t); });
    const std::string prefix = std::string("check_store_") + name;
    bench::print((prefix + "_rows").c_str(), rows, "rows");
    bench::print((prefix + "_warning_rules").c_str(), check.ruleCount(), "rules");
    bench::print((prefix + "_warnings_off").c_str(), off, "ms");
    bench::print((prefix + "_warnings_on").c_str(), on, "ms");
    bench::print((prefix + "_warnings_alone").c_str(), alone, "ms");
    std::printf("ratio %s_warnings_on_vs_off: %.3f\n", prefix.c_str(), on / off);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int enterprises = argc > 1 ? std::atoi(argv[1]) : 100000;
    const bool fastOnly = argc > 2 && std::strcmp(argv[2], "--fast-only") == 0;
    const bool storeOnly = argc > 2 && std::strcmp(argv[2], "--store-only") == 0;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());

    QElapsedTimer timer;
    timer.start();
    DemoData::Options options;
    options.enterprises = enterprises;
    options.seed = 1;
    const DemoData::Result demo = DemoData(options).run();
    bench::print("check_demo_generation", timer.elapsed() / 1000.0, "s");
    bench::print("check_enterprises", demo.enterprises, "rows");
    bench::print("check_products", demo.products, "rows");
    bench::print("check_projects", demo.projects, "rows");

    if (storeOnly) {
        storeWithWarnings(u"kfq_1.db"_s, u"kfq1_chk"_s, u"qa11"_s, "enterprise");
        storeWithWarnings(u"kfq_2.db"_s, u"kfq2_chk"_s, u"qe02"_s, "product");
        return 0;
    }
    CheckRun run;
    run.prepare(1);
    if (fastOnly) {
        timer.restart();
        run.run(CheckRun::Path::Fast);
        bench::print("check_fast", timer.elapsed() / 1000.0, "s");
        bench::print("check_failures", rowsOf(run.resultTable()).size(), "rows");
        return 0;
    }
    timer.restart();
    run.run(CheckRun::Path::Reference);
    const double reference = timer.elapsed() / 1000.0;
    const QList<QStringList> referenceRows = rowsOf(run.resultTable());
    bench::print("check_reference", reference, "s");

    timer.restart();
    run.run(CheckRun::Path::Fast);
    const double fast = timer.elapsed() / 1000.0;
    const QList<QStringList> fastRows = rowsOf(run.resultTable());
    bench::print("check_fast", fast, "s");
    bench::print("check_fast_fallback_catalogue_rows", run.pathsTaken().reference, "rows");
    bench::print("check_failures", fastRows.size(), "rows");
    bench::print("check_planted_mistakes", demo.mistakes.size(), "rows");
    bench::print("check_fast_equals_reference", fastRows == referenceRows ? 1 : 0, "bool");

    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    timer.restart();
    const qint64 bareRows = bareRules(db, 1);
    const double sqlite = timer.elapsed() / 1000.0;
    sqlite3_close(db);
    bench::print("check_bare_sqlite_statements", sqlite, "s");
    bench::print("check_bare_sqlite_failures", double(bareRows), "rows");
    std::printf("ratio check_fast_vs_bare_sqlite: %.3f\n", fast / sqlite);
    std::printf("ratio check_fast_vs_reference: %.3f\n", fast / reference);

    {
        const QString folder = QDir::current().filePath(u"last"_s);
        makeLastYear(folder, enterprises);
        YearComparison comparison;
        timer.restart();
        const YearComparison::Counts counts = comparison.run(1, folder);
        const double compare = timer.elapsed() / 1000.0;
        bench::print("compare_run", compare, "s");
        bench::print("compare_by_code", counts.byMatch[0], "rows");
        bench::print("compare_by_name", counts.byMatch[1], "rows");
        bench::print("compare_new", counts.added, "rows");
        bench::print("compare_gone", counts.gone, "rows");
        bench::print("compare_changes", counts.changes, "rows");
        timer.restart();
        const qint64 bareCompared
            = bareComparison(store::resolveTablePath(u"kfq_1.db"_s), folder + u"/kfq_1.db"_s);
        const double plain = timer.elapsed() / 1000.0;
        bench::print("compare_bare_sqlite", plain, "s");
        bench::print("compare_bare_sqlite_rows", double(bareCompared), "rows");
        std::printf("ratio compare_vs_sqlite: %.3f\n", compare / plain);
    }

    storeWithWarnings(u"kfq_1.db"_s, u"kfq1_chk"_s, u"qa11"_s, "enterprise");
    // The product rules look the report number up among the enterprises.
    storeWithWarnings(u"kfq_2.db"_s, u"kfq2_chk"_s, u"qe02"_s, "product");

    DemoInstitutions::Options institutions;
    institutions.ventureFunds = institutions.industryBases = institutions.provincialZones = 5000;
    institutions.universityParks = 120;
    institutions.incubators = 2000;
    institutions.seed = 1;
    timer.restart();
    const DemoInstitutions::Result made = DemoInstitutions(institutions).run();
    bench::print("check_institutions_demo_generation", timer.elapsed() / 1000.0, "s");
    for (int k = 0; k < DemoInstitutions::kindCount; ++k) {
        const auto kind = DemoInstitutions::Kind(k);
        const QByteArray name = "check_kind" + QByteArray::number(DemoInstitutions::reportKind(kind));
        auto line = [&](const char* what) { return name + what; };
        bench::print(line("_rows").constData(), made.made[k].rows, "rows");
        if (made.made[k].enterprises)
            bench::print(line("_enterprises").constData(), made.made[k].enterprises, "rows");
        if (made.made[k].projects) bench::print(line("_projects").constData(), made.made[k].projects, "rows");
        CheckRun check;
        check.prepare(DemoInstitutions::reportKind(kind));
        timer.restart();
        check.run(CheckRun::Path::Reference);
        const double slow = timer.elapsed() / 1000.0;
        const QList<QStringList> slowRows = rowsOf(check.resultTable());
        bench::print(line("_reference").constData(), slow, "s");
        timer.restart();
        check.run(CheckRun::Path::Fast);
        const double quick = timer.elapsed() / 1000.0;
        const QList<QStringList> quickRows = rowsOf(check.resultTable());
        bench::print(line("_fast").constData(), quick, "s");
        bench::print(line("_fast_fallback_catalogue_rows").constData(), check.pathsTaken().reference, "rows");
        bench::print(line("_failures").constData(), quickRows.size(), "rows");
        bench::print(line("_planted_mistakes").constData(),
            double(std::count_if(made.mistakes.begin(), made.mistakes.end(),
                [&](const DemoInstitutions::PlantedMistake& m) { return m.kind == kind; })),
            "rows");
        bench::print(line("_fast_equals_reference").constData(), quickRows == slowRows ? 1 : 0, "bool");
        sqlite3_open(":memory:", &db);
        timer.restart();
        bareRules(db, DemoInstitutions::reportKind(kind));
        const double plain = timer.elapsed() / 1000.0;
        sqlite3_close(db);
        bench::print(line("_bare_sqlite_statements").constData(), plain, "s");
        std::printf("ratio %s_fast_vs_reference: %.3f\n", name.constData(), quick / slow);
        std::printf("ratio %s_fast_vs_bare_sqlite: %.3f\n", name.constData(), quick / plain);
    }
    return 0;
}

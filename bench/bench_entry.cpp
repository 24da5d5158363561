// The entry windows on national-size working directories: the zone-enterprise window with
// 100,000 returns and 300,000 products, each single-table window with 10,000 rows, the
// incubator window with 2,000 incubators and some 60,000 hosted enterprises and the
// university science-park window with 120 parks, some 12,000 enterprises and 3,000 projects.
// Every merge is also done by plain SQLite on a copy of the same table in the same run
// (one INSERT … SELECT … ON CONFLICT), printed as the floor with the ratio. Prints
// `name: value unit` lines; asserts nothing.
// Usage: bench_entry [ENTERPRISES [ROWS]]
#include "demo/DemoData.h"
#include "demo/DemoInstitutions.h"
#include "entry/TF_dxkjy.h"
#include "entry/TF_fhq.h"
#include "entry/TF_kfq.h"
#include "entry/TF_sjgxq.h"
#include "entry/TF_tsjd.h"
#include "entry/TF_tzjg.h"
#include "print/Fonts.h"
#include "shell/WorkDirSetup.h"
#include "store/Query.h"
#include "store/Table.h"
#include "widgets/DbGrid.h"
#include "widgets/SharedComponents.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

#include "BenchSupport.h"

using bench::ms;
using bench::print;

namespace {

int sql(const QString& statement)
{
    store::Query q;
    q.setSql(statement);
    return q.execSql();
}

QStringList columnsOf(sqlite3* db, const char* schema)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    const QByteArray q = QByteArray("PRAGMA ") + schema + ".table_info(\"data\")";
    sqlite3_prepare_v2(db, q.constData(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    return out;
}

// The floor: the rows of `source` upserted into `copy` (the target as it was before the
// merge) by one statement, as durable as the store makes them. Returns milliseconds.
// `idValue`, when given, is the SQL expression of the ID over the source row `s`.
double plainUpsert(const QString& copy, const QString& source, const QString& idField,
    const QString& keyField, const QString& counterField, const QString& idValue = QString())
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(copy).constData(), &db);
    sqlite3_exec(db, "PRAGMA synchronous=FULL; PRAGMA journal_mode=DELETE; PRAGMA cache_size=-16384;",
        nullptr, nullptr, nullptr);
    const QByteArray attach = "ATTACH '" + QFile::encodeName(source) + "' AS s";
    sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
    const QStringList target = columnsOf(db, "main");
    QStringList sourceColumns = columnsOf(db, "s");
    for (QString& c : sourceColumns)
        c = c.toLower();
    QStringList names, values, updates;
    for (const QString& c : target) {
        const QString lower = c.toLower();
        QString value;
        if (lower == idField.toLower())
            value = idValue.isEmpty() ? u"s.\"%1\""_s.arg(keyField) : idValue;
        else if (lower == counterField.toLower())
            value = u"1"_s;
        else if (lower == u"pxh"_s)
            value = u"NULL"_s;
        else if (sourceColumns.contains(lower))
            value = u"s.\"%1\""_s.arg(c);
        else
            continue;
        names << u'"' + c + u'"';
        values << value;
        if (lower != idField.toLower()) updates << u"\"%1\"=excluded.\"%1\""_s.arg(c);
    }
    const QString statement = u"INSERT INTO main.\"data\" (%1) SELECT %2 FROM s.\"data\" s WHERE true "
                              u"ON CONFLICT(\"%3\") DO UPDATE SET %4"_s.arg(
                                  names.join(u','), values.join(u','), idField, updates.join(u','));
    QElapsedTimer t;
    t.start();
    char* error = nullptr;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    if (sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "plain upsert failed: %s\n", error);
        sqlite3_free(error);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double elapsed = ms(t);
    sqlite3_close(db);
    return elapsed;
}

// Times a window's merge of `source` into its master and the floor on a copy made just
// before, and prints both with their ratio.
void measureMerge(const char* name, EntryForm& window, const QString& source, const QString& idField,
    const QString& keyField, const QString& counterField)
{
    const QString copy = u"floor_"_s + window.def().master.file;
    QFile::remove(copy);
    QFile::copy(QFileInfo(window.Table1.filePath()).fileName(), copy);
    store::Table& shared = sharedComponents().Table1;
    if (shared.isOpen()) shared.close();
    shared.setTableName(source);
    QElapsedTimer t;
    t.start();
    window.mergeFromFile(window.Table1, shared);
    const double merged = ms(t);
    const double floor = plainUpsert(copy, source, idField, keyField, counterField);
    print(name, merged, "ms");
    std::printf("%s_plain_sqlite: %.3f ms\n", name, floor);
    std::printf("ratio merge_vs_sqlite: %.3f\n", merged / floor);
    std::fflush(stdout);
    print("rows_after_merge", window.Table1.recordCount(), "rows");
    QFile::remove(copy);
}

void benchZoneEnterprises(int enterprises)
{
    QElapsedTimer t;
    t.start();
    DemoData::Options options;
    options.enterprises = enterprises;
    options.mistakePercent = 0;
    options.products = { 3, 3 };
    options.projects = { 1, 1 };
    DemoData(options).run();
    print("fill_tables", ms(t), "ms");

    // Half of a delivery overwrites stored returns, half is new.
    const int half = enterprises / 2;
    store::Table::copyToNative(u"kfq_1.db"_s, u"in_1.db"_s);
    sql(u"update \"in_1.db\" set qa01 = substr('000000' || (cast(qa01 as integer) + %1), -6), "
        u"qa03 = 'N' || substr('0000000' || (cast(qa01 as integer) + %1), -7) || '-0', qa04 = qa04 || '分公司', qc02 = qc02 + 1 where qa01 <= '%2'"_s
            .arg(enterprises)
            .arg(half, 6, 10, QLatin1Char('0')));

    TF_kfq window;
    t.restart();
    window.show();
    QApplication::processEvents();
    print("open_until_first_row", ms(t), "ms");

    t.restart();
    window.Table1.edit();
    window.Table1.fieldByName(u"qa05"_s).setValue(u"北京市海淀区中关村大街1号"_s);
    window.button(u"存盘"_s)->click();
    QApplication::processEvents();
    print("edit_store_master", ms(t), "ms");

    t.restart();
    window.PageControl1->setCurrentIndex(4);
    QApplication::processEvents();
    print("page_switch_products", ms(t), "ms");
    window.PageControl1->setCurrentIndex(0);

    measureMerge("merge_100k_half_new", window, u"in_1.db"_s, u"id"_s, u"qa01"_s, u"qa_one"_s);
    window.close();
}

// One single-table window: `rows` stored rows numbered 0000…, a delivery of as many rows,
// half of them new.
struct Single
{
    const char* name;
    std::function<EntryForm*()> make;
    QString table;
    QString id;
    QString code;
    QString counter;
    QString nameField;
    int width; // characters of the number
};

QString numberOf(int i, int width)
{
    return QString::number(i).rightJustified(width, u'0');
}

void benchSingle(const Single& s, int rows)
{
    // Stored rows through the store, as keyed-in rows would be.
    {
        store::Table t;
        t.setTableName(s.table);
        t.open();
        t.beginWriteGroup(rows);
        const int id = t.fieldIndex(s.id), code = t.fieldIndex(s.code), counter = t.fieldIndex(s.counter),
                  name = t.fieldIndex(s.nameField);
        for (int i = 0; i < rows; ++i) {
            t.append();
            const QString number = numberOf(i, s.width);
            t.setValue(id, number);
            t.setValue(code, number);
            t.setValue(counter, 1);
            t.setValue(name, u"机构%1"_s.arg(i));
            t.post();
        }
        t.endWriteGroup();
        t.close();
    }
    // The delivery: the upper half of the numbers again, renamed, and as many new ones
    // (a letter in front, so they stay within the number's width).
    const QString in = u"in_"_s + s.table;
    store::Table::copyToNative(s.table, in);
    sql(u"delete from \"%1\" where %2 < '%3'"_s.arg(in, s.code, numberOf(rows / 2, s.width)));
    sql(u"update \"%1\" set %2 = %2 || '改'"_s.arg(in, s.nameField));
    {
        store::Table t;
        t.setTableName(in);
        t.open();
        t.beginWriteGroup(rows);
        const int id = t.fieldIndex(s.id), code = t.fieldIndex(s.code), name = t.fieldIndex(s.nameField);
        for (int i = 0; i < rows - rows / 2; ++i) {
            t.append();
            const QString number = QChar(u'A' + i / 1000) + numberOf(i % 1000, s.width - 1);
            t.setValue(id, number);
            t.setValue(code, number);
            t.setValue(name, u"新机构%1"_s.arg(i));
            t.post();
        }
        t.endWriteGroup();
        t.close();
    }

    std::unique_ptr<EntryForm> window(s.make());
    QElapsedTimer t;
    t.start();
    window->show();
    QApplication::processEvents();
    print(qPrintable(u"%1_open_until_first_row"_s.arg(QString::fromLatin1(s.name))), ms(t), "ms");

    t.restart();
    window->Table1.edit();
    window->Table1.fieldByName(s.nameField).setValue(u"改过的名称"_s);
    window->button(entry::Action::Save)->click();
    QApplication::processEvents();
    print(qPrintable(u"%1_store_row"_s.arg(QString::fromLatin1(s.name))), ms(t), "ms");

    measureMerge(qPrintable(u"%1_append_%2_half_new"_s.arg(QString::fromLatin1(s.name)).arg(rows)), *window,
        in, s.id, s.code, s.counter);
    window->close();
}

// A window with detail tables at national size: the rows made up in place; a delivery of
// every table, half of it the stored returns again and half new numbers.
struct WithDetails
{
    const char* name;
    std::function<EntryForm*()> make;
    DemoInstitutions::Options options;
    DemoInstitutions::Kind kind;
    QStringList ids; // the ID over the source row `s`, by table (master first)
    QStringList counters;
};

void benchWithDetails(const WithDetails& w)
{
    const QString name = QString::fromLatin1(w.name);
    auto line = [&](const QString& what) { return (name + u'_' + what).toLatin1(); };
    QElapsedTimer t;
    t.start();
    const DemoInstitutions::Result made = DemoInstitutions(w.options).run();
    const DemoInstitutions::Made& m = made.made[int(w.kind)];
    print(line(u"fill_tables"_s).constData(), ms(t), "ms");
    print(line(u"masters"_s).constData(), m.rows, "rows");
    print(line(u"enterprises"_s).constData(), m.enterprises, "rows");
    if (m.projects) print(line(u"projects"_s).constData(), m.projects, "rows");

    const QStringList tables
        = QStringList { DemoInstitutions::tableName(w.kind) } + DemoInstitutions::detailTables(w.kind);
    for (const QString& table : tables) {
        const QString in = u"in_"_s + table;
        store::Table::copyToNative(table, in);
        sql(u"update \"%1\" set code = substr('0000' || (cast(code as integer) + %2), -4) where code > '%3'"_s
                .arg(in, QString::number(m.rows), numberOf(m.rows / 2, 4)));
    }

    std::unique_ptr<EntryForm> window(w.make());
    t.restart();
    window->show();
    QApplication::processEvents();
    print(line(u"open_until_first_row"_s).constData(), ms(t), "ms");

    t.restart();
    window->Table1.edit();
    window->Table1.fieldByName(w.kind == DemoInstitutions::Kind::Incubators ? u"TDF714"_s : u"TDF814"_s)
        .setValue(u"王明"_s); // who filled the form in
    window->button(entry::Action::Save)->click();
    QApplication::processEvents();
    print(line(u"store_row"_s).constData(), ms(t), "ms");

    for (int page = 0; page < window->PageControl1->count(); ++page) {
        if (page == 0) continue;
        t.restart();
        window->PageControl1->setCurrentIndex(page);
        QApplication::processEvents();
        print(line(u"page_switch_%1"_s.arg(page + 1)).constData(), ms(t), "ms");
    }
    window->PageControl1->setCurrentIndex(0);
    QApplication::processEvents();

    // "数据追加" of every table in turn, each against the plain upsert of the same rows.
    double merged = 0, floor = 0;
    store::Table& shared = sharedComponents().Table1;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        store::Table& target = i == 0 ? window->Table1 : window->detailTable(int(i - 1));
        const QString copy = u"floor_"_s + tables[i];
        QFile::remove(copy);
        QFile::copy(QFileInfo(target.filePath()).fileName(), copy);
        if (shared.isOpen()) shared.close();
        shared.setTableName(u"in_"_s + tables[i]);
        t.restart();
        window->mergeFromFile(target, shared);
        const double one = ms(t);
        const double plain
            = plainUpsert(copy, u"in_"_s + tables[i], u"id"_s, u"code"_s, w.counters[i], w.ids[i]);
        const QString stem = QString(tables[i]).remove(u".db"_s);
        print(line(u"append_"_s + stem).constData(), one, "ms");
        print(line(u"append_"_s + stem + u"_plain_sqlite"_s).constData(), plain, "ms");
        store::Query count;
        count.setSql(u"select count(*) from \"%1\""_s.arg(tables[i]));
        count.open();
        print(line(u"rows_after_append_"_s + stem).constData(), count.value(0).toDouble(), "rows");
        count.close();
        merged += one;
        floor += plain;
        QFile::remove(copy);
    }
    print(line(u"append_all_tables"_s).constData(), merged, "ms");
    print(line(u"append_all_tables_plain_sqlite"_s).constData(), floor, "ms");
    std::printf("ratio merge_vs_sqlite: %.3f\n", merged / floor);
    std::fflush(stdout);
    window->close();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutes();
    const int enterprises = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int rows = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 10000;

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    WorkDirSetup().run();
    SharedComponents shared;

    benchZoneEnterprises(enterprises);
    const Single singles[] = {
        { "tzjg", [] { return new TF_tzjg; }, u"tzjg.db"_s, u"ID"_s, u"CODE"_s, u"Tzjg_ONE"_s, u"KZ00"_s, 4 },
        { "tsjd", [] { return new TF_tsjd; }, u"tsjd.db"_s, u"Id"_s, u"CODE"_s, u"Tsjd_one"_s, u"TDF911"_s,
            6 },
        { "sjgxq", [] { return new TF_sjgxq; }, u"sjgxq.db"_s, u"Id"_s, u"Code"_s, u"Sjgxq_one"_s, u"Mc"_s,
            4 },
    };
    for (const Single& s : singles)
        benchSingle(s, rows);

    using K = DemoInstitutions::Kind;
    const WithDetails withDetails[] = {
        { "fhq", [] { return new TF_fhq; }, { .incubators = 2000, .mistakePercent = 0 }, K::Incubators,
            { u"s.\"CODE\""_s, u"s.\"CODE\" || '_' || s.\"CODE2\""_s }, { u"FHQ_ONE"_s, u"Fhqzfqy_one"_s } },
        { "dxkjy", [] { return new TF_dxkjy; }, { .universityParks = 120, .mistakePercent = 0 },
            K::UniversityParks,
            { u"s.\"CODE\""_s, u"s.\"CODE\" || s.\"CODE2\""_s, u"s.\"Code\" || s.\"Code2\""_s },
            { u"DX_ONE"_s, u"DXzfqy_ONE"_s, u"Dxxm_one"_s } },
    };
    for (const WithDetails& w : withDetails)
        benchWithDetails(w);
    return 0;
}

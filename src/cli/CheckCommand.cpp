#include "Cli.h"

#include "check/CheckRun.h"
#include "check/RowCheck.h"
#include "shell/WorkDirSetup.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QElapsedTimer>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

const char* const checkUsage = "usage: velto check KIND [-C DIR] [--reference]\n";

QString cell(const QVariant& value)
{
    // A tab or line break inside a value would break the row apart.
    QString text = store::displayText(value);
    text.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
    return text;
}

// The zone comprehensive return has no validation run: its rows are tested with the
// rules of its rule table, one by one, and listed as a results table would list them
// (the row's position standing for the report number it does not have).
int zoneCheck(QTextStream& out, QTextStream& err)
{
    store::Table zone;
    zone.setTableName(u"kfqzh.db"_s);
    zone.open();
    RowCheck check(u"kzh_chk.db"_s, zone.schema(), { u"错误"_s, u"警告"_s });
    out << "编号\t字段值\t字段名\t错误信息\t状态\t序号\n";
    int failures = 0;
    for (zone.first(); !zone.eof(); zone.next()) {
        for (const RowCheck::Failure& f : check.test(zone)) {
            const int field = zone.fieldIndex(f.field);
            out << zone.recNo() << '\t' << (field >= 0 ? cell(zone.value(field)) : QString()) << '\t'
                << f.field << '\t' << f.message << '\t' << f.status << '\t' << ++failures << '\n';
        }
    }
    if (failures == 0) out << "\t\t\t无任何错误及警告\tOK\t\n";
    out.flush();
    for (const QString& s : check.skipped())
        err << "kzh_chk.db: 规则无法执行: " << s << '\n';
    err << "kfqzh.db: " << failures << " 条校验失败记录\n";
    return 0;
}

} // namespace

int printResults(const QString& table, QTextStream& out)
{
    store::Table result;
    result.setTableName(table);
    result.open();
    QStringList head;
    for (const store::FieldDef& f : result.fieldDefs())
        head.append(f.name);
    out << head.join(u'\t') << '\n';
    const int status = result.fieldIndex(u"状态"_s);
    int listed = 0;
    for (int r = 0; r < result.recordCount(); ++r) {
        const QVariantList row = result.rowAt(r);
        QStringList cells;
        for (const QVariant& v : row)
            cells.append(cell(v));
        out << cells.join(u'\t') << '\n';
        if (status < 0 || row.value(status).toString() != "OK"_L1) ++listed;
    }
    return listed;
}

// Runs the validation of one report kind as the validation window does, then writes the
// results table as tab-separated text (a head line, then one line per row) and the number
// of failing rows, for batch use over many working directories.
int checkCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    int kind = -1;
    CheckRun::Path path = CheckRun::Path::Fast;
    for (const QString& a : args) {
        bool ok = true;
        if (a == "--reference"_L1)
            path = CheckRun::Path::Reference;
        else if (kind < 0 && !a.startsWith(u'-'))
            kind = a.toInt(&ok);
        else
            ok = false;
        if (!ok || kind == 0) {
            err << checkUsage;
            return 2;
        }
    }
    if (kind < 0) {
        err << checkUsage;
        return 2;
    }
    try {
        WorkDirSetup().run();
        if (kind == 2) return zoneCheck(out, err);
        QElapsedTimer timer;
        timer.start();
        CheckRun run;
        run.prepare(kind);
        run.run(path);
        const qint64 elapsed = timer.elapsed();

        const int failures = printResults(run.resultTable(), out);
        out.flush();
        err << run.resultTable() << ": " << failures << " 条校验失败记录，用时 "
            << QString::number(elapsed / 1000.0, 'f', 1) << " 秒\n";
        return 0;
    } catch (const store::StoreError& e) {
        err << e.message() << '\n';
        return 1;
    }
}

} // namespace cli

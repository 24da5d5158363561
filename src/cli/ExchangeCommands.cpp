#include "Cli.h"

#include "entry/Intake.h"
#include "entry/KindAppend.h"
#include "exchange/Maintenance.h"
#include "kinds/ReportKinds.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using exchange::ListRow;
using exchange::Maintenance;

namespace cli {

namespace {

// One delivery, whole or not at all. False when it was refused or failed (said on `err`).
bool intakeOne(const QString& delivery, const QString& renumberFrom, QTextStream& out, QTextStream& err)
{
    out << QDir::toNativeSeparators(QFileInfo(delivery).absoluteFilePath()) << ":\n";
    const entry::IntakeResult r = entry::intakeDelivery(delivery, renumberFrom);
    for (const ListRow& row : r.renumbered)
        out << "  " << row.original << " -> " << row.renumbered << "  " << row.name << '\n';
    if (!r.taken) {
        err << r.error << '\n';
        if (!r.clashes.isEmpty()) err << "（可用 --renumber-from N 给冲突的企业重新编号）\n";
        for (const ListRow& row : r.clashes)
            err << "  " << row.original << '\t' << row.orgCode << '\t' << row.name << '\n';
        for (const exchange::IndexClash& c : r.indexClashes)
            err << "  " << c.text() << '\n';
        return false;
    }
    out << "  数据入库：" << r.notes.join(u"；"_s) << '\n';
    return true;
}

} // namespace

int intakeCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QStringList rest = args;
    QString from;
    const qsizetype option = rest.indexOf(u"--renumber-from"_s);
    if (option >= 0) {
        from = rest.value(option + 1);
        rest.remove(option, std::min<qsizetype>(2, rest.size() - option));
    }
    if (rest.isEmpty() || (option >= 0 && from.isEmpty())) {
        err << "usage: velto intake SOURCE... [-C DIR] [--renumber-from N]\n";
        return 2;
    }
    int status = 0;
    for (const QString& delivery : std::as_const(rest)) {
        try {
            if (!intakeOne(delivery, from, out, err)) status = 1;
        } catch (const store::StoreError& e) {
            err << e.message() << '\n';
            status = 1;
        }
        out.flush();
        err.flush();
    }
    return status;
}

int mergeCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QStringList rest = args;
    const bool empty = rest.removeAll(u"--empty"_s) > 0;
    bool ok = false;
    const int code = rest.value(0).toInt(&ok);
    if (rest.size() != 2 || !ok) {
        err << "usage: velto merge KIND SOURCE [-C DIR] [--empty]\n";
        return 2;
    }
    try {
        const entry::AppendResult r = entry::appendToKind(code, callerPath(rest[1]), empty);
        out << reportKindOf(code)->itemText << " 数据追加：" << r.notes.join(u"；"_s) << '\n';
        return 0;
    } catch (const store::StoreError& e) {
        err << e.message() << '\n';
        return 1;
    }
}

int undoCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (!args.isEmpty()) {
        err << "usage: velto undo [-C DIR]\n";
        return 2;
    }
    try {
        const Maintenance::Snapshot undone = Maintenance().undoLastSnapshot();
        out << "已撤销 " << undone.when.toString(u"yyyy-MM-dd HH:mm:ss"_s) << " 的" << undone.what << ": "
            << undone.tables.join(u"、"_s) << '\n';
        return 0;
    } catch (const store::StoreError& e) {
        err << e.message() << '\n';
        return 1;
    }
}

} // namespace cli

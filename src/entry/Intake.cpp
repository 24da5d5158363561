#include "Intake.h"

#include "KindAppend.h"
#include "exchange/Maintenance.h"
#include "kinds/ReportKinds.h"
#include "store/Query.h"
#include "store/ScopeGuard.h"
#include "store/Table.h"

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using exchange::ListRow;
using exchange::UploadImport;

namespace entry {

namespace {

bool anyRows(const QStringList& tables)
{
    for (const QString& t : tables) {
        store::Query q;
        q.setSql(u"select 1 from \"%1\" limit 1"_s.arg(t));
        q.open();
        if (!q.isEmpty()) return true;
    }
    return false;
}

QList<ListRow> listed()
{
    store::Table list;
    list.setTableName(UploadImport::listTable());
    list.open();
    return UploadImport::readList(list);
}

} // namespace

IntakeResult intakeDelivery(const QString& deliveryDir, const QString& renumberFrom, bool snapshot)
{
    IntakeResult result;
    store::ScopeGuard unstage([] { UploadImport::removeStage(); });
    const UploadImport::StageResult staged = UploadImport::stage(deliveryDir);
    if (!staged.complete) {
        result.error = u"上报数据文件 %1 无法读取（%2），未入库"_s.arg(staged.file, staged.reason);
        return result;
    }
    if (UploadImport::checkClashes() > 0 && !renumberFrom.isEmpty()) {
        result.renumbered = UploadImport::numberFrom(listed(), renumberFrom);
        UploadImport::renumber(result.renumbered);
    }
    if (UploadImport::checkClashes() > 0) {
        result.clashes = listed();
        result.indexClashes = UploadImport::lastIndexClashes();
        result.error = u"上报企业与库中企业冲突，未入库"_s;
        return result;
    }

    const ReportKindInfo& kind = *reportKindOf(1);
    const QStringList tables = kind.tableFiles();
    if (snapshot && anyRows(tables)) exchange::Maintenance().takeSnapshot(tables, u"数据入库"_s);
    std::vector<std::unique_ptr<store::Table>> targets;
    for (int i = 0; i < int(tables.size()); ++i) {
        targets.push_back(std::make_unique<store::Table>());
        targets.back()->setTableName(tables[i]);
        // A detail is matched through its own index, as the window keeps it ordered.
        if (i > 0) targets.back()->setIndexName(kind.tables[i].index);
        targets.back()->open();
        targets.back()->beginWriteGroup(0);
    }
    int stored = 0;
    try {
        for (int i = 0; i < int(tables.size()); ++i) {
            store::Table source;
            source.setTableName(UploadImport::scratchTables()[i]);
            source.open();
            MergeCounts counts;
            stored += mergeRows(source, *targets[i], mergeKeysOf(kind, i), {}, &counts);
            result.notes
                << u"%1 追加 %2 行、更新 %3 行"_s.arg(tables[i]).arg(counts.appended).arg(counts.updated);
        }
        for (auto& t : targets)
            t->endWriteGroup();
    } catch (const store::StoreError& e) {
        for (auto& t : targets)
            store::runCleanup([&t] { t->cancelWriteGroup(); });
        result.notes.clear();
        result.error = e.message() + u"；数据入库出错停止，各表保持原来的数据"_s;
        return result;
    }
    for (auto& t : targets)
        t->close();
    // As the window's first store does: the kind's sent registrations no longer hold.
    if (stored > 0 && !kind.sentMarkerSql().isEmpty()) {
        store::Query q;
        q.setSql(kind.sentMarkerSql());
        q.execSql();
    }
    result.taken = true;
    return result;
}

} // namespace entry

#include "KindAppend.h"

#include "exchange/Maintenance.h"
#include "kinds/ReportKinds.h"
#include "store/Query.h"
#include "store/ScopeGuard.h"
#include "store/Table.h"
#include "store/TablePath.h"

#include <QDir>
#include <QFileInfo>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace entry {

namespace {

bool anyRows(const QStringList& tables)
{
    for (const QString& t : tables) {
        if (!QFileInfo::exists(store::resolveTablePath(t))) continue;
        store::Query q;
        q.setSql(u"select 1 from \"%1\" limit 1"_s.arg(t));
        q.open();
        if (!q.isEmpty()) return true;
    }
    return false;
}

// The source file of each of the kind's tables; empty where the source has none.
QStringList sourcesOf(const ReportKindInfo& kind, const QList<KindTable>& tables, const QString& source)
{
    const QFileInfo info(source);
    QStringList files;
    if (info.isDir()) {
        const QDir dir(source);
        bool any = false;
        for (const KindTable& t : tables) {
            // Names match without regard to letter case, as the store's do.
            QString file;
            for (const QString& name : dir.entryList(QDir::Files))
                if (name.compare(t.file, Qt::CaseInsensitive) == 0) file = dir.filePath(name);
            files << file;
            any = any || !file.isEmpty();
        }
        if (!any)
            throw store::StoreError(
                u"目录 %1 中没有%2的表（%3）"_s.arg(QDir::toNativeSeparators(info.absoluteFilePath()),
                    kind.itemText, kind.tableFiles().join(u"、"_s)));
        return files;
    }
    if (!info.isFile())
        throw store::StoreError(u"找不到 %1"_s.arg(QDir::toNativeSeparators(info.absoluteFilePath())));
    if (tables.size() > 1)
        throw store::StoreError(
            u"%1有 %2 个表，请给出存放这些表的目录"_s.arg(kind.itemText).arg(tables.size()));
    return { info.absoluteFilePath() };
}

} // namespace

MergeKeys mergeKeysOf(const ReportKindInfo& kind, int position)
{
    const KindTable& t = kind.tables.at(position);
    const bool master = position == 0;
    MergeKeys keys;
    keys.keyField = t.keyField;
    keys.subKeyField = t.subKeyField;
    keys.keyIndex = master ? t.index : QString();
    keys.counterField = t.counterField;
    keys.idField = t.idField;
    keys.idSeparator = t.mergedSeparator;
    keys.clearPxh = kind.merge.clearPxh;
    keys.pxhLeadsId = kind.merge.pxhLeadsId;
    // The master's store hook zero-fills and stamps the identifier; the details' does
    // nothing during a merge.
    keys.hookZeroFills = master;
    keys.hookIdIsKey = master && !t.idField.isEmpty();
    const QString filled = kind.merge.takenWhenFilled;
    keys.atOnce = filled.isEmpty();
    if (!filled.isEmpty()) {
        keys.accept = [filled](const store::SourceRow& row) {
            const int i = row.dataset().fieldIndex(filled);
            return i >= 0 && !row.isNull(i) && !row.value(i).toString().trimmed().isEmpty();
        };
    }
    return keys;
}

AppendResult appendToKind(int code, const QString& source, bool empty, bool snapshot)
{
    const ReportKindInfo* kind = reportKindOf(code);
    if (!kind) throw store::StoreError(u"没有代码为 %1 的报表"_s.arg(code));
    if (!kind->merge.offered) throw store::StoreError(u"%1没有数据追加"_s.arg(kind->itemText));
    const QList<KindTable> tables = kind->enteredTables();
    const QStringList sources = sourcesOf(*kind, tables, source);

    // A source that does not read whole would leave an emptied or half-merged table behind.
    QStringList targets;
    for (int i = 0; i < int(tables.size()); ++i) {
        if (sources[i].isEmpty()) continue;
        checkMergeSource(sources[i], mergeKeysOf(*kind, i));
        targets << tables[i].file;
    }
    if (snapshot && anyRows(targets)) exchange::Maintenance().takeSnapshot(targets, u"数据追加"_s);

    std::vector<std::unique_ptr<store::Table>> open;
    std::vector<int> positions;
    for (int i = 0; i < int(tables.size()); ++i) {
        if (sources[i].isEmpty()) continue;
        auto t = std::make_unique<store::Table>();
        t->setTableName(tables[i].file);
        // A detail is matched through the index its window keeps it in.
        if (i > 0) t->setIndexName(tables[i].index);
        t->open();
        if (i == 0) {
            // As the window's store hook does for every merged master row.
            const QString counter = tables[i].counterField;
            const QString id = tables[i].idField;
            const QString key = tables[i].keyField;
            t->beforePost = [counter, id, key](store::Dataset& d) {
                zeroFillNumericNulls(d);
                if (!counter.isEmpty()) d.fieldByName(counter).setValue(1);
                if (!id.isEmpty()) d.fieldByName(id).setValue(d.fieldByName(key).value());
            };
        }
        t->beginWriteGroup(0);
        open.push_back(std::move(t));
        positions.push_back(i);
    }
    AppendResult result;
    int stored = 0;
    try {
        for (size_t n = 0; n < open.size(); ++n) {
            const int i = positions[n];
            if (empty) open[n]->emptyTable();
            store::Table from;
            from.setTableName(sources[i]);
            from.open();
            MergeCounts counts;
            stored += mergeRows(from, *open[n], mergeKeysOf(*kind, i), {}, &counts);
            result.notes << u"%1 追加 %2 行、更新 %3 行"_s.arg(tables[i].file)
                                .arg(counts.appended)
                                .arg(counts.updated);
        }
        for (auto& t : open)
            t->endWriteGroup();
    } catch (const store::StoreError& e) {
        for (auto& t : open)
            store::runCleanup([&t] { t->cancelWriteGroup(); });
        throw store::StoreError(e.message() + u"；数据追加出错停止，各表保持原来的数据"_s);
    }
    for (auto& t : open)
        t->close();
    // As the window's first store does: the kind's sent registrations no longer hold.
    if (stored > 0 && !kind->sentMarkerSql().isEmpty()) {
        store::Query q;
        q.setSql(kind->sentMarkerSql());
        q.execSql();
    }
    return result;
}

} // namespace entry

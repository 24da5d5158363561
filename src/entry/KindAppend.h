#pragma once

#include "EntryOps.h"

#include <QStringList>

struct ReportKindInfo;

// "数据追加" of a whole report kind without its window, for the command line: the table
// files of a source folder (or one table file, for a kind of one table) merged into the
// kind's tables by its keys, with the merge the entry windows run.
namespace entry {

// How a merge into the kind's table at `position` (master 0) matches and stamps rows: the
// kind's keys, and its entry window's store hooks as far as a merge sees them.
MergeKeys mergeKeysOf(const ReportKindInfo& kind, int position);

struct AppendResult
{
    QStringList notes; // per table: appended and updated rows
};

// Every source table is read whole, and has the keys, before any table is touched; with
// `empty` the kind's tables that get a source are emptied first. All tables change
// together or not at all: on failure the StoreError goes on and every table holds what it
// held. `snapshot`: the tables are kept in bak/undo first when they hold rows.
AppendResult appendToKind(int code, const QString& source, bool empty, bool snapshot = true);

} // namespace entry

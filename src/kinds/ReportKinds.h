#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Every fact of a report kind, written once: the main window's selector and dispatch, the
// entry windows' tables and keys, the validation's and the query's results table and
// extra condition, the maintenance's files, the printed items' kind and the sent-marker
// statement. Every layer above reads this table; nothing else knows a kind.

// A table of a report kind, in the working directory.
struct KindTable
{
    QString file; // "kfq_1.db"
    QString ruleTable; // "kfq1_chk"; empty: no rules
    QString keyField; // the report number; empty: rows are not keyed
    QString subKeyField; // a detail row's own number within its return
    QString counterField; // "qa_one"; empty: none
    QString idField; // the row identifier; empty: none
    // Master: the key index for locating and merging. Detail: the index it is kept in.
    QString index;
    // Between report number and sub-key in the identifier of a keyed, a merged and a
    // moved (cascaded) detail row.
    QString keyedSeparator = QStringLiteral("_");
    QString mergedSeparator = QStringLiteral("_");
    QString cascadedSeparator = QStringLiteral("_");
    bool entered = true; // false: kept and delivered, but no entry window shows it
    QString saveTitle; // the title of its save dialog in the maintenance ("数据转存")
};

// How "数据追加" takes a table file of the kind into its tables.
struct KindMerge
{
    bool offered = false; // the entry window has "数据追加"
    bool clearPxh = true; // false: `pxh` keeps what the source brought
    bool pxhLeadsId = true; // a kept `pxh` leads the merged row's identifier
    // Source rows taken only when this field is filled; empty: every row.
    QString takenWhenFilled;
};

struct ReportKindInfo
{
    QString itemText; // the selector's item
    int code; // the report-kind code other windows switch on
    QString entryWindow; // class name of its entry window
    QString entryCaption; // caption the main window gives the entry window for this kind
    QString locateCaption; // caption when the validation opens it on a failing record
    QString locateField; // key the validation positions by
    bool secondKey; // the results row's `code2` positions the detail row too
    QString resultTable; // the validation's results table; empty: not validated
    bool validatedAndQueried; // the validation and query windows have something to offer
    QList<KindTable> tables; // master first, then the details, then tables kept beside them
    QStringList registeredAlso; // further names the validation registers for it
    QStringList backupExtras; // files beside the tables that a backup copies too
    QString maintenanceText; // the maintenance list's item; empty: `itemText`
    KindMerge merge;
    // Validation, query and the printed summary take only rows meeting this condition
    // (parenthesised), and the validation's results carry this column; empty for most kinds.
    QString extraCondition;
    QString extraColumn;
    int printKind; // the printable items' kind (rept_db's `id`) that serves it

    // Removes the kind's registrations from the sent-tables register: its entered
    // tables, the further names the validation registers and the results table. Empty
    // for a kind the validation never runs on.
    QString sentMarkerSql() const;
    // The tables an entry window opens, master first.
    QList<KindTable> enteredTables() const;
    QStringList tableFiles() const; // every table of the kind, master first
};

// The ten kinds in the selector's order (item index = position).
const QList<ReportKindInfo>& reportKinds();

// The kind of a report-kind code; null for 0, 7 and unknown codes.
const ReportKindInfo* reportKindOf(int code);

// The tables a delivery for the office above holds, in the order of writing. Besides the
// kinds' tables (but for those no entry window shows) it names tables of kinds the survey
// no longer has, delivered when an office still keeps them.
const QStringList& deliveredTables();

// Selector index → report-kind code: index + 1, and one more from 7 on, so 7 never occurs.
int reportKindCode(int index);

// Whether the validation and query windows have anything to offer for the selector index.
bool validationAndQueryOffered(int index);

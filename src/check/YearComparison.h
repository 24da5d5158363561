#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// This year's returns of one report kind against last year's, as a statistics office looks
// at them before it delivers: the returns new this year, the returns gone since, and the
// key figures whose change is implausible. What is compared, how returns are matched and
// the thresholds stand in the shipped table compare_db.db; the list goes into compare_r.db
// in the layout of the validation results, so that their window and printout show it.
//
// Last year's data is a working directory or a delivery folder of that year; its tables
// are read where they are, never changed.
class YearComparison
{
public:
    static const QString catalogueName; // compare_db.db
    static const QString resultName; // compare_r.db

    struct Figure
    {
        QString field;
        QString caption;
        double factor = 0; // 1 or less: sign changes only
        double base = 0; // the larger value must reach it for a growth or fall to count
    };
    // The kind's rows of the catalogue.
    struct Plan
    {
        QString table; // data table, in both years' folders
        QString key; // report number
        QStringList match; // fields that pair returns, tried in turn
        QString nameField;
        QString condition; // limits the returns compared; may be empty
        QList<Figure> figures;
    };
    // Throws StoreError when the catalogue has no row for the kind.
    static Plan plan(int reportKind);

    struct Counts
    {
        int byMatch[2] = { 0, 0 }; // returns paired by the first and by the second match field
        int added = 0; // new this year
        int gone = 0; // reported last year, not this year
        int changes = 0; // implausible changes listed
        int notCompared = 0; // figures one year's table lacks
    };

    // Replaces the list in the results table. Throws StoreError when a table or a field the
    // matching needs is missing, or the folder is this year's or cannot stand in a
    // statement; the results table then keeps the list it had.
    Counts run(int reportKind, const QString& lastYearDir);

    // The statuses of the list's rows.
    static const QString changedStatus; // 异常
    static const QString addedStatus; // 新增
    static const QString goneStatus; // 缺报
    static const QString noteStatus; // 提示
};

#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace store {

// A field of a native table, both by name.
struct TableField
{
    QString table;
    QString field;
};

// Replaces the values of one field in several native tables in one transaction: in every
// row whose value (null read as empty text) is a key of `replacements`, the field takes
// the mapped value. The rows are emptied first and filled after, so values passed along a
// chain never meet in a unique index on the way. A failure leaves every table as it was.
// Returns the rows changed in each table, in the order of `targets`. `scratch` tables, copies
// made anew from elsewhere, are not flushed to disk: a failure still leaves them as they
// were, a crash of the system may not.
QList<int> replaceValues(
    const QList<TableField>& targets, const QHash<QString, QString>& replacements, bool scratch = false);

} // namespace store

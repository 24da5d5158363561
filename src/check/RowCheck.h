#pragma once

#include "store/DirectSelect.h"
#include "store/FieldDef.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace store {
class Dataset;
} // namespace store

// The plain rules of a report table's rule table tested on one row, as the validation run
// would test that row, without running over the table: for the entry windows right after
// a row is stored, and for a kind that has no validation run. The row's values go into a
// one-row table of the report table's own column types, so a rule compares as it does in
// the run; a rule may still read other tables (a report number looked up in the master).
//
// The rules are prepared once, as one statement; testing a row costs the same however
// many rows the report table has.
class RowCheck
{
public:
    struct Failure
    {
        QString field; // the rule's field_name: where the user goes to correct it
        QString message; // field_text
        QString status; // "警告", …
    };

    // The rows of `ruleTable` whose status is one of `statuses`, in stored order, for rows
    // of `schema`. A rule the engine rejects for these columns is left out (see skipped()).
    // Throws store::StoreError when the rule table cannot be read.
    RowCheck(const QString& ruleTable, const store::TableSchema& schema,
        const QStringList& statuses = { QStringLiteral("警告") });
    ~RowCheck();
    RowCheck(const RowCheck&) = delete;
    RowCheck& operator=(const RowCheck&) = delete;

    // The rules the row fails (their condition is false; an unknown answer fails none), in
    // the rule table's order. `values` are the row's, in field order.
    QList<Failure> test(const QVariantList& values);
    // The dataset's current row (the row just stored).
    QList<Failure> test(const store::Dataset& row);

    int ruleCount() const { return int(m_rules.size()); }
    // Rules left out because the engine rejected them, as "field_value (message)".
    const QStringList& skipped() const { return m_skipped; }

private:
    struct Rule
    {
        QString condition;
        Failure failure;
    };
    void prepare();

    QList<Rule> m_rules;
    QStringList m_skipped;
    store::DirectSelect m_select;
    bool m_prepared = false;
};

/*
 * Tests one row against the rule table's conditions in a single engine statement. The constructor
 * keeps the rules whose status is wanted and whose condition is not blank. It then has the engine
 * hold a one-row table of the schema's columns and prepares one select with a 0/1 column per rule.
 * test() loads the row, steps once, reads the columns in rule order and rewinds.
 */
#include "RowCheck.h"

#include "store/Dataset.h"
#include "store/StoreError.h"
#include "store/Table.h"

using namespace Qt::StringLiterals;

namespace {

// The name the statements give the one-row table; no file can be called so.
const QString rowTable = u"\"*row*\""_s;

// A row fails a rule where the run's "where not (condition)" would select it.
QString failsTerm(const QString& condition)
{
    // A null condition makes not (…) null as well, so case falls to else: with x null, x > 5 gives
    // 0, and an unknown answer never counts as a failure.
    return u"case when not ("_s + condition + u") then 1 else 0 end"_s;
}

} // namespace

RowCheck::RowCheck(const QString& ruleTable, const store::TableSchema& schema, const QStringList& statuses)
{
    store::Table rules;
    rules.setTableName(ruleTable);
    rules.open();
    const int status = rules.fieldIndex(u"status"_s);
    const int value = rules.fieldIndex(u"field_value"_s);
    const int text = rules.fieldIndex(u"field_text"_s);
    const int name = rules.fieldIndex(u"field_name"_s);
    if (status < 0 || value < 0 || text < 0 || name < 0)
        throw store::StoreError(
            u"规则表 %1 缺少 status、field_value、field_text 或 field_name 字段"_s.arg(ruleTable));
    for (rules.first(); !rules.eof(); rules.next()) {
        const QString s = rules.value(status).toString();
        const QString condition = rules.value(value).toString().trimmed();
        if (!statuses.contains(s) || condition.isEmpty()) continue;
        m_rules.append(
            { condition, { rules.value(name).toString().trimmed(), rules.value(text).toString(), s } });
    }
    rules.close();
    // The one-row table must be held before prepare(), since every statement reads from it.
    m_select.holdRow(u"*row*"_s, schema);
    prepare();
}

RowCheck::~RowCheck() = default;

void RowCheck::prepare()
{
    if (m_rules.isEmpty()) return;
    auto statement = [](const QList<Rule>& rules) {
        QString sql = u"select "_s;
        for (qsizetype i = 0; i < rules.size(); ++i)
            sql += (i ? u","_s : QString()) + failsTerm(rules[i].condition);
        return sql + u" from "_s + rowTable;
    };
    try {
        m_prepared = m_select.prepare(statement(m_rules));
    } catch (const store::StoreError&) {
        // Find the rules the engine rejects, one by one, and go on without them.
        QList<Rule> kept;
        for (const Rule& r : std::as_const(m_rules)) {
            try {
                // A rule is kept only when it prepares alone with a true result; a thrown error
                // lists it in m_skipped with the engine's message.
                if (m_select.prepare(statement({ r }))) kept.append(r);
            } catch (const store::StoreError& e) {
                m_skipped.append(r.condition + u" ("_s + e.message() + u')');
            }
        }
        m_rules = kept;
        // When every rule is rejected, nothing is prepared and test() returns no failures.
        m_prepared = !m_rules.isEmpty() && m_select.prepare(statement(m_rules));
    }
}

QList<RowCheck::Failure> RowCheck::test(const QVariantList& values)
{
    QList<Failure> failures;
    if (!m_prepared) return failures;
    m_select.setRow(values);
    if (m_select.step()) {
        // Result column i belongs to m_rules[i], because the statement was built from m_rules in
        // this order, also after the fallback.
        for (int i = 0; i < m_rules.size(); ++i)
            if (m_select.columnInt(i) == 1) failures.append(m_rules[i].failure);
    }
    // Ends the read of any other table the rules looked into.
    m_select.rewind();
    return failures;
}

QList<RowCheck::Failure> RowCheck::test(const store::Dataset& row)
{
    QVariantList values;
    values.reserve(row.fieldCount());
    for (int i = 0; i < row.fieldCount(); ++i)
        values.append(row.value(i));
    return test(values);
}

#include "CheckRun.h"

#include "QuickCondition.h"
#include "detail/CheckRunSupport.h"

#include "store/DirectSelect.h"
#include "store/RowBuffer.h"
#include "store/SqlTranslator.h"

#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace checkrun;
using store::DirectSelect;
using store::KeptRows;
using store::RowBuffer;
using store::sqlQuote;

namespace {

// Most rule conditions are comparisons the engine spends far longer on per row than C++
// does. The conditions QuickCondition recognises are answered by functions of the scan,
// each over at most a function's number of arguments, that say whether a row may fail any
// of theirs; the scan takes the rows they name besides the ones its own conditions find,
// and still decides every verdict itself.
struct QuickGroup
{
    std::vector<QuickCondition> conditions;
    std::vector<int> columns; // the table's columns, in argument order
    std::vector<QuickCondition::Value> values; // by the table's columns

    bool mayFail(const QuickCondition::Value* arguments, int count)
    {
        for (int k = 0; k < count; ++k)
            values[size_t(columns[size_t(k)])] = arguments[k];
        for (const QuickCondition& q : conditions)
            if (q.mayFail(values.data())) return true;
        return false;
    }
};

// The columns of `from` as a statement over it sees them, or none.
QList<QuickCondition::Column> tableColumns(DirectSelect& direct, const QString& from)
{
    QList<QuickCondition::Column> columns;
    if (!direct.prepare(u"select * from "_s + from)) return columns;
    for (int i = 0; i < direct.columnCount(); ++i)
        columns.append({ direct.columnName(i), direct.columnDeclType(i) });
    direct.finish();
    return columns;
}

// The calls standing for the recognised ones of `conditions` (marked in `quick`), each a
// term of the scan's "or".
QStringList quickTerms(DirectSelect& direct, const QList<QuickCondition::Column>& columns,
    const QStringList& conditions, std::vector<char>& quick, int& functions)
{
    quick.assign(size_t(conditions.size()), 0);
    QStringList terms;
    if (columns.isEmpty()) return terms;
    const size_t limit = size_t(std::clamp(direct.maxFunctionArguments(), 1, 100));
    std::shared_ptr<QuickGroup> group;
    std::vector<size_t> members;
    auto close = [&] {
        if (!group || group->conditions.empty()) return;
        QString call = u"velto_quick_%1("_s.arg(++functions);
        for (size_t k = 0; k < group->columns.size(); ++k)
            call += (k ? u","_s : QString()) + columns[group->columns[k]].name;
        call += u')';
        const int arguments = int(group->columns.size());
        group->values.resize(size_t(columns.size()));
        const bool added = direct.addFunction(call.left(call.indexOf(u'(')), arguments,
            [group](
                const QuickCondition::Value* values, int count) { return group->mayFail(values, count); });
        group.reset();
        if (added) {
            terms.append(call);
            for (size_t i : members)
                quick[i] = 1;
        }
        members.clear();
    };
    for (qsizetype i = 0; i < conditions.size(); ++i) {
        std::optional<QuickCondition> q = QuickCondition::recognise(conditions[i], columns, direct);
        if (!q || q->columns().size() > limit) continue;
        std::vector<int> added;
        if (group)
            for (int c : q->columns())
                if (std::find(group->columns.begin(), group->columns.end(), c) == group->columns.end())
                    added.push_back(c);
        if (!group || group->columns.size() + added.size() > limit) {
            close();
            group = std::make_shared<QuickGroup>();
            added = q->columns();
        }
        group->columns.insert(group->columns.end(), added.begin(), added.end());
        group->conditions.push_back(std::move(*q));
        members.push_back(size_t(i));
    }
    close();
    return terms;
}

} // namespace

// Consecutive catalogue rows over one data table, its rule lists and its code lists, are
// evaluated together: one scan of the table per pass computes, for every row that fails
// any test, each test's value and verdict. Each test's failures are kept as its own
// statement's answer would be (column types guessed over that test's rows alone), sent the
// way that answer goes (a code list's through the columns of tmp_r.DB), labelled, and all
// are written in catalogue and rule order with one append. The scan reads only data tables,
// which the run does not change, so reading them first gives what the statements one after
// another give. Anything that could differ sends the rows the usual way before anything is
// written.
bool CheckRun::scanTogether(const QList<CatalogueRow>& rows)
{
    struct Test
    {
        QString fails;
        QString value;
        QString label;
        QString message;
        QString status;
        QString holds; // what a row must fail (`not (...)` true) for the test to fail it
        bool survivors = false; // a code list: its answer passes through tmp_r.DB
        bool laterCodes = false; // a code list of more than one statement
        QSet<QString> later;
    };
    const CatalogueRow& head = rows.first();
    const QString from = scanBase(head);
    // A fragment that reads a table the run writes would see it change between statements.
    const QStringList written { m_result.section(u'.', 0, 0), u"tmp_r"_s, u"tmp"_s, u"sendname"_s };
    auto readsWritten = [&](const QString& text) {
        for (const QString& w : written)
            if (text.contains(w, Qt::CaseInsensitive)) return true;
        return false;
    };
    if (readsWritten(from + head.key + head.extra)) return false;

    QList<Test> tests;
    QList<int> ruleCounts; // per catalogue row: its rules, or -1 for a code list
    QList<store::FieldDef> fields, survivorFields;
    QString resultName, survivorName;
    int namePos = -1, textPos = -1, statusPos = -1;
    try {
        store::Table result;
        result.setTableName(m_result);
        result.open();
        fields = result.fieldDefs();
        resultName = result.displayName();
        // A unique index could refuse a row part-way.
        if (!result.schema().indexes.isEmpty()) return false;
        result.close();
        namePos = fieldPosition(fields, u"字段名"_s);
        textPos = fieldPosition(fields, u"错误信息"_s);
        statusPos = fieldPosition(fields, u"状态"_s);
        if (namePos < 0 || textPos < 0 || statusPos < 0) return false;

        for (const CatalogueRow& row : rows) {
            store::Table rules;
            rules.setTableName(row.ruleTable);
            rules.open();
            if (!row.reference.contains(u';')) {
                const store::Field name = rules.fieldByName(u"field_name"_s);
                const store::Field value = rules.fieldByName(u"field_value"_s);
                const store::Field text = rules.fieldByName(u"field_text"_s);
                const store::Field status = rules.fieldByName(u"status"_s);
                for (rules.first(); !rules.eof(); rules.next()) {
                    Test t;
                    t.value = t.label = name.asString();
                    t.fails = u"not ("_s + value.asString() + u')' + m_extraCondition;
                    t.holds = value.asString();
                    t.message = text.asString();
                    t.status = status.asString();
                    // An empty label is stored as it is by the labelling statement but as
                    // null by an append, and a null one is labelled again by the next rule.
                    if (!standsAlone(t.value) || !standsAlone(value.asString()) || t.label.isEmpty()
                        || t.status.isEmpty() || readsWritten(t.value + value.asString()))
                        return false;
                    tests.append(t);
                }
                ruleCounts.append(rules.recordCount());
                continue;
            }
            if (survivorFields.isEmpty()) {
                store::Table survivors;
                survivors.setTableName(survivorsName);
                survivors.open();
                survivorFields = survivors.fieldDefs();
                survivorName = survivors.displayName();
                survivors.close();
                for (const store::FieldDef& f : std::as_const(survivorFields))
                    if (f.type != store::FieldType::Text && f.type != store::FieldType::Integer
                        && f.type != store::FieldType::SmallInt && f.type != store::FieldType::Float)
                        return false;
            }
            const QString& f = row.result;
            if (f.isEmpty() || !standsAlone(f) || readsWritten(f)) return false;
            QStringList codes;
            const store::Field code = rules.fieldByName(u"code"_s);
            for (rules.first(); !rules.eof(); rules.next())
                codes.append(code.asString());
            if (codes.isEmpty()) codes.append(QString());
            Test t;
            t.value = t.label = f;
            t.message = row.text1;
            t.status = u"错误"_s;
            t.survivors = true;
            if (codes.size() <= codesPerStatement) {
                t.fails = u"not ("_s + inList(f, codes) + u')' + m_extraCondition;
                t.holds = inList(f, codes);
            } else {
                // The later statements compare the survivors as tmp_r.DB stores them (see
                // codeListInOneStatement): the scan leaves out what they surely drop, the
                // rest is filtered after the values are cut to tmp_r.DB's columns.
                if (!m_extraColumn.isEmpty() || !m_extraCondition.isEmpty() || !row.extra.isEmpty()
                    || survivorFields.size() < 2 || survivorFields[0].type != store::FieldType::Text
                    || survivorFields[1].type != store::FieldType::Text)
                    return false;
                const QStringList laterCodes = codes.mid(codesPerStatement);
                t.fails = u"not ("_s + inList(f, codes.mid(0, codesPerStatement)) + u") and not ("_s
                    + storedUncut(f, survivorFields[1].size) + u" and ("_s + f + u"='' or "_s
                    + inList(f, laterCodes) + u"))"_s;
                // A row keeps clear of both parts with one of the first codes, with an
                // empty text, or with a later code that is surely stored uncut.
                QStringList clear = codes.mid(0, codesPerStatement);
                clear.append(QString());
                const int size = survivorFields[1].size;
                for (const QString& c : laterCodes) {
                    bool ascii = true, wide = false;
                    for (QChar ch : c) {
                        if (ch.unicode() >= 0x80) ascii = false;
                        if (ch.isSurrogate()) wide = true;
                    }
                    if (!wide && (ascii ? c.size() <= size : c.size() * 2 <= size)) clear.append(c);
                }
                t.holds = inList(f, clear);
                t.laterCodes = true;
                t.later = QSet<QString>(laterCodes.cbegin(), laterCodes.cend());
            }
            tests.append(t);
            ruleCounts.append(-1);
        }
    } catch (const store::StoreError&) {
        return false;
    }

    // The failures of every test, kept on the scan's connection.
    DirectSelect direct;
    QList<QuickCondition::Column> columnsOfFrom;
    try {
        columnsOfFrom = tableColumns(direct, from);
    } catch (const store::StoreError&) {
        // Then every condition goes to the engine.
    }
    int quickFunctions = 0;
    std::vector<std::unique_ptr<KeptRows>> kept;
    try {
        for (qsizetype start = 0; start < tests.size(); start += rulesPerPass) {
            const qsizetype end = std::min<qsizetype>(start + rulesPerPass, tests.size());
            QString select = u"select "_s + head.key + u" 编号"_s + m_extraColumn + head.extra;
            QStringList holds;
            for (qsizetype i = start; i < end; ++i)
                holds.append(tests[i].holds);
            std::vector<char> quick;
            QStringList anyFailure = quickTerms(direct, columnsOfFrom, holds, quick, quickFunctions);
            for (qsizetype i = start; i < end; ++i) {
                select += u",\n"_s + tests[i].value + u" ckv_%1,case when "_s.arg(i) + tests[i].fails
                    + u" then 1 else 0 end ckf_%1"_s.arg(i);
                if (!quick[size_t(i - start)]) anyFailure.append(u'(' + tests[i].fails + u')');
            }
            if (!direct.prepare(select + u"\nfrom "_s + from + u"\nwhere "_s + balancedOr(anyFailure)))
                return false;
            const int passTests = int(end - start);
            const int extraColumns = direct.columnCount() - 1 - 2 * passTests;
            if (extraColumns < 0) return false;
            std::vector<std::vector<int>> columns(static_cast<size_t>(passTests));
            for (int k = 0; k < passTests; ++k) {
                std::vector<int>& c = columns[size_t(k)];
                c.push_back(0);
                c.push_back(1 + extraColumns + 2 * k);
                for (int x = 1; x <= extraColumns; ++x)
                    c.push_back(x);
                QStringList declared;
                for (int col : c)
                    declared.append(direct.columnDeclType(col));
                kept.push_back(std::make_unique<KeptRows>(direct, declared));
            }
            const size_t base = kept.size() - size_t(passTests);
            while (direct.step()) {
                for (int k = 0; k < passTests; ++k)
                    if (direct.columnInt(2 + extraColumns + 2 * k) == 1)
                        kept[base + size_t(k)]->add(columns[size_t(k)]);
            }
        }
    } catch (const store::StoreError&) {
        return false;
    }

    RowBuffer buffer(fields);
    try {
        for (qsizetype i = 0; i < tests.size(); ++i) {
            const Test& t = tests[i];
            for (const QVariantList& answer : kept[size_t(i)]->rows()) {
                QVariantList out(fields.size(), QVariant());
                if (t.survivors) {
                    QVariantList stored(survivorFields.size(), QVariant());
                    const qsizetype into = std::min(survivorFields.size(), answer.size());
                    for (qsizetype p = 0; p < into; ++p)
                        stored[p] = fitted(answer[p], survivorFields[p], survivorName);
                    if (t.laterCodes && (stored[1].isNull() || t.later.contains(stored[1].toString())))
                        continue;
                    const qsizetype width = std::min(fields.size(), survivorFields.size());
                    for (qsizetype p = 0; p < width; ++p)
                        out[p] = fitted(stored[p], fields[p], resultName);
                } else {
                    const qsizetype width = std::min(fields.size(), answer.size());
                    for (qsizetype p = 0; p < width; ++p)
                        out[p] = fitted(answer[p], fields[p], resultName);
                }
                if (out[namePos].isNull()) {
                    out[namePos] = fitted(t.label, fields[namePos], resultName);
                    out[textPos] = fitted(t.message, fields[textPos], resultName);
                    out[statusPos] = fitted(t.status, fields[statusPos], resultName);
                }
                buffer.addRow(out);
            }
        }
    } catch (const store::StoreError&) {
        return false;
    }
    kept.clear();

    if (buffer.pendingRows() > 0) {
        store::Table result;
        result.setTableName(m_result);
        result.batchAppend(buffer);
    }
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (ruleCounts[r] < 0) continue;
        progress(ruleCounts[r], ruleCounts[r]);
        registerDataTable(rows[r]);
    }
    return true;
}

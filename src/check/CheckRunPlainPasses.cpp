#include "CheckRun.h"

#include "detail/CheckRunSupport.h"

#include "store/RowBuffer.h"

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;
using namespace checkrun;
using store::RowBuffer;

// One statement per pass computes, for every row of the data table that fails any of the
// pass's rules, each rule's tested value and whether the row fails it (the rule's own
// condition text, extra condition included). The failures are then laid out in rule
// order, converted as the appends of the reference way convert them, and written with one
// append. Anything that would make the passes differ from the statements of the rules one
// by one sends the catalogue row the reference way: nothing is written before that is known.
bool CheckRun::plainRulesInPasses(const CatalogueRow& row, const QList<Rule>& rules)
{
    for (const Rule& r : rules)
        if (!standsAlone(r.fieldName) || !standsAlone(r.fieldValue)) return false;

    store::Table result;
    result.setTableName(m_result);
    result.open();
    const QList<store::FieldDef> fields = result.fieldDefs();
    const QString resultName = result.displayName();
    // A unique index could refuse a row part-way, which the rule-by-rule way meets with
    // that rule's rows unlabelled.
    const bool indexed = !result.schema().indexes.isEmpty();
    result.close();
    const int namePos = fieldPosition(fields, u"字段名"_s);
    const int textPos = fieldPosition(fields, u"错误信息"_s);
    const int statusPos = fieldPosition(fields, u"状态"_s);
    if (indexed || namePos < 0 || textPos < 0 || statusPos < 0) return false;

    RowBuffer buffer(fields);
    for (qsizetype start = 0; start < rules.size(); start += rulesPerPass) {
        const qsizetype end = std::min<qsizetype>(start + rulesPerPass, rules.size());
        QString select = u"select "_s + row.key + u" 编号"_s + m_extraColumn + row.extra;
        QStringList anyFailure;
        for (qsizetype i = start; i < end; ++i) {
            const QString fails = u"not ("_s + rules[i].fieldValue + u')' + m_extraCondition;
            select += u",\n"_s + rules[i].fieldName + u" ckv_%1,case when "_s.arg(i) + fails
                + u" then 1 else 0 end ckf_%1"_s.arg(i);
            anyFailure.append(u'(' + fails + u')');
        }
        m_query.close();
        m_query.clearSql();
        m_query.setSql(select + u"\nfrom "_s + row.reference + u"\nwhere "_s + balancedOr(anyFailure));
        try {
            m_query.open();
        } catch (const store::StoreError&) {
            return false;
        }
        const int passRules = int(end - start);
        const int extraColumns = m_query.fieldCount() - 1 - 2 * passRules;
        if (extraColumns < 0) return false;
        const int rowCount = m_query.recordCount();
        std::vector<std::vector<int>> failing(static_cast<size_t>(passRules));
        std::vector<QVariantList> answer(static_cast<size_t>(rowCount));
        for (int r = 0; r < rowCount; ++r) {
            answer[size_t(r)] = m_query.rowAt(r);
            const QVariantList& values = answer[size_t(r)];
            for (int k = 0; k < passRules; ++k)
                if (values.value(1 + extraColumns + 2 * k + 1).toLongLong() == 1)
                    failing[size_t(k)].push_back(r);
        }
        const int width = std::min<int>(int(fields.size()), 2 + extraColumns);
        for (int k = 0; k < passRules; ++k) {
            if (failing[size_t(k)].empty()) continue;
            const Rule& rule = rules[start + k];
            // An empty label is stored as it is by the labelling statement but as null by
            // an append, and a null one is labelled again by the next rule's statement;
            // only the reference way keeps that difference.
            if (rule.fieldName.isEmpty() || rule.status.isEmpty()) return false;
            for (int r : failing[size_t(k)]) {
                const QVariantList& values = answer[size_t(r)];
                QVariantList out(fields.size(), QVariant());
                try {
                    for (int p = 0; p < width; ++p) {
                        const QVariant& v = p == 0 ? values[0]
                            : p == 1               ? values[1 + extraColumns + 2 * k]
                                                   : values[p - 1];
                        out[p] = fitted(v, fields[p], resultName);
                    }
                    if (out[namePos].isNull()) {
                        out[namePos] = fitted(rule.fieldName, fields[namePos], resultName);
                        out[textPos] = fitted(rule.fieldText, fields[textPos], resultName);
                        out[statusPos] = fitted(rule.status, fields[statusPos], resultName);
                    }
                } catch (const store::StoreError&) {
                    return false;
                }
                buffer.addRow(out);
            }
        }
        m_query.close();
        progress(int(end), int(rules.size()));
    }
    if (buffer.pendingRows() > 0) {
        result.setTableName(m_result);
        result.batchAppend(buffer);
    }
    return true;
}

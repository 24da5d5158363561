#include "CheckRun.h"

#include "detail/CheckRunSupport.h"

#include <QSet>

using namespace Qt::StringLiterals;
using namespace checkrun;

// The aggregate rules of one catalogue row share its join; when they also share the join
// condition and grouping, one grouped statement computes every rule's columns and one
// tmp.db holds them all. That answers each rule's condition as its own tmp.db would, as
// long as no two rules name a column alike and no condition names another rule's column.
bool CheckRun::aggregateRulesTogether(const CatalogueRow& row, const QList<Rule>& rules)
{
    if (rules.isEmpty()) return true;
    QStringList columns;
    QList<qsizetype> widths;
    for (const Rule& r : rules) {
        if (r.link != rules.first().link || r.group != rules.first().group || r.fieldName.trimmed().isEmpty())
            return false;
        widths.append(selectItems(r.fieldName).size());
        columns.append(r.fieldName);
    }
    const qsizetype extraWidth = m_extraColumn.isEmpty() ? 0 : selectItems(m_extraColumn.mid(1)).size();
    try {
        openQuery(u"select "_s + row.key + u" 编号,"_s + columns.join(u',') + m_extraColumn + u" from "_s
            + row.reference + u" on "_s + rules.first().link + u" group by "_s + rules.first().group);
    } catch (const store::StoreError&) {
        return false;
    }
    const QList<store::FieldDef> answer = m_query.fieldDefs();
    qsizetype expected = 1 + extraWidth;
    for (qsizetype w : widths)
        expected += w;
    if (answer.size() != expected) return false;
    QSet<QString> all;
    for (const store::FieldDef& f : answer) {
        const QString n = f.name.toLower();
        // Two columns of one name come back renamed with a suffix.
        if (all.contains(n)) return false;
        all.insert(n);
    }
    for (const QString& n : std::as_const(all)) {
        const qsizetype underscore = n.lastIndexOf(u'_');
        if (underscore > 0 && all.contains(n.left(underscore))) return false;
    }
    QSet<QString> shared { answer.first().name.toLower() };
    for (qsizetype i = answer.size() - extraWidth; i < answer.size(); ++i)
        shared.insert(answer[i].name.toLower());
    qsizetype at = 1;
    for (qsizetype k = 0; k < rules.size(); ++k) {
        QSet<QString> own = shared;
        for (qsizetype i = 0; i < widths[k]; ++i)
            own.insert(answer[at + i].name.toLower());
        at += widths[k];
        for (const QString& n : namesIn(rules[k].fieldValue) + namesIn(rules[k].display))
            if (all.contains(n) && !own.contains(n)) return false;
    }

    copyGroups(m_query);
    m_query.close();

    for (qsizetype k = 0; k < rules.size(); ++k) {
        const Rule& r = rules[k];
        openQuery(
            u"select 编号,"_s + r.display + m_extraColumn + u" from tmp.db where ("_s + r.fieldValue + u')');
        appendFitted(m_result, m_query);
        label(r.display, r.fieldText, r.status);
        progress(int(k + 1), int(rules.size()));
    }
    return true;
}

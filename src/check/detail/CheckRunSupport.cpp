#include "CheckRunSupport.h"

#include "store/Query.h"
#include "store/SqlTranslator.h"
#include "store/Table.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace checkrun {

// The grouped answer of an aggregate rule becomes tmp.db, so that the rule's condition
// can name its columns.
void copyGroups(store::Query& answer)
{
    store::TableSchema schema;
    for (store::FieldDef f : answer.fieldDefs()) {
        if (f.type == store::FieldType::Text)
            f.size = std::min(f.size + 1, 255);
        else
            f.size = 0;
        f.decimals = 0;
        schema.fields.append(f);
    }
    store::Table::createTable(groupsName, schema);
    store::Table groups;
    groups.setTableName(groupsName);
    groups.batchAppend(answer);
}

// Whether a rule fragment can stand as one item of a larger statement and mean there what
// it means alone: balanced, no list separator, no comment, no aggregate or window call.
bool standsAlone(const QString& text)
{
    static const QStringList aggregates
        = { u"count"_s, u"sum"_s, u"avg"_s, u"min"_s, u"max"_s, u"total"_s, u"group_concat"_s };
    if (text.trimmed().isEmpty()) return false;
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            for (++i;; ++i) {
                if (i >= text.size()) return false;
                if (text[i] == c) {
                    if (i + 1 < text.size() && text[i + 1] == c)
                        ++i;
                    else
                        break;
                }
            }
            continue;
        }
        if (c == u'(')
            ++depth;
        else if (c == u')' && --depth < 0)
            return false;
        else if ((c == u',' && depth == 0) || c == u';')
            return false;
        else if ((c == u'-' || c == u'/') && i + 1 < text.size() && text[i + 1] == (c == u'-' ? u'-' : u'*'))
            return false;
        else if (c.isLetter() || c == u'_') {
            const qsizetype start = i;
            while (i + 1 < text.size() && (text[i + 1].isLetterOrNumber() || text[i + 1] == u'_'))
                ++i;
            const QString word = text.mid(start, i - start + 1).toLower();
            if (word == "over"_L1) return false;
            if (aggregates.contains(word)) {
                qsizetype j = i + 1;
                while (j < text.size() && text[j].isSpace())
                    ++j;
                if (j < text.size() && text[j] == u'(') return false;
            }
        }
    }
    return depth == 0;
}

// The conditions joined by "or" as a balanced tree, so that hundreds of rules stay far
// below the engine's limit on expression depth.
QString balancedOr(const QStringList& terms)
{
    if (terms.size() == 1) return terms.first();
    const qsizetype half = terms.size() / 2;
    return u'(' + balancedOr(terms.mid(0, half)) + u"\nor "_s + balancedOr(terms.mid(half)) + u')';
}

// Splits a select list at its top-level commas (outside quotes and parentheses).
QStringList selectItems(const QString& text)
{
    QStringList items;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            for (++i; i < text.size() && text[i] != c; ++i) { }
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u',' && depth == 0) {
            items.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    items.append(text.mid(start));
    return items;
}

// The words of a fragment that could name a column (outside quoted texts), lower case.
QSet<QString> namesIn(const QString& text)
{
    QSet<QString> names;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            for (++i; i < text.size() && text[i] != c; ++i) { }
        } else if (c.isLetter() || c == u'_') {
            const qsizetype start = i;
            while (i + 1 < text.size() && (text[i + 1].isLetterOrNumber() || text[i + 1] == u'_'))
                ++i;
            names.insert(text.mid(start, i - start + 1).toLower());
        }
    }
    return names;
}

// Whether a value is a text that a text column of `size` GBK bytes stores as it is: at
// most two bytes a character, one for plain ASCII.
QString storedUncut(const QString& field, int size)
{
    const QString n = QString::number(size);
    return u"typeof("_s + field + u")='text' and (length("_s + field + u")*2<="_s + n + u" or (length(cast("_s
        + field + u" as blob))=length("_s + field + u") and length("_s + field + u")<="_s + n + u"))"_s;
}

int fieldPosition(const QList<store::FieldDef>& fields, const QString& name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString inList(const QString& field, const QStringList& codes)
{
    QStringList quoted;
    quoted.reserve(codes.size());
    for (const QString& c : codes)
        quoted.append(store::sqlQuote(c));
    return field + u" in ("_s + quoted.join(u',') + u')';
}

} // namespace checkrun

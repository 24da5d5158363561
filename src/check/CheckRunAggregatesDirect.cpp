/*
 * Evaluates the aggregate rules of one catalogue row without a tmp.db file: a grouped statement
 * runs once, its rows are kept as an in-memory table, and each rule's condition then selects its
 * failures from that table. The checks run in a fixed order: rule shape, answer columns, then the
 * type of every kept value. All of them finish before anything is written, so a false return
 * leaves the results table as it was and the caller can take the reference way. The failures of
 * every rule are gathered into one buffer and added with a single batch append.
 */
#include "CheckRun.h"

#include "detail/CheckRunSupport.h"

#include "store/DirectSelect.h"
#include "store/RowBuffer.h"

#include <QSet>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace checkrun;
using store::DirectSelect;
using store::KeptRows;
using store::RowBuffer;

// The aggregate rules together as above, but the grouped answer stays inside SQLite: it
// goes into an in-memory table declared as tmp.db would be, and each rule's condition runs
// there. That stores what tmp.db stores as long as every value passes unchanged through a
// query's answer and an append to tmp.db: texts that are not empty and fit, whole numbers
// in integer columns, numbers in float columns. Otherwise the rules go the way above.
bool CheckRun::aggregateRulesDirect(const CatalogueRow& row, const QList<Rule>& rules)
{
    // An empty rule list counts as done, with nothing written and no statement run.
    if (rules.isEmpty()) return true;
    QStringList columns;
    QList<qsizetype> widths;
    for (const Rule& r : rules) {
        if (r.link != rules.first().link || r.group != rules.first().group || r.fieldName.trimmed().isEmpty()
            || r.display.isEmpty() || r.status.isEmpty())
            return false;
        widths.append(selectItems(r.fieldName).size());
        columns.append(r.fieldName);
    }
    const qsizetype extraWidth = m_extraColumn.isEmpty() ? 0 : selectItems(m_extraColumn.mid(1)).size();
    DirectSelect direct;
    std::vector<store::ValueGuess> answer;
    QStringList declared;
    try {
        if (!direct.prepare(u"select "_s + row.key + u" 编号,"_s + columns.join(u',') + m_extraColumn
                + u" from "_s + row.reference + u" on "_s + rules.first().link + u" group by "_s
                + rules.first().group))
            return false;
        // The answer must hold 编号, each rule's columns in rule order, then the extra columns. With
        // rule widths 2 and 1 and no extra column, that is 1 + 2 + 1 = 4 columns.
        qsizetype expected = 1 + extraWidth;
        for (qsizetype w : widths)
            expected += w;
        if (direct.columnCount() != expected) return false;
        QSet<QString> all;
        for (int i = 0; i < direct.columnCount(); ++i) {
            store::ValueGuess c;
            c.def.name = direct.columnName(i);
            if (c.def.name.isEmpty()) return false;
            declared.append(direct.columnDeclType(i));
            const QString n = c.def.name.toLower();
            // Names are compared in lower case. A repeated name means two columns would collide in
            // one table.
            if (all.contains(n)) return false;
            all.insert(n);
            answer.push_back(c);
        }
        for (const QString& n : std::as_const(all)) {
            // A name such as "amt_1" beside "amt" may be a renamed duplicate, so it is refused as
            // well.
            const qsizetype underscore = n.lastIndexOf(u'_');
            if (underscore > 0 && all.contains(n.left(underscore))) return false;
        }
        // Every rule may read 编号 and the extra columns; any other column belongs only to the rule
        // whose width covers it.
        QSet<QString> shared { answer.front().def.name.toLower() };
        for (qsizetype i = qsizetype(answer.size()) - extraWidth; i < qsizetype(answer.size()); ++i)
            shared.insert(answer[size_t(i)].def.name.toLower());
        // Rule columns start at position 1, just after 编号.
        qsizetype at = 1;
        for (qsizetype k = 0; k < rules.size(); ++k) {
            QSet<QString> own = shared;
            for (qsizetype i = 0; i < widths[k]; ++i)
                own.insert(answer[size_t(at + i)].def.name.toLower());
            at += widths[k];
            for (const QString& n : namesIn(rules[k].fieldValue) + namesIn(rules[k].display))
                if (all.contains(n) && !own.contains(n)) return false;
        }

        // Every column of each grouped row is kept, with its declared type. The batch is committed
        // once all rows have been stepped.
        KeptRows grouped(direct, declared);
        {
            std::vector<int> every(answer.size());
            for (size_t i = 0; i < every.size(); ++i)
                every[i] = int(i);
            DirectSelect::Batch batch(direct);
            while (direct.step())
                grouped.add(every);
            batch.commit();
        }
        direct.finish();
        // The guessed definitions replace the placeholders, but each column keeps the name the
        // statement gave it.
        for (size_t i = 0; i < answer.size(); ++i) {
            const QString name = answer[i].def.name;
            answer[i] = grouped.guesses()[i];
            answer[i].def.name = name;
        }

        store::TableSchema schema;
        for (store::ValueGuess& c : answer) {
            c.def.type = c.type();
            // A column is used only if a value stored in it would read back exactly as an append
            // to tmp.db leaves it. Otherwise the rule conditions could answer differently.
            const bool unchanged = !c.sawOther
                && ((c.def.type == store::FieldType::Text && !c.sawInt && !c.sawReal && !c.tooLong)
                    || (c.def.type == store::FieldType::Float && !c.sawText)
                    || (c.def.type == store::FieldType::Integer && !c.sawText && !c.sawReal && c.intsFit()));
            if (!unchanged) return false;
            store::FieldDef f = c.def;
            // Text columns get size 255; number columns get no size and no decimals.
            f.size = f.type == store::FieldType::Text ? 255 : 0;
            f.decimals = 0;
            schema.fields.append(f);
        }
        grouped.keepAs(groupsName, schema);
    } catch (const store::StoreError&) {
        return false;
    }

    store::Table result;
    QList<store::FieldDef> fields;
    QString resultName;
    int namePos = -1, textPos = -1, statusPos = -1;
    RowBuffer* buffer = nullptr;
    std::unique_ptr<RowBuffer> owned;
    try {
        result.setTableName(m_result);
        result.open();
        fields = result.fieldDefs();
        resultName = result.displayName();
        const bool indexed = !result.schema().indexes.isEmpty();
        result.close();
        namePos = fieldPosition(fields, u"字段名"_s);
        textPos = fieldPosition(fields, u"错误信息"_s);
        statusPos = fieldPosition(fields, u"状态"_s);
        // Any index on the results table sends the row the other way, because a unique index could
        // refuse a row part-way through the single append.
        if (indexed || namePos < 0 || textPos < 0 || statusPos < 0) return false;
        owned = std::make_unique<RowBuffer>(fields);
        buffer = owned.get();
        for (const Rule& r : rules) {
            if (!direct.prepare(u"select 编号,"_s + r.display + m_extraColumn + u" from tmp.db where ("_s
                    + r.fieldValue + u')'))
                return false;
            std::vector<int> all;
            QStringList ruleTypes;
            for (int i = 0; i < direct.columnCount(); ++i) {
                all.push_back(i);
                ruleTypes.append(direct.columnDeclType(i));
            }
            KeptRows kept(direct, ruleTypes);
            while (direct.step())
                kept.add(all);
            direct.finish();
            for (const QVariantList& values : kept.rows()) {
                QVariantList out(fields.size(), QVariant());
                // Values go into result fields by position. Columns beyond the shorter of the two
                // lists are left null.
                const qsizetype width = std::min(fields.size(), values.size());
                for (qsizetype p = 0; p < width; ++p)
                    out[p] = fitted(values[p], fields[p], resultName);
                // As with label(), only rows whose field name is still null get the rule's
                // display, message and status.
                if (out[namePos].isNull()) {
                    out[namePos] = fitted(r.display, fields[namePos], resultName);
                    out[textPos] = fitted(r.fieldText, fields[textPos], resultName);
                    out[statusPos] = fitted(r.status, fields[statusPos], resultName);
                }
                buffer->addRow(out);
            }
        }
    } catch (const store::StoreError&) {
        return false;
    }
    // Nothing reaches the results table until every rule has been evaluated.
    if (buffer->pendingRows() > 0) result.batchAppend(*buffer);
    // Progress is reported once, as complete, because the rules are not written one by one.
    progress(int(rules.size()), int(rules.size()));
    return true;
}

#include "CheckRun.h"

#include "detail/CheckRunSupport.h"

#include "store/RowBuffer.h"
#include "store/SqlTranslator.h"

#include <QSet>

using namespace Qt::StringLiterals;
using namespace checkrun;
using store::RowBuffer;
using store::sqlQuote;

// The later statements of a code list compare the survivors as tmp_r.DB stores them: as
// text, cut to its column, empty text as null (which no later statement keeps). The
// first statement here also leaves out the rows whose value is a text short enough to be
// stored unchanged and is empty or one of the later codes; the rest is filtered as stored.
bool CheckRun::codeListInOneStatement(
    const QString& firstStatement, const QString& field, const QStringList& laterCodes)
{
    store::Table survivors;
    survivors.setTableName(survivorsName);
    survivors.open();
    const QList<store::FieldDef> fields = survivors.fieldDefs();
    const QString name = survivors.displayName();
    survivors.close();
    if (fields.size() < 2 || fields[0].name.compare(u"编号"_s, Qt::CaseInsensitive) != 0
        || fields[1].name.compare(u"字段值"_s, Qt::CaseInsensitive) != 0
        || fields[0].type != store::FieldType::Text || fields[1].type != store::FieldType::Text)
        return false;

    QStringList quoted;
    for (const QString& c : laterCodes)
        quoted.append(sqlQuote(c));
    const QSet<QString> later(laterCodes.cbegin(), laterCodes.cend());
    openQuery(firstStatement + u" and not ("_s + storedUncut(field, fields[1].size) + u" and ("_s + field
        + u"='' or "_s + field + u" in ("_s + quoted.join(u',') + u")))"_s);
    if (m_query.fieldCount() != 2) return false;
    RowBuffer kept(fields);
    const int rows = m_query.recordCount();
    for (int r = 0; r < rows; ++r) {
        const QVariantList values = m_query.rowAt(r);
        QVariantList out(fields.size(), QVariant());
        out[0] = fitted(values[0], fields[0], name);
        out[1] = fitted(values[1], fields[1], name);
        if (out[1].isNull() || later.contains(out[1].toString())) continue;
        kept.addRow(out);
    }
    m_query.close();
    survivors.emptyTable();
    if (kept.pendingRows() > 0) survivors.batchAppend(kept);
    return true;
}

#include "CheckRun.h"

#include "QuickCondition.h"
#include "detail/CheckRunSupport.h"
#include "kinds/ReportKinds.h"

#include "store/RowBuffer.h"
#include "store/SqlTranslator.h"

#include <QDate>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;
using namespace checkrun;
using store::RowBuffer;
using store::sqlQuote;

namespace {

const QString catalogueName = u"check_db.DB"_s;

} // namespace

CheckRun::CheckRun() = default;

CheckRun::~CheckRun() = default;

void CheckRun::prepare(int reportKind)
{
    close();
    m_kind = reportKind;
    m_catalogue.setTableName(catalogueName);
    m_catalogue.open();
    for (m_catalogue.first(); !m_catalogue.eof(); m_catalogue.next()) {
        if (m_catalogue.field(0).asInteger() == reportKind) {
            m_result = m_catalogue.fieldByName(u"check_result"_s).asString();
            m_resultText = m_catalogue.fieldByName(u"text3"_s).asString();
            m_caption = m_catalogue.fieldByName(u"text1"_s).asString();
            break;
        }
    }
    const ReportKindInfo* kind = reportKindOf(reportKind);
    const bool extra = kind && !kind->extraCondition.isEmpty();
    m_extraColumn = extra ? u","_s + kind->extraColumn : QString();
    m_extraCondition = extra ? u" and "_s + kind->extraCondition : QString();
}

void CheckRun::close()
{
    m_query.close();
    m_catalogue.close();
    m_result.clear();
    m_caption.clear();
    m_resultText.clear();
}

void CheckRun::run(Path path)
{
    if (!isPrepared()) prepare(m_kind);
    store::Table result;
    result.setTableName(m_result);
    result.emptyTable();
    m_paths = {};

    // The catalogue is read whole first: the rows of the kind, in stored order.
    QList<CatalogueRow> rows;
    for (m_catalogue.first(); !m_catalogue.eof(); m_catalogue.next()) {
        if (m_catalogue.field(0).asInteger() != m_kind) continue;
        CatalogueRow row;
        row.ruleTable = m_catalogue.fieldByName(u"check_name"_s).asString();
        row.key = m_catalogue.fieldByName(u"field_name"_s).asString();
        row.extra = m_catalogue.fieldByName(u"field_name2"_s).asString();
        row.dataTable = m_catalogue.fieldByName(u"db_name"_s).asString();
        row.result = m_catalogue.fieldByName(u"check_result"_s).asString();
        row.text1 = m_catalogue.fieldByName(u"text1"_s).asString();
        row.text2 = m_catalogue.fieldByName(u"Text2"_s).asString();
        const qsizetype comma = row.dataTable.indexOf(u',');
        row.reference = comma < 0
            ? u'"' + row.dataTable
            : u'"' + row.dataTable.left(comma) + u" left join \""_s + row.dataTable.mid(comma + 1);
        rows.append(row);
    }
    m_catalogue.first();

    for (qsizetype i = 0; i < rows.size();) {
        qsizetype end = i + 1;
        if (path == Path::Fast && scannable(rows[i])) {
            while (end < rows.size() && scannable(rows[end]) && scanBase(rows[end]) == scanBase(rows[i])
                && rows[end].key == rows[i].key && rows[end].extra == rows[i].extra)
                ++end;
            if (scanTogether(rows.mid(i, end - i))) {
                m_paths.fast += int(end - i);
                i = end;
                continue;
            }
        }
        for (; i < end; ++i)
            workCatalogueRow(rows[i], path);
    }
    finish(path);
}

bool CheckRun::scannable(const CatalogueRow& row)
{
    return !row.reference.contains(u"left join"_s);
}

QString CheckRun::scanBase(const CatalogueRow& row)
{
    return row.reference.contains(u';') ? row.reference.chopped(1) : row.reference;
}

void CheckRun::workCatalogueRow(const CatalogueRow& row, Path path)
{
    store::Table rules;
    rules.setTableName(row.ruleTable);
    rules.open();
    rules.first();
    if (row.reference.contains(u';'))
        codeList(row, rules, path);
    else
        ruleList(row, rules, path);
    rules.close();
}

// --- Code lists ---------------------------------------------------------------------------

void CheckRun::codeList(const CatalogueRow& row, store::Table& rules, Path path)
{
    const QString& f = row.result;
    const QString from = row.reference.chopped(1);
    const QString head = u"select "_s + row.key + u" 编号,"_s + f + u" 字段值"_s + m_extraColumn + row.extra
        + u" from "_s + from + u" where not ("_s;
    const QString laterHead
        = u"select 编号,字段值"_s + m_extraColumn + row.extra + u" from tmp_r.db where not ("_s;
    QStringList codes;
    const store::Field code = rules.fieldByName(u"code"_s);
    for (rules.first(); !rules.eof(); rules.next())
        codes.append(code.asString());
    // An empty list still opens its statement, with the empty code read past its end.
    if (codes.isEmpty()) codes.append(QString());

    store::Table survivors;
    survivors.setTableName(survivorsName);
    survivors.emptyTable();
    auto runStatement = [&](const QString& text) {
        openQuery(text + u')' + m_extraCondition);
        survivors.emptyTable();
        appendFitted(survivorsName, m_query);
    };

    auto referenceChunks = [&] {
        QString statement = head + f + u'=' + sqlQuote(codes.first());
        int held = 1;
        bool first = true;
        for (qsizetype i = 1; i < codes.size(); ++i) {
            if (held == codesPerStatement) {
                runStatement(statement);
                statement = laterHead + u"字段值="_s + sqlQuote(codes[i]);
                held = 1;
                first = false;
                continue;
            }
            statement
                += first ? u" or "_s + f + u'=' + sqlQuote(codes[i]) : u" or 字段值="_s + sqlQuote(codes[i]);
            ++held;
        }
        runStatement(statement);
    };

    bool done = false;
    if (path == Path::Fast && codes.size() <= codesPerStatement) {
        runStatement(head + inList(f, codes));
        done = true;
    } else if (path == Path::Fast && m_extraColumn.isEmpty() && m_extraCondition.isEmpty()
        && row.extra.isEmpty()) {
        done = codeListInOneStatement(
            head + inList(f, codes.mid(0, codesPerStatement)) + u')', f, codes.mid(codesPerStatement));
    }
    if (!done) referenceChunks();
    ++(done ? m_paths.fast : m_paths.reference);

    survivors.open();
    appendFitted(m_result, survivors);
    survivors.close();
    label(f, row.text1, u"错误"_s);
}

// --- Rule lists ---------------------------------------------------------------------------

void CheckRun::ruleList(const CatalogueRow& row, store::Table& rules, Path path)
{
    const bool aggregate = row.reference.contains(u"left join"_s);
    const int count = rules.recordCount();
    progress(0, count);
    bool done = false;
    if (path == Path::Fast) {
        QList<Rule> list;
        const store::Field name = rules.fieldByName(u"field_name"_s);
        const store::Field value = rules.fieldByName(u"field_value"_s);
        const store::Field text = rules.fieldByName(u"field_text"_s);
        const store::Field status = rules.fieldByName(u"status"_s);
        const int link = rules.fieldIndex(u"link"_s);
        const int group = rules.fieldIndex(u"group"_s);
        const int display = rules.fieldIndex(u"disp_field"_s);
        for (rules.first(); !rules.eof(); rules.next()) {
            Rule r { name.asString(), value.asString(), text.asString(), status.asString(), {}, {}, {} };
            if (aggregate && link >= 0 && group >= 0 && display >= 0) {
                r.link = rules.field(link).asString();
                r.group = rules.field(group).asString();
                r.display = rules.field(display).asString();
            }
            list.append(r);
        }
        done = aggregate ? aggregateRulesDirect(row, list) || aggregateRulesTogether(row, list)
                         : plainRulesInPasses(row, list);
        if (!done) progress(0, count);
    }
    ++(done ? m_paths.fast : m_paths.reference);
    if (!done) {
        for (rules.first(); !rules.eof();) {
            if (aggregate)
                aggregateRule(row, rules);
            else
                plainRule(row, rules);
            rules.next();
            progress(rules.recNo(), count);
        }
    }
    if (!aggregate) registerDataTable(row);
}

void CheckRun::plainRule(const CatalogueRow& row, store::Table& rules)
{
    const QString fieldName = rules.fieldByName(u"field_name"_s).asString();
    openQuery(u"select "_s + row.key + u" 编号,"_s + fieldName + u" 字段值"_s + m_extraColumn + row.extra
        + u" from "_s + row.reference + u" where not ("_s + rules.fieldByName(u"field_value"_s).asString()
        + u')' + m_extraCondition);
    appendFitted(m_result, m_query);
    label(
        fieldName, rules.fieldByName(u"field_text"_s).asString(), rules.fieldByName(u"status"_s).asString());
}

void CheckRun::aggregateRule(const CatalogueRow& row, store::Table& rules)
{
    openQuery(u"select "_s + row.key + u" 编号,"_s + rules.fieldByName(u"field_name"_s).asString()
        + m_extraColumn + u" from "_s + row.reference + u" on "_s + rules.fieldByName(u"link"_s).asString()
        + u" group by "_s + rules.fieldByName(u"group"_s).asString());

    copyGroups(m_query);

    const QString display = rules.fieldByName(u"disp_field"_s).asString();
    openQuery(u"select 编号,"_s + display + m_extraColumn + u" from tmp.db where ("_s
        + rules.fieldByName(u"field_value"_s).asString() + u')');
    appendFitted(m_result, m_query);
    label(display, rules.fieldByName(u"field_text"_s).asString(), rules.fieldByName(u"status"_s).asString());
}

void CheckRun::registerDataTable(const CatalogueRow& row)
{
    // T is the double-quoted file name, read as a text constant where a value is expected.
    exec(u"delete from sendname.db where id=2 and name="_s + row.reference);
    exec(u"insert into sendname.db (id,name,text) values (2,"_s + row.reference + u',' + sqlQuote(row.text2)
        + u')');
}

// --- Finish -------------------------------------------------------------------------------

void CheckRun::finish(Path path)
{
    progress(0, 100);
    exec(u"delete from "_s + m_result
        + u" where 编号 is null and (字段名='qj25' or 字段名='qj26' or 字段名='qj27' or 字段名='qj01')"_s);
    openQuery(u"select * from "_s + m_result + u" order by 状态 desc,编号"_s);
    numberRows(path);
    m_query.close();
    exec(u"delete from sendname.db where id=1 and name="_s + sqlQuote(m_result));
    exec(u"insert into sendname.db (id,name,text) values (1,"_s + sqlQuote(m_result) + u','
        + sqlQuote(m_resultText) + u')');
}

void CheckRun::numberRows(Path path)
{
    store::Table result;
    result.setTableName(m_result);
    result.emptyTable();
    if (m_query.isEmpty()) {
        result.open();
        result.append();
        result.fieldByName(u"状态"_s).setValue(u"OK"_s);
        result.fieldByName(u"错误信息"_s).setValue(u"无任何错误及警告"_s);
        result.post();
        result.close();
        return;
    }
    if (path == Path::Fast) {
        // The numbers go into the rows before the one append instead of one stored
        // change per row afterwards.
        result.open();
        const QList<store::FieldDef> fields = result.fieldDefs();
        const QString name = result.displayName();
        const int seq = fieldPosition(fields, u"序号"_s);
        result.close();
        if (seq >= 0) {
            RowBuffer numbered(fields);
            const int width = std::min<int>(int(fields.size()), m_query.fieldCount());
            const int rows = m_query.recordCount();
            for (int r = 0; r < rows; ++r) {
                const QVariantList values = m_query.rowAt(r);
                QVariantList out(fields.size(), QVariant());
                for (int i = 0; i < width; ++i)
                    out[i] = fitted(values[i], fields[i], name);
                out[seq] = fitted(QString::number(r + 1), fields[seq], name);
                numbered.addRow(out);
            }
            result.batchAppend(numbered);
            return;
        }
    }
    appendFitted(m_result, m_query);
    result.open();
    store::Field seq = result.fieldByName(u"序号"_s);
    for (result.first(); !result.eof(); result.next()) {
        result.edit();
        seq.setValue(QString::number(result.recNo()));
        result.post();
    }
    result.close();
}

// --- Statements and appends ---------------------------------------------------------------

void CheckRun::label(const QString& fieldName, const QString& message, const QString& status)
{
    exec(u"update "_s + m_result + u" set 字段名="_s + sqlQuote(fieldName) + u",错误信息="_s
        + sqlQuote(message) + u",状态="_s + sqlQuote(status) + u" where 字段名 IS NULL"_s);
}

void CheckRun::openQuery(const QString& text)
{
    m_query.close();
    m_query.clearSql();
    m_query.setSql(text);
    m_query.open();
}

int CheckRun::exec(const QString& text)
{
    m_query.close();
    m_query.clearSql();
    m_query.setSql(text);
    return m_query.execSql();
}

QVariant CheckRun::fitted(const QVariant& value, const store::FieldDef& field, const QString& table)
{
    if (field.type != store::FieldType::Text || field.size <= 0 || value.isNull())
        return coerceValue(value, field, table);
    QString text = value.typeId() == QMetaType::Double ? store::displayText(value)
        : value.typeId() == QMetaType::QDate           ? value.toDate().toString(u"yyyy-MM-dd"_s)
                                                       : value.toString();
    if (store::gbkLength(text) > field.size) {
        // Cut by whole characters; a character takes one or two bytes in GBK.
        qsizetype keep = std::min<qsizetype>(text.size(), field.size);
        while (keep > 0 && store::gbkLength(text.left(keep)) > field.size)
            --keep;
        if (keep > 0 && text[keep - 1].isHighSurrogate()) --keep;
        text.truncate(keep);
    }
    return coerceValue(text, field, table);
}

int CheckRun::appendFitted(const QString& target, store::Dataset& source)
{
    store::Table table;
    table.setTableName(target);
    table.open();
    const QList<store::FieldDef> fields = table.fieldDefs();
    const QString name = table.displayName();
    table.close();
    if (!source.isOpen()) source.open();
    const int width = std::min<int>(int(fields.size()), source.fieldCount());
    const int rows = source.recordCount();
    if (rows == 0) return 0;
    RowBuffer buffer(fields);
    std::optional<store::StoreError> failure;
    for (int r = 0; r < rows && !failure; ++r) {
        const QVariantList values = source.rowAt(r);
        QVariantList out(fields.size(), QVariant());
        try {
            for (int i = 0; i < width; ++i)
                out[i] = fitted(values[i], fields[i], name);
        } catch (const store::StoreError& e) {
            failure = e; // the rows before it are appended, as a batch append leaves them
            break;
        }
        buffer.addRow(out);
    }
    const int appended = buffer.pendingRows() > 0 ? table.batchAppend(buffer) : 0;
    if (failure) throw *failure;
    return appended;
}

void CheckRun::progress(int value, int maximum)
{
    if (m_progress) m_progress(value, maximum);
}

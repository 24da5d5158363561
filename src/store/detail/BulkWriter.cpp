// The one-pass writers of Table: appending a whole answer, and merging a whole table
// by key. Both copy values as SQLite holds them wherever the field keeps them as they are.
#include "../Table.h"

#include "../Collation.h"
#include "../ScopeGuard.h"
#include "../SqlTranslator.h"
#include "Connection.h"

#include <sqlite3.h>

#include <limits>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace store {

namespace {

bool isText(FieldType type)
{
    return type == FieldType::Text || type == FieldType::Memo;
}

bool isInteger(FieldType type)
{
    return type == FieldType::SmallInt || type == FieldType::Integer;
}

// What a copy of the source column `s` stores (velto_merge_fits having passed its value).
// False for a pair of types whose values always go through the field's own conversion.
bool copyValue(const FieldDef& to, FieldType from, const QString& s, QString* value)
{
    if ((isText(to.type) && isText(from)) || (to.type == FieldType::Date && from == FieldType::Date)
        || (to.type == FieldType::Logical && from == FieldType::Logical))
        *value = s;
    else if ((isInteger(to.type) && isInteger(from)) || (to.type == FieldType::Float && isNumeric(from)))
        *value = u"coalesce(%1,0)"_s.arg(s);
    else
        return false;
    return true;
}

constexpr auto kFits = "velto_merge_fits";

struct Fit
{
    FieldDef to;
    FieldType from;
};

// velto_merge_fits('types', value, …): 1 when the row-by-row copy would store every value
// as copyValue() does. The first argument gives each value's target type and size and
// source type ("type,size,type;…"). One call checks a row's values together: an SQL
// function call per value would cost more than the whole merge.
void fitsFunction(sqlite3_context* context, int count, sqlite3_value** values)
{
    const auto* fits = static_cast<const std::vector<Fit>*>(sqlite3_get_auxdata(context, 0));
    std::vector<Fit> parsed;
    if (!fits) {
        const QString types = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(values[0])));
        for (const QString& item : types.split(u';', Qt::SkipEmptyParts)) {
            const QStringList parts = item.split(u',');
            Fit f;
            f.to.type = FieldType(parts.value(0).toInt());
            f.to.size = parts.value(1).toInt();
            f.from = FieldType(parts.value(2).toInt());
            parsed.push_back(f);
        }
        sqlite3_set_auxdata(context, 0, new std::vector<Fit>(parsed),
            [](void* p) { delete static_cast<std::vector<Fit>*>(p); });
        fits = &parsed;
    }
    for (int i = 1; i < count && size_t(i - 1) < fits->size(); ++i) {
        sqlite3_value* v = values[i];
        const Fit& f = (*fits)[size_t(i - 1)];
        if (sqlite3_value_type(v) == SQLITE_NULL || keptAsStored(f.to, f.from, v)) continue;
        // A text longer than the size in UTF-8 may still fit in GBK, and is then stored as it is.
        if (f.to.type == FieldType::Text && isText(f.from) && sqlite3_value_type(v) == SQLITE_TEXT) {
            const int bytes = sqlite3_value_bytes(v);
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
            if (bytes > 0 && gbkLength(QString::fromUtf8(text, bytes)) <= f.to.size) continue;
        }
        sqlite3_result_int(context, 0);
        return;
    }
    sqlite3_result_int(context, 1);
}

// Conditions joined by AND in groups, so that a table of hundreds of fields stays within
// SQLite's expression depth.
QString allOf(const QStringList& terms)
{
    QStringList groups;
    for (qsizetype i = 0; i < terms.size(); i += 40)
        groups.append(u'(' + terms.mid(i, 40).join(u" AND "_s) + u')');
    return groups.isEmpty() ? u"1"_s : groups.join(u" AND "_s);
}

bool sameFields(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0) return false;
    return true;
}

// True when `index` lets no two rows share a key under the lookup's comparison.
bool keysUnique(const IndexDef* index, const QStringList& keys, bool noCase)
{
    return index && (index->unique || index->primary) && sameFields(index->fields, keys)
        && (!noCase || index->caseInsensitive);
}

} // namespace

bool Table::mergeAtOnce(const Table& source, const MergePlan& plan, int* appended, int* updated)
{
    if (appended) *appended = 0;
    if (updated) *updated = 0;
    if (!inBulk() || !isOpen() || !source.isOpen() || m_foreign || source.m_foreign || isReadOnly()
        || isEditing() || (m_master && !m_masterFields.isEmpty()))
        return false;
    const View targetView = view();
    const View sourceView = source.view();
    const QStringList keys = keyFields();
    if (!targetView.where.isEmpty() || !sourceView.where.isEmpty() || keys.isEmpty()
        || keys.size() != plan.keyFields.size())
        return false;
    // The row-by-row lookup compares every key field as the order's first one does.
    const bool noCase = !targetView.orderNoCase.isEmpty() && targetView.orderNoCase.first();

    const QList<FieldDef>& fields = fieldDefs();
    const QList<FieldDef>& sourceFields = source.fieldDefs();
    const qsizetype n = fields.size();
    auto column = [](const char* alias, const FieldDef& f) {
        return QLatin1StringView(alias) + u'.' + sqlIdentifier(f.name);
    };
    // A key is the source's text as it is, stored in the key field: never blank, so that
    // the primary index, which counts blanks as values, has nothing to say the file's does not.
    QStringList match;
    QStringList fits; // what every source row must meet
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const int t = fieldIndex(keys[i]);
        const int s = source.fieldIndex(plan.keyFields[i]);
        if (t < 0 || s < 0 || !isText(fields[t].type) || !isText(sourceFields[s].type)) return false;
        bool copied = false;
        for (const auto& [to, from] : plan.copies)
            if (to == t) copied = from == s;
        for (const auto& constant : plan.constants)
            if (constant.first == t) copied = false;
        if (!copied || t == plan.idField) return false;
        const QString key = column("s", sourceFields[s]);
        fits.append(key + u" IS NOT NULL"_s); // an empty text does not pass velto_merge_fits
        match.append(column("t", fields[t]) + u'=' + key + (noCase ? u" COLLATE NOCASE"_s : QString()));
    }
    if (const IndexDef* primary = m_schema.primaryIndex()) {
        for (const QString& f : primary->fields) {
            const int at = fieldIndex(f);
            if (at != plan.idField && !keys.contains(f, Qt::CaseInsensitive)) return false;
        }
    }
    const IndexDef* order = m_indexName.isEmpty()
        ? (m_indexFields.isEmpty() ? m_schema.primaryIndex() : nullptr)
        : m_schema.findIndex(m_indexName);
    const bool targetUnique = keysUnique(order, keys, noCase);
    // Then a stored row is found as the row-by-row lookup finds it by SQLite's upsert on
    // that index, else by an UPDATE and an INSERT of the rest.
    const bool upsert = targetUnique;
    bool sourceUnique = false;
    for (const IndexDef& index : source.m_schema.indexes)
        sourceUnique = sourceUnique || keysUnique(&index, plan.keyFields, noCase);

    // What the merge stores in each field of a new row and of a stored one; empty: nothing.
    QStringList inserted(n), overwritten(n);
    auto excluded = [&fields](int field) { return u"excluded."_s + sqlIdentifier(fields[field].name); };
    QStringList checked; // values velto_merge_fits looks at, and their types
    QStringList types;
    QVariantList params;
    auto param = [&params](const QVariant& value) {
        params.append(value);
        return u'?' + QString::number(params.size());
    };
    for (const auto& [to, at] : plan.copies) {
        if (to < 0 || to >= n || at < 0 || at >= sourceFields.size()) return false;
        QString value;
        const QString read = column("s", sourceFields[at]);
        if (!copyValue(fields[to], sourceFields[at].type, read, &value)) return false;
        inserted[to] = value;
        overwritten[to] = upsert ? excluded(to) : value;
        checked.append(read);
        types.append(
            u"%1,%2,%3"_s.arg(int(fields[to].type)).arg(fields[to].size).arg(int(sourceFields[at].type)));
    }
    for (const auto& [field, value] : plan.constants) {
        if (field < 0 || field >= n) return false;
        try {
            inserted[field] = param(coerceValue(value, fields[field], displayName()));
            overwritten[field] = upsert ? excluded(field) : inserted[field];
        } catch (const StoreError&) {
            return false; // the row-by-row path reports it
        }
    }
    if (plan.idField >= 0) {
        if (plan.idField >= n || !isText(fields[plan.idField].type)) return false;
        QString asInserted, asOverwritten;
        bool anyKept = false; // a part the merge does not set, taken from the stored row
        qint64 mostBytes = 0; // in UTF-8
        for (const MergePlan::IdPart& part : plan.idParts) {
            if (!asInserted.isEmpty()) {
                asInserted += u"||"_s;
                asOverwritten += u"||"_s;
            }
            if (part.field < 0) {
                const QString text = param(part.text);
                asInserted += text;
                asOverwritten += text;
                mostBytes += part.text.toUtf8().size();
                continue;
            }
            if (part.field >= n || !isText(fields[part.field].type)) return false;
            const FieldDef& f = fields[part.field];
            const bool kept = overwritten[part.field].isEmpty();
            asInserted += u"coalesce(%1,'')"_s.arg(kept ? u"NULL"_s : inserted[part.field]);
            anyKept = anyKept || kept;
            asOverwritten += u"coalesce(%1,'')"_s.arg(
                kept ? column("t", f) : (upsert ? excluded(part.field) : inserted[part.field]));
            // A stored text of `size` GBK bytes takes at most half as many again in UTF-8.
            mostBytes += f.type == FieldType::Memo ? std::numeric_limits<int>::max()
                                                   : (kept ? qint64(f.size) * 3 / 2 : f.size);
        }
        const FieldDef& id = fields[plan.idField];
        if (id.type == FieldType::Text && mostBytes > id.size) {
            // Only an identifier made of the source row alone can be measured beforehand.
            if (anyKept) return false;
            fits.append(u"length(CAST(%1 AS BLOB))<=%2"_s.arg(asInserted).arg(id.size));
        }
        inserted[plan.idField] = u"NULLIF(%1,'')"_s.arg(asInserted);
        // Upserting, the stored row's values are the target's, the new ones `excluded`.
        overwritten[plan.idField]
            = upsert && !anyKept ? excluded(plan.idField) : u"NULLIF(%1,'')"_s.arg(asOverwritten);
    }
    for (const int field : plan.zeroFilled) {
        if (field < 0 || field >= n) return false;
        inserted[field] = inserted[field].isEmpty() ? u"0"_s : u"coalesce(%1,0)"_s.arg(inserted[field]);
        overwritten[field] = overwritten[field].isEmpty()
            ? u"coalesce(%1,0)"_s.arg(column("t", fields[field]))
            : upsert ? excluded(field)
                     : u"coalesce(%1,0)"_s.arg(overwritten[field]);
    }

    const QString from = u"\"velto_merge\".\"data\" AS s"_s;
    const QString into = u"\"main\".\"data\""_s;
    const QString matched = match.join(u" AND "_s);
    QStringList sets, columns, values;
    for (qsizetype i = 0; i < n; ++i) {
        if (!overwritten[i].isEmpty()) sets.append(sqlIdentifier(fields[i].name) + u'=' + overwritten[i]);
        if (inserted[i].isEmpty()) continue;
        columns.append(sqlIdentifier(fields[i].name));
        values.append(inserted[i]);
    }
    // New rows go in as the row-by-row merge appends them: in the source's order, sorted
    // by row number alone and read in it, as sorting whole rows costs more than the merge.
    QString sourceOrder;
    for (qsizetype i = 0; i < sourceView.orderFields.size(); ++i)
        sourceOrder += gbkOrderTerm(sourceView.orderFields[i], sourceView.orderNoCase.value(i)) + u", "_s;
    const QString ordered = u"(SELECT rowid AS r FROM \"velto_merge\".\"data\" ORDER BY %1rowid) AS o "
                            u"CROSS JOIN \"velto_merge\".\"data\" AS s ON s.rowid=o.r"_s.arg(sourceOrder);
    QStringList conflict;
    for (const QString& k : keys)
        conflict.append(sqlIdentifier(k) + (noCase ? u" COLLATE NOCASE"_s : QString()));

    Connection& c = connection();
    // Registered anew (the same function) each time; while a statement runs it cannot be,
    // but is there from before.
    sqlite3_create_function_v2(c.handle(), kFits, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
        fitsFunction, nullptr, nullptr, nullptr);
    const int perCall = qMin(100, sqlite3_limit(c.handle(), SQLITE_LIMIT_FUNCTION_ARG, -1) - 1);
    for (qsizetype i = 0; i < checked.size(); i += perCall) {
        fits.append(u"%1('%2',%3)"_s.arg(
            QLatin1StringView(kFits), types.mid(i, perCall).join(u';'), checked.mid(i, perCall).join(u',')));
    }
    // ATTACH needs the connection outside a transaction. A group of rows committed in
    // parts is committed here and opened again after, as at its next full part. A group that
    // must stay whole (an intake, an emptying with its merge) is let through only while it
    // has written nothing: its empty transaction ends, the source is attached, and the
    // group's transaction begins again and holds the merge, the source attached until the
    // group ends. After a write in such a group, rows go one by one.
    const bool whole = m_groupOpen && m_groupRows == std::numeric_limits<int>::max();
    if (whole && sqlite3_total_changes64(c.handle()) != m_groupChanges) return false;
    if (m_mergeAttached) return false; // one merge source per group
    const bool group = m_groupOpen;
    if (group) {
        c.exec(u"COMMIT"_s);
        m_groupOpen = false;
    }
    ScopeGuard regroup([this, group] {
        if (!group || m_groupOpen) return;
        connection().exec(u"BEGIN"_s);
        m_groupOpen = true;
        groupBegun();
    });
    try {
        Statement attach = c.prepare(u"ATTACH ?1 AS \"velto_merge\""_s);
        attach.bind(1, source.filePath());
        attach.run();
    } catch (const StoreError&) {
        return false; // the row-by-row path reads the source through its own connection
    }
    m_mergeAttached = true;
    ScopeGuard detach([this] {
        if (!m_groupOpen) groupEnded();
    });
    // Each statement names only some of the numbered values.
    auto prepare = [&c, &params](const QString& sql) {
        Statement st = c.prepare(sql);
        const int used = sqlite3_bind_parameter_count(st.handle());
        for (int i = 0; i < used && i < params.size(); ++i)
            st.bind(i + 1, params[i]);
        return st;
    };
    auto found = [&prepare](const QString& sql) { return prepare(sql + u" LIMIT 1"_s).step(); };
    auto write = [&c, &prepare](const QString& sql) {
        prepare(sql).run();
        return c.changes();
    };
    c.exec(u"BEGIN"_s);
    if (whole) {
        m_groupOpen = true;
        groupBegun();
    }
    // Whatever stops the merge takes back all it wrote; a whole group goes on, empty.
    ScopeGuard rollback([this, &c, whole] {
        if (sqlite3_get_autocommit(c.handle())) return;
        c.exec(u"ROLLBACK"_s);
        m_groupOpen = false;
        groupEnded();
        if (!whole) return;
        c.exec(u"BEGIN"_s);
        m_groupOpen = true;
        groupBegun();
    });
    try {
        const QString fit = allOf(fits);
        // An upsert leaves out the rows that do not fit, falls short and is rolled back:
        // checking in its pass costs less than a pass of its own. The UPDATE would look at
        // the rows twice, so there the check goes first.
        if (!upsert && found(u"SELECT 1 FROM %1 WHERE NOT (%2)"_s.arg(from, fit))) return false;
        QStringList sourceKeys;
        for (const QString& k : plan.keyFields)
            sourceKeys.append(u"s."_s + sqlIdentifier(k) + (noCase ? u" COLLATE NOCASE"_s : QString()));
        if (!sourceUnique
            && found(u"SELECT 1 FROM %1 GROUP BY %2 HAVING count(*)>1"_s.arg(from, sourceKeys.join(u','))))
            return false;
        if (!targetUnique
            && found(u"SELECT 1 FROM %1 WHERE (SELECT count(*) FROM %2 AS t WHERE %3)>1"_s.arg(
                from, into, matched)))
            return false;
        int added = 0, overwrote = 0;
        if (upsert) {
            const auto count = [&prepare, &into] {
                Statement st = prepare(u"SELECT count(*) FROM "_s + into);
                return st.step() ? int(st.columnInt(0)) : 0;
            };
            const int before = count();
            const int stored = write(
                u"INSERT INTO %1 AS t (%2) SELECT %3 FROM %4 WHERE %5 ON CONFLICT(%6) DO UPDATE SET %7"_s.arg(
                    into, columns.join(u','), values.join(u','), ordered, fit, conflict.join(u','),
                    sets.join(u',')));
            added = count() - before;
            overwrote = stored - added;
        } else {
            overwrote = write(
                u"UPDATE %1 AS t SET %2 FROM %3 WHERE %4"_s.arg(into, sets.join(u','), from, matched));
            added = write(
                u"INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE NOT EXISTS (SELECT 1 FROM %1 AS t WHERE %5)"_s
                    .arg(into, columns.join(u','), values.join(u','), ordered, matched));
        }
        if (added + overwrote != source.recordCount()) return false;
        if (!whole) c.exec(u"COMMIT"_s);
        rollback.dismiss();
        if (appended) *appended = added;
        if (updated) *updated = overwrote;
    } catch (const StoreError&) {
        return false; // a clash or a failure the row-by-row path meets and reports itself
    }
    invalidateRows();
    return true;
}

int Table::batchAppend(Dataset& source)
{
    const bool wasOpen = isOpen();
    if (!wasOpen) open();
    struct Closer
    {
        Table* table;
        bool close;
        ~Closer()
        {
            if (close) table->close();
        }
    } closer { this, !wasOpen };
    if (isReadOnly()) throw StoreError(u"%1 是只读的，不能追加记录"_s.arg(displayName()));
    checkBrowseMode();
    if (!source.isOpen()) source.open();
    source.checkBrowseMode();

    const int width = std::min(fieldCount(), source.fieldCount());
    int appended = 0;
    QVariantList values(fieldCount(), QVariant());

    std::optional<StoreError> failure;
    // Columns whose values can be copied as SQLite holds them; the others go through the
    // field's conversion, which also refuses a text that would be cut.
    enum class Copy { Direct, CheckText, Convert, Null };
    std::vector<Copy> plan(size_t(fieldCount()), Copy::Null);
    for (int i = 0; i < width; ++i) {
        const FieldDef& from = source.fieldDefs()[i];
        const FieldDef& to = fieldDefs()[i];
        if (to.type == FieldType::Text)
            plan[size_t(i)] = from.type == FieldType::Text && from.size <= to.size ? Copy::Direct
                : from.type == FieldType::Text || from.type == FieldType::Memo     ? Copy::CheckText
                                                                                   : Copy::Convert;
        else if (to.type == from.type || (to.type == FieldType::Float && isNumeric(from.type))
            || (to.type == FieldType::Memo && (from.type == FieldType::Text || from.type == FieldType::Memo)))
            plan[size_t(i)] = Copy::Direct;
        else
            plan[size_t(i)] = Copy::Convert;
    }
    if (m_foreign) {
        // Exchange files are rewritten once for the whole batch, the new rows streamed from
        // the source as the file is written.
        QList<QVariantList> kept;
        m_foreign->readAll([&](qint64, const QVariantList& v) { kept.append(v); });
        qsizetype next = 0;
        Statement scan = source.scanRows();
        m_foreign->rewriteFrom([&](QVariantList& out) {
            if (next < kept.size()) {
                out = kept[next++];
                return true;
            }
            if (failure || !scan.step()) return false;
            try {
                for (int i = 0; i < fieldCount(); ++i) {
                    const Copy how = plan[size_t(i)];
                    if (how == Copy::Null) {
                        values[i] = QVariant();
                        continue;
                    }
                    values[i] = scan.column(i, source.fieldDefs()[i].type);
                    if (how != Copy::Direct)
                        values[i] = coerceValue(values[i], fieldDefs()[i], displayName());
                }
            } catch (const StoreError& e) {
                failure = e;
                return false;
            }
            ++appended;
            out = values;
            return true;
        });
        // A table opened only for the batch is closed now: reading the file back into its
        // working copy would cost as much as writing it.
        if (wasOpen) reloadForeign();
        if (failure) throw *failure;
        return appended;
    }

    QString sql = u"INSERT INTO \"main\".\"data\" ("_s;
    QString marks;
    for (int i = 0; i < fieldCount(); ++i) {
        if (i) sql += u',', marks += u',';
        sql += sqlIdentifier(fieldDefs()[i].name);
        marks += u'?';
    }
    sql += u") VALUES ("_s + marks + u')';
    const IndexDef* primary = m_schema.primaryIndex();
    {
        Connection::Transaction transaction(connection());
        Statement st = connection().cached(sql);
        Statement scan = source.scanRows();
        sqlite3_stmt* in = scan.handle();
        sqlite3_stmt* out = st.handle();
        auto valueOf = [&](int i) {
            return i < width
                ? coerceValue(scan.column(i, source.fieldDefs()[i].type), fieldDefs()[i], displayName())
                : QVariant();
        };
        while (true) {
            try {
                if (!scan.step()) break;
                for (int i = 0; i < fieldCount(); ++i) {
                    const Copy how = plan[size_t(i)];
                    QVariant converted;
                    switch (how) {
                    case Copy::Null:
                        sqlite3_bind_null(out, i + 1);
                        break;
                    case Copy::Direct:
                        sqlite3_bind_value(out, i + 1, sqlite3_column_value(in, i));
                        break;
                    case Copy::CheckText: {
                        const int bytes = sqlite3_column_bytes(in, i);
                        // GBK never takes more bytes than UTF-8, so most texts need no count.
                        if (bytes > fieldDefs()[i].size)
                            coerceValue(scan.column(i), fieldDefs()[i], displayName());
                        sqlite3_bind_value(out, i + 1, sqlite3_column_value(in, i));
                        break;
                    }
                    case Copy::Convert:
                        converted = coerceValue(
                            scan.column(i, source.fieldDefs()[i].type), fieldDefs()[i], displayName());
                        st.bind(i + 1, converted);
                        break;
                    }
                    if (how != Copy::Null && how != Copy::Convert && sqlite3_column_type(in, i) == SQLITE_TEXT
                        && sqlite3_column_bytes(in, i) == 0)
                        sqlite3_bind_null(out, i + 1); // empty text is stored as null
                }
                if (primary) {
                    QVariantList key(fieldCount(), QVariant());
                    for (const QString& f : primary->fields) {
                        const int fi = m_schema.fieldIndex(f);
                        key[fi] = valueOf(fi);
                    }
                    const QString clash = uniqueViolation(-1, key, UniqueCheck::BlankPrimary);
                    if (!clash.isEmpty()) throw StoreError(clash);
                }
                try {
                    st.run();
                } catch (const StoreError&) {
                    QVariantList all(fieldCount(), QVariant());
                    for (int i = 0; i < fieldCount(); ++i)
                        all[i] = valueOf(i);
                    const QString clash = uniqueViolation(-1, all);
                    if (!clash.isEmpty()) throw StoreError(clash);
                    throw;
                }
                st.reset();
            } catch (const StoreError& e) {
                failure = e;
                break;
            }
            ++appended;
        }
        scan = Statement();
        st = Statement();
        transaction.commit();
    }
    refresh();
    if (failure) throw *failure;
    return appended;
}

} // namespace store

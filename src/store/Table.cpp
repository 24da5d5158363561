/*
 * Serves one table file as a dataset. A native file is opened as its own SQLite connection; other
 * formats are loaded into a scratch SQLite copy whose rowids are the file's record numbers, and
 * writes then go to both. Ordering, key search, master link and filter are combined into a View
 * (where clause, parameters, order) from which the row list is built. Writes pass through
 * constraint and unique checks, choose which columns to update, and can be batched into write
 * groups that commit every N rows. Static helpers create, empty, verify, copy, convert and pack
 * files by path, refusing files registered as open.
 */
#include "Table.h"

#include "Collation.h"
#include "ScopeGuard.h"
#include "SqlTranslator.h"
#include "detail/Connection.h"
#include "detail/DatasetPrivate.h"
#include "detail/NativeTable.h"
#include "detail/OpenTables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace store {

Table::Table(QObject* parent)
    : Dataset(parent)
{
}

Table::~Table()
{
    if (!isOpen()) return;
    try {
        closing();
    } catch (const StoreError&) {
        // Nobody is left to tell; whoever needs to know closes the table first.
    }
}

void Table::closing()
{
    QString failed;
    if (m_groupOpen) {
        m_groupOpen = false;
        // Nested begins no longer matter once the table closes, so the depth goes back to zero
        // with the flag.
        m_groupDepth = 0;
        try {
            connection().exec(u"COMMIT"_s);
        } catch (const StoreError& e) {
            // The rows of the open group are not on disk: the file is as it was before it.
            failed = e.message();
            try {
                connection().exec(u"ROLLBACK"_s);
            } catch (const StoreError&) {
            }
        }
        // Runs whether the commit succeeded or not, so an attached merge schema is always detached
        // before closing.
        groupEnded();
    }
    // Kept because m_openName is cleared before the error message is built.
    const QString name = m_openName;
    openTables::remove(m_openPath);
    m_openPath.clear();
    m_openName.clear();
    m_foreign.reset();
    // The error is thrown only after the registry entry and the foreign file are released, so the
    // table counts as closed even when the last group was lost.
    if (!failed.isEmpty()) throw StoreError(u"%1 关闭时最后的改动未能存盘: %2"_s.arg(name, failed));
}

void Table::setTableName(const QString& name)
{
    requireClosed("更换表名");
    m_name = name;
}

QString Table::filePath() const
{
    return resolveTablePath(m_name);
}

QString Table::displayName() const
{
    // Resolving the name touches the file system: an open table answers from its file.
    if (!m_openName.isEmpty()) return m_openName;
    const QString path = filePath();
    // An unresolvable name (empty path) is shown as written.
    return path.isEmpty() ? m_name : store::displayName(path);
}

bool Table::isReadOnly() const
{
    // Paradox files are never written; another foreign file is read-only when its reader says it
    // cannot be written.
    return m_format == TableFormat::Paradox || (m_foreign && !m_foreign->isWritable());
}

void Table::requireClosed(const char* what) const
{
    if (isOpen()) throw StoreError(u"表 %1 已经打开，不能%2"_s.arg(displayName(), QString::fromUtf8(what)));
}

void Table::open()
{
    if (isOpen()) return;
    // prepareStatements rebuilds only when the column count differs, so clearing here keeps a
    // reopened file with as many fields but other names from reusing old statements.
    m_columnSql.clear();
    if (m_name.trimmed().isEmpty()) throw StoreError(u"没有指定表名"_s);
    const QString path = filePath();
    const QFileInfo info(path);
    if (!info.exists()) throw StoreError(u"找不到表文件 %1"_s.arg(displayName()));
    if (info.isDir()) throw StoreError(u"%1 是目录，不是表文件"_s.arg(displayName()));
    // m_type can force the format; otherwise the file decides.
    m_format = formatOf(path, m_type);
    if (m_format == TableFormat::Native)
        openNative(path);
    else
        openForeign(path);
    // If constraints or the row list fail, the connection is detached and the foreign file
    // released so the table stays closed. The file is registered as open only after everything
    // succeeded.
    try {
        prepareConstraints();
        openRows();
    } catch (...) {
        detach();
        m_foreign.reset();
        throw;
    }
    // Static helpers that call openTables::requireClosed now refuse this path until closing()
    // removes it.
    openTables::add(path);
    m_openPath = path;
    m_openName = store::displayName(path);
}

void Table::openNative(const QString& path)
{
    const bool writable = QFileInfo(path).isWritable();
    // A file the process cannot write is opened read-only, so reading it still works.
    auto c = Connection::open(path, displayName(), false, !writable);
    m_schema = native::readSchema(*c, u"main"_s);
    attach(std::move(c), u"\"main\".\"data\""_s, m_schema.fields);
}

void Table::reloadForeign()
{
    // The hook is held aside so that closing and reopening do not call it for the interim closed
    // state; it is restored before the reopen.
    auto hooks = afterScroll;
    afterScroll = nullptr;
    close();
    afterScroll = hooks;
    m_openPath.clear();
    open();
}

void Table::openForeign(const QString& path)
{
    m_foreign = ForeignTable::open(path, m_format);
    m_schema = m_foreign->schema();
    auto c = Connection::scratch();
    c->setDisplayName(displayName());
    for (const QString& sql : native::createStatements(m_schema))
        c->exec(sql);
    {
        // Loading every record in one transaction avoids one commit per record.
        Connection::Transaction t(*c);
        QString insert = u"INSERT INTO \"main\".\"data\" (rowid"_s;
        QString marks = u"?"_s;
        for (const FieldDef& f : m_schema.fields) {
            insert += u',' + sqlIdentifier(f.name);
            marks += u",?"_s;
        }
        insert += u") VALUES ("_s + marks + u')';
        Statement st = c->prepare(insert);
        m_foreign->readAll([&](qint64 recno, const QVariantList& values) {
            // The record number is bound as rowid, so later update and remove calls by rowid reach
            // the same record in the foreign file.
            st.bind(1, recno);
            st.bindAll(values, 2);
            st.run();
            st.reset();
        });
        t.commit();
    }
    attach(std::move(c), u"\"main\".\"data\""_s, m_schema.fields);
}

void Table::createTable(const TableSchema& schema)
{
    requireClosed("重建");
    createTable(m_name, schema, m_type);
}

void Table::createTable(const QString& name, const TableSchema& schema, TableType type)
{
    const QString path = resolveTablePath(name);
    if (path.isEmpty()) throw StoreError(u"没有指定表名"_s);
    openTables::requireClosed(path, u"重建"_s);
    // An explicit dBase type wins; otherwise the suffix decides, case-insensitively: "a.TXT" gives
    // Text, "a.dbf" Dbase, and anything else, such as "a.db", Native.
    const TableFormat format = type == TableType::Dbase                        ? TableFormat::Dbase
        : QFileInfo(path).suffix().compare("txt"_L1, Qt::CaseInsensitive) == 0 ? TableFormat::Text
        : QFileInfo(path).suffix().compare("dbf"_L1, Qt::CaseInsensitive) == 0 ? TableFormat::Dbase
                                                                               : TableFormat::Native;
    if (format == TableFormat::Native)
        native::createFile(path, schema);
    else {
        // Foreign files get the schema checked here, against the native rules, before the file is
        // written.
        native::checkSchema(schema, store::displayName(path));
        ForeignTable::create(path, format, schema);
    }
}

int Table::maxFieldCount()
{
    return native::maxFieldCount();
}

void Table::emptyTable()
{
    if (isOpen()) {
        if (isReadOnly()) throw StoreError(u"%1 是只读的，不能清空"_s.arg(displayName()));
        // A pending edit is settled first, so it cannot be written after the rows are gone.
        checkBrowseMode();
        // The foreign file is emptied before the SQLite copy, so both agree afterwards.
        if (m_foreign) m_foreign->rewrite({});
        connection().exec(u"DELETE FROM \"main\".\"data\""_s);
        refresh();
        return;
    }
    const QString path = filePath();
    if (!QFileInfo::exists(path)) throw StoreError(u"找不到表文件 %1"_s.arg(displayName()));
    const TableFormat format = formatOf(path, m_type);
    if (format == TableFormat::Native) {
        auto c = Connection::open(path, displayName(), false);
        // As in verifyWhole and packTable, the schema is read before anything changes in the file.
        native::readSchema(*c, u"main"_s);
        c->exec(u"DELETE FROM \"main\".\"data\""_s);
    } else {
        auto f = ForeignTable::open(path, format);
        if (!f->isWritable()) throw StoreError(u"%1 是只读的，不能清空"_s.arg(displayName()));
        f->rewrite({});
    }
}

void Table::verifyWhole(const QString& name)
{
    const QString path = resolveTablePath(name);
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (!QFileInfo(path).isFile()) throw StoreError(u"找不到表文件 %1"_s.arg(shown));
    try {
        const TableFormat format = formatOf(path);
        if (format == TableFormat::Native) {
            auto c = Connection::open(path, shown, false, true);
            native::readSchema(*c, u"main"_s);
            // Every page, every index entry against its row, every record's layout.
            Statement st = c->prepare(u"PRAGMA integrity_check(8)"_s);
            QStringList problems;
            while (st.step()) {
                const QString line = st.column(0).toString();
                if (line != "ok"_L1) problems.append(line);
            }
            if (!problems.isEmpty()) throw StoreError(problems.join(u"; "_s));
        } else {
            auto f = ForeignTable::open(path, format);
            // For a foreign file, reading every record is the check: any read error becomes the
            // wrapped message below.
            f->readAll([](qint64, const QVariantList&) {});
        }
    } catch (const StoreError& e) {
        throw StoreError(u"表文件 %1 不完整或已损坏: %2"_s.arg(shown, e.message()));
    }
}

TableSchema Table::schemaOf(const QString& name)
{
    const QString path = resolveTablePath(name);
    if (!QFileInfo(path).isFile()) throw StoreError(u"找不到表文件 %1"_s.arg(store::displayName(path)));
    // Foreign schemas come from the format reader, so a temporary Table opens the file to obtain
    // one.
    if (formatOf(path) != TableFormat::Native) {
        Table t;
        t.setTableName(name);
        t.open();
        return t.schema();
    }
    auto c = Connection::open(path, store::displayName(path), false, true);
    return native::readSchema(*c, u"main"_s);
}

void Table::copyFile(const QString& source, const QString& target)
{
    const QString from = resolveTablePath(source);
    if (!QFileInfo(from).isFile()) throw StoreError(u"找不到表文件 %1"_s.arg(store::displayName(from)));
    if (formatOf(from) != TableFormat::Native) {
        // QFile::copy does not overwrite an existing file, so the target is removed first.
        QFile::remove(target);
        if (!QFile::copy(from, target))
            throw StoreError(
                u"无法复制 %1 到 %2"_s.arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(target)));
        return;
    }
    // SQLite's own copy sees the file as one committed state, also while a window has it
    // open: no half-written group goes into the copy.
    auto in = Connection::open(from, store::displayName(from), false, true);
    QFile::remove(target);
    auto out = Connection::open(target, QDir::toNativeSeparators(target), true);
    // The backup copies from the source's main schema into the target's main schema, page by page,
    // through SQLite.
    sqlite3_backup* backup = sqlite3_backup_init(out->handle(), "main", in->handle(), "main");
    if (!backup) out->fail(u"复制"_s);
    int rc = SQLITE_OK;
    // A step of -1 copies all pages at once. A busy or locked source is retried up to 100 times,
    // 50 ms apart, about five seconds in all.
    for (int waits = 0; waits < 100; ++waits) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
        sqlite3_sleep(50);
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        // The message is read before the target connection closes; the target is closed before its
        // half-written file is removed.
        const QString message = sqliteMessage(out->handle(), rc, QDir::toNativeSeparators(target));
        out.reset();
        QFile::remove(target);
        throw StoreError(message);
    }
}

void Table::copyToNative(const QString& source, const QString& target)
{
    Table from;
    from.setTableName(source);
    from.open();
    TableSchema schema = from.schema();
    const QString targetPath = resolveTablePath(target);
    openTables::requireClosed(targetPath, u"重建"_s);
    // The target gets the source's schema, then all rows go over in one batch append.
    native::createFile(targetPath, schema);
    Table to;
    to.setTableName(targetPath);
    try {
        to.batchAppend(from);
    } catch (...) {
        // On failure the target is closed before its files are removed, leaving no partial copy
        // behind.
        to.close();
        removeTableFiles(targetPath);
        throw;
    }
}

bool Table::makeNative(const QString& name)
{
    const QString path = resolveTablePath(name);
    // Only Paradox files are converted; every other format returns false untouched.
    if (formatOf(path) != TableFormat::Paradox) return false;
    // Example: "a.db" is first copied into "a.db.native", which then replaces it.
    const QString temp = path + u".native"_s;
    copyToNative(path, temp);
    // The Paradox index and memo files describe the old file only.
    if (!removeTableFiles(path) || !QFile::rename(temp, path)) {
        removeTableFiles(temp);
        throw StoreError(u"无法把 Paradox 表 %1 转换为本系统的表"_s.arg(store::displayName(path)));
    }
    return true;
}

void Table::pack()
{
    requireClosed("压缩");
    packTable(m_name);
}

void Table::packTable(const QString& name)
{
    const QString path = resolveTablePath(name);
    const QString shown = store::displayName(path);
    if (!QFileInfo::exists(path)) throw StoreError(u"找不到表文件 %1"_s.arg(shown));
    openTables::requireClosed(path, u"压缩"_s);
    const TableFormat format = formatOf(path);
    if (format == TableFormat::Native) {
        auto c = Connection::open(path, shown, false);
        native::readSchema(*c, u"main"_s);
        // VACUUM rebuilds the file, leaving out the space freed by deleted rows.
        c->exec(u"VACUUM"_s);
    } else if (format == TableFormat::Paradox) {
        throw StoreError(u"Paradox 表 %1 只能读取，不能压缩"_s.arg(shown));
    } else {
        ForeignTable::open(path, format)->pack();
    }
}

void Table::flush() { }

// --- Ordering and key search -------------------------------------------------------------

void Table::setIndexName(const QString& name)
{
    // A closed table accepts any name; keyFields reports an unknown one when it is used.
    if (isOpen() && !name.isEmpty() && !m_schema.findIndex(name))
        throw StoreError(u"表 %1 中没有索引 %2"_s.arg(displayName(), name));
    checkBrowseMode();
    m_indexName = name;
    // A named index and a field list exclude each other: setting one clears the other.
    if (!name.isEmpty()) m_indexFields.clear();
    linkChanged();
}

void Table::setIndexFieldNames(const QString& fields)
{
    if (isOpen())
        for (const QString& f : fields.split(u';', Qt::SkipEmptyParts))
            if (m_schema.fieldIndex(f.trimmed()) < 0)
                throw StoreError(u"表 %1 中没有字段 %2"_s.arg(displayName(), f.trimmed()));
    checkBrowseMode();
    m_indexFields = fields;
    if (!fields.isEmpty()) m_indexName.clear();
    linkChanged();
}

QStringList Table::keyFields() const
{
    // Precedence is the named index, then the field list, then the primary index; with none of
    // them there is no key. "Name; Code" gives Name and Code.
    if (!m_indexName.isEmpty()) {
        if (const IndexDef* index = m_schema.findIndex(m_indexName)) return index->fields;
        throw StoreError(u"表 %1 中没有索引 %2"_s.arg(displayName(), m_indexName));
    }
    if (!m_indexFields.isEmpty()) {
        QStringList out;
        for (const QString& f : m_indexFields.split(u';', Qt::SkipEmptyParts))
            out.append(f.trimmed());
        return out;
    }
    if (const IndexDef* primary = m_schema.primaryIndex()) return primary->fields;
    return {};
}

Dataset::View Table::view() const
{
    View v;
    QStringList where;
    if (m_master && !m_masterFields.isEmpty()) {
        const QStringList fields = m_masterFields.split(u';', Qt::SkipEmptyParts);
        // A closed master gives a clause that is always false, so the detail shows no rows.
        if (!m_master->isOpen()) {
            where.append(u"0"_s);
        } else {
            // A master row being inserted has no key yet, so it shows no detail rows.
            for (const QString& f : fields) {
                const int mi = m_master->fieldIndex(f.trimmed());
                if (mi < 0)
                    throw StoreError(u"主表 %1 中没有字段 %2"_s.arg(m_master->displayName(), f.trimmed()));
                where.append(sqlIdentifier(f.trimmed()) + u"=?"_s);
                // The master's current values are bound in the order of the link fields.
                v.params.append(m_master->value(mi));
            }
        }
    }
    if (m_filtered && !m_filterSql.isEmpty()) where.append(u'(' + m_filterSql + u')');
    v.where = where.join(u" AND "_s);
    const QStringList order = keyFields();
    // Case handling follows the named index, or the primary index when no field list is set. With
    // a field list, every order field is case-insensitive when any case-insensitive index starts
    // with the first of them.
    const IndexDef* named = m_indexName.isEmpty() ? nullptr : m_schema.findIndex(m_indexName);
    for (const QString& f : order) {
        v.orderFields.append(f);
        bool noCase = false;
        if (named)
            noCase = named->caseInsensitive;
        else if (m_indexFields.isEmpty())
            noCase = m_schema.primaryIndex() && m_schema.primaryIndex()->caseInsensitive;
        else
            for (const IndexDef& index : m_schema.indexes)
                if (index.caseInsensitive && !index.fields.isEmpty()
                    && index.fields.first().compare(order.first(), Qt::CaseInsensitive) == 0)
                    noCase = true;
        v.orderNoCase.append(noCase);
    }
    return v;
}

void Table::linkChanged()
{
    if (!isOpen()) return;
    // Built with the bulk flag still set, the list would be rebuilt on each change; it is only
    // marked invalid here.
    if (inBulk()) { // the view is built once when the bulk write ends
        invalidateRows();
        d->m_currentValid = false;
        return;
    }
    // The current row is kept by rowid across the rebuild; when the new list lacks it, the first
    // row becomes current.
    const qint64 rowid = currentRowid();
    invalidateRows();
    ensureRows();
    const auto& rows = rowIds();
    const auto it = std::find(rows.begin(), rows.end(), rowid);
    // Resetting the position and validity forces setCurrentIndex to load the row even when the
    // index is unchanged.
    m_pos = -1;
    d->m_currentValid = false;
    setCurrentIndex(it == rows.end() ? 0 : int(it - rows.begin()), false);
    Q_EMIT rowsChanged();
    Q_EMIT currentChanged();
    if (afterScroll) afterScroll(*this);
}

void Table::setKey()
{
    // One null slot per field of the current key.
    m_key = QVariantList(keyFields().size(), QVariant());
}

void Table::setKeyValue(int position, const QVariant& value)
{
    if (m_key.isEmpty()) setKey();
    if (position < 0 || position >= m_key.size())
        throw StoreError(u"表 %1 的当前索引没有第 %2 个字段"_s.arg(displayName()).arg(position + 1));
    m_key[position] = value;
}

void Table::setKeyValue(const QString& field, const QVariant& value)
{
    const QStringList fields = keyFields();
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i].compare(field, Qt::CaseInsensitive) == 0) {
            setKeyValue(int(i), value);
            return;
        }
    throw StoreError(u"字段 %1 不在表 %2 的当前索引中"_s.arg(field, displayName()));
}

bool Table::gotoKey()
{
    return findKey(m_key);
}

qint64 Table::rowWithKey(const QVariantList& key) const
{
    const QStringList fields = keyFields();
    if (fields.isEmpty()) throw StoreError(u"表 %1 没有可用于查找的索引"_s.arg(displayName()));
    const View v = view();
    // A shorter key compares only the fields given: {"A"} on a two-field index matches any row
    // whose first field is A. The case rule is that of the first order field.
    const QVariantList use = key.mid(0, fields.size());
    return findRowid(
        v, fields.mid(0, use.size()), use, !v.orderNoCase.isEmpty() && v.orderNoCase.first(), false);
}

bool Table::findKey(const QVariantList& values)
{
    if (!isOpen()) throw StoreError(u"表 %1 没有打开"_s.arg(displayName()));
    checkBrowseMode();
    return moveToRow(rowWithKey(values));
}

bool Table::editOrAppend(const QVariantList& key)
{
    if (!inBulk()) {
        const bool found = findKey(key);
        if (found)
            edit();
        else
            append();
        return found;
    }
    // In bulk mode rowid 0 (no match) is passed on as well; the result tells whether a row
    // existed.
    const qint64 rowid = rowWithKey(key);
    editBulkRow(rowid);
    return rowid != 0;
}

bool Table::locate(
    const QStringList& fields, const QVariantList& values, bool caseInsensitive, bool partialKey)
{
    if (!isOpen()) throw StoreError(u"表 %1 没有打开"_s.arg(displayName()));
    checkBrowseMode();
    return moveToRow(findRowid(view(), fields, values, caseInsensitive, partialKey));
}

bool Table::moveToRow(qint64 found)
{
    // Rowid 0 means no match. positionOf is negative when the row is outside the current row list.
    if (!found) return false;
    const int at = positionOf(found);
    if (at < 0) return false;
    setCurrentIndex(at);
    return true;
}

qint64 Table::findRowid(const View& v, const QStringList& fields, const QVariantList& values,
    bool caseInsensitive, bool partialKey) const
{
    QStringList where;
    if (!v.where.isEmpty()) where.append(u'(' + v.where + u')');
    QVariantList params = v.params;
    for (qsizetype i = 0; i < fields.size() && i < values.size(); ++i) {
        const int fi = fieldIndex(fields[i]);
        if (fi < 0) throw StoreError(u"表 %1 中没有字段 %2"_s.arg(displayName(), fields[i]));
        const QString col = sqlIdentifier(fieldDefs()[fi].name);
        QVariant value = values[i];
        // A null searches with IS NULL, since = never matches null.
        if (value.isNull()) {
            where.append(col + u" IS NULL"_s);
            continue;
        }
        const QString collate = caseInsensitive ? u" COLLATE NOCASE"_s : QString();
        // A partial string compares only the leading characters: "Ab" binds length 2 and "Ab",
        // matching "Abc".
        if (partialKey && value.typeId() == QMetaType::QString) {
            where.append(u"substr("_s + col + u",1,?)="_s + u'?' + collate);
            params.append(qint64(value.toString().size()));
        } else {
            where.append(col + u"=?"_s + collate);
        }
        params.append(value);
    }
    QString sql = u"SELECT rowid FROM \"main\".\"data\""_s;
    if (!where.isEmpty()) sql += u" WHERE "_s + where.join(u" AND "_s);
    qint64 found = 0;
    {
        // Mostly one row has the values (a key): then no sort in view order is needed.
        Statement st = connection().cached(sql + u" LIMIT 2"_s);
        st.bindAll(params);
        // No row gives 0 and exactly one gives that row; only with two or more does the ordered
        // query below pick the first in view order, with ties broken by rowid.
        if (!st.step()) return 0;
        found = st.columnInt(0);
        if (!st.step()) return found;
    }
    sql += u" ORDER BY "_s;
    for (qsizetype i = 0; i < v.orderFields.size(); ++i)
        sql += gbkOrderTerm(v.orderFields[i], v.orderNoCase.value(i)) + u", "_s;
    sql += u"rowid LIMIT 1"_s;
    Statement st = connection().cached(sql);
    st.bindAll(params);
    return st.step() ? st.columnInt(0) : 0;
}

// --- Master-detail and filter ------------------------------------------------------------

void Table::setMaster(Table* master, const QString& fields)
{
    if (m_master != master) {
        // The old master's detail list and its signals into this table are dropped before linking
        // to the new one.
        if (m_master) {
            m_master->m_details.removeAll(this);
            disconnect(m_master, nullptr, this, nullptr);
        }
        m_master = master;
        if (m_master) {
            m_master->m_details.append(this);
            connect(m_master, &Dataset::currentChanged, this, &Table::masterMoved);
            // The pointer is cleared when the master goes, so view() never reads a deleted master.
            connect(m_master, &QObject::destroyed, this, [this] { m_master = nullptr; });
        }
    }
    // Runs even for an unchanged master, so the row list is rebuilt for the new fields.
    setMasterFields(fields);
}

void Table::setMasterFields(const QString& fields)
{
    if (isOpen() && isEditing()) checkBrowseMode();
    m_masterFields = fields;
    linkChanged();
}

void Table::masterMoved()
{
    if (!isOpen() || !m_master || m_masterFields.isEmpty()) return;
    if (isEditing()) checkBrowseMode();
    invalidateRows();
    m_pos = -1;
    d->m_currentValid = false;
    ensureRows();
    // The detail goes to the first row of the new master's rows; a pending edit was settled first.
    setCurrentIndex(0, false);
    Q_EMIT rowsChanged();
    Q_EMIT currentChanged();
    if (afterScroll) afterScroll(*this);
}

void Table::setFilter(const QString& expression)
{
    // An expression that fails to translate throws before either member changes.
    m_filterSql = expression.trimmed().isEmpty() ? QString() : translateSqlExpression(expression);
    m_filter = expression;
    // A filter that is not switched on takes effect only when setFiltered(true) rebuilds the list.
    if (m_filtered) {
        checkBrowseMode();
        linkChanged();
    }
}

void Table::setFiltered(bool on)
{
    if (m_filtered == on) return;
    checkBrowseMode();
    m_filtered = on;
    linkChanged();
}

void Table::prepareInsert(QVariantList& values)
{
    if (!m_master || m_masterFields.isEmpty() || !m_master->isOpen()) return;
    for (const QString& f : m_masterFields.split(u';', Qt::SkipEmptyParts)) {
        const int di = fieldIndex(f.trimmed());
        const int mi = m_master->fieldIndex(f.trimmed());
        // Fields missing from either table are skipped; values must already be sized to this
        // table's fields.
        if (di >= 0 && mi >= 0) values[di] = m_master->value(mi);
    }
}

// --- Constraints ------------------------------------------------------------------------

void Table::setConstraints(const QList<Constraint>& constraints)
{
    m_constraints = constraints;
    if (isOpen()) prepareConstraints();
}

void Table::addConstraint(const QString& expression, const QString& message)
{
    m_constraints.append({ expression, message });
    // While m_constraintUpdate is nonzero the SQL is not rebuilt for each added rule.
    if (isOpen() && m_constraintUpdate == 0) prepareConstraints();
}

void Table::clearConstraints()
{
    m_constraints.clear();
    m_constraintSql.clear();
}

void Table::prepareConstraints()
{
    m_constraintSql.clear();
    if (m_constraints.isEmpty()) return;
    QString select;
    for (qsizetype i = 0; i < m_constraints.size(); ++i) {
        QString expr;
        try {
            expr = translateSqlExpression(m_constraints[i].expression);
        } catch (const StoreError& e) {
            throw StoreError(u"表 %1 的校验条件有错误: %2 (%3)"_s.arg(
                displayName(), m_constraints[i].expression, e.message()));
        }
        if (i) select += u',';
        // One result column per rule, in rule order; checkConstraints relies on that order to find
        // the message.
        select += u"(("_s + expr + u")<>0)"_s;
    }
    QString from;
    for (qsizetype i = 0; i < fieldDefs().size(); ++i) {
        if (i) from += u',';
        // Each field becomes a numbered parameter under its own name. With fields A and B and the
        // rule A>0: SELECT ((A>0)<>0) FROM (SELECT ?1 AS "A",?2 AS "B").
        from += u"?%1 AS "_s.arg(i + 1) + sqlIdentifier(fieldDefs()[i].name);
    }
    const QString sql = u"SELECT "_s + select + u" FROM (SELECT "_s + from + u')';
    try {
        // Preparing once proves that every rule fits the table's columns before any row is
        // checked.
        connection().cached(sql);
    } catch (const StoreError& e) {
        // Name the rule that does not fit the table.
        for (const Constraint& c : std::as_const(m_constraints)) {
            try {
                connection().prepare(u"SELECT (("_s + translateSqlExpression(c.expression)
                    + u")<>0) FROM (SELECT "_s + from + u')');
            } catch (const StoreError& inner) {
                throw StoreError(
                    u"表 %1 的校验条件有错误: %2 (%3)"_s.arg(displayName(), c.expression, inner.message()));
            }
        }
        // When no single rule fails alone, the combined statement's own error is passed on.
        throw;
    }
    m_constraintSql = sql;
}

void Table::validateRow(const QVariantList& values)
{
    checkConstraints([&values](Statement& st) { st.bindAll(values); });
}

void Table::checkConstraints(const std::function<void(Statement& st)>& bind)
{
    if (m_constraintSql.isEmpty() || !constraintsActive()) return;
    Statement st = connection().cached(m_constraintSql);
    bind(st);
    // No result row means there is nothing to judge.
    if (!st.step()) return;
    for (int i = 0; i < st.columnCount() && i < m_constraints.size(); ++i) {
        // A null result, such as a comparison with a null field, counts as passing.
        if (st.columnStorage(i) == SQLITE_NULL) continue;
        // The first failing rule in list order decides the message.
        if (st.columnInt(i) == 0) throw StoreError(m_constraints[i].message);
    }
}

// --- Storing ----------------------------------------------------------------------------

QString Table::uniqueViolation(
    qint64 rowid, const QVariantList& values, UniqueCheck check, const QVariantList* before) const
{
    // Blank keys count as values in the primary index (two rows without a key clash), as
    // in the desktop formats; secondary unique indexes let blanks repeat.
    for (const IndexDef& index : m_schema.indexes) {
        // Non-unique indexes are skipped; unless every index is checked, only the primary one is
        // looked at.
        if ((!index.unique && !index.primary) || (check != UniqueCheck::All && !index.primary)) continue;
        if (check == UniqueCheck::BlankPrimary) {
            bool blank = false;
            for (const QString& f : index.fields)
                blank = blank || values.value(m_schema.fieldIndex(f)).isNull();
            // A primary key with no blank field is left to SQLite's own constraint.
            if (!blank) continue;
        }
        // An edit that leaves the index's fields alone cannot make it clash.
        if (before) {
            bool same = true;
            for (const QString& f : index.fields) {
                const int fi = m_schema.fieldIndex(f);
                if (changed(before->value(fi), values.value(fi))) same = false;
            }
            if (same) continue;
        }
        QString sql = u"SELECT 1 FROM \"main\".\"data\" WHERE rowid<>?"_s;
        // The row itself is excluded; inserts pass 0 or -1 as rowid.
        QVariantList params { rowid };
        bool hasNull = false;
        for (const QString& f : index.fields) {
            const int fi = m_schema.fieldIndex(f);
            const QVariant v = values.value(fi);
            if (v.isNull()) hasNull = true;
            // The primary index compares with IS, so null matches null; secondary ones use =.
            sql += u" AND "_s + sqlIdentifier(f) + (index.primary ? u" IS ?"_s : u"=?"_s)
                + (index.caseInsensitive ? u" COLLATE NOCASE"_s : QString());
            params.append(v);
        }
        // Secondary unique indexes let any row with a blank key field repeat.
        if (hasNull && !index.primary) continue;
        sql += u" LIMIT 1"_s;
        Statement st = connection().cached(sql);
        st.bindAll(params);
        if (st.step()) return duplicateKeyMessage(index, displayName());
    }
    return {};
}

qint64 Table::storeRow(qint64 rowid, const QVariantList& values, bool inserting)
{
    const qint64 stored = writeRow(rowid, values, inserting);
    rowWritten();
    return stored;
}

void Table::beginWriteGroup(int rows)
{
    if (!isOpen()) throw StoreError(u"表 %1 没有打开"_s.arg(displayName()));
    if (m_foreign) return; // foreign files write through row by row
    // Only the outermost begin opens the transaction; its row count is the one used.
    if (m_groupDepth++ > 0) return; // the outer group decides
    connection().exec(u"BEGIN"_s);
    m_groupOpen = true;
    // A count of 0 or less means the group commits only when it ends.
    m_groupRows = rows > 0 ? rows : std::numeric_limits<int>::max();
    groupBegun();
}

void Table::endWriteGroup()
{
    // Only the outermost end commits; unbalanced extra ends are ignored.
    if (m_groupDepth > 0 && --m_groupDepth > 0) return;
    if (!m_groupOpen) return;
    m_groupOpen = false;
    // groupEnded runs even if the commit throws.
    ScopeGuard ended([this] { groupEnded(); });
    connection().exec(u"COMMIT"_s);
}

bool Table::cancelWriteGroup()
{
    m_groupDepth = 0;
    if (!m_groupOpen) return false;
    m_groupOpen = false;
    // The pending edit is dropped first, so nothing tries to write into the rolled-back
    // transaction.
    if (isEditing()) cancel();
    {
        ScopeGuard ended([this] { groupEnded(); });
        // Only rows written since the group's last automatic commit are undone.
        connection().exec(u"ROLLBACK"_s);
    }
    // The row list is rebuilt because rows written in the group may be gone.
    refresh();
    return true;
}

void Table::rowWritten()
{
    // With rows = 100, the 100th write commits the chunk and opens the next one.
    if (!m_groupOpen || ++m_groupCount < m_groupRows) return;
    connection().exec(u"COMMIT"_s);
    connection().exec(u"BEGIN"_s);
    groupBegun();
}

void Table::groupBegun()
{
    m_groupCount = 0;
    // The connection's change count at the start of each chunk.
    m_groupChanges = sqlite3_total_changes64(connection().handle());
}

void Table::groupEnded()
{
    if (!m_mergeAttached) return;
    m_mergeAttached = false;
    // Nothing is left to tell if it fails: the next merge attaches under the same name anew.
    sqlite3_exec(connection().handle(), "DETACH \"velto_merge\"", nullptr, nullptr, nullptr);
}

qint64 Table::writeRow(qint64 rowid, const QVariantList& values, bool inserting)
{
    if (isReadOnly()) throw StoreError(u"%1 是只读的，不能修改"_s.arg(displayName()));
    // The file's unique indexes refuse a clash themselves (the message is worked out when
    // they do); only a blank in the primary key, a value there but not to SQLite, needs a look.
    const QString clash = uniqueViolation(
        inserting ? 0 : rowid, values, UniqueCheck::BlankPrimary, inserting ? nullptr : &storedValues());
    if (!clash.isEmpty()) throw StoreError(clash);
    prepareStatements();
    // An edit writes the columns it changed; one that changes many (a merged row) writes
    // every unindexed column, so that its statement is one of a few that stay prepared.
    // Unchanged indexed columns are left out either way: they then cost no index write.
    // A run of edits to the same columns (a merge) keeps its statement prepared too.
    QList<int> columns;
    QString sql;
    bool cache = true;
    if (inserting) {
        sql = m_insertSql;
    } else {
        const QVariantList& before = storedValues();
        for (qsizetype i = 0; i < fieldDefs().size(); ++i)
            if (changed(before.value(i), values[i])) columns.append(int(i));
        // An edit that changes nothing writes nothing and returns its rowid.
        if (columns.isEmpty()) return rowid;
        // With 20 fields, 3 of them indexed, and 10 changed including 1 indexed, the statement
        // writes 17 unindexed columns plus that 1.
        if (columns.size() > 8) {
            columns.clear();
            for (qsizetype i = 0; i < fieldDefs().size(); ++i)
                if (!m_indexed[i] || changed(before.value(i), values[i])) columns.append(int(i));
        } else {
            // A small set is kept prepared only when it repeats the last update's columns; others
            // are prepared once and dropped.
            cache = columns == m_updateColumns;
        }
        sql = updateSql(columns);
    }
    std::optional<Connection::Transaction> transaction;
    // A foreign write runs in a transaction so the copy and the file change together.
    if (m_foreign) transaction.emplace(connection());
    {
        Statement st = cache ? connection().cached(sql) : connection().prepare(sql);
        if (inserting) {
            st.bindAll(values);
        } else {
            int n = 0;
            for (int i : std::as_const(columns))
                st.bind(++n, values[i]);
            st.bind(n + 1, rowid);
        }
        try {
            st.run();
        } catch (const StoreError&) {
            // After SQLite refuses the row, a full check over every unique index finds the clash
            // to name; if none is found, SQLite's own error is passed on.
            const QString again = uniqueViolation(inserting ? -1 : rowid, values);
            if (!again.isEmpty()) throw StoreError(again);
            throw;
        }
    }
    qint64 stored = inserting ? connection().lastInsertRowid() : rowid;
    if (m_foreign) {
        if (inserting) {
            const qint64 recno = m_foreign->append(values);
            // When the foreign file numbers the new record differently, the copy's rowid is moved
            // to match, so later edits by rowid reach the same record.
            if (recno != stored) {
                Statement st = connection().prepare(u"UPDATE \"main\".\"data\" SET rowid=? WHERE rowid=?"_s);
                st.bind(1, recno);
                st.bind(2, stored);
                st.run();
                stored = recno;
            }
        } else {
            m_foreign->update(rowid, values);
        }
        transaction->commit();
    }
    return stored;
}

void Table::prepareStatements()
{
    // Statements are built once for each field list; open() clears m_columnSql so a new file
    // rebuilds them.
    if (m_columnSql.size() == fieldDefs().size()) return;
    m_columnSql.clear();
    m_updateColumns.clear();
    m_indexed = QList<bool>(fieldDefs().size(), false);
    for (const FieldDef& f : fieldDefs())
        m_columnSql.append(sqlIdentifier(f.name));
    for (const IndexDef& index : m_schema.indexes)
        for (const QString& f : index.fields)
            if (const int fi = fieldIndex(f); fi >= 0) m_indexed[fi] = true;
    QStringList indexed;
    for (qsizetype i = 0; i < m_indexed.size(); ++i)
        if (m_indexed[i]) indexed.append(m_columnSql[i]);
    // Reads only a row's indexed columns, in field order; storeBulkRow compares against them.
    m_indexedSql = indexed.isEmpty()
        ? QString()
        : u"SELECT "_s + indexed.join(u',') + u" FROM \"main\".\"data\" WHERE rowid=?"_s;
    // With fields a, b, c: INSERT INTO "main"."data" ("a","b","c") VALUES (?,?,?).
    m_insertSql = u"INSERT INTO \"main\".\"data\" ("_s + m_columnSql.join(u',') + u") VALUES ("_s
        + QString(u"?,"_s).repeated(fieldDefs().size()).chopped(1) + u')';
}

const QString& Table::updateSql(const QList<int>& columns)
{
    // The last column set is reused; {1,3} on fields a..d gives UPDATE "main"."data" SET
    // "b"=?,"d"=? WHERE rowid=?.
    if (columns == m_updateColumns) return m_updateSql;
    m_updateSql = u"UPDATE \"main\".\"data\" SET "_s;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i) m_updateSql += u',';
        m_updateSql += m_columnSql[columns[i]] + u"=?"_s;
    }
    m_updateSql += u" WHERE rowid=?"_s;
    m_updateColumns = columns;
    return m_updateSql;
}

qint64 Table::storeBulkRow(qint64 rowid, bool inserting)
{
    // Exchange files take whole rows; a row edited without a bulk edit has no slots.
    if (m_foreign || isReadOnly() || !hasBulkSlots()) return Dataset::storeBulkRow(rowid, inserting);
    const int n = fieldCount();
    // Constraints are checked from the field slots, without building a row list.
    checkConstraints([this, n](Statement& st) {
        for (int i = 0; i < n; ++i)
            bindField(st, i + 1, i);
    });
    // A blank in the primary key is no clash to SQLite: looked at only when there is one.
    if (const IndexDef* primary = m_schema.primaryIndex()) {
        bool blank = false;
        for (const QString& f : primary->fields)
            if (const int fi = fieldIndex(f); fi >= 0 && isNull(fi)) blank = true;
        if (blank) {
            // The whole row is read into m_buffer only when a blank key needs the full check.
            readAll();
            const QString clash = uniqueViolation(inserting ? 0 : rowid, m_buffer, UniqueCheck::BlankPrimary,
                inserting ? nullptr : &storedValues());
            if (!clash.isEmpty()) throw StoreError(clash);
        }
    }
    prepareStatements();
    QList<int> columns;
    QString sql;
    if (inserting) {
        sql = m_insertSql;
    } else {
        // The values set are written; an indexed one only when it changed, as an index
        // write costs more than a look at the stored row.
        // Only the indexed columns are read back for that, not the whole row.
        std::optional<Statement> stored;
        int at = 0;
        for (int i = 0; i < n; ++i) {
            const bool indexed = m_indexed[i];
            // Only fields whose slot holds a new value are candidates; unindexed ones are always
            // written.
            if (slotOf(i) != Slot::Stored) {
                if (indexed) {
                    if (!stored) {
                        stored.emplace(connection().cached(m_indexedSql));
                        stored->bind(1, rowid);
                        // The stored row is read at most once, on the first indexed candidate.
                        if (!stored->step()) throw StoreError(u"表 %1 中的记录已不存在"_s.arg(displayName()));
                    }
                    // at counts indexed fields seen so far, the column in m_indexedSql: with
                    // fields 1 and 3 indexed, column 0 is field 1 and column 1 is field 3.
                    if (!changed(stored->column(at, fieldDefs()[i].type), value(i))) {
                        ++at;
                        continue;
                    }
                }
                columns.append(i);
            }
            if (indexed) ++at;
        }
        stored.reset(); // no read left open on the row about to be written
        // Nothing changed: no write, and the row does not count toward the write group.
        if (columns.isEmpty()) return rowid;
        sql = updateSql(columns);
    }
    {
        Statement st = connection().cached(sql);
        if (inserting) {
            for (int i = 0; i < n; ++i)
                bindField(st, i + 1, i);
        } else {
            int k = 0;
            for (int i : std::as_const(columns))
                bindField(st, ++k, i);
            st.bind(k + 1, rowid);
        }
        try {
            st.run();
        } catch (const StoreError&) {
            // The full row is needed to check every unique index after SQLite refused the write.
            readAll();
            const QString again = uniqueViolation(inserting ? -1 : rowid, m_buffer);
            if (!again.isEmpty()) throw StoreError(again);
            throw;
        }
    }
    const qint64 stored = inserting ? connection().lastInsertRowid() : rowid;
    rowWritten();
    return stored;
}

void Table::removeRow(qint64 rowid)
{
    if (isReadOnly()) throw StoreError(u"%1 是只读的，不能删除记录"_s.arg(displayName()));
    // The foreign record is removed before the copy's row; if the removal throws, the copy keeps
    // the row too.
    if (m_foreign) m_foreign->remove(rowid);
    Statement st = connection().cached(u"DELETE FROM \"main\".\"data\" WHERE rowid=?"_s);
    st.bind(1, rowid);
    st.run();
    // A removal counts toward the write group like a stored row.
    rowWritten();
}

} // namespace store

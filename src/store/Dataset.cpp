#include "Dataset.h"

#include "Collation.h"
#include "SqlTranslator.h"
#include "detail/Connection.h"
#include "detail/DatasetPrivate.h"

#include <QDate>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace store {

namespace {

// Whether a stored value reads as null in a field of this type, told by its storage class
// where that suffices.
bool storedIsNull(sqlite3_stmt* stmt, int column, FieldType type)
{
    const int storage = sqlite3_column_type(stmt, column);
    if (storage == SQLITE_NULL) return true;
    if (storage == SQLITE_TEXT && (type == FieldType::Text || type == FieldType::Memo))
        return sqlite3_column_bytes(stmt, column) == 0;
    if ((storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) && type != FieldType::Date) return false;
    return Statement::valueOf(stmt, column, type).isNull();
}

} // namespace

// --- SourceRow ---------------------------------------------------------------------------

QVariant SourceRow::value(int field) const
{
    return Statement::valueOf(m_stmt, field, m_dataset->fieldDefs()[field].type);
}

bool SourceRow::isNull(int field) const
{
    return storedIsNull(m_stmt, field, m_dataset->fieldDefs()[field].type);
}

// --- Field -------------------------------------------------------------------------------

const FieldDef& Field::def() const
{
    return m_dataset->m_fields[m_index];
}

QVariant Field::value() const
{
    return m_dataset->value(m_index);
}

QString Field::asString() const
{
    return displayText(value());
}

qint64 Field::asInteger() const
{
    const QVariant v = value();
    if (v.isNull()) return 0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw StoreError(
                u"表 %1 的字段 %2 不是整数: %3"_s.arg(m_dataset->displayName(), name(), v.toString()));
        return n;
    }
    if (v.typeId() == QMetaType::Double) return qint64(v.toDouble());
    return v.toLongLong();
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (v.isNull()) return 0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw StoreError(
                u"表 %1 的字段 %2 不是数值: %3"_s.arg(m_dataset->displayName(), name(), v.toString()));
        return d;
    }
    return v.toDouble();
}

QDate Field::asDate() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.isNull()) return {};
    return coerceValue(v, FieldDef { name(), FieldType::Date, 0, 0 }, m_dataset->displayName()).toDate();
}

bool Field::asBool() const
{
    const QVariant v = value();
    if (v.isNull()) return false;
    if (v.typeId() == QMetaType::QString)
        return coerceValue(v, FieldDef { name(), FieldType::Logical, 0, 0 }, m_dataset->displayName())
            .toBool();
    return v.toBool();
}

void Field::setValue(const QVariant& value)
{
    m_dataset->setValue(m_index, value);
}

QString Field::editMask() const
{
    return m_dataset->editMask(m_index);
}

void Field::setEditMask(const QString& mask)
{
    m_dataset->setEditMask(m_index, mask);
}

// --- Dataset -----------------------------------------------------------------------------

Dataset::Dataset(QObject* parent)
    : QObject(parent)
    , d(std::make_unique<detail::DatasetPrivate>())
{
}

Dataset::~Dataset() = default;

Connection& Dataset::connection() const
{
    return *d->m_connection;
}

const QString& Dataset::qualifiedTable() const
{
    return d->m_table;
}

const std::vector<qint64>& Dataset::rowIds() const
{
    ensureRows();
    return d->m_rows;
}

Dataset::Slot Dataset::slotOf(int field) const
{
    return d->m_slots.empty() ? Slot::Value : d->m_slots[size_t(field)];
}

bool Dataset::hasBulkSlots() const
{
    return !d->m_slots.empty();
}

const QVariantList& Dataset::storedValues() const
{
    loadCurrent();
    return d->m_current;
}

sqlite3* Dataset::db() const
{
    return d->m_connection ? d->m_connection->handle() : nullptr;
}

void Dataset::attach(std::shared_ptr<Connection> connection, QString qualifiedTable, QList<FieldDef> fields)
{
    d->m_connection = std::move(connection);
    d->m_table = std::move(qualifiedTable);
    m_fields = std::move(fields);
    m_fieldLookup.clear();
    for (qsizetype i = m_fields.size() - 1; i >= 0; --i) // the first of equal names wins
        m_fieldLookup.insert(m_fields[i].name.toCaseFolded(), int(i));
    m_masks = QStringList(m_fields.size(), QString());
    d->m_fetchSql = u"SELECT "_s;
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (i) d->m_fetchSql += u',';
        d->m_fetchSql += sqlIdentifier(m_fields[i].name);
    }
    d->m_fetchSql += u" FROM "_s + d->m_table + u" WHERE rowid=?"_s;
    // The same with a text of its own, so that it is a prepared statement of its own:
    // fetchRow must not reset the row a bulk edit reads from.
    d->m_bulkFetchSql = QString(d->m_fetchSql).append(u'1');
    d->m_rows.clear();
    d->m_rowsValid = false;
    d->m_currentValid = false;
    d->m_cacheRow = -1;
    m_pos = -1;
    m_buffer.clear();
    m_modified = false;
}

void Dataset::detach()
{
    d->m_rows.clear();
    d->m_rows.shrink_to_fit();
    d->m_rowsValid = false;
    d->m_currentValid = false;
    d->m_current.clear();
    d->m_cache.clear();
    d->m_cacheRow = -1;
    m_buffer.clear();
    m_modified = false;
    m_pos = -1;
    m_eof = m_bof = true;
    m_bulk = 0;
    d->m_bulkRowid = 0;
    endBulkEdit(); // its statement goes before the connection
    d->m_connection.reset();
}

void Dataset::openRows()
{
    m_state = DatasetState::Browse;
    rebuildOnFirstRow();
    Q_EMIT stateChanged(m_state);
    Q_EMIT rowsChanged();
    Q_EMIT currentChanged();
    if (afterScroll) afterScroll(*this);
}

void Dataset::rebuildOnFirstRow()
{
    invalidateRows();
    ensureRows();
    m_pos = -1;
    setCurrentIndex(d->m_rows.empty() ? -1 : 0, false);
    m_bof = true;
    m_eof = d->m_rows.empty();
}

void Dataset::close()
{
    if (m_state == DatasetState::Inactive) return;
    // A closing that reports a failure still closes.
    std::exception_ptr failed;
    try {
        closing();
    } catch (...) {
        failed = std::current_exception();
    }
    detach();
    m_fields.clear();
    m_fieldLookup.clear();
    m_masks.clear();
    setState(DatasetState::Inactive);
    Q_EMIT rowsChanged();
    Q_EMIT currentChanged();
    if (failed) std::rethrow_exception(failed);
}

void Dataset::setState(DatasetState state)
{
    if (m_state == state) return;
    m_state = state;
    Q_EMIT stateChanged(state);
    if (stateChange) stateChange(*this);
}

void Dataset::invalidateRows()
{
    d->m_rowsValid = false;
    d->m_cacheRow = -1;
}

QString Dataset::viewSelect(const QString& columns, const View& view) const
{
    QString sql = u"SELECT "_s + columns + u" FROM "_s + d->m_table;
    if (!view.where.isEmpty()) sql += u" WHERE "_s + view.where;
    sql += u" ORDER BY "_s;
    for (qsizetype i = 0; i < view.orderFields.size(); ++i)
        sql += gbkOrderTerm(view.orderFields[i], view.orderNoCase.value(i)) + u", "_s;
    return sql + u"rowid"_s;
}

void Dataset::ensureRows() const
{
    if (d->m_rowsValid || !d->m_connection) return;
    d->m_view = view();
    d->m_orderKeySql.clear();
    Statement st = d->m_connection->prepare(viewSelect(u"rowid"_s, d->m_view));
    st.bindAll(d->m_view.params);
    d->m_rows.clear();
    while (st.step())
        d->m_rows.push_back(st.columnInt(0));
    d->m_rowsValid = true;
    d->m_cacheRow = -1;
}

Statement Dataset::scanRows() const
{
    ensureRows();
    QString columns;
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (i) columns += u',';
        columns += sqlIdentifier(m_fields[i].name);
    }
    Statement st = d->m_connection->prepare(viewSelect(columns, d->m_view));
    st.bindAll(d->m_view.params);
    return st;
}

void Dataset::forEachRow(
    const std::function<void(const QVariantList& values)>& row, const QList<int>& fields) const
{
    if (!d->m_connection) return;
    QList<int> wanted = fields;
    if (wanted.isEmpty())
        for (int i = 0; i < int(m_fields.size()); ++i)
            wanted.append(i);
    ensureRows();
    QString columns;
    for (int i : wanted) {
        if (!columns.isEmpty()) columns += u',';
        columns += sqlIdentifier(m_fields.at(i).name);
    }
    Statement scan = d->m_connection->prepare(viewSelect(columns, d->m_view));
    scan.bindAll(d->m_view.params);
    QVariantList values(wanted.size());
    while (scan.step()) {
        for (qsizetype c = 0; c < wanted.size(); ++c)
            values[c] = scan.column(int(c), m_fields[wanted[c]].type);
        row(values);
    }
}

void Dataset::scan(const std::function<void(const SourceRow& row)>& row) const
{
    if (!d->m_connection) return;
    ensureRows();
    if (d->m_view.orderFields.isEmpty() && d->m_view.where.isEmpty()) {
        Statement st = scanRows();
        const SourceRow current(this, st.handle());
        while (st.step())
            row(current);
        return;
    }
    // The row map already holds the view's order: fetching row by row in it costs far
    // less than sorting whole rows again.
    const std::vector<qint64> rows = d->m_rows;
    // A statement left on its first row keeps one read transaction for the whole pass,
    // instead of one lock and one look at the file per row.
    Statement hold = d->m_connection->prepare(u"SELECT 1 FROM "_s + d->m_table);
    hold.step();
    Statement st = d->m_connection->prepare(d->m_fetchSql);
    const SourceRow current(this, st.handle());
    for (const qint64 rowid : rows) {
        st.bind(1, rowid);
        if (st.step()) row(current);
        st.reset();
    }
}

QVariantList Dataset::fetchRow(qint64 rowid) const
{
    Statement st = d->m_connection->cached(d->m_fetchSql);
    st.bind(1, rowid);
    QVariantList values(m_fields.size());
    if (st.step()) {
        for (qsizetype i = 0; i < m_fields.size(); ++i)
            values[i] = st.column(int(i), m_fields[i].type);
    }
    return values;
}

qint64 Dataset::currentRowid() const
{
    if (m_bulk) return d->m_bulkRowid;
    ensureRows();
    if (m_pos < 0 || m_pos >= int(d->m_rows.size())) return 0;
    return d->m_rows[size_t(m_pos)];
}

void Dataset::loadCurrent() const
{
    const qint64 rowid = currentRowid();
    if (d->m_currentValid && d->m_currentRowid == rowid) return;
    d->m_currentRowid = rowid;
    d->m_current = rowid ? fetchRow(rowid) : QVariantList(m_fields.size(), QVariant());
    d->m_currentValid = true;
}

void Dataset::setCurrentIndex(int index, bool notify)
{
    ensureRows();
    const int count = int(d->m_rows.size());
    if (count == 0)
        index = -1;
    else
        index = std::clamp(index, 0, count - 1);
    const bool moved = index != m_pos || !d->m_currentValid
        || d->m_currentRowid != (index >= 0 ? d->m_rows[size_t(index)] : 0);
    m_pos = index;
    d->m_currentValid = d->m_currentValid && index >= 0 && d->m_currentRowid == d->m_rows[size_t(index)];
    if (m_bulk) d->m_bulkRowid = index >= 0 ? d->m_rows[size_t(index)] : 0;
    if (moved && notify) {
        Q_EMIT currentChanged();
        if (afterScroll) afterScroll(*this);
    }
}

void Dataset::first()
{
    checkBrowseMode();
    ensureRows();
    setCurrentIndex(0);
    m_bof = true;
    m_eof = d->m_rows.empty();
}

void Dataset::last()
{
    checkBrowseMode();
    ensureRows();
    setCurrentIndex(int(d->m_rows.size()) - 1);
    m_eof = true;
    m_bof = d->m_rows.empty();
}

void Dataset::next()
{
    moveBy(1);
}

void Dataset::prior()
{
    moveBy(-1);
}

int Dataset::moveBy(int distance)
{
    checkBrowseMode();
    ensureRows();
    const int count = int(d->m_rows.size());
    if (count == 0) {
        m_bof = m_eof = true;
        return 0;
    }
    const int from = std::max(m_pos, 0);
    const int to = from + distance;
    m_eof = to >= count;
    m_bof = to < 0;
    const int target = std::clamp(to, 0, count - 1);
    setCurrentIndex(target);
    return target - from;
}

int Dataset::recNo() const
{
    if (m_state == DatasetState::Inactive) return 0;
    if (m_state == DatasetState::Insert) return recordCount() + 1;
    ensureRows();
    return m_pos + 1;
}

void Dataset::setRecNo(int recNo)
{
    checkBrowseMode();
    ensureRows();
    setCurrentIndex(recNo - 1);
    m_bof = m_eof = d->m_rows.empty();
}

int Dataset::recordCount() const
{
    if (m_state == DatasetState::Inactive) return 0;
    ensureRows();
    return int(d->m_rows.size());
}

int Dataset::fieldIndex(const QString& name) const
{
    return m_fieldLookup.value(name.toCaseFolded(), -1);
}

Field Dataset::field(int index)
{
    if (index < 0 || index >= fieldCount())
        throw StoreError(u"表 %1 没有第 %2 个字段"_s.arg(displayName()).arg(index + 1));
    return Field(this, index);
}

Field Dataset::fieldByName(const QString& name)
{
    const int i = fieldIndex(name);
    if (i < 0) throw StoreError(u"表 %1 中没有字段 %2"_s.arg(displayName(), name));
    return Field(this, i);
}

QVariant Dataset::value(int field) const
{
    if (field < 0 || field >= fieldCount()) return {};
    if (isEditing()) return slotOf(field) == Slot::Value ? m_buffer.value(field) : readSlot(field);
    if (m_state == DatasetState::Inactive) return {};
    loadCurrent();
    return d->m_current.value(field);
}

void Dataset::setValue(int field, const QVariant& value)
{
    if (field < 0 || field >= fieldCount())
        throw StoreError(u"表 %1 没有第 %2 个字段"_s.arg(displayName()).arg(field + 1));
    if (!isEditing())
        throw StoreError(u"表 %1 不在编辑状态，不能修改字段 %2"_s.arg(displayName(), m_fields[field].name));
    const QVariant v = coerceValue(value, m_fields[field], displayName());
    if (!d->m_slots.empty()) { // bulk: no one follows the fields
        d->m_slots[size_t(field)] = Slot::Value;
        m_buffer[field] = v;
        m_modified = true;
        return;
    }
    if (m_buffer[field] == v && m_buffer[field].isNull() == v.isNull()) return;
    m_buffer[field] = v;
    m_modified = true;
    Q_EMIT fieldChanged(field);
}

bool Dataset::isNull(int field) const
{
    if (field < 0 || field >= fieldCount()) return true;
    if (isEditing()) {
        switch (slotOf(field)) {
        case Slot::Source:
            return false; // only values that read as something are taken over unread
        case Slot::Stored:
            return storedIsNull(storedRow(), field, m_fields[field].type);
        case Slot::Value:
            break;
        }
    }
    return value(field).isNull();
}

void Dataset::setValueFrom(int field, const SourceRow& row, int sourceField)
{
    if (d->m_slots.empty() || !isEditing() || field < 0 || field >= fieldCount()
        || (d->m_sourceStmt && d->m_sourceStmt != row.m_stmt)) {
        setValue(field, row.value(sourceField));
        return;
    }
    // Only what the field's own conversion would keep as it is goes over unread.
    sqlite3_stmt* stmt = row.m_stmt;
    const bool direct = keptAsStored(m_fields[field], row.dataset().fieldDefs()[sourceField].type,
        sqlite3_column_value(stmt, sourceField));
    if (!direct) {
        setValue(field, row.value(sourceField));
        return;
    }
    d->m_slots[size_t(field)] = Slot::Source;
    d->m_sourceColumn[size_t(field)] = sourceField;
    d->m_sourceStmt = stmt;
    m_modified = true;
}

QVariant Dataset::readSlot(int field) const
{
    const Slot slot = d->m_slots[size_t(field)];
    // A value taken over unread was checked to need no conversion but its reading.
    if (slot == Slot::Source)
        m_buffer[field]
            = Statement::valueOf(d->m_sourceStmt, d->m_sourceColumn[size_t(field)], m_fields[field].type);
    else if (slot == Slot::Stored)
        m_buffer[field] = Statement::valueOf(storedRow(), field, m_fields[field].type);
    d->m_slots[size_t(field)] = Slot::Value;
    return m_buffer[field];
}

void Dataset::readAll() const
{
    for (int i = 0; i < int(d->m_slots.size()); ++i)
        if (d->m_slots[size_t(i)] != Slot::Value) readSlot(i);
}

void Dataset::bindField(Statement& st, int position, int field) const
{
    switch (slotOf(field)) {
    case Slot::Source: {
        // The source row outlives the statement's run: its text is bound where it is.
        const int column = d->m_sourceColumn[size_t(field)];
        switch (sqlite3_column_type(d->m_sourceStmt, column)) {
        case SQLITE_INTEGER:
            sqlite3_bind_int64(st.handle(), position, sqlite3_column_int64(d->m_sourceStmt, column));
            break;
        case SQLITE_FLOAT:
            sqlite3_bind_double(st.handle(), position, sqlite3_column_double(d->m_sourceStmt, column));
            break;
        case SQLITE_TEXT:
            sqlite3_bind_text(st.handle(), position,
                reinterpret_cast<const char*>(sqlite3_column_text(d->m_sourceStmt, column)),
                sqlite3_column_bytes(d->m_sourceStmt, column), SQLITE_STATIC);
            break;
        default:
            sqlite3_bind_value(st.handle(), position, sqlite3_column_value(d->m_sourceStmt, column));
        }
        break;
    }
    case Slot::Stored:
        sqlite3_bind_value(st.handle(), position, sqlite3_column_value(storedRow(), field));
        break;
    case Slot::Value:
        st.bind(position, m_buffer[field]);
        break;
    }
}

sqlite3_stmt* Dataset::storedRow() const
{
    if (!d->m_bulkFetch) {
        Statement st = d->m_connection->cached(d->m_bulkFetchSql);
        st.bind(1, d->m_bulkRowid);
        if (!st.step()) throw StoreError(u"表 %1 中的记录已不存在"_s.arg(displayName()));
        d->m_bulkFetch = std::make_unique<Statement>(std::move(st));
    }
    return d->m_bulkFetch->handle();
}

void Dataset::endBulkEdit()
{
    d->m_slots.clear(); // keeps its room for the next row
    d->m_sourceStmt = nullptr;
    d->m_bulkFetch.reset();
}

QString Dataset::editMask(int field) const
{
    return m_masks.value(field);
}

void Dataset::setEditMask(int field, const QString& mask)
{
    if (field >= 0 && field < m_masks.size()) m_masks[field] = mask;
}

QVariantList Dataset::rowAt(int row) const
{
    ensureRows();
    if (row < 0 || row >= int(d->m_rows.size())) return {};
    if (isEditing() && row == m_pos && m_state == DatasetState::Edit) return m_buffer;
    if (d->m_cacheRow != row) {
        d->m_cache = fetchRow(d->m_rows[size_t(row)]);
        d->m_cacheRow = row;
    }
    return d->m_cache;
}

QVariant Dataset::valueAt(int row, int field) const
{
    return rowAt(row).value(field);
}

void Dataset::checkBrowseMode()
{
    if (!isEditing()) return;
    if (m_modified)
        post();
    else
        cancel();
}

void Dataset::edit()
{
    if (m_state == DatasetState::Inactive) throw StoreError(u"表 %1 没有打开"_s.arg(displayName()));
    if (isEditing()) return;
    if (isReadOnly()) throw StoreError(u"%1 是只读的，不能修改"_s.arg(displayName()));
    if (recordCount() == 0) {
        append();
        return;
    }
    loadCurrent();
    m_buffer = d->m_current;
    m_modified = false;
    setState(DatasetState::Edit);
}

void Dataset::append()
{
    if (m_state == DatasetState::Inactive) throw StoreError(u"表 %1 没有打开"_s.arg(displayName()));
    if (isReadOnly()) throw StoreError(u"%1 是只读的，不能修改"_s.arg(displayName()));
    checkBrowseMode();
    m_buffer = QVariantList(m_fields.size(), QVariant());
    prepareInsert(m_buffer);
    m_modified = false;
    setState(DatasetState::Insert);
    if (newRecord) newRecord(*this);
    Q_EMIT currentChanged();
}

void Dataset::clearFields()
{
    if (!isEditing()) throw StoreError(u"表 %1 不在编辑状态"_s.arg(displayName()));
    for (qsizetype i = 0; i < m_buffer.size(); ++i)
        m_buffer[i] = QVariant();
    m_modified = true;
    for (int i = 0; i < fieldCount(); ++i)
        Q_EMIT fieldChanged(i);
}

void Dataset::post()
{
    if (!isEditing()) throw StoreError(u"表 %1 不在编辑状态，无法存盘"_s.arg(displayName()));
    Q_EMIT updateRecord();
    if (beforePost) beforePost(*this);
    const bool inserting = m_state == DatasetState::Insert;
    if (m_bulk) {
        postBulk(inserting);
        return;
    }
    // An edit that keeps the row's order key, in a view without a condition, leaves the
    // row where it is: no search through the row map (merges store rows by the thousand).
    bool samePlace = false;
    if (!inserting && d->m_rowsValid && m_pos >= 0 && size_t(m_pos) < d->m_rows.size()
        && d->m_view.where.isEmpty()) {
        const QVariantList& before = storedValues();
        samePlace = d->m_rows[size_t(m_pos)] == currentRowid();
        for (const QString& f : std::as_const(d->m_view.orderFields)) {
            const int i = fieldIndex(f);
            if (!samePlace || i < 0 || changed(before.value(i), m_buffer.value(i))) {
                samePlace = false;
                break;
            }
        }
    }
    qint64 rowid = 0;
    try {
        validateRow(m_buffer);
        rowid = storeRow(inserting ? 0 : currentRowid(), m_buffer, inserting);
    } catch (StoreError& e) {
        if (onPostError) onPostError(*this, e);
        throw;
    }
    m_modified = false;
    m_buffer.clear();
    d->m_currentValid = false;
    d->m_cacheRow = -1;
    m_state = DatasetState::Browse;
    const Placed placed = samePlace ? Placed { m_pos, m_pos } : placeRow(rowid, inserting);
    Q_EMIT stateChanged(m_state);
    if (placed.reloaded)
        Q_EMIT rowsChanged();
    else if (placed.from < 0 && placed.to >= 0)
        Q_EMIT rowInserted(placed.to);
    else if (placed.from >= 0 && placed.to < 0)
        Q_EMIT rowRemoved(placed.from);
    else if (placed.from >= 0 && placed.from != placed.to)
        Q_EMIT rowMoved(placed.from, placed.to);
    else if (placed.to >= 0)
        Q_EMIT rowChanged(placed.to);
    Q_EMIT currentChanged();
    afterRowsChanged();
    if (afterPost) afterPost(*this);
}

void Dataset::cancel()
{
    if (!isEditing()) return;
    const bool inserting = m_state == DatasetState::Insert;
    m_buffer.clear();
    m_modified = false;
    endBulkEdit();
    if (m_bulk) {
        m_state = DatasetState::Browse;
        return;
    }
    setState(DatasetState::Browse);
    if (inserting) {
        Q_EMIT currentChanged();
        if (afterScroll) afterScroll(*this);
    } else {
        Q_EMIT rowChanged(m_pos);
    }
}

void Dataset::deleteRecord()
{
    if (m_state == DatasetState::Inactive) throw StoreError(u"表 %1 没有打开"_s.arg(displayName()));
    if (m_state == DatasetState::Insert) {
        cancel();
        return;
    }
    if (m_state == DatasetState::Edit) cancel();
    if (m_bulk) throw StoreError(u"表 %1 正在成批写入，不能删除记录"_s.arg(displayName()));
    if (recordCount() == 0) throw StoreError(u"表 %1 中没有记录可以删除"_s.arg(displayName()));
    if (isReadOnly()) throw StoreError(u"%1 是只读的，不能删除记录"_s.arg(displayName()));
    if (beforeDelete) beforeDelete(*this);
    const qint64 rowid = currentRowid();
    const int pos = m_pos;
    removeRow(rowid);
    // A view told of the row may move the cursor before the row leaves the map.
    Q_EMIT rowRemoving(pos);
    d->m_rows.erase(d->m_rows.begin() + pos);
    d->m_currentValid = false;
    d->m_cacheRow = -1;
    m_pos = -1;
    setCurrentIndex(pos, false);
    m_eof = d->m_rows.empty();
    Q_EMIT rowRemoved(pos);
    Q_EMIT currentChanged();
    afterRowsChanged();
    if (afterScroll) afterScroll(*this);
}

void Dataset::refresh()
{
    if (m_state == DatasetState::Inactive) return;
    checkBrowseMode();
    const qint64 rowid = d->m_rowsValid ? currentRowid() : 0;
    invalidateRows();
    d->m_currentValid = false;
    ensureRows();
    const auto it = std::find(d->m_rows.begin(), d->m_rows.end(), rowid);
    m_pos = -1;
    setCurrentIndex(it == d->m_rows.end() ? 0 : int(it - d->m_rows.begin()), false);
    Q_EMIT rowsChanged();
    Q_EMIT currentChanged();
    afterRowsChanged();
    if (afterScroll) afterScroll(*this);
}

qint64 Dataset::storeBulkRow(qint64 rowid, bool inserting)
{
    readAll();
    validateRow(m_buffer);
    return storeRow(rowid, m_buffer, inserting);
}

void Dataset::postBulk(bool inserting)
{
    qint64 rowid = 0;
    try {
        rowid = storeBulkRow(inserting ? 0 : d->m_bulkRowid, inserting);
    } catch (StoreError& e) {
        if (onPostError) onPostError(*this, e);
        throw;
    }
    endBulkEdit();
    m_modified = false;
    m_buffer.clear();
    d->m_currentValid = false;
    m_state = DatasetState::Browse;
    d->m_bulkRowid = rowid; // the stored row stays current, as after any store
    d->m_rowsValid = false;
    if (afterPost) afterPost(*this);
}

void Dataset::beginBulk()
{
    if (m_state == DatasetState::Inactive) throw StoreError(u"表 %1 没有打开"_s.arg(displayName()));
    checkBrowseMode();
    if (m_bulk++ == 0) d->m_bulkRowid = d->m_rowsValid ? currentRowid() : 0;
}

void Dataset::endBulk()
{
    if (m_bulk == 0 || --m_bulk > 0) return;
    d->m_bulkRowid = 0;
    d->m_currentValid = false;
    if (m_state == DatasetState::Inactive) return;
    if (isEditing()) cancel();
    rebuildOnFirstRow();
    Q_EMIT rowsChanged();
    Q_EMIT currentChanged();
    if (afterScroll) afterScroll(*this);
}

void Dataset::editBulkRow(qint64 rowid)
{
    if (!m_bulk) throw StoreError(u"表 %1 不在成批写入状态"_s.arg(displayName()));
    if (isReadOnly()) throw StoreError(u"%1 是只读的，不能修改"_s.arg(displayName()));
    checkBrowseMode();
    d->m_bulkRowid = rowid;
    m_modified = false;
    d->m_currentValid = false;
    m_buffer.fill(QVariant(), m_fields.size());
    d->m_sourceColumn.resize(size_t(m_fields.size()), -1);
    d->m_sourceStmt = nullptr;
    if (rowid) {
        // The stored values are fetched when someone first reads one, and stay in the
        // stepped statement until read.
        d->m_bulkFetch.reset();
        d->m_slots.assign(size_t(m_fields.size()), Slot::Stored);
        m_state = DatasetState::Edit;
        return;
    }
    d->m_slots.assign(size_t(m_fields.size()), Slot::Value);
    prepareInsert(m_buffer);
    m_state = DatasetState::Insert;
    if (newRecord) newRecord(*this);
}

qint64 Dataset::storeRow(qint64, const QVariantList&, bool)
{
    throw StoreError(u"%1 是只读的，不能修改"_s.arg(displayName()));
}

void Dataset::removeRow(qint64)
{
    throw StoreError(u"%1 是只读的，不能删除记录"_s.arg(displayName()));
}

bool Dataset::rowMatchesView(qint64 rowid) const
{
    if (d->m_view.where.isEmpty()) return true;
    Statement st = d->m_connection->cached(
        u"SELECT 1 FROM "_s + d->m_table + u" WHERE rowid=? AND ("_s + d->m_view.where + u')');
    st.bind(1, rowid);
    st.bindAll(d->m_view.params, 2);
    return st.step();
}

QVariantList Dataset::orderKey(qint64 rowid) const
{
    QVariantList key;
    if (d->m_view.orderFields.isEmpty()) return key;
    if (d->m_orderKeySql.isEmpty()) {
        d->m_orderKeySql = u"SELECT "_s;
        for (qsizetype i = 0; i < d->m_view.orderFields.size(); ++i) {
            if (i) d->m_orderKeySql += u',';
            d->m_orderKeySql += sqlIdentifier(d->m_view.orderFields[i]);
        }
        d->m_orderKeySql += u" FROM "_s + d->m_table + u" WHERE rowid=?"_s;
    }
    Statement st = d->m_connection->cached(d->m_orderKeySql);
    st.bind(1, rowid);
    if (st.step())
        for (int i = 0; i < st.columnCount(); ++i)
            key.append(st.column(i));
    return key;
}

namespace {

// The view's ordering of values: NULL, numbers, text (in GBK order), blobs.
int storageRank(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) return 0;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
    case QMetaType::Bool:
        return 1;
    case QMetaType::QByteArray:
        return 3;
    default:
        return 2;
    }
}

int compareValues(const QVariant& a, const QVariant& b, bool noCase)
{
    const int ra = storageRank(a), rb = storageRank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 0) return 0;
    if (ra == 1) {
        if (a.typeId() != QMetaType::Double && b.typeId() != QMetaType::Double) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : x > y ? 1 : 0;
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return compareGbk(a.toString(), b.toString(), noCase);
}

} // namespace

int Dataset::compareKeys(const QVariantList& a, qint64 rowidA, const QVariantList& b, qint64 rowidB) const
{
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i) {
        const int c = compareValues(a[i], b[i], d->m_view.orderNoCase.value(i));
        if (c) return c;
    }
    return rowidA < rowidB ? -1 : rowidA > rowidB ? 1 : 0;
}

size_t Dataset::lowerBound(qint64 rowid) const
{
    ensureRows();
    if (d->m_view.orderFields.isEmpty())
        return size_t(std::lower_bound(d->m_rows.begin(), d->m_rows.end(), rowid) - d->m_rows.begin());
    const QVariantList key = orderKey(rowid);
    // Rows keyed in or merged in key order go to the end: one comparison instead of a search.
    if (!d->m_rows.empty() && compareKeys(orderKey(d->m_rows.back()), d->m_rows.back(), key, rowid) < 0)
        return d->m_rows.size();
    size_t lo = 0, hi = d->m_rows.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (compareKeys(orderKey(d->m_rows[mid]), d->m_rows[mid], key, rowid) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int Dataset::positionOf(qint64 rowid) const
{
    // Walking a table in key order, the row wanted is mostly the current one or the next.
    ensureRows();
    for (int near : { m_pos, m_pos + 1 })
        if (near >= 0 && size_t(near) < d->m_rows.size() && d->m_rows[size_t(near)] == rowid) return near;
    // The map is in view order, so a search by the row's order key finds it in a few
    // steps; a scan stays the fallback should the two orders ever disagree.
    const size_t at = lowerBound(rowid);
    if (at < d->m_rows.size() && d->m_rows[at] == rowid) return int(at);
    const auto it = std::find(d->m_rows.begin(), d->m_rows.end(), rowid);
    return it == d->m_rows.end() ? -1 : int(it - d->m_rows.begin());
}

Dataset::Placed Dataset::placeRow(qint64 rowid, bool fresh)
{
    if (!d->m_rowsValid) {
        ensureRows();
        const auto it = std::find(d->m_rows.begin(), d->m_rows.end(), rowid);
        m_pos = -1;
        setCurrentIndex(it == d->m_rows.end() ? 0 : int(it - d->m_rows.begin()), false);
        return { -1, -1, true };
    }
    // A new row is not in the map yet.
    const auto old = fresh ? d->m_rows.end() : std::find(d->m_rows.begin(), d->m_rows.end(), rowid);
    int oldPos = -1;
    if (old != d->m_rows.end()) {
        oldPos = int(old - d->m_rows.begin());
        d->m_rows.erase(old);
    }
    if (!rowMatchesView(rowid)) {
        // The stored row left the view (filter, link): stay near where it was.
        m_pos = -1;
        setCurrentIndex(oldPos >= 0 ? oldPos : int(d->m_rows.size()) - 1, false);
        return { oldPos, -1 };
    }
    const size_t at = lowerBound(rowid);
    d->m_rows.insert(d->m_rows.begin() + qsizetype(at), rowid);
    m_pos = int(at);
    d->m_currentValid = false;
    d->m_cacheRow = -1;
    return { oldPos, int(at) };
}

} // namespace store

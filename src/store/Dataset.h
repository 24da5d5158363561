#pragma once

#include "FieldDef.h"
#include "StoreError.h"

#include <QHash>
#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace store {

class Dataset;
class Connection;
class Statement;
class Table;
namespace detail {
struct DatasetPrivate;
}

enum class DatasetState { Inactive, Browse, Edit, Insert };

// A handle on one field of a dataset's current row (or of the row being edited).
class Field
{
public:
    Field(Dataset* dataset, int index)
        : m_dataset(dataset)
        , m_index(index)
    {
    }

    int index() const { return m_index; }
    const FieldDef& def() const;
    const QString& name() const { return def().name; }
    FieldType type() const { return def().type; }
    int size() const { return def().size; }

    bool isNull() const { return value().isNull(); }
    QVariant value() const;
    QString asString() const;
    qint64 asInteger() const; // 0 for null; throws when the text is no number
    double asFloat() const;
    QDate asDate() const;
    bool asBool() const;

    // Only in edit or insert state; the value is coerced to the field's type.
    void setValue(const QVariant& value);
    void setAsString(const QString& text) { setValue(text); }
    void clear() { setValue(QVariant()); }

    QString editMask() const;
    void setEditMask(const QString& mask);

private:
    Dataset* m_dataset;
    int m_index;
};

// The current row of a scan (Dataset::scan): fields are converted only when read, and a
// table in bulk writing takes them over as they are stored (Dataset::setValueFrom).
class SourceRow
{
public:
    const Dataset& dataset() const { return *m_dataset; }
    QVariant value(int field) const; // as Dataset::value would give it
    bool isNull(int field) const;

private:
    friend class Dataset;
    SourceRow(const Dataset* dataset, sqlite3_stmt* stmt)
        : m_dataset(dataset)
        , m_stmt(stmt)
    {
    }
    const Dataset* m_dataset;
    sqlite3_stmt* m_stmt;
};

// A cursor over an ordered set of rows: the rows of a table file (Table) or the answer of
// a statement (Query). Rows are addressed through a row map of SQLite row ids in view
// order, built when first needed; moving and storing one row touch only that row.
class Dataset : public QObject
{
    Q_OBJECT

public:
    explicit Dataset(QObject* parent = nullptr);
    ~Dataset() override;

    virtual void open() = 0;
    void close();
    bool isOpen() const { return m_state != DatasetState::Inactive; }
    DatasetState state() const { return m_state; }
    bool isEditing() const { return m_state == DatasetState::Edit || m_state == DatasetState::Insert; }
    // The file or statement, for messages.
    virtual QString displayName() const = 0;

    // Navigation. A move while editing stores the row first (as a data-aware form expects).
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance); // returns how far it moved
    bool eof() const { return m_eof; } // a move ran past the last row (or no rows)
    bool bof() const { return m_bof; }
    bool isEmpty() const { return recordCount() == 0; }
    int recNo() const; // 1-based row number in the view; 0 without rows; count+1 while inserting
    void setRecNo(int recNo);
    int recordCount() const; // rows the view shows

    // Fields.
    const QList<FieldDef>& fieldDefs() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    int fieldIndex(const QString& name) const; // case-insensitive; -1 when absent
    Field field(int index);
    Field fieldByName(const QString& name); // throws StoreError naming the table and field
    QVariant value(int field) const; // current row (or the row being edited)
    bool isNull(int field) const; // value(field).isNull(), without converting where it can
    void setValue(int field, const QVariant& value);
    // As setValue(field, row.value(sourceField)). In bulk writing a value the field can
    // hold as stored is copied unread, when the row is stored; the row being edited must
    // then be stored or cancelled while `row` is still the scan's current row.
    void setValueFrom(int field, const SourceRow& row, int sourceField);
    QString editMask(int field) const;
    void setEditMask(int field, const QString& mask);

    // Rows by view position (0-based), for grids; cheap for rows near each other.
    QVariant valueAt(int row, int field) const;
    QVariantList rowAt(int row) const;
    // Every stored row of the view in view order, in one pass: far cheaper than rowAt row by
    // row when a whole answer is saved or measured. `values` holds the fields listed in
    // `fields`, in that order (all fields when empty).
    void forEachRow(
        const std::function<void(const QVariantList& values)>& row, const QList<int>& fields = {}) const;
    // The same pass without converting any field until it is read.
    void scan(const std::function<void(const SourceRow& row)>& row) const;

    // Editing (tables only; answers of statements are read only).
    virtual bool isReadOnly() const { return true; }
    void edit(); // on a view without rows this starts a new row
    void append(); // a new empty row (insert state)
    void post(); // stores the row; the before-post hook runs first
    void cancel();
    void deleteRecord();
    void clearFields();
    bool isModified() const { return m_modified; }
    void checkBrowseMode(); // stores a pending change, as a move does

    // Re-reads the rows (after SQL changed the file).
    void refresh();

    // Hooks. beforePost may throw Abort or StoreError to refuse the row; onPostError may
    // rewrite the message of an error that refused the row (the post fails either way).
    std::function<void(Dataset&)> beforePost;
    std::function<void(Dataset&)> afterPost;
    std::function<void(Dataset&, StoreError&)> onPostError;
    std::function<void(Dataset&)> afterScroll;
    std::function<void(Dataset&)> beforeDelete;
    std::function<void(Dataset&)> newRecord; // after append() filled the link fields
    // After every change of state; may throw Abort to end the action that changed it
    // (the handler has then put the dataset back, for example by cancel()).
    std::function<void(Dataset&)> stateChange;

Q_SIGNALS:
    void stateChanged(store::DatasetState state);
    void currentChanged(); // another row became current
    void rowsChanged(); // rows were reloaded, filtered or reordered: views reload
    void rowChanged(int row); // one row's values changed in place
    // What storing or deleting one row did to the view (positions after the change), so
    // that views keep their selection, scroll position and open editors.
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowRemoving(int row); // a delete, before the rows after it move up
    void rowMoved(int from, int to); // its values changed too
    void fieldChanged(int field); // a value of the row being edited changed
    // A store begins: controls holding typed input not yet in the row write it now.
    void updateRecord();

protected:
    // For subclasses: where the rows live.
    void attach(std::shared_ptr<Connection> connection, QString qualifiedTable, QList<FieldDef> fields);
    void detach();
    Connection& connection() const;

    // The view: condition and parameters over the table's columns, and ordering terms.
    struct View
    {
        QString where; // empty for every row
        QVariantList params;
        QStringList orderFields; // empty: insertion order
        QList<bool> orderNoCase;
    };
    virtual View view() const { return {}; }

    // Storing (Table overrides).
    virtual qint64 storeRow(qint64 rowid, const QVariantList& values, bool inserting);
    virtual void removeRow(qint64 rowid);
    virtual void afterRowsChanged() { }
    virtual void closing() { }
    virtual void prepareInsert(QVariantList& values) { Q_UNUSED(values); }
    virtual void validateRow(const QVariantList& values) { Q_UNUSED(values); }

    void invalidateRows(); // the row map is rebuilt when next needed
    void ensureRows() const;
    void setCurrentIndex(int index, bool notify = true);
    int currentIndex() const { return m_pos; }
    qint64 currentRowid() const;
    const std::vector<qint64>& rowIds() const;
    // Where a row of the view stands in the map (-1 when it is not there).
    int positionOf(qint64 rowid) const;
    void setState(DatasetState state);
    // Bulk writing (merges of thousands of rows): rows are edited by row id and stored
    // without the row map, the signals or the state hooks following each one; the map is
    // built again when needed after the outermost end. Nested calls are counted.
    void beginBulk();
    void endBulk();
    bool inBulk() const { return m_bulk > 0; }
    void editBulkRow(qint64 rowid); // edit state on a stored row (0: a new row), not positioned
    // Stores the row being edited in bulk; the default reads every value and stores them
    // as post() does. Table writes the values not yet read straight from where they are.
    virtual qint64 storeBulkRow(qint64 rowid, bool inserting);
    // Where a value of the row being edited in bulk is while nobody has read it.
    enum class Slot : quint8 { Value, Source, Stored };
    Slot slotOf(int field) const;
    bool hasBulkSlots() const;
    void readAll() const; // every value of the row being edited into the buffer
    // Binds a value of the row being edited as it is (1-based position).
    void bindField(Statement& st, int position, int field) const;
    void openRows(); // after attach: first row, browse state
    // One pass over the rows of the view, in view order, all fields (for bulk copies).
    Statement scanRows() const;
    // The stored values of the row being edited, as they were before the edit.
    const QVariantList& storedValues() const;
    static bool changed(const QVariant& before, const QVariant& after)
    {
        return before.isNull() != after.isNull() || (!after.isNull() && before != after);
    }
    QString tableName() const { return displayName(); }

private:
    const QString& qualifiedTable() const;
    sqlite3* db() const;
    bool rowMatchesView(qint64 rowid) const;
    // Where a row with this one's order key would go in the map.
    size_t lowerBound(qint64 rowid) const;
    // Puts a stored row at its place in the map (or drops it); `fresh`: it was just added.
    // Says where the row was and where it is now (-1: not in the view); `reloaded` when
    // the map was built afresh.
    struct Placed
    {
        int from = -1;
        int to = -1;
        bool reloaded = false;
    };
    Placed placeRow(qint64 rowid, bool fresh = false);
    void postBulk(bool inserting);
    // The stored row of a bulk edit, fetched on first use (its columns in field order).
    sqlite3_stmt* storedRow() const;
    void loadCurrent() const;
    void rebuildOnFirstRow(); // the row map built afresh, on its first row; nobody told
    QVariantList fetchRow(qint64 rowid) const;
    QString viewSelect(const QString& columns, const View& view) const;
    int compareKeys(const QVariantList& a, qint64 rowidA, const QVariantList& b, qint64 rowidB) const;
    QVariantList orderKey(qint64 rowid) const;
    QVariant readSlot(int field) const;
    void endBulkEdit();

    // The cursor's position and the row being edited stay here, read on every move; the
    // engine's side (statements, row map, caches, bulk slots) is the private part.
    QList<FieldDef> m_fields;
    // Case-folded field names: hooks look fields up by name on every row.
    QHash<QString, int> m_fieldLookup;
    QStringList m_masks;
    DatasetState m_state = DatasetState::Inactive;
    int m_pos = -1;
    bool m_eof = true;
    bool m_bof = true;
    mutable QVariantList m_buffer; // the row being edited or inserted
    bool m_modified = false;
    int m_bulk = 0;
    std::unique_ptr<detail::DatasetPrivate> d;

    friend class Field;
    friend class Table;
    friend struct detail::DatasetPrivate;
};

} // namespace store

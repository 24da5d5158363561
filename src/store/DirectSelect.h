#pragma once

#include "FieldDef.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace store {

class Connection;
class Statement;

// One value of a row as the engine holds it, without conversion; a text points into the
// engine's row and is valid until the row is left.
struct ScanValue
{
    enum Type : int { Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };
    int type = Null;
    qint64 i = 0;
    double d = 0;
    const char* text = nullptr;
    int bytes = 0;
};

// A SELECT of the program's SQL run straight on the engine, over the native tables it names
// attached to a private connection, read row by row without a copy of the whole answer.
// Only native tables are taken; anything else is left to a query, which knows the other
// formats.
class DirectSelect
{
public:
    DirectSelect();
    ~DirectSelect();
    DirectSelect(const DirectSelect&) = delete;
    DirectSelect& operator=(const DirectSelect&) = delete;

    // False when the statement names a table that is not a native one or is no SELECT;
    // throws StoreError when the engine rejects it.
    bool prepare(const QString& text);
    // Lets the prepared statement go (and with it the read lock on the tables).
    void finish();
    bool step(); // true while there is a row; throws StoreError on failure
    int columnCount() const;
    QString columnName(int column) const;
    QString columnDeclType(int column) const;
    qint64 columnInt(int column) const;
    QVariant column(int column) const; // by storage class
    ScanValue value(int column) const;

    // A constant expression as the engine reads it, or nothing when it rejects it. Texts
    // and blobs come back without their bytes.
    std::optional<ScanValue> constant(const QString& expression);

    // Functions that the statements prepared afterwards may call, each taking exactly
    // `arguments` values and answering 1 or 0. False when the engine refuses the function.
    using Function = std::function<bool(const ScanValue* arguments, int count)>;
    bool addFunction(const QString& name, int arguments, Function function);
    // The most arguments a function may take.
    int maxFunctionArguments() const;

    // A one-row table held in memory, with the fields (and so the column types) of
    // `schema`, that the statements prepared afterwards read as the table `fileName`.
    // setRow() puts a row's values, in field order, in place of the row before; rewind()
    // lets the prepared statement run again over it, without preparing it anew.
    void holdRow(const QString& fileName, const TableSchema& schema);
    void setRow(const QVariantList& values);
    void rewind();

    // Groups the writes of kept rows (KeptRows) until commit(); rolled back when dropped.
    class Batch
    {
    public:
        explicit Batch(DirectSelect& select);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        void commit();

    private:
        DirectSelect& m_select;
        bool m_done = false;
    };

private:
    friend class KeptRows;

    std::shared_ptr<Connection> m_connection;
    QHash<QString, QString> m_mapped; // table key -> schema
    QHash<QString, QString> m_attached; // absolute lower-case path -> schema
    std::unique_ptr<Statement> m_statement;
    std::unique_ptr<Statement> m_rowDelete;
    std::unique_ptr<Statement> m_rowInsert;
    int m_memoryTables = 0;
};

// What the values of one answer column turned out to be, so that the column gets the type
// the store's query would give it.
struct ValueGuess
{
    bool declared = false; // the column has a declared type; no guessing
    FieldDef def;
    bool sawInt = false, sawReal = false, sawText = false, sawOther = false, tooLong = false;
    qint64 minInt = 0, maxInt = 0;

    void see(const ScanValue& value);
    bool intsFit() const; // every integer seen fits 32 bits
    // The declared type, or the one the values call for.
    FieldType type() const;
};

// The rows of an answer that a caller keeps, given back as a query's dataset gives its
// rows: every column's type guessed over exactly these rows (the declared type of a bare
// column, else from the values seen), every value read as a field of that type.
class KeptRows
{
public:
    // `declared` holds the declared types of the kept columns, in order.
    KeptRows(DirectSelect& select, const QStringList& declared);
    ~KeptRows();
    KeptRows(const KeptRows&) = delete;
    KeptRows& operator=(const KeptRows&) = delete;

    // Keeps one row: the given columns of the select's current row, as they are.
    void add(const std::vector<int>& columns);
    int count() const { return m_count; }
    const std::vector<ValueGuess>& guesses() const { return m_guesses; }
    const QList<FieldDef>& guessedFields() const;
    // The kept rows, converted, in the order they were kept.
    std::vector<QVariantList> rows() const;
    // Makes the kept rows, in the order they were kept, a table of `schema` held in
    // memory, for which the later statements of the select read the table `fileName`.
    void keepAs(const QString& fileName, const TableSchema& schema);

private:
    void create();

    DirectSelect& m_select;
    QString m_table;
    std::vector<ValueGuess> m_guesses;
    mutable QList<FieldDef> m_fields;
    std::unique_ptr<Statement> m_insert;
    int m_count = 0;
};

} // namespace store

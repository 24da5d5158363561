/*
 * Runs SELECT statements of the program's SQL straight on SQLite through a private scratch
 * connection, reading rows one at a time from a single shared Statement. prepare() translates the
 * text and maps each named table to a schema: an in-memory table registered by holdRow() or
 * keepAs(), or a native table file attached under a generated name. holdRow(), setRow() and
 * rewind() let one prepared statement run again and again over a single changing row.
 * addFunction() registers callbacks that the statements can call. KeptRows copies chosen columns
 * of the current row into a temp table and tracks each column's values in a ValueGuess, so the
 * rows come back typed or become another in-memory table. Batch wraps those writes in one
 * transaction.
 */
#include "DirectSelect.h"

#include "SqlTranslator.h"
#include "StoreError.h"
#include "TablePath.h"
#include "detail/Connection.h"
#include "detail/NativeTable.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace store {

// Because ScanValue's codes equal SQLite's, readValue can store sqlite3_value_type directly in
// `type`, and ValueGuess::see can switch on SQLITE_ constants.
static_assert(ScanValue::Integer == SQLITE_INTEGER && ScanValue::Float == SQLITE_FLOAT
    && ScanValue::Text == SQLITE_TEXT && ScanValue::Blob == SQLITE_BLOB && ScanValue::Null == SQLITE_NULL);

namespace {

// Only integer, float and text get a payload; a blob or a null keeps only its type. The text
// pointer is the engine's own buffer, so it lives only as long as the engine value does.
ScanValue readValue(sqlite3_value* value)
{
    ScanValue v;
    v.type = sqlite3_value_type(value);
    switch (v.type) {
    case SQLITE_INTEGER:
        v.i = sqlite3_value_int64(value);
        break;
    case SQLITE_FLOAT:
        v.d = sqlite3_value_double(value);
        break;
    case SQLITE_TEXT:
        // The text is fetched before the byte count, so the count measures the UTF-8 form that was
        // just returned.
        v.text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        v.bytes = sqlite3_value_bytes(value);
        break;
    default:
        break;
    }
    return v;
}

// The argument buffer is sized once at registration, so each call fills it in place instead of
// allocating.
struct RegisteredFunction
{
    DirectSelect::Function function;
    std::vector<ScanValue> arguments;
};

// SQLite calls this once for each evaluation. It copies the engine's arguments into the buffer and
// turns the callback's bool into the SQL integer 1 or 0.
void callFunction(sqlite3_context* context, int count, sqlite3_value** arguments)
{
    auto* f = static_cast<RegisteredFunction*>(sqlite3_user_data(context));
    for (int k = 0; k < count; ++k)
        f->arguments[size_t(k)] = readValue(arguments[k]);
    sqlite3_result_int(context, f->function(f->arguments.data(), count) ? 1 : 0);
}

} // namespace

// m_statement always points to a Statement. prepare() and finish() assign into it instead of
// replacing the pointer, so the accessors never meet a null pointer.
DirectSelect::DirectSelect()
    : m_connection(Connection::scratch())
    , m_statement(std::make_unique<Statement>())
{
    // The private connection only reads the tables; its own scratch tables need no
    // durability.
    m_connection->exec(u"PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF; PRAGMA temp_store=MEMORY;"_s);
}

// Releases the prepared statements, the main one first. The connection is declared first, so it is
// destroyed after them in any case.
DirectSelect::~DirectSelect()
{
    m_statement.reset();
    m_rowDelete.reset();
    m_rowInsert.reset();
}

void DirectSelect::holdRow(const QString& fileName, const TableSchema& schema)
{
    // Drops the running statement so that no prepared query still reads the schemas that change
    // here.
    finish();
    // Each call attaches a fresh in-memory database (mem1, mem2, …) whose number is shared with
    // keepAs(), so earlier held or kept tables stay attached and no names clash.
    const QString name = u"mem%1"_s.arg(++m_memoryTables);
    m_connection->exec(u"ATTACH ':memory:' AS "_s + sqlIdentifier(name));
    TableSchema fields = schema;
    // Only the table is created; a table that only ever holds one row has no use for indexes.
    fields.indexes.clear();
    for (const QString& sql : native::createStatements(fields, name))
        m_connection->exec(sql);
    const QString table = sqlIdentifier(name) + u'.' + sqlIdentifier(QString::fromLatin1(native::kTable));
    QString marks;
    // One placeholder per field; for example, three fields give "?,?,?".
    for (qsizetype i = 0; i < fields.fields.size(); ++i)
        marks += i ? u",?"_s : u"?"_s;
    m_rowDelete = std::make_unique<Statement>(m_connection->prepare(u"DELETE FROM "_s + table));
    m_rowInsert = std::make_unique<Statement>(
        m_connection->prepare(u"INSERT INTO "_s + table + u" VALUES ("_s + marks + u')'));
    // From now on prepare() resolves `fileName` to this schema instead of attaching the file. A
    // later holdRow or keepAs with the same name replaces this entry.
    m_mapped.insert(sqlTableKey(fileName), name);
}

void DirectSelect::setRow(const QVariantList& values)
{
    // Throws StoreError if holdRow() has not run yet.
    if (!m_rowInsert) throw StoreError(u"没有保存单行的表"_s);
    // Resets the running select before the table changes, so the next step() starts over and reads
    // the new row.
    m_statement->reset();
    // Delete, then insert, so the table always holds exactly one row. The values are bound in
    // field order.
    m_rowDelete->run();
    m_rowDelete->reset();
    m_rowInsert->bindAll(values);
    m_rowInsert->run();
    m_rowInsert->reset();
}

void DirectSelect::rewind()
{
    m_statement->reset();
}

void DirectSelect::finish()
{
    *m_statement = Statement();
}

bool DirectSelect::step()
{
    return m_statement->step();
}

int DirectSelect::columnCount() const
{
    return m_statement->columnCount();
}

QString DirectSelect::columnName(int column) const
{
    return m_statement->columnName(column);
}

QString DirectSelect::columnDeclType(int column) const
{
    return m_statement->columnDeclType(column);
}

qint64 DirectSelect::columnInt(int column) const
{
    // Reads the column from the handle as a 64-bit integer, letting the engine convert whatever
    // storage class the column holds.
    return sqlite3_column_int64(m_statement->handle(), column);
}

QVariant DirectSelect::column(int column) const
{
    return m_statement->column(column);
}

ScanValue DirectSelect::value(int column) const
{
    // A text in the result points into the current row and is valid only until the next step() or
    // reset.
    return readValue(sqlite3_column_value(m_statement->handle(), column));
}

std::optional<ScanValue> DirectSelect::constant(const QString& expression)
{
    try {
        // Uses a separate statement on the same connection, so the main prepared statement is left
        // alone. A rejection throws from prepare() and becomes nullopt.
        Statement st = m_connection->prepare(u"SELECT "_s + expression);
        if (!st.step()) return std::nullopt;
        ScanValue v = readValue(sqlite3_column_value(st.handle(), 0));
        // `st` is destroyed on return, so its text pointer would dangle. `bytes` still gives the
        // text's length.
        v.text = nullptr;
        return v;
    } catch (const StoreError&) {
        return std::nullopt;
    }
}

bool DirectSelect::addFunction(const QString& name, int arguments, Function function)
{
    auto f = std::make_unique<RegisteredFunction>();
    f->function = std::move(function);
    // A negative argument count gives an empty buffer.
    f->arguments.resize(size_t(std::max(arguments, 0)));
    const QByteArray utf8 = name.toUtf8();
    // The connection owns the function from here, even when it refuses it.
    const int rc = sqlite3_create_function_v2(m_connection->handle(), utf8.constData(), arguments,
        SQLITE_UTF8, f.release(), callFunction, nullptr, nullptr,
        [](void* p) { delete static_cast<RegisteredFunction*>(p); });
    // The callback object is already handed over; when the engine refuses it, its destructor
    // lambda frees the object.
    return rc == SQLITE_OK;
}

int DirectSelect::maxFunctionArguments() const
{
    // A limit of -1 only asks for the current value and leaves it unchanged.
    return sqlite3_limit(m_connection->handle(), SQLITE_LIMIT_FUNCTION_ARG, -1);
}

DirectSelect::Batch::Batch(DirectSelect& select)
    : m_select(select)
{
    // The transaction opens on construction and covers every write on the connection until
    // commit() or destruction.
    m_select.m_connection->exec(u"BEGIN"_s);
}

DirectSelect::Batch::~Batch()
{
    // After a successful commit() there is nothing to undo. Otherwise the destructor rolls back
    // and swallows errors, because it must not throw.
    if (m_done) return;
    try {
        m_select.m_connection->exec(u"ROLLBACK"_s);
    } catch (const StoreError&) {
    }
}

void DirectSelect::Batch::commit()
{
    m_select.m_connection->exec(u"COMMIT"_s);
    // The flag is set only after COMMIT succeeds, so a failed commit still ends in a rollback.
    m_done = true;
}

bool DirectSelect::prepare(const QString& text)
{
    finish();
    bool foreign = false;
    QStringList toAttach;
    QHash<QString, QString> pathOf;
    // Resolution order: held or kept in-memory tables, then files already attached (keyed by
    // lower-case absolute path), then a new name d<N> with N equal to the attached count plus one.
    // For example, with two files attached the next one is d3. New names go into m_attached at
    // once, so a file named twice in one statement gets one schema.
    const SqlTranslation t = translateSql(text, [&](const QString& file) -> QString {
        const auto mapped = m_mapped.constFind(sqlTableKey(file));
        if (mapped != m_mapped.constEnd()) return mapped.value();
        const QString path = resolveTablePath(file);
        const QString key = QFileInfo(path).absoluteFilePath().toLower();
        auto it = m_attached.constFind(key);
        if (it != m_attached.constEnd()) return it.value();
        const QString schema = u"d%1"_s.arg(m_attached.size() + 1);
        m_attached.insert(key, schema);
        toAttach.append(key);
        pathOf.insert(key, path);
        return schema;
    });
    if (t.kind != SqlStatementKind::Select) return false;
    for (const QString& key : std::as_const(toAttach)) {
        const QString path = pathOf.value(key);
        // A single new file that is missing or not in the native format makes the whole statement
        // foreign.
        if (!QFileInfo::exists(path) || formatOf(path) != TableFormat::Native) foreign = true;
    }
    if (foreign) {
        // Withdraws the names reserved during translation so the numbering can reuse them.
        for (const QString& key : std::as_const(toAttach))
            m_attached.remove(key);
        return false;
    }
    for (const QString& key : std::as_const(toAttach)) {
        // The path is bound as a parameter, so its text needs no quoting inside the SQL.
        Statement attach = m_connection->prepare(u"ATTACH ? AS "_s + sqlIdentifier(m_attached.value(key)));
        attach.bind(1, pathOf.value(key));
        attach.run();
    }
    *m_statement = m_connection->prepare(t.sql);
    return true;
}

namespace {
// A file-wide counter gives each KeptRows a distinct temp table (kept1, kept2, …) across every
// DirectSelect.
int keptTables = 0;
}

KeptRows::KeptRows(DirectSelect& select, const QStringList& declared)
    : m_select(select)
    , m_table(u"\"temp\".\"kept%1\""_s.arg(++keptTables))
{
    // One ValueGuess per kept column. A declared type that parseSqlType reads fixes the column's
    // type and size; any other type leaves the type to the values.
    m_guesses.resize(size_t(declared.size()));
    for (qsizetype i = 0; i < declared.size(); ++i) {
        ValueGuess& g = m_guesses[size_t(i)];
        g.declared = parseSqlType(declared[i], &g.def.type, &g.def.size);
    }
}

KeptRows::~KeptRows()
{
    // Nothing exists to drop until create() has run. keepAs() drops the table itself and clears
    // m_insert, so the destructor skips it then.
    if (!m_insert) return;
    m_insert.reset();
    try {
        m_select.m_connection->exec(u"DROP TABLE "_s + m_table);
    } catch (const StoreError&) {
    }
}

// Most tests keep nothing: their table is made with the first row.
void KeptRows::create()
{
    // Columns c0, c1, … are left untyped, so each value keeps its storage class. Two columns give
    // "(c0,c1)" and "VALUES (?,?)".
    QString create = u"CREATE TABLE "_s + m_table + u" ("_s;
    QString marks;
    for (size_t i = 0; i < m_guesses.size(); ++i) {
        if (i) create += u',', marks += u',';
        create += u"c%1"_s.arg(i);
        marks += u'?';
    }
    m_select.m_connection->exec(create + u')');
    m_insert = std::make_unique<Statement>(
        m_select.m_connection->prepare(u"INSERT INTO "_s + m_table + u" VALUES ("_s + marks + u')'));
}

void ValueGuess::see(const ScanValue& v)
{
    switch (v.type) {
    case SQLITE_INTEGER: {
        const qint64 n = v.i;
        // The first integer seeds both bounds, so the zeros that start them never count as values
        // seen.
        if (!sawInt) minInt = maxInt = n;
        minInt = std::min(minInt, n);
        maxInt = std::max(maxInt, n);
        sawInt = true;
        break;
    }
    case SQLITE_FLOAT:
        sawReal = true;
        break;
    case SQLITE_TEXT: {
        sawText = true;
        // Empty text becomes null on the way; UTF-8 is never shorter than GBK.
        const int bytes = v.bytes;
        // Texts that are empty or longer than 255 bytes are flagged. Blobs fall to `default` and
        // set sawOther.
        if (bytes == 0 || bytes > 255) tooLong = true;
        break;
    }
    case SQLITE_NULL:
        break;
    default:
        sawOther = true;
        break;
    }
}

bool ValueGuess::intsFit() const
{
    // When no integer was seen, both bounds stay 0, which fits.
    return minInt >= std::numeric_limits<qint32>::min() && maxInt <= std::numeric_limits<qint32>::max();
}

FieldType ValueGuess::type() const
{
    // Precedence: declared type, then any text, then any real, then integers that fit 32 bits,
    // else Float. For example, integers 1 and 3000000000 give Float, and a column of only nulls
    // also gives Float.
    if (declared) return def.type;
    if (sawText) return FieldType::Text;
    if (sawReal) return FieldType::Float;
    if (sawInt && intsFit()) return FieldType::Integer;
    return FieldType::Float;
}

void KeptRows::add(const std::vector<int>& columns)
{
    // The table is made on the first kept row.
    if (!m_insert) create();
    sqlite3_stmt* statement = m_select.m_statement->handle();
    for (size_t i = 0; i < columns.size(); ++i) {
        // Kept column i comes from result column columns[i], so `columns` must have as many
        // entries as `declared` had.
        sqlite3_value* v = sqlite3_column_value(statement, columns[i]);
        sqlite3_bind_value(m_insert->handle(), int(i) + 1, v);
        m_guesses[i].see(readValue(v));
    }
    m_insert->run();
    m_insert->reset();
    ++m_count;
    // Clears the cached fields so guessedFields() accounts for this row too.
    m_fields.clear();
}

// As a query settles the type of an answer column.
const QList<FieldDef>& KeptRows::guessedFields() const
{
    // Computed once and cached until the next add(). With no columns the list stays empty.
    if (!m_fields.isEmpty() || m_guesses.empty()) return m_fields;
    for (const ValueGuess& g : m_guesses) {
        FieldDef def = g.def;
        def.type = g.type();
        m_fields.append(def);
    }
    return m_fields;
}

std::vector<QVariantList> KeptRows::rows() const
{
    std::vector<QVariantList> out;
    if (m_count == 0) return out;
    const QList<FieldDef>& fields = guessedFields();
    out.reserve(size_t(m_count));
    // Ordering by rowid returns the rows in the order add() kept them. Each value is then read as
    // its column's guessed type.
    Statement select = m_select.m_connection->prepare(u"SELECT * FROM "_s + m_table + u" ORDER BY rowid"_s);
    while (select.step()) {
        QVariantList row;
        row.reserve(fields.size());
        for (qsizetype i = 0; i < fields.size(); ++i)
            row.append(select.column(int(i), fields[i].type));
        out.push_back(std::move(row));
    }
    return out;
}

void KeptRows::keepAs(const QString& fileName, const TableSchema& schema)
{
    // Creating the table even when no row was kept lets an empty answer still become a table.
    if (!m_insert) create();
    m_insert.reset();
    Connection& connection = *m_select.m_connection;
    const QString name = u"mem%1"_s.arg(++m_select.m_memoryTables);
    connection.exec(u"ATTACH ':memory:' AS "_s + sqlIdentifier(name));
    // Unlike holdRow(), the schema's indexes are created too.
    for (const QString& sql : native::createStatements(schema, name))
        connection.exec(sql);
    // The copy puts the temp table's columns into the schema's fields by position, in kept order.
    connection.exec(u"INSERT INTO "_s + sqlIdentifier(name) + u'.'
        + sqlIdentifier(QString::fromLatin1(native::kTable)) + u" SELECT * FROM "_s + m_table
        + u" ORDER BY rowid"_s);
    // With the temp table dropped and m_insert cleared, a later add() would create the temp table
    // afresh.
    connection.exec(u"DROP TABLE "_s + m_table);
    m_select.m_mapped.insert(sqlTableKey(fileName), name);
}

} // namespace store

/*
 * Gathers rows in a private scratch database. addRow binds each row to one prepared INSERT inside
 * a transaction begun on the first row. open() commits it, drops the statement and lists the table
 * through the dataset. clearRows closes the buffer, discards every row and prepares the INSERT
 * again for the next lot.
 */
#include "RowBuffer.h"

#include "SqlTranslator.h"
#include "detail/Connection.h"

using namespace Qt::StringLiterals;

namespace store {

RowBuffer::RowBuffer(const QList<FieldDef>& fields, const QString& displayName, QObject* parent)
    : Dataset(parent)
    , m_connection(Connection::scratch())
    , m_fieldList(fields)
    , m_displayName(displayName.isEmpty() ? u"校验结果缓冲"_s : displayName)
{
    // Untyped columns keep every value with the storage class it was bound with.
    QString create = u"CREATE TABLE \"main\".\"rows\" ("_s;
    QString marks;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i) create += u',', marks += u',';
        create += sqlIdentifier(fields[i].name);
        marks += u'?';
    }
    create += u')';
    m_connection->exec(u"PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF;"_s);
    m_connection->exec(create);
    m_insertSql = u"INSERT INTO \"main\".\"rows\" VALUES ("_s + marks + u')';
    m_insert = std::make_unique<Statement>(m_connection->prepare(m_insertSql));
}

RowBuffer::~RowBuffer()
{
    m_insert.reset();
    if (m_inTransaction && m_connection) m_connection->exec(u"ROLLBACK"_s);
}

void RowBuffer::addRow(const QVariantList& values)
{
    if (isOpen()) throw StoreError(u"内部错误: 缓冲的记录已经打开"_s);
    if (!m_inTransaction) {
        m_connection->exec(u"BEGIN"_s);
        m_inTransaction = true;
    }
    for (int i = 0; i < m_fieldList.size(); ++i)
        m_insert->bind(i + 1, i < values.size() ? values[i] : QVariant());
    m_insert->run();
    m_insert->reset();
    ++m_pending;
}

void RowBuffer::open()
{
    if (isOpen()) return;
    // The INSERT is finalized before the commit and is not prepared again until clearRows;
    // addRow's open check keeps it from using the released statement.
    m_insert.reset();
    if (m_inTransaction) {
        m_connection->exec(u"COMMIT"_s);
        m_inTransaction = false;
    }
    attach(m_connection, u"\"main\".\"rows\""_s, m_fieldList);
    openRows();
}

QString RowBuffer::displayName() const
{
    return m_displayName;
}

void RowBuffer::clearRows()
{
    close();
    m_insert.reset();
    if (m_inTransaction) {
        m_connection->exec(u"ROLLBACK"_s);
        m_inTransaction = false;
    }
    // Rows committed by an earlier open() are deleted too, not only the uncommitted ones rolled
    // back above.
    m_connection->exec(u"DELETE FROM \"main\".\"rows\""_s);
    m_insert = std::make_unique<Statement>(m_connection->prepare(m_insertSql));
    m_pending = 0;
}

} // namespace store

#pragma once

#include "Dataset.h"

namespace store {

class Statement;

// Rows gathered in memory, offered as a read-only dataset so that a table can take them
// with one batch append (one transaction) instead of one durable post per row.
class RowBuffer : public Dataset
{
    Q_OBJECT

public:
    // `displayName` names the rows in the messages of a failed append.
    explicit RowBuffer(
        const QList<FieldDef>& fields, const QString& displayName = QString(), QObject* parent = nullptr);
    ~RowBuffer() override;

    // Values by position, bound as they are; only before open().
    void addRow(const QVariantList& values);
    int pendingRows() const { return m_pending; }
    // Closes the rows and lets them go, so that the buffer takes a next lot.
    void clearRows();

    void open() override;
    QString displayName() const override;

private:
    std::shared_ptr<Connection> m_connection;
    std::unique_ptr<Statement> m_insert;
    QList<FieldDef> m_fieldList;
    QString m_displayName;
    QString m_insertSql;
    int m_pending = 0;
    bool m_inTransaction = false;
};

} // namespace store

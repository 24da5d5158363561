#pragma once

#include "../Dataset.h"
#include "Connection.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace store::detail {

// The engine's side of a dataset: where its rows live, the row map of the view, the
// statements and caches that fetch rows, and the slots of a bulk edit.
struct DatasetPrivate
{
    std::shared_ptr<Connection> m_connection;
    QString m_table;

    std::vector<qint64> m_rows;
    bool m_rowsValid = false;
    Dataset::View m_view;
    QString m_orderKeySql;

    QVariantList m_current; // values of the current stored row
    qint64 m_currentRowid = 0;
    bool m_currentValid = false;
    // Bulk edits: which values are still where they came from (empty: all in m_buffer).
    std::vector<Dataset::Slot> m_slots;
    std::vector<int> m_sourceColumn; // per field: the scan column of a Source slot
    sqlite3_stmt* m_sourceStmt = nullptr;
    std::unique_ptr<Statement> m_bulkFetch; // the edited row's stored values, stepped
    qint64 m_bulkRowid = 0; // the row being edited in bulk

    int m_cacheRow = -1;
    QString m_fetchSql;
    QString m_bulkFetchSql; // the same row for a bulk edit (rowid=?1)
    QVariantList m_cache;
};

} // namespace store::detail

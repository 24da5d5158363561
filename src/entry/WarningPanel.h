#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QListWidget;
class RowCheck;

namespace store {
class Table;
} // namespace store

// The "警告" rules a row breaks, listed right after the row is stored, as soft errors:
// the store goes through, the list stays until the next store (or the next opening) and
// needs no click to go away; a click on a warning asks for its field. Hidden while the
// last stored row breaks none.
class WarningPanel : public QWidget
{
    Q_OBJECT

public:
    explicit WarningPanel(QWidget* parent = nullptr);
    ~WarningPanel() override;

    // Rows stored in `table` are tested with the "警告" rules of `ruleTable`. A rule table
    // that cannot be read gives no warnings: the opening has reported it already.
    void watch(const store::Table& table, const QString& ruleTable);
    // Forgets every table and empties the list (before the tables close).
    void clear();
    // `table` has just stored its current row.
    void rowStored(const store::Table& table);

    QListWidget* list() const { return m_list; }

Q_SIGNALS:
    void fieldChosen(const store::Table* table, const QString& field);

private:
    QLabel* m_caption = nullptr;
    QListWidget* m_list = nullptr;
    QHash<const store::Table*, std::shared_ptr<RowCheck>> m_checks;
    const store::Table* m_shown = nullptr;
};

/*
 * Lists the warnings of the row just stored. Each watched table is mapped by its address to a
 * RowCheck built from a rule table. When rowStored is called, that table's check runs, and each
 * failure becomes a list item carrying its field name. The panel shows only while there is at
 * least one warning. A click emits fieldChosen with the table last shown and the item's field.
 * clear drops every check and must come before the tables it refers to are closed.
 */
#include "WarningPanel.h"

#include "check/RowCheck.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Each item keeps its field name under this role so that a click can read it back.
constexpr int fieldRole = Qt::UserRole;
// The cap on list height in rows. Any further warnings are reached by scrolling.
constexpr int visibleLines = 4;
} // namespace

WarningPanel::WarningPanel(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    m_caption = new QLabel(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(u"WarningList"_s);
    m_list->setFocusPolicy(Qt::NoFocus); // keying goes on in the form
    layout->addWidget(m_caption);
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The check on m_shown means that after clear resets it, a click emits nothing.
        if (m_shown) Q_EMIT fieldChosen(m_shown, item->data(fieldRole).toString());
    });
    hide();
}

WarningPanel::~WarningPanel() = default;

void WarningPanel::watch(const store::Table& table, const QString& ruleTable)
{
    // An empty rule-table name leaves the table unwatched, and rowStored then returns at once for
    // it.
    if (ruleTable.isEmpty()) return;
    try {
        // Keyed by the table's address, so a second watch of the same table replaces its check. If
        // the RowCheck cannot be built, the StoreError is swallowed and the table stays unwatched.
        m_checks.insert(&table, std::make_shared<RowCheck>(ruleTable, table.schema()));
    } catch (const store::StoreError&) {
    }
}

void WarningPanel::clear()
{
    m_checks.clear();
    m_shown = nullptr;
    m_list->clear();
    hide();
}

void WarningPanel::rowStored(const store::Table& table)
{
    // For an unwatched table this yields a null pointer, and the list keeps whatever it last
    // showed.
    const auto check = m_checks.value(&table);
    if (!check) return;
    QList<RowCheck::Failure> failures;
    try {
        // If the test throws, `failures` stays empty, so the panel is shown empty for this table
        // and then hidden.
        failures = check->test(table);
    } catch (const store::StoreError&) {
        // A warning that cannot be worked out never stands in the way of keying.
    }
    m_list->clear();
    // Recorded even when there are no failures, so a later click always refers to the latest
    // stored table.
    m_shown = &table;
    for (const RowCheck::Failure& f : std::as_const(failures)) {
        auto* item = new QListWidgetItem(f.message + u"（"_s + f.field + u"）"_s, m_list);
        item->setData(fieldRole, f.field);
        item->setToolTip(u"单击转到 %1"_s.arg(f.field));
    }
    // As many lines as there are warnings, up to a few; the form keeps the rest.
    if (!failures.isEmpty()) {
        const int lines = std::min(int(failures.size()), visibleLines);
        // Example: with 6 failures the height uses 4 rows. A row hint of 18 and a frame of 1 then
        // give 18×4 + 2 + 2 = 76 pixels. Row 0 exists because the list is not empty here.
        m_list->setFixedHeight(m_list->sizeHintForRow(0) * lines + 2 * m_list->frameWidth() + 2);
    }
    m_caption->setText(
        u"刚存盘的记录有 %1 条警告（不影响存盘，单击一条转到其字段）："_s.arg(failures.size()));
    // The caption is set even when there are no warnings, but the panel is then hidden.
    setVisible(!failures.isEmpty());
}

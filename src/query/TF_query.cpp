/*
 * A modeless window builds SELECT statements over the current report kind's tables from the
 * fields, tables and conditions ticked or listed on its first page. choices gathers the controls
 * into a QueryChoices, QueryStatementBuilder turns them into a statement, and run opens it in
 * Query1. answerShown then gives the grid's columns their dictionary captions, and chartChoices
 * and drawChart offer the answer's sums to a bar chart on the third page. Activation rebuilds the
 * lists whenever ReportKind differs from the kind they were built for. Each kind's condition
 * controls are set aside in m_keptConditions and brought back when the window serves that kind
 * again.
 */
#include "TF_query.h"

#include "BarChartView.h"
#include "ExportResult.h"
#include "GridColumns.h"
#include "TF_query_print.h"
#include "widgets/AppState.h"
#include "widgets/DataSource.h"
#include "widgets/DbGrid.h"
#include "widgets/LocateDialogs.h"
#include "widgets/RadioGroup.h"
#include "widgets/Services.h"
#include "widgets/SharedComponents.h"
#include "widgets/WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TF_query* F_query = nullptr;

namespace {

// A condition item carries its table under this role beside its text. conditionItem writes it and
// conditionsOf reads it back, so a condition keeps its table when it is stored and restored.
constexpr int TableRole = Qt::UserRole; // a condition's table reference

// Double-clicking one of these in ListBox4 appends its text and a space to Edit1. The last entry
// is a pattern the user edits in place.
const QStringList operators = { u"+"_s, u"-"_s, u"*"_s, u"/"_s, u"="_s, u">="_s, u"<="_s, u"<"_s, u">"_s,
    u"<>"_s, u"like '%匹配字符%'"_s };

QPushButton* button(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

QListWidget* list(QWidget* parent, const QString& name)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(name);
    return l;
}

void addChecked(QListWidget* list, const QString& text)
{
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

// The result holds row indexes, not texts. buildLists fills each check list in dictionary order,
// so the row number names the same entry in the matching list of m_fields.
QList<int> tickedRows(const QListWidget* list)
{
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) rows.append(i);
    return rows;
}

QList<QueryCondition> conditionsOf(const QListWidget* group)
{
    QList<QueryCondition> out;
    for (int i = 0; i < group->count(); ++i)
        out.append({ group->item(i)->text(), group->item(i)->data(TableRole).toString() });
    return out;
}

QListWidgetItem* conditionItem(const QueryCondition& condition)
{
    auto* item = new QListWidgetItem(condition.text);
    item->setData(TableRole, condition.table);
    return item;
}

// Selects the entry now at `row`, or the last one; focus goes to the list.
void selectAfterDelete(QListWidget* list, int row)
{
    // Example: three entries, row 2 deleted, two left: min(2, 1) selects row 1, the new last
    // entry. If the list is now empty, nothing is selected, but focus still moves to it.
    if (list->count() > 0) list->setCurrentRow(std::min(row, list->count() - 1));
    list->setFocus();
}

// box always gives the group a QVBoxLayout: the content sits on top, and the buttons, if any, form
// one row below it.
QGroupBox* box(QWidget* parent, const QString& title, QWidget* content, const QList<QPushButton*>& buttons)
{
    auto* g = new QGroupBox(title, parent);
    auto* v = new QVBoxLayout(g);
    v->addWidget(content);
    if (!buttons.isEmpty()) {
        auto* h = new QHBoxLayout;
        for (QPushButton* b : buttons)
            h->addWidget(b);
        v->addLayout(h);
    }
    return g;
}

} // namespace

TF_query::TF_query(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(u"F_query"_s);
    setWindowTitle(u"查询统计"_s);
    buildLayout();
}

TF_query::~TF_query()
{
    // Query1 is a member and DataSource1 is a child object, so Query1 is destroyed first.
    // Detaching here keeps the data source from pointing at it.
    DataSource1->setDataSet(nullptr);
}

void TF_query::buildLayout()
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(u"PageControl1"_s);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(PageControl1);

    // --- page 1 ---------------------------------------------------------------------------
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(u"TabSheet1"_s);
    PageControl1->addTab(TabSheet1, u"选择查询统计条件"_s);
    auto* grid = new QGridLayout(TabSheet1);

    Edit1 = new QLineEdit(TabSheet1);
    Edit1->setObjectName(u"Edit1"_s);
    Edit2 = new QLineEdit(TabSheet1);
    Edit2->setObjectName(u"Edit2"_s);
    auto* expression = new QGroupBox(u"条件表达式"_s, TabSheet1);
    auto* eh = new QHBoxLayout(expression);
    eh->addWidget(Edit1, 3);
    auto* tableBox = new QVBoxLayout;
    tableBox->addWidget(new QLabel(u"数据库"_s, expression));
    tableBox->addWidget(Edit2);
    eh->addLayout(tableBox, 1);
    grid->addWidget(expression, 0, 0, 1, 4);

    ListBox2 = list(TabSheet1, u"ListBox2"_s);
    ListBox3 = list(TabSheet1, u"ListBox3"_s);
    Button1 = button(TabSheet1, u"Button1"_s, u"增加"_s);
    Button2 = button(TabSheet1, u"Button2"_s, u"删除"_s);
    Button3 = button(TabSheet1, u"Button3"_s, u"增加"_s);
    Button4 = button(TabSheet1, u"Button4"_s, u"删除"_s);
    RadioGroup2 = new RadioGroup(TabSheet1);
    RadioGroup2->setObjectName(u"RadioGroup2"_s);
    // Index 1 (或) makes choices set combineWithOr; index 0 (与) leaves it false.
    RadioGroup2->setItems({ u"与"_s, u"或"_s });
    RadioGroup2->setItemIndex(0);
    grid->addWidget(box(TabSheet1, u"条件与"_s, ListBox2, { Button1, Button2 }), 1, 0, 1, 2);
    grid->addWidget(RadioGroup2, 1, 2);
    grid->addWidget(box(TabSheet1, u"条件或"_s, ListBox3, { Button3, Button4 }), 1, 3);

    ListBox1 = list(TabSheet1, u"ListBox1"_s);
    RadioGroup1 = new RadioGroup(TabSheet1);
    RadioGroup1->setObjectName(u"RadioGroup1"_s);
    RadioGroup1->setItems({ u"字段名"_s, u"字段值"_s });
    // Switching to index 1 turns ListBox1 from field names to one field's values; RadioGroup1Click
    // does the change.
    RadioGroup1->setItemIndex(0);
    GroupBox1 = new QGroupBox(u"字段名"_s, TabSheet1);
    GroupBox1->setObjectName(u"GroupBox1"_s);
    auto* fieldBox = new QHBoxLayout(GroupBox1);
    fieldBox->addWidget(ListBox1, 1);
    fieldBox->addWidget(RadioGroup1, 0, Qt::AlignTop);
    ListBox4 = list(TabSheet1, u"ListBox4"_s);
    ListBox4->addItems(operators);
    CheckListBox4 = list(TabSheet1, u"CheckListBox4"_s);
    grid->addWidget(GroupBox1, 2, 0, 1, 2);
    grid->addWidget(box(TabSheet1, u"运算符"_s, ListBox4, {}), 2, 2);
    grid->addWidget(box(TabSheet1, u"选择数据库"_s, CheckListBox4, {}), 2, 3);

    CheckListBox1 = list(TabSheet1, u"CheckListBox1"_s);
    CheckListBox5 = list(TabSheet1, u"CheckListBox5"_s);
    CheckListBox2 = list(TabSheet1, u"CheckListBox2"_s);
    CheckListBox3 = list(TabSheet1, u"CheckListBox3"_s);
    Button5 = button(TabSheet1, u"Button5"_s, u"全部选中"_s);
    Button6 = button(TabSheet1, u"Button6"_s, u"全部取消"_s);
    Button7 = button(TabSheet1, u"Button7"_s, u"设置排序字段"_s);
    Button8 = button(TabSheet1, u"Button8"_s, u"删除"_s);
    Button9 = button(TabSheet1, u"Button9"_s, u"全部选中"_s);
    Button10 = button(TabSheet1, u"Button10"_s, u"全部取消"_s);
    Button11 = button(TabSheet1, u"Button11"_s, u"全部取消"_s);
    QGroupBox* selectable = box(TabSheet1, u"选择查询字段"_s, CheckListBox1, { Button5, Button6 });
    // The cast holds because box builds a QVBoxLayout. Button7 goes under the select-all row.
    static_cast<QVBoxLayout*>(selectable->layout())->addWidget(Button7);
    grid->addWidget(selectable, 3, 0);
    grid->addWidget(box(TabSheet1, u"升序排序(打\"√\"降序)"_s, CheckListBox5, { Button8 }), 3, 1);
    grid->addWidget(box(TabSheet1, u"选择统计字段"_s, CheckListBox2, { Button9, Button10 }), 3, 2);
    grid->addWidget(box(TabSheet1, u"选择统计分类字段"_s, CheckListBox3, { Button11 }), 3, 3);
    ListBox2->setMaximumHeight(90);
    ListBox3->setMaximumHeight(90);
    grid->setRowStretch(2, 2);
    grid->setRowStretch(3, 3);

    Button12 = button(TabSheet1, u"Button12"_s, u"进行查询"_s);
    Button13 = button(TabSheet1, u"Button13"_s, u"进行统计"_s);
    Button14 = button(TabSheet1, u"Button14"_s, u"返回"_s);
    auto* runs = new QHBoxLayout;
    runs->addStretch();
    runs->addWidget(Button12);
    runs->addWidget(Button13);
    runs->addWidget(Button14);
    grid->addLayout(runs, 4, 0, 1, 4);

    // --- page 2 ---------------------------------------------------------------------------
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(u"TabSheet2"_s);
    PageControl1->addTab(TabSheet2, u"查询统计结果"_s);
    auto* v = new QVBoxLayout(TabSheet2);
    DataSource1 = new DataSource(this);
    DataSource1->setObjectName(u"DataSource1"_s);
    DataSource1->setDataSet(&Query1);
    DBGrid1 = new DbGrid(TabSheet2);
    DBGrid1->setObjectName(u"DBGrid1"_s);
    DBGrid1->setDataSource(DataSource1);
    DBGrid1->setReadOnly(true);
    Memo1 = new QPlainTextEdit(TabSheet2);
    Memo1->setObjectName(u"Memo1"_s);
    auto* split = new QSplitter(Qt::Vertical, TabSheet2);
    split->addWidget(DBGrid1);
    split->addWidget(Memo1);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    v->addWidget(split);
    Button15 = button(TabSheet2, u"Button15"_s, u"直接输入SQL语句操作数据库"_s);
    Button16 = button(TabSheet2, u"Button16"_s, u"行列交换"_s);
    Button17 = button(TabSheet2, u"Button17"_s, u"打印"_s);
    Button18 = button(TabSheet2, u"Button18"_s, u"存盘"_s);
    Button19 = button(TabSheet2, u"Button19"_s, u"返回"_s);
    // These two stay off until answerShown has an answer to exchange or save.
    Button16->setEnabled(false);
    Button18->setEnabled(false);
    auto* h = new QHBoxLayout;
    for (QPushButton* b : { Button15, Button16, Button17, Button18, Button19 })
        h->addWidget(b);
    v->addLayout(h);

    // --- page 3 ---------------------------------------------------------------------------
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(u"TabSheet3"_s);
    PageControl1->addTab(TabSheet3, u"统计图"_s);
    // Tab 2 is the chart page. chartChoices enables it only when the answer has chartable columns
    // and at least one row.
    PageControl1->setTabEnabled(2, false);
    auto* chartPage = new QVBoxLayout(TabSheet3);
    ComboBox1 = new QComboBox(TabSheet3);
    ComboBox1->setObjectName(u"ComboBox1"_s);
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    Button20 = button(TabSheet3, u"Button20"_s, u"打印"_s);
    Button21 = button(TabSheet3, u"Button21"_s, u"返回"_s);
    auto* chartBar = new QHBoxLayout;
    chartBar->addWidget(new QLabel(u"统计字段"_s, TabSheet3));
    chartBar->addWidget(ComboBox1);
    chartBar->addStretch();
    chartBar->addWidget(Button20);
    chartBar->addWidget(Button21);
    chartPage->addLayout(chartBar);
    Chart1 = new BarChartView(TabSheet3);
    Chart1->setObjectName(u"Chart1"_s);
    chartPage->addWidget(Chart1, 1);

    // --- events ---------------------------------------------------------------------------
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { AddCondition(ListBox2); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { DeleteCondition(ListBox2); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { guarded([this] { AddCondition(ListBox3); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { guarded([this] { DeleteCondition(ListBox3); }); });
    for (QListWidget* group : { ListBox2, ListBox3 }) {
        // Clicking a condition copies only its text to Edit1. Edit2 keeps whatever table it holds.
        connect(group, &QListWidget::itemClicked, this, [this, group](QListWidgetItem* item) {
            Edit1->setText(item->text());
            group->setToolTip(item->text());
        });
    }
    connect(ListBox1, &QListWidget::itemClicked, this, guard(this, &TF_query::ListBox1Click));
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, guard(this, &TF_query::ListBox1DblClick));
    connect(RadioGroup1, &RadioGroup::clicked, this, guard(this, &TF_query::RadioGroup1Click));
    connect(ListBox4, &QListWidget::itemDoubleClicked, this, guard(this, &TF_query::ListBox4DblClick));
    connect(Button5, &QPushButton::clicked, this, [this] { tickAll(CheckListBox1, true); });
    connect(Button6, &QPushButton::clicked, this, [this] { tickAll(CheckListBox1, false); });
    connect(Button7, &QPushButton::clicked, this, guard(this, &TF_query::Button7Click));
    connect(Button8, &QPushButton::clicked, this, guard(this, &TF_query::Button8Click));
    connect(Button9, &QPushButton::clicked, this, [this] { tickAll(CheckListBox2, true); });
    connect(Button10, &QPushButton::clicked, this, [this] { tickAll(CheckListBox2, false); });
    connect(Button11, &QPushButton::clicked, this, [this] { tickAll(CheckListBox3, false); });
    for (QListWidget* ticked :
        { CheckListBox1, CheckListBox2, CheckListBox3, CheckListBox4, CheckListBox5 }) {
        // toggle acts on the list's current item, which the double-click has just made current.
        connect(ticked, &QListWidget::itemDoubleClicked, this, [ticked] { toggle(ticked); });
        connect(ticked, &QListWidget::itemClicked, this,
            [ticked](QListWidgetItem* item) { ticked->setToolTip(item->text()); });
    }
    connect(Button12, &QPushButton::clicked, this, guard(this, &TF_query::Button12Click));
    connect(Button13, &QPushButton::clicked, this, guard(this, &TF_query::Button13Click));
    connect(Button14, &QPushButton::clicked, this, &QWidget::close);
    connect(Button15, &QPushButton::clicked, this, guard(this, &TF_query::Button15Click));
    connect(Button16, &QPushButton::clicked, this, guard(this, &TF_query::Button16Click));
    connect(Button17, &QPushButton::clicked, this, guard(this, &TF_query::Button17Click));
    connect(Button18, &QPushButton::clicked, this, guard(this, &TF_query::Button18Click));
    connect(Button19, &QPushButton::clicked, this, &QWidget::close);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, guard(this, &TF_query::DBGrid1DblClick));
    connect(ComboBox1, &QComboBox::activated, this, guard(this, &TF_query::ComboBox1Change));
    // Every tab change calls drawChart. It draws only when the chart page is the one shown.
    connect(PageControl1, &QTabWidget::currentChanged, this, guard(this, &TF_query::drawChart));
    connect(Button20, &QPushButton::clicked, this, guard(this, &TF_query::Button20Click));
    connect(Button21, &QPushButton::clicked, this, &QWidget::close);

    resize(1000, 760);
}

bool TF_query::event(QEvent* event)
{
    // The base handling comes first. The activation work is added after it and does not change the
    // result returned.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate) guarded([this] { FormActivate(); });
    return handled;
}

void TF_query::FormActivate()
{
    // Each grid has its own font; whichever result window was activated last sets the width.
    GridCharWidth = float(QFontMetricsF(DBGrid1->font()).horizontalAdvance(u"    "_s) / 4);
    // m_builtFor starts at -1, so the first activation builds the lists for any kind but -1. Later
    // activations rebuild only after the report kind has changed.
    if (m_builtFor != ReportKind) buildLists();
}

void TF_query::buildLists()
{
    // On a screen narrower than 800 pixels the window is moved to the top-left corner.
    if (const QScreen* screen = this->screen(); screen && screen->geometry().width() < 800) move(0, 0);
    // Conditions name one kind's fields and tables: each kind keeps its own, and finds them
    // again when the window serves it once more.
    if (m_builtFor >= 0)
        m_keptConditions[m_builtFor] = { conditionsOf(ListBox2), conditionsOf(ListBox3), Edit1->text(),
            Edit2->text(), RadioGroup2->itemIndex() };
    // take removes the kind's stored entry, so while the kind is served the controls hold its only
    // copy. A kind never seen gets the defaults: empty groups and texts, and combiner 0 (与).
    const KeptConditions kept = m_keptConditions.take(ReportKind);
    for (const auto& [group, conditions] :
        { std::pair { ListBox2, kept.andGroup }, std::pair { ListBox3, kept.orGroup } }) {
        group->clear();
        for (const QueryCondition& c : conditions)
            group->addItem(conditionItem(c));
    }
    Edit1->setText(kept.expression);
    Edit2->setText(kept.table);
    RadioGroup2->setItemIndex(kept.combiner);
    m_builtFor = ReportKind;
    // choices hands this kind-specific condition to every statement built while the kind is
    // served.
    m_extraCondition = extraConditionFor(ReportKind);

    // A failure below leaves the lists empty for this kind, as a missing dictionary does.
    GroupBox1->setTitle(u"字段名"_s);
    m_valueMode = false;
    // Signals are blocked so that resetting the radio group to names does not run RadioGroup1Click
    // while the lists are being cleared.
    RadioGroup1->blockSignals(true);
    RadioGroup1->setItemIndex(0);
    RadioGroup1->blockSignals(false);
    m_fields = {};
    m_captions.clear();
    for (QListWidget* l :
        { ListBox1, CheckListBox1, CheckListBox2, CheckListBox3, CheckListBox4, CheckListBox5 })
        l->clear();
    Button13->setEnabled(false);

    // A failure in either read leaves the cleared state below unchanged, with Button13 off.
    const QueryCatalogEntry entry = QueryCatalogEntry::read(ReportKind);
    setWindowTitle(entry.caption);
    m_fields = QueryFields::read(entry.dictionary);
    // ListBox1, CheckListBox1 and m_captions are filled in the same order, so a row in any of them
    // indexes conditionFields. m_captions restores ListBox1 when it leaves value mode.
    for (const DictionaryField& f : m_fields.conditionFields) {
        ListBox1->addItem(f.caption);
        addChecked(CheckListBox1, f.caption);
        m_captions.append(f.caption);
    }
    for (const DictionaryField& f : m_fields.statisticsFields)
        addChecked(CheckListBox2, f.caption);
    for (const DictionaryField& f : m_fields.classificationFields)
        addChecked(CheckListBox3, f.caption);
    for (const QString& t : m_fields.tables)
        addChecked(CheckListBox4, t);
    if (ListBox1->count() > 0) ListBox1->setCurrentRow(0);
    // Totals can only be asked for when the dictionary names statistics fields.
    Button13->setEnabled(!m_fields.statisticsFields.isEmpty());
    PageControl1->setCurrentWidget(TabSheet1);
}

void TF_query::AddCondition(QListWidget* group)
{
    // An empty expression adds nothing; an empty table text is kept with the condition.
    if (Edit1->text().isEmpty()) return;
    group->addItem(conditionItem({ Edit1->text(), Edit2->text() }));
}

void TF_query::DeleteCondition(QListWidget* group)
{
    const int row = group->currentRow();
    if (row < 0) return;
    delete group->takeItem(row);
    selectAfterDelete(group, row);
}

void TF_query::ListBox1Click()
{
    const int row = ListBox1->currentRow();
    if (row < 0) return;
    // In value mode the rows are values, not fields, so Edit2 is left alone. The size check keeps
    // a row that has no field from indexing past the list.
    if (!m_valueMode && row < m_fields.conditionFields.size())
        Edit2->setText(m_fields.conditionFields[row].table);
    ListBox1->setToolTip(ListBox1->item(row)->text());
}

void TF_query::ListBox1DblClick()
{
    const int row = ListBox1->currentRow();
    if (row < 0) return;
    if (m_valueMode) {
        // A value is appended as it is listed. In name mode the field's name, not its caption, is
        // appended, and its table goes to Edit2. Example: Edit1 holds "A = " and a value "5" is
        // double-clicked, so Edit1 becomes "A = 5 ".
        Edit1->setText(Edit1->text() + ListBox1->item(row)->text() + u' ');
        return;
    }
    if (row >= m_fields.conditionFields.size()) return;
    const DictionaryField& f = m_fields.conditionFields[row];
    Edit1->setText(Edit1->text() + f.name + u' ');
    Edit2->setText(f.table);
}

void TF_query::RadioGroup1Click()
{
    // Clicking the choice already in force does nothing, because m_valueMode already matches it.
    const bool values = RadioGroup1->itemIndex() == 1;
    if (values == m_valueMode) return;
    if (values) {
        const int row = ListBox1->currentRow();
        if (row < 0 || row >= m_fields.conditionFields.size()) {
            // No field to list values of: stay with the names.
            RadioGroup1->blockSignals(true);
            RadioGroup1->setItemIndex(0);
            RadioGroup1->blockSignals(false);
            return;
        }
        // The field's row is remembered so that switching back to names selects that field again.
        m_rememberedField = row;
        m_valueMode = true;
        ListBox1->clear();
        GroupBox1->setTitle(u"字段值"_s);
        // The values come from fieldValues for the current field and the dictionary's join key.
        ListBox1->addItems(fieldValues(m_fields.conditionFields[row], m_fields.joinKey()));
    } else {
        m_valueMode = false;
        GroupBox1->setTitle(u"字段名"_s);
        ListBox1->clear();
        ListBox1->addItems(m_captions);
        // The remembered row is used only if it still falls within the restored caption list.
        if (m_rememberedField >= 0 && m_rememberedField < ListBox1->count())
            ListBox1->setCurrentRow(m_rememberedField);
    }
}

void TF_query::ListBox4DblClick()
{
    const int row = ListBox4->currentRow();
    if (row >= 0) Edit1->setText(Edit1->text() + ListBox4->item(row)->text() + u' ');
}

void TF_query::Button7Click()
{
    QListWidgetItem* item = CheckListBox1->currentItem();
    if (!item) return;
    // The field is also ticked for selection, then added to the sort list unticked, that is,
    // ascending. Pressing again adds the same field once more.
    item->setCheckState(Qt::Checked);
    addChecked(CheckListBox5, item->text());
}

void TF_query::Button8Click()
{
    if (CheckListBox5->count() == 0) return;
    // With no current row, the first entry is removed.
    const int row = std::max(CheckListBox5->currentRow(), 0);
    delete CheckListBox5->takeItem(row);
    selectAfterDelete(CheckListBox5, row);
}

void TF_query::toggle(QListWidget* list)
{
    if (QListWidgetItem* item = list->currentItem())
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void TF_query::tickAll(QListWidget* list, bool ticked)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

QueryChoices TF_query::choices() const
{
    QueryChoices c;
    // Each ticked row travels as an index into the matching dictionary list of m_fields.
    c.selectedFields = tickedRows(CheckListBox1);
    c.statisticsFields = tickedRows(CheckListBox2);
    c.classificationFields = tickedRows(CheckListBox3);
    c.tables = tickedRows(CheckListBox4);
    c.andGroup = conditionsOf(ListBox2);
    c.orGroup = conditionsOf(ListBox3);
    c.combineWithOr = RadioGroup2->itemIndex() == 1;
    // Sort entries go in list order, each as its caption text and whether it is ticked for
    // descending.
    for (int i = 0; i < CheckListBox5->count(); ++i)
        c.sort.append(
            { CheckListBox5->item(i)->text(), CheckListBox5->item(i)->checkState() == Qt::Checked });
    c.extraCondition = m_extraCondition;
    return c;
}

void TF_query::run(const QStringList& statement)
{
    Query1.setSql(statement); // closes the previous answer: a failing run leaves the grid empty
    chartChoices(); // and no chart
    // The statement reaches Memo1 before open, so a statement that fails to open can still be read
    // and edited there for Button15.
    Memo1->setPlainText(Query1.sqlText());
    Query1.open();
    // This is reached only if open returns.
    answerShown();
}

void TF_query::answerShown()
{
    // Columns the statement did not name in words (select *, typed SQL) take the
    // dictionary's captions.
    QStringList names;
    for (const store::FieldDef& f : Query1.fieldDefs())
        names.append(f.name);
    // A column whose heading equals its field name keeps the grid's own title. The loop stops at
    // the shorter of the grid's columns and the headings.
    const QStringList headings = m_fields.headings(names);
    for (int c = 0; c < DBGrid1->columnCount() && c < headings.size(); ++c)
        if (headings[c] != names[c]) DBGrid1->setColumnTitle(c, headings[c]);
    Button16->setEnabled(true);
    Button18->setEnabled(true);
    // This runs after the retitling, so the combo box lists the sums by their new titles.
    chartChoices();
    PageControl1->setCurrentWidget(TabSheet2);
}

void TF_query::chartChoices()
{
    // A closed query gives an empty ChartColumns. m_classes is -1 for every run except a
    // statistics run.
    m_chartColumns = Query1.isOpen() ? ChartColumns::of(Query1, m_classes) : ChartColumns();
    ComboBox1->clear();
    for (int c : m_chartColumns.values)
        ComboBox1->addItem(DBGrid1->columnTitle(c), c);
    // The same sum stays chosen from one run to the next.
    ComboBox1->setCurrentIndex(std::max(0, ComboBox1->findText(m_chartSum)));
    PageControl1->setTabEnabled(2, !m_chartColumns.isEmpty() && Query1.recordCount() > 0);
    drawChart();
}

void TF_query::drawChart()
{
    // With nothing to chart, the picture is cleared even when its page is not shown.
    if (m_chartColumns.isEmpty() || ComboBox1->currentIndex() < 0) {
        Chart1->setChart({});
        return;
    }
    // Drawn when looked at: a long list answer need not be charted on its way to the grid.
    if (PageControl1->currentWidget() != TabSheet3) return;
    QStringList captions;
    for (int c = 0; c < DBGrid1->columnCount(); ++c)
        captions.append(DBGrid1->columnTitle(c));
    Chart1->setChart(
        BarChart::fromAnswer(Query1, m_chartColumns, ComboBox1->currentData().toInt(), captions));
}

void TF_query::ComboBox1Change()
{
    // The sum is remembered by its title. If the title is later renamed, chartChoices no longer
    // finds it and falls back to the first sum.
    m_chartSum = ComboBox1->currentText();
    drawChart();
}

void TF_query::Button12Click()
{
    const QueryChoices c = choices();
    // A plain query has no classification columns, so -1 tells ChartColumns::of so.
    m_classes = -1;
    run(QueryStatementBuilder(m_fields, c).queryStatement());
}

void TF_query::Button13Click()
{
    const QueryChoices c = choices();
    const QStringList statement = QueryStatementBuilder(m_fields, c).statisticsStatement();
    if (statement.isEmpty()) {
        // Nothing to total: say so, and leave the user where the fields are ticked.
        Query1.clearSql();
        chartChoices();
        services().information(
            u"没有选择统计字段。请在“选择统计字段”中勾选要合计的字段，再按“进行统计”。"_s, u"提示"_s);
        return;
    }
    // The count of ticked classification fields tells the chart how many columns classify the
    // sums.
    m_classes = int(c.classificationFields.size());
    run(statement);
}

void TF_query::Button15Click()
{
    m_classes = -1;
    // The typed text is run as it stands. Unlike run, Memo1 is not rewritten, so the user's text
    // is kept.
    Query1.setSql(Memo1->toPlainText());
    chartChoices();
    Query1.open();
    answerShown();
}

void TF_query::Button16Click()
{
    // Rows are named as the columns were headed: captions, not field codes.
    QStringList headings;
    for (int c = 0; c < DBGrid1->columnCount(); ++c)
        headings.append(DBGrid1->columnTitle(c));
    // The answer is exchanged in place, since Query1 is both source and target.
    TransposeResult(Query1, Query1, headings);
    // The exchanged answer is drawn at once from its top left: a view scrolled into a wide
    // answer would otherwise keep the old picture where the new one has no columns.
    DBGrid1->horizontalScrollBar()->setValue(0);
    DBGrid1->verticalScrollBar()->setValue(0);
    DBGrid1->viewport()->update();
    // The exchanged answer has no classification columns.
    m_classes = -1;
    chartChoices();
}

void TF_query::Button17Click()
{
    printAnswer(false);
}

void TF_query::Button20Click()
{
    printAnswer(true);
}

void TF_query::printAnswer(bool withChart)
{
    // The print window holds query_p.db open while it is shown; it lets go so the copy
    // can be made afresh, and takes the new copy up when it is activated again.
    if (F_query_p) F_query_p->releaseRows();
    const ExportGrid grid = exportGridOf(*DBGrid1);
    ExportResult(Query1, &grid, u"query_p.db"_s);
    // If the registry gives no print window, the copy is still written but nothing is shown.
    // setChart gets column -1 when there is no sum to draw.
    if (auto* p = windowRegistry().window<TF_query_p>()) {
        // The copy has the answer's columns, so the chart is drawn from the same ones.
        p->setChart(
            m_chartColumns, m_chartColumns.isEmpty() ? -1 : ComboBox1->currentData().toInt(), withChart);
        services().showModeless(p);
        // A window that is already up may not be activated again by being shown.
        if (!p->Table1.isOpen()) p->FormActivate();
    }
}

void TF_query::Button18Click()
{
    FileDialog& dialog = sharedComponents().SaveDialog1;
    // Offices keep their figures in spreadsheets: offer those beside the table types.
    for (const QString& type : { u"*.xlsx"_s, u"*.csv"_s }) {
        const FileFilter filter { type, { type } };
        // SaveDialog1 is shared, so the contains check keeps repeated saves from adding the same
        // filter again.
        if (!dialog.filters.contains(filter)) dialog.filters.append(filter);
    }
    dialog.title = u"请选择存盘文件名"_s;
    if (!dialog.execute()) return;
    const ExportGrid grid = exportGridOf(*DBGrid1);
    // The answer is exported, with the grid's columns, under the name chosen in the dialog.
    ExportResult(Query1, &grid, dialog.fileName);
}

void TF_query::DBGrid1DblClick()
{
    const int column = DBGrid1->selectedColumn();
    // A double-click that selects no column opens nothing.
    if (column < 0) return;
    if (auto* dialog = windowRegistry().window<TF_change_c>()) {
        dialog->setColumn(DBGrid1, column);
        services().showModal(dialog);
        chartChoices(); // a renamed column names its sum or its bars anew
    }
}

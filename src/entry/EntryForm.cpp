/*
 * A data-entry dialog over one master table (Table1) and any number of detail tables, each with
 * its own data source. The view is a single grid, a scrolling panel or tab pages, with a warning
 * panel, a toolbar built from the definition's action list and a status bar. Tables open on first
 * activation (openTables): rule checks load, details link to the master by key field and an
 * optional locate runs. The hooks set in installHooks stamp and check rows, reword store errors,
 * and move detail rows when the report number followed in CurKey changes. BulkMode and Merging
 * silence per-row checks and screen updates during cascades and merges. An application event
 * filter lets the window's own keys and Enter win over its controls.
 */
#include "EntryForm.h"

#include "FieldPage.h"
#include "WarningPanel.h"
#include "exchange/Maintenance.h"
#include "kinds/ReportKinds.h"
#include "store/ForeignTable.h"
#include "store/Query.h"
#include "store/ScopeGuard.h"
#include "store/SqlTranslator.h"
#include "widgets/AppState.h"
#include "widgets/BusyCursor.h"
#include "widgets/DbEdit.h"
#include "widgets/DbMemo.h"
#include "widgets/DbStatusBar.h"
#include "widgets/LocateDialogs.h"
#include "widgets/ScrollPage.h"
#include "widgets/Services.h"
#include "widgets/SharedComponents.h"
#include "widgets/WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

using namespace Qt::StringLiterals;
using entry::Action;

namespace {

// Toolbar captions with the control names the handlers are known by.
// The keys are an office program's where it has one (new, save, undo, find, close);
// the window takes them before its controls do.
struct ButtonInfo
{
    Action action;
    const char16_t* caption;
    const char* name;
    // Portable text form, parsed by actionShortcut; an empty string would give an empty sequence,
    // which addShortcut skips.
    const char* key;
};
// Looked up by action, so the order here is not the toolbar's; that order comes from the
// definition's toolbar list. The names become the buttons' object names.
const ButtonInfo toolButtons[] = {
    { Action::Prior, u"上一记录", "ToolButton1", "Ctrl+Up" },
    { Action::Next, u"下一记录", "ToolButton2", "Ctrl+Down" },
    { Action::First, u"记录头", "ToolButton3", "Ctrl+Home" },
    { Action::Last, u"记录尾", "ToolButton4", "Ctrl+End" },
    { Action::Insert, u"插入记录", "ToolButton5", "Ctrl+N" },
    { Action::Delete, u"删除记录", "ToolButton6", "Ctrl+D" },
    { Action::Save, u"存盘", "ToolButton7", "Ctrl+S" },
    { Action::Cancel, u"取消修改", "ToolButton8", "Ctrl+Z" },
    { Action::Upload, u"数据入库", "ToolButton11", "Ctrl+I" },
    { Action::Merge, u"数据追加", "ToolButton9", "Ctrl+M" },
    { Action::Close, u"返回", "ToolButton10", "Ctrl+W" },
};

// Linear search; an action missing from the table falls back to the first entry and would get its
// caption and key.
const ButtonInfo& infoOf(Action action)
{
    for (const ButtonInfo& b : toolButtons)
        if (b.action == action) return b;
    return toolButtons[0];
}

// detailListChange compares the list's current text with this item, so the text is also how the
// choice is recognised.
const QString allRowsItem = u"所有企业记录"_s;
const QString currentRowsItem = u"当前企业记录"_s;

} // namespace

QString entry::actionCaption(Action action)
{
    return QString::fromUtf16(infoOf(action).caption);
}

QKeySequence entry::actionShortcut(Action action)
{
    // PortableText makes strings such as "Ctrl+Up" parse the same way whatever the platform's
    // native key names are.
    return QKeySequence(QString::fromLatin1(infoOf(action).key), QKeySequence::PortableText);
}

QKeySequence entry::locateShortcut()
{
    // The platform's standard Find key, which is also advertised in the status bar's tip.
    return QKeySequence(QKeySequence::Find);
}

// Copies the facts of the report kind's table at `position`. The three separators become idRule's
// keyed, merged and cascaded parts: stampDetail, mergeKeysFor and cascadeKeyChange each use one of
// them.
EntryTable kindTable(int reportKind, int position)
{
    const KindTable& k = reportKindOf(reportKind)->tables.at(position);
    EntryTable t;
    t.file = k.file;
    t.ruleTable = k.ruleTable;
    t.keyField = k.keyField;
    t.subKeyField = k.subKeyField;
    t.counterField = k.counterField;
    t.idField = k.idField;
    t.idRule = { k.keyedSeparator, k.mergedSeparator, k.cascadedSeparator };
    t.index = k.index;
    return t;
}

void takeKindFacts(EntryDefinition& def, int reportKind)
{
    const ReportKindInfo* kind = reportKindOf(reportKind);
    // An unknown kind leaves the definition as it was.
    if (!kind) return;
    def.sentMarkerSql = kind->sentMarkerSql();
    def.policy.clearPxhOnMerge = kind->merge.clearPxh;
    def.policy.pxhLeadsId = kind->merge.pxhLeadsId;
}

// A definition for a window over one table alone. It has no details and no cover page, drops
// Upload from the toolbar, uses the short status line and the TF_change_r locate dialog, and turns
// off the policies that only matter for several tables.
EntryDefinition singleTableDefinition(int reportKind, const EntryTable& table)
{
    const ReportKindInfo* kind = reportKindOf(reportKind);
    EntryDefinition def;
    def.master = table;
    // The default prefix applies only when the table brings none of its own.
    if (def.master.errorPrefix.isEmpty()) def.master.errorPrefix = u"数据错误:"_s;
    takeKindFacts(def, reportKind);
    def.cover = false;
    def.toolbar.removeAll(Action::Upload);
    def.statusForm = entry::StatusForm::Short;
    def.locateDialog = &TF_change_r::staticMetaObject;
    def.locateField = kind ? kind->locateField : QString();
    EntryPolicy& p = def.policy;
    // Merges suspend constraints only while checking is on, and the cleared suffix adds nothing to
    // errors raised during bulk stores.
    p.mergeSuspends = EntryPolicy::Suspend::WhenCheckOn;
    p.collapseWhenEmpty = false;
    p.pageSwitchesButtons = false;
    p.cancelBeforeDelete = false;
    p.readOnlyLabel = false;
    p.bulkSuffix.clear();
    return def;
}

// Each detail gets its own table and data source before the master is named. No table opens here;
// that waits for the first activation. buildFrame and installHooks run after the details exist,
// because both read m_details.
EntryForm::EntryForm(EntryDefinition def, QWidget* parent)
    : QDialog(parent)
    , m_def(std::move(def))
{
    QFont f(u"宋体"_s);
    f.setPointSizeF(10.5);
    setFont(f);
    for (const EntryTable& t : std::as_const(m_def.details)) {
        auto d = std::make_unique<Detail>();
        d->def = t;
        d->table = std::make_unique<store::Table>();
        d->source = std::make_unique<DataSource>();
        d->table->setTableName(t.file); // the pages are sized by its fields
        d->source->setDataSet(d->table.get());
        m_details.push_back(std::move(d));
    }
    Table1.setTableName(m_def.master.file);
    DataSource1.setDataSet(&Table1);
    buildFrame();
    installHooks();
    // 792 pixels is the width the toolbar's captions are sized for.
    resize(792, 543);
}

EntryForm::~EntryForm()
{
    // The application-wide filter must go first, or qApp would keep calling a destroyed window.
    if (m_filterInstalled) qApp->removeEventFilter(this);
    // Tables close before their data sources and the controls bound to them go; a row
    // still pending at this point was refused by FormClose and is given up.
    for (auto it = m_details.rbegin(); it != m_details.rend(); ++it) {
        // Details go in reverse order, each in its own runCleanup step, so a failure in one does
        // not stop the rest from closing.
        store::Table& t = *(*it)->table;
        store::runCleanup([&t] {
            if (t.isEditing()) t.cancel();
            // The detail is unlinked from Table1 before Table1 closes at the end.
            t.setMaster(nullptr, QString());
            if (t.isOpen()) t.close();
        });
    }
    store::runCleanup([this] {
        if (Table1.isEditing()) Table1.cancel();
        if (Table1.isOpen()) Table1.close();
    });
}

void EntryForm::buildFrame()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Exactly one central view is made. A Grid uses DBGrid1 over the master. A Panel uses a scroll
    // page whose content setPanel fills in later. Any other layout uses tab pages that
    // addMasterPage and addDetailPage fill.
    if (m_def.layout == EntryDefinition::Layout::Grid) {
        DBGrid1 = new DbGrid(this);
        DBGrid1->setObjectName(u"DBGrid1"_s);
        DBGrid1->setColumns(m_def.master.grid1);
        DBGrid1->setDataSource(&DataSource1);
        layout->addWidget(DBGrid1, 1);
    } else if (m_def.layout == EntryDefinition::Layout::Panel) {
        auto* area = new ScrollPage(this);
        area->setObjectName(u"ScrollBox1"_s);
        layout->addWidget(area, 1);
    } else {
        PageControl1 = new QTabWidget(this);
        PageControl1->setObjectName(u"PageControl1"_s);
        layout->addWidget(PageControl1, 1);
    }

    // The cover exists only with tab pages and is always the first tab. m_pages and m_pageTitles
    // are kept parallel to the tab indexes, and pageOf and detailOfPage rely on that.
    if (PageControl1 && m_def.cover) {
        TabSheet1 = new QWidget;
        TabSheet1->setObjectName(u"TabSheet1"_s);
        m_coverLayout = new QVBoxLayout(TabSheet1);
        auto* numberRow = new QHBoxLayout;
        coverLabel = new QLabel(m_def.reportNumberCaption, TabSheet1);
        coverNumber = new DbEdit(TabSheet1);
        coverNumber->setObjectName(u"DBEdit1"_s);
        coverNumber->setDataSource(&DataSource1);
        // The number edit is bound to the master's key field, so typing here is what renumbers a
        // return.
        coverNumber->setDataField(m_def.master.keyField);
        coverLabel->setBuddy(coverNumber);
        numberRow->addStretch();
        numberRow->addWidget(coverLabel);
        numberRow->addWidget(coverNumber);
        numberRow->addStretch();
        m_coverLayout->addLayout(numberRow);
        PageControl1->addTab(TabSheet1, u"封面"_s);
        m_pages.append(TabSheet1);
        m_pageTitles.append(u"封面"_s);
    }

    Warnings = new WarningPanel(this);
    Warnings->setObjectName(u"Warnings"_s);
    layout->addWidget(Warnings);
    // A warning the user picks moves the focus to the field and table it names.
    connect(
        Warnings, &WarningPanel::fieldChosen, this, [this](const store::Table* table, const QString& field) {
            guarded([&] { focusField(*table, field); });
        });

    // A plain row, not a tool bar: a tool bar would fold its last buttons into a menu
    // when the window is narrow.
    auto* bar = new QWidget(this);
    bar->setObjectName(u"ToolBar1"_s);
    buildToolbar(bar);
    layout->addWidget(bar);

    StatusBar1 = new DbStatusBar(this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    layout->addWidget(StatusBar1);

    if (PageControl1)
        connect(PageControl1, &QTabWidget::currentChanged, this, guard(this, &EntryForm::PageControl1Change));
    connect(StatusBar1, &DbStatusBar::doubleClicked, this, guard(this, &EntryForm::StatusBar1DblClick));
    StatusBar1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is built each time it opens, and undoLastMerge is its only action.
    connect(StatusBar1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        connect(menu.addAction(u"撤销上次数据追加或数据入库"_s), &QAction::triggered, this,
            guard(this, &EntryForm::undoLastMerge));
        menu.exec(StatusBar1->mapToGlobal(at));
    });
    if (m_def.locateDialog) {
        auto* locate = new QShortcut(entry::locateShortcut(), this);
        connect(locate, &QShortcut::activated, this, guard(this, &EntryForm::StatusBar1DblClick));
        // Registering the key lets eventFilter take it away from whichever control has the focus.
        m_shortcutKeys.append(locate->key());
        StatusBar1->setToolTip(
            u"双击此处或按 %1 查找记录"_s.arg(locate->key().toString(QKeySequence::NativeText)));
    }
}

// The shortcut belongs to the window and clicks the button only while it is enabled, so a disabled
// action's key does nothing. The key is recorded for eventFilter.
void EntryForm::addShortcut(QToolButton* button, const QKeySequence& key)
{
    if (key.isEmpty()) return;
    auto* shortcut = new QShortcut(key, this);
    connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isEnabled()) button->click();
    });
    button->setToolTip(u"%1 (%2)"_s.arg(button->text(), key.toString(QKeySequence::NativeText)));
    m_shortcutKeys.append(key);
}

void EntryForm::buildToolbar(QWidget* bar)
{
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(2, 2, 2, 2);
    barLayout->setSpacing(0);
    // Eleven captions and the check list must fit the window's 792 pixels.
    QFont barFont = font();
    barFont.setPointSizeF(9);
    bar->setFont(barFont);
    // Buttons follow the definition's toolbar list. Most actions connect a member pointer through
    // guard; Upload and Close connect directly instead.
    for (Action action : std::as_const(m_def.toolbar)) {
        const ButtonInfo& info = infoOf(action);
        auto* b = new QToolButton(bar);
        b->setText(QString::fromUtf16(info.caption));
        b->setObjectName(QString::fromLatin1(info.name));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(true);
        barLayout->addWidget(b);
        m_buttons.append({ action, b });
        addShortcut(b, entry::actionShortcut(action));
        void (EntryForm::*method)() = nullptr;
        switch (action) {
        case Action::Prior:
            method = &EntryForm::priorClick;
            break;
        case Action::Next:
            method = &EntryForm::nextClick;
            break;
        case Action::First:
            method = &EntryForm::firstClick;
            break;
        case Action::Last:
            method = &EntryForm::lastClick;
            break;
        case Action::Insert:
            method = &EntryForm::insertClick;
            break;
        case Action::Delete:
            method = &EntryForm::deleteClick;
            break;
        case Action::Save:
            method = &EntryForm::saveClick;
            break;
        case Action::Cancel:
            method = &EntryForm::cancelClick;
            break;
        case Action::Merge:
            method = &EntryForm::ToolButton9Click;
            break;
        case Action::Upload:
            connect(b, &QToolButton::clicked, this, [this] { guarded([this] { ToolButton11Click(); }); });
            break;
        case Action::Close:
            // On a dialog, close runs reject and then done, so the Close button goes through
            // FormClose. If a pending row cannot be stored, the window stays open.
            connect(b, &QToolButton::clicked, this, &QWidget::close);
            break;
        }
        if (method) connect(b, &QToolButton::clicked, this, guard(this, method));
    }
    // The stretch keeps the check list at the right end of the row.
    barLayout->addStretch(1);
    // Index 0 turns checking on and index 1 turns it off (see ComboBox1Change).
    if (m_def.checkSwitch) {
        ComboBox1 = new QComboBox(bar);
        ComboBox1->setObjectName(u"ComboBox1"_s);
        ComboBox1->addItems({ u"校验开启"_s, u"校验关闭"_s });
        ComboBox1->setFocusPolicy(Qt::NoFocus);
        barLayout->addWidget(ComboBox1);
        connect(ComboBox1, &QComboBox::currentIndexChanged, this, guard(this, &EntryForm::ComboBox1Change));
    }
}

// Inserts a button at position `at` of the toolbar row, counting the existing buttons and the
// stretch. The button is not added to m_buttons, so neither button overload finds it. The row is
// the direct child ToolBar1 that buildFrame made.
QToolButton* EntryForm::insertToolButton(
    int at, const QString& caption, const QString& name, const QKeySequence& shortcut)
{
    auto* bar = findChild<QWidget*>(u"ToolBar1"_s, Qt::FindDirectChildrenOnly);
    auto* b = new QToolButton(bar);
    b->setText(caption);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    static_cast<QHBoxLayout*>(bar->layout())->insertWidget(at, b);
    addShortcut(b, shortcut);
    return b;
}

// Returns nullptr for an action this toolbar lacks, and enableAction accepts that.
QToolButton* EntryForm::button(Action action) const
{
    for (const auto& [a, b] : m_buttons)
        if (a == action) return b;
    return nullptr;
}

DbEdit* EntryForm::editOf(const QString& field) const
{
    return findEdit(m_edits, field);
}

QToolButton* EntryForm::button(const QString& caption) const
{
    for (const auto& [a, b] : m_buttons)
        if (b->text() == caption) return b;
    return nullptr;
}

void EntryForm::enableAction(Action action, bool enabled)
{
    if (QToolButton* b = button(action)) b->setEnabled(enabled);
}

// Works only with tab pages, since PageControl1 is used without a check. Without a cover, the
// first master page becomes TabSheet1.
QWidget* EntryForm::addMasterPage(const QString& title, QWidget* content)
{
    PageControl1->addTab(content, title);
    if (!TabSheet1) TabSheet1 = content;
    m_pages.append(content);
    m_pageTitles.append(title);
    return content;
}

// TwoGrids pages hold two grids over one source that scroll together, plus a current-or-all list.
// Detail i gets the grids DBGrid(2i+1) and DBGrid(2i+2) and the list ComboBox(i+2); detail 1, for
// example, gets DBGrid3, DBGrid4 and ComboBox3. OneGrid pages hold one grid named DBGrid(i+1).
// Form pages use the given content as it is.
void EntryForm::addDetailPage(int index, QWidget* content)
{
    Detail& d = detail(index);
    auto gridNamed = [](QWidget* parent, int number) {
        auto* grid = new DbGrid(parent);
        grid->setObjectName(u"DBGrid%1"_s.arg(number));
        return grid;
    };
    switch (d.def.view) {
    case entry::DetailView::TwoGrids: {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        d.grid1 = gridNamed(page, 2 * index + 1);
        d.grid2 = gridNamed(page, 2 * index + 2);
        d.grid1->setColumns(d.def.grid1);
        d.grid2->setColumns(d.def.grid2);
        d.grid1->setDataSource(d.source.get());
        d.grid2->setDataSource(d.source.get());
        DbGrid::scrollTogether(d.grid1, d.grid2);
        layout->addWidget(d.grid1, 1);
        layout->addWidget(d.grid2, 1);
        auto* row = new QHBoxLayout;
        d.list = new QComboBox(page);
        d.list->setObjectName(u"ComboBox%1"_s.arg(index + 2));
        d.list->addItems({ currentRowsItem, allRowsItem });
        row->addWidget(d.list);
        row->addStretch();
        layout->addLayout(row);
        connect(d.list, &QComboBox::currentIndexChanged, this,
            [this, index] { guarded([this, index] { detailListChange(index); }); });
        content = page;
        break;
    }
    case entry::DetailView::OneGrid: {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        d.grid1 = gridNamed(page, index + 1);
        d.grid1->setColumns(d.def.grid1);
        d.grid1->setDataSource(d.source.get());
        layout->addWidget(d.grid1, 1);
        content = page;
        break;
    }
    case entry::DetailView::Form:
        break;
    }
    // detailOfPage maps a tab back to its detail through this pointer.
    d.page = content;
    PageControl1->addTab(content, d.def.pageTitle);
    m_pages.append(content);
    m_pageTitles.append(d.def.pageTitle);
}

// Only for the Panel layout: the content replaces the scroll area's widget and becomes the shown
// page.
void EntryForm::setPanel(QWidget* content)
{
    auto* area = findChild<QScrollArea*>(u"ScrollBox1"_s, Qt::FindDirectChildrenOnly);
    area->setWidget(content);
    Panel1 = content;
}

void EntryForm::installHooks()
{
    Table1.beforePost = [this](store::Dataset&) { masterBeforePost(); };
    // The cascade runs before the flush, while CurKey still holds the old number. Bulk stores skip
    // both the cascade and the warning refresh, because they store rows of many returns.
    Table1.afterPost = [this](store::Dataset&) {
        if (!BulkMode) cascadeKeyChange();
        Table1.flush();
        if (!BulkMode && !Merging) Warnings->rowStored(Table1);
    };
    // postError rewords the error in place before it reaches whoever called post.
    Table1.onPostError = [this](store::Dataset&, store::StoreError& e) { postError(m_def.master, e); };
    // CurKey follows the row only while browsing or inserting. During an edit, a newly typed
    // number must not replace CurKey, or neither storePendingMaster nor cascadeKeyChange would see
    // the return as renumbered.
    auto masterScrolled = [this](store::Dataset&) {
        if (Merging) return;
        const QString number = reportNumberOf(Table1);
        const auto state = Table1.state();
        if (number != CurKey
            && (state == store::DatasetState::Browse || state == store::DatasetState::Insert))
            CurKey = number;
        updateStatusLine();
    };
    Table1.afterScroll = masterScrolled;
    // A new row counts as a move: its empty number becomes the one followed.
    Table1.newRecord = masterScrolled;
    connect(&DataSource1, &DataSource::stateChange, this, [this] { masterStateChange(); });

    for (int i = 0; i < detailCount(); ++i) {
        store::Table& t = detailTable(i);
        t.beforePost = [this, i](store::Dataset&) { detailBeforePost(i); };
        // t refers to the table owned through m_details, which stays put as long as the detail
        // lives.
        t.afterPost = [this, &t](store::Dataset&) {
            t.flush();
            if (!BulkMode && !Merging) Warnings->rowStored(t);
        };
        t.onPostError = [this, i](store::Dataset&, store::StoreError& e) { postError(detail(i).def, e); };
        t.afterScroll = [this](store::Dataset&) {
            if (!Merging) updateStatusLine();
        };
        t.stateChange = [this, i](store::Dataset&) { detailStateChange(i); };
    }
}

// --- Opening and closing ----------------------------------------------------------------

void EntryForm::showEvent(QShowEvent* event)
{
    // Every page's tab in view, without scroll arrows: a window too narrow for its tabs
    // widens, as far as the screen has room.
    if (PageControl1 && !m_widened) {
        // The widening is tried once per window, not on every show.
        m_widened = true;
        const int need = PageControl1->tabBar()->sizeHint().width() + 16;
        const QScreen* s = screen();
        // The window widens only if the screen can hold the tabs; when it has no screen, it widens
        // anyway.
        if (need > width() && (!s || need <= s->availableGeometry().width())) resize(need, height());
    }
    QDialog::showEvent(event);
    if (!m_filterInstalled) {
        // The filter is installed while the window is shown and removed in hideEvent; eventFilter
        // itself ignores widgets of other windows.
        qApp->installEventFilter(this);
        m_filterInstalled = true;
        // Tab follows the fields in the order the window made them, across its pages.
        for (qsizetype i = 1; i < m_edits.size(); ++i)
            setTabOrder(m_edits[i - 1], m_edits[i]);
    }
    // Cleared on every show, so a later show tries to open the tables again.
    m_openFailed = false;
    // A window that cannot open its tables says why once and closes; it does not try
    // again on the activation that follows the message.
    if (!guarded([this] { FormActivate(); }) && !Table1.isOpen()) {
        m_openFailed = true;
        // Queued, so reject runs after showEvent has returned; done then finds no open table to
        // store.
        QMetaObject::invokeMethod(
            this, [this] { reject(); }, Qt::QueuedConnection);
    }
}

void EntryForm::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (m_filterInstalled) {
        qApp->removeEventFilter(this);
        m_filterInstalled = false;
    }
}

void EntryForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Later activations only refresh the status line, and only once the tables are open;
    // m_openFailed stops a retry after the error message.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_openFailed && Table1.isOpen())
        guarded([this] { FormActivate(); });
}

void EntryForm::FormActivate()
{
    if (Table1.isOpen()) {
        updateStatusLine();
        return;
    }
    // On screens 800 pixels wide or less, the 792-pixel window is moved to the top-left corner.
    if (QScreen* s = screen(); s && s->geometry().width() <= 800) move(0, 0);
    openTables();
}

void EntryForm::openTables()
{
    // Table names are set again on every open, so reopening after an undo uses the definition's
    // files.
    Table1.setTableName(m_def.master.file);
    for (auto& d : m_details) {
        d->table->setTableName(d->def.file);
        d->table->setIndexName(d->def.index);
        d->table->setMaster(&Table1, d->def.keyField);
    }
    RecordsDeleted = false;
    SentMarksCleared = false;
    // The shared rules table is where loadFieldChecks reads each table's checks.
    store::Table& rules = sharedComponents().Table1;
    {
        // A table that failed to open leaves none of them open.
        store::ScopeGuard closeAll([this] {
            for (auto it = m_details.rbegin(); it != m_details.rend(); ++it) {
                store::Table& t = *(*it)->table;
                store::runCleanup([&t] {
                    if (t.isOpen()) t.close();
                });
            }
            if (Table1.isOpen()) Table1.close();
        });
        // The map is rebuilt on each open. For each table it maps a rule's message to its field,
        // and refusedField reads it; operator[] creates each table's entry.
        m_ruleFields.clear();
        auto load = [this, &rules](store::Table& t, const QString& ruleTable) {
            if (ruleTable.isEmpty())
                t.open();
            else
                entry::loadFieldChecks(t, rules, ruleTable, &m_ruleFields[&t]);
        };
        load(Table1, m_def.master.ruleTable);
        for (auto& d : m_details)
            load(*d->table, d->def.ruleTable);
        // Every table opened, so the guard must not close them.
        closeAll.dismiss();
    }
    Warnings->clear();
    Warnings->watch(Table1, m_def.master.ruleTable);
    for (auto& d : m_details)
        Warnings->watch(*d->table, d->def.ruleTable);
    tablesOpened();
    setActive(&Table1, &DataSource1);
    // The locate runs before CurKey is taken, so CurKey is the located return's number.
    if (LocateOnOpen) locateOnOpen();
    CurKey = reportNumberOf(Table1);
    showFirstPage();
    syncPage();
    const int di = locatedDetail();
    // A detail row is located only when a second value was given, by the return's number and that
    // value together.
    if (LocateOnOpen && di >= 0 && di < detailCount() && !LocateValue2.isEmpty()) {
        Detail& d = detail(di);
        d.table->locate({ d.def.keyField, d.def.subKeyField }, { LocateValue, LocateValue2 });
        if (PageControl1 && d.page) {
            // Blocked, so PageControl1Change does not run; syncPage is called explicitly after the
            // tab changes.
            const QSignalBlocker block(PageControl1);
            PageControl1->setCurrentWidget(d.page);
        }
        syncPage();
        // Cleared, so the next open does not repeat this locate.
        LocateValue2.clear();
        LocateField2.clear();
    }
    // The list goes back to "on" without its signal, and checking is switched on directly below.
    if (ComboBox1) {
        const QSignalBlocker block(ComboBox1);
        ComboBox1->setCurrentIndex(0);
    }
    // Whatever the list showed before, the constraints are now in force.
    if (!CheckOn) applyCheckSwitch(true);
    updateStatusLine();
    collapseWhenEmpty();
}

// Returns the policy's usual detail when no second field was named or when that detail's sub-key
// matches. Otherwise it returns the first detail whose sub-key matches case-insensitively, or -1.
// For example, if details 0 and 1 both use the sub-key XH and the usual one is 1, the result is 1.
// The caller range-checks the result, since the usual value may be -1.
int EntryForm::locatedDetail() const
{
    const int usual = m_def.policy.locateDetail;
    auto named = [this](int i) {
        return m_details[size_t(i)]->def.subKeyField.compare(LocateField2, Qt::CaseInsensitive) == 0;
    };
    // Details may share a sub-key name; the usual one comes first then.
    if (LocateField2.isEmpty() || (usual >= 0 && usual < detailCount() && named(usual))) return usual;
    for (int i = 0; i < detailCount(); ++i)
        if (named(i)) return i;
    return -1;
}

void EntryForm::locateOnOpen()
{
    Table1.setIndexFieldNames(QString());
    Table1.setIndexName(m_def.master.index);
    Table1.setKey();
    Table1.setKeyValue(LocateField, LocateValue);
    // A number not found leaves the first row current.
    if (!Table1.gotoKey()) Table1.first();
    const QString found = reportNumberOf(Table1);
    Table1.setIndexName(QString());
    // The row found is relocated by its number, because changing the index can move the current
    // row.
    if (!m_def.policy.orderAfterLocate.isEmpty()) Table1.setIndexFieldNames(m_def.policy.orderAfterLocate);
    // In the new order the row must stay the current one.
    if (!found.isEmpty()) Table1.locate({ m_def.master.keyField }, { found });
}

void EntryForm::done(int result)
{
    // m_closing keeps a call to done made while FormClose runs from starting FormClose again. If
    // FormClose throws, `closed` stays false and the window stays open.
    if (!m_closing) {
        m_closing = true;
        bool closed = false;
        guarded([this, &closed] { closed = FormClose(); });
        m_closing = false;
        if (!closed) return;
    }
    QDialog::done(result);
}

bool EntryForm::FormClose()
{
    auto store = [this](store::Table& t) {
        if (t.isOpen() && t.isEditing()) saveRecord(t);
    };
    // A pending row is stored, never dropped; when it cannot be stored the window stays
    // open with the row, so that the user can correct or cancel it.
    store(Table1);
    for (auto& d : m_details)
        store(*d->table);

    // The rules let go of the files they read before a pack rewrites them.
    Warnings->clear();
    // The tables close before any pack, because packing rewrites their files.
    for (auto it = m_details.rbegin(); it != m_details.rend(); ++it)
        if ((*it)->table->isOpen()) (*it)->table->close();
    if (Table1.isOpen()) Table1.close();
    if (RecordsDeleted && m_def.policy.packOnClose) {
        sharedComponents().Database1.packTable(m_def.master.file);
        for (auto& d : m_details)
            sharedComponents().Database1.packTable(d->def.file);
    }
    // Failure is reported only by an exception from saveRecord, which done treats as a refusal to
    // close.
    return true;
}

// --- Pages, lists and the status bar ----------------------------------------------------

int EntryForm::currentPage() const
{
    return PageControl1 ? PageControl1->currentIndex() : 0;
}

bool EntryForm::isMasterPage(int index) const
{
    // Any page that is not a detail's counts as a master page, including an index beyond the
    // pages, which m_pages.value turns into nullptr.
    return detailOfPage(index) < 0;
}

int EntryForm::detailOfPage(int index) const
{
    QWidget* page = m_pages.value(index);
    for (int i = 0; i < detailCount(); ++i)
        if (page && m_details[size_t(i)]->page == page) return i;
    return -1;
}

QWidget* EntryForm::pageOf(const QString& title) const
{
    const qsizetype i = m_pageTitles.indexOf(title);
    // The first page with that title wins.
    return i < 0 ? nullptr : m_pages[i];
}

void EntryForm::showFirstPage()
{
    if (!PageControl1) return;
    const QSignalBlocker block(PageControl1);
    PageControl1->setCurrentIndex(0);
}

void EntryForm::PageControl1Change()
{
    syncPage();
}

void EntryForm::setActive(store::Table* table, DataSource* source)
{
    ActiveTable = table;
    ActiveSource = source;
}

// An unlinked detail shows the rows of every return, not only the current one.
void EntryForm::linkDetail(int index, bool linked)
{
    Detail& d = detail(index);
    d.table->setMaster(linked ? &Table1 : nullptr, d.def.keyField);
}

void EntryForm::setCoverNumberEditable(bool editable)
{
    if (coverLabel && m_def.policy.readOnlyLabel)
        coverLabel->setText(editable ? m_def.reportNumberCaption : m_def.reportNumberCaption + u"(只读)"_s);
    if (coverNumber) coverNumber->setEnabled(editable);
}

// On a detail page, the pending master is stored first; if that is refused, it throws after
// restoring the page. The detail then becomes active, its list shows the current return and its
// grids are writable and linked. On a master page, the cover number is editable only while no
// detail row is in edit. Only the first page enables Insert and Merge (when pages switch buttons)
// and relinks every detail.
void EntryForm::syncPage()
{
    const int page = currentPage();
    const int di = detailOfPage(page);
    const bool switches = m_def.policy.pageSwitchesButtons;
    if (di >= 0) {
        storePendingMaster();
        Detail& d = detail(di);
        setActive(d.table.get(), d.source.get());
        if (d.list) {
            const QSignalBlocker block(d.list);
            d.list->setCurrentIndex(0);
            // After the "all" view, the grids still carry the prepended number column, so their
            // column count differs from the definition's.
            if (d.grid1->columnCount() != d.def.grid1.size()) {
                d.grid1->setColumns(d.def.grid1);
                d.grid2->setColumns(d.def.grid2);
            }
        }
        for (DbGrid* g : { d.grid1, d.grid2 }) {
            if (!g) continue;
            g->setReadOnly(false);
            g->setDataSource(d.source.get());
        }
        if (switches) {
            enableAction(Action::Insert, true);
            enableAction(Action::Merge, false);
        }
        linkDetail(di, true);
    } else {
        bool detailEditing = false;
        for (auto& d : m_details)
            detailEditing = detailEditing || d->table->isEditing();
        setCoverNumberEditable(!detailEditing);
        setActive(&Table1, &DataSource1);
        const bool first = page == 0;
        if (switches) {
            enableAction(Action::Insert, first);
            enableAction(Action::Merge, first);
        }
        if (first)
            for (int i = 0; i < detailCount(); ++i)
                linkDetail(i, true);
    }
    // storePendingMaster returns to this page when a store is refused.
    m_shownPage = page;
    updateStatusLine();
    if (!focusWithinShownPage()) focusFirstField();
}

// A return's rows show on a detail page only once the return is stored under the number
// the window shows: a changed number (the cascade moves the rows), or a new return's first
// number. When that store is refused the window goes back to the page it came from, with
// the row still in edit, so that no detail page shows or takes another return's rows.
bool EntryForm::storePendingMaster()
{
    if (!Table1.isOpen()) return true;
    const QString number = reportNumberOf(Table1);
    // For example, with CurKey "001" and the number field now "002", the master is stored, and the
    // cascade moves the detail rows to "002".
    const bool renumbered = !CurKey.isEmpty() && number != CurKey;
    const bool fresh = Table1.state() == store::DatasetState::Insert && !number.trimmed().isEmpty();
    if (!renumbered && !fresh) return true;
    m_refusedAt = nullptr;
    // While this is set, a refusal records the widget to focus instead of moving the focus to a
    // page that is about to be left.
    m_switching = true;
    try {
        // The store runs with constraints suspended while checking is on; the guard resumes them
        // whether or not saveRecord throws.
        if (CheckOn) Table1.disableConstraints();
        store::ScopeGuard resume([this] {
            if (CheckOn) Table1.enableConstraints();
        });
        saveRecord(Table1);
    } catch (...) {
        m_switching = false;
        if (PageControl1) {
            const QSignalBlocker block(PageControl1);
            PageControl1->setCurrentIndex(isMasterPage(m_shownPage) ? m_shownPage : 0);
        }
        // Buttons and the active table are resynced for the page just restored.
        store::runCleanup([this] { syncPage(); });
        if (m_refusedAt) showAndFocus(m_refusedAt, m_refusedColumn);
        // Rethrown, so the page change that started this fails with the store's error.
        throw;
    }
    m_switching = false;
    return true;
}

QWidget* EntryForm::shownPage() const
{
    if (PageControl1) return PageControl1->currentWidget();
    return Panel1 ? Panel1 : DBGrid1;
}

// Without tab pages, only the shown view counts. A widget on no page gives nullptr, and
// fieldWidget uses that to skip fields not placed on a page.
QWidget* EntryForm::pageHolding(QWidget* widget) const
{
    if (!PageControl1) {
        QWidget* page = shownPage();
        return page && (page == widget || page->isAncestorOf(widget)) ? page : nullptr;
    }
    for (QWidget* page : m_pages)
        if (page == widget || page->isAncestorOf(widget)) return page;
    return nullptr;
}

namespace {

bool takesTyping(QWidget* w)
{
    // Only enabled, tab-focusable DbEdit, DbMemo and DbGrid controls that are not read-only count;
    // any other widget does not.
    if (!w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) return false;
    if (auto* e = qobject_cast<DbEdit*>(w)) return !e->isReadOnly();
    if (auto* m = qobject_cast<DbMemo*>(w)) return !m->isReadOnly();
    if (auto* g = qobject_cast<DbGrid*>(w)) return !g->isReadOnly();
    return false;
}

} // namespace

// The focus is in a field of the shown page: a page that scrolls may hold it itself, which
// takes no typing.
bool EntryForm::focusWithinShownPage() const
{
    QWidget* page = shownPage();
    QWidget* f = focusWidget();
    if (!page || !f || !(f == page || page->isAncestorOf(f))) return false;
    // Walks from the focus widget up to the page itself, inclusive.
    for (QWidget* w = f; w; w = w == page ? nullptr : w->parentWidget())
        if (takesTyping(w)) return true;
    return false;
}

void EntryForm::showAndFocus(QWidget* widget, int gridColumn)
{
    if (!widget) return;
    QWidget* page = pageHolding(widget);
    // The tab switches first, so the focus lands on a visible widget.
    if (PageControl1 && page && PageControl1->currentWidget() != page) PageControl1->setCurrentWidget(page);
    if (auto* grid = qobject_cast<DbGrid*>(widget)) {
        grid->setFocus(Qt::TabFocusReason);
        if (gridColumn >= 0) grid->setSelectedColumn(gridColumn);
        return;
    }
    widget->setFocus(Qt::TabFocusReason);
}

// The order of choice is the shown detail's first grid, then the master grid, and finally the
// first control in the focus chain that takes typing and is visible on the page.
void EntryForm::focusFirstField()
{
    QWidget* page = shownPage();
    if (!page) return;
    for (auto& d : m_details) {
        if (d->page == page && d->grid1) {
            showAndFocus(d->grid1, d->grid1->firstEditableColumn());
            return;
        }
    }
    if (DBGrid1) {
        showAndFocus(DBGrid1, DBGrid1->firstEditableColumn());
        return;
    }
    // The page's fields in the order Tab and Enter go through them, which the window may
    // have set across its pages.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && takesTyping(w) && w->isVisibleTo(page)) {
            showAndFocus(w, -1);
            return;
        }
    }
}

QWidget* EntryForm::fieldWidget(const store::Table& table, const QString& field, int* gridColumn) const
{
    *gridColumn = -1;
    if (field.isEmpty()) return nullptr;
    // The table decides which data source to match: the master's, or the detail's found in the
    // loop below. An unknown table gives no widget.
    const DataSource* source = &table == &Table1 ? &DataSource1 : nullptr;
    const Detail* owner = nullptr;
    for (const auto& d : m_details) {
        if (d->table.get() == &table) {
            source = d->source.get();
            owner = d.get();
        }
    }
    if (!source) return nullptr;
    // Edits are tried before grids; field names compare case-insensitively.
    for (DbEdit* e : findChildren<DbEdit*>()) {
        if (e->dataSource() == source && e->dataField().compare(field, Qt::CaseInsensitive) == 0
            && pageHolding(e))
            return e;
    }
    // A detail's own grids are searched, or DBGrid1 for the master, and the column is returned
    // through gridColumn.
    for (DbGrid* g : { owner ? owner->grid1 : DBGrid1, owner ? owner->grid2 : nullptr }) {
        if (!g) continue;
        for (int c = 0; c < g->columnCount(); ++c) {
            if (g->columnField(c).compare(field, Qt::CaseInsensitive) == 0) {
                *gridColumn = c;
                return g;
            }
        }
    }
    return nullptr;
}

bool EntryForm::focusField(const store::Table& table, const QString& field)
{
    int column = -1;
    QWidget* w = fieldWidget(table, field, &column);
    // Returns whether any widget shows the field.
    if (!w) return false;
    if (m_switching) {
        // The page change puts the window back first.
        m_refusedAt = w;
        m_refusedColumn = column;
    } else {
        showAndFocus(w, column);
    }
    return true;
}

void EntryForm::collapseWhenEmpty()
{
    // The collapse applies only with the policy, tab pages, and an open, empty master as the
    // active table. The hidden tabs come back on the master's next state change.
    if (!m_def.policy.collapseWhenEmpty || !PageControl1) return;
    if (ActiveTable != &Table1 || !Table1.isOpen() || !Table1.isEmpty()) return;
    for (int i = 1; i < PageControl1->count(); ++i)
        PageControl1->setTabVisible(i, false);
    m_collapsed = true;
    showFirstPage();
    syncPage();
}

void EntryForm::updateStatusLine()
{
    if (!ActiveSource || !ActiveTable || !ActiveTable->isOpen()) return;
    StatusBar1->setSimpleText(statusText());
}

QString EntryForm::statusText()
{
    return entry::statusLineText(m_def.statusForm, reportNumberOf(*ActiveTable), ActiveTable->recNo(),
        ActiveTable->recordCount(), ActiveSource->isEditing());
}

void EntryForm::StatusBar1DblClick()
{
    // Only an unlinked table, that is the master or a detail showing every return, can be
    // searched.
    if (!ActiveTable || ActiveTable->master() || !m_def.locateDialog) return;
    LocateTable = ActiveTable;
    if (!m_def.locateField.isEmpty()) {
        LocateField = m_def.locateField;
        LocateIndex = m_def.master.index;
    }
    QWidget* dialog = windowRegistry().window(WindowRegistry::keyOf(*m_def.locateDialog), this);
    if (!dialog) return;
    services().showModal(dialog);
    // After the dialog, CurKey follows whatever row it left current.
    CurKey = reportNumberOf(Table1);
    updateStatusLine();
}

void EntryForm::applyCheckSwitch(bool on)
{
    // Does nothing when the switch is already in that state; otherwise the master and every detail
    // change together.
    if (on == CheckOn) return;
    CheckOn = on;
    auto apply = [on](store::Table& t) {
        if (on)
            t.enableConstraints();
        else
            t.disableConstraints();
    };
    apply(Table1);
    for (auto& d : m_details)
        apply(*d->table);
}

void EntryForm::ComboBox1Change()
{
    applyCheckSwitch(ComboBox1->currentIndex() == 0);
}

void EntryForm::detailListChange(int index)
{
    Detail& d = detail(index);
    if (!d.list) return;
    const bool all = d.list->currentText() == allRowsItem;
    // Showing every return first stores any pending row, since the link is about to drop.
    if (all && ActiveSource && ActiveSource->isEditing()) saveRecord(*ActiveTable);
    // The sources are detached while the columns change and reattached at the end.
    d.grid1->setDataSource(nullptr);
    d.grid2->setDataSource(nullptr);
    d.grid1->setReadOnly(all);
    d.grid2->setReadOnly(all);
    // Rows of every return: each half tells whose row it is.
    const QList<DbGrid::Column> number { { d.def.keyField, m_def.reportNumberCaption, 0, true } };
    d.grid1->setColumns(all ? number + d.def.grid1 : d.def.grid1);
    d.grid2->setColumns(all ? number + d.def.grid2 : d.def.grid2);
    // In the "all" view, rows of every return show, read-only and with the number column in front,
    // and Insert is off.
    linkDetail(index, !all);
    enableAction(Action::Insert, !all);
    if (all) d.table->first();
    d.grid1->setDataSource(d.source.get());
    d.grid2->setDataSource(d.source.get());
    updateStatusLine();
}

// --- Toolbar ----------------------------------------------------------------------------

void EntryForm::priorClick()
{
    // The navigation buttons act on whichever table syncPage or the last merge made active.
    ActiveTable->prior();
}

void EntryForm::nextClick()
{
    ActiveTable->next();
}

void EntryForm::firstClick()
{
    ActiveTable->first();
}

void EntryForm::lastClick()
{
    ActiveTable->last();
}

void EntryForm::insertClick()
{
    insertRow();
}

void EntryForm::insertRow()
{
    ActiveTable->append();
    // Keying goes on where a new row starts: a return at its number, wherever the page
    // holding it is; a detail row at its page's first field.
    if (ActiveTable == &Table1 && coverNumber && (!PageControl1 || pageHolding(coverNumber))) {
        showAndFocus(coverNumber, -1);
        return;
    }
    focusFirstField();
}

void EntryForm::deleteClick()
{
    deleteRow();
}

void EntryForm::deleteRow()
{
    store::Table& t = *ActiveTable;
    // On an empty table, only the flush at the end runs.
    if (!t.isEmpty()) {
        if (!services().question(u"是否删除当前记录"_s, u"提示"_s)) return;
        RecordsDeleted = true;
        // With this policy, a pending edit is dropped before the row goes.
        if (m_def.policy.cancelBeforeDelete && t.isEditing()) t.cancel();
        // A row being inserted is only discarded; a stored return takes every detail row
        // with it, whatever the detail pages show.
        if (&t == &Table1 && t.state() != store::DatasetState::Insert) {
            for (int i = 0; i < detailCount(); ++i) {
                store::Table& dt = detailTable(i);
                if (dt.isEditing()) dt.cancel();
                // An unlinked detail is linked for the moment, so that emptying it removes only
                // this return's rows. Each pass deletes the first row until none is left, and the
                // previous unlinked state is then restored.
                const bool linked = dt.master() != nullptr;
                if (!linked) linkDetail(i, true);
                while (!dt.isEmpty()) {
                    dt.first();
                    dt.deleteRecord();
                }
                dt.flush();
                if (!linked) linkDetail(i, false);
            }
        }
        // The master row goes only after its detail rows.
        t.deleteRecord();
        collapseWhenEmpty();
    }
    t.flush();
}

void EntryForm::saveClick()
{
    saveRecord(*ActiveTable);
    updateStatusLine();
}

void EntryForm::cancelClick()
{
    // Asks first only when the policy says so; a "no" keeps the edit.
    if (m_def.policy.cancelAsks && !services().question(u"是否放弃当前记录的修改"_s, u"提示"_s)) return;
    ActiveTable->cancel();
    updateStatusLine();
    collapseWhenEmpty();
}

// The master and then each detail are merged in turn, each with its own file dialog; cancelling
// one dialog skips only that table. The source is checked before anything changes, and checked
// again if another code page is chosen. The empty-first question is asked before the snapshot, and
// emptyAndMerge reports a failure through noteRolledBack. The guard always ends the note and puts
// the master's first page back.
void EntryForm::ToolButton9Click()
{
    FileDialog& dialog = sharedComponents().OpenDialog1;
    store::Table& source = sharedComponents().Table1;
    auto mergeInto = [&](store::Table& target, DataSource* targetSource, const EntryTable& def) {
        setActive(&target, targetSource);
        dialog.title = def.mergeTitle;
        if (!dialog.execute()) return;
        BusyCursor busy;
        // The shared source table is closed before it is renamed to the chosen file.
        if (source.isOpen()) source.close();
        // A source that does not read whole would leave an emptied table behind.
        entry::MergeKeys keys;
        keys.keyField = def.keyField;
        keys.subKeyField = def.subKeyField;
        store::ForeignTable::takeCodePageDoubts();
        entry::checkMergeSource(dialog.fileName, keys);
        if (offerCodePageChoice()) entry::checkMergeSource(dialog.fileName, keys);
        const bool empty = services().question(def.emptyQuestion, QString());
        source.setTableName(dialog.fileName);
        snapshotBeforeMerge();
        if (!empty) {
            mergeFromFile(target, source);
            return;
        }
        try {
            entry::emptyAndMerge(target, [&] {
                collapseWhenEmpty();
                mergeFromFile(target, source);
            });
        } catch (...) {
            noteRolledBack();
            throw;
        }
    };
    store::ScopeGuard back([this] {
        endMergeNote();
        setActive(&Table1, &DataSource1);
        showFirstPage();
        store::runCleanup([this] { syncPage(); });
    });
    beginMergeNote(entry::actionCaption(Action::Merge));
    mergeInto(Table1, &DataSource1, m_def.master);
    for (auto& d : m_details)
        mergeInto(*d->table, d->source.get(), d->def);
}

void EntryForm::ToolButton11Click() { }

void EntryForm::beginMergeNote(const QString& action)
{
    m_noteAction = action;
    // m_snapshotTaken is cleared, so the first table of the run takes one snapshot for the whole
    // run.
    m_noteParts.clear();
    m_snapshotTaken = false;
    StatusBar1->setNote(QString());
    StatusBar1->setToolTip(QString());
}

void EntryForm::endMergeNote()
{
    // The status line may cut the note; its tip shows it whole.
    StatusBar1->setToolTip(StatusBar1->note());
    m_noteAction.clear();
}

void EntryForm::noteRolledBack()
{
    if (m_noteAction.isEmpty()) return;
    m_noteParts.clear();
    StatusBar1->setNote(m_noteAction + u"：出错停止，各表保持原来的数据"_s);
}

QStringList EntryForm::tableFiles() const
{
    // The master's file comes first, followed by the details' files in order.
    QStringList files { m_def.master.file };
    for (const auto& d : m_details)
        files.append(d->def.file);
    return files;
}

void EntryForm::snapshotBeforeMerge()
{
    // At most one snapshot is taken per run, and none when every table is empty, since there would
    // be nothing to restore.
    if (m_snapshotTaken) return;
    bool anyRows = Table1.isOpen() && !Table1.isEmpty();
    for (auto& d : m_details) {
        // A linked detail shows the current return's rows only.
        if (anyRows) break;
        store::Query q;
        q.setSql(u"select 1 from \"%1\" limit 1"_s.arg(d->def.file));
        q.open();
        anyRows = !q.isEmpty();
    }
    m_snapshotTaken = true;
    if (!anyRows) return;
    exchange::Maintenance(ProgramDir)
        .takeSnapshot(tableFiles(), m_noteAction.isEmpty() ? windowTitle() : m_noteAction);
}

void EntryForm::undoLastMerge()
{
    exchange::Maintenance maintenance(ProgramDir);
    const std::optional<exchange::Maintenance::Snapshot> last = maintenance.lastSnapshot();
    const QStringList mine = tableFiles();
    // The undo is offered only when every table the last snapshot names belongs to this window,
    // compared case-insensitively. A snapshot naming no tables also passes.
    bool ours = last.has_value();
    for (const QString& t : last ? last->tables : QStringList())
        ours = ours && mine.contains(t, Qt::CaseInsensitive);
    if (!ours) {
        services().information(u"没有可以撤销的数据追加或数据入库"_s, u"提示"_s);
        return;
    }
    if (!services().question(
            u"是否撤销 %1 的%2？%3 将恢复为那次%2之前的数据，此后的修改都将丢失"_s.arg(
                last->when.toString(u"yyyy-MM-dd HH:mm:ss"_s), last->what, last->tables.join(u"、"_s)),
            u"提示"_s))
        return;
    BusyCursor busy;
    // The rules let go of the files they read too: Windows replaces no file held open.
    Warnings->clear();
    for (auto it = m_details.rbegin(); it != m_details.rend(); ++it) {
        store::Table& t = *(*it)->table;
        if (t.isOpen() && t.isEditing()) t.cancel();
        if (t.isOpen()) t.close();
    }
    if (Table1.isEditing()) Table1.cancel();
    if (Table1.isOpen()) Table1.close();
    // If the undo throws, the tables reopen on whatever files remain; otherwise the guard is
    // dismissed and they reopen normally.
    store::ScopeGuard reopen([this] { openTables(); });
    maintenance.undoLastSnapshot();
    reopen.dismiss();
    openTables();
    StatusBar1->setNote(u"已撤销 %1 的%2"_s.arg(last->when.toString(u"yyyy-MM-dd HH:mm:ss"_s), last->what));
}

// --- Storing ----------------------------------------------------------------------------

void EntryForm::saveRecord(store::Table& table)
{
    // edit, post and flush in turn, so beforePost and afterPost run inside post and the stored row
    // is written out.
    table.edit();
    table.post();
    table.flush();
}

void EntryForm::rejectPost(const QString& message)
{
    services().error(message, u"错误窗口"_s);
    // Throwing Abort stops the post after the message, so no step after the refusal runs.
    throw store::Abort();
}

QString EntryForm::reportNumberOf(store::Table& table) const
{
    if (!table.isOpen()) return {};
    // The key field is the detail's own when the table is a detail, and the master's otherwise.
    // The result is empty when the table is closed, lacks the field, or is empty and not in edit.
    QString field = m_def.master.keyField;
    for (const auto& d : m_details)
        if (d->table.get() == &table) field = d->def.keyField;
    const int i = table.fieldIndex(field);
    return i < 0 || (table.isEmpty() && !table.isEditing()) ? QString() : table.value(i).toString();
}

void EntryForm::runSentMarker()
{
    // Runs at most once per open, because openTables clears the flag, and not at all when the kind
    // gives no SQL.
    if (SentMarksCleared || m_def.sentMarkerSql.isEmpty()) return;
    store::Query& q = sharedComponents().Query1;
    if (q.isOpen()) q.close();
    q.setSql(m_def.sentMarkerSql);
    q.execSql();
    SentMarksCleared = true;
}

void EntryForm::masterBeforePost()
{
    // The order is: typed input (skipped in bulk), sent marks, zero-fill, then the counter and id
    // stamp.
    if (!BulkMode) checkTypedInput(DataSource1);
    runSentMarker();
    entry::zeroFillNumericNulls(Table1);
    stampMaster();
}

void EntryForm::stampMaster()
{
    const EntryTable& m = m_def.master;
    if (!m.counterField.isEmpty()) Table1.fieldByName(m.counterField).setValue(1);
    // The id copies the report number as it is.
    if (!m.idField.isEmpty()) Table1.fieldByName(m.idField).setValue(Table1.fieldByName(m.keyField).value());
}

void EntryForm::detailBeforePost(int index)
{
    // During cascades and merges the whole hook is skipped, so those rows are neither checked nor
    // stamped here.
    if (BulkMode) return;
    checkTypedInput(*detail(index).source);
    runSentMarker();
    entry::zeroFillNumericNulls(detailTable(index));
    stampDetail(index);
}

void EntryForm::stampDetail(int index)
{
    Detail& d = detail(index);
    store::Table& t = *d.table;
    if (!d.def.counterField.isEmpty()) t.fieldByName(d.def.counterField).setValue(1);
    const QString sub = t.fieldByName(d.def.subKeyField).asString();
    // A row without a sub-key is refused, and the field gets the focus.
    if (sub.isEmpty()) refuseStore(t, d.def.subKeyField, d.def.emptySubKeyMessage);
    const QString number = reportNumberOf(Table1);
    if (number.isEmpty()) rejectPost(d.def.emptyMasterMessage);
    rejectDuplicate(index);
    t.fieldByName(d.def.keyField).setValue(number);
    // The id is the number, the keyed separator and the sub-key; with "0001", a separator "-" and
    // sub-key "3", it would be "0001-3".
    if (!d.def.idField.isEmpty()) t.fieldByName(d.def.idField).setValue(number + d.def.idRule.keyed + sub);
}

// A row of a return is known by its numbers, whatever form its row identifier took (keyed
// rows, merged rows and moved rows join them differently): a second row with the same
// numbers is refused as the table's duplicate.
void EntryForm::rejectDuplicate(int index)
{
    Detail& d = detail(index);
    store::Table& t = *d.table;
    // An unlinked detail is not checked.
    if (!t.master()) return;
    const int subField = t.fieldIndex(d.def.subKeyField);
    const QString sub = t.value(subField).toString().trimmed();
    // recNo counts from 1, so the row in edit is recNo - 1; a row being inserted has no stored
    // counterpart to skip.
    const int self = t.state() == store::DatasetState::Edit ? t.recNo() - 1 : -1;
    for (int row = 0; row < t.recordCount(); ++row) {
        // The rows seen are the linked return's; sub-keys compare trimmed and case-insensitively,
        // so " a" and "A" clash.
        if (row == self
            || t.valueAt(row, subField).toString().trimmed().compare(sub, Qt::CaseInsensitive) != 0)
            continue;
        // The store's own duplicate wording is used, so that postError and refusedField treat it
        // as the store's duplicate.
        store::StoreError duplicate(u"Key violation."_s);
        postError(d.def, duplicate);
        throw duplicate;
    }
}

void EntryForm::checkTypedInput(const DataSource& source)
{
    // The first edit on this source with an input error refuses the store; edits have no grid
    // column, so the column stays -1.
    for (DbEdit* e : findChildren<DbEdit*>()) {
        if (e->dataSource() != &source) continue;
        const QString error = e->inputError();
        if (error.isEmpty()) continue;
        int column = -1;
        if (m_switching) {
            m_refusedAt = e;
            m_refusedColumn = column;
        } else if (pageHolding(e)) {
            showAndFocus(e, column);
        }
        rejectPost(error);
    }
}

void EntryForm::refuseStore(const store::Table& table, const QString& field, const QString& message)
{
    focusField(table, field);
    rejectPost(message);
}

QString EntryForm::refusedField(
    const EntryTable& def, const store::Table& table, const QString& message) const
{
    // A duplicate points at the sub-key, or at the key when the table has none.
    if (message == u"Key violation."_s) return def.subKeyField.isEmpty() ? def.keyField : def.subKeyField;
    // A unique index names itself in the message: the longest name found is the one.
    const store::IndexDef* broken = nullptr;
    for (const store::IndexDef& index : table.schema().indexes) {
        if (index.name.isEmpty() || index.fields.isEmpty()) continue;
        // The spaces stop a name from matching inside a longer word. When several indexes are
        // named, the longest name is taken.
        if (message.contains(u' ' + index.name + u' ', Qt::CaseInsensitive)
            && (!broken || index.name.size() > broken->name.size()))
            broken = &index;
    }
    if (broken) return broken->fields.first();
    // Otherwise the rule whose message this is names the field; an unknown message gives an empty
    // name, which focuses nothing.
    return m_ruleFields.value(&table).value(message);
}

void EntryForm::postError(const EntryTable& def, store::StoreError& error)
{
    if (!BulkMode) {
        // Focus moves only outside bulk runs, to the table whose definition this is.
        const store::Table* table = &def == &m_def.master ? &Table1 : nullptr;
        for (const auto& d : m_details)
            if (&d->def == &def) table = d->table.get();
        if (table) focusField(*table, refusedField(def, *table, error.message()));
    }
    QString message = error.message();
    // A table without its own wording for duplicates shows the store's.
    if (message == u"Key violation."_s && !def.duplicateMessage.isEmpty()) {
        message = def.duplicateMessage;
    } else {
        // Without a duplicate wording, the first index entry whose part appears in the message
        // replaces it.
        for (const auto& [part, text] : def.indexMessages) {
            if (message.contains(part)) {
                message = text;
                break;
            }
        }
    }
    message.prepend(def.errorPrefix);
    // The run that stored the row cancels it and ends; the user has to clear the clash.
    if (BulkMode && &def == &m_def.master) message += m_def.policy.bulkSuffix;
    error.setMessage(message);
}

// --- State changes ----------------------------------------------------------------------

void EntryForm::masterStateChange()
{
    // Any state change, such as inserting into the empty master, shows the collapsed tabs again.
    if (m_collapsed) {
        for (int i = 1; i < PageControl1->count(); ++i)
            PageControl1->setTabVisible(i, true);
        m_collapsed = false;
    }
    if (DataSource1.isEditing()) setCoverNumberEditable(true);
    if (Table1.isOpen()) updateStatusLine();
}

void EntryForm::detailStateChange(int index)
{
    store::Table& t = detailTable(index);
    // Merges and the cascade store detail rows of any return; the check is for keying in.
    if (t.isEditing() && !BulkMode && coverNumber && coverNumber->text().trimmed().isEmpty()) {
        t.cancel();
        services().message(m_def.missingNumberMessage, u"提示窗口"_s, Services::MessageKind::Information);
        showFirstPage();
        syncPage();
        // Abort thrown from the state change stops the detail edit after it has been cancelled.
        throw store::Abort();
    }
    if (t.isOpen()) updateStatusLine();
}

// --- Cascade and merge ------------------------------------------------------------------

void EntryForm::cascadeKeyChange()
{
    // Runs after a master post, with CurKey still holding the previous number. For example, CurKey
    // "001" and a stored "002" move every detail row filed under "001" to "002".
    const QString stored = reportNumberOf(Table1);
    if (stored != CurKey && !CurKey.isEmpty()) {
        BulkMode = true;
        store::ScopeGuard off([this] { BulkMode = false; });
        for (int i = 0; i < detailCount(); ++i) {
            Detail& d = detail(i);
            store::Table& t = *d.table;
            linkDetail(i, false);
            // The detail is unlinked and filtered on the old number, so only that return's rows
            // are seen.
            t.setFilter(d.def.keyField + u'=' + store::sqlQuote(CurKey));
            t.setFiltered(true);
            const bool suspended = CheckOn;
            if (suspended) t.disableConstraints();
            // Whatever happens, constraints resume, any pending row is cancelled, the filter goes
            // and the link returns, each in its own cleanup step.
            store::ScopeGuard restore([this, i, &t, suspended] {
                if (suspended) store::runCleanup([&t] { t.enableConstraints(); });
                store::runCleanup([&t] {
                    if (t.isEditing()) t.cancel();
                });
                store::runCleanup([&t] { t.setFiltered(false); });
                store::runCleanup([this, i] { linkDetail(i, true); });
            });
            const int key = t.fieldIndex(d.def.keyField);
            const int sub = t.fieldIndex(d.def.subKeyField);
            const int id = d.def.idField.isEmpty() ? -1 : t.fieldIndex(d.def.idField);
            // Each post changes the key and takes the row out of the filter, so the first row is
            // taken again until none remains.
            while (!t.isEmpty()) {
                t.first();
                t.edit();
                t.setValue(key, stored);
                // The id is rebuilt with the cascaded separator.
                if (id >= 0) t.setValue(id, stored + d.def.idRule.cascaded + t.value(sub).toString());
                t.post();
            }
        }
    }
    // Skipped when the cascade throws, so CurKey keeps the old number.
    CurKey = stored;
}

bool EntryForm::takeMergeRow(const store::SourceRow& row)
{
    // Every source row is accepted as it stands.
    Q_UNUSED(row);
    return true;
}

entry::MergeKeys EntryForm::mergeKeysFor(const EntryDefinition& definition, int detail)
{
    const bool master = detail < 0;
    const EntryTable& def = master ? definition.master : definition.details.at(detail);
    const EntryPolicy& policy = definition.policy;
    entry::MergeKeys keys;
    keys.keyField = def.keyField;
    keys.subKeyField = def.subKeyField;
    // Only the master merges by its index; details get an empty index name.
    keys.keyIndex = master ? def.index : QString();
    keys.counterField = def.counterField;
    keys.idField = def.idField;
    keys.idSeparator = def.idRule.merged;
    keys.clearPxh = policy.clearPxhOnMerge;
    keys.pxhLeadsId = policy.pxhLeadsId;
    // The master's store hook zero-fills and stamps `id` (stampMaster); the details' does
    // nothing during a merge.
    keys.hookZeroFills = master;
    keys.hookIdIsKey = master && !def.idField.isEmpty();
    keys.atOnce = policy.mergeAtOnce;
    return keys;
}

void EntryForm::mergeFromFile(store::Table& target, store::Table& source)
{
    // The source opens here and is closed again by the finishing guard.
    source.open();
    int di = -1;
    for (int i = 0; i < detailCount(); ++i)
        if (&detailTable(i) == &target) di = i;
    const EntryPolicy& policy = m_def.policy;
    // The controls and the other tables' links stay off for the run: following every
    // merged row on screen would cost more than storing it.
    std::vector<int> unlinked;
    for (int i = 0; i < detailCount(); ++i) {
        // Merging the master unlinks every linked detail; merging a detail unlinks only that one.
        if ((i == di || di < 0) && detailTable(i).master()) {
            linkDetail(i, false);
            unlinked.push_back(i);
        }
    }
    // Without data sets, the bound controls do not follow each merged row.
    DataSource1.setDataSet(nullptr);
    for (auto& d : m_details)
        d->source->setDataSet(nullptr);
    // Constraints are suspended when the policy says always, or otherwise only while checking is
    // on.
    const bool suspended = policy.mergeSuspends == EntryPolicy::Suspend::Always || CheckOn;
    if (suspended) target.disableConstraints();
    BulkMode = true;
    Merging = true;
    StatusBar1->showProgress(source.recordCount());
    // Every step runs whatever the ones before it did, so that a failure while cleaning
    // up after a failed merge still leaves the window working.
    entry::MergeCounts counts;
    const bool master = di < 0;
    store::ScopeGuard finish([this, &target, &source, &counts, unlinked, master, suspended] {
        // An exception in flight marks the note "stopped after an error", with the counts reached
        // so far.
        const bool failed = std::uncaught_exceptions() > 0;
        store::runCleanup([&] {
            if (m_noteAction.isEmpty()) return;
            m_noteParts.append(u"%1 追加 %2 行、更新 %3 行%4"_s.arg(QFileInfo(target.tableName()).fileName(),
                QString::number(counts.appended), QString::number(counts.updated),
                failed ? u"后出错停止"_s : QString()));
            StatusBar1->setNote(m_noteAction + u"："_s + m_noteParts.join(u"；"_s));
        });
        store::runCleanup([&target] {
            if (target.isEditing()) target.cancel();
        });
        // Ending the write group commits what remains of it.
        store::runCleanup([&target] { target.endWriteGroup(); });
        Merging = false;
        store::runCleanup([this, &target, master] {
            if (master && !m_def.policy.orderAfterMerge.isEmpty())
                target.setIndexFieldNames(m_def.policy.orderAfterMerge);
        });
        store::runCleanup([&source] {
            if (source.isOpen()) source.close();
        });
        store::runCleanup([&target] {
            if (target.isOpen()) target.endBulkWrite();
        });
        store::runCleanup([&target] {
            target.first();
            // Merging is already false here, so the master's scroll hook follows the first row and
            // resets CurKey.
            if (target.afterScroll) target.afterScroll(target); // followed again from here
        });
        if (suspended) store::runCleanup([&target] { target.enableConstraints(); });
        for (int i : unlinked)
            store::runCleanup([this, i] { linkDetail(i, true); });
        store::runCleanup([this] { DataSource1.setDataSet(&Table1); });
        for (auto& d : m_details)
            store::runCleanup([&d] { d->source->setDataSet(d->table.get()); });
        // BulkMode stays on until the sources and links are back, so their hooks do not run the
        // per-row checks.
        BulkMode = false;
        store::runCleanup([this] { StatusBar1->hideProgress(); });
    });
    // A national delivery goes in as one commit, which syncs the file once; a crash loses
    // at most the group still open, and appending the same file again brings it back.
    target.beginWriteGroup(100000);
    // The view is built once, in its final order, when the cleanup above ends the bulk write.
    target.beginBulkWrite();
    entry::MergeKeys keys = mergeKeysFor(m_def, di);
    keys.accept = [this](const store::SourceRow& row) { return takeMergeRow(row); };
    // The number of rows stored is returned, with the counts filled in and progress reported per
    // source row.
    const int stored = entry::mergeRows(
        source, target, keys, [this](int row) { StatusBar1->setProgress(row); }, &counts);
    // Row by row, the hook cleared the sent marks before the first row was stored.
    if (master && counts.atOnce && stored > 0) runSentMarker();
}

// --- Keys -------------------------------------------------------------------------------

void EntryForm::keyPressEvent(QKeyEvent* event)
{
    // Escape belongs to the controls (it cancels a cell edit); the window closes by "返回".
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

bool EntryForm::eventFilter(QObject* watched, QEvent* event)
{
    // The window's own keys run its actions whatever control has the focus: a line edit
    // would otherwise keep Ctrl+Z or Ctrl+Home for itself.
    if (event->type() == QEvent::ShortcutOverride && isVisible()) {
        auto* w = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only keys the window registered, pressed in its own widgets, are swallowed. Left
        // unaccepted, the override is not claimed by the control, so the window's shortcut fires.
        if (w && w->window() == this && m_shortcutKeys.contains(QKeySequence(key->keyCombination())))
            return true;
    }
    if (event->type() == QEvent::KeyPress && isVisible()) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        // The key goes to the focus widget; seen here first, as the window previews keys.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && w && w->window() == this
            && (w == focusWidget() || !focusWidget())) {
            return handleEnter(w);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Always returns true, so Enter never reaches the controls or the dialog's default button.
bool EntryForm::handleEnter(QWidget* focus)
{
    QWidget* current = PageControl1 ? PageControl1->currentWidget() : nullptr;
    auto within = [focus](QWidget* w) { return w && (focus == w || w->isAncestorOf(focus)); };
    // A grid moves to its next column; at the last one it stays.
    auto nextColumn = [](DbGrid* grid) {
        const int column = grid->selectedColumn();
        grid->setFocus(); // closes and keeps an open cell edit
        if (column < grid->columnCount() - 1) grid->setSelectedColumn(column + 1);
    };
    // On the master grid, Enter moves to the next column. At the last column it moves to the next
    // row's first editable column; on the last row it stays where it is.
    if (DBGrid1 && within(DBGrid1)) {
        // After the last column keying goes on in the next row, at its first column that
        // takes typing: leaving the row stores it.
        const int column = DBGrid1->selectedColumn();
        if (column < DBGrid1->columnCount() - 1) {
            nextColumn(DBGrid1);
        } else {
            DBGrid1->setFocus();
            const QModelIndex cell = DBGrid1->currentIndex();
            const int row = cell.isValid() ? cell.row() : 0;
            if (row + 1 < DBGrid1->datasetModel()->rowCount())
                DBGrid1->setCurrentIndex(
                    DBGrid1->datasetModel()->index(row + 1, qMax(0, DBGrid1->firstEditableColumn())));
        }
        return true;
    }
    for (auto& d : m_details) {
        if (!d->grid1 || d->page != current) continue;
        if (within(d->grid1)) {
            const int column = d->grid1->selectedColumn();
            const bool last = column >= d->grid1->columnCount() - 1;
            // At the last column of the first grid, keying continues in the second grid's first
            // column. Without a second grid, the focus stays.
            if (d->grid2 && last) {
                d->grid1->setFocus();
                d->grid2->setSelectedColumn(0);
                d->grid2->setFocus();
            } else if (!last) {
                d->grid1->setSelectedColumn(column + 1);
            }
            return true;
        }
        if (within(d->grid2)) {
            nextColumn(d->grid2);
            return true;
        }
    }
    // Any other control passes the focus to the next one in the focus chain.
    focusNextChild();
    return true;
}

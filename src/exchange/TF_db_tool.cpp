/*
 * The "数据库工具" dialog opens a table file chosen by the user into Table1 and runs the SQL typed in
 * Memo1 into Query1; m_shown selects which of the two the grid shows, and display() rebinds the
 * data source and enables only the buttons that apply. Save and print export the shown dataset
 * with the grid's columns, and transposing writes into Query1 and shows it as the answer. Pack and
 * empty work on the table alone: it is closed first and reopened afterwards, also when the step
 * fails. The first activation after a showing offers the open dialog, and most handlers post a
 * pending edit before changing what is shown.
 */
#include "TF_db_tool.h"

#include "DbNavigator.h"
#include "WindowParts.h"
#include "query/ExportResult.h"
#include "query/TF_query_print.h"
#include "store/ForeignTable.h"
#include "widgets/AppState.h"
#include "widgets/BusyCursor.h"
#include "widgets/DbGrid.h"
#include "widgets/LocateDialogs.h"
#include "widgets/Services.h"
#include "widgets/SharedComponents.h"
#include "widgets/WindowRegistry.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TF_db_tool* F_db_tool = nullptr;

TF_db_tool::TF_db_tool(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"F_db_tool"_s);
    setWindowTitle(u"数据库工具"_s);
    setFont(QFont(u"宋体"_s, 10));
    Table1.setObjectName(u"Table1"_s);
    Query1.setObjectName(u"Query1"_s);
    DataSource1.setObjectName(u"DataSource1"_s);
    buildLayout();
    // Starts with nothing shown, so save, transpose, pack and empty are disabled.
    display(Shown::Nothing);
}

TF_db_tool::~TF_db_tool()
{
    // Detached first, so the grid no longer reads from the datasets while they are cancelled and
    // closed.
    DataSource1.setDataSet(nullptr);
    if (Table1.isEditing()) Table1.cancel();
    Table1.close();
    Query1.close();
}

void TF_db_tool::buildLayout()
{
    DBGrid1 = new DbGrid(this);
    DBGrid1->setObjectName(u"DBGrid1"_s);
    DBGrid1->setDataSource(&DataSource1);
    // A double click belongs to the column dialog; typing or F2 edits a cell.
    DBGrid1->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::SelectedClicked);
    DBNavigator1 = new DbNavigator(this);
    DBNavigator1->setDataSource(&DataSource1);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(u"Memo1"_s);
    Memo1->setMaximumHeight(120);

    Button1 = makeButton(this, u"Button1"_s, u"打开"_s);
    Button2 = makeButton(this, u"Button2"_s, u"另存"_s);
    Button3 = makeButton(this, u"Button3"_s, u"行列交换"_s);
    Button4 = makeButton(this, u"Button4"_s, u"PACK数据库"_s);
    Button5 = makeButton(this, u"Button5"_s, u"清空数据库"_s);
    Button6 = makeButton(this, u"Button6"_s, u"执行SQL语句"_s);
    Button7 = makeButton(this, u"Button7"_s, u"打印"_s);
    Button8 = makeButton(this, u"Button8"_s, u"返回"_s);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(DBNavigator1);
    layout->addWidget(Memo1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : { Button1, Button2, Button3, Button4, Button5, Button6, Button7, Button8 })
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, guard(this, &TF_db_tool::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guard(this, &TF_db_tool::Button2Click));
    connect(Button3, &QPushButton::clicked, this, guard(this, &TF_db_tool::Button3Click));
    connect(Button4, &QPushButton::clicked, this, guard(this, &TF_db_tool::Button4Click));
    connect(Button5, &QPushButton::clicked, this, guard(this, &TF_db_tool::Button5Click));
    connect(Button6, &QPushButton::clicked, this, guard(this, &TF_db_tool::Button6Click));
    connect(Button7, &QPushButton::clicked, this, guard(this, &TF_db_tool::Button7Click));
    // Accepting still passes through done, which stores pending edits and closes both datasets.
    connect(Button8, &QPushButton::clicked, this, &QDialog::accept);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, guard(this, &TF_db_tool::DBGrid1DblClick));
    resize(960, 660);
}

store::Dataset* TF_db_tool::shownDataset()
{
    switch (m_shown) {
    case Shown::Table:
        return &Table1;
    case Shown::Answer:
        return &Query1;
    case Shown::Nothing:
        break;
    }
    // Null when nothing is shown; each caller returns early or skips its work then.
    return nullptr;
}

void TF_db_tool::display(Shown what)
{
    m_shown = what;
    DataSource1.setDataSet(shownDataset());
    DBGrid1->setColumns({});
    // An answer is always read-only, and a table is read-only whenever the table itself is.
    DBGrid1->setReadOnly(what != Shown::Table || Table1.isReadOnly());
    const bool any = what != Shown::Nothing;
    Button2->setEnabled(any);
    Button3->setEnabled(any);
    // Pack and empty act on a table file, so they apply only when the table is shown.
    Button4->setEnabled(what == Shown::Table);
    Button5->setEnabled(what == Shown::Table);
}

void TF_db_tool::storePending()
{
    if (store::Dataset* d = shownDataset(); d && d->isEditing()) d->post();
}

void TF_db_tool::reopenTable()
{
    Table1.open();
    display(Shown::Table);
}

bool TF_db_tool::event(QEvent* event)
{
    // The base class handles the event first; every activation then runs FormActivate, and the
    // base result is returned unchanged.
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate) guarded([this] { FormActivate(); });
    return handled;
}

void TF_db_tool::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a showing asked for by the program arms the open offer; one restored by the system does
    // not.
    if (!event->spontaneous()) m_offerOpen = true;
}

void TF_db_tool::FormActivate()
{
    // The mean advance of one space: if four spaces measure 16 pixels, GridCharWidth is 4.0.
    GridCharWidth = float(QFontMetricsF(DBGrid1->font()).horizontalAdvance(u"    "_s) / 4);
    // Only the first activation of a showing offers the open dialog: activations that
    // follow a closed dialog must not ask again.
    if (!m_offerOpen) return;
    m_offerOpen = false;
    // An already open table or answer is kept and no dialog is offered.
    if (Table1.isOpen() || Query1.isOpen()) return;
    display(Shown::Nothing);
    Button1Click();
}

void TF_db_tool::Button1Click()
{
    storePending();
    FileDialog dialog = sharedComponents().OpenDialog1;
    dialog.title = u"请选择数据库文件"_s;
    // Text tables open as well; the store tells Paradox from native by the header.
    dialog.filters.append({ u"*.txt"_s, { u"*.txt"_s } });
    if (!dialog.execute()) return;
    // The earlier table name and shown state are kept so that a failing open can restore them.
    const QString previous = Table1.isOpen() ? Table1.tableName() : QString();
    const Shown before = m_shown;
    // The grid is detached before the table it shows is closed.
    if (m_shown == Shown::Table) display(Shown::Nothing);
    Table1.close();
    Table1.setTableName(dialog.fileName);
    store::ForeignTable::takeReadNotes(); // remarks of earlier reads are not this table's
    store::ForeignTable::takeCodePageDoubts();
    try {
        BusyCursor busy;
        Table1.open();
        // When offerCodePageChoice returns true, the notes of the first read are dropped and the
        // table is read again.
        if (offerCodePageChoice()) {
            store::ForeignTable::takeReadNotes();
            Table1.close();
            Table1.open();
        }
    } catch (...) {
        // The window stays as it was before the failing step.
        if (!previous.isEmpty()) {
            Table1.setTableName(previous);
            guarded([this] { Table1.open(); });
        }
        // If the earlier table cannot be reopened, a shown table turns into nothing shown; a shown
        // answer stays, since Query1 was not touched.
        display(before == Shown::Table && !Table1.isOpen() ? Shown::Nothing : before);
        throw;
    }
    display(Shown::Table);
    showReadNotes();
}

void TF_db_tool::showReadNotes()
{
    // The rows are shown all the same; the user learns which values were read as empty or
    // with replacement characters, and can check them in the file's own program.
    const QStringList notes = store::ForeignTable::takeReadNotes();
    if (!notes.isEmpty())
        services().message(u"读取时有些值不能照原样读出:\n"_s + notes.join(u'\n'), u"提示信息"_s,
            Services::MessageKind::Warning);
}

void TF_db_tool::Button2Click()
{
    store::Dataset* d = shownDataset();
    if (!d) return;
    FileDialog dialog = sharedComponents().SaveDialog1;
    dialog.title = u"请选择存盘文件名"_s;
    // The filters come from exportFileTypes, so only formats the export can write are offered.
    dialog.filters = tableFileFilters(exportFileTypes());
    if (!dialog.execute()) return;
    storePending();
    const ExportGrid grid = exportGridOf(*DBGrid1);
    BusyCursor busy;
    ExportResult(*d, &grid, savedFileName(dialog));
}

void TF_db_tool::Button3Click()
{
    store::Dataset* d = shownDataset();
    if (!d) return;
    storePending();
    // Replaces any earlier answer in Query1 and shows the transposed rows as the answer.
    TransposeResult(*d, Query1);
    display(Shown::Answer);
}

void TF_db_tool::Button4Click()
{
    if (m_shown != Shown::Table) return;
    storePending();
    BusyCursor busy;
    // The grid is detached and the table closed before packTable works on the file; reopening is
    // guarded so that the packing error is the one rethrown.
    display(Shown::Nothing);
    Table1.close();
    try {
        sharedComponents().Database1.packTable(Table1.tableName());
    } catch (...) {
        guarded([this] { reopenTable(); });
        throw;
    }
    reopenTable();
}

void TF_db_tool::Button5Click()
{
    if (m_shown != Shown::Table) return;
    if (!services().question(u"是否真要清空数据库"_s, u"提示信息"_s)) return;
    storePending();
    BusyCursor busy;
    display(Shown::Nothing);
    Table1.close();
    try {
        // The rows are emptied first and the file is then packed, both on the closed table.
        Table1.emptyTable();
        sharedComponents().Database1.packTable(Table1.tableName());
    } catch (...) {
        guarded([this] { reopenTable(); });
        throw;
    }
    reopenTable();
}

void TF_db_tool::Button6Click()
{
    storePending();
    // A shown answer is detached before setSql closes it.
    if (m_shown == Shown::Answer) display(Shown::Nothing);
    Query1.setSql(Memo1->toPlainText()); // closes the previous answer
    // Notes left from earlier reads are dropped, so showReadNotes reports only this statement's.
    store::ForeignTable::takeReadNotes();
    {
        BusyCursor busy;
        Query1.open();
    }
    // The statement may have changed the opened table's file.
    if (Table1.isOpen()) Table1.refresh();
    display(Shown::Answer);
    showReadNotes();
}

void TF_db_tool::Button7Click()
{
    storePending();
    // The print window of the query window may hold the print copy open; it lets go.
    if (F_query_p) F_query_p->releaseRows();
    if (store::Dataset* d = shownDataset()) {
        const ExportGrid grid = exportGridOf(*DBGrid1);
        BusyCursor busy;
        // With nothing shown, no file is written and the print window is shown all the same.
        ExportResult(*d, &grid, u"query_p.db"_s);
    }
    if (QWidget* w = windowRegistry().window<TF_query_p>()) services().showModal(w);
}

void TF_db_tool::DBGrid1DblClick()
{
    const int column = DBGrid1->selectedColumn();
    // Without a selected column, no dialog is shown.
    if (column < 0) return;
    if (auto* dialog = windowRegistry().window<TF_change_c>()) {
        dialog->setColumn(DBGrid1, column);
        services().showModal(dialog);
    }
}

void TF_db_tool::FormClose()
{
    // A pending edit is posted before the grid is detached and both datasets are closed.
    storePending();
    display(Shown::Nothing);
    Table1.close();
    Query1.close();
}

void TF_db_tool::done(int result)
{
    // QDialog::done runs only when guarded reports that FormClose went through; otherwise the
    // dialog stays open.
    if (guarded([this] { FormClose(); })) QDialog::done(result);
}

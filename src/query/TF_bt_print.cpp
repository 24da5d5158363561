/*
 * A stay-on-top dialog edits the rows of bt_p.db in a two-column grid bound to Table1 through
 * DataSource1. Showing the dialog opens the table through FormActivate. Every way of finishing
 * runs through done, which closes the table through FormClose before the dialog goes.
 */
#include "TF_bt_print.h"

#include "store/ScopeGuard.h"
#include "widgets/DataSource.h"
#include "widgets/DbGrid.h"
#include "widgets/Services.h"

#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TF_bt_p* F_bt_p = nullptr;

TF_bt_p::TF_bt_p(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(u"F_bt_p"_s);
    setWindowTitle(u"表头设置"_s);
    Table1.setTableName(u"bt_p.db"_s);
    DataSource1 = new DataSource(this);
    DataSource1->setObjectName(u"DataSource1"_s);
    DataSource1->setDataSet(&Table1);
    DBGrid1 = new DbGrid(this);
    DBGrid1->setObjectName(u"DBGrid1"_s);
    DBGrid1->setDataSource(DataSource1);
    DBGrid1->setColumns({ { u"表头文字"_s, u"表头文字"_s, 360 }, { u"列宽度"_s, u"列宽度"_s, 70 } });
    Button1 = new QPushButton(u"确定"_s, this);
    Button1->setObjectName(u"Button1"_s);
    auto* v = new QVBoxLayout(this);
    v->addWidget(DBGrid1);
    v->addWidget(Button1, 0, Qt::AlignRight);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    resize(500, 420);
}

// Members are destroyed before the child objects, so Table1 is gone before DataSource1. Detaching
// first keeps the data source from pointing at a destroyed table.
TF_bt_p::~TF_bt_p()
{
    DataSource1->setDataSet(nullptr);
}

void TF_bt_p::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    guarded([this] { FormActivate(); });
}

void TF_bt_p::FormActivate()
{
    // A table that is already open is left as it is, so showing the dialog again keeps its rows
    // and current position.
    if (!Table1.isOpen()) Table1.open();
}

void TF_bt_p::FormClose()
{
    if (!Table1.isOpen()) return;
    // The table closes whatever happens to the row being edited; its error still shows.
    store::ScopeGuard closer([this] {
        // Cancelling before closing drops a row that checkBrowseMode did not manage to post,
        // instead of closing the table while it is still editing.
        if (Table1.isEditing()) Table1.cancel();
        Table1.close();
    });
    Table1.checkBrowseMode();
}

void TF_bt_p::done(int result)
{
    // FormClose runs under guarded before the base done, so the table is settled while the dialog
    // is still up.
    guarded([this] { FormClose(); });
    QDialog::done(result);
}

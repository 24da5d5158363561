/*
 * The "编号处理" dialog stages a delivery from the folder of the file last chosen in the shared open
 * dialog, fills the list table from it and shows the list in the grid, where only the new-number
 * column is typed into. Each showing that is not spontaneous resets both flags and stages again;
 * m_prepared alone enables the number and check buttons, and any failed preparation clears it and
 * empties the list. The check button reads the list, renumbers the staged rows, then checks for
 * clashes with stored data; only a check with no clash sets m_confirmed and accepts. Bulk steps
 * detach the grid, and scope guards reattach it or reopen the list on every exit.
 */
#include "TF_bhcl.h"

#include "UploadImport.h"
#include "store/ScopeGuard.h"
#include "widgets/BusyCursor.h"
#include "widgets/Services.h"
#include "widgets/SharedComponents.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using exchange::UploadImport;

TF_bhcl* F_bhcl = nullptr;

namespace {

// The one column the user types into.
constexpr int newNumberColumn = 1;

} // namespace

// --- Window -----------------------------------------------------------------------------

TF_bhcl::TF_bhcl(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"F_bhcl"_s);
    setWindowTitle(u"编号处理"_s);
    QFont f(u"宋体"_s);
    f.setPointSizeF(10.5);
    setFont(f);
    resize(680, 480);

    Table1.setObjectName(u"Table1"_s);
    Table1.setTableName(UploadImport::listTable());
    // The rows are the delivered enterprises; none is added by hand.
    Table1.stateChange = [](store::Dataset& d) {
        if (d.state() == store::DatasetState::Insert) {
            d.cancel();
            throw store::Abort();
        }
    };
    DataSource1.setObjectName(u"DataSource1"_s);

    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(u"Label1"_s);
    Label2 = new QLabel(this);
    Label2->setObjectName(u"Label2"_s);
    QFont emphasis = Label2->font();
    emphasis.setBold(true);
    emphasis.setItalic(true);
    Label2->setFont(emphasis);
    for (QLabel* l : { Label1, Label2 })
        l->setWordWrap(true);
    layout->addWidget(Label1);
    layout->addWidget(Label2);

    DBGrid1 = new DbGrid(this);
    DBGrid1->setAppendAllowed(false); // a row of its own would renumber nothing
    DBGrid1->setObjectName(u"DBGrid1"_s);
    // Only 修改后编号 lacks the fourth flag, and it sits at index 1, matching newNumberColumn.
    DBGrid1->setColumns(
        { { u"原报表编号"_s, u"原报表编号"_s, 0, true }, { u"修改后编号"_s, u"修改后编号"_s, 0 },
            { u"法人代码"_s, u"法人代码"_s, 0, true }, { u"企业名称"_s, u"企业名称"_s, 0, true } });
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setDataSource(&DataSource1);
    layout->addWidget(DBGrid1, 1);

    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(u"检查报表编号并执行数据入库"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button2 = new QPushButton(u"返回"_s, this);
    Button2->setObjectName(u"Button2"_s);
    // Enter belongs to the grid's cell editor, not to a default button.
    for (QPushButton* b : { Button1, Button2 }) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    StartEdit = new QLineEdit(this);
    StartEdit->setObjectName(u"StartEdit"_s);
    StartEdit->setPlaceholderText(u"起始编号"_s);
    StartEdit->setMaximumWidth(120);
    NumberButton = new QPushButton(u"自动编号"_s, this);
    NumberButton->setObjectName(u"NumberButton"_s);
    NumberButton->setAutoDefault(false);
    buttons->addWidget(new QLabel(u"从"_s, this));
    buttons->addWidget(StartEdit);
    buttons->addWidget(NumberButton);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addSpacing(24);
    buttons->addWidget(Button2);
    buttons->addStretch();
    layout->addLayout(buttons);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(u"ProgressBar1"_s);
    // An idle, empty bar; Button1Click sets the real range for the renumbering and resets it to
    // this afterwards.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    layout->addWidget(ProgressBar1);

    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
    connect(NumberButton, &QPushButton::clicked, this, [this] { guarded([this] { NumberButtonClick(); }); });
}

TF_bhcl::~TF_bhcl()
{
    // The grid is detached before the table is cancelled and closed, so it no longer reads rows
    // from it.
    DataSource1.setDataSet(nullptr);
    if (Table1.isOpen()) {
        if (Table1.isEditing()) Table1.cancel();
        Table1.close();
    }
}

void TF_bhcl::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each showing starts over from the delivered files; a window restored by the system
    // keeps what it shows.
    if (!event->spontaneous()) guarded([this] { FormActivate(); });
}

void TF_bhcl::setInstructions(const QString& first, const QString& second)
{
    Label1->setText(first);
    Label2->setText(second);
}

void TF_bhcl::attachGrid(bool attached)
{
    DataSource1.setDataSet(attached ? &Table1 : nullptr);
}

void TF_bhcl::openList()
{
    if (!Table1.isOpen()) Table1.open();
    attachGrid(true);
    // Ready for typing the first new number, also right after a press of the button.
    DBGrid1->setSelectedColumn(newNumberColumn);
    DBGrid1->setFocus();
}

void TF_bhcl::closeList()
{
    attachGrid(false);
    if (Table1.isOpen()) {
        if (Table1.isEditing()) Table1.cancel();
        Table1.close();
    }
}

void TF_bhcl::preparationFailed(const QString& first, const QString& second)
{
    // The list would still show an earlier delivery: it is emptied, and nothing can be
    // imported until the delivery is chosen again.
    m_prepared = false;
    Button1->setEnabled(false);
    NumberButton->setEnabled(false);
    setInstructions(first, second);
    // The list is closed around emptyTable and reopened, so the grid shows the emptied list.
    try {
        closeList();
        Table1.emptyTable();
        openList();
    } catch (const std::exception&) {
        // The error that stopped the preparation is the one the user needs to read.
    }
}

void TF_bhcl::FormActivate()
{
    // Both flags start false and both buttons stay disabled until staging succeeds, so an earlier
    // result never carries over to this showing.
    m_confirmed = false;
    m_prepared = false;
    Button1->setEnabled(false);
    NumberButton->setEnabled(false);
    setInstructions(u"上报盘中的企业清单，如要修改报表编号，请在下面第二栏进行修改"_s,
        u"请注意：如果上报数据中法人代码与库中代码相同但报表编号不同刚不能执行入库"_s);
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    const QString chosen = sharedComponents().OpenDialog1.fileName;
    // For a chosen file D:/up/kfq_1.db the delivery folder is D:/up; with no file chosen it is the
    // current directory.
    const QString dir = chosen.isEmpty() ? u"."_s : QFileInfo(chosen).path();
    BusyCursor busy;
    // Closed before staging, which fills the list again through fillListFromStage.
    closeList();
    try {
        const UploadImport::StageResult staged = UploadImport::stage(dir, offerCodePageChoice);
        // An incomplete staging names the file and the reason and returns without throwing, so
        // m_prepared stays false and nothing can be imported.
        if (!staged.complete) {
            preparationFailed(
                u"上报数据文件 %1 无法读取（%2），不能执行数据入库"_s.arg(staged.file, staged.reason),
                u"请检查所选的磁盘目录中的 kfq_1.db、kfq_2.db 和 kfq_5.db，再重新执行数据入库"_s);
            return;
        }
        UploadImport::fillListFromStage();
        openList();
    } catch (...) {
        preparationFailed(u"上报数据无法列出，不能执行数据入库"_s,
            u"请检查所选的磁盘目录中的 kfq_1.db、kfq_2.db 和 kfq_5.db，再重新执行数据入库"_s);
        // The list is emptied and the buttons stay disabled before the error goes on to the
        // caller, guarded in showEvent.
        throw;
    }
    m_prepared = true;
    Button1->setEnabled(true);
    NumberButton->setEnabled(true);
}

void TF_bhcl::Button1Click()
{
    if (!m_prepared) return;
    // A pending edit is posted first, so readList sees the number typed last.
    if (Table1.isOpen() && Table1.isEditing()) Table1.post();
    if (!Table1.isOpen()) openList();
    const QList<exchange::ListRow> rows = UploadImport::readList(Table1);

    BusyCursor busy;
    attachGrid(false);
    // With no rows the range is 0..1 rather than 0..0, which would show Qt's busy indicator.
    ProgressBar1->setRange(0, std::max(1, int(rows.size())));
    ProgressBar1->setValue(0);
    try {
        // Runs on a normal exit and on a thrown refusal alike, so the grid is never left detached
        // and the bar returns to idle.
        store::ScopeGuard reattach([this] {
            attachGrid(true);
            ProgressBar1->setRange(0, 1);
            ProgressBar1->setValue(0);
        });
        UploadImport::renumber(rows, [this](int row) { ProgressBar1->setValue(row); });
    } catch (const exchange::RenumberRefused& refused) {
        // refused.row() counts from 0 and record numbers from 1: row 0 is record 1. The move is
        // guarded so a failure there still lets the error message show; returning keeps the dialog
        // open for correction.
        guarded([&] { Table1.setRecNo(refused.row() + 1); });
        DBGrid1->setSelectedColumn(newNumberColumn);
        services().error(refused.message(), u"错误窗口"_s);
        return;
    }

    // Set before the check so these instructions are already in place when clashes remain.
    setInstructions(u"以下为法人代码相同但报表编号不同、或者报表编号相同但法人代码不同的企业"_s,
        u"请在第二栏修改报表编号"_s);
    closeList();
    int clashes = 0;
    {
        // Reopens the list only when checkClashes throws; on success it is dismissed, and the list
        // is reopened below only if clashes remain.
        store::ScopeGuard reopen([this] { openList(); });
        clashes = UploadImport::checkClashes();
        reopen.dismiss();
    }
    // With no clash the import is confirmed; done closes the list.
    if (clashes == 0) {
        m_confirmed = true;
        accept();
        return;
    }
    openList();
    // A clash of any other unique value would stop the merge half-way: said by name.
    const QList<exchange::IndexClash> others = UploadImport::lastIndexClashes();
    // At most 20 clashes are listed, then a count line: 25 clashes give 20 lines and "……共 25 处".
    // With clashes but none in this list, no message is shown and only the new instructions speak.
    if (!others.isEmpty()) {
        QStringList lines;
        for (qsizetype i = 0; i < others.size() && i < 20; ++i)
            lines.append(others[i].text());
        if (others.size() > 20) lines.append(u"……共 %1 处"_s.arg(others.size()));
        services().error(
            u"以下上报数据与库中数据重复，不能执行数据入库，请在第二栏修改报表编号：\n"_s + lines.join(u'\n'),
            u"提示窗口"_s);
    }
}

void TF_bhcl::NumberButtonClick()
{
    // Does nothing before a successful preparation or while the list is closed.
    if (!m_prepared || !Table1.isOpen()) return;
    if (Table1.isEditing()) Table1.post();
    const QList<exchange::ListRow> numbered
        = UploadImport::numberFrom(UploadImport::readList(Table1), StartEdit->text());
    BusyCursor busy;
    attachGrid(false);
    store::ScopeGuard reattach([this] { attachGrid(true); });
    const int column = Table1.fieldIndex(u"修改后编号"_s);
    // numberFrom's rows are written back by position, row r to record r + 1, one edit and post
    // each.
    for (int r = 0; r < numbered.size(); ++r) {
        Table1.setRecNo(r + 1);
        Table1.edit();
        Table1.setValue(column, numbered[r].renumbered);
        Table1.post();
    }
    // Leaves the list on its first record once the grid is reattached.
    Table1.first();
}

void TF_bhcl::Button2Click()
{
    reject();
}

void TF_bhcl::done(int result)
{
    // Closing is guarded, so a failing close still lets the dialog finish.
    guarded([this] { closeList(); });
    QDialog::done(result);
}

#include "TF_check.h"

#include "TF_check_print.h"
#include "YearComparison.h"

#include "kinds/ReportKinds.h"
#include "store/ScopeGuard.h"
#include "widgets/AppState.h"
#include "widgets/DataSource.h"
#include "widgets/DbGrid.h"
#include "widgets/Services.h"
#include "widgets/WindowRegistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TF_check* F_check = nullptr;

TF_check::TF_check(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(u"F_check"_s);
    Table1.setObjectName(u"Table1"_s);
    resize(760, 520);
    QFont f(u"宋体"_s);
    f.setPointSizeF(10.5);
    setFont(f);

    DataSource1 = new DataSource(this);
    DataSource1->setObjectName(u"DataSource1"_s);
    DBGrid1 = new DbGrid(this);
    DBGrid1->setObjectName(u"DBGrid1"_s);
    DBGrid1->setReadOnly(true);
    DBGrid1->setDataSource(DataSource1);
    // The message column takes the room the window has; longer messages show whole in
    // the grid's tool tip.
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    auto button = [this](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };
    Button1 = button(u"Button1"_s, u"进行校验"_s);
    Button2 = button(u"Button2"_s, u"打印预览"_s);
    Button3 = button(u"Button3"_s, u"打印"_s);
    Button4 = button(u"Button4"_s, u"修改报表"_s);
    Button5 = button(u"Button5"_s, u"返回"_s);
    Button6 = button(u"Button6"_s, u"与上年对比"_s);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(u"ProgressBar1"_s);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : { Button1, Button6, Button2, Button3, Button4, Button5 })
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    layout->addWidget(ProgressBar1);

    connect(Button1, &QPushButton::clicked, this, guard(this, &TF_check::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guard(this, &TF_check::Button2Click));
    connect(Button3, &QPushButton::clicked, this, guard(this, &TF_check::Button3Click));
    connect(Button4, &QPushButton::clicked, this, guard(this, &TF_check::Button4Click));
    connect(Button5, &QPushButton::clicked, this, guard(this, &TF_check::Button5Click));
    connect(Button6, &QPushButton::clicked, this, guard(this, &TF_check::Button6Click));
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, guard(this, &TF_check::DBGrid1DblClick));

    m_run.setProgressHandler([this](int value, int maximum) {
        ProgressBar1->setMaximum(std::max(maximum, 1));
        ProgressBar1->setValue(value);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

TF_check::~TF_check()
{
    DataSource1->setDataSet(nullptr);
}

bool TF_check::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && !m_openFailed) guarded([this] { FormActivate(); });
    return QWidget::event(event);
}

// Shown modally the window prepares at once, even where no activation follows. When it
// cannot (no catalogue rows for the kind, a missing results table) it says why once and
// closes, instead of failing again on the activation that follows the message.
void TF_check::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_openFailed = false;
    if (!guarded([this] { FormActivate(); }) && !Table1.isOpen()) {
        m_openFailed = true;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

void TF_check::closeEvent(QCloseEvent* event)
{
    guarded([this] { FormClose(); });
    event->accept();
}

void TF_check::attachGrid()
{
    DataSource1->setDataSet(&Table1);
}

void TF_check::FormActivate()
{
    if (Table1.isOpen()) return;
    m_run.prepare(ReportKind);
    showValidation();
    Table1.open();
    showColumns();
    attachGrid();
}

void TF_check::showValidation()
{
    m_comparison = false;
    setWindowTitle(m_run.caption());
    Table1.setTableName(m_run.resultTable());
}

void TF_check::showColumns()
{
    QList<DbGrid::Column> columns { { u"状态"_s, {}, 48 }, { u"序号"_s, {}, 48 }, { u"编号"_s, {}, 72 },
        { u"字段名"_s, {}, 72 }, { u"字段值"_s, {}, 90 }, { u"错误信息"_s, {}, 380 } };
    // Returns with detail rows: a failure there names its row.
    int at = 3;
    for (const CheckPrintout::DetailColumn& d : CheckPrintout::detailColumns())
        if (Table1.fieldIndex(d.field) >= 0) columns.insert(at++, { d.field, d.caption, 64 });
    DBGrid1->setColumns(columns);
}

void TF_check::Button1Click()
{
    DataSource1->setDataSet(nullptr);
    Table1.close();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    store::ScopeGuard restore([this] {
        QApplication::restoreOverrideCursor();
        ProgressBar1->setValue(0);
        // Also after a failed run: the rows appended up to the error are shown.
        Table1.open();
        Table1.first();
        showColumns();
        attachGrid();
    });
    if (!m_run.isPrepared()) m_run.prepare(ReportKind);
    showValidation();
    m_run.run(path);
}

// The list of this year against last year takes the grid, the printout and the way to a
// return that the validation results have; "进行校验" brings the results back.
void TF_check::Button6Click()
{
    const QString dir = services().chooseDirectory(u"请选择上年数据目录（上年的工作目录或上报目录）"_s,
        m_lastYearDir.isEmpty() ? u".."_s : m_lastYearDir);
    if (dir.isEmpty()) return;
    m_lastYearDir = dir;
    DataSource1->setDataSet(nullptr);
    Table1.close();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    store::ScopeGuard restore([this] {
        QApplication::restoreOverrideCursor();
        // After a failed comparison the grid shows what it showed before.
        Table1.open();
        Table1.first();
        showColumns();
        attachGrid();
    });
    YearComparison().run(ReportKind, dir);
    m_comparison = true;
    const ReportKindInfo* kind = reportKindOf(ReportKind);
    setWindowTitle((kind ? kind->itemText : QString()) + u"与上年对比"_s);
    Table1.setTableName(YearComparison::resultName);
}

void TF_check::preparePrintout()
{
    DataSource1->setDataSet(nullptr);
    if (!Table1.isOpen()) Table1.open();
    if (!F_check_p) {
        if (auto* w = windowRegistry().window<TF_check_p>(this); w)
            F_check_p = w;
        else
            F_check_p = new TF_check_p(this);
    }
    F_check_p->Table1.close();
    F_check_p->heading = m_comparison ? u"与上年对比表"_s : u"校验表"_s;
    F_check_p->Table1.setTableName(Table1.tableName());
    F_check_p->Table1.open();
    store::Table& title = F_check_p->Table2;
    if (!title.isOpen()) title.open();
    title.first();
    if (title.isEmpty())
        title.append();
    else
        title.edit();
    title.fieldByName(u"Text"_s).setValue(windowTitle());
    title.post();
    attachGrid();
}

void TF_check::Button2Click()
{
    preparePrintout();
    F_check_p->preview();
}

void TF_check::Button3Click()
{
    preparePrintout();
    F_check_p->print();
}

void TF_check::Button4Click()
{
    DBGrid1DblClick();
}

void TF_check::DBGrid1DblClick()
{
    if (!Table1.isOpen()) return;
    // A return gone since last year, or a note, has nothing to open this year.
    if (m_comparison && Table1.fieldByName(u"编号"_s).asString().isEmpty()) return;
    LocateValue = Table1.fieldByName(u"编号"_s).asString();
    LocateValue2.clear();
    LocateOnOpen = true;
    const ReportKindInfo* kind = reportKindOf(ReportKind);
    if (!kind || kind->locateField.isEmpty()) return;
    LocateField = kind->locateField;
    LocateField2.clear();
    // A detail row's failure opens that detail at its row.
    for (const CheckPrintout::DetailColumn& d : CheckPrintout::detailColumns()) {
        if (Table1.fieldIndex(d.field) < 0) continue;
        const QString value = Table1.fieldByName(d.field).asString();
        if (value.isEmpty()) continue;
        LocateField2 = d.field;
        LocateValue2 = value;
        break;
    }
    QWidget* w = windowRegistry().window(kind->entryWindow, parentWidget());
    if (!w) return; // that entry window is not offered yet
    w->setWindowTitle(kind->locateCaption);
    services().showModal(w);
}

void TF_check::Button5Click()
{
    close();
}

void TF_check::FormClose()
{
    DataSource1->setDataSet(nullptr);
    Table1.close();
    m_run.close();
}

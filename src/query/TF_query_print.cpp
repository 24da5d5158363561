/*
 * Runs the print window for a query answer: it builds the controls, copies their settings into a
 * PrintRenderer and shows the renderer's preview image of one page at a time. Each window
 * activation opens query_p.db and hands it to the renderer as its rows. The first activation after
 * a close also loads the title text, alignment and sizes from bt2_p.db. Control handlers call
 * readControls before the renderer redraws. Heavier changes take the full relayout path (page
 * setup, layout, page boxes, title, page), lighter ones redraw only the title or the current page.
 * Closing the window detaches and closes query_p.db.
 */
#include "TF_query_print.h"

#include "TF_bt_print.h"
#include "store/ScopeGuard.h"
#include "widgets/FileDialog.h"
#include "widgets/Services.h"
#include "widgets/WindowRegistry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Starts null; nothing in this file assigns it.
TF_query_p* F_query_p = nullptr;

namespace {

// Every screen font in the platform's order. Where no font is called 宋体 the name still
// leads the list: the font substitutes map it onto the installed Chinese face.
QStringList fontList()
{
    QStringList families = QFontDatabase::families();
    if (!families.contains(u"宋体"_s)) families.prepend(u"宋体"_s);
    return families;
}

// Point sizes 0 to 126 as text, so an entry's index equals its size: readControls takes
// currentIndex as the size, and index 11 is the entry "11".
QStringList sizeList()
{
    QStringList sizes;
    for (int i = 0; i <= 126; ++i)
        sizes << QString::number(i);
    return sizes;
}

// Selects the last entry equal to `selected`, or the first entry when none matches, since
// lastIndexOf's -1 is clamped to 0.
QComboBox* combo(QWidget* parent, const QString& name, const QStringList& items, const QString& selected)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    const int at = int(items.lastIndexOf(selected));
    c->setCurrentIndex(std::max(at, 0));
    return c;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// A width of 0 leaves the width to the layout.
QLineEdit* edit(QWidget* parent, const QString& name, int width = 0)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (width) e->setFixedWidth(width);
    return e;
}

// Parses the trimmed text, so " 12 " gives 12, while "3a" throws store::StoreError quoting the
// text and the calling handler stops before using any value.
int wholeNumber(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok) throw store::StoreError(u"“%1”不是有效的整数"_s.arg(text));
    return n;
}

} // namespace

TF_query_p::TF_query_p(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(u"F_query_p"_s);
    setWindowTitle(u"查询结果打印"_s);
    Table1.setTableName(u"query_p.db"_s);
    buildLayout();
}

TF_query_p::~TF_query_p() = default;

// The top row holds the title controls, the middle the scrollable preview, the bottom the body
// font, grid lines, chart, paging and print range; both font/size combo pairs share one font list
// and one size list.
void TF_query_p::buildLayout()
{
    const QStringList fonts = fontList();
    const QStringList sizes = sizeList();
    auto* v = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    Edit1 = edit(this, u"Edit1"_s);
    ComboBox1 = combo(this, u"ComboBox1"_s, fonts, u"宋体"_s);
    ComboBox2 = combo(this, u"ComboBox2"_s, sizes, u"11"_s);
    ComboBox3 = combo(this, u"ComboBox3"_s, { u"左"_s, u"中"_s, u"右"_s }, u"中"_s);
    CheckBox1 = new QCheckBox(u"固定左列"_s, this);
    CheckBox1->setObjectName(u"CheckBox1"_s);
    Button1 = button(this, u"Button1"_s, u"表头设置"_s);
    top->addWidget(new QLabel(u"标题文字"_s, this));
    top->addWidget(Edit1, 1);
    top->addWidget(new QLabel(u"字体"_s, this));
    top->addWidget(ComboBox1);
    top->addWidget(new QLabel(u"大小"_s, this));
    top->addWidget(ComboBox2);
    top->addWidget(new QLabel(u"对齐"_s, this));
    top->addWidget(ComboBox3);
    top->addWidget(CheckBox1);
    top->addWidget(Button1);
    v->addLayout(top);

    // Image1 gets no parent here; the scroll area takes it over as its widget.
    Image1 = new QLabel;
    Image1->setObjectName(u"Image1"_s);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(u"ScrollBox1"_s);
    ScrollBox1->setWidget(Image1);
    ScrollBox1->setBackgroundRole(QPalette::Dark);
    v->addWidget(ScrollBox1, 1);

    auto* bottom = new QHBoxLayout;
    ComboBox4 = combo(this, u"ComboBox4"_s, fonts, u"宋体"_s);
    ComboBox5 = combo(this, u"ComboBox5"_s, sizes, u"11"_s);
    CheckBox2 = new QCheckBox(u"横格线"_s, this);
    CheckBox2->setObjectName(u"CheckBox2"_s);
    CheckBox2->setChecked(true);
    CheckBox3 = new QCheckBox(u"竖格线"_s, this);
    CheckBox3->setObjectName(u"CheckBox3"_s);
    CheckBox3->setChecked(true);
    CheckBox4 = new QCheckBox(u"统计图"_s, this);
    CheckBox4->setObjectName(u"CheckBox4"_s);
    // The chart box stays disabled until setChart supplies a value column.
    CheckBox4->setEnabled(false);
    Button2 = button(this, u"Button2"_s, u"页面设置"_s);
    Button3 = button(this, u"Button3"_s, u"刷新"_s);
    Button4 = button(this, u"Button4"_s, u"上一页"_s);
    Edit2 = edit(this, u"Edit2"_s, 50);
    Button5 = button(this, u"Button5"_s, u"下一页"_s);
    Button6 = button(this, u"Button6"_s, u"打印"_s);
    Edit3 = edit(this, u"Edit3"_s, 50);
    Edit4 = edit(this, u"Edit4"_s, 50);
    Button7 = button(this, u"Button7"_s, u"返回"_s);
    Button8 = button(this, u"Button8"_s, u"另存为PDF"_s);
    bottom->addWidget(new QLabel(u"字体"_s, this));
    bottom->addWidget(ComboBox4);
    bottom->addWidget(new QLabel(u"大小"_s, this));
    bottom->addWidget(ComboBox5);
    bottom->addWidget(CheckBox2);
    bottom->addWidget(CheckBox3);
    bottom->addWidget(CheckBox4);
    bottom->addWidget(Button2);
    bottom->addWidget(Button3);
    bottom->addWidget(Button4);
    bottom->addWidget(Edit2);
    bottom->addWidget(Button5);
    bottom->addWidget(Button6);
    bottom->addWidget(new QLabel(u"页码"_s, this));
    bottom->addWidget(Edit3);
    bottom->addWidget(new QLabel(u"-"_s, this));
    bottom->addWidget(Edit4);
    bottom->addWidget(Button8);
    bottom->addWidget(Button7);
    v->addLayout(bottom);

    // Wraps a handler so it is skipped while m_loading is set and otherwise runs inside guarded;
    // every signal below goes through it except Button7's.
    auto on = [this](auto* sender, auto signal, void (TF_query_p::*handler)()) {
        connect(sender, signal, this, [this, handler] {
            if (!m_loading) guarded([this, handler] { (this->*handler)(); });
        });
    };
    on(Button3, &QPushButton::clicked, &TF_query_p::Button3Click);
    on(Button2, &QPushButton::clicked, &TF_query_p::Button2Click);
    on(ComboBox4, &QComboBox::activated, &TF_query_p::ComboBox4Change);
    on(ComboBox5, &QComboBox::activated, &TF_query_p::ComboBox5Change);
    on(ComboBox1, &QComboBox::activated, &TF_query_p::ComboBox1Change);
    on(ComboBox2, &QComboBox::activated, &TF_query_p::ComboBox2Change);
    on(ComboBox3, &QComboBox::activated, &TF_query_p::ComboBox3Change);
    on(CheckBox2, &QCheckBox::clicked, &TF_query_p::CheckBoxClick);
    on(CheckBox3, &QCheckBox::clicked, &TF_query_p::CheckBoxClick);
    on(CheckBox1, &QCheckBox::clicked, &TF_query_p::CheckBox1Click);
    on(CheckBox4, &QCheckBox::clicked, &TF_query_p::CheckBox4Click);
    on(Edit1, &QLineEdit::returnPressed, &TF_query_p::Edit1KeyEnter);
    on(Button4, &QPushButton::clicked, &TF_query_p::Button4Click);
    on(Button5, &QPushButton::clicked, &TF_query_p::Button5Click);
    on(Edit2, &QLineEdit::returnPressed, &TF_query_p::Edit2KeyEnter);
    on(Button6, &QPushButton::clicked, &TF_query_p::Button6Click);
    on(Button1, &QPushButton::clicked, &TF_query_p::Button1Click);
    on(Button8, &QPushButton::clicked, &TF_query_p::Button8Click);
    // 返回 closes the window directly, which reaches closeEvent and releases the rows.
    connect(Button7, &QPushButton::clicked, this, &QWidget::close);
    resize(1000, 700);
}

// The base handling runs first; each WindowActivate then goes to FormActivate, so returning from
// the head dialog or another window redraws the preview.
bool TF_query_p::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate) guarded([this] { FormActivate(); });
    return handled;
}

void TF_query_p::closeEvent(QCloseEvent* event)
{
    releaseRows();
    QWidget::closeEvent(event);
}

void TF_query_p::releaseRows()
{
    // The renderer is detached before the table closes, so it keeps no pointer to a closed table.
    m_renderer.setRows(nullptr);
    Table1.close();
}

void TF_query_p::FormActivate()
{
    // The stored defaults come with a new answer; what the user set for this one stays
    // through the head dialog and any return to the window.
    const bool fresh = !Table1.isOpen();
    // fresh means the table was closed by releaseRows or never opened, so this activation starts a
    // new answer.
    if (fresh) Table1.open();
    m_renderer.setRows(&Table1);
    // An already open table keeps the user's settings and is only refreshed.
    if (!fresh) {
        Button3Click();
        return;
    }
    store::Table defaults;
    defaults.setTableName(u"bt2_p.db"_s);
    defaults.open();
    // m_loading blocks the control handlers while stored values are set; the guard clears it even
    // if a read throws.
    m_loading = true;
    store::ScopeGuard done([this] { m_loading = false; });
    if (defaults.recordCount() > 0) {
        Edit1->setText(defaults.fieldByName(u"标题文字"_s).asString());
        const int align = int(defaults.fieldByName(u"标题对齐"_s).asInteger());
        // A stored index is used only inside its combo's range: an alignment of 3 against the
        // three entries 0 to 2 is ignored and the current choice stays.
        if (align >= 0 && align < ComboBox3->count()) ComboBox3->setCurrentIndex(align);
        const int titleSize = int(defaults.fieldByName(u"标题字号"_s).asInteger());
        if (titleSize >= 0 && titleSize < ComboBox2->count()) ComboBox2->setCurrentIndex(titleSize);
        const int bodySize = int(defaults.fieldByName(u"正文字号"_s).asInteger());
        if (bodySize >= 0 && bodySize < ComboBox5->count()) ComboBox5->setCurrentIndex(bodySize);
    }
    defaults.close();
    // Cleared here before the refresh, and again by the guard at scope exit.
    m_loading = false;
    Button3Click();
}

// Sizes are combo indexes, which equal point sizes (see sizeList); alignment is 0, 1 or 2 for 左,
// 中, 右.
void TF_query_p::readControls()
{
    m_renderer.title = Edit1->text();
    m_renderer.titleFamily = ComboBox1->currentText();
    m_renderer.titleSize = ComboBox2->currentIndex();
    m_renderer.alignment = ComboBox3->currentIndex();
    m_renderer.fixedLeft = CheckBox1->isChecked();
    m_renderer.bodyFamily = ComboBox4->currentText();
    m_renderer.bodySize = ComboBox5->currentIndex();
    m_renderer.horizontalLines = CheckBox2->isChecked();
    m_renderer.verticalLines = CheckBox3->isChecked();
    m_renderer.chart = CheckBox4->isChecked();
}

// A negative value means no value column: the box is disabled and unchecked whatever `shown` says,
// so value -1 with shown true leaves it off.
void TF_query_p::setChart(const ChartColumns& columns, int value, bool shown)
{
    m_renderer.chartColumns = columns;
    m_renderer.chartValue = value;
    CheckBox4->setEnabled(value >= 0);
    CheckBox4->setChecked(value >= 0 && shown);
}

// Resets the print range to the whole answer, 1 to pageCount.
void TF_query_p::showPageBoxes()
{
    Edit3->setText(u"1"_s);
    Edit4->setText(QString::number(m_renderer.pageCount()));
}

// Page setup and layout use fresh settings, the range boxes follow the new page count, the title
// is redrawn only when asked, and the current page comes last.
void TF_query_p::relayout(bool title)
{
    readControls();
    m_renderer.pageSetup();
    m_renderer.layout();
    showPageBoxes();
    if (title) m_renderer.drawTitle();
    drawPage();
}

void TF_query_p::drawTitle()
{
    readControls();
    m_renderer.drawTitle();
    showPreview();
}

void TF_query_p::drawPage()
{
    readControls();
    m_renderer.drawPage();
    // The renderer's page is zero-based; Edit2 shows it one-based.
    Edit2->setText(QString::number(m_renderer.currentPage() + 1));
    showPreview();
}

void TF_query_p::showPreview()
{
    Image1->setPixmap(QPixmap::fromImage(m_renderer.preview()));
    // The label takes the image's size so the scroll area can scroll over the whole page.
    Image1->resize(m_renderer.preview().size());
}

void TF_query_p::Button3Click()
{
    relayout(true);
}

void TF_query_p::Button2Click()
{
    // The dialog edits the renderer's own printer; only an accepted dialog leads to a relayout.
    QPageSetupDialog dialog(&m_renderer.printer(), this);
    services().showModal(&dialog);
    if (dialog.result() == QDialog::Accepted) relayout(true);
}

void TF_query_p::ComboBox4Change()
{
    // The columns keep the positions measured with the previous font until "刷新".
    drawPage();
}

// Body size goes through a full layout but leaves the title as drawn.
void TF_query_p::ComboBox5Change()
{
    relayout(false);
}

// Title font and alignment (ComboBox3Change) only redraw the title; title size needs a relayout.
void TF_query_p::ComboBox1Change()
{
    drawTitle();
}

void TF_query_p::ComboBox2Change()
{
    relayout(true);
}

void TF_query_p::ComboBox3Change()
{
    drawTitle();
}

// Grid lines only redraw the current page.
void TF_query_p::CheckBoxClick()
{
    drawPage();
}

// Fixed left column and chart each need a new layout, without a title redraw.
void TF_query_p::CheckBox1Click()
{
    relayout(false);
}

void TF_query_p::CheckBox4Click()
{
    relayout(false);
}

void TF_query_p::Edit1KeyEnter()
{
    // An empty title text or a title block measuring 15 brings a layout pass before the title is
    // redrawn; otherwise only the title is redrawn.
    const bool hadNoTitle = m_renderer.measures().titleBlock == 15;
    if (Edit1->text().isEmpty() || hadNoTitle) relayout(false);
    drawTitle();
}

void TF_query_p::Button4Click()
{
    // Stops at the first page, index 0.
    if (m_renderer.currentPage() <= 0) return;
    m_renderer.setCurrentPage(m_renderer.currentPage() - 1);
    drawPage();
}

void TF_query_p::Button5Click()
{
    // Stops at the last page, index pageCount - 1.
    if (m_renderer.currentPage() + 1 >= m_renderer.pageCount()) return;
    m_renderer.setCurrentPage(m_renderer.currentPage() + 1);
    drawPage();
}

void TF_query_p::Edit2KeyEnter()
{
    const int n = wholeNumber(Edit2->text());
    // Edit2 is one-based: with 5 pages, entering 3 shows the page at index 2 and entering 6 is
    // ignored.
    if (n < 1 || n > m_renderer.pageCount()) return;
    m_renderer.setCurrentPage(n - 1);
    drawPage();
}

void TF_query_p::Button6Click()
{
    // Both boxes are parsed first, so a non-number throws before any printing starts.
    const int from = wholeNumber(Edit3->text());
    const int to = wholeNumber(Edit4->text());
    readControls();
    // An invalid range returns silently, e.g. 2 to 5 with 4 pages, or 3 to 2.
    if (from <= 0 || to > m_renderer.pageCount() || to < from) return;
    // Printing to a file (chosen in the page set-up) needs no printer.
    if (m_renderer.printer().outputFileName().isEmpty() && QPrinterInfo::availablePrinters().isEmpty()) {
        services().warning(noPrinterText(), u"提示"_s);
        return;
    }
    m_renderer.printRange(from, to);
}

void TF_query_p::Button8Click()
{
    readControls();
    FileDialog dialog(FileDialog::Mode::Save);
    dialog.title = u"另存为PDF"_s;
    dialog.filters = { { u"PDF 文件"_s, { u"*.pdf"_s } } };
    dialog.defaultExtension = u"pdf"_s;
    // The suggested name is the title, or 查询结果 without one, plus .pdf; a cancelled dialog returns
    // before saving.
    dialog.fileName = (Edit1->text().isEmpty() ? u"查询结果"_s : Edit1->text()) + u".pdf"_s;
    if (!dialog.execute()) return;
    m_renderer.saveAsPdf(dialog.fileName);
    // The preview is laid out and drawn again after the PDF is written.
    relayout(true);
}

void TF_query_p::Button1Click()
{
    // The head settings window is shown modally when the registry has one; the refresh runs either
    // way.
    if (QWidget* w = windowRegistry().window<TF_bt_p>()) services().showModal(w);
    Button3Click();
}

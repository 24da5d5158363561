// Every page of every entry window, as a statistician reads it: each caption and note
// whole, wherever the page is built and whatever font the window gives it.
#include "EntryFixture.h"
#include "LabelFit.h"
#include "entry/FieldPage.h"
#include "entry/TF_dxkjy.h"
#include "entry/TF_fhq.h"
#include "entry/TF_gjwsb.h"
#include "entry/TF_gjxm.h"
#include "entry/TF_kfq.h"
#include "entry/TF_kfqzh.h"
#include "entry/TF_sjgxq.h"
#include "entry/TF_tsjd.h"
#include "entry/TF_tzjg.h"
#include "print/Fonts.h"
#include "store/Table.h"
#include "widgets/DataSource.h"
#include "widgets/DbEdit.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextLayout>

#include <functional>
#include <memory>

namespace {

using Make = std::function<EntryForm*()>;

// Lets every layout of the shown page settle.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// A page's table in a fresh working directory: a long name, a one-character code and two
// numbers, open behind a data source.
struct PageTable
{
    WorkDir dir;
    store::Table t;
    DataSource source;

    PageTable()
    {
        store::TableSchema s;
        s.fields = { { u"name"_s, store::FieldType::Text, 60, 0 },
            { u"code"_s, store::FieldType::Text, 1, 0 }, { u"amount"_s, store::FieldType::Float, 0, 0 },
            { u"other"_s, store::FieldType::Float, 0, 0 } };
        store::Table::createTable(u"p.db"_s, s);
        t.setTableName(u"p.db"_s);
        t.open();
        source.setDataSet(&t);
    }
};

} // namespace

Q_DECLARE_METATYPE(Make)

class TestEntryPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { installFontSubstitutes(); }

    void captionsFitAnyFont_data();
    void captionsFitAnyFont();
    void noteBesideItsField();
    void longTextBoxTakesTheLine_data();
    void longTextBoxTakesTheLine();
    void captionLines_data();
    void captionLines();
    void oneColumnCaptionsUnbroken();
    void windowCaptionsWhole_data();
    void windowCaptionsWhole();
};

void TestEntryPages::captionsFitAnyFont_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<qreal>("points");
    QTest::newRow("one column, window font larger") << 1 << 14.0;
    QTest::newRow("two columns, window font larger") << 2 << 14.0;
    QTest::newRow("two columns, window font smaller") << 2 << 7.0;
}

void TestEntryPages::captionsFitAnyFont()
{
    // The page is built on its own, then joins a window with another font, as the entry
    // windows build theirs: a caption wrapped or set in lines by the first font was cut.
    QFETCH(int, columns);
    QFETCH(qreal, points);
    PageTable table;
    static const FormItem items[] = {
        { FormItem::Field, u"name", u"企业被认定（复审）为高新技术企业的时间" },
        { FormItem::Field, u"code", u"补充资料：2012年是否已列入“营业税改增值税”企业范围：1.是  2.否" },
        { FormItem::Field, u"amount", u"规模以上工业万元\n增加值综合能耗" },
        { FormItem::Field, u"other", u"其它" },
        { FormItem::Memo, u"name", u"企业内部用于科技活动的非政府固定资产" },
        { FormItem::End, nullptr, nullptr },
    };
    QWidget window;
    QList<DbEdit*> edits;
    QWidget* page = buildFieldPage(items, &table.source, columns, edits);
    QFont f = window.font();
    f.setPointSizeF(points);
    window.setFont(f);
    window.resize(792, 543);
    page->setParent(&window);
    page->resize(window.size());
    window.show();
    settle();
    const QStringList clipped = clippedLabels(page);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u"\n"_s)));
}

void TestEntryPages::noteBesideItsField()
{
    // On a page of two columns a note sits on its field's line, right of the box.
    PageTable table;
    static const FormItem items[] = {
        { FormItem::Field, u"amount", u"出生年份" },
        { FormItem::Field, u"code", u"性别" },
        { FormItem::Note, u"1.男 2.女", nullptr },
        { FormItem::Field, u"other", u"学历" },
        { FormItem::End, nullptr, nullptr },
    };
    QList<DbEdit*> edits;
    std::unique_ptr<QWidget> page(buildFieldPage(items, &table.source, 2, edits));
    page->resize(792, 300);
    page->show();
    settle();
    QLabel* note = nullptr;
    for (QLabel* l : page->findChildren<QLabel*>())
        if (l->text() == u"1.男 2.女"_s) note = l;
    QVERIFY(note);
    DbEdit* code = findEdit(edits, u"code"_s);
    const QRect box(code->mapTo(page.get(), QPoint()), code->size());
    const QRect hint(note->mapTo(page.get(), QPoint()), note->size());
    QVERIFY2(hint.left() > box.right() && hint.left() - box.right() < 40, "the note is not beside its box");
    QVERIFY(hint.top() < box.bottom() && hint.bottom() > box.top());
    // The field after the note starts the next line.
    DbEdit* other = findEdit(edits, u"other"_s);
    QVERIFY(other->mapTo(page.get(), QPoint()).y() > box.bottom());
}

void TestEntryPages::longTextBoxTakesTheLine_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("maxChars");
    QTest::newRow("one column") << 1 << 0;
    QTest::newRow("two columns") << 2 << 0;
    QTest::newRow("two columns, boxes of a fixed width") << 2 << 20;
    QTest::newRow("one column, boxes of a fixed width") << 1 << 40;
}

void TestEntryPages::longTextBoxTakesTheLine()
{
    // A 60-byte name was cut to what a box of a shared line had room for; it shows its 30
    // Chinese characters whole, and the page still fits the window without scrolling sideways.
    QFETCH(int, columns);
    QFETCH(int, maxChars);
    PageTable table;
    static const FormItem items[] = {
        { FormItem::Field, u"amount", u"财政投资" },
        { FormItem::Field, u"name", u"孵化器名称：" },
        { FormItem::Field, u"code", u"是否国家级：" },
        { FormItem::Field, u"other", u"企业投资" },
        { FormItem::End, nullptr, nullptr },
    };
    QList<DbEdit*> edits;
    auto* inner = new QWidget;
    addFieldRows(inner, items, &table.source, columns, edits, maxChars);
    std::unique_ptr<QWidget> page(scrollingPage(inner));
    page->resize(792, 300);
    page->show();
    settle();
    DbEdit* name = findEdit(edits, u"name"_s);
    const QFontMetrics fm(name->font());
    const int whole = fm.horizontalAdvance(QString(30, QChar(0x56FD)));
    QVERIFY2(name->width() >= whole, qPrintable(u"%1 < %2"_s.arg(name->width()).arg(whole)));
    DbEdit* code = findEdit(edits, u"code"_s);
    QCOMPARE(code->width(), code->sizeHint().width());
    // The fields around it keep their places in the columns.
    if (columns == 2) {
        DbEdit* amount = findEdit(edits, u"amount"_s);
        DbEdit* other = findEdit(edits, u"other"_s);
        QCOMPARE(code->mapTo(page.get(), QPoint()).y(), other->mapTo(page.get(), QPoint()).y());
        QVERIFY(name->mapTo(page.get(), QPoint()).y() > amount->mapTo(page.get(), QPoint()).y());
        QVERIFY(code->mapTo(page.get(), QPoint()).y() > name->mapTo(page.get(), QPoint()).y());
    }
    auto* area = qobject_cast<QScrollArea*>(page.get());
    QVERIFY(area);
    QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
}

void TestEntryPages::captionLines_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("chars"); // the line's width in Chinese characters
    QTest::addColumn<QStringList>("lines"); // empty: any lines that keep the rules
    QTest::newRow("given break") << u"规模以上工业万元\n增加值综合能耗"_s << 14
                                 << QStringList { u"规模以上工业万元"_s, u"增加值综合能耗"_s };
    QTest::newRow("given break, narrow") << u"规模以上工业万元\n增加值综合能耗"_s << 6 << QStringList();
    QTest::newRow("brackets at the wrap") << u"高新区园区生产总值GDP(全口径)"_s << 14 << QStringList();
    QTest::newRow("full-width brackets at the wrap")
        << u"年末从业人员中留学归国人员（人）"_s << 14 << QStringList();
    QTest::newRow("fits one line") << u"本年高新区占所在城市生产总值(GDP)"_s << 24
                                   << QStringList { u"本年高新区占所在城市生产总值(GDP)"_s };
    QTest::newRow("no character left alone") << u"规模以上工业企业综合能源消费量"_s << 14
                                             << QStringList { u"规模以上工业企业"_s, u"综合能源消费量"_s };
    QTest::newRow("after the colon") << u"其中：国家产业技术创新战略联盟"_s << 14
                                     << QStringList { u"其中："_s, u"国家产业技术创新战略联盟"_s };
    QTest::newRow("brackets wider than the line") << u"其中(一二三四五六七八九十)"_s << 4 << QStringList();
}

void TestEntryPages::captionLines()
{
    // Lines end where the caption gives a break or between words, never inside brackets
    // unless the bracketed part cannot fit a line; no line is wider than the room it has.
    QFETCH(QString, caption);
    QFETCH(int, chars);
    QFETCH(QStringList, lines);
    const QFont font = QApplication::font();
    const qreal width = QFontMetricsF(font).horizontalAdvance(QString(chars, QChar(0x4E00)));
    QTextLayout layout;
    const QSizeF size = captionLayout(layout, caption, font, width);
    QStringList got;
    qreal height = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        QVERIFY2(line.naturalTextWidth() <= width + 0.5, qPrintable(QString::number(i)));
        QVERIFY2(line.y() >= height - 0.01, "lines overlap");
        height = line.y() + line.height();
        got << layout.text()
                   .mid(line.textStart(), line.textLength())
                   .remove(QChar(0x2060))
                   .remove(QChar(QChar::LineSeparator));
    }
    QVERIFY(size.height() >= height - 0.01);
    QCOMPARE(got.join(QString()), QString(caption).remove(u'\n'));
    if (!lines.isEmpty()) QCOMPARE(got, lines);
    const QFontMetricsF fm(font);
    for (const QString& line : std::as_const(got)) {
        const qsizetype open = qMax(line.lastIndexOf(u'('), line.lastIndexOf(u'（'));
        const qsizetype close = qMax(line.lastIndexOf(u')'), line.lastIndexOf(u'）'));
        // A line leaving a bracket open is allowed only when the bracketed part is too wide.
        if (open > close) {
            const QString part = caption.mid(caption.indexOf(line.mid(open)));
            QVERIFY2(
                fm.horizontalAdvance(part.left(part.indexOf(u')') + 1)) > width, qPrintable(got.join(u'|')));
        }
    }
    if (caption.contains(u'\n')) QVERIFY(got.size() >= 2);
}

// A page of one column sets its captions on one line where they fit in the room it has.
void TestEntryPages::oneColumnCaptionsUnbroken()
{
    EntryFixture fx;
    TF_kfqzh w;
    w.show();
    w.PageControl1->setTabVisible(1, true);
    w.PageControl1->setCurrentIndex(1);
    settle();
    QStringList broken;
    for (QLabel* label : w.PageControl1->currentWidget()->findChildren<QLabel*>()) {
        const QFontMetrics m = label->fontMetrics();
        if (!label->buddy() || label->text().contains(u'\n')
            || m.horizontalAdvance(label->text()) > m.horizontalAdvance(QString(24, QChar(0x4E00))))
            continue;
        if (label->height() >= 2 * label->fontMetrics().lineSpacing()) broken << label->text();
    }
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(u"\n"_s)));
}

void TestEntryPages::windowCaptionsWhole_data()
{
    QTest::addColumn<Make>("make");
    QTest::newRow("TF_kfq") << Make([] { return new TF_kfq; });
    QTest::newRow("TF_kfqzh") << Make([] { return new TF_kfqzh; });
    QTest::newRow("TF_gjxm") << Make([] { return new TF_gjxm; });
    QTest::newRow("TF_gjwsb") << Make([] { return new TF_gjwsb; });
    QTest::newRow("TF_fhq") << Make([] { return new TF_fhq; });
    QTest::newRow("TF_dxkjy") << Make([] { return new TF_dxkjy; });
    QTest::newRow("TF_tzjg") << Make([] { return new TF_tzjg; });
    QTest::newRow("TF_tsjd") << Make([] { return new TF_tsjd; });
    QTest::newRow("TF_sjgxq") << Make([] { return new TF_sjgxq; });
}

void TestEntryPages::windowCaptionsWhole()
{
    QFETCH(Make, make);
    EntryFixture fx;
    std::unique_ptr<EntryForm> w(make());
    w->show();
    settle();
    QTabWidget* tabs = w->PageControl1;
    const int pages = tabs ? tabs->count() : 1;
    QStringList clipped;
    for (int i = 0; i < pages; ++i) {
        if (tabs) {
            tabs->setTabVisible(i, true); // an empty table hides all but the first page
            tabs->setCurrentIndex(i);
        }
        settle();
        const QString title = tabs ? tabs->tabText(i) : u"panel"_s;
        for (const QString& c : clippedLabels(tabs ? tabs->currentWidget() : w.get()))
            clipped << title + u" — "_s + c;
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u"\n"_s)));
}

QTEST_MAIN(TestEntryPages)
#include "tst_EntryPages.moc"

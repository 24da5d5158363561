// The zone comprehensive window, which has no validation run: its rule table's warnings
// are shown right after a store, and lead to their fields.
#include "EntryFixture.h"
#include "demo/DemoZone.h"
#include "entry/TF_kfqzh.h"
#include "entry/WarningPanel.h"
#include "print/Fonts.h"
#include "widgets/DbEdit.h"

#include <QListWidget>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

using entry::Action;

class TestTF_kfqzh : public QObject
{
    Q_OBJECT

    std::unique_ptr<EntryFixture> fx;
    std::unique_ptr<TF_kfqzh> w;

    QStringList shownWarnings() const
    {
        QStringList out;
        for (int i = 0; i < w->Warnings->list()->count(); ++i)
            out.append(w->Warnings->list()->item(i)->text());
        return out;
    }

private Q_SLOTS:
    void initTestCase() { installFontSubstitutes(); }
    void init()
    {
        fx = std::make_unique<EntryFixture>();
        QVERIFY(demo::writeZoneReturn());
        w = std::make_unique<TF_kfqzh>();
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
    void cleanup()
    {
        w.reset();
        fx.reset();
    }

    void warningsWhileKeying_data();
    void warningsWhileKeying();
};

void TestTF_kfqzh::warningsWhileKeying_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("warnings");
    QTest::newRow("clean") << u"KA08"_s << u"Li Ming"_s << QStringList();
    QTest::newRow("part above its whole")
        << u"KB40_1"_s << u"99999"_s
        << QStringList { u"园区推选入选千人计划人数大于入选千人计划人数（kb40_1）"_s };
    QTest::newRow("filed in a later year")
        << u"KA09"_s << u"2015-03-01"_s << QStringList { u"填报时间应在2012年至2013年之间（ka09）"_s };
}

void TestTF_kfqzh::warningsWhileKeying()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QStringList, warnings);
    DbEdit* edit = w->editOf(field);
    QVERIFY(edit);
    QVERIFY(w->focusField(w->Table1, field));
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    w->button(Action::Save)->click();
    QVERIFY(fx->fake.messages().isEmpty());
    QCOMPARE(w->Table1.recordCount(), 1);
    QCOMPARE(shownWarnings(), warnings);
    QCOMPARE(w->Warnings->isVisible(), !warnings.isEmpty());
    if (warnings.isEmpty()) return;

    // From the cover, a click on the warning shows the field's page and puts the focus there.
    w->PageControl1->setCurrentIndex(0);
    w->button(Action::Close)->setFocus();
    QListWidget* list = w->Warnings->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QCOMPARE(EntryFixture::focusedField(w.get()), field.toLower());
    QVERIFY(w->PageControl1->currentWidget()->isAncestorOf(edit));
}

QTEST_MAIN(TestTF_kfqzh)
#include "tst_TF_kfqzh.moc"

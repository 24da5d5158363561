#include "widgets/WindowRegistry.h"

#include <QDialog>
#include <QTest>

using namespace Qt::StringLiterals;

class Probe : public QDialog
{
    Q_OBJECT

public:
    using QDialog::QDialog;
};

class TestWindowRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { windowRegistry().clear(); }
    void instanceFollowsWindow();
    void standInOfAnotherType();
};

// The F_ variable of a window is cleared when the window goes, so no one reaches a dead window.
void TestWindowRegistry::instanceFollowsWindow()
{
    Probe* instance = nullptr;
    windowRegistry().add<Probe>(&instance);
    Probe* w = windowRegistry().window<Probe>();
    QVERIFY(w);
    QCOMPARE(instance, w);
    QCOMPARE(windowRegistry().window<Probe>(), w);
    delete w;
    QCOMPARE(instance, nullptr);
    QCOMPARE(windowRegistry().existing(WindowRegistry::keyOf<Probe>()), nullptr);
    // Asked again, the window is made afresh.
    QVERIFY(windowRegistry().window<Probe>());
    QVERIFY(instance);
    delete instance;
}

// A test's stand-in sits under the type's key: found as a window, not as that type.
void TestWindowRegistry::standInOfAnotherType()
{
    windowRegistry().add(WindowRegistry::keyOf<Probe>(), [](QWidget* parent) { return new QWidget(parent); });
    QWidget* w = windowRegistry().window(WindowRegistry::keyOf<Probe>());
    QVERIFY(w);
    QVERIFY(w->isWindow());
    QCOMPARE(windowRegistry().window<Probe>(), nullptr);
    delete w;
}

QTEST_MAIN(TestWindowRegistry)
#include "tst_WindowRegistry.moc"

/*
 * Keeps the process-wide Services instance, falling back to one QtServices created on first need,
 * and builds on it the helpers windows share: the program's texts, the code-page question after
 * outside tables were read, and guarded(), which sends escaping exceptions to the general error
 * display. A static initializer routes failed store cleanups to showException of whichever
 * instance is current when the failure is reported.
 */
#include "Services.h"

#include "QtServices.h"
#include "store/CodePage.h"
#include "store/ForeignTable.h"
#include "store/ScopeGuard.h"
#include "store/StoreError.h"

#include <QDir>

namespace {

// Not owned; null means services() gives the built-in Qt dialogs.
Services* installed = nullptr;

// A cleanup that failed is shown like any error no handler dealt with.
[[maybe_unused]] const bool cleanupShown = [] {
    // services() is looked up on each report, not at registration, so an installed test
    // replacement receives these reports too.
    store::setCleanupReport([](const QString& message) { services().showException(message); });
    return true;
}();

} // namespace

Services::~Services() = default;

Services* Services::install(Services* services)
{
    Services* previous = installed;
    installed = services;
    return previous;
}

Services& services()
{
    if (installed) return *installed;
    // Created only by the first call made while nothing is installed.
    static QtServices qtServices;
    return qtServices;
}

QString programTitle()
{
    return QStringLiteral("Velto计划录入统计系统");
}

QString noPrinterText()
{
    return QStringLiteral("没有可用的打印机。请先在系统中安装打印机，或用“打印预览”查看。");
}

namespace {

struct CodePageItem
{
    int number;
    const char16_t* name;
};

// What offices meet in tables from outside: Chinese first, then the Western, Cyrillic and
// Thai pages of DOS and Windows.
constexpr CodePageItem codePageItems[] = {
    { 936, u"简体中文 GBK" },
    { 950, u"繁体中文 Big5" },
    { 65001, u"UTF-8" },
    { 1252, u"西欧 (Windows)" },
    { 850, u"西欧 (DOS)" },
    { 437, u"美国 (DOS)" },
    { 1251, u"西里尔文 (Windows)" },
    { 866, u"西里尔文 (DOS)" },
    { 874, u"泰文 (Windows、DOS)" },
};

} // namespace

bool offerCodePageChoice()
{
    const QList<store::CodePageDoubt> doubts = store::ForeignTable::takeCodePageDoubts();
    bool chosen = false;
    QStringList asked;
    for (const store::CodePageDoubt& d : doubts) {
        // A path may come with several doubts; only its first is asked about.
        if (asked.contains(d.path)) continue;
        asked.append(d.path);
        QStringList items;
        QList<int> numbers;
        for (const CodePageItem& item : codePageItems) {
            if (!store::CodePage::isSupported(item.number)) continue;
            // The page that failed is not offered again.
            if (item.number == d.codePage) continue;
            // Numbers and items grow together, so the index chooseItem returns names the page:
            // with 936 as the failed page and Big5 supported, index 0 is 950.
            numbers.append(item.number);
            items.append(QStringLiteral("%1  %2").arg(item.number).arg(QString::fromUtf16(item.name)));
        }
        const QString file = QDir::toNativeSeparators(d.path);
        const QString why = d.declared
            ? QStringLiteral("表 %1 声明代码页 %2，但有些文字不能按它读出。").arg(file).arg(d.codePage)
            : QStringLiteral("表 %1 没有声明代码页，有些文字不能按 GBK (代码页 %2) 读出。")
                  .arg(file)
                  .arg(d.codePage);
        const int i
            = services().chooseItem(why + QStringLiteral("\n请选择读取它的代码页（取消则照原样读出）："),
                QStringLiteral("选择代码页"), items, 0);
        // Cancelling gives -1, and then no page is set for the file.
        if (i < 0 || i >= numbers.size()) continue;
        store::ForeignTable::setCodePageFor(d.path, numbers[i]);
        chosen = true;
    }
    return chosen;
}

bool guarded(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const store::Abort&) {
    } catch (const store::StoreError& e) {
        services().showException(e.message());
    } catch (const std::exception& e) {
        services().showException(QString::fromUtf8(e.what()));
    }
    return false;
}

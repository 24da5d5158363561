/*
 * Keeps the installed report function in an atomic pointer and runs cleanup steps with every
 * exception caught. Messages go to that function or, while unwinding or when none is installed, to
 * the warning log.
 */
#include "ScopeGuard.h"

#include "StoreError.h"

#include <QDebug>

#include <atomic>

namespace store {

namespace {

std::atomic<CleanupReport> installedReport { nullptr };

void report(const QString& message, bool unwinding)
{
    const CleanupReport show = installedReport.load();
    if (unwinding || !show)
        qWarning().noquote() << "cleanup failed:" << message;
    else
        show(message);
}

} // namespace

void setCleanupReport(CleanupReport report)
{
    installedReport.store(report);
}

void runCleanup(const std::function<void()>& step, bool unwinding) noexcept
{
    // The outer catch covers a report function that throws itself, so the noexcept promise holds
    // here.
    try {
        try {
            step();
        } catch (const Abort&) {
        } catch (const StoreError& e) {
            report(e.message(), unwinding);
        } catch (const std::exception& e) {
            report(QString::fromUtf8(e.what()), unwinding);
        } catch (...) {
            report(QStringLiteral("清理时发生未知错误"), unwinding);
        }
    } catch (...) {
        // Reporting failed too; whatever called the cleanup has to go on regardless.
    }
}

} // namespace store

#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <utility>

namespace store {

// Runs one cleanup step and lets nothing out of it, so that destructors and unwinding paths
// can call it. A failure is reported once (store::Abort is the user's own choice and is not).
// While another error is on its way out, that one is what the user reads: the cleanup's
// failure then only goes to the log.
void runCleanup(const std::function<void()>& step, bool unwinding = std::uncaught_exceptions() > 0) noexcept;

// Where runCleanup reports a failure. The windows install the general error display;
// without one (the command-line tool) it goes to the log.
using CleanupReport = void (*)(const QString& message);
void setCleanupReport(CleanupReport report);

// Runs `step` when the scope ends, however it ends, through runCleanup.
template <typename Step> class [[nodiscard]] ScopeGuard
{
public:
    explicit ScopeGuard(Step step)
        : m_step(std::move(step))
    {
    }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;
    ~ScopeGuard()
    {
        if (m_armed) runCleanup(m_step, std::uncaught_exceptions() > m_exceptions);
    }
    // The scope ended well and needs no cleanup.
    void dismiss() { m_armed = false; }

private:
    Step m_step;
    int m_exceptions = std::uncaught_exceptions();
    bool m_armed = true;
};

} // namespace store

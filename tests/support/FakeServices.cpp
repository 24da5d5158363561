#include "FakeServices.h"

#include <QTest>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

void failTest(const QString& message)
{
    QTest::qFail(message.toUtf8().constData(), __FILE__, __LINE__);
}

} // namespace

FakeServices::FakeServices()
    : m_previous(Services::install(this))
{
}

FakeServices::~FakeServices()
{
    Services::install(m_previous);
}

void FakeServices::setNextAnswer(bool yes)
{
    m_answers.enqueue(yes);
}

void FakeServices::setNextFileName(const QString& fileName, int filterIndex)
{
    m_files.enqueue({ fileName, filterIndex });
}

void FakeServices::setNextDirectory(const QString& dir)
{
    m_dirs.enqueue(dir);
}

void FakeServices::setNextChoice(int index)
{
    m_choices.enqueue(index);
}

QList<FakeServices::Event> FakeServices::eventsOf(Kind kind) const
{
    QList<Event> list;
    for (const Event& e : m_events)
        if (e.kind == kind) list << e;
    return list;
}

QStringList FakeServices::messages() const
{
    QStringList list;
    for (const Event& e : m_events)
        if (e.kind == Kind::Message || e.kind == Kind::Exception) list << e.text;
    return list;
}

QStringList FakeServices::exceptions() const
{
    QStringList list;
    for (const Event& e : m_events)
        if (e.kind == Kind::Exception) list << e.text;
    return list;
}

void FakeServices::clear()
{
    m_events.clear();
    m_answers.clear();
    m_files.clear();
    m_dirs.clear();
    m_choices.clear();
    m_unscripted = 0;
}

bool FakeServices::question(const QString& text, const QString& title)
{
    m_events << Event { Kind::Question, text, title };
    if (m_answers.isEmpty()) {
        // A silent No would let a test pass on a path it never meant to take.
        ++m_unscripted;
        const QString where = title.isEmpty() ? QString() : u" ("_s + title + u")"_s;
        failTest(u"unscripted question: "_s + text + where);
        return false;
    }
    return m_answers.dequeue();
}

void FakeServices::message(const QString& text, const QString& title, MessageKind kind)
{
    m_events << Event { Kind::Message, text, title, kind };
}

void FakeServices::showException(const QString& message)
{
    m_events << Event { Kind::Exception, message, QString(), MessageKind::Error };
}

bool FakeServices::chooseFile(FileDialog& dialog)
{
    Event e { dialog.mode() == FileDialog::Mode::Open ? Kind::OpenFile : Kind::SaveFile, QString(),
        dialog.title };
    e.dialog = dialog;
    bool chosen = false;
    if (m_files.isEmpty()) {
        ++m_unscripted;
    } else {
        const FileAnswer a = m_files.dequeue();
        if (!a.fileName.isEmpty()) {
            dialog.fileName = a.fileName;
            if (a.filterIndex >= 0) dialog.filterIndex = a.filterIndex;
            e.text = a.fileName;
            chosen = true;
        }
    }
    m_events << e;
    return chosen;
}

QString FakeServices::chooseDirectory(const QString& title, const QString& startDir)
{
    Q_UNUSED(startDir);
    QString dir;
    if (m_dirs.isEmpty())
        ++m_unscripted;
    else
        dir = m_dirs.dequeue();
    m_events << Event { Kind::Directory, dir, title };
    return dir;
}

int FakeServices::chooseItem(const QString& text, const QString& title, const QStringList& items, int current)
{
    Event e { Kind::Choice, text, title };
    // The list as the user sees it: the item chosen at first leads.
    e.items = items;
    if (current > 0 && current < items.size()) e.items.move(current, 0);
    m_events << e;
    if (m_choices.isEmpty()) {
        ++m_unscripted;
        return -1;
    }
    return m_choices.dequeue();
}

void FakeServices::showModal(QWidget* window)
{
    Event e { Kind::Modal, QString(), window->windowTitle() };
    e.window = window;
    m_events << e;
    window->show();
    if (!m_modalHandler) return;
    const QString what = u"modal window "_s
        + (window->windowTitle().isEmpty() ? window->objectName() : window->windowTitle());
    const bool failedBefore = QTest::currentTestFailed();
    // An exception must not reach the window, whose error display would swallow it; a failed
    // check is named with the window, as the window goes on as if the user had closed it.
    try {
        m_modalHandler(window);
    } catch (const std::exception& error) {
        failTest(u"exception in the handler of the "_s + what + u": "_s + QString::fromUtf8(error.what()));
        return;
    }
    if (!failedBefore && QTest::currentTestFailed())
        failTest(u"a check failed in the handler of the "_s + what);
}

void FakeServices::showModeless(QWidget* window)
{
    Event e { Kind::Modeless, QString(), window->windowTitle() };
    e.window = window;
    m_events << e;
    window->show();
}

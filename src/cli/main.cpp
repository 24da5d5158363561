#include "Cli.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace {

struct CommandInfo
{
    const char* name;
    const char* usage;
    cli::Command run;
    bool paints = false; // needs fonts and a paint device, so the GUI application object
    bool writes = false; // holds the working directory (sql decides per statement)
};

const CommandInfo commands[] = {
    { "sql", "velto sql [-C DIR] [--codepage N] STATEMENT...", cli::sqlCommand },
    { "init", "velto init [-C DIR]", cli::initCommand, false, true },
    { "demo", "velto demo N [-C DIR] [--mistakes PERCENT] [--seed S] [--list]", cli::demoCommand, false,
        true },
    { "check", "velto check KIND [-C DIR] [--reference]", cli::checkCommand, false, true },
    { "compare", "velto compare KIND LAST-YEAR-DIR [-C DIR]", cli::compareCommand, false, true },
    { "export", "velto export TABLE-OR-STATEMENT FILE [-C DIR]", cli::exportCommand },
    { "backup", "velto backup KIND... [-C DIR]", cli::backupCommand, false, true },
    { "restore", "velto restore KIND... [-C DIR]", cli::restoreCommand, false, true },
    { "transfer", "velto transfer TABLE FILE [-C DIR]", cli::transferCommand, false, true },
    { "deliver", "velto deliver DEST [-C DIR] [--replace]", cli::deliverCommand, false, true },
    { "projects", "velto projects REGION [-C DIR] [--empty]", cli::projectsCommand, false, true },
    { "print", "velto print ITEM... [-C DIR] --pdf FILE", cli::printCommand, true, true },
    { "intake", "velto intake SOURCE... [-C DIR] [--renumber-from N]", cli::intakeCommand, false, true },
    { "undo", "velto undo [-C DIR]", cli::undoCommand, false, true },
    { "merge", "velto merge KIND SOURCE [-C DIR] [--empty]", cli::mergeCommand, false, true },
    { "stat", "velto stat KIND [-C DIR] --by FIELD... --sum FIELD... [--count] [--where CONDITION] [--sql]",
        cli::statCommand },
};

// The output is UTF-8; a Windows console shows it as such only while its code page is
// UTF-8 (a Chinese one is in 936), so it is for as long as the tool runs.
class ConsoleCodePage
{
public:
#ifdef Q_OS_WIN
    ConsoleCodePage()
        : m_old(GetConsoleOutputCP())
    {
        if (m_old) SetConsoleOutputCP(CP_UTF8);
    }
    ~ConsoleCodePage()
    {
        if (m_old) SetConsoleOutputCP(m_old);
    }

private:
    UINT m_old;
#endif
};

void usage(QTextStream& err)
{
    err << "usage:\n";
    for (const auto& c : commands)
        err << "  " << c.usage << '\n';
}

} // namespace

int main(int argc, char** argv)
{
    const CommandInfo* command = nullptr;
    for (const auto& c : commands)
        if (argc > 1 && qstrcmp(argv[1], c.name) == 0) command = &c;
    std::unique_ptr<QCoreApplication> application;
    if (command && command->paints) {
#ifndef Q_OS_WIN
        // No windows are shown: the offscreen platform works without a display. Windows' own
        // needs none, and only it knows the system's fonts.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication& app = *application;
    [[maybe_unused]] const ConsoleCodePage console;
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);

    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        usage(err);
        return 2;
    }
    args.removeFirst(); // the command, found above
    cli::rememberStartDirectory();
    // -C DIR may stand anywhere among the arguments.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == "-C"_L1) {
            if (i + 1 >= args.size()) {
                err << "-C needs a directory\n";
                return 2;
            }
            const QString dir = args[i + 1];
            // init lays out a working directory, so it may be a new one.
            if (command && command->run == cli::initCommand) QDir().mkpath(dir);
            if (!QDir::setCurrent(dir)) {
                err << "无法进入目录: " << dir << '\n';
                return 1;
            }
            args.remove(i, 2);
            break;
        }
    }
    if (!command) {
        usage(err);
        return 2;
    }
    if (command->writes && !cli::holdWorkingDirectory(err)) return 1;
    const int status = command->run(args, out, err);
    out.flush();
    err.flush();
    return status;
}

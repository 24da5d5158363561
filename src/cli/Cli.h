#pragma once

#include <QStringList>
#include <QTextStream>

namespace store {
class Query;
}

namespace cli {

// One sub-command of the `velto` tool. `args` are the words after the command name, with
// `-C DIR` already applied (the working directory is current). Returns the exit status.
using Command = int (*)(const QStringList& args, QTextStream& out, QTextStream& err);

int sqlCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int initCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int demoCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int checkCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int exportCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int backupCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int restoreCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int transferCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int deliverCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int projectsCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int printCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int intakeCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int undoCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int mergeCommand(const QStringList& args, QTextStream& out, QTextStream& err);

// Holds the current working directory for this command until it ends. False, having said
// on `err` who holds it, when another program does: the command must then write nothing.
bool holdWorkingDirectory(QTextStream& err);

// An open answer as the tools print it: the column names, then one line a row, the values
// separated by tabs.
void printAnswer(store::Query& query, QTextStream& out);

// Writes a table in the validation results' layout as tab-separated text (a head line, then
// one line a row); returns the rows other than the "OK" of a clean run.
int printResults(const QString& table, QTextStream& out);
int compareCommand(const QStringList& args, QTextStream& out, QTextStream& err);

int statCommand(const QStringList& args, QTextStream& out, QTextStream& err);

// A file named on the command line, taken relative to the directory current when
// rememberStartDirectory() ran (before -C's), or to the current one.
QString callerPath(const QString& name);
void rememberStartDirectory();

} // namespace cli

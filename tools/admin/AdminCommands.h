#pragma once
// The administrator's commands: argument parsing, reading passwords, and the work itself
// through zdata. Kept apart from main() so the exit codes and messages are in one place.

#include <QStringList>
#include <QTextStream>

namespace zalogar::admin {

enum ExitCode : int { kOk = 0, kFailed = 1, kUsage = 2 };

// Runs one command line (without the program name); messages go to out and err.
int Run(const QStringList& args, QTextStream& out, QTextStream& err);

QString HelpText();

} // namespace zalogar::admin

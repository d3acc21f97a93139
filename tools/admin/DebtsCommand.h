#pragma once
// zalogar2-admin debts PATH --date DD.MM.YYYY [--variant 1|2] [--user USER] [--password-file FILE]
//
// One line per contract of the variant, in CONTRACT_ID order: the id, the base debt, the interest
// debt and, in the second variant, the penalty debt, in hundredths at the end of the day, separated
// by tabs. The debts come from the program's own contract lists and calculation.

#include <QStringList>
#include <QTextStream>

namespace zalogar::admin {

// args without the command name; returns the exit code (0 ok, 1 failed, 2 wrong command line).
int RunDebts(const QStringList& args, QTextStream& out, QTextStream& err);

QString DebtsHelpText();

} // namespace zalogar::admin

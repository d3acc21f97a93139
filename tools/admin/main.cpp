/*
 * Hands the raw arguments to the report command first, before any Qt application object exists. A
 * result from it, even zero, ends the program; otherwise the general admin command runs.
 */
#include "AdminCommands.h"
#include "ReportCommand.h"

#include <QCoreApplication>
#include <QStringConverter>

int main(int argc, char** argv)
{
    if (const auto code = zalogar::admin::RunReportCommand(argc, argv))
        return *code;
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::System);
    err.setEncoding(QStringConverter::System);
    QStringList args = app.arguments();
    args.removeFirst();
    const int code = zalogar::admin::Run(args, out, err);
    out.flush();
    err.flush();
    return code;
}

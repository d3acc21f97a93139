#include "AdminCommands.h"

#include <QCoreApplication>
#include <QStringConverter>

int main(int argc, char** argv)
{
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

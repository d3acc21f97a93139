/*
 * Starts the Qt application, shows an empty titled main window and returns the event loop's exit
 * code.
 */
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("zalogar2"));
    app.setApplicationDisplayName(QStringLiteral("Залогар"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Залогар"));
    w.resize(1000, 700);
    w.show();
    return app.exec();
}

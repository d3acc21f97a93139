// Start-up: the application, the data module, the main window (whose construction ends with
// the login) and the event loop; at the end the connection is closed by the program itself.

#include "data/Database.h"
#include "data/Errors.h"
#include "shell/MainData.h"
#include "shell/StopSignals.h"
#include "ui/ErrorDisplay.h"
#include "ui/OrderView.h"

#include <QLocale>
#include <QMessageBox>

int main(int argc, char** argv)
{
    zalogar::ui::TApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Zalogar"));
    QCoreApplication::setApplicationName(QStringLiteral("zalogar2"));
    // Sums, dates and upper-casing follow the Russian rules whatever the system's locale is.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The toolkit's own windows are in Russian: TApplication loads its translations.
    zalogar::TDatabase::PrepareEmbeddedEngine();

    try {
        // A logout's SIGTERM ends every event loop, a modal dialog's too (what its command had
        // begun is given up as at "Отмена"); then the program ends as when its window closes.
        zalogar::TStopSignals stop([] { QCoreApplication::exit(0); });
        zalogar::TMainDataMod data(QCoreApplication::applicationDirPath());
        int code = 0;
        {
            zalogar::ui::TViewContractsForm window(data);
            if (!window.LoginAccepted())
                return 1;
            window.show();
            code = app.exec();
            if (window.isVisible())
                window.close(); // the lists closed, the layout kept
        }
        data.ZalogarDb.Disconnect(); // what is still open is rolled back
        return code;
    } catch (...) {
        // What escapes the start-up is shown in the standard error box; then the program ends.
        QMessageBox::critical(nullptr, zalogar::ui::ApplicationTitle(),
                              zalogar::ui::ExceptionText(std::current_exception()));
        return 1;
    }
}

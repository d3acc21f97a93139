// Start-up: the application, the data module, the main window (whose construction ends with
// the login) and the event loop.

#include "data/Database.h"
#include "data/Errors.h"
#include "shell/MainData.h"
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
        zalogar::TMainDataMod data(QCoreApplication::applicationDirPath());
        zalogar::ui::TViewContractsForm window(data);
        if (!window.LoginAccepted())
            return 1;
        window.show();
        return app.exec();
    } catch (...) {
        // What escapes the start-up is shown in the standard error box; then the program ends.
        QMessageBox::critical(nullptr, zalogar::ui::ApplicationTitle(),
                              zalogar::ui::ExceptionText(std::current_exception()));
        return 1;
    }
}

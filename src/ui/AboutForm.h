#pragma once

#include <QDialog>
#include <QStringList>
#include <QUrl>

namespace zalogar::ui {

// Who answers for this installation: the author and the mail addresses, as the settings file
// gives them ("db.ini", section ABOUT: AUTHOR, and MAIL with addresses separated by ";").
struct TAboutContact
{
    QString Author;
    QStringList Addresses;

    static TAboutContact Read(const QString& iniPath);
};

class TAboutForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutForm(const TAboutContact& contact, QWidget* parent = nullptr);

    // The link an address opens: mailto: with the subject "Zalogar project".
    static QUrl MailUrl(const QString& address);
};

} // namespace zalogar::ui

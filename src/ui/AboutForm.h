#pragma once

#include <QDialog>
#include <QUrl>

namespace zalogar::ui {

class TAboutForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    // The link an address opens: mailto: with the subject "Zalogar project".
    static QUrl MailUrl(const QString& address);
};

} // namespace zalogar::ui

#pragma once
// The login dialog: up to three attempts, each checked by the data module against the server.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zalogar {
class TMainDataMod;
}

namespace zalogar::ui {

class TLoginDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int MaxAttempts = 3;

    TLoginDialog(TMainDataMod& data, QWidget* parent = nullptr);

    QLineEdit* UserNameEdit() const { return userName_; }
    QLineEdit* PasswordEdit() const { return password_; }
    QLabel* LocalNote() const { return localNote_; }
    QPushButton* OkButton() const { return ok_; }
    int FailedAttempts() const { return failed_; }

    // The login name last accepted on this computer.
    static QString LastLogin();

    void accept() override;

private:
    TMainDataMod& data_;
    QLineEdit* userName_;
    QLineEdit* password_;
    QLabel* localNote_;
    QLabel* attemptsLabel_;
    QPushButton* ok_;
    int failed_ = 0;
};

// An unlock dialog: the logged-in login shown read-only, the password asked.
class TUnlockDialog : public QDialog
{
    Q_OBJECT
public:
    TUnlockDialog(const QString& login, QWidget* parent = nullptr);
    QLineEdit* UserNameEdit() const { return userName_; }
    QLineEdit* PasswordEdit() const { return password_; }
    QString Password() const;

private:
    QLineEdit* userName_;
    QLineEdit* password_;
};

} // namespace zalogar::ui

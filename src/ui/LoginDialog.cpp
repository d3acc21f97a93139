/*
 * Asks for a login and password and lets the data module decide whether they are accepted. The
 * login dialog does its checking inside accept, so it closes as accepted only after LoginCheck has
 * returned without an exception; failures are counted in the dialog object, and the last accepted
 * name is kept in the settings for next time. The unlock dialog checks nothing itself: it only
 * returns the typed password to its caller.
 */
#include "ui/LoginDialog.h"

#include "data/FirebirdDialect.h"
#include "shell/MainData.h"
#include "ui/ErrorDisplay.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace zalogar::ui {

namespace {
const char* const LastLoginKey = "Login/LastUser";
}

// The dialog keeps a reference to data, which must outlive it; the caption and the local note read
// the database settings here, so these must be loaded before construction.
TLoginDialog::TLoginDialog(TMainDataMod& data, QWidget* parent) : QDialog(parent), data_(data)
{
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("Вход в программу"));

    // The label is rich text, so the database name is escaped. Both values go into one arg call,
    // so a "%1" inside the first is not replaced by the second.
    auto* caption = new QLabel(QStringLiteral("<b>%1</b><br>База данных: %2")
                                   .arg(ApplicationTitle(), data_.ZalogarDb.DatabaseName().toHtmlEscaped()));
    caption->setWordWrap(true);

    userName_ = new QLineEdit(LastLogin());
    userName_->setObjectName(QStringLiteral("UserNameEdit"));
    password_ = new QLineEdit;
    password_->setObjectName(QStringLiteral("PasswordEdit"));
    password_->setEchoMode(QLineEdit::Password);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Имя пользователя:"), userName_);
    form->addRow(QStringLiteral("Пароль:"), password_);

    // The embedded engine opens a local file for anyone and checks no password; say so, so
    // that nobody mistakes such a setup for a protected one.
    localNote_ = new QLabel(
        QStringLiteral("Внимание: база данных открыта локально, без сервера. В этом режиме пароли не "
                       "проверяются — войти может любой пользователь с любым паролем. Права пользователя "
                       "(группа агента) действуют, но защиты данных нет."));
    localNote_->setObjectName(QStringLiteral("LocalNote"));
    localNote_->setWordWrap(true);
    localNote_->setStyleSheet(QStringLiteral("color: #a00000;"));
    localNote_->setVisible(data_.ZalogarDb.IsLocal());

    attemptsLabel_ = new QLabel;
    attemptsLabel_->setObjectName(QStringLiteral("AttemptsLabel"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setText(QStringLiteral("Вход"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    // OK leads to the overridden accept below, not straight to closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &TLoginDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TLoginDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addLayout(form);
    layout->addWidget(localNote_);
    layout->addWidget(attemptsLabel_);
    layout->addWidget(buttons);
    setMinimumWidth(380);

    // With a remembered name only the password is left to type.
    if (userName_->text().isEmpty())
        userName_->setFocus();
    else
        password_->setFocus();
}

QString TLoginDialog::LastLogin()
{
    // A default QSettings depends on the application's organization and program names being set
    // beforehand. With nothing stored the result is an empty string.
    return QSettings().value(QLatin1String(LastLoginKey)).toString();
}

void TLoginDialog::accept()
{
    // Spaces around the name are dropped, while the password is passed on exactly as typed.
    const QString login = userName_->text().trimmed();
    // A name the server cannot hold is told at once and costs no attempt; it never reaches
    // the server, which a too long one would bring down.
    try {
        TFirebirdDialect::CheckLogin(login);
    } catch (...) {
        ShowCurrentException();
        userName_->setFocus();
        userName_->selectAll();
        return;
    }
    try {
        data_.LoginCheck(login, password_->text());
    } catch (...) {
        ShowCurrentException();
        // Any exception from LoginCheck counts as an attempt, whatever its cause. The first
        // failure shows 2 attempts left, the second 1, and the third rejects the dialog. A new
        // dialog starts again from zero.
        ++failed_;
        if (failed_ >= MaxAttempts) {
            reject();
            return;
        }
        attemptsLabel_->setText(QStringLiteral("Осталось попыток: %1").arg(MaxAttempts - failed_));
        password_->clear();
        password_->setFocus();
        return;
    }
    // Saved only after the check has passed, so a mistyped name never replaces the remembered one.
    QSettings().setValue(QLatin1String(LastLoginKey), login);
    QDialog::accept();
}

TUnlockDialog::TUnlockDialog(const QString& login, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UnlockDialog"));
    setWindowTitle(QStringLiteral("Разблокировать программу"));
    auto* note = new QLabel(QStringLiteral("Программа заблокирована. Введите пароль."));
    userName_ = new QLineEdit(login);
    userName_->setObjectName(QStringLiteral("UserNameEdit"));
    userName_->setReadOnly(true);
    userName_->setEnabled(false);
    password_ = new QLineEdit;
    password_->setObjectName(QStringLiteral("PasswordEdit"));
    password_->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Имя пользователя:"), userName_);
    form->addRow(QStringLiteral("Пароль:"), password_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    // This is the base accept: OK closes the dialog with whatever was typed, even nothing, and the
    // caller must judge Password().
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Wide enough for the caption to show whole in the frame.
    setMinimumWidth(420);
    password_->setFocus();
}

QString TUnlockDialog::Password() const
{
    return password_->text();
}

} // namespace zalogar::ui

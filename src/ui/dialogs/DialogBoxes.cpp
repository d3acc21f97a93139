/*
 * Fills the table of replaceable functions with Qt message boxes. The boxes that ask a question
 * turn the answer into a bool, and only the affirmative button gives true, so Escape or the
 * window's close button counts as a refusal.
 */
#include "ui/dialogs/DialogBoxes.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace zalogar::ui {

TMessageBoxes TMessageBoxes::Standard()
{
    TMessageBoxes b;
    b.Error = [](QWidget* parent, const QString& text) {
        QMessageBox::critical(parent, QStringLiteral("Ошибка"), text, QMessageBox::Ok);
    };
    b.Warning = [](QWidget* parent, const QString& text) {
        QMessageBox::warning(parent, QStringLiteral("Предупреждение"), text, QMessageBox::Ok);
    };
    b.YesNo = [](QWidget* parent, const QString& text) {
        // Built as an object, not through the static helper, so that the button captions can be
        // replaced before exec.
        QMessageBox box(QMessageBox::Question, QStringLiteral("Подтверждение"), text,
                        QMessageBox::Yes | QMessageBox::No, parent);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
        box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
        // Enter must not confirm by accident, so the refusing button is the default.
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    b.OkCancel = [](QWidget* parent, const QString& text) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Подтверждение"), text,
                        QMessageBox::Ok | QMessageBox::Cancel, parent);
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("Отмена"));
        box.setDefaultButton(QMessageBox::Cancel);
        return box.exec() == QMessageBox::Ok;
    };
    b.ConnectionLost = [](QWidget* parent, const QString& text) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Нет связи с базой данных"), text, QMessageBox::NoButton,
                        parent);
        QAbstractButton* reconnect = box.addButton(QStringLiteral("Подключиться к базе"), QMessageBox::AcceptRole);
        // As the only button with RejectRole, this is the one Escape stands for.
        box.addButton(QStringLiteral("Закрыть"), QMessageBox::RejectRole);
        box.setDefaultButton(static_cast<QPushButton*>(reconnect));
        box.exec();
        // The buttons are custom ones, so the clicked button is compared instead of the value exec
        // returns.
        return box.clickedButton() == reconnect;
    };
    return b;
}

} // namespace zalogar::ui

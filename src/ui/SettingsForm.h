#pragma once
// "Настройки": the active variant and the database path of each, written to "db.ini".

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace zalogar {
class TMainDataMod;
}

namespace zalogar::ui {

class TSettingsForm : public QDialog
{
    Q_OBJECT
public:
    // apply(second) sets the main window's VersionFlag and runs its Relogin.
    TSettingsForm(TMainDataMod& data, std::function<void(bool second)> apply, QWidget* parent = nullptr);

    QRadioButton* Ver1Check;
    QLabel* Ver1Label;
    QLineEdit* Ver1dbnameEdit;
    QRadioButton* Ver2Check;
    QLabel* Ver2Label;
    QLineEdit* Ver2dbnameEdit;
    QLineEdit* BackupFolderEdit; // the copies' folder ("" = beside the settings file)
    QSpinBox* BackupKeepEdit;    // how many copies are kept
    QPushButton* Button2; // "Применить"
    QPushButton* Button1; // "Отмена"

    const QString& IniPath() const { return iniPath_; }

private:
    void VerCheckClick();
    void Button2Click();

    QString iniPath_;
    std::function<void(bool)> apply_;
};

} // namespace zalogar::ui

#pragma once
// "Настройки": the active variant and the database path of each, written to "db.ini"; when the
// program is connected, also the pawnshop's details its papers print (kept in the database,
// changed by masters only).

#include <QDialog>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace zalogar {
class TDatabase;
class TMainDataMod;
} // namespace zalogar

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
    QLineEdit* BackupFolderEdit;       // the copies' folder ("" = beside the settings file)
    QSpinBox* BackupKeepEdit;          // how many copies are kept
    QLineEdit* BackupServerFolderEdit; // a server database's copies' folder on the server
    QPushButton* Button2;              // "Применить"
    QPushButton* Button1;              // "Отмена"
    QGroupBox* DetailsGroup;           // "Реквизиты ломбарда", hidden until ShowDetails
    QLineEdit* ShopNameEdit;
    QLineEdit* ShopAddressEdit;
    QLineEdit* TaxNumberEdit;
    QLineEdit* ShopPhoneEdit;
    QComboBox* TicketPaperCombo; // two copies on A4 (0) or one on A5 (1)

    // Shows the stored details of db; editable: the user is a master, whose "Применить" stores
    // them (others see them read-only).
    void ShowDetails(TDatabase* db, bool editable);

    const QString& IniPath() const { return iniPath_; }

private:
    void VerCheckClick();
    void Button2Click();

    QString iniPath_;
    TDatabase* detailsDb_ = nullptr;
    bool detailsEditable_ = false;
    std::function<void(bool)> apply_;
};

} // namespace zalogar::ui

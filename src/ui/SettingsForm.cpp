/*
 * Shows the program's settings and writes them back when the user applies them. The constructor
 * fills the fields from the settings file, and ShowDetails optionally adds the shop's details from
 * a connected database. Button2Click stores the details first, then the file, and finally calls
 * apply_ so that the main window can take the new choice over. The active variant is held in the
 * radio buttons alone: Ver1Check decides, and whatever is not version 1 counts as version 2.
 */
#include "ui/SettingsForm.h"

#include "data/DbIni.h"
#include "data/PawnshopDetails.h"
#include "shell/MainData.h"
#include "ui/ErrorDisplay.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zalogar::ui {

TSettingsForm::TSettingsForm(TMainDataMod& data, std::function<void(bool)> apply, QWidget* parent)
    : QDialog(parent), apply_(std::move(apply))
{
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Настройки"));

    // A path already in use wins; the search runs only when none has been set yet. The same path
    // is later the target of Button2Click.
    iniPath_ = data.SettingsPath().isEmpty() ? data.FindSettingsPath() : data.SettingsPath();
    // Read as the login reads it, so the dialog shows the databases the program really uses.
    const TDbSettings s = data.ReadSettings(iniPath_);

    Ver1Check = new QRadioButton(QStringLiteral("Версия 1"));
    Ver1Check->setObjectName(QStringLiteral("Ver1Check"));
    Ver1Label = new QLabel(QStringLiteral("Путь к базе данных"));
    Ver1dbnameEdit = new QLineEdit(s.Path1);
    Ver1dbnameEdit->setObjectName(QStringLiteral("Ver1dbnameEdit"));
    Ver2Check = new QRadioButton(QStringLiteral("Версия 2"));
    Ver2Check->setObjectName(QStringLiteral("Ver2Check"));
    Ver2Label = new QLabel(QStringLiteral("Путь к базе данных"));
    Ver2dbnameEdit = new QLineEdit(s.Path2);
    Ver2dbnameEdit->setObjectName(QStringLiteral("Ver2dbnameEdit"));
    const TBackupSettings backup = TBackupSettings::Read(TIniFile(iniPath_));
    BackupFolderEdit = new QLineEdit(backup.Folder);
    BackupFolderEdit->setObjectName(QStringLiteral("BackupFolderEdit"));
    // The grey text shows the folder that applies while the field is empty. It is a placeholder
    // and not a value, so applying the dialog unchanged still stores an empty folder.
    BackupFolderEdit->setPlaceholderText(backup.FolderFor(iniPath_));
    BackupFolderEdit->setToolTip(
        QStringLiteral("Пока папка не указана, копии делаются только по команде, в папку, показанную серым; "
                       "с указанной папкой копия делается и сама, раз в день при входе мастера"));
    BackupKeepEdit = new QSpinBox;
    BackupKeepEdit->setObjectName(QStringLiteral("BackupKeepEdit"));
    // The spin box forces a stored value into this range: a count of 0 is shown as 1, and 1 is
    // what gets written on applying.
    BackupKeepEdit->setRange(1, 999);
    BackupKeepEdit->setValue(backup.Keep);
    BackupServerFolderEdit = new QLineEdit(backup.ServerFolder);
    BackupServerFolderEdit->setObjectName(QStringLiteral("BackupServerFolderEdit"));
    BackupServerFolderEdit->setPlaceholderText(QStringLiteral("рядом с базой данных на сервере"));
    BackupServerFolderEdit->setToolTip(
        QStringLiteral("Копию базы на сервере делает сам сервер: полный путь к папке на сервере, "
                       "в которую сервер может писать"));
    Button2 = new QPushButton(QStringLiteral("Применить"));
    Button2->setObjectName(QStringLiteral("Button2"));
    // Enter in one of the fields therefore applies the settings.
    Button2->setDefault(true);
    Button1 = new QPushButton(QStringLiteral("Отмена"));
    Button1->setObjectName(QStringLiteral("Button1"));

    // A value other than 1 selects version 2, so one of the two buttons is checked whatever the
    // file holds.
    if (s.Active == 1)
        Ver1Check->setChecked(true);
    else
        Ver2Check->setChecked(true);

    auto* grid = new QGridLayout;
    grid->addWidget(Ver1Check, 0, 0, 1, 2);
    grid->addWidget(Ver1Label, 1, 0);
    grid->addWidget(Ver1dbnameEdit, 1, 1);
    grid->addWidget(Ver2Check, 2, 0, 1, 2);
    grid->addWidget(Ver2Label, 3, 0);
    grid->addWidget(Ver2dbnameEdit, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Папка резервных копий")), 4, 0);
    grid->addWidget(BackupFolderEdit, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Хранить копий")), 5, 0);
    grid->addWidget(BackupKeepEdit, 5, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Папка копий на сервере")), 6, 0);
    grid->addWidget(BackupServerFolderEdit, 6, 1);
    grid->setColumnMinimumWidth(1, 320);
    auto* path = new QLabel(QStringLiteral("Файл настроек: ") + iniPath_);
    path->setWordWrap(true);
    path->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    DetailsGroup = new QGroupBox(QStringLiteral("Реквизиты ломбарда"));
    DetailsGroup->setObjectName(QStringLiteral("DetailsGroup"));
    ShopNameEdit = new QLineEdit;
    // These limits count characters and hold for text set by ShowDetails as well as for typed
    // text.
    ShopNameEdit->setMaxLength(200);
    ShopAddressEdit = new QLineEdit;
    ShopAddressEdit->setMaxLength(300);
    TaxNumberEdit = new QLineEdit;
    TaxNumberEdit->setMaxLength(20);
    ShopPhoneEdit = new QLineEdit;
    ShopPhoneEdit->setMaxLength(50);
    TicketPaperCombo = new QComboBox;
    TicketPaperCombo->setObjectName(QStringLiteral("TicketPaperCombo"));
    // The order matters: ShowDetails and Button2Click translate the index, 0 for two copies on A4
    // and 1 for one on A5. A new entry belongs at the end.
    TicketPaperCombo->addItems(
        {QStringLiteral("два экземпляра на листе A4"), QStringLiteral("один экземпляр на листе A5")});
    TicketPaperCombo->setToolTip(QStringLiteral("Так печатаются залоговый билет и квитанция на всех рабочих местах"));
    auto* details = new QFormLayout(DetailsGroup);
    details->addRow(QStringLiteral("Наименование"), ShopNameEdit);
    details->addRow(QStringLiteral("Адрес"), ShopAddressEdit);
    details->addRow(QStringLiteral("ИНН"), TaxNumberEdit);
    details->addRow(QStringLiteral("Телефон"), ShopPhoneEdit);
    details->addRow(QStringLiteral("Печать билета и квитанции"), TicketPaperCombo);
    // The group stays out of sight until ShowDetails has a database to read from; without one the
    // dialog offers just the file settings.
    DetailsGroup->hide();

    // Attaching the layouts makes the dialog the parent of both radio buttons. That shared parent
    // is what makes them exclude each other.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(DetailsGroup);
    layout->addWidget(path);
    layout->addLayout(buttons);

    // Both buttons lead to the same handler, which looks at the checked state and not at the
    // sender.
    connect(Ver1Check, &QRadioButton::clicked, this, &TSettingsForm::VerCheckClick);
    connect(Ver2Check, &QRadioButton::clicked, this, &TSettingsForm::VerCheckClick);
    connect(Button2, &QPushButton::clicked, this, &TSettingsForm::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    // Needed once by hand: setChecked above does not emit clicked, so the fields would otherwise
    // all start enabled.
    VerCheckClick();
}

void TSettingsForm::VerCheckClick()
{
    // Just the chosen version's path can be edited. The other field keeps its text while disabled,
    // and Button2Click writes both paths, so switching versions loses neither.
    const bool first = Ver1Check->isChecked();
    Ver1Label->setEnabled(first);
    Ver1dbnameEdit->setEnabled(first);
    Ver2Label->setEnabled(!first);
    Ver2dbnameEdit->setEnabled(!first);
}

void TSettingsForm::ShowDetails(TDatabase* db, bool editable)
{
    // The pointer is kept for Button2Click, so db must not be null and must stay valid until the
    // dialog is done with it.
    detailsDb_ = db;
    detailsEditable_ = editable;
    const TPawnshopDetails d = TPawnshopDetails::Load(*db);
    ShopNameEdit->setText(d.name);
    ShopAddressEdit->setText(d.address);
    TaxNumberEdit->setText(d.taxNumber);
    ShopPhoneEdit->setText(d.phone);
    TicketPaperCombo->setCurrentIndex(d.ticketA5 ? 1 : 0);
    // Read-only fields can still be selected and copied from. A combo box has no such state, so it
    // is disabled instead.
    for (QLineEdit* e : {ShopNameEdit, ShopAddressEdit, TaxNumberEdit, ShopPhoneEdit})
        e->setReadOnly(!editable);
    TicketPaperCombo->setEnabled(editable);
    DetailsGroup->show();
}

void TSettingsForm::Button2Click()
{
    const bool second = !Ver1Check->isChecked();
    // Skipped when no details were shown or the user may only look at them. Saving comes before
    // the file and apply_, because apply_ logs in again and the details belong to the database
    // that is connected now.
    if (detailsDb_ && detailsEditable_) {
        TPawnshopDetails d;
        d.name = ShopNameEdit->text();
        d.address = ShopAddressEdit->text();
        d.taxNumber = TaxNumberEdit->text();
        d.phone = ShopPhoneEdit->text();
        d.ticketA5 = TicketPaperCombo->currentIndex() == 1;
        try {
            d.Save(*detailsDb_);
        } catch (...) {
            ShowCurrentException();
            // The dialog stays open here, so the user can correct the details and apply again, or
            // cancel with the settings file untouched.
            return; // the details stay typed; nothing else is applied
        }
    }
    try {
        // Creates the folder for a settings file that does not exist yet; for an existing folder
        // the call changes nothing.
        QDir().mkpath(QFileInfo(iniPath_).absolutePath());
        TIniFile ini(iniPath_);
        TDbSettings s;
        s.Active = second ? 2 : 1;
        s.Path1 = Ver1dbnameEdit->text();
        s.Path2 = Ver2dbnameEdit->text();
        s.Write(ini);
        // Read again before the three fields are replaced, so whatever else these settings hold is
        // written back as it was.
        TBackupSettings backup = TBackupSettings::Read(ini);
        // Trimming turns a field of mere spaces into an empty one, which counts as no folder
        // given. The database paths above are stored exactly as typed.
        backup.Folder = BackupFolderEdit->text().trimmed();
        backup.Keep = BackupKeepEdit->value();
        backup.ServerFolder = BackupServerFolderEdit->text().trimmed();
        backup.Write(ini);
        // Called last, because the login it starts reads the file and has to find the new values
        // there. An empty function is allowed and skipped.
        if (apply_)
            apply_(second);
    } catch (...) {
        ShowCurrentException();
    }
    accept();
}

} // namespace zalogar::ui

/*
 * Makes backup copies of the database, by hand or once a day in the background, and restores a
 * copy into a new database. The manual paths share one course: read the settings, obtain
 * credentials, start a TBackupJob and wait for it behind a modal progress window. The automatic
 * copy starts its job and returns, and the job's Finished signal does the rest. A local database
 * is copied to a file in the folder of copies, while a server database is copied by the server on
 * its own side. Old copies are removed only after a new local one has succeeded.
 */
#include "ui/OrderView.h"

#include "backup/Backup.h"
#include "backup/BackupRecord.h"
#include "data/DbIni.h"
#include "data/Errors.h"
#include "data/FirebirdDialect.h"
#include "domain/Clock.h"
#include "shell/MainData.h"
#include "ui/BackupForms.h"
#include "ui/dialogs/DialogBoxes.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QStatusBar>

namespace zalogar::ui {

// Tries the cases from the least to the most intrusive: a local file needs no password, a session
// already logged in as the administrator reuses its own, and only then is the user asked. On false
// the caller must stop without starting a job.
bool TViewContractsForm::BackupCredentials(TAdminCredentials& admin)
{
    TDatabase& db = data_.ZalogarDb;
    // Clears whatever the caller passed in, so the local case returns plain defaults.
    admin = TAdminCredentials{};
    if (db.IsLocal())
        return true;
    if (TFirebirdDialect::ServerUserName(LoggedUser()) == TFirebirdDialect::kAdminLogin) {
        // Taken from the open connection's parameters, since this login is the administrator
        // itself.
        admin.password = db.ParamValue(QStringLiteral("password"));
        return true;
    }
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("BackupPasswordDialog"));
    ask.setWindowTitle(QStringLiteral("Пароль администратора сервера"));
    ask.setLabelText(QStringLiteral("Копию базы на сервере делает и восстанавливает только её владелец или SYSDBA.\n"
                                    "Пароль SYSDBA (не сохраняется):"));
    ask.setTextEchoMode(QLineEdit::Password);
    // An empty password counts as declining, just like a cancelled dialog.
    if (ShowModal(ask) != QDialog::Accepted || ask.textValue().isEmpty())
        return false;
    admin.password = ask.textValue();
    return true;
}

// Has three outcomes: true when the job ran to its end, false after a cancel, and an exception for
// a failure. Callers can therefore treat false as a quiet end and need not report anything
// themselves.
bool TViewContractsForm::RunBackupJob(TBackupJob& job, const QString& title, const QString& where)
{
    TBackupProgressForm form(job, title, where, this);
    // Both conditions are needed: a dialog that was accepted does not by itself prove that the job
    // has stopped.
    if (ShowModal(form) == QDialog::Accepted && !job.Running())
        return true;
    // Closed or cancelled before the end: a cancel is no error, a failure is.
    job.Cancel();
    // Read after Cancel(), and only an error without a cancel counts as a failure. Throwing leaves
    // the calling command at once, so its success steps are skipped.
    if (!job.Error().isEmpty() && !job.Cancelled())
        throw EExplained(job.Error(), job.ErrorDetails());
    // Reached after a cancel. Details present here tell of something left behind, which the user
    // should know although the cancel itself is no error.
    if (!job.ErrorDetails().isEmpty())
        boxes_->Warning(this, job.Error() + QStringLiteral(".\n") + job.ErrorDetails());
    return false;
}

// Everything that can stop the command early, the folder and the password, is settled before the
// job starts. The message at the end differs by kind of database, because only local copies can be
// measured and rotated here.
void TViewContractsForm::BackupActExecute()
{
    const QString ini = data_.SettingsPath().isEmpty() ? data_.FindSettingsPath() : data_.SettingsPath();
    const TBackupSettings settings = TBackupSettings::Read(TIniFile(ini));
    const QString folder = settings.FolderFor(ini);
    // mkpath also succeeds when the folder already exists. The folder is needed for a server
    // database too, as the copy's record goes there.
    if (!QDir().mkpath(folder))
        throw EExplained(QStringLiteral("Не удалось создать папку для копий \"%1\"").arg(folder));
    TAdminCredentials admin;
    if (!BackupCredentials(admin))
        return;
    const QString database = data_.ZalogarDb.DatabaseName();
    const bool local = data_.ZalogarDb.IsLocal();
    // A server database is copied by the server itself, into a folder of its own; only the
    // copy's record stays here, in the folder of copies.
    const QString file = local ? TBackup::NewCopyPath(folder, database, QDateTime::currentDateTime())
                               : TBackup::NewServerCopyPath(database, settings.ServerFolder, folder,
                                                            QDateTime::currentDateTime());
    QString where;
    if (local) {
        where = QStringLiteral("База %1\nКопия: %2").arg(database, QDir::toNativeSeparators(file));
    } else {
        // Used only to split the name into host and path for the text; it is never opened.
        TDatabase name;
        name.SetDatabaseName(file);
        where = QStringLiteral("Копию базы %1 делает сервер %2.\nКопия ложится на сервере в файл %3")
                    .arg(database, name.Host(), name.FilePath());
    }
    TBackupJob job;
    // Has to be set before StartBackup, so that the job knows the record's place from the
    // beginning.
    if (!local)
        job.SetRecordFile(backup::ServerCopyRecordPath(folder, file));
    job.StartBackup(database, file, admin);
    if (!RunBackupJob(job, QStringLiteral("Резервная копия"), where))
        return;
    QString text;
    if (local) {
        // Rotation waits for the success of the new copy, so a failed or cancelled backup costs no
        // old one.
        const QStringList removed = TBackup::Rotate(folder, settings.Keep);
        text = QStringLiteral("Резервная копия сохранена:\n%1 (%2)")
                   .arg(QDir::toNativeSeparators(file), SizeText(QFileInfo(file).size()));
        if (!removed.isEmpty())
            text +=
                QStringLiteral("\n\nСтарых копий удалено: %1 (хранится %2).").arg(removed.size()).arg(settings.Keep);
    } else {
        text = QStringLiteral(
                   "Резервная копия сохранена на сервере:\n%1\n\nКопия не сжата (её пишет сервер). Старые копии на "
                   "сервере программа не удаляет: это дело администратора сервера.")
                   .arg(file);
    }
    statusBar()->showMessage(QStringLiteral("Резервная копия сохранена: %1").arg(QDir::toNativeSeparators(file)),
                             10000);
    // Shown through ShowModal and not exec(), so that a handler set with SetShowModal can answer
    // it too.
    QMessageBox box(QMessageBox::Information, QStringLiteral("Резервная копия"), text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("BackupDoneBox"));
    ShowModal(box);
}

// Never writes over the current database: the copy goes into a new one, which is checked, and only
// a "yes" at the end makes the program use it. Leaving at any earlier step keeps the settings as
// they were.
void TViewContractsForm::RestoreActExecute()
{
    const QString ini = data_.SettingsPath().isEmpty() ? data_.FindSettingsPath() : data_.SettingsPath();
    const TBackupSettings settings = TBackupSettings::Read(TIniFile(ini));
    const QString folder = settings.FolderFor(ini);
    const QString current = data_.ZalogarDb.DatabaseName();
    TRestoreForm list(folder, current, this);
    if (ShowModal(list) != QDialog::Accepted || list.SelectedCopy().isEmpty())
        return;
    const QString copy = list.SelectedCopy();
    const QString target = TBackup::RestoreTargetBeside(current, copy, QDateTime::currentDateTime());
    TAdminCredentials admin;
    if (!BackupCredentials(admin))
        return;
    TBackupJob job;
    job.StartRestore(copy, target, admin);
    // The wording depends on where the copy lies, not on where the current database is.
    if (!RunBackupJob(
            job, QStringLiteral("Восстановление из копии"),
            TBackupJob::IsServerFile(copy)
                ? QStringLiteral("Копия на сервере %1\nвосстанавливается сервером в новую базу %2").arg(copy, target)
                : QStringLiteral("Копия %1\nвосстанавливается в новую базу %2")
                      .arg(QDir::toNativeSeparators(copy), target)))
        return;
    // Declared outside the block because the message below needs it after the cursor is back to
    // normal.
    TDbSnapshot check;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Its destructor restores the cursor also when Check throws. Without it the wait cursor
        // would stay over the whole application.
        struct TRestoreCursor
        {
            ~TRestoreCursor() { QApplication::restoreOverrideCursor(); }
        } restoreCursor;
        check = TBackup::Check(target, admin, TClock::Today());
    }
    // Adds up the rows of all the checked tables: two tables with 10 and 250 rows give 260, shown
    // beside the table count of 2.
    qint64 rows = 0;
    for (const auto& [table, n] : check.rows)
        rows += n;
    const QString text = QStringLiteral(
                             "База восстановлена и проверена: %1\n"
                             "таблиц %2, строк %3, договоров %4 и %5 со штрафом, долги на сегодня посчитаны.\n\n"
                             "Переключить программу на восстановленную базу?\n"
                             "Текущая база %6 остаётся на месте.")
                             .arg(target)
                             .arg(check.rows.size())
                             .arg(rows)
                             .arg(check.contracts)
                             .arg(check.penaltyContracts)
                             .arg(current);
    // On "no" the restored database stays on disk and the program goes on with the current one.
    if (!boxes_->YesNo(this, text))
        return;
    TIniFile file(ini);
    TDbSettings s = TDbSettings::Read(file);
    // Only the path of the variant in use is changed; the other variant keeps its database.
    if (s.SecondVariant())
        s.Path2 = target;
    else
        s.Path1 = target;
    // Written before Relogin(), so that a login reading the settings finds the new path.
    s.Write(file);
    Relogin();
}

// The checks run from cheap to costly and end silently when no copy is wanted. From the write of
// LastAuto on, the day counts as used.
void TViewContractsForm::StartAutoBackup()
{
    // Once a day, at the first master login, into the folder chosen in the settings; a copy of
    // a server database needs its administrator's password, which is not kept.
    if (autoBackup_ && autoBackup_->Running())
        return;
    TDatabase& db = data_.ZalogarDb;
    if (!db.IsLocal())
        return;
    const QString ini = data_.SettingsPath().isEmpty() ? data_.FindSettingsPath() : data_.SettingsPath();
    TIniFile file(ini);
    TBackupSettings settings = TBackupSettings::Read(file);
    // An ISO date such as 2024-03-05 is compared as text with the stored one, so equality means
    // the same day.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    if (!settings.AutoEnabled() || settings.LastAuto == today)
        return;
    const QString folder = settings.FolderFor(ini);
    // A second test, on the folder itself. When it says no, LastAuto is left alone and a later
    // call today may try again.
    if (!TBackup::CopyDue(folder, QDateTime::currentDateTime()))
        return;
    // Saved before the copy is made, so an attempt that fails is not repeated at each login of the
    // same day.
    settings.LastAuto = today;
    settings.Write(file);
    if (!QDir().mkpath(folder)) {
        boxes_->Warning(
            this,
            QStringLiteral("Автоматическая резервная копия не сделана: не удалось создать папку \"%1\"").arg(folder));
        return;
    }
    const QString path = TBackup::NewCopyPath(folder, db.DatabaseName(), QDateTime::currentDateTime());
    // Replacing the pointer destroys the previous job, which the first check has shown not to be
    // running.
    autoBackup_ = std::make_unique<TBackupJob>();
    // Connected before the start, so that even a very quick end is noticed. The folder, path and
    // count are captured by value because this method has returned by then.
    connect(autoBackup_.get(), &TBackupJob::Finished, this, [this, folder, path, keep = settings.Keep](bool ok) {
        if (ok) {
            TBackup::Rotate(folder, keep);
            statusBar()->showMessage(
                QStringLiteral("Резервная копия сохранена: %1").arg(QDir::toNativeSeparators(path)), 15000);
        } else if (!closing_) {
            boxes_->Warning(this,
                            QStringLiteral("Автоматическая резервная копия не сделана: %1").arg(autoBackup_->Error()));
        }
    });
    // Default credentials are enough, since only a local database gets this far.
    autoBackup_->StartBackup(db.DatabaseName(), path, {});
    statusBar()->showMessage(QStringLiteral("Резервная копия базы делается в фоне…"));
}

} // namespace zalogar::ui

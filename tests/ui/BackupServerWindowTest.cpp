// "Сервис" of the main window on a server database: the copy is made by the server into its
// own folder and restored by it from there.

#include "UiFixture.h"

#include "backup/Backup.h"
#include "data/DbIni.h"
#include "demo/DemoSeed.h"
#include "ui/BackupForms.h"
#include "ui/dialogs/DialogBoxes.h"

#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace zalogar::test {
namespace {

// The password is stored by AddAgent and typed again at the login, so both have to take it from
// here.
const QString kPassword = QStringLiteral("pw");

// A master of a server database: the copy is made by the server into its folder (the window
// says where), its record stays in the folder of copies, and the list restores it on the server.
TEST(BackupServerWindowTest, TheServerCopiesIntoItsFolderAndTheListRestoresFromThere)
{
    App();
    auto db = TTestDatabase::Server(QStringLiteral("backupsrv"));
    TDemoSeedOptions o;
    o.contracts = 40;
    o.years = 1;
    TDemoSeed::Run(db->Db(), o);
    const QString master = db->AddAgent(QStringLiteral("master"), 1, kPassword);
    TProgram program(*db);
    const QString ini = QDir(program.AppDir()).filePath(QStringLiteral("db.ini"));
    // The folder must be one where the server may write and which this process sees under the same
    // path, because the test later deletes the copy through QFile. The environment variable
    // overrides the default.
    const QString serverDir = qEnvironmentVariable("ZALOGAR_TEST_SERVER_DIR",
                                                   QStringLiteral("/var/lib/firebird/3.0/data"));
    {
        TIniFile file(ini);
        // The settings are read before they are written back, so that only the folder changes.
        // This comes before program.Start, so the window starts with it.
        TBackupSettings s = TBackupSettings::Read(file);
        s.ServerFolder = serverDir;
        s.Write(file);
    }
    auto w = program.Start({{master, kPassword}});
    ASSERT_TRUE(w->LoginAccepted());
    EXPECT_EQ(w->AutoBackupJob(), nullptr); // no automatic copies of a server database
    QStringList boxTexts;
    ui::TMessageBoxes boxes;
    // The prefixes keep failures apart from ordinary texts: an error box makes the startsWith
    // checks below fail instead of passing for a success message.
    boxes.Error = [&](QWidget*, const QString& t) { boxTexts << QStringLiteral("error: ") + t; };
    boxes.Warning = [&](QWidget*, const QString& t) { boxTexts << QStringLiteral("warning: ") + t; };
    boxes.YesNo = [&](QWidget*, const QString& t) {
        boxTexts << t;
        return false; // stay on the current database
    };
    boxes.OkCancel = boxes.YesNo;
    w->SetMessageBoxes(boxes);

    QStringList shown;
    QStringList where;
    QStringList sizes;
    // Dialogs come here instead of waiting for a user, and the returned code is what the window
    // takes as the user's answer.
    w->SetShowModal([&](QDialog& d) {
        shown << d.objectName();
        if (auto* ask = qobject_cast<QInputDialog*>(&d)) {
            ask->setTextValue(SysdbaPassword());
            return int(QDialog::Accepted);
        }
        // The progress window is really run, unlike the other dialogs, so the handler returns only
        // when it closes. Its label is read first, while it still describes the job about to run.
        if (auto* p = qobject_cast<ui::TBackupProgressForm*>(&d)) {
            where << p->WhereLabel->text();
            return p->exec();
        }
        if (auto* list = qobject_cast<ui::TRestoreForm*>(&d)) {
            // Each row becomes one string, "column 1|column 2|tooltip of column 2", so a single
            // comparison covers both texts and the full path.
            for (int i = 0; i < list->CopiesList->topLevelItemCount(); ++i)
                sizes << list->CopiesList->topLevelItem(i)->text(1) + QLatin1Char('|') +
                             list->CopiesList->topLevelItem(i)->text(2) + QLatin1Char('|') +
                             list->CopiesList->topLevelItem(i)->toolTip(2);
            return int(QDialog::Accepted);
        }
        if (auto* box = qobject_cast<QMessageBox*>(&d))
            boxTexts << box->text();
        return int(QDialog::Accepted);
    });
    const QString folder = QDir(program.AppDir()).filePath(QStringLiteral("backups"));
    w->BackupAct->trigger();
    const QList<TBackupCopy> copies = TBackup::ServerCopies(folder);
    ASSERT_EQ(copies.size(), 1) << (boxTexts + shown + program.Errors.Texts).join(QLatin1Char('\n')).toStdString();
    // The path of a server copy is the host, one separator and the file on the server. With a host
    // "srv", "srv:/d/a" loses 3 + 1 characters and leaves "/d/a".
    const QString onServer = copies[0].path.mid(ServerHost().size() + 1);
    // Deletes the copy from the server's folder even when a later ASSERT leaves the test early.
    struct TRemove
    {
        QString path;
        ~TRemove() { QFile::remove(path); }
    } removeCopy{onServer};
    EXPECT_TRUE(onServer.startsWith(serverDir + QStringLiteral("/zalogar-"))) << onServer.toStdString();
    ASSERT_EQ(where.size(), 1);
    EXPECT_EQ(where[0], QStringLiteral("Копию базы %1 делает сервер %2.\nКопия ложится на сервере в файл %3")
                            .arg(db->Name(), ServerHost(), onServer));
    ASSERT_EQ(boxTexts.size(), 1);
    EXPECT_TRUE(boxTexts[0].startsWith(QStringLiteral("Резервная копия сохранена на сервере:\n") + copies[0].path))
        << boxTexts[0].toStdString();

    boxTexts.clear();
    // The name depends on the database, the copy and the current time. It is needed before the
    // restore for the checks and for the guard that drops the new database.
    const QString target = TBackup::RestoreTargetBeside(db->Name(), copies[0].path, QDateTime::currentDateTime());
    w->RestoreAct->trigger();
    struct TDrop
    {
        QString name;
        ~TDrop()
        {
            // The restore may have failed, leaving nothing to drop, and an exception that escapes
            // a destructor would end the whole test run.
            try {
                TAdminCredentials admin;
                admin.password = SysdbaPassword();
                TSchema::DropDatabase(name, admin);
            } catch (...) {
            }
        }
    } dropRestored{target};
    EXPECT_EQ(sizes, QStringList{QStringLiteral("на сервере|") + QFileInfo(onServer).fileName() + QLatin1Char('|') +
                                 copies[0].path});
    // The list still holds the text of the backup at index 0, so the restore is the second entry.
    ASSERT_EQ(where.size(), 2);
    EXPECT_EQ(
        where[1],
        QStringLiteral("Копия на сервере %1\nвосстанавливается сервером в новую базу %2").arg(copies[0].path, target));
    ASSERT_EQ(boxTexts.size(), 1);
    EXPECT_TRUE(boxTexts[0].startsWith(QStringLiteral("База восстановлена и проверена: ") + target))
        << boxTexts[0].toStdString();
    // The question about switching was answered with false, so the window must still work on the
    // original database.
    EXPECT_EQ(w->Data().ZalogarDb.DatabaseName(), db->Name());
    EXPECT_TRUE(program.Errors.Texts.isEmpty()) << program.Errors.Texts.join(QLatin1Char('\n')).toStdString();
    // The window is declared before the lists its handlers refer to and so outlives them. It is
    // closed while they still exist.
    w->close();
}

} // namespace
} // namespace zalogar::test

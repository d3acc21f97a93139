// "Сервис" of the main window on a local database: a master's copy through the progress
// window, the list of copies and a restore that the program switches to, the automatic copy
// of the day with its rotation, and no such menu for an agent.

#include "UiFixture.h"

#include "backup/Backup.h"
#include "data/DbIni.h"
#include "demo/DemoSeed.h"
#include "ui/BackupForms.h"
#include "ui/dialogs/DialogBoxes.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace zalogar::test {
namespace {

const QString kPassword = QStringLiteral("pw");

// The seeded database is shared by the whole suite because filling it is slow work to repeat,
// while the program, its db.ini and the folder of copies are new for each test. A test must
// therefore leave the shared database as it found it.
class BackupWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        App();
        // release() passes ownership to the static pointer, and TearDownTestSuite has to delete
        // it.
        db_ = TTestDatabase::Embedded(QStringLiteral("backupui")).release();
        TDemoSeedOptions o;
        o.contracts = 60;
        o.years = 1;
        TDemoSeed::Run(db_->Db(), o);
        // The second argument sets the role: 1 gives the login that sees the service menu, 0 the
        // one that does not.
        master_ = db_->AddAgent(QStringLiteral("master"), 1, kPassword);
        agent_ = db_->AddAgent(QStringLiteral("agent"), 0, kPassword);
    }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running without a folder for copies.
        ASSERT_TRUE(copies_.isValid());
        program_ = std::make_unique<TProgram>(*db_);
        ini_ = QDir(program_->AppDir()).filePath(QStringLiteral("db.ini"));
    }

    // Starts from default settings, not from those in the file, so only the folder and the number
    // of copies to keep are chosen here. The automatic copy is decided at login, so call this
    // before Start.
    void SetBackup(const QString& folder, int keep)
    {
        TIniFile ini(ini_);
        TBackupSettings s;
        s.Folder = folder;
        s.Keep = keep;
        s.Write(ini);
    }

    // The handlers are installed after program_->Start returns, so boxTexts_ gathers only what
    // comes later. They capture the fixture, so the window must not outlive it.
    std::unique_ptr<ui::TViewContractsForm> Start(const QString& login)
    {
        auto w = program_->Start({{login, kPassword}});
        ui::TMessageBoxes boxes;
        boxes.Error = [this](QWidget*, const QString& t) { boxTexts_ << QStringLiteral("error: ") + t; };
        boxes.Warning = [this](QWidget*, const QString& t) { boxTexts_ << QStringLiteral("warning: ") + t; };
        // The answer is read from yes_ at the moment of the question, so a test can change it
        // after the window has started. OkCancel gets a copy of this handler and follows the same
        // flag.
        boxes.YesNo = [this](QWidget*, const QString& t) {
            boxTexts_ << t;
            return yes_;
        };
        boxes.OkCancel = boxes.YesNo;
        w->SetMessageBoxes(boxes);
        return w;
    }

    // Returns at once when there is no job. Otherwise it keeps the event loop turning for up to
    // 60000 ms, one minute. A timeout is recorded as a failure but does not stop the test.
    static void WaitForAutoCopy(ui::TViewContractsForm& w)
    {
        if (w.AutoBackupJob()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !w.AutoBackupJob()->Running(); }, 60000));
        }
    }

    static TTestDatabase* db_;
    static QString master_;
    static QString agent_;
    // Declared before program_, so it is destroyed after it: the folder is deleted only once the
    // program is gone.
    QTemporaryDir copies_{TestTempDir() + QStringLiteral("/copies-XXXXXX")};
    std::unique_ptr<TProgram> program_;
    QString ini_;
    QStringList boxTexts_;
    bool yes_ = false;
};

TTestDatabase* BackupWindowTest::db_ = nullptr;
QString BackupWindowTest::master_;
QString BackupWindowTest::agent_;

TEST_F(BackupWindowTest, AnAgentHasNoServiceMenu)
{
    auto w = Start(agent_);
    ASSERT_TRUE(w->LoginAccepted());
    EXPECT_FALSE(w->ServiceMenu->menuAction()->isVisible());
    // Hiding a menu in Qt does not disable its actions, so each action is checked as well.
    EXPECT_FALSE(w->BackupAct->isEnabled());
    EXPECT_FALSE(w->RestoreAct->isEnabled());
    EXPECT_EQ(w->AutoBackupJob(), nullptr);
}

TEST_F(BackupWindowTest, AMasterCopiesRestoresAndSwitchesToTheRestoredDatabase)
{
    // No folder chosen: copies by command only, into "backups" beside db.ini.
    auto w = Start(master_);
    ASSERT_TRUE(w->LoginAccepted());
    EXPECT_TRUE(w->ServiceMenu->menuAction()->isVisible());
    // Comparing the whole list also checks the order and that nothing else is in the menu.
    EXPECT_EQ(w->ServiceMenu->actions(), (QList<QAction*>{w->BackupAct, w->RestoreAct}));
    EXPECT_EQ(w->AutoBackupJob(), nullptr);
    const QString folder = QDir(program_->AppDir()).filePath(QStringLiteral("backups"));

    QStringList shown;
    QString restoreTarget;
    w->SetShowModal([&](QDialog& d) {
        shown << d.objectName();
        if (auto* p = qobject_cast<ui::TBackupProgressForm*>(&d))
            return p->exec(); // the job closes it
        if (auto* list = qobject_cast<ui::TRestoreForm*>(&d)) {
            EXPECT_EQ(list->CopiesList->topLevelItemCount(), 1);
            // The label is read while the dialog exists; it is compared with the computed target
            // after the restore.
            restoreTarget = list->TargetLabel->text();
            return int(QDialog::Accepted);
        }
        if (auto* box = qobject_cast<QMessageBox*>(&d))
            boxTexts_ << box->text();
        return int(QDialog::Accepted);
    });
    w->BackupAct->trigger();
    const QList<TBackupCopy> copies = TBackup::Copies(folder);
    ASSERT_EQ(copies.size(), 1) << boxTexts_.join(QLatin1Char('\n')).toStdString();
    // The only text so far is that of the "done" box, which arrives through the modal handler. An
    // error or a warning would make it two.
    ASSERT_EQ(boxTexts_.size(), 1);
    EXPECT_TRUE(boxTexts_[0].startsWith(QStringLiteral("Резервная копия сохранена:\n") +
                                        QDir::toNativeSeparators(copies[0].path)))
        << boxTexts_[0].toStdString();

    // The copy is restored beside the database and checked; "Да" switches db.ini to it.
    boxTexts_.clear();
    // Must be set before the restore is triggered, since the question is asked inside that call.
    yes_ = true;
    const QString target = TBackup::RestoreTargetBeside(db_->Name(), copies[0].path, QDateTime::currentDateTime());
    {
        // Switching to the restored database brings up the login again while trigger() is still
        // running, so the driver that answers it has to exist before the call.
        TLoginDriver relogin({{master_, kPassword}});
        w->RestoreAct->trigger();
    }
    // There is no "done" box after the second progress window: the result of the restore comes as
    // the yes/no question, which goes to boxTexts_ and not through this handler.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("BackupProgressForm"), QStringLiteral("BackupDoneBox"),
                                  QStringLiteral("RestoreForm"), QStringLiteral("BackupProgressForm")}));
    EXPECT_TRUE(restoreTarget.contains(target)) << restoreTarget.toStdString();
    ASSERT_EQ(boxTexts_.size(), 1);
    EXPECT_TRUE(boxTexts_[0].startsWith(QStringLiteral("База восстановлена и проверена: ") + target))
        << boxTexts_[0].toStdString();
    // db.ini is read afresh here to prove the switch was stored; the next check proves that the
    // running window uses it too.
    EXPECT_EQ(TDbSettings::Read(TIniFile(ini_)).Path1, target);
    EXPECT_EQ(w->Data().ZalogarDb.DatabaseName(), target);
    EXPECT_TRUE(QFileInfo::exists(db_->Name())); // the old one is kept
    EXPECT_TRUE(program_->Errors.Texts.isEmpty()) << program_->Errors.Texts.join(QLatin1Char('\n')).toStdString();
    w->close();
    // The window works on the restored database, so it is destroyed before that file is deleted.
    w.reset();
    QFile::remove(target);
}

TEST_F(BackupWindowTest, TheFirstMasterLoginOfTheDayCopiesInTheBackgroundAndKeepsTheLastN)
{
    SetBackup(copies_.path(), 2);
    // Empty files stand in for copies made 3, 5 and 9 days ago; their age can come only from the
    // name, as they are created now. With the new copy there are four, and keeping 2 must leave
    // the new one and the one of 3 days ago.
    for (int days : {3, 5, 9}) {
        QFile old(TBackup::NewCopyPath(copies_.path(), db_->Name(), QDateTime::currentDateTime().addDays(-days)));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }
    // An agent's login makes no copy.
    {
        auto agent = Start(agent_);
        EXPECT_EQ(agent->AutoBackupJob(), nullptr);
    }
    auto w = Start(master_);
    ASSERT_TRUE(w->LoginAccepted());
    // Fatal, because the job is dereferenced below.
    ASSERT_NE(w->AutoBackupJob(), nullptr);
    WaitForAutoCopy(*w);
    EXPECT_EQ(w->AutoBackupJob()->Error(), QString());
    QList<TBackupCopy> copies = TBackup::Copies(copies_.path());
    ASSERT_EQ(copies.size(), 2);
    // Copies are listed newest first. Two minutes of slack cover the login and the time the copy
    // takes.
    EXPECT_GT(copies[0].made, QDateTime::currentDateTime().addSecs(-120));
    // The planted files have no bytes, so the size shows that this one was really written by the
    // backup.
    EXPECT_GT(copies[0].size, 1000);
    EXPECT_LT(copies[1].made, QDateTime::currentDateTime().addDays(-2)); // the newest old one
    EXPECT_EQ(TBackupSettings::Read(TIniFile(ini_)).LastAuto, QDate::currentDate().toString(Qt::ISODate));

    // The next login of the day makes none.
    {
        TLoginDriver relogin({{master_, kPassword}});
        w->ReloginAct->trigger();
    }
    WaitForAutoCopy(*w);
    // The count alone proves little: another copy would push out the oldest and leave two again.
    // The path of the newest one, compared next, shows that nothing was added.
    EXPECT_EQ(TBackup::Copies(copies_.path()).size(), 2);
    EXPECT_EQ(TBackup::Copies(copies_.path())[0].path, copies[0].path);
    EXPECT_TRUE(boxTexts_.isEmpty()) << boxTexts_.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace zalogar::test

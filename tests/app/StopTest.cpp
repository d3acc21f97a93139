// The program as a process: a desktop's logout (SIGTERM) ends it, with its database open, also
// while a dialog of its own is open, and it ends as when its window is closed.

#include "TestDatabase.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

using namespace zalogar;
using namespace zalogar::test;

namespace {

// How long the program may take to start or to end on a loaded machine: it hangs or it does not.
constexpr int kStartMs = 120000;
constexpr int kEndMs = 20000;

// The program run with a home of its own naming db in its settings.
class TProgramProcess
{
public:
    TProgramProcess(const QString& database, const QString& login, const QString& action)
    {
        const QString config = home_.filePath(QStringLiteral(".config"));
        QDir().mkpath(config + QStringLiteral("/zalogar2"));
        QFile ini(config + QStringLiteral("/zalogar2/db.ini"));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[VER]\nACTIVE=1\n[DB]\nPATH=%1\n[DB2]\nPATH=%1\n").arg(database).toUtf8());
        ini.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("ZALOGAR_TEST_LOGIN"), login);
        env.insert(QStringLiteral("ZALOGAR_TEST_PASSWORD"), QStringLiteral("masterkey"));
        env.insert(QStringLiteral("ZALOGAR_TEST_ACTION"), action);
        process_.setProcessEnvironment(env);
        process_.setProgram(QStringLiteral(ZALOGAR_UNATTENDED_EXE));
        process_.start();
    }
    ~TProgramProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Waits until the program has said stage on its output.
    bool WaitFor(const QByteArray& stage)
    {
        QDeadlineTimer deadline(kStartMs);
        while (!said_.split('\n').contains(stage)) {
            if (process_.state() == QProcess::NotRunning || deadline.hasExpired())
                return false;
            process_.waitForReadyRead(100);
            said_ += process_.readAllStandardOutput();
        }
        return true;
    }

    QProcess& Process() { return process_; }
    QByteArray Said() const { return said_; }
    // The window's layout, kept by its close.
    bool LayoutKept() const
    {
        QFile f(home_.filePath(QStringLiteral(".config/Zalogar/zalogar2.conf")));
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("MainSplitter");
    }

private:
    QTemporaryDir home_{TestTempDir() + QStringLiteral("/home-XXXXXX")};
    QProcess process_;
    QByteArray said_;
};

TEST(ProgramStop, SigtermEndsTheProgram)
{
    auto db = TTestDatabase::Embedded(QStringLiteral("stop"));
    db->Db().Disconnect(); // the program's engine holds the file alone
    struct TCase
    {
        const char* name;
        QString login;  // none: the login dialog stays open
        QString action; // a command whose dialog is open at the signal
        QByteArray stage;
        int exitCode;
        bool windowClosed;
    };
    const TCase cases[] = {
        {"at the login", QString(), QString(), "login", 1, false},
        {"with the database open", QStringLiteral("SYSDBA"), QString(), "shown", 0, true},
        {"in a dialog", QStringLiteral("SYSDBA"), QStringLiteral("CreateContractAct"), "modal", 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProgramProcess program(db->Name(), c.login, c.action);
        ASSERT_TRUE(program.WaitFor(c.stage))
            << program.Said().toStdString() << program.Process().readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(program.Process().processId()), SIGTERM);
        ASSERT_TRUE(program.Process().waitForFinished(kEndMs)) << "the program did not end";
        EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.Process().exitCode(), c.exitCode);
        EXPECT_EQ(program.LayoutKept(), c.windowClosed);
    }
    // Nothing was written from the dialog, and the database opens again.
    db->Db().Connect();
    EXPECT_EQ(db->Db().Scalar(QStringLiteral("select count(*) from CONTRACTS")).toInt(), 0);
}

} // namespace

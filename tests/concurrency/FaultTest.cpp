// The server killed while a workstation saves contracts, books repayments that close them and
// sells pledges: afterwards nothing is half-written, and reconnecting resumes the work. The
// server is one of the test's own (own folder, port, configuration and security database),
// never the shared one.

#include "TestDatabase.h"

#include "data/Errors.h"
#include "data/Schema.h"
#include "domain/Clock.h"
#include "domain/Contracts.h"
#include "domain/Operations.h"
#include "domain/Sales.h"
#include "ui/ErrorDisplay.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace zalogar;
using Clock = std::chrono::steady_clock;

namespace {

// Fixed, so the debt of a contract dated 2024-01-10 is reckoned over the same 65 days whenever the
// tests run.
const QDate kToday(2024, 3, 15);

// A plain TCP connection to the loopback address succeeds once something listens on the port and
// fails otherwise, so Start can poll with it.
bool PortOpen(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return open;
}

// A port nothing listens on, below the range the system hands out to outgoing connections:
// the server is restarted on it after each kill, and a port from that range could meanwhile
// be taken by any connection on the machine (the other tests connect to servers all the time).
int FreePort()
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int port = QRandomGenerator::global()->bounded(20000, 32000);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Binding is the probe: it fails when the port is taken. The socket is closed either way,
        // since the server has to bind the port itself.
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (free)
            return port;
    }
    throw Exception(QStringLiteral("no free port for the test's own Firebird server"));
}

// Runs the server script; wait: until it ends (its exit code), else the child's pid.
pid_t RunScript(const QStringList& args, bool wait)
{
    const QByteArray script = QByteArrayLiteral(ZALOGAR_OWN_FIREBIRD);
    // Owns the text that argv points into. It is filled completely before any address is taken,
    // because growing the vector would move its elements.
    std::vector<QByteArray> bytes;
    for (const QString& a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv{const_cast<char*>("bash"), const_cast<char*>(script.constData())};
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    // The arguments are ready before the fork, so the child only calls execv. If that fails, _exit
    // gives 127 without running the parent's exit handlers or flushing its buffers a second time.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv("/bin/bash", argv.data());
        ::_exit(127);
    }
    if (!wait)
        return pid;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The constructor takes 0 as success. A script ended by a signal has no exit code and gives
    // 128, so it counts as a failure too.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// A Firebird server of the test's own, stopped (and its folder removed) however the test ends;
// should the test process die, the server dies with it.
class TOwnServer
{
public:
    // The script's init gets the folder, port and password; Start later passes only the folder and
    // port, so init has to have succeeded first.
    TOwnServer()
        : dir_(test::UniqueTempPath(QStringLiteral("own-firebird-"), QString())), port_(FreePort()),
          password_(QStringLiteral("own%1").arg(QRandomGenerator::global()->bounded(1000000, 9999999)))
    {
        QDir().mkpath(dir_);
        if (RunScript({QStringLiteral("init"), dir_, QString::number(port_), password_}, true) != 0)
            throw Exception(QStringLiteral("could not set up a Firebird server of the test's own in ") + dir_);
    }
    // Kills before it deletes, so that the server is not writing to the folder while it is being
    // removed.
    ~TOwnServer()
    {
        Kill();
        QDir(dir_).removeRecursively();
    }
    TOwnServer(const TOwnServer&) = delete;
    TOwnServer& operator=(const TOwnServer&) = delete;

    // Returns once the port accepts connections, so the caller may connect right after it. A
    // restart uses the same folder and port, which keeps the database name valid.
    void Start()
    {
        pid_ = RunScript({QStringLiteral("run"), dir_, QString::number(port_)}, false);
        const auto deadline = Clock::now() + std::chrono::seconds(120);
        while (!PortOpen(port_)) {
            int status = 0;
            // With WNOHANG the call gives 0 while the child runs and its pid once it has ended.
            // The child is then already reaped, so pid_ is cleared: Kill must not signal a number
            // the system may have given to another process.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                throw Exception(QStringLiteral("the test's own Firebird server ended at its start"));
            }
            if (Clock::now() > deadline)
                throw Exception(QStringLiteral("the test's own Firebird server does not listen"));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // As a power cut would: no shutdown of any kind.
    void Kill()
    {
        // Makes a second call do nothing, as when the destructor follows the killer thread. It
        // also keeps -1 away from kill, where it would mean every process the user may signal.
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // For example, port 20500, folder /tmp/x and file fault.fdb give
    // localhost/20500:/tmp/x/fault.fdb.
    QString Name(const QString& file) const { return QStringLiteral("localhost/%1:%2/%3").arg(port_).arg(dir_, file); }
    TAdminCredentials Admin() const { return {QStringLiteral("SYSDBA"), password_}; }

private:
    QString dir_;
    int port_;
    QString password_;
    // -1 means there is no child to signal or reap. The killer thread writes this too, so the test
    // joins that thread before it calls Start.
    pid_t pid_ = -1;
};

// Every check of a sound database gives 0.
const char* const kIntegrity[][2] = {
    {"contracts without deposits",
     "select count(*) from CONTRACTS C where not exists (select 1 from DEPOSITS D where D.CONTRACT_ID = C.CONTRACT_ID)"},
    {"deposits without contracts",
     "select count(*) from DEPOSITS D where not exists (select 1 from CONTRACTS C where C.CONTRACT_ID = D.CONTRACT_ID)"},
    {"operations of missing contracts",
     "select count(*) from OPERATIONS O where not exists (select 1 from CONTRACTS C where C.CONTRACT_ID = O.DEPOSIT_ID)"},
    {"sold without a sale row", "select count(*) from CONTRACTS C where C.CONTRACT_STATE = 2 and not exists "
                                "(select 1 from SALES S where S.CONTRACT_ID = C.CONTRACT_ID)"},
    {"sale rows of unsold contracts",
     "select count(*) from SALES S where not exists "
     "(select 1 from CONTRACTS C where C.CONTRACT_ID = S.CONTRACT_ID and C.CONTRACT_STATE = 2)"},
    {"closed without the operation that closed it",
     "select count(*) from CONTRACTS C where C.CONTRACT_STATE = 1 and not exists "
     "(select 1 from OPERATIONS O where O.DEPOSIT_ID = C.CONTRACT_ID)"},
    {"duplicate numbers",
     "select count(*) from (select CONTRACT_NUM from CONTRACTS group by CONTRACT_NUM having count(*) > 1)"},
    {"contract generator behind", "select count(*) from RDB$DATABASE where gen_id(GEN_CONTRACTS_ID, 0) < "
                                  "(select coalesce(max(CONTRACT_ID), 0) from CONTRACTS)"},
    {"operation generator behind", "select count(*) from RDB$DATABASE where gen_id(GEN_OPERATIONS_ID, 0) < "
                                   "(select coalesce(max(OP_ID), 0) from OPERATIONS)"},
    {"client generator behind", "select count(*) from RDB$DATABASE where gen_id(GEN_CLIENTS_ID, 0) < "
                                "(select coalesce(max(CLIENT_ID), 0) from CLIENTS)"},
    {"agent generator behind", "select count(*) from RDB$DATABASE where gen_id(GEN_AGENTS_ID, 0) < "
                               "(select coalesce(max(AGENT_ID), 0) from AGENTS)"},
    {"place generator behind", "select count(*) from RDB$DATABASE where gen_id(GEN_PLACES_ID, 0) < "
                               "(select coalesce(max(PLACE_ID), 0) from PLACES)"},
};

// Holds the working step and a tally of what it stored. The tally grows only after a write has
// returned, so the test can compare it with what the database holds after the kills.
class FaultTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::signal(SIGPIPE, SIG_IGN); // a write to the dead server's socket is an error, not the end
        TClock::SetToday(kToday);
    }
    void TearDown() override { TClock::SetToday(QDate()); }

    // One working step as the dialogs do it: a new contract, its full repayment that closes it,
    // and every second one a contract sold. Returns how far it got; raises what failed.
    void Step(TDatabase& db, int n)
    {
        TContracts contracts(&db);
        TOperations ops(&db);
        TSales sales(&db);
        // Stores one contract and returns the id found in the record after Add. A save that throws
        // is not noted, so storedContracts_ holds only contracts reported as stored.
        auto contract = [&](const QString& number) {
            TContractInfo info;
            auto set = [&info](const char* c, const QVariant& v) { info.TDBRecord::SetValue(QLatin1String(c), v); };
            set("CONTRACT_NUM", number);
            set("CLIENT_NAME", QStringLiteral("Клиент"));
            set("AGENT_NAME", QStringLiteral("Агент"));
            set("CONTRACT_DATE", QDate(2024, 1, 10));
            set("DEPOSIT_SUBJ", QStringLiteral("Часы"));
            set("SUBJECT_PRICE", 200000);
            set("DEPOSIT_SUM", 100000);
            set("DEPOSIT_PERC", 500);
            set("DEPOSIT_PLACE", QStringLiteral("Сейф"));
            set("DOLLAR_PRICE", 9000);
            set("OFF_FLAG", 0);
            set("CONTRACT_NOTE", QString());
            contracts.Add(&info);
            const int id = info.GetValue(QStringLiteral("CONTRACT_ID")).toInt();
            storedContracts_.push_back(id);
            return id;
        };
        // The test passes a new n each time, so the numbers do not repeat: step 4 stores F-4-R to
        // repay and F-4-S to sell.
        const int repaid = contract(QStringLiteral("F-%1-R").arg(n));
        TContractStamp seen;
        // The same stamp goes to ReadDebt and then to WriteChecked, tying the write to the
        // contract whose debt was read. Both parts of the debt go into the operation, so the
        // repayment is a full one and the contract can be closed.
        const TwoSums debt = contracts.ReadDebt(kToday, repaid, seen);
        TOperationInfo op(&db);
        auto set = [&op](const char* c, const QVariant& v) { op.TDBRecord::SetValue(QLatin1String(c), v); };
        set("DEPOSIT_ID", repaid);
        set("OP_DATE", kToday);
        set("CLIENT_ID", clientId_);
        set("AGENT_ID", agentId_);
        set("OP_SUM", qlonglong(debt.Base()));
        set("OP_PERC_SUM", qlonglong(debt.Perc()));
        // The repayment and the closing belong in one WriteChecked: written apart, a kill between
        // them could leave an operation on a contract still open, or a closed contract without its
        // operation.
        contracts.WriteChecked(repaid, seen, [&] {
            ops.Add(&op);
            contracts.CloseContract(repaid, kToday);
        });
        // Reached only if WriteChecked returned. A kill after the commit but before the answer
        // leaves the repayment stored and uncounted, which the upper bounds in the test allow for.
        ++storedRepayments_;
        // Steps 0, 2 and 4 go on to a sale; 1, 3 and 5 end here.
        if (n % 2 != 0)
            return;
        const int sold = contract(QStringLiteral("F-%1-S").arg(n));
        const TContractStamp saleSeen = contracts.Stamp(sold);
        TSaleInfo sale(&db);
        sale.TDBRecord::SetValue(QStringLiteral("CONTRACT_ID"), sold);
        sale.TDBRecord::SetValue(QStringLiteral("AGENT_ID"), agentId_);
        sale.TDBRecord::SetValue(QStringLiteral("SALE_SUM"), 150000);
        sale.TDBRecord::SetValue(QStringLiteral("SALE_PERC1"), 5);
        sale.TDBRecord::SetValue(QStringLiteral("SALE_PERC2"), 2);
        // The sale row and state 2 must appear together; kIntegrity looks for either one without
        // the other.
        contracts.WriteChecked(sold, saleSeen, [&] {
            sales.Add(&sale);
            contracts.SellContract(sold, kToday);
        });
        ++storedSales_;
    }

    std::vector<int> storedContracts_;
    int storedRepayments_ = 0;
    int storedSales_ = 0;
    int clientId_ = 0;
    int agentId_ = 0;
};

TEST_F(FaultTest, AServerKilledDuringSavesAndSalesLeavesNothingHalfWrittenAndAReconnectResumes)
{
    constexpr int kKills = 3;
    // Declared before db and so destroyed after it: if an assertion leaves the test early, the
    // connection goes first and the server last.
    TOwnServer server;
    server.Start();
    const QString name = server.Name(QStringLiteral("fault.fdb"));
    TSchema().CreateDatabase(name, server.Admin());

    TDatabase db;
    db.SetDatabaseName(name);
    db.SetParams(TDatabase::LoginParams(server.Admin().user, server.Admin().password));
    db.Connect();
    db.Exec(QStringLiteral("insert into PLACES (PLACE_NAME) values ('Сейф')"));
    db.Exec(
        QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) values (0, 'Клиент', 'Адрес')"));
    db.Exec(QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, AGENT_PASSWORD, GROUP_ID) "
                           "values (0, 'Агент', 'SYSDBA', '*******', 1)"));
    clientId_ = db.Scalar(QStringLiteral("select CLIENT_ID from CLIENTS")).toInt();
    agentId_ = db.Scalar(QStringLiteral("select AGENT_ID from AGENTS")).toInt();

    // Runs on across the kills and advances even when a step fails, because step++ takes effect
    // before the call. The number of a half-done step is not used again.
    int step = 0;
    int failedSteps = 0;
    QStringList shown;
    std::vector<double> reconnects;
    for (int kill = 0; kill < kKills; ++kill) {
        // Work until the server is gone; it is killed at a moment nobody chose.
        const int delay = QRandomGenerator::global()->bounded(150, 700);
        std::thread killer([&server, delay] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            server.Kill();
        });
        // The kill is due within 0.7 s; the 30 s only end the loop if no step fails, and the
        // assertion below then reports it.
        const auto stop = Clock::now() + std::chrono::seconds(30);
        bool failed = false;
        while (!failed && Clock::now() < stop) {
            try {
                Step(db, step++);
            } catch (...) {
                failed = true;
                ++failedSteps;
                shown << ui::ExceptionText(std::current_exception());
            }
        }
        // Joined before the assertion, since leaving the test with a joinable thread would end the
        // process, and before Start, which writes the same pid_.
        killer.join();
        ASSERT_TRUE(failed) << "the work went on without its server";

        // The server back, the program reconnects (as "Подключиться к базе" does) and works on.
        const auto restart = Clock::now();
        server.Start();
        db.Disconnect();
        db.Connect();
        // Covers the server's start as well as the reconnect, not the reconnect alone.
        reconnects.push_back(std::chrono::duration<double, std::milli>(Clock::now() - restart).count());
        ASSERT_NO_THROW(Step(db, step++)) << "the work does not resume after the reconnect";
    }

    // Two openings are accepted, as the kill may break a connection in use or meet an attempt to
    // make one.
    for (const QString& text : shown) {
        EXPECT_TRUE(text.startsWith(QStringLiteral("Связь с сервером базы данных потеряна")) ||
                    text.startsWith(QStringLiteral("Не удалось связаться с сервером")))
            << text.toStdString();
    }
    // Asked after the last restart, so the counts show what the server brought back from disk.
    for (const auto& [what, sql] : kIntegrity)
        EXPECT_EQ(db.Scalar(QString::fromUtf8(sql)).toInt(), 0) << what;
    // Nothing reported stored is lost; at most the write in flight at each kill is there too.
    for (const int id : storedContracts_)
        EXPECT_EQ(db.Scalar(QStringLiteral("select count(*) from CONTRACTS where CONTRACT_ID = ?"), {id}).toInt(), 1)
            << id;
    // A sold contract has state 2, so it is not counted here.
    const int closed = db.Scalar(QStringLiteral("select count(*) from CONTRACTS where CONTRACT_STATE = 1")).toInt();
    const int sold = db.Scalar(QStringLiteral("select count(*) from SALES")).toInt();
    // With 40 repayments reported and 3 kills, 40 to 43 closed contracts pass. Fewer would mean a
    // reported write was lost; more cannot come from lost answers, since each round stops at its
    // first failed step.
    EXPECT_GE(closed, storedRepayments_);
    EXPECT_LE(closed, storedRepayments_ + kKills);
    EXPECT_GE(sold, storedSales_);
    EXPECT_LE(sold, storedSales_ + kKills);
    std::printf("steps %d, failed at the kills %d; contracts %d, repayments %d, sales %d stored and reported; "
                "closed %d, sold %d in the database; reconnect after restart:",
                step, failedSteps, int(storedContracts_.size()), storedRepayments_, storedSales_, closed, sold);
    for (const double ms : reconnects)
        std::printf(" %.0f ms", ms);
    std::printf("\n");
    db.Disconnect();
}

} // namespace

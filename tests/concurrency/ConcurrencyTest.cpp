// Eight workstations at once on one server database: each creates contracts, books payments on
// contracts the others book too, sells the same contract and creates the same client. Whatever
// the interleaving, nothing is lost, no contract is repaid beyond its debt, a contract is sold
// once, numbers stay unique, and every workstation that lost a race was told so in one clear
// Russian sentence.

#include "TestDatabase.h"

#include "data/Books.h"
#include "data/Errors.h"
#include "domain/Clock.h"
#include "domain/Contracts.h"
#include "domain/Operations.h"
#include "domain/Sales.h"
#include "ui/ErrorDisplay.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <thread>

using namespace zalogar;

namespace {

// Also the size of the barrier. Even workers log in as the agent and odd ones as the master, four
// each.
constexpr int kWorkers = 8;
constexpr int kOwnContracts = 3;  // per worker, numbers of its own
constexpr int kContested = 3;     // numbers every worker tries
constexpr int kRepaid = 3;        // contracts every worker repays in full
constexpr int kPartialRounds = 4; // rounds of a partial payment on one shared contract
constexpr int kSold = 3;          // contracts every worker sells
constexpr int kClients = 3;       // clients every worker creates
// 65 days after the contract date AddContract uses, so the contracts are well past their first
// month.
const QDate kToday(2024, 3, 15);
const QString kClient = QStringLiteral("Клиент Общий");
const QString kPlace = QStringLiteral("Сейф");

// What one attempt of one workstation came to.
struct TOutcome
{
    // Points to a string literal, so it stays valid after the worker's thread has ended.
    const char* kind;
    bool stored = false;
    QString refusal;    // the text shown to the user when refused
    QString unexpected; // an error that is no clear refusal
};

// Compares beginnings only, because the text after them may vary. A refusal reworded in the
// program has to be changed here too, or it counts as unexpected.
bool IsClearRefusal(const QString& text)
{
    // Initialized once even when several workers arrive together, and only read afterwards.
    static const QStringList starts = {
        QStringLiteral("Пока было открыто это окно, "),
        QStringLiteral("Договор с таким номером уже есть"),
        QStringLiteral("Клиент с такими Ф.И.О. и адресом уже есть"),
        QStringLiteral("Этот договор уже продан"),
        QStringLiteral("Эти данные в то же время изменил другой пользователь"),
    };
    for (const QString& s : starts) {
        if (text.startsWith(s))
            return true;
    }
    return false;
}

// SetUp prepares the contracts the workers fight over, Workstation plays one worker in its own
// thread, and the test compares what the workers report with what the database holds. Members are
// filled in SetUp before any worker starts and only read by the workers, which is why they need no
// lock.
class ConcurrencyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TClock::SetToday(kToday);
        s_ = test::TTestDatabase::Server(QStringLiteral("concurrency"));
        agent_ = s_->AddAgent(QStringLiteral("CONC_AGENT"), 0, QStringLiteral("apw"), QStringLiteral("Агент Конкурс"));
        master_ = s_->AddAgent(QStringLiteral("CONC_MASTER"), 1, QStringLiteral("mpw"),
                               QStringLiteral("Мастер Конкурс"));
        TDatabase& db = s_->Db();
        // AddAgent appends the login to the name it is given, so the name stored in the table is
        // fetched for use in the contracts.
        agentName_ =
            db.Scalar(QStringLiteral("select AGENT_NAME from AGENTS where AGENT_LOGIN = ?"), {agent_}).toString();
        db.Exec(QStringLiteral("insert into PLACES (PLACE_NAME) values (?)"), {kPlace});
        db.Exec(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) values (0, ?, 'Адрес')"),
                {kClient});
        // These contracts are made over the admin connection before the threads start. The
        // prefixes R-, P- and S- keep them apart from the W and SAME- numbers of the workers.
        TContracts list(&db);
        for (int i = 0; i < kRepaid; ++i)
            repaid_.push_back(AddContract(list, QStringLiteral("R-%1").arg(i), 100000));
        // Much larger than the partial payments, 4 * 10 000 in all, so the contract stays open
        // through every round.
        partial_ = AddContract(list, QStringLiteral("P-1"), 1000000);
        for (int i = 0; i < kSold; ++i)
            sold_.push_back(AddContract(list, QStringLiteral("S-%1").arg(i), 50000));
    }
    void TearDown() override { TClock::SetToday(QDate()); }

    // Called by SetUp and, at the same time, by several workers. It changes no member, and each
    // caller passes a list on its own connection.
    int AddContract(TContracts& list, const QString& number, Money sum) const
    {
        TContractInfo info;
        // The qualified call picks TDBRecord's own SetValue, even where the derived record has one
        // of the same name.
        auto set = [&info](const char* c, const QVariant& v) { info.TDBRecord::SetValue(QLatin1String(c), v); };
        set("CONTRACT_NUM", number);
        set("CLIENT_NAME", kClient);
        set("AGENT_NAME", agentName_);
        set("CONTRACT_DATE", QDate(2024, 1, 10));
        set("DEPOSIT_SUBJ", QStringLiteral("Кольцо"));
        set("SUBJECT_PRICE", qlonglong(sum * 2));
        set("DEPOSIT_SUM", qlonglong(sum));
        set("DEPOSIT_PERC", 500);
        set("DEPOSIT_PLACE", kPlace);
        set("DOLLAR_PRICE", 9000);
        set("OFF_FLAG", 0);
        set("CONTRACT_NOTE", QString());
        list.Add(&info);
        // The id is read from the record after Add, as the caller did not supply one.
        return info.GetValue(QStringLiteral("CONTRACT_ID")).toInt();
    }

    // One workstation: its own connection, lists and books, in its own thread.
    std::vector<TOutcome> Workstation(int n, std::barrier<>& sync)
    {
        // Every worker must reach the barrier equally often, or the others wait for ever: once at
        // the start, 3 times for contested numbers, twice in each of the 10 races and 3 times for
        // clients, 27 in all. For this reason failures are recorded and the worker carries on
        // instead of returning early.
        std::vector<TOutcome> out;
        std::unique_ptr<TDatabase> db;
        try {
            db = n % 2 == 0 ? s_->Connect(agent_, QStringLiteral("apw"), QStringLiteral("AGENTROLE"))
                            : s_->Connect(master_, QStringLiteral("mpw"), QStringLiteral("MASTERROLE"));
        } catch (...) {
            // Stored as unexpected, so the test fails, while the worker still takes part in all
            // the barriers.
            out.push_back(TOutcome{"connect", false, {}, ui::ExceptionText(std::current_exception())});
        }
        // Null without a connection; the code below checks for that before using them.
        std::unique_ptr<TContracts> contracts = db ? std::make_unique<TContracts>(db.get()) : nullptr;
        std::unique_ptr<TOperations> ops = db ? std::make_unique<TOperations>(db.get()) : nullptr;
        std::unique_ptr<TSales> sales = db ? std::make_unique<TSales>(db.get()) : nullptr;
        const int agentId = db ? db->Scalar(QStringLiteral("select min(AGENT_ID) from AGENTS")).toInt() : 0;
        const int clientId = db ? db->Scalar(QStringLiteral("select min(CLIENT_ID) from CLIENTS")).toInt() : 0;

        // Every attempt is recorded; a failure is either the clear refusal or unexpected.
        auto attempt = [&](const char* kind, const std::function<void()>& write) {
            // Starts with neither stored nor a text, and at most one of the three outcomes is
            // filled in.
            TOutcome o{kind, false, {}, {}};
            // The write is not called, since it would use null lists. The outcome stays neither
            // stored nor refused, which the tally later reports as a mismatch.
            if (!db) {
                out.push_back(o);
                return;
            }
            try {
                write();
                // Reached only when the write returned without an exception.
                o.stored = true;
            } catch (...) {
                // The text goes into exactly one of the two fields, chosen by its beginning.
                const QString text = ui::ExceptionText(std::current_exception());
                (IsClearRefusal(text) ? o.refusal : o.unexpected) = text;
            }
            out.push_back(o);
        };
        // All read, then all write at once: every writer but one works on what it read before
        // another workstation's write.
        auto race = [&](const char* kind, int id,
                        const std::function<void(const TContractStamp&, const TwoSums&)>& write) {
            TContractStamp seen;
            TwoSums debt;
            try {
                // Every worker reads stamp and debt before the barrier below, so all of them go on
                // to write from the same state of the contract.
                if (contracts)
                    debt = contracts->ReadDebt(kToday, id, seen);
            } catch (...) {
                // The worker still goes on to both barriers; skipping them would stall the other
                // seven.
                out.push_back(TOutcome{kind, false, {}, ui::ExceptionText(std::current_exception())});
            }
            // No write starts until all have read. Without this a late reader would see the
            // winner's write and could validly store a second one.
            sync.arrive_and_wait();
            attempt(kind, [&] { write(seen, debt); });
            // Holds everyone until the last write of this race is over. Otherwise a fast worker
            // could read the shared contract for the next round while this round is still writing,
            // and the count of one winner per round would no longer hold.
            sync.arrive_and_wait();
        };
        // Builds a payment on today's date for the given contract, whose id goes into DEPOSIT_ID.
        // The note names the workstation, so a stored row shows who won. The caller owns the
        // record and must keep it until the write is done.
        auto operation = [&](int id, Money base, Money perc) {
            auto rec = std::make_unique<TOperationInfo>(db.get());
            auto set = [&rec](const char* c, const QVariant& v) { rec->TDBRecord::SetValue(QLatin1String(c), v); };
            set("DEPOSIT_ID", id);
            set("OP_DATE", kToday);
            set("CLIENT_ID", clientId);
            set("AGENT_ID", agentId);
            set("OP_SUM", qlonglong(base));
            set("OP_PERC_SUM", qlonglong(perc));
            set("OP_INFO", QStringLiteral("место %1").arg(n));
            return rec;
        };

        // Connecting takes a different time for each worker; from here they start together.
        sync.arrive_and_wait();
        // Numbers such as W3-0 belong to one worker, so none of these may be refused although all
        // eight insert at once.
        for (int k = 0; k < kOwnContracts; ++k)
            attempt("own contract", [&] { AddContract(*contracts, QStringLiteral("W%1-%2").arg(n).arg(k), 20000); });
        for (int k = 0; k < kContested; ++k) {
            // Brings the workers together before each number. No second barrier is needed, since
            // nothing is read beforehand that a late write could make stale.
            sync.arrive_and_wait();
            attempt("contested number", [&] { AddContract(*contracts, QStringLiteral("SAME-%1").arg(k), 30000); });
        }
        // All eight try to pay the whole debt they read. One may succeed; a second would take the
        // contract beyond its debt.
        for (const int id : repaid_) {
            race("full repayment", id, [&](const TContractStamp& seen, const TwoSums& debt) {
                auto rec = operation(id, debt.Base(), debt.Perc());
                // Payment and closing share one check against the stamp from the read, so a loser
                // must leave behind neither an operation nor a closed contract.
                contracts->WriteChecked(id, seen, [&] {
                    ops->Add(rec.get());
                    contracts->CloseContract(id, kToday);
                });
            });
        }
        // Each round reads the contract afresh, so the winner of one round does not block the
        // next: 4 rounds give 4 stored payments and 28 refusals.
        for (int round = 0; round < kPartialRounds; ++round) {
            race("partial payment", partial_, [&](const TContractStamp& seen, const TwoSums& debt) {
                // Pays all the interest read and 10 000 of the base. A second payment from the
                // same reading would charge that interest twice.
                auto rec = operation(partial_, 10000, debt.Perc());
                contracts->WriteChecked(partial_, seen, [&] { ops->Add(rec.get()); });
            });
        }
        // The debt read is not needed for a sale, only the stamp. The price differs per worker, 60
        // 000 to 60 007, so the stored row tells who sold it.
        for (const int id : sold_) {
            race("sale", id, [&](const TContractStamp& seen, const TwoSums&) {
                TSaleInfo sale(db.get());
                auto set = [&sale](const char* c, const QVariant& v) { sale.TDBRecord::SetValue(QLatin1String(c), v); };
                set("CONTRACT_ID", id);
                set("AGENT_ID", agentId);
                set("SALE_SUM", qlonglong(60000 + n));
                set("SALE_PERC1", 5);
                set("SALE_PERC2", 2);
                set("SALE_INFO", QStringLiteral("место %1").arg(n));
                // The sale record and the change of the contract's state go through the same stamp
                // check, as with the repayment.
                contracts->WriteChecked(id, seen, [&] {
                    sales->Add(&sale);
                    contracts->SellContract(id, kToday);
                });
            });
        }
        // Name and address are the same for all workers within a round, while the number in the
        // name makes each round a new client.
        for (int k = 0; k < kClients; ++k) {
            sync.arrive_and_wait();
            attempt("same client", [&] {
                TClientInfo client;
                client.SetDatabase(db.get());
                client.SetValue(QStringLiteral("CLIENT_ID"), 0);
                client.SetValue(QStringLiteral("CLIENT_NAME"), QStringLiteral("Новый клиент %1").arg(k));
                client.SetValue(QStringLiteral("CLIENT_ADDRESS"), QStringLiteral("Общий адрес"));
                client.Insert();
            });
        }
        // The lists were given the raw connection pointer, so they are released before the
        // connection. All of it happens in the thread that opened them.
        ops.reset();
        sales.reset();
        contracts.reset();
        db.reset();
        return out;
    }

    // Runs on the admin connection; the test calls it only after the workers' results have been
    // collected.
    int Count(const QString& sql, const QVariantList& binds = {}) { return s_->Db().Scalar(sql, binds).toInt(); }

    std::unique_ptr<test::TTestDatabase> s_;
    QString agent_;
    QString master_;
    QString agentName_;
    std::vector<int> repaid_;
    int partial_ = 0;
    std::vector<int> sold_;
};

TEST_F(ConcurrencyTest, EightWorkstationsLoseNothingAndEveryLoserIsToldSo)
{
    // Declared before the futures, so it is destroyed after them. A future from std::async waits
    // for its thread when destroyed, so no worker can outlive the barrier it refers to.
    std::barrier<> sync(kWorkers);
    std::vector<std::future<std::vector<TOutcome>>> futures;
    const auto start = std::chrono::steady_clock::now();
    // The async policy is required: a deferred worker would run only inside get(), and the first
    // would wait at the barrier for seven that had not started. The number is captured by value
    // because the loop changes it.
    for (int n = 0; n < kWorkers; ++n)
        futures.push_back(std::async(std::launch::async, [this, n, &sync] { return Workstation(n, sync); }));
    std::map<QString, std::array<int, 3>> tally; // kind -> attempted, stored, refused
    std::map<QString, int> reasons;              // refusal text -> how often
    QStringList unexpected;
    for (auto& f : futures) {
        // The limit applies to each future in turn, not to the whole run.
        ASSERT_EQ(f.wait_for(std::chrono::minutes(3)), std::future_status::ready) << "a workstation hangs";
        for (const TOutcome& o : f.get()) {
            // A kind seen for the first time starts with three zeros.
            auto& t = tally[QString::fromUtf8(o.kind)];
            ++t[0];
            t[1] += o.stored ? 1 : 0;
            t[2] += o.refusal.isEmpty() ? 0 : 1;
            // Grouped by the text before the first colon, so refusals that differ only in the
            // details after it are counted together.
            if (!o.refusal.isEmpty())
                ++reasons[o.refusal.section(QLatin1Char(':'), 0, 0)];
            if (!o.unexpected.isEmpty())
                unexpected << QString::fromUtf8(o.kind) + QStringLiteral(": ") + o.unexpected;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(QLatin1Char('\n')).toStdString();

    // In a good run each worker makes 3 + 3 + 3 + 4 + 3 + 3 = 19 attempts, 152 in all. Of these 24
    // + 3 + 3 + 4 + 3 + 3 = 40 are stored and the other 112 refused.
    int attempted = 0, stored = 0, refused = 0;
    for (const auto& [kind, t] : tally) {
        std::printf("%-18s attempted %3d stored %3d refused %3d\n", kind.toUtf8().constData(), t[0], t[1], t[2]);
        attempted += t[0];
        stored += t[1];
        refused += t[2];
        // Also fails for a worker that never connected, whose attempts are neither stored nor
        // refused.
        EXPECT_EQ(t[1] + t[2], t[0]) << kind.toStdString() << ": every attempt stored or clearly refused";
    }
    std::printf("all                attempted %3d stored %3d refused %3d in %.1f s\n", attempted, stored, refused,
                seconds);
    for (const auto& [reason, n] : reasons)
        std::printf("%4d x %s\n", n, reason.toUtf8().constData());

    // One winner for each race, everything of its own stored.
    const std::map<QString, int> expectedStored = {
        {QStringLiteral("own contract"), kWorkers * kOwnContracts},
        {QStringLiteral("contested number"), kContested},
        {QStringLiteral("full repayment"), kRepaid},
        {QStringLiteral("partial payment"), kPartialRounds},
        {QStringLiteral("sale"), kSold},
        {QStringLiteral("same client"), kClients},
    };
    // A kind that was never recorded reads as zero here and fails the comparison.
    for (const auto& [kind, n] : expectedStored)
        EXPECT_EQ(tally[kind][1], n) << kind.toStdString();

    // The database agrees.
    TDatabase& db = s_->Db();
    // Of the numbers used in this test only the workers' own begin with W.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from CONTRACTS where CONTRACT_NUM starting with 'W'")),
              kWorkers * kOwnContracts);
    // The whole prefix is needed: S alone would also count the S- contracts made for the sales.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from CONTRACTS where CONTRACT_NUM starting with 'SAME-'")),
              kContested);
    EXPECT_EQ(Count(QStringLiteral(
                  "select count(*) from (select CONTRACT_NUM from CONTRACTS group by 1 having count(*) > 1)")),
              0);
    // A refused contract must not leave its CONTRACTS row behind without the matching deposit.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from CONTRACTS C where not exists "
                                   "(select 1 from DEPOSITS D where D.CONTRACT_ID = C.CONTRACT_ID)")),
              0);
    TContracts list(&db);
    for (const int id : repaid_) {
        // One operation per contract shows that the losers' payments were not kept.
        EXPECT_EQ(Count(QStringLiteral("select count(*) from OPERATIONS where DEPOSIT_ID = ?"), {id}), 1);
        // State 1 is what CloseContract leaves; a sold contract is expected to have 2 below.
        EXPECT_EQ(Count(QStringLiteral("select CONTRACT_STATE from CONTRACTS where CONTRACT_ID = ?"), {id}), 1);
        EXPECT_EQ(list.GetDebt(kToday, id), TwoSums(0, 0)) << "repaid beyond its debt";
    }
    EXPECT_EQ(Count(QStringLiteral("select count(*) from OPERATIONS where DEPOSIT_ID = ?"), {partial_}),
              kPartialRounds);
    const TwoSums left = list.GetDebt(kToday, partial_);
    // 1 000 000 less four payments of 10 000 leaves 960 000. A lost payment would leave more, a
    // doubled one less.
    EXPECT_EQ(left.Base(), 1000000 - kPartialRounds * 10000);
    // Must not be negative, which would mean that the same interest was paid more than once.
    EXPECT_GE(left.Perc(), 0);
    for (const int id : sold_) {
        EXPECT_EQ(Count(QStringLiteral("select count(*) from SALES where CONTRACT_ID = ?"), {id}), 1);
        EXPECT_EQ(Count(QStringLiteral("select CONTRACT_STATE from CONTRACTS where CONTRACT_ID = ?"), {id}), 2);
    }
    // The client made in SetUp has a different address, so this counts just the workers' clients,
    // one for each of the three names.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from CLIENTS where CLIENT_ADDRESS = 'Общий адрес'")), kClients);
}

} // namespace

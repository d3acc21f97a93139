/*
 * Prints the debts of one variant's contracts on a given day, one tab-separated line each,
 * computed by several threads. RunDebts checks the arguments and hands over to TParallelDebts.
 * There the calling thread finds the span of ids and starts the workers; each takes the next
 * range, computes its text and leaves it in a shared map, from which the calling thread prints in
 * order. One mutex guards the map, the range counter and the stop and failure state. A worker's
 * exception is rethrown in the calling thread once the workers are joined.
 */
#include "DebtsCommand.h"

#include "data/Database.h"
#include "data/Errors.h"
#include "data/Schema.h"
#include "domain/Contracts.h"
#include "domain/PenaltyContracts.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zalogar::admin {

namespace {

// Carries a usage message inside RunDebts, which catches it and returns 2. It is not an Exception,
// so it cannot be mistaken for a failure that returns 1.
struct TUsageError
{
    QString text;
};

QString FirstLine(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось открыть файл пароля \"%1\"").arg(path));
    return QString::fromUtf8(f.readLine()).trimmed();
}

QString StdinLine()
{
    QTextStream in(stdin);
    return in.readLine().trimmed();
}

// The list is given a plain pointer to db, so db must outlive it; callers declare db first, which
// makes it the later one to be destroyed.
std::unique_ptr<TContracts> MakeList(TDatabase& db, bool penalty)
{
    if (penalty)
        return std::make_unique<TPenaltyContracts>(&db);
    return std::make_unique<TContracts>(&db);
}

// The debts of every contract, in CONTRACT_ID order, over ranges of ids: each worker has an
// attachment of its own and reads and replays one range at a time, so memory follows the range,
// not the database, and the engine's reads run side by side. Ranges are printed in order as
// soon as they and all before them are done.
class TParallelDebts
{
public:
    TParallelDebts(QString path, TAdminCredentials admin, bool penalty, QDate date, int workers)
        : path_(std::move(path)), admin_(std::move(admin)), penalty_(penalty), date_(date), workers_(workers)
    {
    }

    void Run(QTextStream& out)
    {
        {
            // This connection serves only the id query and is gone at the end of the block, before
            // the workers open theirs.
            TDatabase db;
            TSchema::ConnectAdmin(db, path_, admin_);
            const std::unique_ptr<TContracts> list = MakeList(db, penalty_);
            QSqlQuery q = db.Exec(QStringLiteral("select min(CONTRACT_ID), max(CONTRACT_ID) from ") +
                                  list->ContractsTable());
            // On an empty table min and max are null; first_ and last_ then keep 0 and -1, and the
            // test below ends the run with no output.
            if (q.next() && !q.value(0).isNull()) {
                first_ = q.value(0).toLongLong();
                last_ = q.value(1).toLongLong();
            }
            q.finish();
        }
        if (last_ < first_)
            return;
        // Counts ranges over the span of ids, gaps included. Ids 10 to 5000 give 4990 / 4096 + 1 =
        // 2 ranges, starting at 10 and 4106.
        ranges_ = (last_ - first_) / kRange + 1;
        std::vector<std::thread> threads;
        // No more threads than ranges, so a small table does not open connections that would find
        // nothing to do.
        const int n = static_cast<int>(std::min<qint64>(workers_, ranges_));
        for (int i = 0; i < n; ++i)
            threads.emplace_back([this] { Work(); });
        qint64 printed = 0;
        {
            std::unique_lock lock(mutex_);
            while (printed < ranges_ && !failure_) {
                // Waits for the next range in print order; later ranges that finish first just
                // stay in the map.
                changed_.wait(lock, [&] { return failure_ || done_.count(printed) > 0; });
                while (!failure_ && done_.count(printed) > 0) {
                    const QString text = std::move(done_[printed]);
                    done_.erase(printed++);
                    // Writing happens without the lock, so workers can store results meanwhile.
                    // The notice goes to workers that were waiting for the map to shrink.
                    lock.unlock();
                    changed_.notify_all();
                    out << text;
                    lock.lock();
                }
            }
            if (failure_)
                stop_ = true;
        }
        changed_.notify_all();
        // Joined with the lock released, because a worker needs the mutex to see stop_ and leave.
        for (std::thread& t : threads)
            t.join();
        // Ranges printed before the failure stay printed. With the workers joined, failure_ can be
        // read without the lock.
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
    static constexpr qint64 kRange = 4096;

    void Work()
    {
        // An exception leaving a thread's function would end the process, so whatever is thrown
        // here is stored for Run to rethrow.
        try {
            TDatabase db;
            TSchema::ConnectAdmin(db, path_, admin_);
            const std::unique_ptr<TContracts> list = MakeList(db, penalty_);
            const calc::Calculator& calculator = list->Calculator();
            const calc::Day day = calc::DayFromJulianDay(date_.toJulianDay());
            const QChar tab = QLatin1Char('\t');
            for (;;) {
                qint64 range;
                {
                    // With 4 workers a new range is taken only while fewer than 8 finished ones
                    // are waiting. This cannot block for good: ranges are taken in order, so the
                    // one the printer needs is already done or in some worker's hands.
                    std::unique_lock lock(mutex_);
                    // Stay at most a few ranges ahead of the printer.
                    changed_.wait(lock, [&] { return stop_ || next_ >= ranges_ || done_.size() < 2u * workers_; });
                    if (stop_ || next_ >= ranges_)
                        return;
                    // Taken under the lock, so no two workers get the same range.
                    range = next_++;
                }
                // Both ends are inclusive, hence the - 1 below: range 1 with first_ = 10 covers
                // 4106 to 8201.
                const qint64 lo = first_ + range * kRange;
                QString text;
                list->ForEachContractIn(
                    lo, lo + kRange - 1, date_,
                    [&](int id, const calc::ContractTerms& terms, std::span<const calc::Operation> ops) {
                        const TwoSums debt = list->Calculate(
                            id, [&] { return calculator.GetDebt(terms, ops, day, nullptr); });
                        text += QString::number(id) + tab + QString::number(debt.Base()) + tab +
                                QString::number(debt.Perc());
                        // The second variant has a fourth column, so the number of columns depends
                        // on the variant.
                        if (penalty_)
                            text += tab + QString::number(debt.Penalty());
                        text += QLatin1Char('\n');
                    });
                {
                    std::lock_guard lock(mutex_);
                    done_[range] = std::move(text);
                }
                changed_.notify_all();
            }
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                // The first failure is kept and later ones are dropped. Other workers finish their
                // current range before they notice stop_.
                if (!failure_)
                    failure_ = std::current_exception();
                stop_ = true;
            }
            changed_.notify_all();
        }
    }

    const QString path_;
    const TAdminCredentials admin_;
    const bool penalty_;
    const QDate date_;
    const int workers_;
    // Set before the threads start and only read afterwards, so workers use these three without
    // the lock. last_ below first_ means no contracts.
    qint64 first_ = 0;
    qint64 last_ = -1;
    qint64 ranges_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    // This and the fields below are shared between threads and are touched under mutex_ while
    // workers run.
    qint64 next_ = 0;
    bool stop_ = false;
    std::exception_ptr failure_;
    std::map<qint64, QString> done_;
};

} // namespace

QString DebtsHelpText()
{
    return QStringLiteral("  zalogar2-admin debts ПУТЬ --date ДД.ММ.ГГГГ [--variant 1|2] [--user АДМИН]\n"
                          "                 [--password-file ФАЙЛ]\n"
                          "      Долги всех договоров варианта на конец дня: CONTRACT_ID, основной долг,\n"
                          "      долг по процентам (и по штрафу во втором варианте) в сотых, через табуляцию,\n"
                          "      по возрастанию CONTRACT_ID.\n");
}

int RunDebts(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QString path;
    QString dateText;
    QString variant = QStringLiteral("1");
    TAdminCredentials admin;
    QString passwordFile;
    try {
        for (int i = 0; i < args.size(); ++i) {
            const QString& arg = args[i];
            // Moves the loop's index past the value. A value is accepted only as the next
            // argument, and a repeated option keeps its last value.
            auto value = [&]() {
                if (i + 1 >= args.size())
                    throw TUsageError{QStringLiteral("После %1 нужно значение").arg(arg)};
                return args[++i];
            };
            if (arg == QLatin1String("--date"))
                dateText = value();
            else if (arg == QLatin1String("--variant"))
                variant = value();
            else if (arg == QLatin1String("--user"))
                admin.user = value();
            else if (arg == QLatin1String("--password-file"))
                passwordFile = value();
            else if (arg.startsWith(QLatin1String("--")))
                throw TUsageError{QStringLiteral("Неизвестный параметр %1").arg(arg)};
            else if (path.isEmpty())
                path = arg;
            else
                throw TUsageError{QStringLiteral("Лишний параметр \"%1\"").arg(arg)};
        }
        if (path.isEmpty())
            throw TUsageError{QStringLiteral("debts: не указан путь к базе данных")};
        if (dateText.isEmpty())
            throw TUsageError{QStringLiteral("debts: не указана дата (--date ДД.ММ.ГГГГ)")};
        if (variant != QLatin1String("1") && variant != QLatin1String("2"))
            throw TUsageError{QStringLiteral("--variant: 1 или 2, а не \"%1\"").arg(variant)};
    } catch (const TUsageError& e) {
        err << QStringLiteral("Ошибка: ") << e.text << "\n" << QStringLiteral("Справка: zalogar2-admin --help\n");
        return 2;
    }
    // The text must match the pattern and name a real day, so 31.02.2024 is refused.
    const QDate date = QDate::fromString(dateText, QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid()) {
        err << QStringLiteral("Ошибка: --date: дата вида ДД.ММ.ГГГГ, а не \"%1\"\n").arg(dateText);
        return 2;
    }

    try {
        if (TDatabase::IsLocalPath(path) && !QFileInfo::exists(path))
            throw Exception(QStringLiteral("Файл базы данных \"%1\" не найден").arg(path));
        if (!TDatabase::IsLocalPath(path))
            admin.password = passwordFile.isEmpty() ? StdinLine() : FirstLine(passwordFile);
        // Between 1 and 4 workers: 16 hardware threads give 4, 2 give 2. Each worker costs a
        // database connection.
        const int workers = std::max(1, std::min(4, QThread::idealThreadCount()));
        TParallelDebts(path, admin, variant == QLatin1String("2"), date, workers).Run(out);
        out.flush();
        return 0;
    } catch (const Exception& e) {
        err << QStringLiteral("Ошибка: ") << e.Message() << "\n";
        return 1;
    }
}

} // namespace zalogar::admin

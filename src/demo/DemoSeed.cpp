/*
 * Fills a database without contracts with invented places, agents, clients and contracts and
 * returns how many rows of each kind it made. The choices are drawn from one seeded generator,
 * while the interest and penalty of each operation come from the calculator, which THistory runs
 * over the operations booked so far. Ids are reserved from the database's generators before the
 * rows that carry them are handed to one bulk writer. The commit comes after the last contract,
 * then the index statistics, and last the forced writes that TLoadWrites may have switched off.
 */
#include "demo/DemoSeed.h"

#include "data/BulkWriter.h"
#include "data/Database.h"
#include "data/Errors.h"
#include "data/FirebirdDialect.h"
#include "domain/calc/Calculator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <fcntl.h>
#include <ibase.h>
#include <unistd.h>

namespace zalogar {

namespace {

// Handed to Z_INFO, whose result ends the text of the exceptions raised here.
const char* const kModule = "DemoSeed";

// mt19937's sequence is fixed by the standard; the distributions are not, so draw by hand.
class TRandom
{
public:
    explicit TRandom(unsigned seed) : gen_(seed) {}
    // Both ends are included and hi must not be below lo. Range(24, 34) has 11 possible values, so
    // a raw draw of 1000 leaves the remainder 10 and gives 34. One call takes one raw draw, even
    // when lo equals hi.
    int Range(int lo, int hi) { return lo + static_cast<int>(gen_() % static_cast<std::uint32_t>(hi - lo + 1)); }
    // 0 never succeeds and 100 always does, since the draw lies in 0..99. A draw is used up in
    // either case.
    bool Chance(int percent) { return Range(0, 99) < percent; }
    // The length comes from the array's type, so a list can grow without any other change. Entries
    // are equally likely, which makes repeating an entry the way to give it more weight. The
    // result refers to the array's own element.
    template <typename T, std::size_t N>
    const T& Pick(const T (&items)[N])
    {
        return items[Range(0, N - 1)];
    }

private:
    std::mt19937 gen_;
};

// Both forms of one name, so that a single draw settles the name and the client's sex, drawn
// before it, only selects the form. Surname and patronymic therefore agree with the given name.
struct TNamePair
{
    const char* male;
    const char* female;
};

const TNamePair kSurnames[] = {
    {"Иванов", "Иванова"},           {"Петров", "Петрова"},
    {"Сидоров", "Сидорова"},         {"Смирнов", "Смирнова"},
    {"Кузнецов", "Кузнецова"},       {"Попов", "Попова"},
    {"Васильев", "Васильева"},       {"Соколов", "Соколова"},
    {"Михайлов", "Михайлова"},       {"Новиков", "Новикова"},
    {"Фёдоров", "Фёдорова"},         {"Морозов", "Морозова"},
    {"Волков", "Волкова"},           {"Алексеев", "Алексеева"},
    {"Лебедев", "Лебедева"},         {"Семёнов", "Семёнова"},
    {"Егоров", "Егорова"},           {"Павлов", "Павлова"},
    {"Козлов", "Козлова"},           {"Степанов", "Степанова"},
    {"Николаев", "Николаева"},       {"Орлов", "Орлова"},
    {"Андреев", "Андреева"},         {"Макаров", "Макарова"},
    {"Никитин", "Никитина"},         {"Захаров", "Захарова"},
    {"Зайцев", "Зайцева"},           {"Соловьёв", "Соловьёва"},
    {"Борисов", "Борисова"},         {"Яковлев", "Яковлева"},
    {"Григорьев", "Григорьева"},     {"Романов", "Романова"},
    {"Воробьёв", "Воробьёва"},       {"Сергеев", "Сергеева"},
    {"Кузьмин", "Кузьмина"},         {"Фролов", "Фролова"},
    {"Александров", "Александрова"}, {"Дмитриев", "Дмитриева"},
    {"Королёв", "Королёва"},         {"Гусев", "Гусева"},
    {"Киселёв", "Киселёва"},         {"Ильин", "Ильина"},
    {"Максимов", "Максимова"},       {"Поляков", "Полякова"},
    {"Сорокин", "Сорокина"},         {"Виноградов", "Виноградова"},
    {"Ковалёв", "Ковалёва"},         {"Белов", "Белова"},
    {"Медведев", "Медведева"},       {"Антонов", "Антонова"},
    {"Тарасов", "Тарасова"},         {"Жуков", "Жукова"},
    {"Баранов", "Баранова"},         {"Филиппов", "Филиппова"},
    {"Комаров", "Комарова"},         {"Давыдов", "Давыдова"},
    {"Беляев", "Беляева"},           {"Герасимов", "Герасимова"},
    {"Богданов", "Богданова"},       {"Осипов", "Осипова"},
};
const char* const kMaleNames[] = {"Александр",  "Сергей",  "Дмитрий",  "Андрей",  "Алексей", "Иван",
                                  "Михаил",     "Николай", "Владимир", "Евгений", "Павел",   "Юрий",
                                  "Олег",       "Виктор",  "Игорь",    "Максим",  "Роман",   "Артём",
                                  "Константин", "Борис",   "Григорий", "Степан",  "Фёдор",   "Василий"};
const char* const kFemaleNames[] = {"Елена",  "Ольга",   "Наталья",   "Татьяна", "Ирина",  "Светлана",
                                    "Анна",   "Мария",   "Екатерина", "Юлия",    "Галина", "Людмила",
                                    "Марина", "Надежда", "Валентина", "Вера",    "Дарья",  "Ксения",
                                    "Любовь", "Алла",    "Зоя",       "Нина",    "Лариса", "Жанна"};
const TNamePair kPatronymics[] = {
    {"Александрович", "Александровна"}, {"Сергеевич", "Сергеевна"},   {"Дмитриевич", "Дмитриевна"},
    {"Андреевич", "Андреевна"},         {"Алексеевич", "Алексеевна"}, {"Иванович", "Ивановна"},
    {"Михайлович", "Михайловна"},       {"Николаевич", "Николаевна"}, {"Владимирович", "Владимировна"},
    {"Евгеньевич", "Евгеньевна"},       {"Павлович", "Павловна"},     {"Юрьевич", "Юрьевна"},
    {"Олегович", "Олеговна"},           {"Викторович", "Викторовна"}, {"Игоревич", "Игоревна"},
    {"Петрович", "Петровна"},           {"Борисович", "Борисовна"},   {"Григорьевич", "Григорьевна"},
    {"Васильевич", "Васильевна"},       {"Фёдорович", "Фёдоровна"},
};
// Repeats are weights: the first city stands three times among eight entries, so about 37 in 100
// addresses get it.
const char* const kCities[] = {"г. Тверь",    "г. Тверь", "г. Тверь",    "г. Торжок",
                               "г. Конаково", "г. Кимры", "пос. Эммаус", "г. Ржев"};
const char* const kStreets[] = {
    "ул. Ленина",     "ул. Советская", "пр-т Победы",        "ул. Гагарина",    "ул. Мира",        "ул. Пушкина",
    "ул. Лермонтова", "Московское ш.", "ул. Садовая",        "ул. Школьная",    "ул. Центральная", "наб. Волги",
    "ул. Горького",   "ул. Кирова",    "ул. Чехова",         "пер. Трудовой",   "ул. Новая",       "ул. Молодёжная",
    "б-р Цанова",     "ул. Вагжанова", "ул. Маршала Конева", "Смоленский пер.", "ул. Склизкова",   "ул. Озёрная"};
// What a pledge is decides where it is kept: valuables in the safes and the vault, electronics on
// the shelves of the store room or in the shop window, tools in the tool store.
enum class TKind { Valuables, Electronics, Tools };
// The name is stored as the deposit's subject; the kind is not stored and only selects the list of
// places.
struct TSubjectSeed
{
    const char* name;
    TKind kind;
};
// Each entry is equally likely, so the mix of kinds follows from the counts: 11 valuables, 10
// electronics and 3 tools among 24, which sends one pledge in eight to the tool store.
const TSubjectSeed kSubjects[] = {
    {"Кольцо золотое 585 пробы", TKind::Valuables},
    {"Цепь золотая 585 пробы", TKind::Valuables},
    {"Серьги золотые с фианитами", TKind::Valuables},
    {"Браслет золотой 585 пробы", TKind::Valuables},
    {"Кулон золотой", TKind::Valuables},
    {"Обручальное кольцо 583 пробы", TKind::Valuables},
    {"Часы наручные «Ракета»", TKind::Valuables},
    {"Часы Casio Edifice", TKind::Valuables},
    {"Смартфон Samsung Galaxy A52", TKind::Electronics},
    {"Смартфон Xiaomi Redmi Note 11", TKind::Electronics},
    {"Смартфон Apple iPhone 11", TKind::Electronics},
    {"Ноутбук Lenovo IdeaPad 3", TKind::Electronics},
    {"Ноутбук HP 250 G8", TKind::Electronics},
    {"Планшет Huawei MatePad", TKind::Electronics},
    {"Телевизор LG 43\"", TKind::Electronics},
    {"Фотоаппарат Canon EOS 2000D", TKind::Electronics},
    {"Перфоратор Bosch GBH 2-26", TKind::Tools},
    {"Шуруповёрт Makita", TKind::Tools},
    {"Бензопила Stihl MS 180", TKind::Tools},
    {"Игровая приставка Sony PlayStation 4", TKind::Electronics},
    {"Гитара акустическая Yamaha", TKind::Electronics},
    {"Столовое серебро, 6 ложек", TKind::Valuables},
    {"Монета серебряная «Георгий Победоносец»", TKind::Valuables},
    {"Печатка золотая мужская", TKind::Valuables},
};
// Six of the eleven entries are empty, so more than half of the payments carry no note; TextOrNull
// turns an empty entry into a NULL.
const char* const kOpNotes[] = {
    "", "", "", "", "", "", "Оплата наличными", "Продление", "Оплата за месяц", "Частичное погашение", "Доплата"};
// Seven of the twelve are empty, to the same effect as in kOpNotes.
const char* const kContractNotes[] = {"",
                                      "",
                                      "",
                                      "",
                                      "",
                                      "",
                                      "",
                                      "Постоянный клиент",
                                      "Паспорт сверен",
                                      "Со слов клиента: выкупит в срок",
                                      "Повреждена застёжка",
                                      "Без коробки и документов"};
// The order matters: the index lists below point into this array by position, and the ids
// collected in Run follow the same order. A place inserted in the middle would shift the pledges
// into other places unless those lists are renumbered.
const char* const kPlaces[] = {
    "Сейф №1", "Сейф №2", "Сейф №3", "Склад техники", "Витрина", "Хранилище ювелирных изделий", "Склад инструмента"};
// Indexes into kPlaces for each kind of pledge.
const int kValuablesPlaces[] = {0, 1, 2, 5};
// Index 3 stands three times, so three in four of these pledges go to the store room and one in
// four to the shop window.
const int kElectronicsPlaces[] = {3, 3, 3, 4};
const int kToolsPlaces[] = {6};

// Logins must be written in upper case and plain Latin letters: they are compared with
// UPPER(AGENT_LOGIN) and read as Latin-1, while names are UTF-8. A login in lower case would not
// be recognised as already present. A group other than 0 also changes the roles granted.
struct TAgentSeed
{
    const char* name;
    const char* login;
    int group;
};
const TAgentSeed kAgents[] = {
    {"Петрова Анна Сергеевна", "APETROVA", 0},      {"Козлов Игорь Викторович", "IKOZLOV", 0},
    {"Смирнова Ольга Павловна", "OSMIRNOVA", 0},    {"Фролов Денис Андреевич", "DFROLOV", 0},
    {"Егорова Марина Юрьевна", "MEGOROVA", 0},      {"Белов Артём Олегович", "ABELOV", 0},
    {"Кузнецова Дарья Игоревна", "DKUZNETSOVA", 0}, {"Орлов Сергей Николаевич", "SORLOV", 1},
    {"Никитина Галина Петровна", "GNIKITINA", 1},
};

// An empty text becomes a NULL that still has the string type, so that the column holds no value
// instead of an empty text. The pointer itself must not be null, as its first character is read.
QVariant TextOrNull(const char* s)
{
    return *s ? QVariant(QString::fromUtf8(s)) : QVariant(QMetaType(QMetaType::QString));
}

// A local database takes the load with its page writes left to the system, as a restore takes
// it, and gets its forced writes back at the end with its file flushed to the disk. With forced
// writes every page the cache gives up during the load is written and waited for, more than
// half of the loading time. A server's database, a user who may not change the mode and a
// database without forced writes are left as they are.
class TLoadWrites
{
public:
    // Does nothing unless the database is local and its forced writes are on, so the end of the
    // load never switches on a mode that was off before. The mode is asked for through the
    // connection that is already open.
    explicit TLoadWrites(TDatabase& db) : db_(db)
    {
        if (!db.IsLocal())
            return;
        if (db.Scalar(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")).toInt() != 1)
            return;
        // A refusal is no error here: switched_ stays false, the load runs with forced writes on,
        // and there is nothing to put back.
        switched_ = SetForcedWrites(false).isEmpty();
    }
    // Restore's message is dropped, because an exception leaving a destructor while another one is
    // on its way would end the program. After Finish this does nothing.
    ~TLoadWrites()
    {
        if (switched_)
            Restore(); // the load failed: the mode comes back whatever else went wrong
    }
    // A copy would carry switched_ along and restore the mode a second time, perhaps while the
    // load is still running.
    TLoadWrites(const TLoadWrites&) = delete;
    TLoadWrites& operator=(const TLoadWrites&) = delete;

    // Forced writes on again and the file on the disk; raises when either fails.
    void Finish()
    {
        if (!switched_)
            return;
        // Cleared before the attempt, so that the exception raised below does not make the
        // destructor try the same again.
        switched_ = false;
        const QString failure = Restore();
        if (!failure.isEmpty())
            throw Exception(failure + Z_INFO(kModule));
    }

private:
    // Empty when done, else what failed.
    QString SetForcedWrites(bool on)
    {
        // The parameter block is one version byte followed by entries of tag, length and value.
        // The length is a single byte, so a longer value is cut to 255 bytes to keep the two in
        // step. Without a user and a password the block is four bytes: the version, the
        // force-write tag, the length 1 and the mode.
        QByteArray dpb;
        dpb.append(static_cast<char>(isc_dpb_version1));
        auto add = [&](char tag, const QByteArray& value) {
            dpb.append(tag);
            dpb.append(static_cast<char>(qMin<qsizetype>(value.size(), 255)));
            dpb.append(value.left(255));
        };
        const QString user = db_.ParamValue(QStringLiteral("user_name"));
        if (!user.isEmpty())
            add(isc_dpb_user_name, TFirebirdDialect::ConnectUserName(user).toUtf8());
        const QString password = db_.ParamValue(QStringLiteral("password"));
        if (!password.isEmpty())
            add(isc_dpb_password, password.toUtf8());
        // The value is the byte 1 or 0, not the digit as a character.
        add(isc_dpb_force_write, QByteArray(1, on ? 1 : 0));
        const QByteArray path = db_.DatabaseName().toUtf8();
        // Attaching with the force-write parameter is what changes the mode, and the mode stays
        // with the database after the detach. The attachment has no other use and is closed at
        // once. A non-zero result means failure.
        ISC_STATUS_ARRAY status{};
        isc_db_handle handle = 0;
        if (isc_attach_database(status, static_cast<short>(path.size()), path.constData(), &handle,
                                static_cast<short>(dpb.size()), dpb.constData())) {
            // The detach overwrites the status vector, which does no harm because the message
            // below is built without it.
            if (handle)
                isc_detach_database(status, &handle);
            return QStringLiteral("Не удалось %1 синхронную запись базы данных \"%2\"")
                .arg(on ? QStringLiteral("вернуть") : QStringLiteral("отключить"), db_.DatabaseName());
        }
        isc_detach_database(status, &handle);
        return {};
    }

    // Both steps are tried even if the first one fails, since the file should reach the disk in
    // either case. When both fail, the message about the disk replaces the one about the mode.
    QString Restore()
    {
        QString failure = SetForcedWrites(true);
        // What the system still holds goes to the disk now.
        const int fd = ::open(QFile::encodeName(db_.DatabaseName()).constData(), O_RDONLY);
        // The order of the test keeps fsync away from a descriptor that was not opened. Opening
        // for reading is enough, because fsync is asked to write out the file and not just what
        // this descriptor wrote.
        if (fd < 0 || ::fsync(fd) != 0)
            failure = QStringLiteral("Не удалось записать на диск базу данных \"%1\"").arg(db_.DatabaseName());
        if (fd >= 0)
            ::close(fd);
        return failure;
    }

    TDatabase& db_;
    // True only from a successful switch-off until Finish or the destructor takes over the
    // restoring.
    bool switched_ = false;
};

// Returns the first id of the block; the caller counts up from it and must not take more than
// count. With the generator at 100 and a count of 7 the call moves it to 107 and returns 101.
// Firebird does not roll generators back, so a failed load leaves a gap in the numbers.
qint64 Reserve(TDatabase& db, const QString& generator, int count)
{
    // GEN_ID(g, n) moves the generator by n and returns its new value: the block is last-n+1..last.
    return db.Scalar(TFirebirdDialect::ReserveGeneratorSql(generator, count)).toLongLong() - count + 1;
}

// The Julian day number is the common ground of QDate and the calculator's day type.
calc::Day DayOf(const QDate& d)
{
    return calc::DayFromJulianDay(d.toJulianDay());
}

// One contract's operations as they are booked, each figure taken from the calculation.
class THistory
{
public:
    // A positive sum repays the loan and a negative one increases it; perc and penalty are the
    // interest and the penalty paid with it. The note travels only in this form, as the calculator
    // has no use for it.
    struct TOp
    {
        QDate date;
        qint64 sum = 0;
        qint64 perc = 0;
        qint64 penalty = 0;
        QVariant info;
    };

    // The calculator is kept by reference and must outlive the history. A contract without a daily
    // penalty passes 0 as its last rate.
    THistory(const calc::Calculator& calculator, const QDate& start, qint64 loan, int perc, int penaltyPerc)
        : calc_(calculator), terms_{DayOf(start), loan, perc, penaltyPerc}
    {
    }

    const std::vector<TOp>& Ops() const { return ops_; }
    // The part of the loan still open: the original sum less all booked sums, so an increase
    // raises it.
    qint64 Base() const { return base_; }

    // Books a repayment (an increase when negative) of the loan alone.
    void Book(const QDate& day, qint64 sum, const QVariant& info)
    {
        // Interest is left at 0 here even if the new base changes what the day owes; Settle adds
        // that afterwards.
        Add({day, sum, 0, 0, info});
        base_ -= sum;
    }
    // Takes the index that PayDue returned. The operation lives in two lists and in the running
    // base, and all three must change together, or the next debt would be computed from other
    // figures than those stored.
    void AddPrincipal(std::size_t op, qint64 sum)
    {
        ops_[op].sum += sum;
        calcOps_[op].opSum += sum;
        base_ -= sum;
    }

    // Books the interest (and penalty) owed at the end of the day; returns the operation.
    std::size_t PayDue(const QDate& day, const QVariant& info)
    {
        // The debt is asked for before the new operation is added, so the operation does not count
        // against itself. Its base is ignored: only interest and penalty are paid here. The
        // returned index stays good because operations are never removed.
        const calc::TwoSums due = calc_.GetDebt(terms_, calcOps_, DayOf(day));
        Add({day, 0, due.Perc(), due.Penalty(), info});
        return ops_.size() - 1;
    }

    // After the day's operations are booked, moves what is still owed at the end of the day into
    // the day's last operation, so that no interest or penalty debt is left: an increase makes
    // its whole day bear interest on the new base. Paying it earlier in the day would pay more
    // interest than was owed at that moment. A redemption pays the base too.
    void Settle(const QDate& day, bool redeem)
    {
        // Needs at least one operation, which the callers ensure by calling PayDue first. Only the
        // last one is changed, even when the day has two.
        TOp& op = ops_.back();
        calc::Operation& cop = calcOps_.back();
        // A corrected payment can change what the calculator finds owed, so the debt is asked for
        // again after each correction. The loop ends as soon as nothing is left, and after four
        // rounds at the latest.
        for (int round = 0; round < 4; ++round) {
            const calc::TwoSums left = calc_.GetDebt(terms_, calcOps_, DayOf(day));
            const qint64 base = redeem ? left.Base() : 0;
            if (base == 0 && left.Perc() == 0 && left.Penalty() == 0)
                return;
            op.sum += base;
            // A negative remainder takes back interest paid in excess: 300 paid and -120 left
            // become 180. With -400 left the result is held at 0, so no negative payment is
            // booked.
            op.perc = std::max<qint64>(0, op.perc + left.Perc());
            op.penalty = std::max<qint64>(0, op.penalty + left.Penalty());
            // The calculator reads its own list, so without these copies the next round would see
            // the old payment and correct it twice.
            cop.opSum = op.sum;
            cop.opPercSum = op.perc;
            cop.opPenaltySum = op.penalty;
            base_ -= base;
        }
    }

    // Only asks what the pledge owes on the sale day at the two sale rates; no operation is booked
    // and the base stays as it is.
    calc::TwoSums SaleSettlement(const QDate& day, int rate1, int rate2) const
    {
        return calc_.GetSaleDebt(terms_, calcOps_, DayOf(day), rate1, rate2);
    }

private:
    void Add(TOp op)
    {
        // The one place where the two lists grow, which keeps equal indexes on the same operation.
        // The calculator's operations are numbered from 1 in booking order, so the caller must
        // book by rising date. This entry is made first, before op is moved away.
        calcOps_.push_back({static_cast<int>(calcOps_.size()) + 1, DayOf(op.date), op.sum, op.perc, op.penalty});
        ops_.push_back(std::move(op));
    }

    const calc::Calculator& calc_;
    calc::ContractTerms terms_;
    // Initialised from terms_, which must therefore stay declared above it: members are set up in
    // the order of their declaration, not of the constructor's list.
    qint64 base_ = terms_.depositSum;
    std::vector<TOp> ops_;
    std::vector<calc::Operation> calcOps_;
};

} // namespace

// The checks run before forced writes are touched or a row is made, so a refused call leaves the
// database as it was. Progress may be an empty function.
TDemoSeedResult TDemoSeed::Run(TDatabase& db, const TDemoSeedOptions& o,
                               const std::function<void(const QString&)>& progress)
{
    if (o.contracts < 1)
        throw Exception(QStringLiteral("Число договоров должно быть больше нуля") + Z_INFO(kModule));
    if (!o.endDate.isValid() || o.years < 1)
        throw Exception(QStringLiteral("Неверный период демонстрационных данных") + Z_INFO(kModule));
    // Both contract tables count, because either kind of contract blocks the load. Places, agents
    // and clients do not: a database that holds some is accepted and gets the new ones beside
    // them.
    const int existing = db.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTRACTS")).toInt() +
                         db.Scalar(QStringLiteral("SELECT COUNT(*) FROM PENALTY_CONTRACTS")).toInt();
    if (existing > 0)
        throw Exception(QStringLiteral("В базе уже есть договоры (%1); демонстрационные данные "
                                       "записываются только в базу без договоров")
                            .arg(existing) +
                        Z_INFO(kModule));

    QElapsedTimer timer;
    timer.start();
    TDemoSeedResult r;
    // Everything random below draws from this one sequence, so a draw added or removed anywhere
    // changes what is drawn after it.
    TRandom rnd(o.seed);
    auto say = [&](const QString& s) {
        if (progress)
            progress(s);
    };

    TLoadWrites writes(db); // before the transaction: its rollback comes first
    // Parents first: a batch of rows goes out table by table in this order.
    TBulkWriter w(db);
    // The returned number names the table in later calls of Add. The values of an Add stand in the
    // order of the columns given here, so a new column needs its value at the same position below.
    const int places = w.AddTable(QStringLiteral("PLACES"), {QStringLiteral("PLACE_ID"), QStringLiteral("PLACE_NAME")});
    const int agents = w.AddTable(QStringLiteral("AGENTS"),
                                  {QStringLiteral("AGENT_ID"), QStringLiteral("AGENT_NAME"),
                                   QStringLiteral("AGENT_LOGIN"), QStringLiteral("AGENT_PASSWORD"),
                                   QStringLiteral("GROUP_ID")});
    const int clients = w.AddTable(QStringLiteral("CLIENTS"),
                                   {QStringLiteral("CLIENT_ID"), QStringLiteral("CLIENT_NAME"),
                                    QStringLiteral("CLIENT_ADDRESS"), QStringLiteral("CLIENT_PHONE"),
                                    QStringLiteral("CLIENT_INFO")});
    // Shared by both contract tables, which lets one row of values serve for either.
    const QStringList contractCols{QStringLiteral("CONTRACT_ID"),    QStringLiteral("CLIENT_ID"),
                                   QStringLiteral("AGENT_ID"),       QStringLiteral("CONTRACT_DATE"),
                                   QStringLiteral("CONTRACT_STATE"), QStringLiteral("NOTE"),
                                   QStringLiteral("CONTRACT_CLOSE"), QStringLiteral("CONTRACT_NUM")};
    const int insContract = w.AddTable(QStringLiteral("CONTRACTS"), contractCols);
    const int insPContract = w.AddTable(QStringLiteral("PENALTY_CONTRACTS"), contractCols);
    const QStringList depositCols{QStringLiteral("CONTRACT_ID"),   QStringLiteral("DEPOSIT_SUM"),
                                  QStringLiteral("DEPOSIT_PERC"),  QStringLiteral("DOLLAR_PRICE"),
                                  QStringLiteral("SUBJECT_PRICE"), QStringLiteral("DEPOSIT_SUBJ"),
                                  QStringLiteral("OFF_FLAG"),      QStringLiteral("DEPOSIT_PLACE")};
    const int insDeposit = w.AddTable(QStringLiteral("DEPOSITS"), depositCols);
    // The extra column comes last, and so does penaltyPerc in the row.
    const int insPDeposit = w.AddTable(QStringLiteral("PENALTY_DEPOSITS"),
                                       depositCols + QStringList{QStringLiteral("PENALTY_PERC")});
    // OP_ID 0: the table's trigger numbers the operations.
    const QStringList opCols{QStringLiteral("OP_ID"),     QStringLiteral("AGENT_ID"), QStringLiteral("DEPOSIT_ID"),
                             QStringLiteral("CLIENT_ID"), QStringLiteral("OP_SUM"),   QStringLiteral("OP_PERC_SUM")};
    const int insOp = w.AddTable(QStringLiteral("OPERATIONS"),
                                 opCols + QStringList{QStringLiteral("OP_INFO"), QStringLiteral("OP_DATE")});
    // The penalty sum sits between the common columns and the note, so the two operation tables
    // take differently shaped rows.
    const int insPOp = w.AddTable(
        QStringLiteral("PENALTY_OPERATIONS"),
        opCols + QStringList{QStringLiteral("OP_PENALTY_SUM"), QStringLiteral("OP_INFO"), QStringLiteral("OP_DATE")});
    const int insToSale = w.AddTable(QStringLiteral("TOSALE"),
                                     {QStringLiteral("CONTRACT_ID"), QStringLiteral("AGENT_ID"),
                                      QStringLiteral("TOSALE_SUM"), QStringLiteral("TOSALE_INFO")});
    const int insSale = w.AddTable(QStringLiteral("SALES"),
                                   {QStringLiteral("CONTRACT_ID"), QStringLiteral("AGENT_ID"),
                                    QStringLiteral("SALE_SUM"), QStringLiteral("SALE_PERC1"),
                                    QStringLiteral("SALE_PERC2"), QStringLiteral("SALE_INFO")});

    // Places, agents, clients -----------------------------------------------------------
    std::vector<int> placeIds;
    {
        const int n = static_cast<int>(std::size(kPlaces));
        // The block is as long as kPlaces, and placeIds[i] ends up as the id of kPlaces[i], which
        // the choice of a pledge's place relies on.
        qint64 id = Reserve(db, QStringLiteral("GEN_PLACES_ID"), n);
        for (const char* p : kPlaces) {
            w.Add(places, {id, QString::fromUtf8(p)});
            placeIds.push_back(static_cast<int>(id++));
        }
        r.places = n;
    }

    std::vector<int> agentIds;
    {
        // Agents already in the database join the list as well, so contracts and operations may be
        // given to them. Their logins are collected in upper case for the comparison below.
        QSqlQuery q = db.Exec(QStringLiteral("SELECT AGENT_ID, UPPER(AGENT_LOGIN) FROM AGENTS"));
        QSet<QString> logins;
        while (TDatabase::Next(q)) {
            agentIds.push_back(q.value(0).toInt());
            logins.insert(q.value(1).toString());
        }
        q.finish();
        const QString password = QStringLiteral("*******");
        for (const TAgentSeed& a : kAgents) {
            const QString login = QString::fromLatin1(a.login);
            if (logins.contains(login))
                continue;
            // Ids are taken one at a time, since how many agents are absent only shows during the
            // loop; an agent already present uses up no number.
            const qint64 id = Reserve(db, QStringLiteral("GEN_AGENTS_ID"), 1);
            w.Add(agents, {id, QString::fromUtf8(a.name), login, password, a.group});
            // The roles the agents' book would grant; the server users themselves are not made.
            for (const QString& grant : TFirebirdDialect::GroupRoleGrantsSql(login, a.group != 0))
                w.Exec(grant, QStringLiteral("Не удалось выдать роль пользователю \"%1\"")
                                  .arg(TFirebirdDialect::ServerUserName(login)));
            agentIds.push_back(static_cast<int>(id));
            ++r.agents;
        }
    }

    std::vector<int> clientIds;
    {
        // One client for every four contracts, but at least ten: 1000 contracts give 250 clients,
        // 20 contracts give 10.
        const int n = std::max(10, o.contracts / 4);
        qint64 id = Reserve(db, QStringLiteral("GEN_CLIENTS_ID"), n);
        QSet<QString> seen;
        // Counts accepted clients, not attempts. A rejected duplicate is drawn anew and does not
        // advance id, so the reserved block is used up without a gap.
        while (static_cast<int>(clientIds.size()) < n) {
            const bool male = rnd.Chance(55);
            const TNamePair& sur = rnd.Pick(kSurnames);
            const TNamePair& pat = rnd.Pick(kPatronymics);
            const QString name = QString::fromUtf8(male ? sur.male : sur.female) + QLatin1Char(' ') +
                                 QString::fromUtf8(male ? rnd.Pick(kMaleNames) : rnd.Pick(kFemaleNames)) +
                                 QLatin1Char(' ') + QString::fromUtf8(male ? pat.male : pat.female);
            QString address = QString::fromUtf8(rnd.Pick(kCities)) + QStringLiteral(", ") +
                              QString::fromUtf8(rnd.Pick(kStreets)) + QStringLiteral(", д. ") +
                              QString::number(rnd.Range(1, 120));
            if (rnd.Chance(75))
                address += QStringLiteral(", кв. ") + QString::number(rnd.Range(1, 240));
            // Two clients may share a name or an address, but not both. The bar keeps the two
            // parts of the key apart.
            if (seen.contains(name + QLatin1Char('|') + address))
                continue;
            seen.insert(name + QLatin1Char('|') + address);
            // Two-digit groups are padded with a zero, so 7 becomes 07; the middle group starts at
            // 100 and needs none. The number is drawn even for the 15 clients in 100 who end up
            // without a phone.
            const QString phone = QStringLiteral("+7 9%1 %2-%3-%4")
                                      .arg(rnd.Range(0, 99), 2, 10, QLatin1Char('0'))
                                      .arg(rnd.Range(100, 999))
                                      .arg(rnd.Range(0, 99), 2, 10, QLatin1Char('0'))
                                      .arg(rnd.Range(0, 99), 2, 10, QLatin1Char('0'));
            const QVariant info =
                rnd.Chance(10)
                    ? QVariant(QStringLiteral("Паспорт 28 %1 %2").arg(rnd.Range(10, 24)).arg(rnd.Range(100000, 999999)))
                    : QVariant(QMetaType(QMetaType::QString));
            w.Add(clients, {id, name, address,
                            rnd.Chance(85) ? QVariant(phone) : QVariant(QMetaType(QMetaType::QString)), info});
            clientIds.push_back(static_cast<int>(id++));
        }
        r.clients = n;
    }
    // The agents reported are all that can be given contracts, including those found in the
    // database; r.agents counts only the added ones.
    say(QStringLiteral("Клиентов: %1, агентов: %2, мест хранения: %3")
            .arg(r.clients)
            .arg(agentIds.size())
            .arg(r.places));

    // Contracts ----------------------------------------------------------------------------
    const QDate first = o.endDate.addYears(-o.years);
    // Offsets run from 0 to span inclusive, so a contract can start on the first day or on the end
    // day itself.
    const int span = static_cast<int>(first.daysTo(o.endDate));
    std::vector<int> offsets(o.contracts);
    for (int& d : offsets)
        d = rnd.Range(0, span);
    // Sorted so that contract ids and numbers rise with the contract dates, as they would in daily
    // work.
    std::sort(offsets.begin(), offsets.end());
    // Both kinds of contract draw on this one block, so an id belongs to one contract only across
    // the two tables. The listings and sales below store just that id, without the kind.
    qint64 contractId = Reserve(db, QStringLiteral("GEN_CONTRACTS_ID"), o.contracts);

    const QVariant nullDate{QMetaType(QMetaType::QDate)};
    const calc::FirstVariantCalc firstCalc;
    const calc::PenaltyVariantCalc penaltyCalc;
    // Each contract table has its own run of numbers starting at 1, unlike the ids.
    int number1 = 0;
    int number2 = 0;
    for (int k = 0; k < o.contracts; ++k, ++contractId) {
        const bool penalty = rnd.Chance(o.penaltyPercent);
        const QDate start = first.addDays(offsets[k]);
        const int client = clientIds[rnd.Range(0, static_cast<int>(clientIds.size()) - 1)];
        const int agent = agentIds[rnd.Range(0, static_cast<int>(agentIds.size()) - 1)];
        // Drawn anew for each operation, listing and sale, so these need not belong to the agent
        // who signed the contract.
        auto anyAgent = [&]() { return agentIds[rnd.Range(0, static_cast<int>(agentIds.size()) - 1)]; };

        // Money is kept in hundredths: the smallest draw, 5, gives 50000, which is 500.00.
        const qint64 loan = static_cast<qint64>(rnd.Range(5, 500)) * 10000; // 500..50 000 у.е.
        // Rates are in hundredths of a percent, so 400 means 4 %; the penalty rate below uses the
        // same scale, where 10 is 0.1 %.
        const int perc = rnd.Range(4, 12) * 100;                            // 4..12 % a month, whole
        const int penaltyPerc = rnd.Range(1, 5) * 10;                       // 0,1..0,5 % a day
        // The estimate is 130 to 200 % of the loan in whole units. Multiplying first keeps the
        // percentage exact in integers: 50000 at 137 % gives 68500.
        const qint64 price = loan * rnd.Range(130, 200) / 100 / 100 * 100;
        // Goes into the deposit row only; no other figure here depends on it.
        const int dollar = rnd.Range(2800, 9800);
        const int offFlag = rnd.Chance(85) ? 1 : 0;
        const TSubjectSeed& pledge = rnd.Pick(kSubjects);
        const QString subject = QString::fromUtf8(pledge.name);
        // Three steps: the kind selects a list, the draw an index into kPlaces, and placeIds turns
        // that into the stored id. For electronics a draw of 3 gives index 4, the shop window.
        const int place = placeIds[pledge.kind == TKind::Valuables     ? rnd.Pick(kValuablesPlaces)
                                   : pledge.kind == TKind::Electronics ? rnd.Pick(kElectronicsPlaces)
                                                                       : rnd.Pick(kToolsPlaces)];

        // The history is booked as an agent books it: every payment pays what the program says is
        // due on its day, a redemption pays the whole debt, a sale is settled as the sale dialog
        // settles it. About once a month the client pays (now and then late, or a month skipped),
        // sometimes repays a part or takes more; at the end the pledge is redeemed, abandoned and
        // sold, or still running. A pledge abandoned long ago has been sold by the end day.
        const calc::Calculator& calculator = penalty ? static_cast<const calc::Calculator&>(penaltyCalc) : firstCalc;
        // The penalty rate is drawn for each contract but replaced by 0 where the contract has
        // none.
        THistory h(calculator, start, loan, perc, penalty ? penaltyPerc : 0);
        // last is the day of the latest payment, while t also moves on through months without one.
        // The listing for sale counts from last, the redemption from t.
        QDate last = start;
        QDate t = start;
        // 0 is a contract still open, 1 a redeemed one, 2 a sold one. A pledge that is only listed
        // for sale stays at 0.
        int state = 0;
        QVariant close = nullDate;
        bool listed = false;
        bool sold = false;
        qint64 saleSum = 0;
        int salePerc1 = 0;
        const int salePerc2 = 2; // the sale dialog's proposal
        // Set when the next payment day would fall after the end day; such a contract gets no
        // ending.
        bool running = false;
        const int months = rnd.Range(1, 16);
        for (int m = 0; m < months; ++m) {
            // In 15 of 100 cases the payment is late, 36 to 60 days after the previous step;
            // otherwise 24 to 34 days pass.
            t = t.addDays(rnd.Chance(15) ? rnd.Range(36, 60) : rnd.Range(24, 34));
            if (t > o.endDate) {
                running = true;
                break;
            }
            const QVariant note = TextOrNull(rnd.Pick(kOpNotes));
            const int kind = rnd.Range(0, 99);
            // One draw of 0..99 decides the month: below 8 nothing is paid, 8 to 61 is interest
            // alone, 62 to 87 repays a part as well, and from 88 the loan grows.
            if (kind < 8)
                continue; // a month without payment: the interest keeps running
            const std::size_t interestOp = h.PayDue(t, note);
            if (kind < 62) {
                // the interest alone
            } else if (kind < 88) {
                // A part of the loan repaid beside the interest: as a second operation, or in the same one.
                const qint64 part = std::min(h.Base() - 10000, h.Base() * rnd.Range(10, 50) / 100 / 100 * 100);
                // At least 10000, or 100.00, of the loan stays open, since only a redemption may
                // clear it. From a base of 33500 a share of 33 % is 11055, cut to 11000; from
                // 12000 a share of 50 % would be 6000, but only 2000 is allowed. At a base of
                // 10000 or less nothing is repaid.
                if (part > 0) {
                    if (kind < 77)
                        h.Book(t, part, TextOrNull("Частичное погашение"));
                    else
                        h.AddPrincipal(interestOp, part);
                }
            } else {
                // The share is taken from the original loan, not from what is still open: 25 % of
                // 50000 is booked as -12500 and raises the base by 12500.
                h.Book(t, -(loan * rnd.Range(10, 50) / 100 / 100 * 100), TextOrNull("Увеличение основной суммы"));
            }
            // Has to follow all bookings of the day, because it closes the day's debt through the
            // last of them.
            h.Settle(t, false);
            last = t;
        }
        if (!running) {
            // Below 72 the pledge is redeemed, from 72 to 91 it goes up for sale, and from 92
            // nothing is decided yet. The value 80 set below merely stands for the middle group.
            int fate = rnd.Range(0, 99);
            // Without a decision only while the last payment is recent; later the pledge is for sale.
            if (fate >= 92 && last.addDays(120) <= o.endDate)
                fate = 80;
            if (fate < 72) {
                t = t.addDays(rnd.Range(3, 30));
                // A redemption day after the end day has not happened yet, so the contract remains
                // open.
                if (t <= o.endDate) {
                    // The operation starts with a sum of 0, and Settle then puts the whole open
                    // base into it. The redemption is thus one operation holding loan, interest
                    // and penalty.
                    h.PayDue(t, TextOrNull("Выкуп залога"));
                    h.Settle(t, true);
                    state = 1;
                    close = t;
                }
            } else if (fate < 92) {
                const QDate listDay = last.addDays(rnd.Range(35, 70));
                if (listDay <= o.endDate) {
                    listed = true;
                    // A sale day after the end day leaves the pledge listed but unsold. One within
                    // the last 45 days does so in 30 of 100 cases; an earlier one is sold.
                    const QDate saleDay = listDay.addDays(rnd.Range(5, 45));
                    // A recent listing may still wait for its buyer.
                    if (saleDay <= o.endDate && !(saleDay.addDays(45) > o.endDate && rnd.Chance(30))) {
                        sold = true;
                        // The sale keeps its rates in whole percents while the contract uses
                        // hundredths, so 400 becomes 4.
                        salePerc1 = perc / 100; // the sale dialog proposes the contract's own rate
                        const calc::TwoSums owed = h.SaleSettlement(saleDay, salePerc1, salePerc2);
                        const qint64 owedAll = owed.Base() + owed.Perc() + owed.Penalty();
                        // Sold for about the estimate, and not below what the pledge secured.
                        saleSum = std::max(price * rnd.Range(80, 110) / 100, owedAll * rnd.Range(105, 125) / 100);
                        // Rounded up to a whole unit, so that rounding cannot take the price below
                        // the chosen share of the debt: 66501 becomes 66600, while 66500 stays.
                        saleSum = (saleSum + 99) / 100 * 100;
                        state = 2;
                        close = saleDay;
                    }
                }
            }
        }
        const std::vector<THistory::TOp>& ops = h.Ops();

        const QString num = QString::number(penalty ? ++number2 : ++number1);
        const QVariant contractNote = TextOrNull(rnd.Pick(kContractNotes));
        // The order is that of contractCols. close is a NULL date unless the contract was redeemed
        // or sold.
        const QVariantList contract{contractId, client, agent, start, state, contractNote, close, num};
        if (penalty) {
            w.Add(insPContract, contract);
            w.Add(insPDeposit, {contractId, loan, perc, dollar, price, subject, offFlag, place, penaltyPerc});
            // The third value fills DEPOSIT_ID with the contract's id: a deposit has no id of its
            // own here and is stored under its contract's.
            for (const THistory::TOp& op : ops)
                w.Add(insPOp, {0, anyAgent(), contractId, client, op.sum, op.perc, op.penalty, op.info, op.date});
            r.penaltyOperations += static_cast<qint64>(ops.size());
            ++r.penaltyContracts;
        } else {
            w.Add(insContract, contract);
            w.Add(insDeposit, {contractId, loan, perc, dollar, price, subject, offFlag, place});
            // The penalty of an operation is not written, as the columns of this table have no
            // place for it.
            for (const THistory::TOp& op : ops)
                w.Add(insOp, {0, anyAgent(), contractId, client, op.sum, op.perc, op.info, op.date});
            r.operations += static_cast<qint64>(ops.size());
            ++r.contracts;
        }
        if (listed) {
            // The asking price is nine tenths of the estimate, cut to whole units: 68500 gives
            // 61650 and then 61600.
            w.Add(insToSale, {contractId, anyAgent(), price * 9 / 10 / 100 * 100,
                              TextOrNull(rnd.Chance(30) ? "Торг уместен" : "")});
            ++r.listed;
        }
        if (sold) {
            // The listing row stays beside the sale, so r.listed includes the pledges that were
            // sold.
            w.Add(insSale, {contractId, anyAgent(), saleSum, salePerc1, salePerc2,
                            TextOrNull(rnd.Chance(20) ? "Продано с витрины" : "")});
            ++r.sold;
        }
        // Counts redemptions only; contracts ended by a sale appear in r.sold.
        if (state == 1)
            ++r.closed;
        if ((k + 1) % 10000 == 0)
            say(QStringLiteral("Договоров: %1 из %2, %3 с")
                    .arg(k + 1)
                    .arg(o.contracts)
                    .arg(timer.elapsed() / 1000.0, 0, 'f', 1));
    }

    say(QStringLiteral("Фиксация транзакции..."));
    // Comes before the statistics so that they are computed over the committed rows.
    w.Commit();
    say(QStringLiteral("Пересчёт статистики индексов..."));
    TFirebirdDialect::RefreshIndexStatistics(db);
    // Last of the steps on the database, so that the flush to the disk also covers what the
    // statistics wrote. A failure here raises although the rows are already committed. The time it
    // takes is part of elapsedMs.
    writes.Finish();
    r.elapsedMs = timer.elapsed();
    return r;
}

} // namespace zalogar

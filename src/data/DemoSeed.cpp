/*
 * Fills a database without contracts with invented pawnshop data. Places, agents and clients come
 * first, and their ids are collected in vectors from which the contract loop picks at random. For
 * each contract the loop replays a payment history in memory, decides how it ends, and then writes
 * the contract, its deposit, its operations and any listing or sale. Random draws share one seeded
 * sequence, so adding, removing or moving a draw changes the data generated after it. Index
 * statistics are refreshed once the rows are committed.
 */
#include "data/DemoSeed.h"

#include "data/Database.h"
#include "data/Errors.h"
#include "data/FirebirdDialect.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace zalogar {

namespace {

const char* const kModule = "DemoSeed";

// mt19937's sequence is fixed by the standard; the distributions are not, so draw by hand.
class TRandom
{
public:
    explicit TRandom(unsigned seed) : gen_(seed) {}
    // Both ends are included: Range(5, 500) takes a remainder of 496 and adds 5. The bounds must
    // satisfy lo <= hi, since hi = lo - 1 would make the divisor zero.
    int Range(int lo, int hi) { return lo + static_cast<int>(gen_() % static_cast<std::uint32_t>(hi - lo + 1)); }
    // The draw is 0..99, so 0 percent never succeeds and 100 always does.
    bool Chance(int percent) { return Range(0, 99) < percent; }
    // Entries have equal odds, so the tables below weight a value by repeating it.
    template <typename T, std::size_t N> const T& Pick(const T (&items)[N]) { return items[Range(0, N - 1)]; }

private:
    std::mt19937 gen_;
};

// The masculine and feminine forms share one entry, so a surname and a patronymic can be drawn
// once and then put in the gender of the client.
struct TNamePair
{
    const char* male;
    const char* female;
};

const TNamePair kSurnames[] = {
    {"Иванов", "Иванова"},     {"Петров", "Петрова"},       {"Сидоров", "Сидорова"},
    {"Смирнов", "Смирнова"},   {"Кузнецов", "Кузнецова"},   {"Попов", "Попова"},
    {"Васильев", "Васильева"}, {"Соколов", "Соколова"},     {"Михайлов", "Михайлова"},
    {"Новиков", "Новикова"},   {"Фёдоров", "Фёдорова"},     {"Морозов", "Морозова"},
    {"Волков", "Волкова"},     {"Алексеев", "Алексеева"},   {"Лебедев", "Лебедева"},
    {"Семёнов", "Семёнова"},   {"Егоров", "Егорова"},       {"Павлов", "Павлова"},
    {"Козлов", "Козлова"},     {"Степанов", "Степанова"},   {"Николаев", "Николаева"},
    {"Орлов", "Орлова"},       {"Андреев", "Андреева"},     {"Макаров", "Макарова"},
    {"Никитин", "Никитина"},   {"Захаров", "Захарова"},     {"Зайцев", "Зайцева"},
    {"Соловьёв", "Соловьёва"}, {"Борисов", "Борисова"},     {"Яковлев", "Яковлева"},
    {"Григорьев", "Григорьева"}, {"Романов", "Романова"},   {"Воробьёв", "Воробьёва"},
    {"Сергеев", "Сергеева"},   {"Кузьмин", "Кузьмина"},     {"Фролов", "Фролова"},
    {"Александров", "Александрова"}, {"Дмитриев", "Дмитриева"}, {"Королёв", "Королёва"},
    {"Гусев", "Гусева"},       {"Киселёв", "Киселёва"},     {"Ильин", "Ильина"},
    {"Максимов", "Максимова"}, {"Поляков", "Полякова"},     {"Сорокин", "Сорокина"},
    {"Виноградов", "Виноградова"}, {"Ковалёв", "Ковалёва"}, {"Белов", "Белова"},
    {"Медведев", "Медведева"}, {"Антонов", "Антонова"},     {"Тарасов", "Тарасова"},
    {"Жуков", "Жукова"},       {"Баранов", "Баранова"},     {"Филиппов", "Филиппова"},
    {"Комаров", "Комарова"},   {"Давыдов", "Давыдова"},     {"Беляев", "Беляева"},
    {"Герасимов", "Герасимова"}, {"Богданов", "Богданова"}, {"Осипов", "Осипова"},
};
const char* const kMaleNames[] = {"Александр", "Сергей", "Дмитрий", "Андрей", "Алексей", "Иван",
                                  "Михаил", "Николай", "Владимир", "Евгений", "Павел", "Юрий",
                                  "Олег", "Виктор", "Игорь", "Максим", "Роман", "Артём",
                                  "Константин", "Борис", "Григорий", "Степан", "Фёдор", "Василий"};
const char* const kFemaleNames[] = {"Елена", "Ольга", "Наталья", "Татьяна", "Ирина", "Светлана",
                                    "Анна", "Мария", "Екатерина", "Юлия", "Галина", "Людмила",
                                    "Марина", "Надежда", "Валентина", "Вера", "Дарья", "Ксения",
                                    "Любовь", "Алла", "Зоя", "Нина", "Лариса", "Жанна"};
const TNamePair kPatronymics[] = {
    {"Александрович", "Александровна"}, {"Сергеевич", "Сергеевна"}, {"Дмитриевич", "Дмитриевна"},
    {"Андреевич", "Андреевна"},         {"Алексеевич", "Алексеевна"}, {"Иванович", "Ивановна"},
    {"Михайлович", "Михайловна"},       {"Николаевич", "Николаевна"}, {"Владимирович", "Владимировна"},
    {"Евгеньевич", "Евгеньевна"},       {"Павлович", "Павловна"},     {"Юрьевич", "Юрьевна"},
    {"Олегович", "Олеговна"},           {"Викторович", "Викторовна"}, {"Игоревич", "Игоревна"},
    {"Петрович", "Петровна"},           {"Борисович", "Борисовна"},   {"Григорьевич", "Григорьевна"},
    {"Васильевич", "Васильевна"},       {"Фёдорович", "Фёдоровна"},
};
// One city fills three of the eight entries and so gets about three clients in eight.
const char* const kCities[] = {"г. Тверь", "г. Тверь", "г. Тверь", "г. Торжок", "г. Конаково",
                               "г. Кимры", "пос. Эммаус", "г. Ржев"};
const char* const kStreets[] = {"ул. Ленина", "ул. Советская", "пр-т Победы", "ул. Гагарина",
                                "ул. Мира", "ул. Пушкина", "ул. Лермонтова", "Московское ш.",
                                "ул. Садовая", "ул. Школьная", "ул. Центральная", "наб. Волги",
                                "ул. Горького", "ул. Кирова", "ул. Чехова", "пер. Трудовой",
                                "ул. Новая", "ул. Молодёжная", "б-р Цанова", "ул. Вагжанова",
                                "ул. Маршала Конева", "Смоленский пер.", "ул. Склизкова", "ул. Озёрная"};
const char* const kSubjects[] = {
    "Кольцо золотое 585 пробы", "Цепь золотая 585 пробы",   "Серьги золотые с фианитами",
    "Браслет золотой 585 пробы", "Кулон золотой",           "Обручальное кольцо 583 пробы",
    "Часы наручные «Ракета»",   "Часы Casio Edifice",       "Смартфон Samsung Galaxy A52",
    "Смартфон Xiaomi Redmi Note 11", "Смартфон Apple iPhone 11", "Ноутбук Lenovo IdeaPad 3",
    "Ноутбук HP 250 G8",        "Планшет Huawei MatePad",   "Телевизор LG 43\"",
    "Фотоаппарат Canon EOS 2000D", "Перфоратор Bosch GBH 2-26", "Шуруповёрт Makita",
    "Бензопила Stihl MS 180",  "Игровая приставка Sony PlayStation 4", "Гитара акустическая Yamaha",
    "Столовое серебро, 6 ложек", "Монета серебряная «Георгий Победоносец»", "Печатка золотая мужская",
};
// Six of the eleven entries are empty, and TextOrNull turns those into NULL, so a bit more than
// half of the drawn notes are absent.
const char* const kOpNotes[] = {"", "", "", "", "", "", "Оплата наличными", "Продление",
                                "Оплата за месяц", "Частичное погашение", "Доплата"};
const char* const kContractNotes[] = {"", "", "", "", "", "", "", "Постоянный клиент",
                                      "Паспорт сверен", "Со слов клиента: выкупит в срок",
                                      "Повреждена застёжка", "Без коробки и документов"};
const char* const kPlaces[] = {"Сейф №1", "Сейф №2", "Сейф №3", "Склад техники", "Витрина",
                               "Хранилище ювелирных изделий", "Склад инструмента"};

// A non-zero group also brings the second role granted in Run. Logins are kept in upper case
// because they are compared with UPPER(AGENT_LOGIN).
struct TAgentSeed
{
    const char* name;
    const char* login;
    int group;
};
const TAgentSeed kAgents[] = {
    {"Петрова Анна Сергеевна", "APETROVA", 0},     {"Козлов Игорь Викторович", "IKOZLOV", 0},
    {"Смирнова Ольга Павловна", "OSMIRNOVA", 0},   {"Фролов Денис Андреевич", "DFROLOV", 0},
    {"Егорова Марина Юрьевна", "MEGOROVA", 0},     {"Белов Артём Олегович", "ABELOV", 0},
    {"Кузнецова Дарья Игоревна", "DKUZNETSOVA", 0}, {"Орлов Сергей Николаевич", "SORLOV", 1},
    {"Никитина Галина Петровна", "GNIKITINA", 1},
};

// A statement prepared once and executed for each row. Values are bound by position, so each list
// passed to Run must follow the column order of its SQL text; nothing here checks the names or the
// count.
class TPrepared
{
public:
    TPrepared(TDatabase& db, const QString& sql) : q_(db.Handle()), sql_(sql)
    {
        q_.setForwardOnly(true);
        if (!q_.prepare(sql))
            TDatabase::Raise(q_.lastError(), QStringLiteral("Не удалось подготовить \"%1\"").arg(sql));
    }
    void Run(const QVariantList& values)
    {
        for (int i = 0; i < values.size(); ++i)
            q_.bindValue(i, values[i]);
        if (!q_.exec())
            TDatabase::Raise(q_.lastError(), QStringLiteral("Ошибка при записи демонстрационных данных"));
    }

private:
    QSqlQuery q_;
    QString sql_;
};

// An empty text becomes a NULL that still carries the string type. The pointer itself must not be
// null, as it is read at once.
QVariant TextOrNull(const char* s)
{
    return *s ? QVariant(QString::fromUtf8(s)) : QVariant(QMetaType(QMetaType::QString));
}

// With the generator at 40, a count of 5 moves it to 45 and returns 41, so the caller owns 41..45.
// Firebird generators stand outside transactions: a rollback does not give the numbers back, it
// leaves a gap.
qint64 Reserve(TDatabase& db, const QString& generator, int count)
{
    // GEN_ID(g, n) moves the generator by n and returns its new value: the block is last-n+1..last.
    return db.Scalar(TFirebirdDialect::ReserveGeneratorSql(generator, count)).toLongLong() - count + 1;
}

// Interest for a number of days at a monthly rate in hundredths of a percent.
qint64 Interest(qint64 base, int perc, qint64 days)
{
    // Multiplying before dividing keeps the precision; the result is cut to a whole hundredth. A
    // month counts as 30 days, so 1,000,000 at 500 (5 percent) gives 50,000 for 30 days and 25,000
    // for 15.
    return base * perc * days / (30 * 10000);
}

} // namespace

// Expects at least one contract, at least one year and a valid end date, and refuses a database
// holding contracts of either kind. The returned counters cover the rows this run added, not what
// was there before.
TDemoSeedResult TDemoSeed::Run(TDatabase& db, const TDemoSeedOptions& o,
                               const std::function<void(const QString&)>& progress)
{
    if (o.contracts < 1)
        throw Exception(QStringLiteral("Число договоров должно быть больше нуля") + Z_INFO(kModule));
    if (!o.endDate.isValid() || o.years < 1)
        throw Exception(QStringLiteral("Неверный период демонстрационных данных") + Z_INFO(kModule));
    // RDB$DATABASE holds exactly one row, so the two counts come back as one number. Both tables
    // matter, because the contract numbers given out below start from 1 in each of them.
    const int existing = db.Scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM CONTRACTS) + "
                                                  "(SELECT COUNT(*) FROM PENALTY_CONTRACTS) FROM RDB$DATABASE"))
                             .toInt();
    if (existing > 0)
        throw Exception(QStringLiteral("В базе уже есть договоры (%1); демонстрационные данные "
                                       "записываются только в базу без договоров")
                            .arg(existing)
                        + Z_INFO(kModule));

    QElapsedTimer timer;
    timer.start();
    TDemoSeedResult r;
    TRandom rnd(o.seed);
    // The callback is optional, and calling an empty std::function would throw.
    auto say = [&](const QString& s) {
        if (progress)
            progress(s);
    };

    // Opened after the checks, and committed after the last contract's rows, so progress messages
    // up to then speak of uncommitted data.
    TTransactionGuard tr(db);

    // Places, agents, clients -----------------------------------------------------------
    std::vector<int> placeIds;
    {
        TPrepared ins(db, QStringLiteral("INSERT INTO PLACES (PLACE_ID, PLACE_NAME) VALUES (?, ?)"));
        const int n = static_cast<int>(std::size(kPlaces));
        // The block is exactly as long as the list, and the loop steps through it one id per row.
        qint64 id = Reserve(db, QStringLiteral("GEN_PLACES_ID"), n);
        for (const char* p : kPlaces) {
            ins.Run({id, QString::fromUtf8(p)});
            placeIds.push_back(static_cast<int>(id++));
        }
        r.places = n;
    }

    std::vector<int> agentIds;
    {
        // Agents already in the table join the pool, so contracts may be assigned to them too.
        QSqlQuery q = db.Exec(QStringLiteral("SELECT AGENT_ID, UPPER(AGENT_LOGIN) FROM AGENTS"));
        QSet<QString> logins;
        while (q.next()) {
            agentIds.push_back(q.value(0).toInt());
            logins.insert(q.value(1).toString());
        }
        // Ends the select before rows are inserted into the same table.
        q.finish();
        TPrepared ins(db, QStringLiteral("INSERT INTO AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, AGENT_PASSWORD, "
                                         "GROUP_ID) VALUES (?, ?, ?, '*******', ?)"));
        for (const TAgentSeed& a : kAgents) {
            const QString login = QString::fromLatin1(a.login);
            // Keeps a login from being entered twice, for instance when the agents stayed from an
            // earlier filling and the contracts were removed.
            if (logins.contains(login))
                continue;
            // Taken one at a time, since a block for the whole list would lose numbers for the
            // logins skipped above.
            const qint64 id = Reserve(db, QStringLiteral("GEN_AGENTS_ID"), 1);
            ins.Run({id, QString::fromUtf8(a.name), login, a.group});
            // The roles the agents' book would grant; the server users themselves are not made.
            const bool master = a.group != 0;
            const QString what = QStringLiteral("Не удалось выдать роль агенту %1").arg(login);
            TFirebirdDialect::ExecAdminStatement(
                db, TFirebirdDialect::GrantRoleSql(TFirebirdDialect::kAgentRole, login, master), what);
            // Granted on top of the agent role, not instead of it; two of the nine entries
            // qualify.
            if (master)
                TFirebirdDialect::ExecAdminStatement(
                    db, TFirebirdDialect::GrantRoleSql(TFirebirdDialect::kMasterRole, login, true), what);
            agentIds.push_back(static_cast<int>(id));
            ++r.agents;
        }
    }

    std::vector<int> clientIds;
    {
        // One client per four contracts, but no fewer than ten: 1000 contracts give 250 clients,
        // and 20 give 10 rather than 5.
        const int n = std::max(10, o.contracts / 4);
        TPrepared ins(db, QStringLiteral("INSERT INTO CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS, CLIENT_PHONE, "
                                         "CLIENT_INFO) VALUES (?, ?, ?, ?, ?)"));
        qint64 id = Reserve(db, QStringLiteral("GEN_CLIENTS_ID"), n);
        QSet<QString> seen;
        // Runs until n clients are accepted, not n times. A rejected duplicate neither adds to
        // clientIds nor advances id, so the reserved block is used up exactly.
        while (static_cast<int>(clientIds.size()) < n) {
            const bool male = rnd.Chance(55);
            const TNamePair& sur = rnd.Pick(kSurnames);
            const TNamePair& pat = rnd.Pick(kPatronymics);
            const QString name = QString::fromUtf8(male ? sur.male : sur.female) + QLatin1Char(' ')
                                 + QString::fromUtf8(male ? rnd.Pick(kMaleNames) : rnd.Pick(kFemaleNames))
                                 + QLatin1Char(' ') + QString::fromUtf8(male ? pat.male : pat.female);
            QString address = QString::fromUtf8(rnd.Pick(kCities)) + QStringLiteral(", ")
                              + QString::fromUtf8(rnd.Pick(kStreets)) + QStringLiteral(", д. ")
                              + QString::number(rnd.Range(1, 120));
            if (rnd.Chance(75))
                address += QStringLiteral(", кв. ") + QString::number(rnd.Range(1, 240));
            // The same name at the same address would look like one person entered twice;
            // namesakes at different addresses are allowed.
            if (seen.contains(name + QLatin1Char('|') + address))
                continue;
            seen.insert(name + QLatin1Char('|') + address);
            // Width 2 with a zero fill keeps the number's length fixed: draws of 7, 512, 4 and 30
            // give "+7 907 512-04-30".
            const QString phone = QStringLiteral("+7 9%1 %2-%3-%4")
                                      .arg(rnd.Range(0, 99), 2, 10, QLatin1Char('0'))
                                      .arg(rnd.Range(100, 999))
                                      .arg(rnd.Range(0, 99), 2, 10, QLatin1Char('0'))
                                      .arg(rnd.Range(0, 99), 2, 10, QLatin1Char('0'));
            const QVariant info = rnd.Chance(10) ? QVariant(QStringLiteral("Паспорт 28 %1 %2")
                                                                .arg(rnd.Range(10, 24))
                                                                .arg(rnd.Range(100000, 999999)))
                                                 : QVariant(QMetaType(QMetaType::QString));
            // The phone has been drawn by now even if it is dropped here, so the 15 percent
            // without one still use up its four draws.
            ins.Run({id, name, address, rnd.Chance(85) ? QVariant(phone) : QVariant(QMetaType(QMetaType::QString)),
                     info});
            clientIds.push_back(static_cast<int>(id++));
        }
        r.clients = n;
    }
    // Shows the whole pool of agents, old ones included, while r.agents counts the new ones.
    say(QStringLiteral("Клиентов: %1, агентов: %2, мест хранения: %3").arg(r.clients).arg(agentIds.size()).arg(r.places));

    // Contracts ----------------------------------------------------------------------------
    const QDate first = o.endDate.addYears(-o.years);
    // Both ends of the period are possible start days, because Range includes its upper bound.
    const int span = static_cast<int>(first.daysTo(o.endDate));
    std::vector<int> offsets(o.contracts);
    for (int& d : offsets)
        d = rnd.Range(0, span);
    // Contract k takes offset k, so sorting makes ids and contract numbers rise with the start
    // date.
    std::sort(offsets.begin(), offsets.end());
    // Plain and penalty contracts draw on one block, so an id is not used in both tables by this
    // run.
    qint64 contractId = Reserve(db, QStringLiteral("GEN_CONTRACTS_ID"), o.contracts);

    // Both contract tables take the same columns in the same order, which lets one value list
    // serve either statement.
    const QString contractCols = QStringLiteral(" (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_STATE, "
                                                "NOTE, CONTRACT_CLOSE, CONTRACT_NUM) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    TPrepared insContract(db, QStringLiteral("INSERT INTO CONTRACTS") + contractCols);
    TPrepared insPContract(db, QStringLiteral("INSERT INTO PENALTY_CONTRACTS") + contractCols);
    TPrepared insDeposit(db, QStringLiteral("INSERT INTO DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, DEPOSIT_PERC, DOLLAR_PRICE, "
                                            "SUBJECT_PRICE, DEPOSIT_SUBJ, OFF_FLAG, DEPOSIT_PLACE) "
                                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    TPrepared insPDeposit(db, QStringLiteral("INSERT INTO PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, DEPOSIT_PERC, "
                                             "DOLLAR_PRICE, SUBJECT_PRICE, DEPOSIT_SUBJ, OFF_FLAG, DEPOSIT_PLACE, "
                                             "PENALTY_PERC) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    TPrepared insOp(db, QStringLiteral("INSERT INTO OPERATIONS (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, "
                                       "OP_PERC_SUM, OP_INFO, OP_DATE) VALUES (0, ?, ?, ?, ?, ?, ?, ?)"));
    // The fine sits between the interest and the note, so this list is not the plain operation's
    // list with a value added at the end.
    TPrepared insPOp(db, QStringLiteral("INSERT INTO PENALTY_OPERATIONS (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, "
                                        "OP_PERC_SUM, OP_PENALTY_SUM, OP_INFO, OP_DATE) "
                                        "VALUES (0, ?, ?, ?, ?, ?, ?, ?, ?)"));
    TPrepared insToSale(db, QStringLiteral("INSERT INTO TOSALE (CONTRACT_ID, AGENT_ID, TOSALE_SUM, TOSALE_INFO) "
                                           "VALUES (?, ?, ?, ?)"));
    TPrepared insSale(db, QStringLiteral("INSERT INTO SALES (CONTRACT_ID, AGENT_ID, SALE_SUM, SALE_PERC1, SALE_PERC2, "
                                         "SALE_INFO) VALUES (?, ?, ?, ?, ?, ?)"));

    const QVariant nullDate{QMetaType(QMetaType::QDate)};
    // Separate counters: the printed numbers of plain and penalty contracts each run from 1.
    int number1 = 0;
    int number2 = 0;
    for (int k = 0; k < o.contracts; ++k, ++contractId) {
        const bool penalty = rnd.Chance(o.penaltyPercent);
        const QDate start = first.addDays(offsets[k]);
        const int client = clientIds[rnd.Range(0, static_cast<int>(clientIds.size()) - 1)];
        const int agent = agentIds[rnd.Range(0, static_cast<int>(agentIds.size()) - 1)];
        // Drawn anew for each operation, listing and sale, so these may carry a different agent
        // from the one who signed the contract.
        auto anyAgent = [&]() { return agentIds[rnd.Range(0, static_cast<int>(agentIds.size()) - 1)]; };

        // Amounts are whole hundredths: 5 * 10000 is 50,000, that is 500.00.
        const qint64 loan = static_cast<qint64>(rnd.Range(5, 500)) * 10000; // 500..50 000 у.е.
        const int perc = rnd.Range(10, 30) * 50;                              // 5..15 % a month
        const int penaltyPerc = rnd.Range(1, 10) * 10;                        // 0,1..1 % a day
        // The first division applies the percentage, and dividing and multiplying by 100 again
        // drops any fraction of a whole unit. A loan of 50,000 at 133 gives 66,500.
        const qint64 price = loan * rnd.Range(130, 200) / 100 / 100 * 100;
        const int dollar = rnd.Range(2800, 9800);
        const int offFlag = rnd.Chance(85) ? 1 : 0;
        const int place = placeIds[rnd.Range(0, static_cast<int>(placeIds.size()) - 1)];
        const QString subject = QString::fromUtf8(rnd.Pick(kSubjects));

        // Replay a plausible history: a payment about once a month, now and then a skipped
        // month, a repayment or an increase; at the end the pledge is redeemed, abandoned and
        // sold, or still running.
        struct TOp
        {
            QDate date;
            qint64 sum;
            qint64 perc;
            qint64 penalty;
            QVariant info;
        };
        std::vector<TOp> ops;
        // The principal still owed. It starts as the loan, falls with repayments and rises with
        // increases, and interest is worked out on its current value.
        qint64 base = loan;
        // Day up to which interest has been paid, while t is the running date of the replay; the
        // two part when a month is skipped.
        QDate last = start;
        QDate t = start;
        // 0 stays open, 1 is redeemed, 2 is sold; close is set only together with 1 or 2.
        int state = 0;
        QVariant close = nullDate;
        bool listed = false;
        bool sold = false;
        qint64 saleSum = 0;
        QDate listDay;
        bool running = false;
        const int months = rnd.Range(1, 16);
        for (int m = 0; m < months; ++m) {
            // Usual steps are 24 to 34 days. The long ones, 36 to 60 days, always pass the 30-day
            // mark after which a penalty contract is fined.
            t = t.addDays(rnd.Chance(15) ? rnd.Range(36, 60) : rnd.Range(24, 34));
            // No operation may be dated after the end of the period. The history stops here, and
            // the running flag keeps the contract from being given an ending below.
            if (t > o.endDate) {
                running = true;
                break;
            }
            // Counted from the last payment, not from the previous step, so a skipped month of 30
            // days followed by another 30 is charged as 60.
            const qint64 days = last.daysTo(t);
            // A penalty contract earns interest for 30 days at most, and the days beyond bear the
            // daily fine instead. For 40 days on 1,000,000 at 1000 a month and 50 a day, interest
            // is 100,000 and the fine is 1,000,000 * 50 * 10 / 10000 = 50,000.
            const qint64 interest = penalty ? Interest(base, perc, std::min<qint64>(days, 30)) : Interest(base, perc, days);
            const qint64 fine = penalty && days > 30 ? base * penaltyPerc * (days - 30) / 10000 : 0;
            const QVariant note = TextOrNull(rnd.Pick(kOpNotes));
            // One draw picks the month's event: 8 percent skip it, 54 pay interest alone, 15 also
            // repay in a separate row, 11 repay in the same row and 12 increase the loan.
            const int kind = rnd.Range(0, 99);
            if (kind < 8)
                continue; // a month without payment: the interest keeps running
            if (kind < 62) {
                ops.push_back({t, 0, interest, fine, note});
            } else if (kind < 77) {
                // Interest and a repayment on one day, booked as two operations.
                const qint64 part = std::min(base - 10000, base * rnd.Range(10, 40) / 100 / 100 * 100);
                ops.push_back({t, 0, interest, fine, note});
                // The cap of base - 10000 leaves at least 100.00 owed, so once base is down to
                // 10000 the part is zero and no empty repayment is booked. A base of 73,700 at 23
                // percent gives 16,951, cut to 16,900.
                if (part > 0) {
                    ops.push_back({t, part, 0, 0, TextOrNull("Частичное погашение")});
                    base -= part;
                }
            } else if (kind < 88) {
                const qint64 part = std::min(base - 10000, base * rnd.Range(10, 50) / 100 / 100 * 100);
                // Interest was worked out on the principal before this repayment, which lowers
                // base for the next period only.
                ops.push_back({t, std::max<qint64>(part, 0), interest, fine, note});
                base -= std::max<qint64>(part, 0);
            } else {
                // A share of the original loan, not of the current principal. It is booked with a
                // minus sign, so the loan less the sum of all OP_SUM values gives the principal
                // still owed.
                const qint64 more = loan * rnd.Range(10, 50) / 100 / 100 * 100;
                ops.push_back({t, 0, interest, fine, note});
                ops.push_back({t, -more, 0, 0, TextOrNull("Увеличение основной суммы")});
                base += more;
            }
            // Reached only when something was paid; the continue above leaves last where it was.
            last = t;
        }
        if (!running) {
            // Of the contracts whose history ended within the period, 72 percent go to redemption,
            // 20 to a listing, and the remaining 8 simply stay open.
            const int fate = rnd.Range(0, 99);
            if (fate < 72) {
                t = t.addDays(rnd.Range(3, 30));
                // A redemption falling after the period is not recorded, and the contract stays
                // open with state 0.
                if (t <= o.endDate) {
                    const qint64 days = last.daysTo(t);
                    const qint64 fine = penalty && days > 30 ? base * penaltyPerc * (days - 30) / 10000 : 0;
                    // Redemption repays all of base, so the OP_SUM values of a redeemed contract
                    // add up to its loan. Interest and fine follow the same 30-day rule as in the
                    // monthly loop.
                    ops.push_back({t, base, Interest(base, perc, penalty ? std::min<qint64>(days, 30) : days), fine,
                                   TextOrNull("Выкуп залога")});
                    state = 1;
                    close = t;
                }
            } else if (fate < 92) {
                // Measured from the last payment, so the pledge has gone unpaid for at least 35
                // days. The day decides whether the listing falls within the period and is stored
                // in no row.
                listDay = last.addDays(rnd.Range(35, 70));
                if (listDay <= o.endDate) {
                    listed = true;
                    const QDate saleDay = listDay.addDays(rnd.Range(5, 45));
                    // A listing without a sale keeps state 0 and no closing date. The chance is
                    // drawn only if the sale day fits the period, so the number of draws differs
                    // between contracts.
                    if (saleDay <= o.endDate && rnd.Chance(70)) {
                        sold = true;
                        saleSum = price * rnd.Range(80, 110) / 100 / 100 * 100;
                        state = 2;
                        close = saleDay;
                    }
                }
            }
        }

        const QString num = QString::number(penalty ? ++number2 : ++number1);
        const QVariant contractNote = TextOrNull(rnd.Pick(kContractNotes));
        // Built once for either table, in the order of contractCols. The contract row goes in
        // before the deposit and operation rows that carry its id.
        const QVariantList contract{contractId, client, agent, start, state, contractNote, close, num};
        if (penalty) {
            insPContract.Run(contract);
            insPDeposit.Run({contractId, loan, perc, dollar, price, subject, offFlag, place, penaltyPerc});
            // Operations are written in the order they were replayed, with the contract's id as
            // DEPOSIT_ID, as each contract here has a single deposit.
            for (const TOp& op : ops)
                insPOp.Run({anyAgent(), contractId, client, op.sum, op.perc, op.penalty, op.info, op.date});
            r.penaltyOperations += static_cast<qint64>(ops.size());
            ++r.penaltyContracts;
        } else {
            insContract.Run(contract);
            insDeposit.Run({contractId, loan, perc, dollar, price, subject, offFlag, place});
            for (const TOp& op : ops)
                insOp.Run({anyAgent(), contractId, client, op.sum, op.perc, op.info, op.date});
            r.operations += static_cast<qint64>(ops.size());
            ++r.contracts;
        }
        if (listed) {
            // Asks nine tenths of the appraised price in whole units: 66,500 gives 59,850, cut to
            // 59,800.
            insToSale.Run({contractId, anyAgent(), price * 9 / 10 / 100 * 100,
                           TextOrNull(rnd.Chance(30) ? "Торг уместен" : "")});
            ++r.listed;
        }
        // Sold is set only inside the listed branch, so a sale always has its TOSALE row written
        // first.
        if (sold) {
            // The monthly rate cut to whole percent, with the second figure two points higher: a
            // rate of 750 gives 7 and 9.
            const int p1 = perc / 100;
            insSale.Run({contractId, anyAgent(), saleSum, p1, p1 + 2, TextOrNull(rnd.Chance(20) ? "Продано с витрины" : "")});
            ++r.sold;
        }
        // Counts redeemed contracts alone; sold ones have their own counter, though they carry a
        // closing date too.
        if (state == 1)
            ++r.closed;
        // Reports after each full ten thousand, so a smaller run shows no message from inside the
        // loop.
        if ((k + 1) % 10000 == 0)
            say(QStringLiteral("Договоров: %1 из %2, %3 с").arg(k + 1).arg(o.contracts).arg(timer.elapsed() / 1000.0, 0, 'f', 1));
    }

    say(QStringLiteral("Фиксация транзакции..."));
    tr.Commit();
    say(QStringLiteral("Пересчёт статистики индексов..."));
    // Done after the commit, so the new rows are in place when the statistics are worked out; the
    // time it takes is part of elapsedMs.
    TFirebirdDialect::RefreshIndexStatistics(db);
    r.elapsedMs = timer.elapsed();
    return r;
}

} // namespace zalogar

// What the user reads when the database refuses a write: one Russian sentence saying what
// happened and what to do, the server's own text under "Подробности".

#include "DialogFixture.h"

#include "data/Errors.h"
#include "data/FirebirdDialect.h"
#include "reports/ReportErrors.h"

#include <QRegularExpression>

#include <functional>
#include <stdexcept>

namespace zalogar::test {
namespace {

class ErrorTextTest : public DialogTest
{
protected:
    // The texts shown for what `fail` raises.
    std::pair<QString, QString> Shown(const std::function<void()>& fail)
    {
        try {
            fail();
        } catch (...) {
            // The exception must be captured inside the handler. The pointer keeps it alive for
            // both calls, so the sentence and the details describe the same failure. Catching
            // everything makes a wrong exception type show up in the compared texts.
            const std::exception_ptr e = std::current_exception();
            return {ui::ExceptionText(e), ui::ExceptionDetails(e)};
        }
        // Reached when fail returned normally. The failure is recorded without stopping the loop,
        // and the caller goes on to compare two empty strings.
        ADD_FAILURE() << "nothing was refused";
        return {};
    }

    // The agent is copied from the contract row. An unknown id selects nothing, so it inserts
    // nothing and raises nothing; a second call for the same contract is what violates SALES_PK.
    int AddSale(int id)
    {
        db_->Exec(QStringLiteral("insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM, SALE_PERC1, SALE_PERC2) "
                                 "select AGENT_ID, CONTRACT_ID, 1000, 5, 2 from CONTRACTS where CONTRACT_ID = ?"),
                  {id});
        return id;
    }
};

TEST_F(ErrorTextTest, EachRefusalIsOneRussianSentenceWithTheServerTextAsDetails)
{
    const int id = AddContract(QStringLiteral("N-1"), QDate(2024, 1, 10), 100000, 500);
    AddSale(id);
    // Set up for the last case, which connects as the agent under this role and expects the delete
    // to be refused, not the login.
    db_->Exec(TFirebirdDialect::GrantRoleSql(TFirebirdDialect::kAgentRole, kAgentLogin, false));
    struct Case
    {
        const char* name;
        std::function<void()> fail;
        QString message;
        // A constraint name or a phrase of the server, looked for anywhere in the details and
        // without regard to case.
        const char* detail;
    };
    const Case cases[] = {
        {"contract number", [&] { AddContract(QStringLiteral("N-1"), QDate(2024, 1, 11), 5000, 500); },
         QStringLiteral("Договор с таким номером уже есть: укажите другой номер и сохраните снова."),
         "CONTRACTS_NUM_UK"},
        {"client name and address",
         [&] {
             db_->Exec(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) values (0, ?, ?)"),
                       {kClient, QStringLiteral("ул. Ленина, 1")});
         },
         QStringLiteral("Клиент с такими Ф.И.О. и адресом уже есть: выберите его из справочника или уточните адрес."),
         "CLIENTS_AK"},
        {"sale of a sold contract", [&] { AddSale(id); },
         QStringLiteral("Этот договор уже продан: обновите список договоров и посмотрите его реализацию."), "SALES_PK"},
        {"update conflict",
         [&] {
             // The order makes the conflict: this connection opens its transaction and reads, db_
             // then changes the row, and the late update meets a version its transaction has not
             // seen. The guard is declared after the connection, so it is destroyed first when the
             // update throws.
             std::unique_ptr<TDatabase> late = t_->Connect(QStringLiteral("SYSDBA"), QString());
             TTransactionGuard snapshot(*late);
             late->Scalar(QStringLiteral("select count(*) from CONTRACTS"));
             db_->Exec(QStringLiteral("update CONTRACTS set NOTE = 'первый' where CONTRACT_ID = ?"), {id});
             late->Exec(QStringLiteral("update CONTRACTS set NOTE = 'второй' where CONTRACT_ID = ?"), {id});
         },
         QStringLiteral("Эти данные в то же время изменил другой пользователь: ничего не сохранено, обновите данные и "
                        "повторите."),
         "update conflicts with concurrent update"},
        {"refused right",
         [&] {
             std::unique_ptr<TDatabase> agent = t_->Connect(kAgentLogin, QString(), TFirebirdDialect::kAgentRole);
             agent->Exec(QStringLiteral("delete from OPERATIONS where DEPOSIT_ID = ?"), {id});
         },
         QStringLiteral("У вас нет прав на это действие: его может выполнить мастер."), "no permission"},
    };
    // Three Latin letters in a row betray server text that leaked into the Russian sentence:
    // CONTRACTS_NUM_UK would match on CONTRACTS, while one or two letters pass.
    const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{3,}"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [text, details] = Shown(c.fail);
        EXPECT_EQ(text, c.message);
        EXPECT_FALSE(text.contains(latinWord)) << text.toStdString();
        EXPECT_TRUE(details.startsWith(QStringLiteral("EDatabaseError: "))) << details.toStdString();
        EXPECT_TRUE(details.contains(QLatin1String(c.detail), Qt::CaseInsensitive)) << details.toStdString();
    }
    EXPECT_EQ(Count(QStringLiteral("CONTRACTS")), 1);
    EXPECT_EQ(Count(QStringLiteral("SALES")), 1);
}

TEST_F(ErrorTextTest, ALostConnectionSaysToReconnectAndARefusedLoginStaysAsTheServerSaidIt)
{
    // All three errors in this test carry -902, so the message has to choose the sentence: a
    // connection that broke, a server that could not be reached, or a login that was rejected.
    const EDatabaseError lost(QStringLiteral("Error reading data from the connection."), -902);
    EXPECT_EQ(ui::ExceptionText(std::make_exception_ptr(lost)),
              QStringLiteral("Связь с сервером базы данных потеряна: последнее действие не сохранено, подключитесь к "
                             "базе заново (\"Подключиться к базе\") и повторите его."));
    EXPECT_EQ(ui::ExceptionDetails(std::make_exception_ptr(lost)),
              QStringLiteral("EDatabaseError: Error reading data from the connection."));
    const EDatabaseError down(QStringLiteral("Не удалось подключиться к базе данных \"h:/x.fdb\":\nUnable to complete "
                                             "network request to host \"h\"."),
                              -902);
    EXPECT_TRUE(
        ui::ExceptionText(std::make_exception_ptr(down)).startsWith(QStringLiteral("Не удалось связаться с сервером")));
    const EDatabaseError login(QStringLiteral("Your user name and password are not defined."), -902);
    EXPECT_EQ(ui::ExceptionText(std::make_exception_ptr(login)),
              QStringLiteral("EDatabaseError: Your user name and password are not defined."));
    // The text above is already the error's type and message in full, so the details stay empty
    // instead of repeating it.
    EXPECT_TRUE(ui::ExceptionDetails(std::make_exception_ptr(login)).isEmpty());
}

// What the client says of a connection that is gone, beside what shares its SQL codes.
TEST(ConnectionLostErrors, AreToldFromOtherFailuresOfTheSameCodes)
{
    // Neither code nor message is enough alone: the phrase about no active connection counts as
    // lost at -904 but not at -204, and -904 with another message is not lost. The client's phrase
    // is also found below a Russian first line.
    const struct
    {
        const char* message;
        int sqlCode;
        bool lost;
    } cases[] = {
        {"connection shutdown", -902, true},
        {"Error writing data to the connection.", -902, true},
        {"connection lost to database", -901, true},
        {"Не удалось выполнить запрос:\ninvalid database handle (no active connection)", -904, true},
        {"unavailable database", -904, false},
        {"Your user name and password are not defined.", -902, false},
        {"invalid database handle (no active connection)", -204, false},
    };
    for (const auto& c : cases) {
        const EDatabaseError e(QString::fromUtf8(c.message), c.sqlCode);
        EXPECT_EQ(TFirebirdDialect::IsConnectionLost(e), c.lost) << c.message;
    }
}

// A report window says what the program's error box says, for every kind of failure.
TEST(ReportErrorText, IsTheProgramsText)
{
    QStringList shown;
    // The sink refers to the local list, so the previous one must be put back before this test
    // returns, or a later report error would write to a destroyed object.
    const report::TErrorSink previous = report::SetReportErrorSink([&shown](const QString& text) { shown << text; });
    // The order matches expected, entry by entry. The last one, an int, is no std::exception and
    // has no message, which is why its text ends right after "Exception: ".
    const std::exception_ptr errors[] = {
        std::make_exception_ptr(Exception(QStringLiteral("Нет данных"))),
        std::make_exception_ptr(EExplained(QStringLiteral("Договор уже закрыт."), QStringLiteral("причина"))),
        std::make_exception_ptr(EDatabaseError(QStringLiteral("Error reading data from the connection."), -902)),
        std::make_exception_ptr(std::runtime_error("disk full")),
        std::make_exception_ptr(42),
    };
    const QStringList expected = {
        QStringLiteral("Exception: Нет данных"),    QStringLiteral("Договор уже закрыт."), ui::ExceptionText(errors[2]),
        QStringLiteral("runtime_error: disk full"), QStringLiteral("Exception: "),
    };
    for (const std::exception_ptr& e : errors)
        report::ShowReportError(nullptr, e);
    report::SetReportErrorSink(previous);
    EXPECT_EQ(shown, expected);
    // The third expectation is computed by the program's own function, so its wording is pinned
    // here separately; otherwise two equally wrong texts would agree.
    EXPECT_TRUE(expected[2].startsWith(QStringLiteral("Связь с сервером базы данных потеряна")));
}

} // namespace
} // namespace zalogar::test

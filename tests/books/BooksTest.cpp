// The reference books on a local database: grid columns, sort orders, look-ups with their
// results and errors, the new-row key rule, and the agents' book where there are no server
// accounts.

#include "TestDatabase.h"

#include "data/Books.h"
#include "data/Errors.h"

#include <gtest/gtest.h>

using namespace zalogar;

namespace {

// Reads by row index in the dataset's current order, so comparing the result with a literal list
// checks the sort order and the row count together.
QStringList Column(TDataSet* ds, const QString& field)
{
    QStringList values;
    for (int i = 0; i < ds->RecordCount(); ++i)
        values << ds->TextAt(i, field);
    return values;
}

// GoogleTest makes a new fixture object for each test and runs SetUp before it. The expected
// counts and orders below rest on the rows inserted there, so another client or agent in SetUp
// changes them: the agents' grid test, for example, counts two agents and then three.
class BooksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        t = test::TTestDatabase::Embedded(QStringLiteral("books"));
        // Names ascending = addresses descending; phones in neither order.
        const char* rows[][3] = {
            {"Борисов", "Ясная 1", "3"}, {"Алексеев", "Южная 2", "1"}, {"Васильев", "Цветочная 3", "2"}};
        // CLIENT_ID goes in as 0 and the look-ups later expect ids above 0: the database puts a
        // real key in place of the zero. The agents below are inserted the same way.
        for (const auto& r : rows)
            t->Db().Exec(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS, CLIENT_PHONE) "
                                        "values (0, ?, ?, ?)"),
                         {QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2])});
        t->Db().Exec(QStringLiteral("insert into PLACES (PLACE_NAME) values ('Сейф')"));
        t->Db().Exec(QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, AGENT_PASSWORD, GROUP_ID) "
                                    "values (0, 'Петров', 'PETROV', '*******', 1)"));
        // The login starts with Z so that login order reverses name order: by name Андреев comes
        // before Петров, by login PETROV comes before ZANDREEV. A sort on the wrong one of the two
        // columns therefore shows up.
        t->Db().Exec(QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, AGENT_PASSWORD, GROUP_ID) "
                                    "values (0, 'Андреев', 'ZANDREEV', '*******', 0)"));
    }
    TDatabase& Db() { return t->Db(); }
    // Owns the database. The books hold a pointer into it and are locals of the test bodies, so
    // they are gone before the fixture releases it.
    std::unique_ptr<test::TTestDatabase> t;
};

TEST_F(BooksTest, ClientColumnsAndOrders)
{
    TClients clients(&Db());
    ASSERT_EQ(clients.Columns().Count(), 4);
    EXPECT_EQ(clients.Columns().At(0).Title, QStringLiteral("Ф.И.О. [сорт]"));
    EXPECT_EQ(clients.Columns().At(1).Width, 240);
    EXPECT_EQ(clients.Columns().At(2).Title, QStringLiteral("Телефон"));
    clients.Open();
    TDataSet* ds = clients.DataSet();

    // The rows were inserted with Борисов first, so the expected list cannot come from insertion
    // order.
    clients.SetOrder(clients.Columns().At(0));
    EXPECT_EQ(Column(ds, QStringLiteral("CLIENT_NAME")),
              (QStringList{QStringLiteral("Алексеев"), QStringLiteral("Борисов"), QStringLiteral("Васильев")}));
    // The same dataset pointer is read after each SetOrder: the order changes in place, without
    // opening the book again. By address the order is Ц, Ю, Я.
    clients.SetOrder(clients.Columns().At(1));
    EXPECT_EQ(Column(ds, QStringLiteral("CLIENT_ADDRESS")),
              (QStringList{QStringLiteral("Цветочная 3"), QStringLiteral("Южная 2"), QStringLiteral("Ясная 1")}));
    // "Телефон" and "Примечание" do not sort: the address order stays.
    clients.SetOrder(clients.Columns().At(2));
    clients.SetOrder(clients.Columns().At(3));
    // The first address tells the orders apart: it would be "Южная 2" by name or by phone and
    // "Ясная 1" in insertion order. "Цветочная 3" can come first only by address.
    EXPECT_EQ(Column(ds, QStringLiteral("CLIENT_ADDRESS")).first(), QStringLiteral("Цветочная 3"));
    EXPECT_EQ(clients.Table()->IndexName(), QStringLiteral("CLIENT_ADDRESS_IDX"));
}

TEST_F(BooksTest, ClientLookUps)
{
    // The book is not opened here: the look-ups have to work without the grid's dataset being
    // active.
    TClients clients(&Db());
    const int id = clients.IdByName(QStringLiteral("Алексеев"));
    EXPECT_GT(id, 0);
    EXPECT_EQ(clients.NameById(id), QStringLiteral("Алексеев"));
    // A client nobody has is an ordinary answer, 0 or an empty string. The places and agents books
    // throw for a missing row instead, so callers must not treat the books alike.
    EXPECT_EQ(clients.IdByName(QStringLiteral("Нет такого")), 0);
    EXPECT_EQ(clients.NameById(99999), QString());

    TClientInfo info;
    // GetById fills the caller's object. Its values are then read by position: 1 is the address
    // and 4 the id that was asked for.
    clients.GetById(id, &info);
    EXPECT_EQ(info.Value(1).toString(), QStringLiteral("Южная 2"));
    EXPECT_EQ(info.Value(4).toInt(), id);
    info.SetValue(2, QStringLiteral("777")); // by index: not a key
    EXPECT_FALSE(info.Key().Contains(QStringLiteral("CLIENT_PHONE")));
}

TEST_F(BooksTest, ADuplicateClientReachesTheCallerAsTheServersError)
{
    TClients clients(&Db());
    clients.Open();
    TDataSet* ds = clients.DataSet();
    ds->Append();
    EXPECT_EQ(ds->Value(QStringLiteral("CLIENT_ID")).toInt(), 0); // the new-row key rule
    // Name and address together repeat the first seeded client. Neither alone makes a duplicate,
    // as the second half of the test shows.
    ds->SetValue(QStringLiteral("CLIENT_NAME"), QStringLiteral("Борисов"));
    ds->SetValue(QStringLiteral("CLIENT_ADDRESS"), QStringLiteral("Ясная 1"));
    try {
        ds->ApplyUpdates();
        // FAIL() records the failure and returns from the test without throwing, so the handler
        // below cannot swallow it.
        FAIL() << "expected -803";
    } catch (const EDatabaseError& e) {
        // -803 is the server's SQL code for a duplicate value in a unique key; it must arrive
        // unchanged for callers to recognise this case.
        EXPECT_EQ(e.SqlCode(), -803);
    }
    // A refused store keeps the row pending. That is why the next lines correct the address and
    // apply again without a second Append.
    EXPECT_TRUE(ds->UpdatesPending());
    // Same name elsewhere is another client.
    ds->SetValue(QStringLiteral("CLIENT_ADDRESS"), QStringLiteral("Ясная 2"));
    ds->ApplyUpdates();
    // Two rows are the seeded Борисов and the corrected one; a duplicate that had slipped through
    // would make three.
    EXPECT_EQ(Db().Scalar(QStringLiteral("select count(*) from CLIENTS where CLIENT_NAME = 'Борисов'")).toInt(), 2);
}

TEST_F(BooksTest, PlaceLookUpAndItsError)
{
    TPlaces places(&Db());
    EXPECT_GT(places.IdByName(QStringLiteral("Сейф")), 0);
    // A missing place is an error, not 0. The message names PLACE_ID, the column that was to be
    // read, and just its beginning is compared.
    try {
        places.IdByName(QStringLiteral("Нет места"));
        FAIL() << "expected the record error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Отсутствует поле с именем PLACE_ID в объекте TDBRecord ")));
    }
    ASSERT_EQ(places.Columns().Count(), 1);
    EXPECT_EQ(places.Columns().At(0).Title, QStringLiteral("Место"));
    places.Open();
    // The dataset carries the key as well, though the grid has a single column for the name.
    EXPECT_EQ(places.DataSet()->FieldNames(), (QStringList{QStringLiteral("PLACE_ID"), QStringLiteral("PLACE_NAME")}));
    places.DataSet()->Append();
    EXPECT_FALSE(places.DataSet()->Value(QStringLiteral("PLACE_ID")).isValid()); // places carry no key
}

TEST_F(BooksTest, AgentLookUpsAndTheirErrors)
{
    TAgents agents(&Db());
    const int id = agents.IdByLogin(QStringLiteral("PETROV"));
    EXPECT_GT(id, 0);
    // Name and login are two ways to the same row, so both must give the same id.
    EXPECT_EQ(agents.IdByName(QStringLiteral("Петров")), id);
    EXPECT_EQ(agents.NameByLogin(QStringLiteral("PETROV")), QStringLiteral("Петров"));
    EXPECT_EQ(agents.LoginById(id), QStringLiteral("PETROV"));

    // Pairs a look-up that must fail with the column its error names. That is the column to be
    // returned, not the one searched: IdByLogin fails on AGENT_ID, NameByLogin on AGENT_NAME.
    struct Missing
    {
        std::function<void()> call;
        QString column;
    };
    const Missing cases[] = {
        {[&] { agents.IdByLogin(QStringLiteral("NOBODY")); }, QStringLiteral("AGENT_ID")},
        {[&] { agents.IdByName(QStringLiteral("Никто")); }, QStringLiteral("AGENT_ID")},
        {[&] { agents.NameByLogin(QStringLiteral("NOBODY")); }, QStringLiteral("AGENT_NAME")},
        {[&] { agents.LoginById(99999); }, QStringLiteral("AGENT_LOGIN")},
    };
    for (const Missing& c : cases) {
        try {
            c.call();
            // ADD_FAILURE does not leave the test, so the remaining cases still run after one
            // look-up wrongly succeeds.
            ADD_FAILURE() << "no error for " << c.column.toStdString();
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Отсутствует поле с именем ") + c.column))
                << e.Message().toStdString();
        }
    }
}

// An empty name names no row: the look-ups answer as for a name nobody has, never with the
// table's first row.
TEST_F(BooksTest, LookUpsOfAnEmptyNameFindNothing)
{
    TClients clients(&Db());
    TAgents agents(&Db());
    TPlaces places(&Db());
    // QString() is null while QStringLiteral("") is empty but not null. Both forms are tried, as a
    // query parameter could treat them differently; both must give 0.
    EXPECT_EQ(clients.IdByName(QString()), 0);
    EXPECT_EQ(clients.IdByName(QStringLiteral("")), 0);
    struct Case
    {
        const char* name;
        // All the calls return int so that they fit one table; the look-up that returns a name
        // gives the length of its text instead.
        std::function<int()> call;
        QString column;
    };
    const Case cases[] = {
        {"agent by login", [&] { return agents.IdByLogin(QString()); }, QStringLiteral("AGENT_ID")},
        {"agent by name", [&] { return agents.IdByName(QStringLiteral("")); }, QStringLiteral("AGENT_ID")},
        {"agent name by login", [&] { return int(agents.NameByLogin(QString()).size()); },
         QStringLiteral("AGENT_NAME")},
        {"place", [&] { return places.IdByName(QString()); }, QStringLiteral("PLACE_ID")},
    };
    for (const Case& c : cases) {
        // Two cases expect the same column, so the trace is what tells them apart in a failure
        // report.
        SCOPED_TRACE(c.name);
        try {
            const int found = c.call();
            ADD_FAILURE() << "found " << found;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Отсутствует поле с именем ") + c.column))
                << e.Message().toStdString();
        }
    }
}

TEST_F(BooksTest, AgentLoginsCompareWithoutCase)
{
    // A row stored before logins were upper-cased is found as well.
    Db().Exec(QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, AGENT_PASSWORD, GROUP_ID) "
                             "values (0, 'Старый', 'Kassa', '*******', 0)"));
    // A Cyrillic login checks that the comparison folds letters outside ASCII too.
    Db().Exec(QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, AGENT_PASSWORD, GROUP_ID) "
                             "values (0, 'Кассир', 'КАССИР', '*******', 0)"));
    TAgents agents(&Db());
    struct Case
    {
        QString typed;
        QString stored;
    };
    const Case cases[] = {
        {QStringLiteral("petrov"), QStringLiteral("PETROV")}, {QStringLiteral("Petrov"), QStringLiteral("PETROV")},
        {QStringLiteral("kassa"), QStringLiteral("Kassa")},   {QStringLiteral("KASSA"), QStringLiteral("Kassa")},
        {QStringLiteral("кассир"), QStringLiteral("КАССИР")}, {QStringLiteral("Кассир"), QStringLiteral("КАССИР")},
    };
    for (const Case& c : cases) {
        // Typed and stored spelling must lead to the same row, and LoginById must return the
        // stored spelling: "kassa" finds the row and reads back as "Kassa", not "KASSA".
        EXPECT_EQ(agents.IdByLogin(c.typed), agents.IdByLogin(c.stored)) << c.typed.toStdString();
        EXPECT_EQ(agents.LoginById(agents.IdByLogin(c.typed)), c.stored) << c.typed.toStdString();
        EXPECT_EQ(agents.NameByLogin(c.typed), agents.NameByLogin(c.stored)) << c.typed.toStdString();
        EXPECT_EQ(TAgents::IdOfLogin(Db(), c.typed), agents.IdByLogin(c.stored)) << c.typed.toStdString();
    }
    // The static look-up takes a database instead of a book and answers 0 for an unknown or empty
    // login, where IdByLogin throws.
    EXPECT_EQ(TAgents::IdOfLogin(Db(), QStringLiteral("nobody")), 0);
    EXPECT_EQ(TAgents::IdOfLogin(Db(), QString()), 0);

    // The book stores a login as the server stores it and takes none twice, in any case. The
    // column holds 31 characters, the server 31 bytes: 16 Cyrillic letters fit the one, not the other.
    agents.Open();
    TDataSet* ds = agents.DataSet();
    // U+0436 takes two bytes in UTF-8, as does its capital. Sixteen letters make 32 bytes, one
    // over the limit of 31; fifteen make 30 and fit.
    const QString cyrillic16 = QString(16, QChar(0x0436));
    struct Store
    {
        QString typed;
        QString refusal; // how the refusal begins; empty when stored
    };
    // The duplicate message quotes the login in upper case, the form it would be stored in; the
    // length message quotes it as typed. The first two cases clash with rows already in the table,
    // one Latin and one Cyrillic.
    const Store stores[] = {
        {QStringLiteral("pEtRoV"), QStringLiteral("Агент с логином \"PETROV\" уже есть")},
        {QStringLiteral("кассир"), QStringLiteral("Агент с логином \"КАССИР\" уже есть")},
        {cyrillic16, QStringLiteral("Логин \"%1\" слишком длинный").arg(cyrillic16)},
        {QStringLiteral("новый"), QString()},
        {cyrillic16.left(15), QString()},
    };
    for (const Store& st : stores) {
        ds->Append();
        // The name is built from the typed login, which lets the last check find the row again as
        // "Агент новый" whatever the login was turned into.
        ds->SetValue(QStringLiteral("AGENT_NAME"), QStringLiteral("Агент ") + st.typed);
        ds->SetValue(QStringLiteral("AGENT_LOGIN"), st.typed);
        ds->SetValue(QStringLiteral("AGENT_PASSWORD"), QStringLiteral("pw"));
        ds->SetValue(QStringLiteral("GROUP_ID"), 0);
        if (!st.refusal.isEmpty()) {
            try {
                ds->ApplyUpdates();
                ADD_FAILURE() << "stored " << st.typed.toStdString();
            } catch (const Exception& e) {
                EXPECT_TRUE(e.Message().startsWith(st.refusal)) << e.Message().toStdString();
            }
            // Drops the refused row. Left pending, it would be sent again with the next case's
            // ApplyUpdates and fail that one too.
            ds->CancelUpdates();
        } else {
            ds->ApplyUpdates();
        }
    }
    // The two are the seeded PETROV and the КАССИР inserted above; the refused spellings must not
    // have added to them.
    EXPECT_EQ(
        Db().Scalar(QStringLiteral("select count(*) from AGENTS where upper(AGENT_LOGIN) in ('PETROV', 'КАССИР')"))
            .toInt(),
        2);
    // The prefix would match the 16-letter login as well, so a count of one shows that the longer
    // one was refused. It is upper-cased because that is how the book stores it.
    EXPECT_EQ(Db().Scalar(QStringLiteral("select count(*) from AGENTS where AGENT_LOGIN starting with ?"),
                          {cyrillic16.left(15).toUpper()})
                  .toInt(),
              1)
        << "only the 15-letter login is stored";
    EXPECT_EQ(Db().Scalar(QStringLiteral("select AGENT_LOGIN from AGENTS where AGENT_NAME = ?"),
                          {QStringLiteral("Агент новый")})
                  .toString(),
              QStringLiteral("НОВЫЙ"));
}

// What the agents' grid shows: the group by name, also after a store (which commits the shared
// reading transaction and so closes the groups with every list); the password never in clear.
TEST_F(BooksTest, AgentsGridKeepsTheGroupAfterAStoreAndMasksThePassword)
{
    TAgents agents(&Db());
    agents.Open();
    TDataSet* ds = agents.DataSet();
    TDataSetModel model(ds, agents.Columns());
    // Column positions are looked up by field name, so the test does not depend on the order of
    // the grid's columns.
    const int group = agents.Columns().IndexOf(QStringLiteral("AG_GROUP"));
    const int password = agents.Columns().IndexOf(QStringLiteral("AGENT_PASSWORD"));
    // Collects the displayed text of one column from the model. The row count is asked anew on
    // each call, so the same lambda serves before and after the store.
    auto shown = [&](int column) {
        QStringList texts;
        for (int r = 0; r < model.rowCount(); ++r)
            texts << model.data(model.index(r, column)).toString();
        return texts;
    };
    const QStringList groups = shown(group);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_FALSE(groups.contains(QString())) << groups.join(QLatin1Char(',')).toStdString();

    ds->Append();
    ds->SetValue(QStringLiteral("AGENT_NAME"), QStringLiteral("Третий"));
    ds->SetValue(QStringLiteral("AGENT_LOGIN"), QStringLiteral("third"));
    ds->SetValue(QStringLiteral("AGENT_PASSWORD"), QStringLiteral("Секрет1"));
    // The group is given by its name alone; GROUP_ID is not set here and has to follow from the
    // choice.
    ds->SetValue(QStringLiteral("AG_GROUP"), QStringLiteral("Мастера"));
    // Typed, not yet stored: the grid shows one mask character per character.
    const int typedRow = ds->RecNo() - 1;
    // "Секрет1" has seven characters, hence seven mask characters on display. The edit role still
    // returns the typed text, since the editor needs the real value.
    EXPECT_EQ(model.data(model.index(typedRow, password)).toString(), QString(7, TDataSetModel::kPasswordCharacter));
    EXPECT_EQ(model.data(model.index(typedRow, password), Qt::EditRole).toString(), QStringLiteral("Секрет1"));
    ds->ApplyUpdates();

    // The store must leave both the agents and the group list open again, or the group names below
    // would come out empty.
    ASSERT_TRUE(ds->Active());
    EXPECT_TRUE(agents.Groups()->Active());
    QStringList after = shown(group);
    ASSERT_EQ(after.size(), 3);
    EXPECT_FALSE(after.contains(QString())) << after.join(QLatin1Char(',')).toStdString();
    // The login was typed as "third" but is stored in upper case. Locate also makes the row
    // current, so that RecNo can point to it in the model.
    ASSERT_TRUE(ds->Locate(QStringLiteral("AGENT_LOGIN"), QStringLiteral("THIRD")));
    EXPECT_EQ(model.data(model.index(ds->RecNo() - 1, group)).toString(), QStringLiteral("Мастера"));
    // After the store each password shows as many characters as the fixed mask has, so the display
    // says nothing about the real length.
    for (const QString& text : shown(password))
        EXPECT_EQ(text, QString(TAgents::kPasswordMask.size(), TDataSetModel::kPasswordCharacter));
}

TEST_F(BooksTest, AgentsShowTheGroupByNameAndSortByNameGroupLogin)
{
    TAgents agents(&Db());
    EXPECT_TRUE(agents.Open());
    // Opening the agents also opens the group list, which the AG_GROUP field needs to turn
    // GROUP_ID into a name.
    EXPECT_TRUE(agents.Groups()->Active());
    TDataSet* ds = agents.DataSet();
    EXPECT_EQ(ds->FieldNames(),
              (QStringList{QStringLiteral("AGENT_ID"), QStringLiteral("AGENT_NAME"), QStringLiteral("AGENT_LOGIN"),
                           QStringLiteral("AGENT_PASSWORD"), QStringLiteral("GROUP_ID"), QStringLiteral("AG_GROUP")}));
    EXPECT_FALSE(ds->Field(0).Visible);

    const TColumns& c = agents.Columns();
    ASSERT_EQ(c.Count(), 4);
    agents.SetOrder(c.At(0));
    EXPECT_EQ(Column(ds, QStringLiteral("AGENT_NAME")),
              (QStringList{QStringLiteral("Андреев"), QStringLiteral("Петров")}));
    // Sorts by the group's name, not by a column of the agent's own: Андреев's "Агенты" comes
    // before Петров's "Мастера".
    agents.SetOrder(c.At(1));
    EXPECT_EQ(Column(ds, QStringLiteral("AG_GROUP")),
              (QStringList{QStringLiteral("Агенты"), QStringLiteral("Мастера")}));
    agents.SetOrder(c.At(2));
    EXPECT_EQ(Column(ds, QStringLiteral("AGENT_LOGIN")),
              (QStringList{QStringLiteral("PETROV"), QStringLiteral("ZANDREEV")}));
    agents.SetOrder(c.At(3)); // "Пароль" does not sort
    EXPECT_EQ(agents.Table()->IndexName(), QStringLiteral("AGENT_LOGIN_IDX"));

    // Choosing a group by its name sets GROUP_ID.
    ds->First();
    // In login order the first row is PETROV, whose group is 1 ("Мастера"). Choosing "Агенты" must
    // therefore change GROUP_ID from 1 to 0, which an ignored choice would not do.
    ds->SetValue(QStringLiteral("AG_GROUP"), QStringLiteral("Агенты"));
    EXPECT_EQ(ds->Value(QStringLiteral("GROUP_ID")).toInt(), 0);

    // The group change was not applied, yet Close is expected to succeed and to close the group
    // list along with the agents.
    EXPECT_TRUE(agents.Close());
    EXPECT_FALSE(agents.Groups()->Active());
}

TEST_F(BooksTest, LocalAgentStoreKeepsRowsAndGrantsWithoutServerUsers)
{
    TAgents agents(&Db());
    // Counts the requests for an administrator's password. The source has to be set for the count
    // to mean anything: 0 must come from the book not asking.
    int asked = 0;
    agents.SetAdminPasswordSource([&] {
        ++asked;
        return QStringLiteral("unused");
    });
    agents.Open();
    TDataSet* ds = agents.DataSet();
    ds->Append();
    EXPECT_EQ(ds->Value(QStringLiteral("AGENT_ID")).toInt(), 0);
    ds->SetValue(QStringLiteral("AGENT_NAME"), QStringLiteral("Новиков"));
    ds->SetValue(QStringLiteral("AGENT_LOGIN"), QStringLiteral("novikov"));
    ds->SetValue(QStringLiteral("AGENT_PASSWORD"), QStringLiteral("secret"));
    ds->SetValue(QStringLiteral("GROUP_ID"), 1);
    ds->ApplyUpdates();

    EXPECT_EQ(asked, 0); // no administrator is needed without a server
    // The store succeeds but leaves a note for the user to read.
    EXPECT_FALSE(agents.Note().isEmpty());
    // The login typed in lower case is stored as the server stores user names.
    EXPECT_EQ(Db().Scalar(QStringLiteral("select AGENT_PASSWORD from AGENTS where AGENT_LOGIN = 'NOVIKOV'")).toString(),
              TAgents::kPasswordMask);
    // In the server's privilege table 'M' marks membership in a role and grant option 2 the right
    // to pass it on. An agent of group 1 must hold two such roles, even though no server user was
    // created.
    EXPECT_EQ(Db().Scalar(QStringLiteral("select count(*) from RDB$USER_PRIVILEGES where RDB$PRIVILEGE = 'M' "
                                         "and RDB$USER = 'NOVIKOV' and RDB$GRANT_OPTION = 2"))
                  .toInt(),
              2);
    ASSERT_TRUE(ds->Locate(QStringLiteral("AGENT_LOGIN"), QStringLiteral("NOVIKOV")));
    EXPECT_EQ(ds->Text(QStringLiteral("AGENT_PASSWORD")), TAgents::kPasswordMask);
}

TEST_F(BooksTest, CurrentUserCannotBeEditedOrDeleted)
{
    // The embedded connection's user is SYSDBA; an agent row under that login stands for it.
    Db().Exec(QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, AGENT_PASSWORD, GROUP_ID) "
                             "values (0, 'Администратор', 'sysdba', '*******', 1)"));
    TAgents agents(&Db());
    agents.Open();
    TDataSet* ds = agents.DataSet();
    ASSERT_TRUE(ds->Locate(QStringLiteral("AGENT_LOGIN"), QStringLiteral("sysdba")));
    // The edit itself is accepted; the refusal comes when ApplyUpdates tries to store it. The
    // deletion further down works the same way.
    ds->SetValue(QStringLiteral("AGENT_NAME"), QStringLiteral("Другой"));
    try {
        ds->ApplyUpdates();
        FAIL() << "expected the refusal";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(
            QStringLiteral("Нельзя изменить параметры для текущего пользователя \n\nInfo: TClients:")))
            << e.Message().toStdString();
    }
    // The refused edit has to be dropped before the deletion is tried, otherwise both changes
    // would concern the same row. The row is then located again, as the current position may have
    // moved.
    ds->CancelUpdates();
    ASSERT_TRUE(ds->Locate(QStringLiteral("AGENT_LOGIN"), QStringLiteral("sysdba")));
    ds->Delete();
    try {
        ds->ApplyUpdates();
        FAIL() << "expected the refusal";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Нельзя удалить текущего пользователя \n\nInfo: TClients:")))
            << e.Message().toStdString();
    }
    // The old name under the same login shows that neither the edit nor the deletion reached the
    // table.
    EXPECT_EQ(Db().Scalar(QStringLiteral("select AGENT_NAME from AGENTS where AGENT_LOGIN = 'sysdba'")).toString(),
              QStringLiteral("Администратор"));
}

// Deleting a client who has contracts, or an agent who made contracts or operations, is refused
// in one Russian sentence naming the contracts; the deletion stays pending for "Отмена".
TEST_F(BooksTest, DeletingAClientOrAgentWithContractsNamesTheContracts)
{
    // Runs a query and takes its single value as a number; it serves for ids here and for a count
    // at the end.
    auto id = [&](const char* sql) { return Db().Scalar(QString::fromUtf8(sql)).toInt(); };
    const int borisov = id("select CLIENT_ID from CLIENTS where CLIENT_NAME = 'Борисов'");
    const int petrov = id("select AGENT_ID from AGENTS where AGENT_LOGIN = 'PETROV'");
    const int andreev = id("select AGENT_ID from AGENTS where AGENT_LOGIN = 'ZANDREEV'");
    // Puts one contract into each table, 501 as "А-7" and 502 as "Ш-3", both for Борисов and made
    // by Петров. Their refusals must therefore gather numbers from both tables.
    for (const char* table : {"CONTRACTS", "PENALTY_CONTRACTS"})
        Db().Exec(QStringLiteral("insert into %1 (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_STATE, "
                                 "CONTRACT_NUM) values (?, ?, ?, ?, 0, ?)")
                      .arg(QString::fromLatin1(table)),
                  {QString::fromLatin1(table) == QStringLiteral("CONTRACTS") ? 501 : 502, borisov, petrov,
                   QDate(2024, 1, 10), QString::fromLatin1(table) == QStringLiteral("CONTRACTS") ? "А-7" : "Ш-3"});
    // Андреев only took a payment on the second variant's contract.
    Db().Exec(QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, "
                             "OP_PERC_SUM, OP_PENALTY_SUM, OP_DATE) values (0, ?, 502, ?, 100, 0, 0, ?)"),
              {andreev, borisov, QDate(2024, 2, 1)});

    struct Case
    {
        // A pointer to the common base lets one loop drive both the clients' and the agents' book.
        TTableWrapper* book;
        const char* field;
        const char* value;
        const char* message;
    };
    TClients clients(&Db());
    TAgents agents(&Db());
    // Петров made both contracts and is told of both. Андреев made none but has an operation on
    // 502, so his message names "Ш-3" alone.
    const Case cases[] = {
        {&clients, "CLIENT_NAME", "Борисов",
         "Клиента «Борисов» нельзя удалить: на него оформлены договоры № А-7, Ш-3. "
         "Нажмите «Отмена», чтобы вернуть запись."},
        {&agents, "AGENT_LOGIN", "PETROV",
         "Агента «Петров» нельзя удалить: он оформлял договоры № А-7, Ш-3 или проводил по ним операции. "
         "Нажмите «Отмена», чтобы вернуть запись."},
        {&agents, "AGENT_LOGIN", "ZANDREEV",
         "Агента «Андреев» нельзя удалить: он оформлял договоры № Ш-3 или проводил по ним операции. "
         "Нажмите «Отмена», чтобы вернуть запись."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        c.book->Open();
        TDataSet* ds = c.book->DataSet();
        const int before = ds->RecordCount();
        ASSERT_TRUE(ds->Locate(QString::fromLatin1(c.field), QString::fromUtf8(c.value)));
        ds->Delete();
        try {
            // The deletion is pending until this call, and the refusal must be an EExplained. An
            // exception of another type is not caught here and fails the test.
            ds->ApplyUpdates();
            FAIL() << "expected the refusal";
        } catch (const EExplained& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
        EXPECT_TRUE(ds->UpdatesPending());
        // Undoes the deletion as "Отмена" would, and the row count must return to what it was. The
        // agents' book is used again in the next case, so it must carry no pending change there.
        ds->CancelUpdates();
        EXPECT_EQ(ds->RecordCount(), before);
        c.book->Close();
    }
    // Without contracts the client goes.
    clients.Open();
    ASSERT_TRUE(clients.DataSet()->Locate(QStringLiteral("CLIENT_NAME"), QStringLiteral("Алексеев")));
    clients.DataSet()->Delete();
    clients.DataSet()->ApplyUpdates();
    EXPECT_EQ(id("select count(*) from CLIENTS where CLIENT_NAME = 'Алексеев'"), 0);
}

} // namespace

// The list wrappers over a real (embedded) database: statement parts, filters bound as
// parameters, order kept across close and open, and the harmless cases of closing.

#include "TestDatabase.h"

#include "data/DataSetWrapper.h"
#include "data/Errors.h"

#include <gtest/gtest.h>

using namespace zalogar;

namespace {

// A list of clients as the domain lists are built: a select, a fixed condition, an order.
class TClientList : public TQueryWrapper
{
public:
    // The three parts are stored here, and Open later joins them into one statement. The leading
    // space in OrderPart matters to the tests, which compare both the part and the joined text
    // exactly. Columns are reached by position below: 0 is the name, 1 is the address.
    explicit TClientList(TDatabase* db) : TQueryWrapper(db)
    {
        SelectPart = QStringLiteral("select CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS, CLIENT_PHONE from CLIENTS");
        WherePart = QStringLiteral("where CLIENT_ID > 0");
        OrderPart = QStringLiteral(" order by CLIENT_ID");
        AddColumn(QStringLiteral("CLIENT_NAME"), 120, QStringLiteral("ФИО"));
        AddColumn(QStringLiteral("CLIENT_ADDRESS"), 240, QStringLiteral("Адрес"));
    }
    // Single records are not exercised through this list, so both overrides do nothing.
    void GetById(int, TDBRecord*) override {}
    void Add(TDBRecord*) override {}
    QStringList conditions; // every condition AddFilter saw
    // AddFieldFilter builds a condition and passes it through this virtual method, so recording
    // here shows how many conditions were produced. The call to the base must stay, or FilterPart
    // would not receive them.
    void AddFilter(const QString& condition) override
    {
        conditions << condition;
        TQueryWrapper::AddFilter(condition);
    }
};

// Collects the names in the order the statement returned them, so a comparison with a list checks
// the filter and the sort together. An empty result gives an empty list.
QStringList Names(TDataSet* ds)
{
    QStringList names;
    for (int i = 0; i < ds->RecordCount(); ++i)
        names << ds->ValueAt(i, QStringLiteral("CLIENT_NAME")).toString();
    return names;
}

class WrapperTest : public ::testing::Test
{
protected:
    // Fills the table with six clients whose address numbers fall as n rises while the phone
    // alternates. For example, "ИВАНЬКОВ" has n = 4, so it gets "Адрес 2" and phone "0".
    // Single-digit numbers keep text order equal to numeric order. The id is passed as 0, yet the
    // rows later satisfy CLIENT_ID > 0, so the database assigns the real id on insert.
    void SetUp() override
    {
        t = test::TTestDatabase::Embedded(QStringLiteral("wrapper"));
        const QStringList names = {QStringLiteral("Иванов Пётр"),  QStringLiteral("иванова Анна"),
                                   QStringLiteral("Сидоров Иван"), QStringLiteral("O'Brien; Drop"),
                                   QStringLiteral("ИВАНЬКОВ"),     QStringLiteral("Яковлев")};
        int n = 0;
        for (const QString& name : names) {
            t->Db().Exec(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS, "
                                        "CLIENT_PHONE) values (0, ?, ?, ?)"),
                         {name, QStringLiteral("Адрес %1").arg(6 - n), QString::number(n % 2)});
            ++n;
        }
    }
    // Lists in the tests are locals, so they are destroyed before this member and do not outlive
    // their database.
    std::unique_ptr<test::TTestDatabase> t;
};

TEST_F(WrapperTest, OpenJoinsThePartsAndReadsTheRows)
{
    TClientList list(&t->Db());
    EXPECT_TRUE(list.Open());
    // The parts are joined by line breaks and otherwise left as they are, hence the space after
    // the second break.
    EXPECT_EQ(list.DataSet()->Sql(),
              QStringLiteral("select CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS, CLIENT_PHONE from CLIENTS\n"
                             "where CLIENT_ID > 0\n order by CLIENT_ID"));
    EXPECT_EQ(list.DataSet()->RecordCount(), 6);
    // No row has been selected yet, so Value reads the first row right after opening.
    EXPECT_EQ(list.DataSet()->Value(QStringLiteral("CLIENT_NAME")).toString(), QStringLiteral("Иванов Пётр"));
    EXPECT_TRUE(list.Close());
    EXPECT_FALSE(list.DataSet()->Active());
}

TEST_F(WrapperTest, SetOrderOnAClosedListChangesNothing)
{
    TClientList list(&t->Db());
    // Sorting takes effect on an open list only: here the column is ignored, OrderPart keeps its
    // text and no query is run.
    list.SetOrder(list.Columns().At(0));
    EXPECT_EQ(list.OrderPart, QStringLiteral(" order by CLIENT_ID"));
    EXPECT_FALSE(list.DataSet()->Active());
}

TEST_F(WrapperTest, SetOrderReordersAnOpenList)
{
    TClientList list(&t->Db());
    list.Open();
    list.SetOrder(list.Columns().At(1)); // CLIENT_ADDRESS: "Адрес 1".."Адрес 6", reverse of insertion
    EXPECT_EQ(list.OrderPart, QStringLiteral(" order by CLIENT_ADDRESS"));
    // SetOrder has run the new statement itself, since the test calls neither Refresh nor a second
    // Open.
    ASSERT_TRUE(list.DataSet()->Active());
    EXPECT_EQ(Names(list.DataSet()).first(), QStringLiteral("Яковлев"));
}

TEST_F(WrapperTest, TwoFiltersAreJoinedWithAndAfterTheFixedConditions)
{
    TClientList list(&t->Db());
    // With both flags true the condition is a prefix match that ignores case; with both false, as
    // in the next call, it is plain equality. Parameters are numbered in the order of adding: F1,
    // then F2.
    list.AddFieldFilter(QStringLiteral("CLIENT_NAME"), QStringLiteral("ив"), true, true);
    list.AddFieldFilter(QStringLiteral("CLIENT_PHONE"), QStringLiteral("0"), false, false);
    EXPECT_EQ(list.FilterPart,
              QStringLiteral("UPPER(CLIENT_NAME) like :F1 escape ascii_char(92) and CLIENT_PHONE = :F2"));
    EXPECT_EQ(list.conditions.size(), 2);
    // The bound value is upper-cased to match UPPER on the column, and the wildcard is appended to
    // the value, not to the statement: "ив" becomes "ИВ%".
    EXPECT_EQ(list.FilterParams().value(QStringLiteral("F1")).toString(), QStringLiteral("ИВ%"));
    list.Open();
    // FilterPart itself carries no leading "and"; the word is put in when the statement is joined,
    // because a fixed condition already stands before it.
    EXPECT_TRUE(list.DataSet()->Sql().contains(QStringLiteral(
        "where CLIENT_ID > 0 and UPPER(CLIENT_NAME) like :F1 escape ascii_char(92) and CLIENT_PHONE = :F2")));
    // Phones alternate "0", "1": of the three "ив" names only the first and the fifth row have "0".
    EXPECT_EQ(Names(list.DataSet()), (QStringList{QStringLiteral("Иванов Пётр"), QStringLiteral("ИВАНЬКОВ")}));
}

TEST_F(WrapperTest, ClearFilterAndRefreshGiveTheWholeListInTheLastOrder)
{
    TClientList list(&t->Db());
    list.Open();
    list.SetOrder(list.Columns().At(1));
    list.AddFieldFilter(QStringLiteral("CLIENT_NAME"), QStringLiteral("Я"), true, true);
    // The filter was added to a list that was already open, so the statement has to run again
    // before the rows are counted.
    list.Refresh();
    EXPECT_EQ(list.DataSet()->RecordCount(), 1);
    // Clearing touches the filter and leaves the order alone, which is why the address order is
    // still in force after the next Refresh.
    list.ClearFilter();
    EXPECT_TRUE(list.FilterPart.isEmpty());
    list.Refresh();
    EXPECT_EQ(list.DataSet()->RecordCount(), 6);
    EXPECT_EQ(list.OrderPart, QStringLiteral(" order by CLIENT_ADDRESS"));
    EXPECT_EQ(Names(list.DataSet()).first(), QStringLiteral("Яковлев"));
}

TEST_F(WrapperTest, FilterAndOrderPersistAcrossCloseAndOpen)
{
    TClientList list(&t->Db());
    list.Open();
    list.SetOrder(list.Columns().At(1));
    list.AddFieldFilter(QStringLiteral("CLIENT_NAME"), QStringLiteral("иван"), true, true);
    list.Close();
    list.Open();
    // The three names have addresses 2, 5 and 6, so this is address order. In the original
    // CLIENT_ID order "Иванов Пётр" would come first, which makes a lost SetOrder visible.
    EXPECT_EQ(Names(list.DataSet()),
              (QStringList{QStringLiteral("ИВАНЬКОВ"), QStringLiteral("иванова Анна"), QStringLiteral("Иванов Пётр")}));
}

struct LikeCase
{
    const char* name;
    QString value;
    QStringList expected; // in CLIENT_ID order
};

// Inherits the fixture, so SetUp gives each parameter its own six rows.
class LikeIgnoreCase : public WrapperTest, public ::testing::WithParamInterface<LikeCase>
{
};

TEST_P(LikeIgnoreCase, MatchesEveryRowStartingWithTheValueInAnyCase)
{
    const LikeCase& c = GetParam();
    TClientList list(&t->Db());
    list.AddFieldFilter(QStringLiteral("CLIENT_NAME"), c.value, true, true);
    list.Open();
    EXPECT_EQ(Names(list.DataSet()), c.expected);
}

// "Сидоров Иван" is absent on purpose: the match is anchored at the start of the name, and there
// "Иван" comes second.
const QStringList kIvan = {QStringLiteral("Иванов Пётр"), QStringLiteral("иванова Анна"), QStringLiteral("ИВАНЬКОВ")};

// "longer" drops "ИВАНЬКОВ" because its sixth letter differs from that of "иванов".
// "statement_text" finds nothing because it is compared as a value and no name starts with it. The
// lambda turns the case name into part of the test name, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cyrillic, LikeIgnoreCase,
    ::testing::Values(
        LikeCase{"lower", QStringLiteral("иван"), kIvan}, LikeCase{"upper", QStringLiteral("ИВАН"), kIvan},
        LikeCase{"mixed", QStringLiteral("иВаН"), kIvan},
        LikeCase{"longer", QStringLiteral("иванов"), {QStringLiteral("Иванов Пётр"), QStringLiteral("иванова Анна")}},
        LikeCase{"one_letter", QStringLiteral("я"), {QStringLiteral("Яковлев")}},
        LikeCase{"quote", QStringLiteral("o'b"), {QStringLiteral("O'Brien; Drop")}},
        LikeCase{"semicolon", QStringLiteral("O'Brien;"), {QStringLiteral("O'Brien; Drop")}},
        LikeCase{"statement_text", QStringLiteral("'; delete from CLIENTS; --"), {}},
        LikeCase{"none", QStringLiteral("Щ"), {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct WildcardCase
{
    const char* name;
    QString typed;
    QStringList expected; // in CLIENT_ID order
};

class TypedWildcards : public WrapperTest, public ::testing::WithParamInterface<WildcardCase>
{
};

// % and _ typed into a filter are the characters themselves, not wildcards.
TEST_P(TypedWildcards, FindWhatWasTyped)
{
    const WildcardCase& c = GetParam();
    int id = 100;
    // The names come in pairs, one with the special character and one that differs at that place.
    // If the typed "a_" worked as a wildcard it would find "AXB" as well, and "50%" would find
    // "500 руб".
    for (const char* name : {"A_B", "AXB", "50% скидка", "500 руб", "C\\D", "CXD"})
        t->Db().Exec(
            QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) values (?, ?, 'Адрес')"),
            {++id, QString::fromUtf8(name)});
    TClientList list(&t->Db());
    list.AddFieldFilter(QStringLiteral("CLIENT_NAME"), c.typed, true, true);
    list.Open();
    EXPECT_EQ(Names(list.DataSet()), c.expected);
}

// A lone "_" or "%" acting as a wildcard would return the whole table, so an empty result shows
// the escaping. Likewise "ив_н" would match "Иванов Пётр" if the underscore stood for any letter.
INSTANTIATE_TEST_SUITE_P(Escaped, TypedWildcards,
                         ::testing::Values(WildcardCase{"underscore_alone", QStringLiteral("_"), {}},
                                           WildcardCase{"percent_alone", QStringLiteral("%"), {}},
                                           WildcardCase{"underscore", QStringLiteral("a_"), {QStringLiteral("A_B")}},
                                           WildcardCase{
                                               "percent", QStringLiteral("50%"), {QStringLiteral("50% скидка")}},
                                           WildcardCase{"backslash", QStringLiteral("c\\"), {QStringLiteral("C\\D")}},
                                           WildcardCase{"underscore_inside_name", QStringLiteral("ив_н"), {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WrapperTest, AFilterValueNeverEntersTheStatement)
{
    TClientList list(&t->Db());
    list.AddFieldFilter(QStringLiteral("CLIENT_NAME"), QStringLiteral("x' or '1'='1"), false, false);
    list.Open();
    // The statement holds just the parameter name, so no piece of the value can appear in it. The
    // whole text is compared with the names, and none is equal to it.
    EXPECT_FALSE(list.DataSet()->Sql().contains(QStringLiteral("'1'")));
    EXPECT_EQ(list.DataSet()->RecordCount(), 0);
    // The quote in an exact match is an ordinary character.
    list.ClearFilter();
    list.AddFieldFilter(QStringLiteral("CLIENT_NAME"), QStringLiteral("O'Brien; Drop"), false, false);
    list.Refresh();
    EXPECT_EQ(list.DataSet()->RecordCount(), 1);
    EXPECT_EQ(t->Db().Scalar(QStringLiteral("select count(*) from CLIENTS")).toInt(), 6);
}

TEST_F(WrapperTest, ClosingAClosedListAndDestroyingAnOpenOneAreHarmless)
{
    {
        TClientList list(&t->Db());
        EXPECT_TRUE(list.Close());
        EXPECT_TRUE(list.Close());
        list.Open();
        EXPECT_TRUE(list.Close());
        EXPECT_TRUE(list.Close());
        list.Open();
    } // destroyed open
    TClientList again(&t->Db());
    EXPECT_TRUE(again.Open());
}

TEST_F(WrapperTest, CommittingTheReadingTransactionClosesEveryList)
{
    TClientList a(&t->Db());
    TClientList b(&t->Db());
    a.Open();
    b.Open();
    // Both lists read within the default transaction, so ending it closes their data sets
    // together. Reopening needs no explicit start of a new one.
    t->Db().DefaultTransaction()->Commit();
    EXPECT_FALSE(a.DataSet()->Active());
    EXPECT_FALSE(b.DataSet()->Active());
    EXPECT_TRUE(a.Open());
}

TEST_F(WrapperTest, ABadStatementLeavesTheListClosedAndReachesTheCaller)
{
    TClientList list(&t->Db());
    list.WherePart = QStringLiteral("where NO_SUCH_COLUMN = 1");
    // A failed statement is reported by an exception, not by a false result, so a caller has to be
    // ready to catch it.
    EXPECT_THROW(list.Open(), EDatabaseError);
    EXPECT_FALSE(list.DataSet()->Active());
}

// Derives from the base wrapper directly and supplies no data set, which is what the assertion
// test needs.
class TNoDataSet : public TDataSetWrapper
{
public:
    using TDataSetWrapper::TDataSetWrapper;
    void GetById(int, TDBRecord*) override {}
    void Add(TDBRecord*) override {}
};

TEST(Wrapper, WithoutADataSetIsAnAssertionOfItsModule)
{
    TNoDataSet w(nullptr);
    try {
        w.Open();
        // Reached only if Open returns normally; without it a missing assertion would pass
        // unnoticed. The try block is used because the message text is examined too.
        FAIL() << "expected an assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Info: TDataSetWrapper:"))) << e.Message().toStdString();
    }
    EXPECT_THROW(w.Close(), EAssertionFailed);
    w.SetOrder(TColumn{}); // the base sorts nothing
}

TEST(Wrapper, ColumnsKeepFieldWidthTitleInOrder)
{
    // Columns are set up in the constructor and need no database, so a null one is enough as long
    // as the list is not opened.
    TClientList list(nullptr);
    ASSERT_EQ(list.Columns().Count(), 2);
    EXPECT_EQ(list.Columns().At(1).FieldName, QStringLiteral("CLIENT_ADDRESS"));
    EXPECT_EQ(list.Columns().At(1).Width, 240);
    EXPECT_EQ(list.Columns().At(1).Title, QStringLiteral("Адрес"));
    list.ClearColumns();
    EXPECT_EQ(list.Columns().Count(), 0);
}

} // namespace

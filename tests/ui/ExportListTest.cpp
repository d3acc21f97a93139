// The export's list of columns: one entry per field name (compared exactly), in the order added.

#include "data/Errors.h"
#include "ui/Convert2Excel.h"

#include <gtest/gtest.h>

using zalogar::ui::TListNameTitl;

namespace {

// Flattens the list into "field=title" strings in index order, so one comparison checks the count,
// the order and both parts of every entry.
QStringList Names(const TListNameTitl& l)
{
    QStringList n;
    for (int i = 0; i < l.GetCount(); ++i)
        n << l.NameField(i) + QLatin1Char('=') + l.TitleField(i);
    return n;
}

TEST(ListNameTitlTest, AddKeepsTheFirstEntryOfAFieldComparedExactly)
{
    TListNameTitl l;
    EXPECT_TRUE(l.Add({QStringLiteral("CONTRACT_NUM"), QStringLiteral("Номер")}));
    EXPECT_TRUE(l.Add({QStringLiteral("CLIENT_NAME"), QStringLiteral("ФИО клиента")}));
    // A refused Add must leave the stored title alone as well: Names below still gives "Номер" for
    // this field.
    EXPECT_FALSE(l.Add({QStringLiteral("CONTRACT_NUM"), QStringLiteral("Номер ещё раз")}));
    // Another case is another name.
    EXPECT_TRUE(l.Add({QStringLiteral("contract_num"), QStringLiteral("номер")}));
    EXPECT_EQ(Names(l), (QStringList{QStringLiteral("CONTRACT_NUM=Номер"), QStringLiteral("CLIENT_NAME=ФИО клиента"),
                                     QStringLiteral("contract_num=номер")}));

    struct Case
    {
        const char* name;
        int index;
    };
    for (const Case& c : {Case{"CONTRACT_NUM", 0}, Case{"CLIENT_NAME", 1}, Case{"contract_num", 2},
                          Case{"Contract_Num", -1}, Case{"", -1}}) {
        SCOPED_TRACE(c.name);
        // -1 is the "not found" answer, for an empty name too, and FieldExist must agree with it.
        EXPECT_EQ(l.indxOf(QString::fromUtf8(c.name)), c.index);
        EXPECT_EQ(l.FieldExist(QString::fromUtf8(c.name)), c.index >= 0);
    }
}

TEST(ListNameTitlTest, DelMovesTheFollowingEntriesUpAndACopyIsIndependent)
{
    TListNameTitl l;
    for (const char* n : {"A", "B", "C", "D"})
        l.Add({QString::fromUtf8(n), QString::fromUtf8(n).toLower()});
    const TListNameTitl copy(l);
    // Removing B from A, B, C, D shifts the rest, so D goes from index 3 to 2.
    l.Del(1);
    EXPECT_EQ(Names(l), (QStringList{QStringLiteral("A=a"), QStringLiteral("C=c"), QStringLiteral("D=d")}));
    EXPECT_EQ(l.indxOf(QStringLiteral("D")), 2);
    // The higher index goes first: after Del(0) only two entries would be left and Del(2) would be
    // out of range.
    l.Del(2);
    l.Del(0);
    EXPECT_EQ(Names(l), QStringList{QStringLiteral("C=c")});
    // One entry is left, so 1 is the first index past the end.
    EXPECT_THROW(l.Del(1), zalogar::Exception);
    EXPECT_THROW(l.Del(-1), zalogar::Exception);
    EXPECT_THROW(l.NameField(5), zalogar::Exception);
    EXPECT_EQ(copy.GetCount(), 4);
    EXPECT_EQ(copy.TitleField(1), QStringLiteral("b"));

    TListNameTitl assigned;
    assigned = copy;
    // Deleting from the assigned list shows that assignment gives it entries of its own, as the
    // copy constructor does.
    assigned.Del(0);
    EXPECT_EQ(copy.GetCount(), 4);
    EXPECT_EQ(assigned.NameField(0), QStringLiteral("B"));
}

} // namespace

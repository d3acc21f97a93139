#include "ui/DateEdit.h"

#include <QTest>
#include <gtest/gtest.h>

using zalogar::ui::TDateEdit;

namespace {

// Wherever the click lands in an empty mask, the digits typed fill it from the first blank.
TEST(DateEditTest, TypingStartsAtTheFirstBlankWhereverTheClickLanded)
{
    struct Case
    {
        const char* before; // typed before the click
        double at;          // where the click lands, as a share of the field's width
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"", 0.02, "24052024", "24.05.2024"},
        {"", 0.5, "24052024", "24.05.2024"},
        {"", 0.98, "24052024", "24.05.2024"},
        {"2405", 0.98, "2024", "24.05.2024"},
    };
    for (const Case& c : cases) {
        TDateEdit edit;
        edit.resize(160, edit.sizeHint().height());
        edit.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
        QTest::keyClicks(&edit, QString::fromLatin1(c.before));
        edit.clearFocus();
        QTest::mouseClick(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(int(edit.width() * c.at), edit.height() / 2));
        QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown)) << c.before << " / " << c.at;
        EXPECT_EQ(edit.Date(), QDate(2024, 5, 24)) << c.before << " / " << c.at;
    }
}

// A click among digits already typed keeps its place, so that one digit can be corrected.
TEST(DateEditTest, AClickAmongTypedDigitsStaysWhereItLanded)
{
    TDateEdit edit;
    edit.resize(160, edit.sizeHint().height());
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    edit.SetDate(QDate(2024, 5, 24));
    QTest::mouseClick(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(3, edit.height() / 2));
    QTest::keyClicks(&edit, QStringLiteral("1"));
    EXPECT_EQ(edit.text(), QStringLiteral("14.05.2024"));
}

} // namespace

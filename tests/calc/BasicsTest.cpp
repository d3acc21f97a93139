/*
 * Checks the basic values the loan calculations rest on: day numbers, rounding, the value types
 * for sums and operation rows, the dates of the last operation and payment, and amounts written in
 * words. Most tests run a table of inputs with known answers; the day numbers are also converted
 * there and back over a long range. The value types hold their data in a replaceable
 * implementation object, so their tests look at what copying and assignment do when the two sides
 * differ in class.
 */
#include "CalcTestSupport.h"

#include "domain/calc/AmountInWords.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace calctest;

TEST(Dates, KnownDayNumbers)
{
    struct Case
    {
        int y, m, d;
        Day day;
    };
    // Day 0 is 30 December 1899 and earlier dates are negative. 1 March 1900 is 2 + 31 + 28 = 61;
    // a 29 February in that year would make it 62.
    const Case cases[] = {
        {1899, 12, 30, 0},   {1899, 12, 31, 1},    {1900, 1, 1, 2},    {1900, 3, 1, 61}, // 1900 is no leap year
        {2003, 3, 1, 37681}, {2000, 2, 29, 36585}, {1899, 12, 29, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DayFromYmd(c.y, c.m, c.d), c.day) << c.d << "." << c.m << "." << c.y;
        EXPECT_EQ(YmdFromDay(c.day), (Ymd{c.y, c.m, c.d})) << c.day;
    }
    // QDate(2003, 3, 1).toJulianDay() is 2452700.
    EXPECT_EQ(DayFromJulianDay(2452700), 37681);
    EXPECT_EQ(JulianDayFromDay(37681), 2452700);
}

TEST(Dates, RoundTripOverCenturies)
{
    // The range runs from 1763 to 2228, so it crosses 1800, 1900, 2100 and 2200, which are not
    // leap years, and 2000, which is. ASSERT stops at the first mismatch instead of reporting
    // thousands.
    for (Day day = -50000; day <= 120000; ++day) {
        const Ymd ymd = YmdFromDay(day);
        ASSERT_EQ(DayFromYmd(ymd.year, ymd.month, ymd.day), day);
    }
}

TEST(Rounding, HalfGoesToEvenNeighbour)
{
    struct Case
    {
        double value;
        Money expected;
    };
    // A tie goes to the even neighbour: 77687.5 goes up and 77688.5 down, both to 77688.
    // 0.49999999999999994 is the largest double below one half; adding 0.5 and cutting off the
    // fraction would wrongly give 1.
    const Case cases[] = {
        {77687.5, 77688},
        {77688.5, 77688},
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {0.49999999999999994, 0},
        {1e10 + 0.5, 10'000'000'000},
        {2500.4999, 2500},
        {2500.5001, 2501},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundHalfEven(c.value), c.expected) << c.value;
}

TEST(TwoSumsValue, CopyClonesAndAssignKeepsTheTargetsClass)
{
    const TwoSums penalty(1, 2, 3);
    TwoSums copy = penalty;
    EXPECT_EQ(copy.Penalty(), 3);
    // The copy has an implementation object of its own, of the same class as the source's.
    EXPECT_NE(copy.Imp(), penalty.Imp());
    EXPECT_NE(dynamic_cast<const TwoSumsPenaltyImp*>(copy.Imp()), nullptr);

    TwoSums empty;
    EXPECT_FALSE(empty.HasImp());
    EXPECT_EQ(empty.Base(), 0);
    empty = penalty; // no object yet: clones
    EXPECT_EQ(empty, penalty);

    // A first-variant object takes the two sums it holds.
    TwoSums first(10, 20);
    first = penalty;
    EXPECT_EQ(first.Base(), 1);
    EXPECT_EQ(first.Perc(), 2);
    EXPECT_EQ(first.Penalty(), 0);

    // A penalty object refuses a source of another class.
    TwoSums target(7, 8, 9);
    // The source is given once as a temporary and once as a const reference, so the refusal holds
    // for whichever assignment operator is chosen.
    EXPECT_THROW(target = TwoSums(1, 2), std::logic_error);
    EXPECT_THROW(target = static_cast<const TwoSums&>(TwoSums(1, 2)), std::logic_error);
}

TEST(OpItemValue, PenaltyRowRefusesAFirstVariantRow)
{
    auto penaltyImp = std::make_unique<PenaltyOpItemImp>();
    penaltyImp->BaseDebt = 5;
    penaltyImp->PenaltyDebtValue = 6;
    OpItem penaltyRow(std::move(penaltyImp));
    OpItem copy = penaltyRow;
    EXPECT_EQ(copy.PenaltyDebt(), 6);
    // The percent sum was not set and reads as 0, between the base debt of 5 and the penalty debt
    // of 6.
    EXPECT_EQ(copy.Sums(), TwoSums(5, 0, 6));

    OpItem firstRow(std::make_unique<OpItemImp>());
    EXPECT_EQ(firstRow.PenaltyDebt(), 0);
    EXPECT_THROW(copy = firstRow, std::logic_error);
    // A row without an implementation throws when read, unlike an empty TwoSums, which reads as
    // zero.
    EXPECT_THROW(OpItem().Date(), std::logic_error);
}

TEST(LastDates, IncreaseCountsForTheLastOperationOnly)
{
    const ContractTerms terms = StandardLoan();
    EXPECT_EQ(LastOpDate(terms, {}), terms.contractDate);
    EXPECT_EQ(LastPaymentDate(terms, {}), terms.contractDate);

    // The list is not in date order: its last entry has the earliest date, so taking the last
    // element would give a wrong answer. The negative base sum marks the increase, which
    // LastPaymentDate skips.
    const std::vector<Operation> ops = {
        Op(1, D(2003, 3, 10), 0, 1000),
        Op(2, D(2003, 4, 20), -50000, 0), // an increase
        Op(3, D(2003, 3, 5), 100, 0),
    };
    EXPECT_EQ(LastOpDate(terms, ops), D(2003, 4, 20));
    EXPECT_EQ(LastPaymentDate(terms, ops), D(2003, 3, 10));

    const std::vector<Operation> onlyIncrease = {Op(1, D(2003, 4, 20), -50000, 0)};
    EXPECT_EQ(LastPaymentDate(terms, onlyIncrease), terms.contractDate);
    // Thirty days are taken off the distance: 41 - 30 = 11 and 10 - 30 = -20. The negative result
    // is returned as it is, not cut to zero.
    EXPECT_EQ(DebtTime(D(2003, 3, 10), D(2003, 4, 20)), 11);
    EXPECT_EQ(DebtTime(D(2003, 3, 10), D(2003, 3, 20)), -20);
}

TEST(AmountInWordsTest, RussianWordsAgreeWithTheFeminineUnitAndEveryScale)
{
    struct Case
    {
        Money hundredths;
        const char* words;
    };
    // Amounts are in hundredths, so 120'050 is 1200 units and 50 hundredths. Groups of three
    // digits that are zero add no words, as in five milliards, and 11 takes the plural form where
    // 1 and 21 take the singular.
    const Case cases[] = {
        {0, "Ноль у.е. 00 коп."},
        {100, "Одна у.е. 00 коп."},
        {200, "Две у.е. 00 коп."},
        {500, "Пять у.е. 00 коп."},
        {1100, "Одиннадцать у.е. 00 коп."},
        {2100, "Двадцать одна у.е. 00 коп."},
        {1, "Ноль у.е. 01 коп."},
        {10, "Ноль у.е. 10 коп."},
        {100'000, "Одна тысяча у.е. 00 коп."},
        {120'050, "Одна тысяча двести у.е. 50 коп."},
        {222'200, "Две тысячи двести двадцать две у.е. 00 коп."},
        {511'300, "Пять тысяч сто тринадцать у.е. 00 коп."},
        {1'100'000, "Одиннадцать тысяч у.е. 00 коп."},
        {100'000'000, "Один миллион у.е. 00 коп."},
        {200'000'000, "Два миллиона у.е. 00 коп."},
        {100'100'101, "Один миллион одна тысяча одна у.е. 01 коп."},
        {500'000'000'000, "Пять миллиардов у.е. 00 коп."},
        {99'999'999'999'999'999, "Девятьсот девяносто девять триллионов девятьсот девяносто девять миллиардов "
                                 "девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч "
                                 "девятьсот девяносто девять у.е. 99 коп."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AmountInWords(c.hundredths), c.words) << c.hundredths;

    EXPECT_THROW(AmountInWords(-1), std::invalid_argument);
    EXPECT_THROW(AmountInWords(-100'000), std::invalid_argument);
    // One hundredth more than the largest amount in the table, this makes 10^15 units and would
    // need a scale word above trillions.
    EXPECT_THROW(AmountInWords(100'000'000'000'000'000), std::out_of_range);
}

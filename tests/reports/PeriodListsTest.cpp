// The period lists: concluded contracts, sums in contracts, closed and sold contracts, the
// storage list and the change log, in both variants and with and without "O", against golden
// files of the fixture in PeriodListsFixture.h.

#include "PeriodListsFixture.h"
#include "ReportFixture.h"

#include "domain/Contracts.h"
#include "domain/PenaltyContracts.h"
#include "reports/PeriodListsData.h"
#include "reports/engine/TemplateLoader.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace zalogar;
using namespace zalogar::report;

namespace {

const TPeriod kMarch{test::kMarchStart, test::kMarchEnd, false};
const TPeriod kMarchO{test::kMarchStart, test::kMarchEnd, true};

// The detail rows of a prepared list (header and title left out), as the golden files show them.
QStringList DetailRows(const TPreparedReport& rep)
{
    QStringList rows;
    for (const TPreparedPage& page : rep.pages) {
        TPreparedPage details;
        for (const TPreparedCell& c : page.cells)
            if (c.band == TBandKind::Detail)
                details.cells.push_back(c);
        rows << details.RowTexts();
    }
    return rows;
}

QStringList FooterRows(const TPreparedReport& rep)
{
    TPreparedPage footer;
    for (const TPreparedCell& c : rep.pages.back().cells)
        if (c.band == TBandKind::DetailFooter)
            footer.cells.push_back(c);
    return footer.RowTexts();
}

struct TListCase
{
    const char* golden;
    const char* report; // opened, sums, closed, saled
    bool second;
    bool offOnly;
};

class PeriodListsGolden : public ::testing::TestWithParam<TListCase>
{
};

TEST_P(PeriodListsGolden, MatchesItsGoldenFile)
{
    const TListCase& c = GetParam();
    TDatabase& db = test::TPeriodListsDb::Db();
    const TListVariant& variant = c.second ? PenaltyListVariant() : FirstListVariant();
    std::unique_ptr<TContracts> contracts = c.second ? std::make_unique<TPenaltyContracts>(&db)
                                                     : std::make_unique<TContracts>(&db);
    std::unique_ptr<TPeriodListReport> rep;
    const QString kind = QLatin1String(c.report);
    if (kind == QLatin1String("opened") || kind == QLatin1String("sums"))
        rep = std::make_unique<TOpenedReport>(&db, variant, kind == QLatin1String("sums"));
    else if (kind == QLatin1String("closed"))
        rep = std::make_unique<TClosedReport>(&db, variant);
    else
        rep = std::make_unique<TSaledReport>(&db, variant, contracts.get());
    const TPreparedReport prepared = rep->Prepare(c.offOnly ? kMarchO : kMarch);
    test::ExpectGolden(prepared, QLatin1String(c.golden));
}

INSTANTIATE_TEST_SUITE_P(
    BothVariantsBothSettings, PeriodListsGolden,
    ::testing::Values(
        TListCase{"openedRep_1", "opened", false, false}, TListCase{"openedOffRep_1", "opened", false, true},
        TListCase{"openedRep_2", "opened", true, false}, TListCase{"openedOffRep_2", "opened", true, true},
        TListCase{"ContractsSumsRep2_1", "sums", false, false},
        TListCase{"ContractsSumsOffRep2_1", "sums", false, true}, TListCase{"ContractsSumsRep2_2", "sums", true, false},
        TListCase{"ContractsSumsOffRep2_2", "sums", true, true}, TListCase{"closed2Rep_1", "closed", false, false},
        TListCase{"closed2OffRep_1", "closed", false, true}, TListCase{"closed2Rep_2", "closed", true, false},
        TListCase{"closed2OffRep_2", "closed", true, true}, TListCase{"saledRep_1", "saled", false, false},
        TListCase{"saledOffRep_1", "saled", false, true}, TListCase{"saledRep_2", "saled", true, false},
        TListCase{"saledOffRep_2", "saled", true, true}),
    [](const ::testing::TestParamInfo<TListCase>& info) { return std::string(info.param.golden); });

TEST(OpenedReportTest, BaseDebtsAndStates)
{
    TDatabase& db = test::TPeriodListsDb::Db();
    TOpenedReport opened(&db, FirstListVariant());
    const QStringList rows = DetailRows(opened.Prepare(kMarch));
    // Without operations the whole loan; an increase after the period counts here; a contract
    // closed on the last day is listed with its state.
    EXPECT_EQ(rows,
              (QStringList{
                  QStringLiteral("1 | 05.03.2003 | Иванов Иван Иванович | Кольцо золотое | Открытый | 1000,00 | 0,00"),
                  QStringLiteral("2 | 10.03.2003 | Петрова Анна Сергеевна | Часы наручные | Открытый | 0,00 | 1800,00"),
                  QStringLiteral("3 | 15.03.2003 | Иванов Иван Иванович | Серьги | Закрытый | 0,00 | 0,00"),
              }));
    // With "O" no OFF_FLAG 1 contract is listed at all.
    const QStringList off = DetailRows(opened.Prepare(kMarchO));
    ASSERT_EQ(off.size(), 2);
    EXPECT_TRUE(off[0].startsWith(QStringLiteral("1 |")));
    EXPECT_TRUE(off[1].startsWith(QStringLiteral("3 |")));
    // The sums of every contract come from one grouped query, not one per row.
    EXPECT_EQ(opened.SumsQuery().RowCount(), 2);

    TOpenedReport sums(&db, FirstListVariant(), true);
    const QStringList atEnd = DetailRows(sums.Prepare(kMarch));
    // The increase of April is not in the sums at the end of March; the contract closed on the
    // last day is left out.
    EXPECT_EQ(atEnd, (QStringList{
                         QStringLiteral("1 | 05.03.2003 | Иванов Иван Иванович | Кольцо золотое | 1000,00 | 0,00"),
                         QStringLiteral("2 | 10.03.2003 | Петрова Анна Сергеевна | Часы наручные | 0,00 | 1500,00"),
                     }));
    EXPECT_EQ(FooterRows(sums.Prepare(kMarch)), QStringList{QStringLiteral(" | 1000,00 | 1500,00")});
}

TEST(OpenedReportTest, SecondVariantListsItsOwnContractsWithNumbers)
{
    TDatabase& db = test::TPeriodListsDb::Db();
    TOpenedReport opened(&db, PenaltyListVariant());
    const QStringList rows = DetailRows(opened.Prepare(kMarch));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("Ш-201 | 03.03.2003")));
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("Ш-202 | 04.03.2003")));
}

TEST(ClosedReportTest, FinalPaymentsAndTheBaseBeforeThem)
{
    TDatabase& db = test::TPeriodListsDb::Db();
    TClosedReport closed(&db, FirstListVariant());
    const TPreparedReport rep = closed.Prepare(kMarch);
    EXPECT_EQ(
        DetailRows(rep),
        (QStringList{
            // Closed on the last day with its payment.
            QStringLiteral("3 | Иванов Иван Иванович | 15.03.2003 | 31.03.2003 | Серьги | 800,00 | 800,00 | 40,00 | "
                           "0,00 | 0,00 | 0,00"),
            // Two operations on the day of closing: the later one, the base after the other.
            QStringLiteral("4 | Петрова Анна Сергеевна | 01.02.2003 | 20.03.2003 | Телефон | 500,00 | 500,00 | "
                           "5,00 | 0,00 | 0,00 | 0,00"),
            // No operation on the day of closing: 0 and 0, the base before its last operation.
            QStringLiteral("5 | Иванов Иван Иванович | 01.02.2003 | 25.03.2003 | Фотоаппарат | 0,00 | 0,00 | 0,00 | "
                           "600,00 | 0,00 | 0,00"),
            // A later-booked operation of another day does not hide the final payment.
            QStringLiteral("6 | Петрова Анна Сергеевна | 01.02.2003 | 26.03.2003 | Ноутбук | 700,00 | 700,00 | "
                           "21,00 | 0,00 | 0,00 | 0,00"),
            QStringLiteral("9 | Иванов Иван Иванович | 01.01.2003 | 20.03.2003 | Кулон | 400,00 | 0,00 | 0,00 | "
                           "0,00 | 0,00 | 0,00"),
        }));
    EXPECT_EQ(FooterRows(rep), QStringList{QStringLiteral(" | 2400,00 | 2000,00 | 66,00 | 600,00 | 0,00 | 0,00")});
    // With "O" the О totals are those of the full list.
    EXPECT_EQ(FooterRows(closed.Prepare(kMarchO)), QStringList{QStringLiteral(" | 2400,00 | 2000,00 | 66,00")});
}

TEST(ClosedReportTest, SecondVariantPaysInterestAndPenaltyTogether)
{
    TClosedReport closed(&test::TPeriodListsDb::Db(), PenaltyListVariant());
    EXPECT_EQ(
        DetailRows(closed.Prepare(kMarch)),
        QStringList{QStringLiteral("Ш-201 | Иванов Иван Иванович | 03.03.2003 | 31.03.2003 | Телевизор | 1000,00 | "
                                   "1000,00 | 25,00 | 0,00 | 0,00 | 0,00")});
}

TEST(SaledReportTest, SettledOncePerPrintAsTheSalesListSettlesThem)
{
    TDatabase& db = test::TPeriodListsDb::Db();
    for (bool second : {false, true}) {
        std::unique_ptr<TContracts> contracts = second ? std::make_unique<TPenaltyContracts>(&db)
                                                       : std::make_unique<TContracts>(&db);
        TSales sales(&db, second ? std::make_unique<TPenaltyContracts>(&db) : std::make_unique<TContracts>(&db));
        TSaledReport saled(&db, second ? PenaltyListVariant() : FirstListVariant(), contracts.get());
        saled.Run(kMarch);
        TSqlDataSource& q = saled.MainQuery();
        ASSERT_EQ(q.RowCount(), second ? 1 : 2);
        // The settlement of the whole period in one pass agrees with the one-by-one settlement.
        const std::map<int, calc::TwoSums> debts = contracts->GetSaleDebts(test::kMarchStart, test::kMarchEnd);
        for (q.First(); !q.Eof(); q.Next()) {
            const int id = q.FieldValue(QStringLiteral("CONTRACT_ID")).toInt();
            SCOPED_TRACE(id);
            const bool n = q.FieldValue(QStringLiteral("OFF_FLAG")).toInt() == 1;
            const QString income = n ? QStringLiteral("N_SALE_PROFIT") : QStringLiteral("O_SALE_PROFIT");
            const QString profit = n ? QStringLiteral("N_SALE_CPROFIT") : QStringLiteral("O_SALE_CPROFIT");
            const QString base = n ? QStringLiteral("N_SUM") : QStringLiteral("O_SUM");
            EXPECT_EQ(Hundredths(saled.Variable(income)), sales.GetIncome(id));
            EXPECT_EQ(Hundredths(saled.Variable(profit)), sales.GetProfit(id));
            EXPECT_EQ(Hundredths(saled.Variable(base)), contracts->GetSaleDebt(id).Base());
            EXPECT_EQ(debts.at(id), contracts->GetSaleDebt(id));
        }
    }
}

TEST(SaledReportTest, OnlySoldContractsAndSalesWithoutAgent)
{
    TDatabase& db = test::TPeriodListsDb::Db();
    TContracts contracts(&db);
    TSaledReport saled(&db, FirstListVariant(), &contracts);
    const QStringList rows = DetailRows(saled.Prepare(kMarch));
    ASSERT_EQ(rows.size(), 2);
    // 9 was reopened and closed again: its old sale row does not count.
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("7 |")));
    // 8 was sold by no agent: listed with the agent empty.
    EXPECT_TRUE(
        rows[1].startsWith(QStringLiteral("8 | 01.01.2003 | Петрова Анна Сергеевна | 500,00 | 1000,00 | Браслет |  | "
                                          "18.03.2003 | 800,00")));
    const QStringList footer = FooterRows(saled.Prepare(kMarch));
    ASSERT_EQ(footer.size(), 2);
    EXPECT_EQ(DetailRows(saled.Prepare(kMarchO)).size(), 1);
}

TEST(StorageListTest, EveryOpenPledgeAlsoWithoutAPlace)
{
    TDatabase& db = test::TPeriodListsDb::Db();
    TStorageList first(&db, FirstListVariant());
    const TPreparedReport rep = first.Prepare();
    test::ExpectGolden(rep, QStringLiteral("storageRep_1"));
    EXPECT_EQ(DetailRows(rep), (QStringList{
                                   QStringLiteral("Петрова Анна Сергеевна | А-11 | Перфоратор | Сейф 1 | Проверить"),
                                   QStringLiteral("Иванов Иван Иванович | А-1 | Кольцо золотое | Сейф 1 | "),
                                   QStringLiteral("Петрова Анна Сергеевна | А-2 | Часы наручные |  | "),
                               }));
    TStorageList second(&db, PenaltyListVariant());
    const TPreparedReport rep2 = second.Prepare();
    test::ExpectGolden(rep2, QStringLiteral("storageRep_2"));
    EXPECT_EQ(DetailRows(rep2),
              QStringList{QStringLiteral("Петрова Анна Сергеевна | Ш-202 | 04.03.2003 | Планшет | Сейф 1 | ")});
}

TEST(LogReportTest, TypeListsOfTheBoxes)
{
    const struct
    {
        bool a, c, d;
        const char* list;
    } cases[] = {{false, false, false, "1,2,3"}, {true, false, false, "1"},  {false, true, false, "2"},
                 {true, true, false, "1,2"},     {false, false, true, "3"},  {true, false, true, "1,3"},
                 {false, true, true, "2,3"},     {true, true, true, "1,2,3"}};
    for (const auto& c : cases)
        EXPECT_EQ(TLogReport::TypeList(c.a, c.c, c.d), QLatin1String(c.list)) << c.a << c.c << c.d;
}

TEST(LogReportTest, EntriesOfThePeriodWithTheirTime)
{
    TLogReport log(&test::TPeriodListsDb::Db());
    TLogFilter f;
    f.start = test::kMarchStart;
    f.end = test::kMarchEnd;
    const TPreparedReport rep = log.Prepare(f);
    test::ExpectGolden(rep, QStringLiteral("logRep_all"));
    // The whole last day is in the period, and entries of logins that are no agent are printed
    // with the agent empty.
    EXPECT_EQ(DetailRows(rep),
              (QStringList{
                  QStringLiteral("01.03.2003 00:00:00 | Петров | PETROV | CONTRACT_ID=1"),
                  QStringLiteral("15.03.2003 10:00:00 | Петров | petrov | CONTRACT_ID=3"),
                  QStringLiteral("20.03.2003 12:00:00 |  | SYSDBA | CLIENT_ID=2"),
                  QStringLiteral("25.03.2003 09:30:00 |  | GONE | PLACE_ID=5"),
                  QStringLiteral("31.03.2003 18:30:00 | Сидоров Пётр | SIDOROV | OP_ID=12"),
                  QStringLiteral("31.03.2003 23:59:59 | Сидоров Пётр Иванович | SIDOROV2 | CONTRACT_ID=7"),
              }));
    // A one-day period keeps that day's entries.
    f.start = f.end = test::kMarchEnd;
    EXPECT_EQ(DetailRows(log.Prepare(f)).size(), 2);
}

TEST(LogReportTest, FiltersByAgentTableAndKind)
{
    TLogReport log(&test::TPeriodListsDb::Db());
    auto rows = [&](const std::function<void(TLogFilter&)>& set) {
        TLogFilter f;
        f.start = test::kMarchStart;
        f.end = test::kMarchEnd;
        set(f);
        QStringList users;
        log.Run(f);
        for (int r = 0; r < log.LogQuery().RowCount(); ++r)
            users << log.LogQuery().ValueAt(r, QStringLiteral("LOG_USER")).toString();
        return users;
    };
    // Unchecking all three prints all kinds, as checking all three.
    EXPECT_EQ(rows([](TLogFilter& f) { f.added = f.changed = f.deleted = false; }).size(), 6);
    EXPECT_EQ(rows([](TLogFilter& f) { f.added = f.changed = false; }), (QStringList{"GONE", "SIDOROV2"}));
    // An agent's name matches the agents whose names begin with it, in any case, with blanks trimmed.
    EXPECT_EQ(rows([](TLogFilter& f) { f.agentText = QStringLiteral(" сидоров пётр "); }),
              (QStringList{"SIDOROV", "SIDOROV2"}));
    EXPECT_EQ(rows([](TLogFilter& f) { f.agentText = QStringLiteral("Петров"); }), (QStringList{"PETROV", "petrov"}));
    EXPECT_EQ(rows([](TLogFilter& f) {
                  f.tableText = QStringLiteral("Договоры");
                  f.tableKey = QStringLiteral("contracts");
              }),
              QStringList{"PETROV"});
    // The table chosen but its text cleared: no table filter.
    EXPECT_EQ(rows([](TLogFilter& f) { f.tableKey = QStringLiteral("CONTRACTS"); }).size(), 6);
}

TEST(PeriodListTemplatesTest, SecondVariantShowsTheNumberInTheFirstColumn)
{
    TReportTemplate t = TTemplateLoader::Load(QStringLiteral("closed2Rep"));
    TTemplateLoader::RenameField(t, QStringLiteral("closed2Query"), QStringLiteral("CONTRACT_ID"),
                                 QStringLiteral("CONTRACT_NUM"));
    const TBand* detail = t.FindBand(TBandKind::Detail);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->cells.front().lines, QStringList{QStringLiteral("[closed2Query.CONTRACT_NUM]")});
    EXPECT_TRUE(t.FindSource(QStringLiteral("closed2Query"))->fields.contains(QStringLiteral("CONTRACT_NUM")));
    // Other fields are left as they were.
    EXPECT_EQ(detail->cells[1].lines, QStringList{QStringLiteral("[closed2Query.CLIENT_NAME]")});
}

} // namespace

/*
 * Exercises two dialogs: one sells a contract and closes it, the other lists it for sale and
 * leaves it open. Forms start from NewSale or NewListing for a contract, or from LoadSale or
 * LoadListing for a stored record, and are saved by calling AddBtnClick. A sale asks for
 * confirmation, so answers_ must be set before the click; the listing tests set none. Refused
 * input lands in errors_, while a sale refused because the contract is already sold lands in
 * shownErrors_. Sums are held in hundredths, sale rates in whole percents.
 */
#include "DialogFixture.h"

#include "domain/MoneyText.h"
#include "ui/DateEdit.h"
#include "ui/dialogs/SaleForm.h"
#include "ui/dialogs/ToSaleForm.h"
#include "ui/widgets/NumberEdit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

namespace zalogar::test {
namespace {

using ui::TSaleForm;
using ui::TToSaleForm;

class SaleTest : public DialogTest
{
protected:
    static void Type(QLineEdit* edit, const QString& text)
    {
        // The rate fields already hold a proposal, which typing would extend.
        edit->clear();
        TypeText(edit, text);
    }
    // Reads without a condition, so it is meaningful while the table holds a single contract.
    int State() { return Scalar(QStringLiteral("select CONTRACT_STATE from CONTRACTS")).toInt(); }
};

TEST_F(SaleTest, ProposesTheContractRateOrFallsBackToTheLastWholeNumber)
{
    const int whole = AddContract(QStringLiteral("S-1"), QDate(2024, 1, 10), 100000, 500);
    const int fraction = AddContract(QStringLiteral("S-2"), QDate(2024, 1, 10), 100000, 750);
    {
        TSaleForm f(nullptr, ctx_);
        EXPECT_EQ(f.SalePercEdit->text(), QStringLiteral("10"));
        EXPECT_EQ(f.SalePerc2Edit->text(), QStringLiteral("2"));
        EXPECT_EQ(f.Rate1(), 2); // the initial texts were never accepted
        f.NewSale(whole);
        // The contract stores 500 hundredths, shown as the whole number 5. The item's value is
        // twice the loan plus 56, here 200056 hundredths.
        EXPECT_EQ(f.SalePercEdit->text(), QStringLiteral("5"));
        EXPECT_EQ(f.SubjPriceEdit->text(), QStringLiteral("2000,56"));
        EXPECT_EQ(f.NumEdit->text(), QStringLiteral("S-1"));
    }
    TSaleForm f(nullptr, ctx_);
    f.NewSale(fraction);
    // 750 is 7,5 percent and the field takes whole numbers, so the contract's rate cannot be
    // proposed and the last accepted one, 2, remains.
    EXPECT_EQ(f.SalePercEdit->text(), QStringLiteral("2"));
    Type(f.SalePercEdit, QStringLiteral("4"));
    // A letter is refused the same way: the text stays at the last accepted one.
    TypeText(f.SalePercEdit, QStringLiteral("x"));
    EXPECT_EQ(f.SalePercEdit->text(), QStringLiteral("4"));
}

TEST_F(SaleTest, AgentsSellAtTheProposedRates)
{
    LogInAsAgent();
    TSaleForm agent(nullptr, ctx_);
    EXPECT_FALSE(agent.SalePercEdit->isEnabled());
    EXPECT_FALSE(agent.SalePerc2Edit->isEnabled());
    // This dialog shows the login, where the contract dialog shows the agent's name.
    EXPECT_EQ(agent.AgentEdit->text(), kAgentLogin);
    // Turned on before the second form is built, which must then offer both rates for editing.
    master_ = true;
    TSaleForm master(nullptr, ctx_);
    EXPECT_TRUE(master.SalePercEdit->isEnabled());
    EXPECT_TRUE(master.SalePerc2Edit->isEnabled());
}

TEST_F(SaleTest, ShowsDebtsIncomeAndProfitWhileTyping)
{
    const int id = AddContract(QStringLiteral("S-1"), QDate(2023, 12, 1), 100000, 500);
    TSaleForm f(nullptr, ctx_);
    f.NewSale(id);
    TypeText(f.SumEdit, QStringLiteral("1500"));
    // The form proposes 5 from the contract and 2 by default; the expected debts are calculated
    // with the same pair.
    const TwoSums d = config_->Contracts()->CalcSaleInterest(kToday, id, 5, 2);
    // Without interest, income and profit would be equal and the checks below could not tell them
    // apart.
    ASSERT_GT(d.Perc(), 0);
    EXPECT_EQ(f.BaseDebtLab->text(), ShortestDecimal(d.Base()));
    EXPECT_EQ(f.PercDebtLab->text(), ShortestDecimal(d.Perc()));
    EXPECT_EQ(f.SaldoLab->text(), ShortestDecimal(150000 - d.Base()));
    EXPECT_EQ(f.CSaldoLab->text(), ShortestDecimal(150000 - d.Base() - d.Perc()));

    // A sale for the loan owed: income 0, profit minus the interest.
    f.SumEdit->SetValue(d.Base());
    EXPECT_EQ(f.SaldoLab->text(), QStringLiteral("0"));
    EXPECT_EQ(f.CSaldoLab->text(), ShortestDecimal(-d.Perc()));

    // Another later rate recomputes; a cleared rate stops the recomputation.
    Type(f.SalePerc2Edit, QStringLiteral("9"));
    const TwoSums d9 = config_->Contracts()->CalcSaleInterest(kToday, id, 5, 9);
    EXPECT_EQ(f.PercDebtLab->text(), ShortestDecimal(d9.Perc()));
    f.SalePerc2Edit->clear();
    EXPECT_EQ(f.Rate2(), 0);
    f.SumEdit->SetValue(1);
    // The label keeps the 0 of the sum set before; had it been recomputed, it would show 1 -
    // d.Base().
    EXPECT_EQ(f.SaldoLab->text(), QStringLiteral("0"));
}

TEST_F(SaleTest, SecondVariantSettlesAtTheReplaysDebtsPenaltyIncluded)
{
    const int id = AddPenaltyExample();
    TSaleForm f(nullptr, ctx_);
    f.NewSale(id);
    // 12000 is 1200000 hundredths. Less the loan of 1000000 the income is 200000; less the
    // interest 75000 and the penalty 5000 the profit is 120000. The interest label leaves the
    // penalty out.
    TypeText(f.SumEdit, QStringLiteral("12000"));
    EXPECT_EQ(f.BaseDebtLab->text(), ShortestDecimal(1000000));
    EXPECT_EQ(f.PercDebtLab->text(), ShortestDecimal(75000));
    EXPECT_EQ(f.SaldoLab->text(), ShortestDecimal(1200000 - 1000000));
    // The profit pays off the penalty too, as the sales list counts it.
    EXPECT_EQ(f.CSaldoLab->text(), ShortestDecimal(1200000 - 1000000 - 75000 - 5000));
}

TEST_F(SaleTest, DecliningChangesNothingConfirmingSellsTheContract)
{
    const int id = AddContract(QStringLiteral("S-1"), QDate(2024, 1, 10), 100000, 500);
    TSaleForm f(nullptr, ctx_);
    f.NewSale(id);
    TypeText(f.SumEdit, QStringLiteral("1500"));
    f.NoteMemo->setPlainText(QStringLiteral("продано"));
    // The same form is used for both answers, so declining must also leave it ready to save.
    answers_ = {false};
    f.AddBtnClick();
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], QStringLiteral("Произвести реализацию и закрыть договор?"));
    EXPECT_NE(f.result(), QDialog::Accepted);
    EXPECT_EQ(Count(QStringLiteral("SALES")), 0);
    EXPECT_EQ(State(), 0);

    answers_ = {true};
    f.AddBtnClick();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    QSqlQuery q = db_->Exec(QStringLiteral("select SALE_SUM, SALE_PERC1, SALE_PERC2, SALE_INFO, AGENT_ID from SALES"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), 150000);
    // Sale rates are stored as whole percents, 5 and 2, unlike the contract's own rate, which is
    // 500 for 5 percent.
    EXPECT_EQ(q.value(1).toInt(), 5);
    EXPECT_EQ(q.value(2).toInt(), 2);
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("продано"));
    EXPECT_EQ(q.value(4).toInt(), agents_->IdByLogin(kMaster));
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("select CONTRACT_CLOSE from CONTRACTS")).toDate(), kToday);
    // After the save, income and profit follow the form's formulas with the debts taken from
    // GetSaleDebt: the sum less the loan, and for the profit also less the interest.
    const TwoSums s = config_->Contracts()->GetSaleDebt(id);
    EXPECT_EQ(config_->Sales()->GetIncome(id), 150000 - s.Base());
    EXPECT_EQ(config_->Sales()->GetProfit(id), 150000 - s.Base() - s.Perc());
}

TEST_F(SaleTest, ASecondSellerIsToldTheContractIsSoldAndNothingIsStored)
{
    const int id = AddContract(QStringLiteral("S-2"), QDate(2024, 1, 10), 100000, 500);
    TSaleForm f(nullptr, ctx_);
    f.NewSale(id);
    f.SumEdit->SetValue(150000);

    // Sold on another workstation while the dialog was open.
    std::unique_ptr<TDatabase> other = t_->Connect(QStringLiteral("SYSDBA"), QString());
    other->Exec(QStringLiteral("insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM, SALE_PERC1, SALE_PERC2) "
                               "select AGENT_ID, CONTRACT_ID, 120000, 5, 2 from CONTRACTS where CONTRACT_ID = ?"),
                {id});
    other->Exec(QStringLiteral("update CONTRACTS set CONTRACT_STATE = 2, CONTRACT_CLOSE = ? where CONTRACT_ID = ?"),
                {QDate(2024, 3, 1), id});

    answers_ = {true};
    f.AddBtnClick();
    EXPECT_NE(f.result(), QDialog::Accepted);
    // The refusal comes while saving, not from the input check, so it arrives in shownErrors_.
    ASSERT_EQ(shownErrors_.size(), 1u);
    EXPECT_TRUE(shownErrors_[0].startsWith(QStringLiteral("Пока было открыто это окно, договор продан: ничего не "
                                                          "сохранено")))
        << shownErrors_[0].toStdString();
    EXPECT_EQ(Count(QStringLiteral("SALES")), 1);
    // The other seller's sum and close date survive; 150000 from this form must not replace them,
    // though it stays in the field.
    EXPECT_EQ(Scalar(QStringLiteral("select SALE_SUM from SALES")).toInt(), 120000);
    EXPECT_EQ(Scalar(QStringLiteral("select CONTRACT_CLOSE from CONTRACTS")).toDate(), QDate(2024, 3, 1));
    EXPECT_EQ(f.SumEdit->Value(), 150000);
}

TEST_F(SaleTest, AnOpenContractWithASaleRowLeftBehindCanBeSold)
{
    const int id = AddContract(QStringLiteral("S-3"), QDate(2024, 1, 10), 100000, 500);
    // What a sale cut off between its two writes used to leave: the row, the contract open.
    db_->Exec(QStringLiteral("insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM, SALE_PERC1, SALE_PERC2) "
                             "select AGENT_ID, CONTRACT_ID, 1, 1, 1 from CONTRACTS where CONTRACT_ID = ?"),
              {id});
    // The contract is still open, so a leftover row alone does not count as sold. The save must
    // replace it: one row, with 150000 in place of 1.
    TSaleForm f(nullptr, ctx_);
    f.NewSale(id);
    f.SumEdit->SetValue(150000);
    answers_ = {true};
    f.AddBtnClick();
    EXPECT_TRUE(shownErrors_.empty()) << shownErrors_.front().toStdString();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(Count(QStringLiteral("SALES")), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select SALE_SUM from SALES")).toInt(), 150000);
    EXPECT_EQ(Scalar(QStringLiteral("select CONTRACT_STATE from CONTRACTS")).toInt(), 2);
}

TEST_F(SaleTest, CheckInputAndRatesThatAreNoWholeNumber)
{
    const int id = AddContract(QStringLiteral("S-1"), QDate(2024, 1, 10), 100000, 500);
    struct Case
    {
        const char* name;
        // Damages one field of a sale that is otherwise complete.
        std::function<void(TSaleForm&)> spoil;
        const char* control;
        const char* message;
    } cases[] = {
        {"no contract", [](TSaleForm& f) { f.NumEdit->clear(); }, "NumEdit", "Не указан номер договора"},
        {"no date", [](TSaleForm& f) { f.DateEdit->clear(); }, "DateEdit", "Не указана дата договора"},
        {"no sum", [](TSaleForm& f) { f.SumEdit->SetValue(0); }, "SumEdit", "Не указана сумма операции"},
        {"empty first rate", [](TSaleForm& f) { f.SalePercEdit->clear(); }, "SalePercEdit",
         "Ставка первого месяца должна быть целым числом процентов"},
        {"empty later rate", [](TSaleForm& f) { f.SalePerc2Edit->clear(); }, "SalePerc2Edit",
         "Ставка после первого месяца должна быть целым числом процентов"},
    };
    for (const Case& c : cases) {
        errors_.clear();
        TSaleForm f(nullptr, ctx_);
        f.NewSale(id);
        f.SumEdit->SetValue(150000);
        c.spoil(f);
        // A yes is ready, so if a check let the input through, the sale could be stored and the
        // counts below would fail.
        answers_ = {true};
        f.AddBtnClick();
        ASSERT_EQ(errors_.size(), 1u) << c.name;
        EXPECT_EQ(errors_[0], QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(f.focusWidget()->objectName(), QLatin1String(c.control)) << c.name;
        EXPECT_TRUE(shownErrors_.empty()) << c.name;
        EXPECT_EQ(Count(QStringLiteral("SALES")), 0) << c.name;
        EXPECT_EQ(State(), 0) << c.name;
    }
}

TEST_F(SaleTest, EditingShowsTheStoredSaleAndRewritesIt)
{
    const int id = AddContract(QStringLiteral("S-1"), QDate(2024, 1, 10), 100000, 500);
    {
        TSaleForm f(nullptr, ctx_);
        f.NewSale(id);
        f.SumEdit->SetValue(150000);
        // 6 and 3 differ from the 5 and 2 the form would propose, so the loaded values below must
        // come from the stored row.
        Type(f.SalePercEdit, QStringLiteral("6"));
        Type(f.SalePerc2Edit, QStringLiteral("3"));
        f.DateEdit->SetDate(QDate(2024, 3, 1));
        answers_ = {true};
        f.AddBtnClick();
    }
    // Saving the edit as another user also moves the sale to that user: AGENT_ID is the agent's
    // afterwards.
    LogInAsAgent();
    TSaleForm g(nullptr, ctx_);
    g.LoadSale(id);
    EXPECT_TRUE(g.EditMode());
    EXPECT_EQ(g.SumEdit->Value(), 150000);
    EXPECT_EQ(g.SalePercEdit->text(), QStringLiteral("6"));
    EXPECT_EQ(g.SalePerc2Edit->text(), QStringLiteral("3"));
    EXPECT_EQ(g.DateEdit->Date(), QDate(2024, 3, 1));
    // The button keeps its caption in edit mode, unlike the one of the contract dialog.
    EXPECT_EQ(g.AddBtn->text(), QStringLiteral("Добавить"));
    g.SumEdit->SetValue(160000);
    answers_ = {true};
    g.AddBtnClick();
    EXPECT_EQ(Count(QStringLiteral("SALES")), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select SALE_SUM from SALES")).toLongLong(), 160000);
    EXPECT_EQ(Scalar(QStringLiteral("select AGENT_ID from SALES")).toInt(), agents_->IdByLogin(kAgentLogin));
}

TEST_F(SaleTest, EditingASaleWithoutASaleRowInsertsIt)
{
    const int id = AddContract(QStringLiteral("S-1"), QDate(2024, 1, 10), 100000, 500);
    TSaleForm f(nullptr, ctx_);
    // There is no sale to load, yet the form counts as editing. The save has to insert, because an
    // update would match no row and the contract could end up closed without a sale.
    f.LoadSale(id);
    EXPECT_TRUE(f.EditMode());
    f.SumEdit->SetValue(90000);
    answers_ = {true};
    f.AddBtnClick();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(Count(QStringLiteral("SALES")), 1);
    EXPECT_EQ(State(), 2);
    EXPECT_NO_THROW(config_->Sales()->GetIncome(id));
}

TEST_F(SaleTest, ListingShowsTheValueWithoutHundredthsAndStoresThePrice)
{
    const int id = AddContract(QStringLiteral("L-1"), QDate(2024, 1, 10), 61700, 500); // value 123456
    // Hundredths are cut off, not rounded: 123456 is 1234,56 and shows as 1234.
    EXPECT_EQ(TToSaleForm::EstimatedValueText(123456), QStringLiteral("1234"));
    TToSaleForm f(nullptr, ctx_);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Выставить на реализацию"));
    f.NewListing(id);
    EXPECT_EQ(f.NumEdit->text(), QStringLiteral("L-1"));
    EXPECT_EQ(f.SubjPriceEdit->text(), QStringLiteral("1234"));
    EXPECT_EQ(f.AgentEdit->text(), kMaster);
    // No price yet, so the check stops the save; the same form is then completed and saved.
    f.AddBtnClick();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], QStringLiteral("Не указана цена реализации"));
    EXPECT_EQ(f.focusWidget(), f.SumEdit);
    EXPECT_EQ(Count(QStringLiteral("TOSALE")), 0);
    TypeText(f.SumEdit, QStringLiteral("1100,1"));
    f.NoteMemo->setPlainText(QStringLiteral("витрина"));
    f.AddBtnClick();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(Scalar(QStringLiteral("select TOSALE_SUM from TOSALE")).toLongLong(), 110010);
    EXPECT_EQ(Scalar(QStringLiteral("select TOSALE_INFO from TOSALE")).toString(), QStringLiteral("витрина"));
    // Listing is not selling: the contract stays in state 0 and gets no close date.
    EXPECT_EQ(State(), 0);
    EXPECT_TRUE(Scalar(QStringLiteral("select CONTRACT_CLOSE from CONTRACTS")).isNull());

    TToSaleForm g(nullptr, ctx_);
    g.LoadListing(id);
    EXPECT_EQ(g.SumEdit->Value(), 110010);
    EXPECT_EQ(g.NoteMemo->toPlainText(), QStringLiteral("витрина"));
    g.SumEdit->SetValue(100000);
    // Saving a loaded listing changes the price in place, so the count stays 1.
    g.AddBtnClick();
    EXPECT_EQ(Count(QStringLiteral("TOSALE")), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select TOSALE_SUM from TOSALE")).toLongLong(), 100000);
}

// Listing a contract a second time says so by its number and what to do; nothing changes.
TEST_F(SaleTest, ListingAContractTwiceSaysWhatToDo)
{
    const int id = AddContract(QStringLiteral("L-7"), QDate(2024, 1, 10), 61700, 500);
    TToSaleForm f(nullptr, ctx_);
    f.NewListing(id);
    f.SumEdit->SetValue(90000);
    f.AddBtnClick();
    ASSERT_EQ(f.result(), QDialog::Accepted);

    TToSaleForm again(nullptr, ctx_);
    again.NewListing(id);
    again.SumEdit->SetValue(50000);
    again.AddBtnClick();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], QStringLiteral("Договор № L-7 уже выставлен на реализацию. Чтобы изменить цену или "
                                         "примечание, закройте это окно и выберите «Редактировать выставленный "
                                         "на реализацию» (Ctrl+R)."));
    EXPECT_NE(again.result(), QDialog::Accepted);
    EXPECT_EQ(Count(QStringLiteral("TOSALE")), 1);
    // The refused second price, 50000, must not overwrite the first.
    EXPECT_EQ(Scalar(QStringLiteral("select TOSALE_SUM from TOSALE")).toLongLong(), 90000);
}

TEST_F(SaleTest, EditingAListingThatDoesNotExistInsertsIt)
{
    const int id = AddContract(QStringLiteral("L-1"), QDate(2024, 1, 10), 61700, 500);
    TToSaleForm f(nullptr, ctx_);
    // As with a sale, editing what is not stored opens with an empty sum and inserts on saving.
    f.LoadListing(id);
    EXPECT_TRUE(f.EditMode());
    EXPECT_EQ(f.SumEdit->text(), QString());
    f.SumEdit->SetValue(50000);
    f.AddBtnClick();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(Count(QStringLiteral("TOSALE")), 1);
}

} // namespace
} // namespace zalogar::test

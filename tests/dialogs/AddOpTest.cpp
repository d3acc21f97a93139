/*
 * Drives the operation dialogs the way a user would, by choosing a contract, typing an amount and
 * pressing the save button, then compares the labels, the stored rows and the contract's state.
 * Amounts are whole hundredths in code and storage but plain numbers on screen, so a typed "100"
 * is 10000. A repayment is split in a fixed order, penalty first where there is one, then
 * interest, then principal, while an increase is stored as a negative principal. Questions,
 * answers and error messages go through members inherited from the dialog fixture, so a test fills
 * the answers before it presses the button.
 */
#include "DialogFixture.h"

#include "ui/DateEdit.h"
#include "ui/dialogs/AddOpForm.h"
#include "ui/widgets/NumberEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

namespace zalogar::test {
namespace {

using ui::TAddOpForm;
using ui::TAddPenaltyOpForm;

// One stored row, with sums in hundredths. A negative sum means the principal grew; penalty stays
// 0 for rows of the table without penalties.
struct StoredOp
{
    long long sum = 0, perc = 0, penalty = 0;
    QDate date;
    QString info;
};

class AddOpTest : public DialogTest
{
protected:
    // A loan of 1000.00 at 3 % a month and the first day on which it owes 30.00 interest,
    // which becomes today.
    int ContractOwing30()
    {
        const QDate start(2024, 1, 10);
        const int id = AddContract(QStringLiteral("K-1"), start, 100000, 300);
        for (QDate d = start; d < start.addDays(60); d = d.addDays(1)) {
            const TwoSums debt = config_->Contracts()->GetDebt(d, id);
            if (debt.Perc() == 3000 && debt.Base() == 100000) {
                day_ = d;
                TClock::SetToday(d);
                return id;
            }
        }
        ADD_FAILURE() << "no day owes 30.00";
        return id;
    }

    std::vector<StoredOp> Ops(const QString& table = QStringLiteral("OPERATIONS"))
    {
        // Rows without a penalty column get a literal 0 in its place, so the column positions are
        // the same for both kinds of table.
        const bool penalty = table.startsWith(QLatin1String("PENALTY"));
        QSqlQuery q = db_->Exec(QStringLiteral("select OP_SUM, OP_PERC_SUM, ") +
                                (penalty ? QStringLiteral("OP_PENALTY_SUM") : QStringLiteral("0")) +
                                QStringLiteral(", OP_DATE, OP_INFO from ") + table + QStringLiteral(" order by OP_ID"));
        std::vector<StoredOp> ops;
        while (q.next())
            ops.push_back({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(),
                           q.value(3).toDate(), q.value(4).toString()});
        return ops;
    }

    int OnlyOpId(const QString& table = QStringLiteral("OPERATIONS"))
    {
        // Takes the highest id, so with several rows present it gives the latest one; the receipt
        // test relies on that.
        return Scalar(QStringLiteral("select max(OP_ID) from ") + table).toInt();
    }

    static void Type(ui::TNumberEdit* edit, const QString& text)
    {
        // Clearing first makes a second amount replace the earlier one instead of being appended
        // to it.
        edit->clear();
        TypeText(edit, text);
    }

    // The day found by ContractOwing30; invalid until that has been called.
    QDate day_;
};

TEST_F(AddOpTest, SetContractShowsTheContractAndItsDebtToday)
{
    const int id = ContractOwing30();
    TAddOpForm f(nullptr, ctx_);
    f.SetContract(id);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Редактирование операции"));
    EXPECT_EQ(f.NumEdit->text(), QStringLiteral("K-1"));
    EXPECT_EQ(f.ClientEdit->text(), kClient);
    EXPECT_EQ(f.AgentEdit->text(), kMaster);
    EXPECT_EQ(f.DateEdit->Date(), day_);
    EXPECT_EQ(f.BaseDebt(), 100000);
    EXPECT_EQ(f.PercDebt(), 3000);
    // The labels show what would remain and, in brackets, the change. With no amount typed the
    // change is zero.
    EXPECT_EQ(f.BaseDebtLab->text(), QStringLiteral("1000 (-0)"));
    EXPECT_EQ(f.PercDebtLab->text(), QStringLiteral("30 (-0)"));
    EXPECT_EQ(f.OpTypeCombo->currentText(), QStringLiteral("Погашение кредита"));
}

// The typed amount and kind, the parts expected in the stored row, and the label texts expected
// before saving.
struct SplitCase
{
    const char* typed;
    int kind;
    long long sum, perc;
    const char* baseText;
    const char* percText;
};

TEST_F(AddOpTest, SplitsAndStoresAsTyped)
{
    // Of 100 typed against 30 of interest, 30 goes to interest and 70 to principal, giving 3000
    // and 7000. Of 20, all goes to interest and 10 is still owed. "12,5" checks the decimal comma.
    // An increase leaves interest alone and stores 200 as -20000.
    const SplitCase cases[] = {
        {"100", TAddOpForm::Repayment, 7000, 3000, "930 (-70)", "0 (-30)"},
        {"20", TAddOpForm::Repayment, 0, 2000, "1000 (-0)", "10 (-20)"},
        {"30", TAddOpForm::Repayment, 0, 3000, "1000 (-0)", "0 (-30)"},
        {"12,5", TAddOpForm::Repayment, 0, 1250, "1000 (-0)", "17,5 (-12,5)"},
        {"200", TAddOpForm::Increase, -20000, 0, "1200 (+200)", "30 (-0)"},
    };
    const int id = ContractOwing30();
    for (const SplitCase& c : cases) {
        // Removing the previous operation brings the debt back to 1000 and 30, so the cases do not
        // affect each other.
        db_->Exec(QStringLiteral("delete from OPERATIONS"));
        TAddOpForm f(nullptr, ctx_);
        f.SetContract(id);
        // The kind has to be chosen before typing, because switching it does not split an amount
        // already entered.
        f.OpTypeCombo->setCurrentIndex(c.kind);
        Type(f.SumEdit, QString::fromUtf8(c.typed));
        EXPECT_EQ(f.BaseDebtLab->text(), QString::fromUtf8(c.baseText)) << c.typed;
        EXPECT_EQ(f.PercDebtLab->text(), QString::fromUtf8(c.percText)) << c.typed;
        f.AddBtnClick();
        EXPECT_TRUE(questions_.empty()) << c.typed; // nothing here covers the whole debt
        EXPECT_EQ(f.result(), QDialog::Accepted) << c.typed;
        const std::vector<StoredOp> ops = Ops();
        ASSERT_EQ(ops.size(), 1u) << c.typed;
        EXPECT_EQ(ops[0].sum, c.sum) << c.typed;
        EXPECT_EQ(ops[0].perc, c.perc) << c.typed;
        EXPECT_EQ(ops[0].date, day_);
    }
    // There is a single contract in the table, so the query needs no condition; 0 is the open
    // state.
    EXPECT_EQ(Scalar(QStringLiteral("select CONTRACT_STATE from CONTRACTS")).toInt(), 0);
}

TEST_F(AddOpTest, SwitchingTheKindKeepsTheSplitUntilTheAmountChanges)
{
    const int id = ContractOwing30();
    TAddOpForm f(nullptr, ctx_);
    f.SetContract(id);
    Type(f.SumEdit, QStringLiteral("100"));
    f.OpTypeCombo->setCurrentIndex(TAddOpForm::Increase);
    // The amount is still split as the repayment it was typed as: 70 and 30, both positive.
    EXPECT_EQ(f.BasePart(), 7000);
    EXPECT_EQ(f.PercPart(), 3000);
    Type(f.SumEdit, QStringLiteral("150"));
    EXPECT_EQ(f.BasePart(), -15000);
    EXPECT_EQ(f.PercPart(), 3000); // the earlier interest part stays
}

TEST_F(AddOpTest, TheKindNoteIsAddedOnlyToANoteThatHasText)
{
    const int id = ContractOwing30();
    TAddOpForm f(nullptr, ctx_);
    f.SetContract(id);
    f.OpTypeCombo->setCurrentIndex(TAddOpForm::Increase);
    EXPECT_EQ(f.NoteMemo->toPlainText(), QString());
    // Going back to the first kind makes the later switch a real change; a combo box sends no
    // signal when the same index is set again.
    f.OpTypeCombo->setCurrentIndex(TAddOpForm::Repayment);
    f.NoteMemo->setPlainText(QStringLiteral("по просьбе клиента"));
    f.OpTypeCombo->setCurrentIndex(TAddOpForm::Increase);
    EXPECT_EQ(f.NoteMemo->toPlainText(), QStringLiteral("по просьбе клиента\nУвеличение основной суммы"));
}

TEST_F(AddOpTest, FullPaymentAsksToCloseNoStoresNothingYesCloses)
{
    const int id = ContractOwing30();
    TAddOpForm f(nullptr, ctx_);
    f.SetContract(id);
    // 1000 of principal and 30 of interest: exactly the whole debt, which is what brings up the
    // question about closing.
    Type(f.SumEdit, QStringLiteral("1030"));
    answers_ = {false};
    f.AddBtnClick();
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], QStringLiteral("Закрыть договор?"));
    // After a refusal the dialog is not accepted and keeps its amount, so the same object can be
    // used for the second attempt.
    EXPECT_NE(f.result(), QDialog::Accepted);
    EXPECT_EQ(Count(QStringLiteral("OPERATIONS")), 0);
    EXPECT_EQ(Scalar(QStringLiteral("select CONTRACT_STATE from CONTRACTS")).toInt(), 0);

    answers_ = {true};
    f.AddBtnClick();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    const std::vector<StoredOp> ops = Ops();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].sum, 100000);
    EXPECT_EQ(ops[0].perc, 3000);
    EXPECT_EQ(Scalar(QStringLiteral("select CONTRACT_STATE from CONTRACTS")).toInt(), 1);
    // The closing date is the date of the operation, here the fixture's today.
    EXPECT_EQ(Scalar(QStringLiteral("select CONTRACT_CLOSE from CONTRACTS")).toDate(), day_);
    EXPECT_EQ(config_->Contracts()->GetDebt(day_, id), TwoSums(0, 0));
}

// Another workstation writes the contract while the dialog is open: the save is refused with a
// message that says what happened, nothing is stored, the typed amount stays and the figures
// are those of the contract now.
TEST_F(AddOpTest, AContractChangedElsewhereMeanwhileIsRefusedAndTheFiguresRefreshed)
{
    struct Case
    {
        const char* name;
        bool closeElsewhere;
        const char* reason;
    };
    for (const Case c :
         {Case{"closed", true, "договор закрыт"}, Case{"paid", false, "по договору проведена другая операция"}}) {
        SCOPED_TRACE(c.name);
        // Emptying the tables lets each pass start with one contract, which the later count and
        // the query without a condition both need.
        for (const char* table : {"OPERATIONS", "DEPOSITS", "CONTRACTS"})
            db_->Exec(QStringLiteral("delete from ") + QLatin1String(table));
        shownErrors_.clear();
        const int id = ContractOwing30();
        TAddOpForm f(nullptr, ctx_);
        f.SetContract(id);
        Type(f.SumEdit, QStringLiteral("1030"));
        ASSERT_EQ(f.PercDebt(), 3000);

        // A second connection plays the other workstation. It pays the full 30 of interest plus
        // 1000 or 500 of principal, and in the first case closes the contract as well.
        std::unique_ptr<TDatabase> other = t_->Connect(QStringLiteral("SYSDBA"), QString());
        other->Exec(
            QStringLiteral("insert into OPERATIONS (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, OP_PERC_SUM, "
                           "OP_DATE) select 0, AGENT_ID, CONTRACT_ID, CLIENT_ID, ?, 3000, ? from CONTRACTS "
                           "where CONTRACT_ID = ?"),
            {c.closeElsewhere ? 100000 : 50000, day_, id});
        if (c.closeElsewhere)
            other->Exec(
                QStringLiteral("update CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = ? where CONTRACT_ID = ?"),
                {day_, id});

        // Both answers are yes, so if nothing is saved it is the refusal that stopped it and not a
        // declined question.
        answers_ = {true, true};
        f.AddBtnClick();
        EXPECT_NE(f.result(), QDialog::Accepted);
        ASSERT_EQ(shownErrors_.size(), 1u);
        EXPECT_EQ(shownErrors_[0], QStringLiteral("Пока было открыто это окно, %1: ничего не сохранено, цифры в окне "
                                                  "обновлены — проверьте их и повторите.")
                                       .arg(QString::fromUtf8(c.reason)));
        // The one row is the payment made over the other connection.
        EXPECT_EQ(Count(QStringLiteral("OPERATIONS")), 1);
        EXPECT_EQ(Scalar(QStringLiteral("select CONTRACT_STATE from CONTRACTS")).toInt(), c.closeElsewhere ? 1 : 0);
        EXPECT_EQ(f.SumEdit->Value(), 103000);
        EXPECT_EQ(f.BaseDebt(), c.closeElsewhere ? 0 : 50000);
        EXPECT_EQ(f.PercDebt(), 0);
        // Interest is already paid, so all of 1030 now falls on principal: 0 - 1030 = -1030 for
        // the closed contract and 500 - 1030 = -530 for the other.
        EXPECT_EQ(f.BaseDebtLab->text(),
                  c.closeElsewhere ? QStringLiteral("-1030 (-1030)") : QStringLiteral("-530 (-1030)"));
    }
}

TEST_F(AddOpTest, EditingAnIncreaseOrARepaymentUnchangedStoresTheSameValues)
{
    const int id = ContractOwing30();
    for (int kind : {TAddOpForm::Increase, TAddOpForm::Repayment}) {
        db_->Exec(QStringLiteral("delete from OPERATIONS"));
        {
            TAddOpForm f(nullptr, ctx_);
            f.SetContract(id);
            f.OpTypeCombo->setCurrentIndex(kind);
            Type(f.SumEdit, QStringLiteral("100"));
            f.NoteMemo->setPlainText(QStringLiteral("первая"));
            f.AddBtnClick();
        }
        const std::vector<StoredOp> before = Ops();
        ASSERT_EQ(before.size(), 1u);
        TAddOpForm g(nullptr, ctx_);
        g.LoadOperation(OnlyOpId());
        EXPECT_EQ(g.AddBtn->text(), QStringLiteral("Сохранить"));
        EXPECT_EQ(g.OpTypeCombo->currentIndex(), kind);
        EXPECT_EQ(g.SumEdit->Value(), 10000); // an increase shows as a positive amount
        EXPECT_EQ(g.NumEdit->text(), QStringLiteral("K-1"));
        EXPECT_EQ(g.ClientEdit->text(), kClient);
        EXPECT_EQ(g.AgentEdit->text(), kMaster);
        EXPECT_EQ(g.DateEdit->Date(), day_);
        EXPECT_EQ(g.NoteMemo->toPlainText(), QStringLiteral("первая"));
        if (kind == TAddOpForm::Repayment) {
            EXPECT_EQ(g.PercDebt(), 3000); // the operation's own part added back
        }
        // Saved without typing anything. Had the stored 30 still counted as paid, a fresh split of
        // 100 would find no interest owed and put the whole amount on principal.
        g.AddBtnClick();
        EXPECT_EQ(g.result(), QDialog::Accepted);
        const std::vector<StoredOp> after = Ops();
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0].sum, before[0].sum) << kind;
        EXPECT_EQ(after[0].perc, before[0].perc) << kind;
    }
}

TEST_F(AddOpTest, CheckInputStopsAtTheFirstMissingField)
{
    const int id = ContractOwing30();
    {
        TAddOpForm f(nullptr, ctx_);
        // An amount is given, so the contract is the one thing missing. The error also moves the
        // focus to the field to be filled.
        Type(f.SumEdit, QStringLiteral("10"));
        f.AddBtnClick();
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_EQ(errors_[0], QStringLiteral("Не выбран договор"));
        EXPECT_EQ(f.focusWidget(), f.NumEdit);
    }
    errors_.clear();
    {
        TAddOpForm f(nullptr, ctx_);
        f.SetContract(id);
        f.AddBtnClick();
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_EQ(errors_[0], QStringLiteral("Не указана сумма операции"));
        EXPECT_EQ(f.focusWidget(), f.SumEdit);
        errors_.clear();
        // One more than the largest signed 32-bit number. It is set directly in hundredths and
        // must be refused with a message, not cut down to fit.
        f.SumEdit->SetValue(2147483648LL);
        f.AddBtnClick();
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_TRUE(errors_[0].contains(QStringLiteral("Сумма операции")));
    }
    EXPECT_EQ(Count(QStringLiteral("OPERATIONS")), 0);
}

TEST_F(AddOpTest, ChoosingAnotherContractShowsItsDebt)
{
    const int first = ContractOwing30();
    const int second = AddContract(QStringLiteral("K-2"), day_, 50000, 300);
    TAddOpForm f(nullptr, ctx_);
    f.SetContract(first);
    // Scripts the contract chooser: it will return the row whose CONTRACT_ID equals the second
    // contract's id.
    pickField_ = QStringLiteral("CONTRACT_ID");
    pickValue_ = QString::number(second);
    f.NumEditButtonClick();
    EXPECT_TRUE(chooserBrowseOnly_);
    EXPECT_EQ(f.ContractId(), second);
    EXPECT_EQ(f.NumEdit->text(), QStringLiteral("K-2"));
    // The new contract's 500 replaces the first one's 1000 instead of being added to it.
    EXPECT_EQ(f.BaseDebt(), 50000);
}

TEST_F(AddOpTest, PenaltyVariantPaysThePenaltyFirst)
{
    // The example owes 50 of penalty, 750 of interest and 10000 of principal. Of 100 typed, 50
    // goes to the penalty and 50 to interest; of 1000, the first 800 cover both and 200 is left
    // for principal.
    const int id = AddPenaltyExample();
    struct Case
    {
        const char* typed;
        long long penalty, perc, sum;
    } cases[] = {{"30", 3000, 0, 0}, {"50", 5000, 0, 0}, {"100", 5000, 5000, 0}, {"1000", 5000, 75000, 20000}};
    for (const Case& c : cases) {
        db_->Exec(QStringLiteral("delete from PENALTY_OPERATIONS"));
        TAddPenaltyOpForm f(nullptr, ctx_);
        f.SetContract(id);
        ASSERT_EQ(f.PenaltyDebt(), 5000);
        ASSERT_EQ(f.PercDebt(), 75000);
        Type(f.SumEdit, QString::fromUtf8(c.typed));
        f.AddBtnClick();
        ASSERT_EQ(f.result(), QDialog::Accepted) << c.typed;
        const std::vector<StoredOp> ops = Ops(QStringLiteral("PENALTY_OPERATIONS"));
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_EQ(ops[0].penalty, c.penalty) << c.typed;
        EXPECT_EQ(ops[0].perc, c.perc) << c.typed;
        EXPECT_EQ(ops[0].sum, c.sum) << c.typed;
    }
    // The loop deletes at the start of a pass, so the row of the last case, 1000, is still stored.
    // Loading adds its three parts back into one amount: 5000 + 75000 + 20000 = 100000.
    TAddPenaltyOpForm g(nullptr, ctx_);
    g.LoadOperation(OnlyOpId(QStringLiteral("PENALTY_OPERATIONS")));
    EXPECT_EQ(g.SumEdit->Value(), 100000);
    EXPECT_EQ(g.PenaltyPart(), 5000);
    EXPECT_EQ(g.PenaltyDebtLab->text(), QStringLiteral("0 (-50)"));
    EXPECT_EQ(g.PercDebtLab->text(), QStringLiteral("0 (-750)"));
}

TEST_F(AddOpTest, PenaltyVariantFullPaymentCoversThePenaltyToo)
{
    const int id = AddPenaltyExample();
    TAddPenaltyOpForm f(nullptr, ctx_);
    f.SetContract(id);
    Type(f.SumEdit, QStringLiteral("10800")); // 10000 + 750 + 50
    answers_ = {true};
    f.AddBtnClick();
    // One question only: the payment covers all three debts, so closing is offered.
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(Scalar(QStringLiteral("select CONTRACT_STATE from PENALTY_CONTRACTS")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select CONTRACT_CLOSE from PENALTY_CONTRACTS")).toDate(), QDate(2003, 3, 31));
}

TEST_F(AddOpTest, SavingAnOperationOffersItsReceiptAndDecliningPrintsNothing)
{
    std::vector<std::pair<int, int>> printed;
    // Counts print requests instead of printing. The lambda refers to a local vector, so it must
    // not be called after this test ends.
    ctx_.PrintReceipt = [&](QWidget*, int contract, int op) { printed.emplace_back(contract, op); };
    const QString offer = QStringLiteral("Операция сохранена. Напечатать квитанцию?");
    const int id = ContractOwing30();
    // Declining comes first on purpose: the accepted operation is then the latest, and OnlyOpId
    // returns its id for the final comparison.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "accepted" : "declined");
        questions_.clear();
        TAddOpForm f(nullptr, ctx_);
        f.SetContract(id);
        f.OpTypeCombo->setCurrentIndex(TAddOpForm::Repayment);
        // Two payments of 10 stay below the 30 of interest, so the question about closing does not
        // mix with the offer of a receipt.
        Type(f.SumEdit, QStringLiteral("10"));
        answers_ = {yes};
        f.AddBtnClick();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_EQ(questions_, (std::vector<QString>{offer}));
    }
    EXPECT_EQ(Ops().size(), 2u); // both stored
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], std::make_pair(id, OnlyOpId()));
}

} // namespace
} // namespace zalogar::test

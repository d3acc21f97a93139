/*
 * Drives the contract dialogs as a user would and checks what they show and what they store. A
 * test builds a form on the fixture's context, fills it with FillValid or loads a stored contract,
 * changes something and calls the save handler directly. The fixture answers in the user's place:
 * pickField_ and pickValue_ steer the choosers, answers_ replies to questions, errors_ and
 * questions_ record what was shown. The records keep their contents between saves, so tests clear
 * or count them accordingly. Sums and rates are typed in units and stored in hundredths.
 */
#include "DialogFixture.h"

#include "ui/DateEdit.h"
#include "ui/dialogs/OrderEditForm.h"
#include "ui/widgets/NumberEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace zalogar::test {
namespace {

using ui::TOrderEditForm;
using ui::TPenaltyOrderEditForm;

class OrderEditTest : public DialogTest
{
protected:
    // Fills every field as a user would: typing, and the choosers for client and place.
    void FillValid(TOrderEditForm& f, const QString& number = QStringLiteral("A-17"))
    {
        // A new form already proposes a number, and typing would add to it, so the field is
        // emptied first.
        f.NumEdit->clear();
        TypeText(f.NumEdit, number);
        // The chooser needs both members while the click handler runs, so they have to be set
        // before the call, and set again before the place chooser.
        pickField_ = QStringLiteral("CLIENT_NAME");
        pickValue_ = kClient;
        f.ClientEditButtonClick();
        TypeText(f.SubjPriceEdit, QStringLiteral("2500,5"));
        TypeText(f.DepositSumEdit, QStringLiteral("1000"));
        TypeText(f.PercEdit, QStringLiteral("7,5"));
        TypeText(f.DollarPriceEdit, QStringLiteral("90"));
        TypeText(f.SubjEdit, QStringLiteral("Кольцо золотое"));
        pickField_ = QStringLiteral("PLACE_NAME");
        pickValue_ = kPlace;
        f.PlaceEditButtonClick();
        TypeText(f.NoteMemo, QStringLiteral("без камня"));
    }
};

TEST_F(OrderEditTest, NewDialogProposesNextIdDateAndAgent)
{
    TOrderEditForm f(nullptr, ctx_);
    EXPECT_EQ(f.NumEdit->text(), QStringLiteral("0")); // empty table
    EXPECT_EQ(f.DateEdit->Date(), kToday);
    EXPECT_EQ(f.AgentEdit->text(), kMasterName);
    EXPECT_TRUE(f.OffCheck->isChecked());
    EXPECT_EQ(f.SaveBtn->text(), QStringLiteral("Добавить"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Редактировать договор"));

    const int id = AddContract(QStringLiteral("77"), kToday, 100000, 500);
    TOrderEditForm g(nullptr, ctx_);
    // The proposal follows the stored id, not the contract number: after number 77 the form offers
    // id + 1.
    EXPECT_EQ(g.NumEdit->text(), QString::number(id + 1));
}

TEST_F(OrderEditTest, SavesANewContractInHundredths)
{
    TOrderEditForm f(nullptr, ctx_);
    FillValid(f);
    // The box starts checked, so a stored 0 proves that the choice was saved and not the default.
    f.OffCheck->setChecked(false);
    f.SaveBtnClick();
    // The streamed part is evaluated when the assertion fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    ASSERT_EQ(Count(QStringLiteral("CONTRACTS")), 1);
    QSqlQuery q = db_->Exec(
        QStringLiteral("select CONTRACT_NUM, CLIENT_NAME, AGENT_NAME, CONTRACT_DATE, SUBJECT_PRICE, "
                       "DEPOSIT_SUM, DEPOSIT_PERC, DOLLAR_PRICE, DEPOSIT_SUBJ, DEPOSIT_PLACE, "
                       "OFF_FLAG, CONTRACT_NOTE, CONTRACT_STATE from ALLCONTRACTS"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("A-17"));
    EXPECT_EQ(q.value(1).toString(), kClient);
    EXPECT_EQ(q.value(2).toString(), kMasterName);
    EXPECT_EQ(q.value(3).toDate(), kToday);
    // Typed 2500,5 is stored as 250050, 1000 as 100000, the rate 7,5 as 750 and the dollar price
    // 90 as 9000.
    EXPECT_EQ(q.value(4).toLongLong(), 250050);
    EXPECT_EQ(q.value(5).toLongLong(), 100000);
    EXPECT_EQ(q.value(6).toLongLong(), 750);
    EXPECT_EQ(q.value(7).toLongLong(), 9000);
    EXPECT_EQ(q.value(8).toString(), QStringLiteral("Кольцо золотое"));
    EXPECT_EQ(q.value(9).toString(), kPlace);
    EXPECT_EQ(q.value(10).toInt(), 0);
    EXPECT_EQ(q.value(11).toString(), QStringLiteral("без камня"));
    EXPECT_EQ(q.value(12).toInt(), 0);
}

struct CheckCase
{
    const char* name;
    // Breaks one field, or two in the order case, of a form that would otherwise save.
    std::function<void(TOrderEditForm&)> spoil;
    const char* control;
    // Null when the wording is not fixed here; the test then checks that the message names the
    // loan sum.
    const char* message;
};

TEST_F(OrderEditTest, CheckInputStopsAtTheFirstMissingField)
{
    const CheckCase cases[] = {
        {"number", [](TOrderEditForm& f) { f.NumEdit->setText(QStringLiteral("   ")); }, "NumEdit",
         "Не указан номер договора"},
        {"date", [](TOrderEditForm& f) { f.DateEdit->SetDate(QDate()); }, "DateEdit", "Не указана дата договора"},
        {"client", [](TOrderEditForm& f) { f.ClientEdit->clear(); }, "ClientEdit", "Не выбран клиент"},
        {"item", [](TOrderEditForm& f) { f.SubjEdit->setText(QStringLiteral(" ")); }, "SubjEdit",
         "Не указан предмет залога"},
        {"value", [](TOrderEditForm& f) { f.SubjPriceEdit->SetValue(0); }, "SubjPriceEdit",
         "Не указана оценочная стоимость"},
        {"loan", [](TOrderEditForm& f) { f.DepositSumEdit->SetValue(0); }, "DepositSumEdit",
         "Не указана сумма кредита"},
        {"rate 0", [](TOrderEditForm& f) { f.PercEdit->SetValue(0); }, "PercEdit", "Не указана процентная ставка"},
        {"rate typed 0",
         [](TOrderEditForm& f) {
             // Here the field holds typed text instead of nothing. Its value is still 0, so it
             // must count as missing too.
             f.PercEdit->clear();
             TypeText(f.PercEdit, QStringLiteral("0,00"));
         },
         "PercEdit", "Не указана процентная ставка"},
        {"dollar", [](TOrderEditForm& f) { f.DollarPriceEdit->SetValue(0); }, "DollarPriceEdit",
         "Не указан курс доллара"},
        {"place", [](TOrderEditForm& f) { f.PlaceEdit->clear(); }, "PlaceEdit", "Не указано место нахождения залога"},
        {"order: number before loan",
         [](TOrderEditForm& f) {
             // Two fields are missing; the one checked first is the one to be reported.
             f.NumEdit->clear();
             f.DepositSumEdit->SetValue(0);
         },
         "NumEdit", "Не указан номер договора"},
        {"loan beyond the column", [](TOrderEditForm& f) { f.DepositSumEdit->SetValue(2147483648LL); },
         "DepositSumEdit", nullptr},
    };
    for (const CheckCase& c : cases) {
        errors_.clear();
        // A fresh valid form for each case, so the message can come from nothing but that case's
        // change.
        TOrderEditForm f(nullptr, ctx_);
        FillValid(f);
        c.spoil(f);
        f.SaveBtnClick();
        ASSERT_EQ(errors_.size(), 1u) << c.name;
        if (c.message)
            EXPECT_EQ(errors_[0], QString::fromUtf8(c.message)) << c.name;
        else
            EXPECT_TRUE(errors_[0].contains(QStringLiteral("Сумма кредита"))) << errors_[0].toStdString();
        // focusWidget() gives the child that last received setFocus, which works although the test
        // never shows the form. The null check comes first because the next line dereferences the
        // result.
        ASSERT_NE(f.focusWidget(), nullptr) << c.name;
        EXPECT_EQ(f.focusWidget()->objectName(), QLatin1String(c.control)) << c.name;
        EXPECT_NE(f.result(), QDialog::Accepted) << c.name;
        EXPECT_EQ(Count(QStringLiteral("CONTRACTS")), 0) << c.name;
    }
}

TEST_F(OrderEditTest, DuplicateNumberKeepsEverythingTyped)
{
    AddContract(QStringLiteral("A-17"), kToday, 100000, 500);
    TOrderEditForm f(nullptr, ctx_);
    FillValid(f, QStringLiteral("A-17"));
    f.SaveBtnClick();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], QStringLiteral("Договор с таким номером \nуже существует.\nУкажите другой номер."));
    // The dialog turns the duplicate into its own message with the focus on the number; nothing
    // arrives in shownErrors_.
    EXPECT_TRUE(shownErrors_.empty());
    EXPECT_EQ(f.focusWidget(), f.NumEdit);
    EXPECT_NE(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.NumEdit->text(), QStringLiteral("A-17"));
    EXPECT_EQ(f.ClientEdit->text(), kClient);
    EXPECT_EQ(f.SubjPriceEdit->Value(), 250050);
    EXPECT_EQ(f.DepositSumEdit->Value(), 100000);
    EXPECT_EQ(f.PercEdit->Value(), 750);
    EXPECT_EQ(f.PlaceEdit->text(), kPlace);
    EXPECT_EQ(f.NoteMemo->toPlainText(), QStringLiteral("без камня"));
    EXPECT_EQ(Count(QStringLiteral("CONTRACTS")), 1);

    // Another number then saves.
    f.NumEdit->setText(QStringLiteral("A-18"));
    f.SaveBtnClick();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(Count(QStringLiteral("CONTRACTS")), 2);
}

TEST_F(OrderEditTest, EditingShowsStoredValuesAndRewritesThem)
{
    const int id = AddContract(QStringLiteral("5"), QDate(2024, 1, 10), 123456, 650);
    TOrderEditForm f(nullptr, ctx_);
    f.LoadContract(id);
    EXPECT_TRUE(f.EditMode());
    EXPECT_EQ(f.SaveBtn->text(), QStringLiteral("Сохранить"));
    EXPECT_EQ(f.NumEdit->text(), QStringLiteral("5"));
    EXPECT_EQ(f.DateEdit->Date(), QDate(2024, 1, 10));
    EXPECT_EQ(f.DepositSumEdit->Value(), 123456);
    EXPECT_EQ(f.DepositSumEdit->text(), QStringLiteral("1\u00a0234,56у.е."));
    EXPECT_EQ(f.PercEdit->text(), QStringLiteral("6,50"));
    // AddContract derives the item's value from the loan as twice the sum plus 56: 123456 gives
    // 246968.
    EXPECT_EQ(f.SubjPriceEdit->Value(), 123456 * 2 + 56);
    EXPECT_EQ(f.PlaceEdit->text(), kPlace);
    EXPECT_TRUE(f.OffCheck->isChecked());

    f.DepositSumEdit->SetValue(200000);
    f.SaveBtnClick();
    ASSERT_TRUE(errors_.empty());
    // The loan is kept in DEPOSITS, so the change is looked up there; the contract count below
    // shows that saving updated and did not insert.
    EXPECT_EQ(Scalar(QStringLiteral("select DEPOSIT_SUM from DEPOSITS where CONTRACT_ID = ?"), {id}).toLongLong(),
              200000);
    EXPECT_EQ(Count(QStringLiteral("CONTRACTS")), 1);
}

TEST_F(OrderEditTest, AgentSeesNoStateControlsAndNeverChangesTheState)
{
    LogInAsAgent();
    const int id = AddContract(QStringLiteral("5"), kToday, 100000, 500);
    config_->Contracts()->CloseContract(id, QDate(2024, 3, 1));
    TOrderEditForm f(nullptr, ctx_);
    EXPECT_EQ(f.AgentEdit->text(), kAgentName);
    f.LoadContract(id);
    // isHidden() is asked and not isVisible(), which would be false for any widget of a form that
    // was never shown.
    EXPECT_TRUE(f.StateLookup->isHidden());
    EXPECT_TRUE(f.StateLab->isHidden());
    f.SaveBtnClick();
    ASSERT_TRUE(errors_.empty());
    // The contract was closed on 1 March; an agent's save must leave both the state 1 and that
    // date.
    EXPECT_EQ(Scalar(QStringLiteral("select CONTRACT_STATE from CONTRACTS")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select CONTRACT_CLOSE from CONTRACTS")).toDate(), QDate(2024, 3, 1));
}

TEST_F(OrderEditTest, MasterChoosingSoldGetsClosedToday)
{
    const int id = AddContract(QStringLiteral("5"), QDate(2024, 1, 10), 100000, 500);
    TOrderEditForm f(nullptr, ctx_);
    f.LoadContract(id);
    ASSERT_FALSE(f.StateLookup->isHidden());
    ASSERT_EQ(f.StateLookup->count(), 3);
    EXPECT_EQ(f.StateLookup->currentText(), QStringLiteral("Открытый"));
    EXPECT_EQ(f.LoadedState(), 0);
    // The entry is found by its state number, not its position. State 2 is chosen, yet the save
    // closes the contract: state 1 is stored, with today as the close date.
    f.StateLookup->setCurrentIndex(f.StateLookup->findData(2));
    f.SaveBtnClick();
    ASSERT_TRUE(errors_.empty());
    EXPECT_EQ(Scalar(QStringLiteral("select CONTRACT_STATE from CONTRACTS")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select CONTRACT_CLOSE from CONTRACTS")).toDate(), kToday);
}

TEST_F(OrderEditTest, MasterReopensAndAnUnchangedStateCallsNothing)
{
    const int id = AddContract(QStringLiteral("5"), QDate(2024, 1, 10), 100000, 500);
    config_->Contracts()->CloseContract(id, QDate(2024, 2, 1));
    {
        // The scope ends this form before the second one loads the same contract. Had its save
        // closed the contract again, the date could have moved from 1 February.
        TOrderEditForm f(nullptr, ctx_);
        f.LoadContract(id);
        EXPECT_EQ(f.LoadedState(), 1);
        f.SaveBtnClick(); // unchanged: the close date stays
    }
    EXPECT_EQ(Scalar(QStringLiteral("select CONTRACT_CLOSE from CONTRACTS")).toDate(), QDate(2024, 2, 1));
    TOrderEditForm f(nullptr, ctx_);
    f.LoadContract(id);
    // Going back to state 0 must also empty the close date, or the contract would be open with a
    // date of closing.
    f.StateLookup->setCurrentIndex(f.StateLookup->findData(0));
    f.SaveBtnClick();
    EXPECT_EQ(Scalar(QStringLiteral("select CONTRACT_STATE from CONTRACTS")).toInt(), 0);
    EXPECT_TRUE(Scalar(QStringLiteral("select CONTRACT_CLOSE from CONTRACTS")).isNull());
}

TEST_F(OrderEditTest, ContractDeletedMeanwhileOpensAsNew)
{
    const int id = AddContract(QStringLiteral("5"), kToday, 100000, 500);
    db_->Exec(QStringLiteral("delete from CONTRACTS"));
    TOrderEditForm f(nullptr, ctx_);
    // The id no longer exists. Loading it falls back to the mode for a new contract, so the save
    // below inserts a row instead of updating none.
    f.LoadContract(id);
    EXPECT_FALSE(f.EditMode());
    EXPECT_EQ(f.SaveBtn->text(), QStringLiteral("Добавить"));
    EXPECT_TRUE(f.StateLookup->isHidden());
    FillValid(f, QStringLiteral("6"));
    f.SaveBtnClick();
    EXPECT_EQ(Count(QStringLiteral("CONTRACTS")), 1);
}

TEST_F(OrderEditTest, ChoosersOnEmptyListsLeaveTheFields)
{
    TOrderEditForm f(nullptr, ctx_);
    f.ClientEdit->setText(QStringLiteral("Смирнова Анна"));
    // No client matches this value, so the chooser comes back without a choice and the name
    // already in the field must stay.
    pickValue_ = QStringLiteral("нет такого");
    f.ClientEditButtonClick();
    EXPECT_EQ(f.ClientEdit->text(), QStringLiteral("Смирнова Анна"));
    pickField_ = QStringLiteral("PLACE_NAME");
    pickValue_ = QStringLiteral("Склад");
    f.PlaceEditButtonClick();
    EXPECT_EQ(f.PlaceEdit->text(), QStringLiteral("Склад"));
    EXPECT_FALSE(chooserBrowseOnly_);
}

TEST_F(OrderEditTest, PenaltyVariantChecksAndStoresThePenaltyRate)
{
    UseSecondVariant();
    TPenaltyOrderEditForm f(nullptr, ctx_);
    // FillValid works here because the form derives from TOrderEditForm, but it leaves the penalty
    // rate empty, so the first save stops there. The message is the same as for the ordinary rate;
    // the focus tells them apart.
    FillValid(f);
    f.SaveBtnClick();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], QStringLiteral("Не указана процентная ставка"));
    EXPECT_EQ(f.focusWidget(), f.PenaltyPercEdit);
    EXPECT_EQ(Count(QStringLiteral("PENALTY_CONTRACTS")), 0);

    TypeText(f.PenaltyPercEdit, QStringLiteral("0,5"));
    f.SaveBtnClick();
    // The list was not cleared, so one entry still means that the second save added no message.
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(Count(QStringLiteral("CONTRACTS")), 0);
    ASSERT_EQ(Count(QStringLiteral("PENALTY_CONTRACTS")), 1);
    // 0,5 percent is kept as 50 hundredths, in the tables of the penalty variant; CONTRACTS stays
    // empty.
    EXPECT_EQ(Scalar(QStringLiteral("select PENALTY_PERC from PENALTY_DEPOSITS")).toInt(), 50);

    const int id = Scalar(QStringLiteral("select CONTRACT_ID from PENALTY_CONTRACTS")).toInt();
    TPenaltyOrderEditForm g(nullptr, ctx_);
    g.LoadContract(id);
    EXPECT_EQ(g.PenaltyPercEdit->Value(), 50);
    EXPECT_EQ(g.PercEdit->Value(), 750);
}

TEST_F(OrderEditTest, SavingANewContractOffersTheTicketAndDecliningPrintsNothing)
{
    std::vector<int> printed;
    // Records the ids instead of printing. It captures the local vector by reference, so it must
    // not be called after this test returns.
    ctx_.PrintTicket = [&](QWidget*, int id) { printed.push_back(id); };
    const QString offer = QStringLiteral("Договор сохранен. Напечатать залоговый билет?");

    TOrderEditForm declined(nullptr, ctx_);
    FillValid(declined, QStringLiteral("A-17"));
    answers_ = {false};
    declined.SaveBtnClick();
    EXPECT_EQ(declined.result(), QDialog::Accepted);
    EXPECT_EQ(questions_, (std::vector<QString>{offer}));
    EXPECT_TRUE(printed.empty());
    EXPECT_EQ(Count(QStringLiteral("CONTRACTS")), 1); // the contract stays saved

    TOrderEditForm accepted(nullptr, ctx_);
    FillValid(accepted, QStringLiteral("A-18"));
    answers_ = {true};
    accepted.SaveBtnClick();
    EXPECT_EQ(accepted.result(), QDialog::Accepted);
    // The printed id must be that of A-18; looking it up by number keeps the earlier contract A-17
    // out.
    const int id = db_->Scalar(QStringLiteral("select CONTRACT_ID from CONTRACTS where CONTRACT_NUM = 'A-18'")).toInt();
    EXPECT_EQ(printed, std::vector<int>{id});

    // Changing a stored contract offers nothing.
    questions_.clear();
    TOrderEditForm edited(nullptr, ctx_);
    edited.LoadContract(id);
    edited.SubjEdit->setText(QStringLiteral("Кольцо с камнем"));
    edited.SaveBtnClick();
    EXPECT_EQ(edited.result(), QDialog::Accepted);
    EXPECT_TRUE(questions_.empty());
    EXPECT_EQ(printed.size(), 1u);
}

} // namespace
} // namespace zalogar::test

// Every text control takes at most the declared length of the column it is stored in, so that
// a text too long for its column never reaches the database.

#include "DialogFixture.h"

#include "data/Books.h"
#include "ui/DBGrid.h"
#include "ui/dialogs/AddOpForm.h"
#include "ui/dialogs/OrderEditForm.h"
#include "ui/dialogs/SaleForm.h"
#include "ui/dialogs/ToSaleForm.h"
#include "ui/widgets/NumberEdit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleOptionViewItem>

namespace zalogar::test {
namespace {

class TextLengthTest : public DialogTest
{
};

// The two control classes have no common way to read their text. The widget must be one of them,
// since the second cast is not checked.
QString Text(QWidget* w)
{
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->text();
    return qobject_cast<QPlainTextEdit*>(w)->toPlainText();
}

// Types a few characters (keys), then pastes a long text at the end.
void TypeAndPaste(QWidget* w, const QString& typed, const QString& pasted)
{
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        // The form may have filled the field in already, and old text would use up part of the
        // length being measured.
        line->clear();
        TypeText(line, typed);
        // insert() puts the text at the cursor without key events, so the limit is tried by a
        // second route besides typing.
        line->insert(pasted);
        return;
    }
    // QPlainTextEdit has no maximum length property of its own, so here the limit has to come from
    // the program's code.
    auto* memo = qobject_cast<QPlainTextEdit*>(w);
    memo->clear();
    TypeText(memo, typed);
    memo->insertPlainText(pasted);
}

TEST_F(TextLengthTest, EveryTextFieldOfTheDialogsTakesAtMostItsColumn)
{
    const int id = AddContract(QStringLiteral("L-1"), kToday.addDays(-10), 100000, 500);
    struct Case
    {
        const char* name;
        // True when the dialog belongs to the second variant, which must be switched on before the
        // dialog is built.
        bool second;
        // Returns a new dialog without a parent; the caller owns it.
        std::function<QDialog*()> make;
        std::function<QWidget*(QDialog*)> field;
        int length;
    };
    // The factories only describe how to build a dialog. Nothing is created until the loop calls
    // them, by which time the variant of the case is set.
    auto order = [this] { return static_cast<QDialog*>(new ui::TOrderEditForm(nullptr, ctx_)); };
    auto penaltyOrder = [this] { return static_cast<QDialog*>(new ui::TPenaltyOrderEditForm(nullptr, ctx_)); };
    auto op = [this, id] {
        auto* f = new ui::TAddOpForm(nullptr, ctx_);
        f->SetContract(id);
        return static_cast<QDialog*>(f);
    };
    auto sale = [this, id] {
        auto* f = new ui::TSaleForm(nullptr, ctx_);
        f->NewSale(id);
        return static_cast<QDialog*>(f);
    };
    auto listing = [this, id] {
        auto* f = new ui::TToSaleForm(nullptr, ctx_);
        f->NewListing(id);
        return static_cast<QDialog*>(f);
    };
    // These accessors also serve the penalty form, and so rely on it being a TOrderEditForm.
    auto num = [](QDialog* d) -> QWidget* { return static_cast<ui::TOrderEditForm*>(d)->NumEdit; };
    auto subj = [](QDialog* d) -> QWidget* { return static_cast<ui::TOrderEditForm*>(d)->SubjEdit; };
    auto note = [](QDialog* d) -> QWidget* { return static_cast<ui::TOrderEditForm*>(d)->NoteMemo; };
    const std::vector<Case> cases = {
        {"contract number", false, order, num, 20},
        {"subject", false, order, subj, 250},
        {"contract note", false, order, note, 80},
        {"second variant: contract number", true, penaltyOrder, num, 20},
        {"second variant: contract note", true, penaltyOrder, note, 80},
        {"operation note", false, op, [](QDialog* d) -> QWidget* { return static_cast<ui::TAddOpForm*>(d)->NoteMemo; },
         250},
        {"sale note", false, sale, [](QDialog* d) -> QWidget* { return static_cast<ui::TSaleForm*>(d)->NoteMemo; },
         250},
        {"listing note", false, listing,
         [](QDialog* d) -> QWidget* { return static_cast<ui::TToSaleForm*>(d)->NoteMemo; }, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.second)
            UseSecondVariant();
        // Owns the dialog, and with it the field, until the end of the pass.
        std::unique_ptr<QDialog> d(c.make());
        QWidget* w = c.field(d.get());
        const QString typed = QStringLiteral("Ж1");
        // With the two typed characters the text is two longer than the column: for a length of 20
        // it is 22, and Ж1 followed by 18 Ж must remain. The letter takes two bytes in UTF-8, so a
        // limit counted in bytes would cut too early.
        const QString pasted = QString(c.length, QChar(0x0416));
        TypeAndPaste(w, typed, pasted);
        EXPECT_EQ(Text(w), (typed + pasted).left(c.length));
        // Typing at the limit adds nothing.
        TypeText(w, QStringLiteral("я"));
        EXPECT_EQ(Text(w).size(), c.length);
        // Back to the first variant, or the next case would build its dialog under the second.
        if (c.second)
            config_->SelectVersion(false);
    }
}

// An 81st character of a contract's note is refused while typing, and the contract is stored
// with the 80 characters the field holds, without an error.
TEST_F(TextLengthTest, ANoteTypedPastItsColumnIsStoredAsTheFieldHoldsIt)
{
    ui::TOrderEditForm f(nullptr, ctx_);
    // Removes any number the form has put there, so that the select below finds the contract by
    // N-81 alone.
    f.NumEdit->clear();
    TypeText(f.NumEdit, QStringLiteral("N-81"));
    f.ClientEditButtonClick();
    TypeText(f.SubjPriceEdit, QStringLiteral("2000"));
    TypeText(f.DepositSumEdit, QStringLiteral("1000"));
    TypeText(f.PercEdit, QStringLiteral("5"));
    TypeText(f.DollarPriceEdit, QStringLiteral("90"));
    TypeText(f.SubjEdit, QStringLiteral("Кольцо"));
    // The picked field and value are set before the click, because the handler makes its pick
    // while it runs.
    pickField_ = QStringLiteral("PLACE_NAME");
    pickValue_ = kPlace;
    f.PlaceEditButtonClick();
    const QString note = QString(81, QLatin1Char('n'));
    TypeText(f.NoteMemo, note);
    f.SaveBtnClick();
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
    EXPECT_TRUE(shownErrors_.empty()) << shownErrors_.front().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("select NOTE from CONTRACTS where CONTRACT_NUM = 'N-81'")).toString(),
              note.left(80));
}

// The book windows' cells: the editor of a text cell takes at most the column's length.
TEST_F(TextLengthTest, BookCellsTakeAtMostTheirColumn)
{
    TPlaces places(db_);
    struct Case
    {
        // Not owned. The books belong to the fixture or, for places, to this test, and outlive the
        // table.
        TDataSetWrapper* book;
        QString field;
        int length;
    };
    const std::vector<Case> cases = {
        {clients_.get(), QStringLiteral("CLIENT_NAME"), 80},  {clients_.get(), QStringLiteral("CLIENT_ADDRESS"), 80},
        {clients_.get(), QStringLiteral("CLIENT_PHONE"), 20}, {clients_.get(), QStringLiteral("CLIENT_INFO"), 80},
        {agents_.get(), QStringLiteral("AGENT_NAME"), 80},    {agents_.get(), QStringLiteral("AGENT_LOGIN"), 31},
        {&places, QStringLiteral("PLACE_NAME"), 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        c.book->Open();
        ui::TDBGrid grid;
        grid.Bind(c.book->DataSet(), c.book->Columns());
        // The column is looked up by field name, so the case does not depend on the order of the
        // book's columns; -1 means the book does not show the field.
        int column = -1;
        for (int i = 0; i < c.book->Columns().Count(); ++i) {
            if (c.book->Columns().At(i).FieldName == c.field)
                column = i;
        }
        ASSERT_GE(column, 0);
        // Needs at least one row in the book, since a model has no valid index for row 0 of an
        // empty table.
        const QModelIndex index = grid.model()->index(0, column);
        ASSERT_TRUE(index.isValid());
        // The editor is made directly by the delegate, without opening the cell. It is declared
        // after the grid and so destroyed before it, which takes it out of the viewport's children
        // and avoids a second deletion.
        std::unique_ptr<QWidget> editor(
            grid.itemDelegate()->createEditor(grid.viewport(), QStyleOptionViewItem(), index));
        auto* line = qobject_cast<QLineEdit*>(editor.get());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->maxLength(), c.length);
        // The same book comes up in several cases, and each pass opens it anew.
        c.book->Close();
    }
}

} // namespace
} // namespace zalogar::test

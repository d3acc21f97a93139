// The main window and its debt panel on a local database filled with demonstration data.
#include "WindowFixture.h"

#include <QHelpEvent>
#include <QToolTip>

using namespace zalogar;
using namespace zalogar::test;
using namespace zalogar::test::window;

namespace {

// Compares the rows the window lists with counts asked straight from the database, so the expected
// figures don't pass through the panel's own filter code.
TEST_F(WindowTest, AfterLoginOnlyOpenContractsAreListed)
{
    ui::TViewContractsForm& w = Window();
    ASSERT_NE(w.VersionConfig(), nullptr);
    // In these tests the state buttons have the ids 0 for no state condition, 1 open, 2 closed, 3
    // sold and 4 debtors. Button 1 stands for CONTRACT_STATE = 0, so the id is not the stored
    // state.
    EXPECT_EQ(w.Filter->ContFilterButtons->checkedId(), 1);
    TDataSet* ds = w.ContractsDS();
    // ContractsDS() is whichever data set the window lists now: the contract list here, the debtor
    // list once button 4 is pressed.
    ASSERT_EQ(ds, Contracts().DataSet());
    ASSERT_GT(ds->RecordCount(), 0);
    const int all = db_->Db().Scalar(QStringLiteral("select count(*) from CONTRACTS")).toInt();
    const int open =
        db_->Db().Scalar(QStringLiteral("select count(*) from CONTRACTS where CONTRACT_STATE = 0")).toInt();
    // Some contract must be in another state. If they were all open, the next count would match
    // even with no filter applied.
    ASSERT_LT(open, all);
    EXPECT_EQ(ds->RecordCount(), open);
    const QString openName =
        db_->Db().Scalar(QStringLiteral("select STATE_NAME from CONTRACT_STATES where STATE_ID = 0")).toString();
    // The state's name is read from CONTRACT_STATES instead of being written here. Both sides are
    // trimmed, so padding around the stored or listed name makes no difference.
    for (int r = 0; r < ds->RecordCount(); ++r)
        EXPECT_EQ(ds->ValueAt(r, QStringLiteral("STATE_NAME")).toString().trimmed(), openName.trimmed());
    // Number and client of the current row stand over the operations, and the grids follow it.
    EXPECT_EQ(w.OpsNumLabel->text(), ds->Text(QStringLiteral("CONTRACT_NUM")));
    EXPECT_TRUE(w.OpsNumLabel->font().bold());
    EXPECT_EQ(w.OpsGrid->DataSet(), w.VersionConfig()->Operations()->DataSet());
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

// Follows the window into debtor mode and out again. ContractsDS() has to change over with the
// mode, and the debtor list must not stay open behind the contracts.
TEST_F(WindowTest, DebtorsTwiceOpensOnceAndAllClosesThem)
{
    Window();
    int opened = 0;
    // The counter is connected before the first click, so it sees both. A second click that
    // reopened the list would bring it to 2.
    QObject::connect(&Debitors(), &TDataSet::Opened, [&] { ++opened; });
    ClickState(4);
    ClickState(4);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(Window().DebtorsMode());
    EXPECT_EQ(Window().ContractsDS(), &Debitors());

    // Button 0 sets no state condition, so leaving debtor mode this way must give an empty
    // FilterPart and as many rows as CONTRACTS holds.
    ClickState(0);
    EXPECT_FALSE(Window().DebtorsMode());
    EXPECT_FALSE(Debitors().Active());
    EXPECT_EQ(Window().ContractsDS(), Contracts().DataSet());
    EXPECT_TRUE(Contracts().FilterPart.isEmpty()) << Contracts().FilterPart.toStdString();
    EXPECT_EQ(Contracts().DataSet()->RecordCount(),
              db_->Db().Scalar(QStringLiteral("select count(*) from CONTRACTS")).toInt());
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

// The filter fields act on the contract list even while the window shows debtors: the condition
// lands in Contracts().FilterPart, and the debtor rows stay as they were.
TEST_F(WindowTest, InDebtorModeTextFiltersChangeTheContractList)
{
    Window();
    ClickState(4);
    // Counted before the typing, to be compared with the count after it.
    const int debtors = Debitors().RecordCount();
    Type(Window().Filter->FIOFilterEdit, QStringLiteral("Ив"));
    EXPECT_TRUE(Contracts().FilterPart.contains(QStringLiteral("CLIENT_NAME"))) << Contracts().FilterPart.toStdString();
    EXPECT_EQ(Window().ContractsDS(), &Debitors());
    EXPECT_EQ(Debitors().RecordCount(), debtors);
    // The name is put in upper case before the comparison, so the filter may match the typed
    // prefix in either case: "Ив" finds a client stored as "ИВАНОВ" too.
    for (int r = 0; r < Contracts().DataSet()->RecordCount(); ++r)
        EXPECT_TRUE(
            Contracts().DataSet()->TextAt(r, QStringLiteral("CLIENT_NAME")).toUpper().startsWith(QStringLiteral("ИВ")));
}

// Takes the date field through empty, partly typed, whole and empty again. Only the whole date may
// put CONTRACT_DATE into the filter.
TEST_F(WindowTest, DateFilterCountsOnlyAWholeDate)
{
    ui::TViewContractsForm& w = Window();
    EXPECT_TRUE(w.Filter->DateFilterEdit->IsEmpty());
    EXPECT_FALSE(Contracts().FilterPart.contains(QStringLiteral("CONTRACT_DATE")));
    // Four digits fill only a part of the date. Filtering on them would narrow the list while the
    // user is still typing.
    Type(w.Filter->DateFilterEdit, QStringLiteral("1206"));
    EXPECT_FALSE(Contracts().FilterPart.contains(QStringLiteral("CONTRACT_DATE")));
    w.Filter->DateFilterEdit->SetDate(Today.addDays(-10));
    EXPECT_TRUE(Contracts().FilterPart.contains(QStringLiteral("CONTRACT_DATE")));
    EXPECT_GE(w.ContractsDS()->RecordCount(), 1); // the overpaid contract at least
    // A null QDate empties the field, and the condition must go with it, not stay on the last
    // whole date.
    w.Filter->DateFilterEdit->SetDate(QDate());
    EXPECT_FALSE(Contracts().FilterPart.contains(QStringLiteral("CONTRACT_DATE")));
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

// Switching the filter off empties FilterPart but leaves the number field and the OffFilterGroup
// usable. Typing a number then builds the condition from the whole panel, not from the number
// alone.
TEST_F(WindowTest, FilterOffThenTypingANumberAppliesTheWholePanel)
{
    ui::TViewContractsForm& w = Window();
    w.Filter->FilterCheck->click();
    EXPECT_FALSE(w.Filter->FilterCheck->isChecked());
    EXPECT_TRUE(Contracts().FilterPart.isEmpty());
    EXPECT_FALSE(w.Filter->FIOFilterEdit->isEnabled());
    EXPECT_FALSE(w.Filter->ContFilterGroup->isEnabled());
    EXPECT_FALSE(w.Filter->AgentLabel->isEnabled());
    EXPECT_TRUE(w.Filter->NumFilterEdit->isEnabled());
    EXPECT_TRUE(w.Filter->OffFilterGroup->isEnabled());

    Type(w.Filter->NumFilterEdit, QStringLiteral("П"));
    EXPECT_TRUE(Contracts().FilterPart.contains(QStringLiteral("CONTRACT_NUM")));
    // Nothing in this test touches the state buttons. This condition comes from the one checked
    // since login, which the switched-off filter had left out.
    EXPECT_TRUE(Contracts().FilterPart.contains(QStringLiteral("CONTRACT_STATE")))
        << Contracts().FilterPart.toStdString();
}

// Column arguments are positions from left to right, not field indexes. With the fields A B C D,
// FixColumn(2) gives C A B D, FixColumn(3) then gives C D A B, and FreeColumn(0) gives D C A B
// with D alone still fixed.
TEST_F(WindowTest, FixAndFreeColumns)
{
    ui::TDBGrid* g = Window().ContractsGrid;
    const QStringList start = g->VisualFields();
    // Position 3 is used below, so the list needs at least four columns.
    ASSERT_GE(start.size(), 4);
    EXPECT_TRUE(g->FixColumn(2));
    EXPECT_EQ(g->FixedCount(), 1);
    EXPECT_EQ(g->VisualFields().first(), start[2]);
    // isVisibleTo asks whether the fixed view would show if the grid did, so the answer doesn't
    // depend on the window being on screen.
    EXPECT_TRUE(g->FixedView()->isVisibleTo(g));
    // Already fixed: nothing changes.
    const QStringList once = g->VisualFields();
    // Position 0 lies inside the fixed block by now. The call must return false and leave both the
    // count and the order alone.
    EXPECT_FALSE(g->FixColumn(0));
    EXPECT_EQ(g->FixedCount(), 1);
    EXPECT_EQ(g->VisualFields(), once);
    // Not fixed: nothing changes.
    EXPECT_FALSE(g->FreeColumn(3));
    EXPECT_EQ(g->FixedCount(), 1);
    // A second column joins the block right after the first.
    EXPECT_TRUE(g->FixColumn(3));
    EXPECT_EQ(g->FixedCount(), 2);
    EXPECT_EQ(g->VisualFields()[1], once[3]);
    // Freeing the first fixed column puts it just after the remaining block.
    EXPECT_TRUE(g->FreeColumn(0));
    EXPECT_EQ(g->FixedCount(), 1);
    EXPECT_EQ(g->VisualFields()[0], once[3]);
    EXPECT_EQ(g->VisualFields()[1], start[2]);
    // The last fixed column goes, so the block is empty and its view has to hide, or it would
    // cover the grid's own first columns.
    EXPECT_TRUE(g->FreeColumn(0));
    EXPECT_EQ(g->FixedCount(), 0);
    EXPECT_FALSE(g->FixedView()->isVisibleTo(g));
    // Out of range on either side.
    EXPECT_FALSE(g->FreeColumn(-1));
    // Positions count from zero, so start.size() is the first one past the end.
    EXPECT_FALSE(g->FixColumn(start.size()));
}

// A contract list read two rows at a time: Ctrl+End goes to the last contract and shows it (with
// and without fixed columns, whose block must not pull the grid back into the rows read before),
// and the down arrow past the rows read reads on.
TEST_F(WindowTest, AListReadInPacketsGoesToItsEndAndReadsOnDownwards)
{
    ui::TViewContractsForm& w = Window();
    // The low window keeps the number of visible rows small, so that the demonstration contracts
    // outnumber them by the margin asserted below.
    w.resize(1180, 500);
    w.show();
    ui::TDBGrid* g = w.ContractsGrid;
    TDataSet* ds = w.ContractsDS();
    const int all = db_->Db().Scalar(QStringLiteral("select count(*) from CONTRACTS")).toInt();
    // The first pass runs without fixed columns. The second fixes column 0 and repeats the same
    // steps with the block in place.
    for (int fixed : {0, 1}) {
        SCOPED_TRACE(fixed);
        if (fixed) {
            ASSERT_TRUE(g->FixColumn(0));
        }
        // The packet size is set before the click that fills the list, so that rows are then
        // fetched in twos and some remain unread.
        ds->SetPacketRecords(2);
        ClickState(0);
        QApplication::processEvents();
        ASSERT_FALSE(ds->AllFetched());
        // Height divided by row height is the number of rows in view, and the list must hold more
        // than twice as many. A viewport of 300 with rows of 20 gives 2 * 300 / 20 = 30, so at
        // least 31 contracts are needed.
        ASSERT_GT(all, 2 * g->viewport()->height() / g->rowHeight(0)) << "the list must be longer than the grid";
        g->setFocus();
        QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_TRUE(ds->AllFetched());
        // RecNo() counts from one and grid rows from zero: with 40 contracts the last one is
        // record 40 in row 39.
        EXPECT_EQ(ds->RecNo(), all);
        EXPECT_EQ(g->currentIndex().row(), all - 1);
        // Being the current row is not enough, since the grid may have been pulled back
        // afterwards. The scroll bar must stand at its end and the middle of the current cell must
        // lie inside the viewport.
        EXPECT_EQ(g->verticalScrollBar()->value(), g->verticalScrollBar()->maximum());
        EXPECT_TRUE(g->viewport()->rect().contains(g->visualRect(g->currentIndex()).center()));
        EXPECT_EQ(w.OpsNumLabel->text(), ds->TextAt(all - 1, QStringLiteral("CONTRACT_NUM")));

        // Ctrl+End has read the whole list. Going to the open contracts and back fills it anew, so
        // the down arrow again has unread rows ahead.
        ClickState(1);
        ClickState(0);
        QApplication::processEvents();
        ASSERT_LT(ds->FetchedCount(), all);
        int stepped = 0;
        // Starting on record 1, the press numbered row must lead to record row + 1. With 40
        // contracts that makes 39 good steps; a press that stalls at the end of a packet, or
        // jumps, leaves the count short.
        for (int row = 1; row < all; ++row) {
            QTest::keyClick(g, Qt::Key_Down);
            stepped += ds->RecNo() == row + 1 ? 1 : 0;
        }
        EXPECT_EQ(stepped, all - 1);
        EXPECT_EQ(ds->RecNo(), all);
    }
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

// What a grid paints: the fields of the columns a user sees beside the fixed block, the width
// of every column and how far the scroll bar goes.
struct TPainted
{
    // In order from left to right, the fixed block first.
    QStringList Fields;
    // Holds the columns scrolled out of view as well, in the same left-to-right order, so it can
    // be longer than Fields.
    std::vector<int> Widths;
    int ScrollMax = 0;
};

// Works from the grid's geometry, not its pixels. Pending events are handled first, because a
// resize or a fixed column may still have layout work waiting.
TPainted Painted(ui::TDBGrid* g)
{
    QApplication::processEvents();
    TPainted p;
    // Left edge of the area the fixed block leaves free, in viewport coordinates. The fixed view
    // also spans the row header, which lies outside the viewport: a view of 140 with a header of
    // 30 covers the first 110.
    const int left = g->FixedCount() > 0 ? g->FixedView()->width() - g->verticalHeader()->width() : 0;
    // ColumnAt takes a visual position and gives null past the last column, which ends the loop.
    for (int v = 0; const TColumn* c = g->ColumnAt(v); ++v) {
        // The position and width calls below expect a logical index, which differs from the visual
        // one once columns have been moved.
        const int logical = g->horizontalHeader()->logicalIndex(v);
        const int x = g->columnViewportPosition(logical);
        const int w = g->columnWidth(logical);
        p.Widths.push_back(w);
        // A fixed column counts whatever its scrolled position. Another one counts if part of it
        // shows between the block and the right edge: with left at 110, a column at 60 is hidden
        // when 50 wide (it ends at 110) and seen when 60 wide.
        if (v < g->FixedCount() || (w > 0 && x + w > left && x < g->viewport()->width()))
            p.Fields << c->FieldName;
    }
    p.ScrollMax = g->horizontalScrollBar()->maximum();
    return p;
}

// Fixing a column may move it but must not take room from the others: widths and scroll range stay
// the same, and freeing it brings the first measurements back.
TEST_F(WindowTest, FixingAColumnKeepsTheOthersPainted)
{
    ui::TViewContractsForm& w = Window();
    w.resize(746, 607);
    ui::TDBGrid* g = w.ContractsGrid;
    const TPainted before = Painted(g);
    // If the columns fitted the window there would be no scrolling, and the comparisons of the
    // scroll range would say nothing.
    ASSERT_GT(before.ScrollMax, 0) << "the contract list is wider than the window";
    ASSERT_GE(before.Fields.size(), 3);
    const QStringList order = g->VisualFields();

    ASSERT_TRUE(g->FixColumn(3));
    TPainted fixed = Painted(g);
    EXPECT_EQ(fixed.ScrollMax, before.ScrollMax);
    EXPECT_EQ(fixed.Fields.first(), order[3]);
    // The fixed block may push one column out of view at the right edge, but no more.
    EXPECT_GE(fixed.Fields.size(), before.Fields.size() - 1) << fixed.Fields.join(QLatin1Char(' ')).toStdString();
    // A column collapsed to zero width would be missing from the picture at any scroll position.
    for (size_t i = 0; i < fixed.Widths.size(); ++i)
        EXPECT_GT(fixed.Widths[i], 0) << g->VisualFields()[int(i)].toStdString();
    // Scrolled to the far right, the last columns come into view beside the fixed one.
    g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
    EXPECT_TRUE(Painted(g).Fields.contains(g->VisualFields().last()));
    // Back to the left edge, where the first picture was taken, so that the later ones can be
    // compared with it.
    g->horizontalScrollBar()->setValue(0);

    // A narrower window scrolls further; freeing the column gives back the first picture.
    w.resize(600, 607);
    const TPainted narrow = Painted(g);
    EXPECT_GT(narrow.ScrollMax, before.ScrollMax);
    for (int width : narrow.Widths)
        EXPECT_GT(width, 0);
    w.resize(746, 607);
    ASSERT_TRUE(g->FreeColumn(0));
    const TPainted freed = Painted(g);
    EXPECT_EQ(freed.ScrollMax, before.ScrollMax);
    EXPECT_EQ(freed.Fields.size(), before.Fields.size());
    // The freed column stays at the left instead of returning to position 3, so the widths come in
    // another order. Sorted, they must be the same values.
    std::vector<int> sortedBefore = before.Widths, sortedFreed = freed.Widths;
    std::sort(sortedBefore.begin(), sortedBefore.end());
    std::sort(sortedFreed.begin(), sortedFreed.end());
    EXPECT_EQ(sortedFreed, sortedBefore);
}

// Columns whose text the list computes show that text (the sale's income and profit, the
// debtor's asking price or "Ждем"); the grid formats only raw values.
TEST_F(WindowTest, ComputedColumnsShowTheListsTexts)
{
    ui::TViewContractsForm& w = Window();
    w.resize(746, 607);
    // Checks the cells whose field has a text function and returns how many there were. Callers
    // test that number, since a grid without such columns would otherwise agree with anything.
    auto compare = [](ui::TDBGrid* g) {
        TDataSet* ds = g->DataSet();
        int computed = 0;
        for (int r = 0; r < ds->RecordCount(); ++r)
            for (int v = 0; const TColumn* c = g->ColumnAt(v); ++v) {
                if (!ds->HasGetText(c->FieldName))
                    continue;
                // ShownText takes the visual position and TextAt the field name, so the two are
                // matched through ColumnAt.
                EXPECT_EQ(g->ShownText(r, v), ds->TextAt(r, c->FieldName))
                    << c->FieldName.toStdString() << " row " << r;
                ++computed;
            }
        return computed;
    };

    ClickState(3); // "Реализованные"
    TDataSet* sold = w.ContractsDS();
    ASSERT_GT(sold->RecordCount(), 0);
    int computed = 0;
    QStringList incomes;
    // Records count from one. Up to five sold contracts are visited, each moving the sales grid to
    // its own single sale.
    for (int r = 1; r <= std::min(5, sold->RecordCount()); ++r) {
        sold->SetRecNo(r);
        ASSERT_EQ(w.SalesGrid->DataSet()->RecordCount(), 1);
        computed += compare(w.SalesGrid);
        incomes << w.SalesGrid->ShownText(0, 2);
        // A sale's income and profit are the sale sum less the debts, not the sale sum.
        EXPECT_NE(w.SalesGrid->ShownText(0, 2), w.SalesGrid->ShownText(0, 1));
    }
    // At least two computed columns are expected per visited contract: five contracts must give 10
    // or more cells.
    EXPECT_GE(computed, 2 * std::min(5, sold->RecordCount())) << incomes.join(QLatin1Char(' ')).toStdString();
    // In a wide window the few columns of the sale fill the grid's width.
    w.resize(1600, 900);
    QApplication::processEvents();
    // The columns' own widths must add up to less than the grid offers; the header then has to be
    // stretched to exactly the viewport's width, with nothing left to scroll.
    ASSERT_LT(w.SalesGrid->ColumnsWidth(), w.SalesGrid->viewport()->width());
    EXPECT_EQ(w.SalesGrid->horizontalHeader()->length(), w.SalesGrid->viewport()->width());
    EXPECT_EQ(w.SalesGrid->horizontalScrollBar()->maximum(), 0);
    w.resize(746, 607);

    ClickState(4); // "Должники", one of them listed for sale
    TDataSet* debtors = w.ContractsDS();
    ASSERT_GT(debtors->RecordCount(), 1);
    const int listed = debtors->ValueAt(0, QStringLiteral("CONTRACT_ID")).toInt();
    // A row already present for this debtor is removed first, so that the price inserted next is
    // the one the list finds.
    db_->Db().Exec(QStringLiteral("delete from TOSALE where CONTRACT_ID = ?"), {listed});
    db_->Db().Exec(QStringLiteral("insert into TOSALE (CONTRACT_ID, AGENT_ID, TOSALE_SUM, TOSALE_INFO) "
                                  "values (?, (select min(AGENT_ID) from AGENTS), 150000, 'витрина')"),
                   {listed});
    // The row was written past the list, so the list must read again. The debtor is then looked up
    // by id, because its position after a refresh isn't assumed.
    w.VersionConfig()->Debitors()->Refresh();
    ASSERT_TRUE(debtors->Locate(QStringLiteral("CONTRACT_ID"), listed));
    EXPECT_GT(compare(w.ContractsGrid), 2 * debtors->RecordCount());
    const int price = w.ContractsGrid->VisualFields().indexOf(QStringLiteral("TOSALE_SUM"));
    ASSERT_GE(price, 0);
    // The stored 150000 shows as 1500, a hundredth of it. RecNo() - 1 turns the one-based record
    // number into the grid's row.
    EXPECT_EQ(w.ContractsGrid->ShownText(debtors->RecNo() - 1, price), QStringLiteral("1500"));
    db_->Db().Exec(QStringLiteral("delete from TOSALE where CONTRACT_ID = ?"), {listed});
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

// A text its column cuts shows whole in a tooltip; a text that fits shows none.
TEST_F(WindowTest, ACutTextShowsWholeInATooltip)
{
    ui::TViewContractsForm& w = Window();
    w.resize(746, 607);
    w.show();
    QApplication::processEvents();
    ui::TDBGrid* g = w.ContractsGrid;
    // Asks for the tooltip at the middle of a cell and returns its text, or an empty string if
    // none appears. The column index comes from the model's column list, so it holds however the
    // columns are arranged on screen.
    auto tipAt = [g](int row, const QString& field) {
        const int column = g->DataModel()->Columns().IndexOf(field);
        const QRect cell = g->visualRect(g->model()->index(row, column));
        // A hidden tip lingers for a moment: wait until it is gone.
        QToolTip::hideText();
        // A tip left from the previous call would be taken for this cell's. If it doesn't go in
        // time, the returned text matches neither expected value and the check fails.
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 30000))
            return QStringLiteral("a tip stayed");
        // The event goes to the viewport, where the cells lie, with the position in viewport and
        // in screen coordinates. sendEvent returns after it is handled, so the tip can be read at
        // once.
        QHelpEvent help(QEvent::ToolTip, cell.center(), g->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(g->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const QFontMetrics metrics(g->font());
    int row = -1;
    // Finds the first client name wider than its column in the grid's font, instead of relying on
    // a certain row of the data.
    for (int r = 0; r < g->DataSet()->RecordCount() && row < 0; ++r) {
        const QString name = g->DataSet()->TextAt(r, QStringLiteral("CLIENT_NAME"));
        if (metrics.horizontalAdvance(name) >
            g->columnWidth(g->DataModel()->Columns().IndexOf(QStringLiteral("CLIENT_NAME"))))
            row = r;
    }
    ASSERT_GE(row, 0) << "no client name is cut at the design size";
    EXPECT_EQ(tipAt(row, QStringLiteral("CLIENT_NAME")), g->DataSet()->TextAt(row, QStringLiteral("CLIENT_NAME")));
    EXPECT_EQ(tipAt(row, QStringLiteral("DEPOSIT_PERC")), QString()) << "a rate fits its column";
    QToolTip::hideText();
}

// At the design size the whole tool bar shows, "Приложение" included.
TEST_F(WindowTest, AtTheDesignSizeTheWholeToolBarShows)
{
    ui::TViewContractsForm& w = Window();
    w.resize(746, 607);
    QApplication::processEvents();
    int buttons = 0;
    for (QAction* a : {w.CreateContractAct, w.EditContractAct, w.DeleteContractAct, w.AddOpAct, w.EditOpAct,
                       w.DeleteOpAct, w.AddSaleAct, w.ReconnectAct, w.ExitAct}) {
        // The button is found by name: the action's object name with "Button" added.
        auto* b = w.findChild<QWidget*>(a->objectName() + QStringLiteral("Button"));
        ASSERT_NE(b, nullptr) << a->objectName().toStdString();
        // An action hidden from the user's group has no button to measure and isn't counted.
        if (!a->isVisible())
            continue;
        EXPECT_TRUE(b->isVisible()) << a->objectName().toStdString();
        // The button's place is translated to window coordinates, so the toolbar's own offset is
        // included. right() is left + width - 1: a button at 700 that is 46 wide ends at 745 and
        // fits into 746.
        const QRect r(b->mapTo(&w, QPoint(0, 0)), b->size());
        EXPECT_LE(r.right(), w.width()) << a->objectName().toStdString();
        ++buttons;
    }
    // Nine actions are listed; without the two delete actions seven remain.
    EXPECT_GE(buttons, 7); // an agent sees no delete buttons
    // Alt+F4 belongs to the desktop: it closes windows and edits nothing.
    EXPECT_FALSE(w.EditContractAct->shortcuts().contains(QKeySequence(QStringLiteral("Alt+F4"))));
}

// However the main window is closed, its book windows close with it, applying their changes.
TEST_F(WindowTest, ClosingTheMainWindowClosesItsBooks)
{
    ui::TViewContractsForm& w = Window();
    w.PlaceBookAct->trigger();
    // QPointer turns null when the form is deleted, so the check after closing holds whether the
    // book was destroyed or merely hidden.
    QPointer<ui::TBookForm> book = w.findChild<ui::TBookForm*>();
    ASSERT_TRUE(book && book->isVisible());
    w.close();
    QApplication::processEvents();
    EXPECT_TRUE(!book || !book->isVisible());
    // The contract list may be gone or closed by now, but it must not be open.
    EXPECT_FALSE(w.ContractsDS() && w.ContractsDS()->Active());
}

// The about box names the contact the installation's settings give, never a made-up one.
TEST_F(WindowTest, AboutBoxShowsTheContactOfTheSettings)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("db.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // MAIL holds two addresses parted by a semicolon and a space. Reading must split them and drop
    // the space.
    f.write(QStringLiteral("[VER]\nACTIVE=1\n[ABOUT]\nAUTHOR=Иванов И.И.\nMAIL=lombard@example.ru; it@example.ru\n")
                .toUtf8());
    // Closing writes out what is still buffered; Read opens the file by its path and would
    // otherwise find it incomplete.
    f.close();
    const ui::TAboutContact c = ui::TAboutContact::Read(path);
    EXPECT_EQ(c.Author, QStringLiteral("Иванов И.И."));
    EXPECT_EQ(c.Addresses, (QStringList{QStringLiteral("lombard@example.ru"), QStringLiteral("it@example.ru")}));
    ui::TAboutForm about(c);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("AuthorLabel"))->text(), c.Author);
    EXPECT_TRUE(
        about.findChild<QLabel*>(QStringLiteral("MailLink2"))->text().contains(QStringLiteral("it@example.ru")));

    // No such file exists in the directory. The mail label must then name the [ABOUT] section to
    // fill in instead of showing an address.
    ui::TAboutForm unset(ui::TAboutContact::Read(QDir(dir.path()).filePath(QStringLiteral("none.ini"))));
    const QString mail = unset.findChild<QLabel*>(QStringLiteral("MailLink1"))->text();
    EXPECT_FALSE(mail.contains(QLatin1Char('@'))) << mail.toStdString();
    EXPECT_TRUE(mail.contains(QStringLiteral("[ABOUT]"))) << mail.toStdString();
}

TEST_F(WindowTest, ClientsTwiceBringUpTheSameWindow)
{
    ui::TViewContractsForm& w = Window();
    w.ClientsBookAct->trigger();
    w.ClientsBookAct->trigger();
    // Book windows are direct children of the main window. Without this option the search would
    // also go down into the children's own children.
    const auto books = w.findChildren<ui::TBookForm*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(books.size(), 1);
    EXPECT_EQ(books[0]->Wrapper(), w.Clients());
    EXPECT_TRUE(books[0]->isVisible());
    EXPECT_TRUE(books[0]->EditorMode());
    w.PlaceBookAct->trigger();
    // A different book gets a window of its own beside the first: two in all.
    EXPECT_EQ(w.findChildren<ui::TBookForm*>(QString(), Qt::FindDirectChildrenOnly).size(), 2);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(WindowTest, DebtPanelShowsTodaysFigures)
{
    ui::TViewContractsForm& w = Window();
    ui::TContractInfoFrame* f = w.InfoFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->DebtDateEdit->Date(), Today);
    const int id = w.CurrentContractId();
    ASSERT_GT(id, 0);
    // The expected figures come from the same GetDebt call for the same contract and day, so this
    // checks what the panel shows, not how a debt is calculated.
    const TwoSums d = Contracts().GetDebt(Today, id);
    EXPECT_EQ(f->Label1->text(), TwoDecimals(d.Base()));
    EXPECT_EQ(f->Label2->text(), TwoDecimals(d.Perc()));
    EXPECT_EQ(f->TotalLabel->text(), TwoDecimals(d.Base() + d.Perc()));
    EXPECT_EQ(f->DBText2->text(), w.ContractsDS()->Text(QStringLiteral("CONTRACT_NUM")));

    // Another day: the figures follow the date field.
    f->DebtDateEdit->SetDate(Today.addDays(30));
    const TwoSums later = Contracts().GetDebt(Today.addDays(30), id);
    EXPECT_EQ(f->Label2->text(), TwoDecimals(later.Perc()));
}

TEST_F(WindowTest, DebtPanelShowsANegativePrincipal)
{
    ui::TViewContractsForm& w = Window();
    // The number filter works on the beginning of the number, and this one leaves just the
    // contract ПЕРЕПЛ-1, whose id 990001 is used below.
    Type(w.Filter->NumFilterEdit, QStringLiteral("ПЕРЕПЛ"));
    ASSERT_EQ(w.ContractsDS()->RecordCount(), 1);
    ui::TContractInfoFrame* f = w.InfoFrame();
    const TwoSums d = Contracts().GetDebt(Today, 990001);
    // The contract has to be overpaid in the data, or the minus sign wouldn't be tested.
    ASSERT_LT(d.Base(), 0);
    EXPECT_TRUE(f->Label1->text().startsWith(QLatin1Char('-'))) << f->Label1->text().toStdString();
    EXPECT_EQ(f->Label1->text(), TwoDecimals(d.Base()));
    EXPECT_EQ(f->TotalLabel->text(), TwoDecimals(d.Base() + d.Perc()));
    EXPECT_EQ(f->DBText2->text(), QStringLiteral("ПЕРЕПЛ-1"));
    // A filter that matches nothing: no error, nothing owed.
    Type(w.Filter->NumFilterEdit, QStringLiteral("Я"));
    EXPECT_EQ(w.ContractsDS()->RecordCount(), 0);
    // The panel must fall back to zero and not keep the total of the contract shown before.
    EXPECT_EQ(f->TotalLabel->text(), TwoDecimals(0));
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

// Locking minimizes the window, and restoring it brings up the password dialog. A wrong password
// leaves the lock on.
TEST_F(WindowTest, LockWithPasswordHoldingBangAndCyrillic)
{
    ui::TViewContractsForm& w = Window();
    w.LockAppAct->trigger();
    ui::TAppLock* lock = w.AppLock();
    EXPECT_TRUE(lock->Locked());
    EXPECT_TRUE(w.isMinimized());
    EXPECT_FALSE(lock->TryUnlock(QStringLiteral("Пароль")));
    EXPECT_TRUE(lock->Locked());

    // A restore attempt asks for the password; the login is shown greyed and read-only.
    QString shownLogin;
    bool greyed = false;
    // The driver must exist before the window is restored, since the dialog then waits for an
    // answer. Returning false passes over other modal windows; the login field is read here, while
    // the dialog is still open.
    TModalDriver driver([&](QWidget* modal) {
        auto* d = qobject_cast<ui::TUnlockDialog*>(modal);
        if (!d)
            return false;
        shownLogin = d->UserNameEdit()->text();
        greyed = !d->UserNameEdit()->isEnabled() && d->UserNameEdit()->isReadOnly();
        d->PasswordEdit()->setText(LockPassword);
        d->accept();
        return true;
    });
    w.setWindowState(Qt::WindowNoState);
    // The dialog opens and closes through the event loop, so the test keeps it running until the
    // lock is off or the time is up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lock->Locked(); }, kEventWaitMs));
    EXPECT_EQ(shownLogin, agent_);
    EXPECT_TRUE(greyed);
    EXPECT_FALSE(w.isMinimized());
}

TEST_F(WindowTest, LocalLoginDialogSaysPasswordsAreNotChecked)
{
    program_->Data().BeforeLogin();
    ui::TLoginDialog d(program_->Data());
    // The dialog is never shown, so isVisible() would be false in any case. isHidden() tells
    // whether the note itself was hidden.
    EXPECT_FALSE(d.LocalNote()->isHidden());
    EXPECT_TRUE(d.LocalNote()->text().contains(QStringLiteral("пароли не проверяются")));
}

TEST_F(WindowTest, ClosedContractEditIsRefusedForAgents)
{
    ui::TViewContractsForm& w = Window();
    QStringList warnings;
    // Starts from the standard boxes and replaces only the warning, which is recorded here instead
    // of waiting for a click.
    ui::TMessageBoxes boxes = ui::TMessageBoxes::Standard();
    boxes.Warning = [&](QWidget*, const QString& t) { warnings << t; };
    w.SetMessageBoxes(boxes);
    int shown = 0;
    // Stands in for running a dialog: it counts the call and answers Rejected. The count must stay
    // 0, because the refusal has to come before an editor opens.
    w.SetShowModal([&](QDialog&) { return ++shown, int(QDialog::Rejected); });
    ClickState(2); // closed contracts
    ASSERT_GT(w.ContractsDS()->RecordCount(), 0);
    w.EditOpAct->trigger();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0],
              QStringLiteral("Редактирование закрытых договоров запрещено\nдля пользователей группы \"Админ\""));
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(WindowTest, InDebtorModeTheCommandsTakeTheDebtorRow)
{
    ui::TViewContractsForm& w = Window();
    ClickState(4);
    ASSERT_GE(Debitors().RecordCount(), 2);
    // Records count from one, so this is the second debtor. Its contract must differ from the
    // first one's, or a command that took the first row would go unnoticed.
    Debitors().SetRecNo(2);
    const int debtor = Debitors().Value(QStringLiteral("CONTRACT_ID")).toInt();
    ASSERT_NE(debtor, Debitors().ValueAt(0, QStringLiteral("CONTRACT_ID")).toInt());
    int opContract = 0, reportContract = 0;
    // Records which contract each dialog was created for, then rejects it, so no operation is
    // entered.
    w.SetShowModal([&](QDialog& d) {
        if (auto* op = dynamic_cast<ui::TAddOpForm*>(&d))
            opContract = op->ContractId();
        if (auto* rep = dynamic_cast<report::TOpsReportForm*>(&d))
            reportContract = rep->ContractId();
        return int(QDialog::Rejected);
    });
    w.AddOpAct->trigger();
    w.ShowPercReport->trigger();
    EXPECT_EQ(opContract, debtor);
    EXPECT_EQ(reportContract, debtor);
    // Still the debtor list, on the same debtor.
    EXPECT_EQ(w.ContractsDS(), &Debitors());
    // Running the commands must not move the cursor or change the list.
    EXPECT_EQ(w.CurrentContractId(), debtor);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

// The chooser without a main window: a book on the administrator's connection.
TEST_F(WindowTest, ChooserReturnsTheRowUnderTheCursorHoweverClosed)
{
    TClients clients(&db_->Db());
    // The three ways to close the chooser: Escape, the window's own close and the close button.
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        ui::TBookForm form;
        form.SetMode(false);
        form.SetWrapper(&clients);
        ASSERT_GE(clients.DataSet()->RecordCount(), 3);
        QString expected;
        // Set up before exec(), which doesn't return until the form closes. The driver moves the
        // cursor and closes the form from inside that loop.
        TModalDriver driver([&](QWidget* modal) {
            if (modal != &form)
                return false;
            // Row 2 is the third client, hence the demand for three records. It isn't the first
            // row, so a chooser that ignored the cursor would return the wrong name.
            form.DBGrid1->setCurrentIndex(form.DBGrid1->model()->index(2, 0));
            // Read from the data set, not the grid: moving the grid's cursor must have moved the
            // current record with it.
            expected = clients.DataSet()->Value(QStringLiteral("CLIENT_NAME")).toString();
            if (how == 0)
                QTest::keyClick(form.DBGrid1, Qt::Key_Escape);
            else if (how == 1)
                form.close();
            else
                form.CloseBtn->click();
            return true;
        });
        form.exec();
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(form.SelectedValues().value(QStringLiteral("CLIENT_NAME")).toString(), expected);
        EXPECT_TRUE(form.SelectedValues().contains(QStringLiteral("CLIENT_ID")));
    }
    // The chooser opened the list, so closing it closed the list again.
    EXPECT_FALSE(clients.DataSet()->Active());
}

} // namespace

// "Экспорт" of the contracts grid to an .xlsx file, read back from the file written: the
// columns chosen in grid order, the cells holding what the grid shows, the texts kept as texts,
// the grid's current row left alone, and failures and cancels that leave no file.

#include "SheetReader.h"
#include "UiFixture.h"

#include "data/DataSetModel.h"
#include "domain/Clock.h"
#include "domain/Debitors.h"
#include "reports/CallsReport.h"
#include "reports/engine/ReportPreview.h"
#include "ui/Convert2Excel.h"
#include "ui/DBGrid.h"
#include "ui/SheetWriter.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace zalogar;
using namespace zalogar::test;

namespace {

// The day the program is made to see. Contract dates are counted back from it, and the proposed
// file names carry it as 2024-06-14.
const QDate Today(2024, 6, 14);
const QString Password = QStringLiteral("secret");

// Agents' notes that a spreadsheet would take for formulas if they were typed into it.
const QStringList FormulaLike = {QStringLiteral("=1+1"), QStringLiteral("+7 999 123-45-67"), QStringLiteral("-5 дней"),
                                 QStringLiteral("@СУММ(A1)")};

// Runs the contracts window on a small database with a fixed day. Modal windows, message boxes,
// the save dialog and the opening of the file are replaced by hooks that answer from the members
// below and record what they were asked, so a test sets the answers, triggers the command and then
// reads the file and the records.
class ExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        // Fixed before the data and the program are made, so that both see the same day.
        today_ = std::make_unique<TFixedToday>(Today);
        db_ = TTestDatabase::Embedded(QStringLiteral("export"));
        master_ = db_->AddAgent(QStringLiteral("master"), 1, Password);
        agent_ = db_->AddAgent(QStringLiteral("agent"), 0, Password);
        TDatabase& d = db_->Db();
        // The key is passed as 0 and read back below, so the contracts do not depend on the number
        // the client really gets.
        d.Exec(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) values (0, ?, ?)"),
               {QStringLiteral("Ёлкин Пётр Щукович"), QStringLiteral("ул. Ленина, 1")});
        d.Exec(QStringLiteral("insert into PLACES (PLACE_NAME) values (?)"), {QStringLiteral("Сейф")});
        const int client = d.Scalar(QStringLiteral("select min(CLIENT_ID) from CLIENTS")).toInt();
        const int agent = d.Scalar(QStringLiteral("select min(AGENT_ID) from AGENTS")).toInt();
        const int place = d.Scalar(QStringLiteral("select min(PLACE_ID) from PLACES")).toInt();
        // id, number, state, date, close, sum, note, subject
        struct Row
        {
            int id;
            const char* num;
            int state;
            QDate date;
            QDate close;
            int sum;
            QString note;
            const char* subject;
        };
        // Sums are in hundredths: 123456789 is shown as 1 234 567,89. Contracts 1, 3 and 4 are
        // open and have no closing day; 2 and 5 are closed. Hence three records in the window's
        // first list and five under "Все".
        const Row rows[] = {
            {1, "А-001", 0, Today.addDays(-100), QDate(), 123456789, FormulaLike[0], "Кольцо «Золотое»"},
            {2, "А-002", 1, Today.addDays(-60), Today.addDays(-5), 100000, FormulaLike[1], "Часы"},
            {3, "А-003", 0, Today.addDays(-10), QDate(), 5050, FormulaLike[2], "Серьги"},
            {4, "А-004", 0, Today.addDays(-120), QDate(), 70000, FormulaLike[3], "Цепь"},
            {5, "А-005", 2, Today.addDays(-300), Today.addDays(-30), 1, QString(), "Браслет"},
        };
        for (const Row& r : rows) {
            // An empty note and an invalid date go in as null, which gives the grid empty texts
            // and lets the tests check that such cells are absent from the sheet.
            d.Exec(
                QStringLiteral("insert into CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, "
                               "CONTRACT_STATE, CONTRACT_NUM, NOTE, CONTRACT_CLOSE) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                {r.id, client, agent, r.date, r.state, QString::fromUtf8(r.num),
                 r.note.isEmpty() ? QVariant() : QVariant(r.note), r.close.isValid() ? QVariant(r.close) : QVariant()});
            d.Exec(QStringLiteral("insert into DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, DEPOSIT_PERC, DOLLAR_PRICE, "
                                  "SUBJECT_PRICE, DEPOSIT_SUBJ, OFF_FLAG, DEPOSIT_PLACE) values (?, ?, 1050, 100, "
                                  "200000, ?, ?, ?)"),
                   {r.id, r.sum, QString::fromUtf8(r.subject), r.id % 2, place});
        }
        d.Exec(QStringLiteral("insert into OPERATIONS (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, OP_PERC_SUM, "
                              "OP_DATE) values (0, ?, 1, ?, 0, 1000, ?)"),
               {agent, client, Today.addDays(-70)});
        // One debtor listed for sale, the other waiting.
        d.Exec(QStringLiteral("insert into TOSALE (CONTRACT_ID, AGENT_ID, TOSALE_SUM, TOSALE_INFO) values (4, ?, "
                              "250000, 'Витрина')"),
               {agent});
        program_ = std::make_unique<TProgram>(*db_, 1);
        ASSERT_TRUE(dir_.isValid());
    }

    // Takes things down in the reverse order of their making: the window uses the program, the
    // program uses the database, and the fixed day must last as long as all of them. The window
    // may be missing if the set-up or the login stopped early.
    void TearDown() override
    {
        if (w_)
            w_->close();
        w_.reset();
        program_.reset();
        db_.reset();
        today_.reset();
    }

    // The window logged in; its modal windows go to onShow_, its file dialog answers with
    // chosen_ and its "open" is recorded.
    ui::TViewContractsForm& Window(const QString& login)
    {
        // The login comes first, with its own driver; the hooks below are set only on the window
        // that is already logged in.
        w_ = program_->StartShown(login, Password);
        EXPECT_TRUE(w_->LoginAccepted());
        ui::TMessageBoxes boxes;
        boxes.Error = [this](QWidget*, const QString& t) { boxTexts_ << QStringLiteral("error: ") + t; };
        boxes.Warning = [this](QWidget*, const QString& t) { boxTexts_ << QStringLiteral("warning: ") + t; };
        // Questions are answered with a refusal and leave no record, unlike errors and warnings.
        boxes.YesNo = [](QWidget*, const QString&) { return false; };
        boxes.OkCancel = [](QWidget*, const QString&) { return false; };
        w_->SetMessageBoxes(boxes);
        // The answer is Rejected even when onShow_ has clicked "Экспорт", so an export that goes
        // ahead here does so on what the click left in the form and not on this value. With no
        // onShow_ set, a modal window counts as dismissed at once.
        w_->SetShowModal([this](QDialog& d) {
            if (onShow_)
                onShow_(d);
            return int(QDialog::Rejected);
        });
        // An empty chosen_ is what a cancelled save dialog returns. The second hook records the
        // path and reports with openable_ whether a program took the file.
        w_->SetExportFiles(
            [this](QWidget*, const QString& proposed) {
                proposed_ << proposed;
                return chosen_;
            },
            [this](const QString& path) {
                opened_ << path;
                return openable_;
            });
        return *w_;
    }

    // The export window, answered by tick(): the items it leaves ticked, then "Экспорт".
    void Export(const std::function<void(ui::TFConvert2Excel&)>& tick)
    {
        int shown = 0;
        // The lambda returns nothing because ASSERT_NE needs a void function. It holds references
        // to locals of this call, so it has to be removed before Export returns.
        onShow_ = [&](QDialog& d) {
            auto* form = dynamic_cast<ui::TFConvert2Excel*>(&d);
            ASSERT_NE(form, nullptr);
            ++shown;
            tick(*form);
        };
        // The command runs to its end inside trigger(), file writing included, so the results can
        // be checked on the next lines.
        w_->Export2ExcelAct->trigger();
        onShow_ = {};
        // Exactly one window: a command that did nothing would otherwise pass the tests that
        // expect no file.
        EXPECT_EQ(shown, 1);
    }

    // Leaves just the given titles ticked and presses "Экспорт". Each title must match one item
    // exactly, so a renamed or repeated column stops the test here.
    static void TickOnly(ui::TFConvert2Excel& f, const QStringList& titles)
    {
        for (int i = 0; i < f.ChLBox->count(); ++i)
            f.ChLBox->item(i)->setCheckState(Qt::Unchecked);
        // In the order given, which need not be the grid's.
        for (const QString& t : titles) {
            const auto found = f.ChLBox->findItems(t, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << t.toStdString();
            found.front()->setCheckState(Qt::Checked);
        }
        // Clicked last, because the button is disabled while nothing is ticked and click() on a
        // disabled button does nothing.
        f.B_Ok->click();
    }

    QString Path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    // Hidden files are listed too, so a temporary file whose name begins with a dot would be
    // noticed.
    QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); }
    // The titles in the order seen on screen, moved columns included; ColumnAt ends the loop with
    // null past the last one. When all columns are exported, an index in this list is also the
    // column number in the sheet.
    QStringList GridTitles() const
    {
        QStringList t;
        for (int v = 0; const TColumn* c = w_->ContractsGrid->ColumnAt(v); ++v)
            t << c->Title;
        return t;
    }
    // Errors that reached the program's own handler, as opposed to the message boxes kept in
    // boxTexts_.
    QStringList Errors() const { return program_->Errors.Texts; }

    std::unique_ptr<TFixedToday> today_;
    std::unique_ptr<TTestDatabase> db_;
    QString master_, agent_;
    std::unique_ptr<TProgram> program_;
    std::unique_ptr<ui::TViewContractsForm> w_;
    QTemporaryDir dir_;
    std::function<void(QDialog&)> onShow_;
    // The save dialog's answer for every export until it is changed; empty means cancelled.
    QString chosen_;
    bool openable_ = true;
    // These grow over all exports of a test, so a test that exports several times either clears
    // them or counts the total.
    QStringList proposed_, opened_, boxTexts_;
};

// Every cell of the sheet against the grid: the title row, then per record the grid's text, a
// text cell for text, a number cell whose value and format give the grid's text for sums, rates
// and numbers, and a date cell for dates.
void ExpectSheetShowsGrid(const TSheet& sheet, const ui::TDBGrid& grid)
{
    const TDataSet* ds = grid.DataSet();
    ASSERT_NE(ds, nullptr);
    // One row more than the records, for the titles.
    ASSERT_EQ(sheet.Rows(), ds->RecordCount() + 1);
    ASSERT_EQ(sheet.Columns(), grid.DataModel()->columnCount());
    // Spreadsheet dates are day numbers counted from this day: 1 is 31.12.1899 and 45457 is
    // 14.06.2024.
    const QDate epoch(1899, 12, 30);
    for (int v = 0; v < sheet.Columns(); ++v) {
        // The sheet follows the order on screen, while the model numbers its columns as they were
        // added. Without this step a moved column would be compared with another one's data.
        const int logical = grid.horizontalHeader()->logicalIndex(v);
        const TColumn& column = grid.DataModel()->Column(logical);
        const TSheetCell* title = sheet.Cell(0, v);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->Value, column.Title);
        EXPECT_TRUE(title->Bold);
        const int f = ds->FieldIndex(column.FieldName);
        const TFieldDef& def = ds->Field(f);
        // The longest text of the column, title included, for the width check after the rows.
        int longest = int(column.Title.size());
        for (int r = 0; r < ds->RecordCount(); ++r) {
            SCOPED_TRACE(QStringLiteral("%1, row %2").arg(column.Title).arg(r + 1).toStdString());
            const QString shown = ui::ShownText(*grid.DataModel(), r, logical);
            longest = std::max(longest, int(shown.size()));
            const TSheetCell* cell = sheet.Cell(r + 1, v);
            // An empty text means no cell at all, not a cell holding an empty text.
            if (shown.isEmpty()) {
                EXPECT_EQ(cell, nullptr);
                continue;
            }
            ASSERT_NE(cell, nullptr);
            EXPECT_FALSE(cell->Formula);
            EXPECT_FALSE(cell->Bold);
            const ui::TShownForm form = ui::ShownForm(*ds, f);
            std::int64_t held = 0;
            // A sum or rate column whose value gives no hundredths skips this branch and, unless
            // it is a date, must end as a text cell in the last one.
            if (form != ui::TShownForm::Text && ui::ShownHundredths(ds->ValueAt(r, f), held)) {
                ASSERT_EQ(cell->Kind, TSheetCell::TKind::Number);
                EXPECT_EQ(cell->Format, form == ui::TShownForm::Money ? QStringLiteral("#,##0.00\"у.е.\"")
                                                                      : QStringLiteral("#,##0.00"));
                // Rounded, not cut: a value such as 1234567.89 times 100 can come out a little
                // below 123456789 in a double, and cutting would lose a hundredth.
                const auto hundredths = std::llround(cell->Value.toDouble() * 100);
                EXPECT_EQ(ui::ShownSum(hundredths, form), shown);
            } else if (def.Type == TFieldType::Date) {
                ASSERT_EQ(cell->Kind, TSheetCell::TKind::Number);
                EXPECT_EQ(cell->Format, QStringLiteral("dd.mm.yyyy"));
                // toInt gives 0 for anything but a whole number, so a date written as text or with
                // a part of a day shows up as 30.12.1899 and fails.
                EXPECT_EQ(epoch.addDays(cell->Value.toInt()).toString(QStringLiteral("dd.MM.yyyy")), shown);
            } else if (form == ui::TShownForm::Text && (def.IsNumeric() || ds->HasGetText(def.Name)) &&
                       shown.front().isDigit()) {
                // Decided row by row from the first character: where one column shows "2500" in
                // one row and "Ждем" in another, the first must be a number and the second goes to
                // the text branch.
                ASSERT_EQ(cell->Kind, TSheetCell::TKind::Number);
                EXPECT_EQ(cell->Format, QString());
                QLocale plain;
                // The grid shows these numbers without separators, 2500 and not 2 500, so the
                // comparison has to format them the same way.
                plain.setNumberOptions(QLocale::OmitGroupSeparator);
                EXPECT_EQ(plain.toString(cell->Value.toDouble(), 'g', 15), shown);
            } else {
                EXPECT_EQ(cell->Kind, TSheetCell::TKind::Text);
                EXPECT_EQ(cell->Value, shown);
            }
        }
        // The column must be as wide as its longest text, but no more than 59 is demanded: 20
        // characters need a width of 20, and 200 characters need 59.
        EXPECT_GE(sheet.Width(v), std::min(longest, 59)) << column.Title.toStdString();
    }
}

TEST_F(ExportTest, OnlyMastersAreOfferedTheCommand)
{
    ui::TViewContractsForm& agent = Window(agent_);
    EXPECT_FALSE(agent.Export2ExcelAct->isVisible());
    // The next Window call replaces w_ and destroys this window, so the agent reference must not
    // be used after it.
    agent.close();
    ui::TViewContractsForm& master = Window(master_);
    EXPECT_TRUE(master.Export2ExcelAct->isVisible());
    EXPECT_TRUE(master.Export2ExcelAct->isEnabled());
}

TEST_F(ExportTest, TheWindowListsTheGridsTitlesAllTickedAndNothingTickedDisablesExport)
{
    ui::TViewContractsForm& w = Window(master_);
    bool checked = false;
    // The window is inspected inside the hook, since it is only sure to exist while the command is
    // running.
    Export([&](ui::TFConvert2Excel& f) {
        checked = true;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Экспорт в Excel"));
        EXPECT_EQ(f.B_Ok->text(), QStringLiteral("Экспорт"));
        EXPECT_TRUE(f.B_Ok->isDefault());
        EXPECT_EQ(f.B_Cancel->text(), QStringLiteral("Отмена"));
        EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
        QStringList titles;
        for (int i = 0; i < f.ChLBox->count(); ++i) {
            titles << f.ChLBox->item(i)->text();
            EXPECT_EQ(f.ChLBox->item(i)->checkState(), Qt::Checked);
        }
        // Compared as whole lists, so an extra, missing or misplaced title fails.
        EXPECT_EQ(titles, GridTitles());
        EXPECT_TRUE(f.B_Ok->isEnabled());
        for (int i = 0; i < f.ChLBox->count(); ++i)
            f.ChLBox->item(i)->setCheckState(Qt::Unchecked);
        EXPECT_FALSE(f.B_Ok->isEnabled());
        // One tick is enough to enable the button again; unticking it below leaves the window as
        // it was, with nothing to export.
        f.ChLBox->item(3)->setCheckState(Qt::Checked);
        EXPECT_TRUE(f.B_Ok->isEnabled());
        f.ChLBox->item(3)->setCheckState(Qt::Unchecked);
        // Left closed, as the frame's close or Escape leaves it.
    });
    EXPECT_TRUE(checked);
    // Closing the window without "Экспорт" must not get as far as the save dialog.
    EXPECT_TRUE(proposed_.isEmpty());
    EXPECT_TRUE(Files().isEmpty());
    // The three open contracts of the first list are still there.
    EXPECT_EQ(w.ContractsDS()->RecordCount(), 3);
}

TEST_F(ExportTest, TickedColumnsAreWrittenInGridOrderWhateverTheOrderTheyWereTickedIn)
{
    ui::TViewContractsForm& w = Window(master_);
    w.Filter->ContFilterButtons->button(0)->click(); // "Все"
    // The user moved "Залог" to the front of the grid.
    ASSERT_TRUE(w.ContractsGrid->FixColumn(GridTitles().indexOf(QStringLiteral("Залог"))));
    // The order check below means something only if the column really moved.
    ASSERT_EQ(GridTitles().front(), QStringLiteral("Залог"));
    // Given without an extension on purpose; the file is looked for under the completed name.
    chosen_ = Path(QStringLiteral("порядок"));
    Export([&](ui::TFConvert2Excel& f) {
        TickOnly(f, {QStringLiteral("Дата закрытия"), QStringLiteral("ФИО клиента"), QStringLiteral("Залог"),
                     QStringLiteral("Номер")});
    });
    // The proposed name carries the day; ".xlsx" is added to a name without one.
    EXPECT_EQ(proposed_.size(), 1);
    // value(0) gives an empty text if nothing was proposed, so the check fails instead of reading
    // past the end of the list.
    EXPECT_TRUE(proposed_.value(0).endsWith(QStringLiteral("/Договоры 2024-06-14.xlsx")))
        << proposed_.value(0).toStdString();
    const QString file = Path(QStringLiteral("порядок.xlsx"));
    EXPECT_EQ(opened_, QStringList{file});
    EXPECT_TRUE(boxTexts_.isEmpty()) << boxTexts_.join(QLatin1Char('\n')).toStdString();
    // The only file: nothing under the bare name and no temporary file beside it.
    EXPECT_EQ(Files(), QStringList{QStringLiteral("порядок.xlsx")});

    const TSheet sheet(file);
    // "Залог" leads because it was moved in the grid, and the other three keep their grid order
    // although "Дата закрытия" was ticked first.
    EXPECT_EQ(sheet.RowValues(0), (QStringList{QStringLiteral("Залог"), QStringLiteral("Номер"),
                                               QStringLiteral("ФИО клиента"), QStringLiteral("Дата закрытия")}));
    EXPECT_EQ(sheet.FrozenRows(), 1);
    // Five contracts under "Все" and the title row.
    ASSERT_EQ(sheet.Rows(), 6);
    EXPECT_EQ(sheet.Cell(1, 0)->Value, QStringLiteral("Кольцо «Золотое»"));
    EXPECT_EQ(sheet.Cell(1, 2)->Value, QStringLiteral("Ёлкин Пётр Щукович"));
    EXPECT_EQ(sheet.Cell(1, 3), nullptr); // open: no closing day
    EXPECT_EQ(Errors(), QStringList());
}

TEST_F(ExportTest, EveryColumnHoldsWhatTheGridShowsAndTextsStayTexts)
{
    ui::TViewContractsForm& w = Window(master_);
    w.Filter->ContFilterButtons->button(0)->click(); // "Все"
    chosen_ = Path(QStringLiteral("все.xlsx"));
    // Everything is ticked when the window opens, so pressing the button at once exports every
    // column.
    Export([](ui::TFConvert2Excel& f) { f.B_Ok->click(); });
    const TSheet sheet(chosen_);
    ExpectSheetShowsGrid(sheet, *w.ContractsGrid);
    // The sum column can be summed: 1 234 567,89 + 1 000,00 + 50,50 + 700,00 + 0,01.
    const int sumColumn = GridTitles().indexOf(QStringLiteral("Сумма кредита"));
    double total = 0;
    for (int r = 1; r < sheet.Rows(); ++r)
        total += sheet.Cell(r, sumColumn)->Value.toDouble();
    // The total is 1236318.40. The tolerance allows for the rounding of doubles and is far below
    // one hundredth, so a lost hundredth still fails.
    EXPECT_NEAR(total, 1236318.40, 1e-6);
    // Notes that look like formulas are texts, as typed; the sheet has no formula at all.
    const int noteColumn = GridTitles().indexOf(QStringLiteral("Примечание"));
    QStringList notes;
    for (int r = 1; r < sheet.Rows(); ++r) {
        // Contract 5 has no note and therefore no cell, which leaves four notes for the four
        // texts.
        if (const TSheetCell* c = sheet.Cell(r, noteColumn)) {
            EXPECT_EQ(c->Kind, TSheetCell::TKind::Text);
            notes << c->Value;
        }
    }
    // Both sides are sorted because the grid's row order need not be the order in which the
    // contracts were inserted.
    notes.sort();
    QStringList expected = FormulaLike;
    expected.sort();
    EXPECT_EQ(notes, expected);
    // Two searches, for the formula tag without and with attributes; a plain "<f" would also match
    // the beginning of longer tag names.
    EXPECT_FALSE(sheet.SheetXml().contains(QLatin1String("<f>")));
    EXPECT_FALSE(sheet.SheetXml().contains(QLatin1String("<f ")));
}

TEST_F(ExportTest, TheDebtorListsComputedColumnsAreExportedAsShown)
{
    ui::TViewContractsForm& w = Window(master_);
    w.Filter->ContFilterButtons->button(4)->click(); // "Должники"
    ASSERT_TRUE(w.DebtorsMode());
    // Both kinds of debtor are needed, the one listed for sale and the one still waiting.
    ASSERT_GE(w.ContractsDS()->RecordCount(), 2);
    chosen_ = Path(QStringLiteral("должники.xlsx"));
    Export([](ui::TFConvert2Excel& f) { f.B_Ok->click(); });
    const TSheet sheet(chosen_);
    ExpectSheetShowsGrid(sheet, *w.ContractsGrid);
    // The debt and the days overdue are numbers; the asking price is the list's text: the price, or "Ждем".
    QStringList prices;
    const QStringList titles = GridTitles();
    for (int r = 1; r < sheet.Rows(); ++r) {
        EXPECT_EQ(sheet.Cell(r, titles.indexOf(QStringLiteral("Задолж по %")))->Kind, TSheetCell::TKind::Number);
        EXPECT_EQ(sheet.Cell(r, titles.indexOf(QStringLiteral("Просрочка")))->Kind, TSheetCell::TKind::Number);
        // Sheet row r is grid row r - 1 because of the titles. ShownText takes the model's column
        // number, so it is looked up by field name and not by title position.
        prices << ui::ShownText(*w.ContractsGrid->DataModel(), r - 1,
                                w.ContractsGrid->DataModel()->Columns().IndexOf(QStringLiteral("TOSALE_SUM")));
    }
    prices.sort();
    // The listed price of 250000 hundredths is shown as "2500". Sorting puts digits before
    // Cyrillic letters, whichever debtor comes first in the list.
    EXPECT_EQ(prices, (QStringList{QStringLiteral("2500"), QStringLiteral("Ждем")}));
}

TEST_F(ExportTest, ExportLeavesTheGridOnItsRowAndReadsNoDetailAgain)
{
    ui::TViewContractsForm& w = Window(master_);
    w.Filter->ContFilterButtons->button(0)->click();
    ASSERT_TRUE(w.ContractsDS()->Locate(QStringLiteral("CONTRACT_ID"), 3));
    const int recNo = w.ContractsDS()->RecNo();
    // A row other than the first, so an export that walks the records and ends on the first one
    // would be caught.
    ASSERT_GT(recNo, 1);
    int reads = 0, moves = 0;
    QObject counting; // ends the counting with the test
    // Operations and sales are the details of the current contract. Either of them closing or
    // opening would mean that they were read again.
    for (TDataSet* ds : {w.OpsGrid->DataSet(), w.SalesGrid->DataSet()}) {
        QObject::connect(ds, &TDataSet::Opened, &counting, [&] { ++reads; });
        QObject::connect(ds, &TDataSet::Closed, &counting, [&] { ++reads; });
    }
    // Connected after Locate, so that the test's own move is not counted. An export that moved
    // away and came back would still be counted here, although the row checks would pass.
    QObject::connect(w.ContractsDS(), &TDataSet::CurrentChanged, &counting, [&] { ++moves; });
    chosen_ = Path(QStringLiteral("строка.xlsx"));
    Export([](ui::TFConvert2Excel& f) { f.B_Ok->click(); });
    // Without a written file the zero counts below would prove nothing.
    ASSERT_TRUE(QFile::exists(chosen_));
    EXPECT_EQ(w.ContractsDS()->RecNo(), recNo);
    EXPECT_EQ(w.CurrentContractId(), 3);
    // RecNo counts from 1 and the grid's rows from 0.
    EXPECT_EQ(w.ContractsGrid->CurrentRow(), recNo - 1);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(moves, 0);
}

TEST_F(ExportTest, TwoGridColumnsOnOneFieldGiveOneColumnWithTheFirstTitle)
{
    ui::TViewContractsForm& w = Window(master_);
    // Four columns on three fields: CONTRACT_NUM comes twice under different titles.
    TColumns columns;
    columns.Add(QStringLiteral("CONTRACT_NUM"), 40, QStringLiteral("Номер"));
    columns.Add(QStringLiteral("CLIENT_NAME"), 80, QStringLiteral("Клиент"));
    columns.Add(QStringLiteral("CONTRACT_NUM"), 40, QStringLiteral("Номер ещё раз"));
    columns.Add(QStringLiteral("DEPOSIT_SUM"), 40, QStringLiteral("Сумма"));
    // The grid is a local with the window as its parent. It is destroyed at the end of the test,
    // before the window, and so is not deleted a second time.
    ui::TDBGrid grid(&w);
    grid.Bind(w.ContractsDS(), columns);
    ui::TExportShell shell;
    QStringList listed;
    shell.ShowModal = [&](QDialog& d) {
        // A cast to a reference throws on any other window; ASSERT_NE cannot be used here because
        // the lambda returns a value.
        auto& f = dynamic_cast<ui::TFConvert2Excel&>(d);
        for (int i = 0; i < f.ChLBox->count(); ++i)
            listed << f.ChLBox->item(i)->text();
        f.B_Ok->click();
        return int(QDialog::Accepted);
    };
    const QString file = Path(QStringLiteral("дубль.xlsx"));
    shell.ChooseFile = [&](QWidget*, const QString&) { return file; };
    shell.OpenFile = [](const QString&) { return true; };
    // Called directly with a shell of its own, since the window's command would export the
    // contracts grid.
    ui::Export2Excel(&grid, shell);
    // The second "Номер ещё раз" is not offered at all, so it cannot be ticked into a second
    // column.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Номер"), QStringLiteral("Клиент"), QStringLiteral("Сумма")}));
    const TSheet sheet(file);
    EXPECT_EQ(sheet.RowValues(0),
              (QStringList{QStringLiteral("Номер"), QStringLiteral("Клиент"), QStringLiteral("Сумма")}));
    EXPECT_EQ(sheet.Rows(), w.ContractsDS()->RecordCount() + 1);
}

// "Клиенты для обзвона": its preview's "Excel" writes the printed list's rows, the days overdue
// and the sum owed as numbers, the texts (a phone beginning with "+") as texts.
TEST_F(ExportTest, TheClientsToCallAreExportedFromTheirPreview)
{
    // Set before the list is collected, so each client carries the phone that looks like a
    // formula.
    db_->Db().Exec(QStringLiteral("update CLIENTS set CLIENT_PHONE = ?"), {FormulaLike[1]});
    // An agent, who is not offered the export of the contracts grid, can still export this list.
    ui::TViewContractsForm& w = Window(agent_);
    TDebitors debtors(&db_->Db());
    // Collected by the test itself from the same data and the same fixed day, as the expected
    // rows.
    const std::vector<report::TCallRow> calls = report::CollectCalls(debtors);
    // With fewer than two rows the order check at the end would hold by itself.
    ASSERT_GE(calls.size(), 2u);

    const QString path = Path(QStringLiteral("обзвон.xlsx"));
    int previews = 0;
    // The preview runs as a real modal window, so its buttons are pressed from this driver while
    // trigger() below is still waiting.
    TModalDriver driver([&](QWidget* modal) {
        auto* preview = qobject_cast<report::TReportPreviewForm*>(modal);
        if (!preview)
            return false;
        ++previews;
        QToolButton* excel = nullptr;
        for (QToolButton* b : preview->findChildren<QToolButton*>())
            if (b->text() == QStringLiteral("Excel"))
                excel = b;
        // EXPECT and the test for null replace an ASSERT, which the lambda's bool result rules
        // out; the preview is accepted in either case and the command can return.
        EXPECT_NE(excel, nullptr);
        if (excel) {
            chosen_.clear(); // the file dialog cancelled: nothing written
            excel->click();
            chosen_ = path;
            excel->click();
        }
        preview->accept();
        return true;
    });
    w.CallsListAct->trigger();
    ASSERT_EQ(previews, 1);
    // Two clicks asked for a file, but only the second got a name, hence one opened file.
    ASSERT_EQ(proposed_.size(), 2);
    EXPECT_EQ(QFileInfo(proposed_[0]).fileName(), QStringLiteral("Клиенты для обзвона 2024-06-14.xlsx"));
    EXPECT_EQ(opened_, QStringList{QFileInfo(path).absoluteFilePath()});
    EXPECT_EQ(Files(), QStringList{QStringLiteral("обзвон.xlsx")});
    EXPECT_TRUE(boxTexts_.isEmpty()) << boxTexts_.join(QLatin1Char('\n')).toStdString();

    const TSheet sheet(path);
    ASSERT_EQ(sheet.Rows(), int(calls.size()) + 1);
    EXPECT_EQ(sheet.RowValues(0), (QStringList{QStringLiteral("№"), QStringLiteral("Договор"), QStringLiteral("Клиент"),
                                               QStringLiteral("Телефон"), QStringLiteral("Просрочка, дней"),
                                               QStringLiteral("Долг на сегодня")}));
    EXPECT_EQ(sheet.FrozenRows(), 1);
    for (int r = 0; r < int(calls.size()); ++r) {
        SCOPED_TRACE(calls[r].number.toStdString());
        // A missing cell becomes a default one, so a gap in the sheet gives failed comparisons for
        // that row and not a null access.
        const auto cell = [&](int c) {
            const TSheetCell* x = sheet.Cell(r + 1, c);
            return x ? *x : TSheetCell{};
        };
        EXPECT_EQ(cell(0).Kind, TSheetCell::TKind::Number);
        // The first column numbers the printed rows from 1.
        EXPECT_EQ(cell(0).Value, QString::number(r + 1));
        for (const auto& [column, text] :
             {std::pair{1, calls[r].number}, std::pair{2, calls[r].clientName}, std::pair{3, calls[r].phone}}) {
            EXPECT_EQ(cell(column).Kind, TSheetCell::TKind::Text);
            EXPECT_EQ(cell(column).Value, text);
        }
        // The leading "+" must survive, as the phone is a text and not a sum to be computed.
        EXPECT_EQ(cell(3).Value, FormulaLike[1]);
        EXPECT_EQ(cell(4).Kind, TSheetCell::TKind::Number);
        EXPECT_EQ(cell(4).Value.toInt(), calls[r].daysOverdue);
        EXPECT_EQ(cell(5).Kind, TSheetCell::TKind::Number);
        EXPECT_EQ(cell(5).Format, QStringLiteral("#,##0.00\"у.е.\""));
        // The sum owed is kept in hundredths and the cell in whole units, so it is multiplied back
        // and rounded before the comparison.
        EXPECT_EQ(std::llround(cell(5).Value.toDouble() * 100), calls[r].owed);
    }
    // The longest overdue first, as printed.
    EXPECT_GE(calls.front().daysOverdue, calls.back().daysOverdue);
    EXPECT_FALSE(sheet.SheetXml().contains(QLatin1String("<f>")));
}

TEST_F(ExportTest, CancellingExportsNothing)
{
    Window(master_);
    // A usable name is ready during the first three cases, so an export that wrongly went on after
    // a cancel would leave a file to be found.
    chosen_ = Path(QStringLiteral("нет.xlsx"));
    struct Case
    {
        const char* name;
        std::function<void(ui::TFConvert2Excel&)> answer;
        bool asksFile;
    };
    // Escape is sent to the list and not to the form, because the key must work while the list has
    // the focus.
    const Case cases[] = {
        {"Отмена", [](ui::TFConvert2Excel& f) { f.B_Cancel->click(); }, false},
        {"Escape", [](ui::TFConvert2Excel& f) { QTest::keyClick(f.ChLBox, Qt::Key_Escape); }, false},
        {"the frame's close", [](ui::TFConvert2Excel& f) { f.close(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Export(c.answer);
        // proposed_ is not cleared between the cases; it stays empty because none of them gets to
        // the save dialog.
        EXPECT_EQ(proposed_.size(), c.asksFile ? 1 : 0);
    }
    // "Экспорт", then the save dialog cancelled.
    chosen_.clear();
    Export([](ui::TFConvert2Excel& f) { f.B_Ok->click(); });
    // This time the save dialog was reached, once, and its empty answer stopped the export.
    EXPECT_EQ(proposed_.size(), 1);
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_TRUE(boxTexts_.isEmpty()) << boxTexts_.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ExportTest, TheRealWindowAnswersEnterAndEscape)
{
    ui::TViewContractsForm& w = Window(master_);
    // ShowModal is left unset, so the export window runs for real and the driver answers it with
    // keys.
    ui::TExportShell shell;
    const QString file = Path(QStringLiteral("клавиши.xlsx"));
    int asked = 0;
    shell.ChooseFile = [&](QWidget*, const QString&) {
        ++asked;
        return file;
    };
    shell.OpenFile = [](const QString&) { return true; };
    // Escape comes first because asked is never reset: it must still be 0 after Escape and become
    // 1 after Enter.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        bool centred = false;
        TModalDriver driver([&](QWidget* m) {
            auto* f = qobject_cast<ui::TFConvert2Excel*>(m);
            // A window not yet on screen is left alone, as its position could not be judged.
            if (!f || !f->isVisible())
                return false;
            const QRect screen = f->screen()->availableGeometry();
            // Only the horizontal centre is compared, with 20 pixels of play.
            centred = std::abs(f->frameGeometry().center().x() - screen.center().x()) <= 20;
            QTest::keyClick(f->ChLBox, key);
            return true;
        });
        ui::Export2Excel(w.ContractsGrid, shell);
        EXPECT_TRUE(centred);
        EXPECT_EQ(asked, key == Qt::Key_Return ? 1 : 0);
    }
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(ExportTest, WithoutAProgramForTheFileTheUserIsToldWhereItIs)
{
    Window(master_);
    chosen_ = Path(QStringLiteral("где.xlsx"));
    // The file is written as usual; only the attempt to open it reports failure.
    openable_ = false;
    Export([](ui::TFConvert2Excel& f) { f.B_Ok->click(); });
    ASSERT_EQ(boxTexts_.size(), 1);
    // A warning, not an error, since the export itself succeeded and the file stays.
    EXPECT_TRUE(boxTexts_[0].startsWith(QStringLiteral("warning: "))) << boxTexts_[0].toStdString();
    EXPECT_TRUE(boxTexts_[0].contains(chosen_)) << boxTexts_[0].toStdString();
    EXPECT_TRUE(QFile::exists(chosen_));
}

// Runs f with the size of every file this process writes limited, as a full disk would stop it.
template <class F>
void WithFileSizeLimit(rlim_t bytes, F f)
{
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises this signal, which ends the process by default. With it ignored,
    // the write fails with an error that the program can handle.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard one stays as it was, so the process may raise the
    // limit again afterwards.
    rlimit limited = old;
    limited.rlim_cur = bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    f();
    // The limit goes back before the signal handler; in the other order a write in between could
    // end the process.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
}

TEST_F(ExportTest, AFailedWriteNamesTheFileAndLeavesNoPartOfIt)
{
    ui::TViewContractsForm& w = Window(master_);
    // An older export of that name must survive a failed one untouched.
    const QString older = Path(QStringLiteral("старый.xlsx"));
    {
        QFile f(older);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older export");
    }
    // A folder under a name that looks like a workbook, for the case where the path exists but
    // cannot be a file.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("папка.xlsx")));

    struct Case
    {
        const char* name;
        QString path;
        QString reason;
        rlim_t limit; // 0: none
    };
    const Case cases[] = {
        {"no such folder", Path(QStringLiteral("нет/файл.xlsx")), QStringLiteral("папка не найдена"), 0},
        {"a folder of that name", Path(QStringLiteral("папка.xlsx")), QStringLiteral("под этим именем находится папка"),
         0},
        {"the disk full while writing", older, QString(), 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxTexts_.clear();
        chosen_ = c.path;
        // The list of names before the export, the older file among them, to show that a failure
        // adds and removes nothing.
        const QStringList before = Files();
        // 0 cannot be passed on as a limit: it would forbid writing any byte at all instead of
        // leaving the size free.
        if (c.limit)
            WithFileSizeLimit(c.limit, [&] { Export([](ui::TFConvert2Excel& f) { f.B_Ok->click(); }); });
        else
            Export([](ui::TFConvert2Excel& f) { f.B_Ok->click(); });
        ASSERT_EQ(boxTexts_.size(), 1);
        // The user sees the path with the platform's separators, so the expected text is converted
        // the same way.
        EXPECT_TRUE(boxTexts_[0].startsWith(QStringLiteral("error: Не удалось записать файл \"") +
                                            QDir::toNativeSeparators(c.path) + QLatin1Char('"')))
            << boxTexts_[0].toStdString();
        EXPECT_TRUE(boxTexts_[0].contains(c.reason)) << boxTexts_[0].toStdString();
        EXPECT_EQ(Files(), before); // no temporary file left either
        EXPECT_TRUE(opened_.isEmpty());
    }
    // Files() compares names only, so the content has to be read to show that the older export was
    // not cut short or overwritten.
    QFile f(older);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("older export"));
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("папка.xlsx"))).isDir());
    EXPECT_EQ(w.ContractsDS()->RecordCount(), 3);
    // The failures were reported in message boxes and did not reach the program's error handler.
    EXPECT_EQ(Errors(), QStringList());

    // Written again without the limit, the export replaces the older file.
    boxTexts_.clear();
    chosen_ = older;
    Export([](ui::TFConvert2Excel& f) { f.B_Ok->click(); });
    EXPECT_TRUE(boxTexts_.isEmpty()) << boxTexts_.join(QLatin1Char('\n')).toStdString();
    // Three open contracts and the titles, which the older file's plain text could not give.
    EXPECT_EQ(TSheet(older).Rows(), 4);
}

} // namespace

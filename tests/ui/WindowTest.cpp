// The main window, the book window, the debt panel and the settings dialog on a local
// database filled with demonstration data.

#include "UiFixture.h"

#include "data/PawnshopDetails.h"
#include "data/Books.h"
#include "data/DataSetModel.h"
#include "demo/DemoSeed.h"
#include "data/DbIni.h"
#include "domain/Clock.h"
#include "domain/Contracts.h"
#include "domain/Debitors.h"
#include "domain/MoneyText.h"
#include "domain/Operations.h"
#include "reports/OpsReportUnit.h"
#include "reports/engine/ReportPreview.h"
#include "ui/Version.h"
#include "ui/AboutForm.h"
#include "ui/AppLock.h"
#include "ui/BookForm.h"
#include "ui/ContractInfoFrame.h"
#include "ui/DBGrid.h"
#include "ui/DateEdit.h"
#include "ui/LoginDialog.h"
#include "ui/SettingsForm.h"
#include "ui/dialogs/AddOpForm.h"
#include "ui/dialogs/DialogBoxes.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTemporaryDir>
#include <QFile>
#include <QRegularExpression>
#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace zalogar;
using namespace zalogar::test;

namespace {

const QDate Today(2024, 6, 14);

// Types text key by key, as a user does (QTest::keyClicks knows only Latin letters).
void Type(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}
const QString LockPassword = QStringLiteral("Пар!оль");

class WindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        App();
        db_ = TTestDatabase::Embedded(QStringLiteral("window")).release();
        TDemoSeedOptions o;
        o.contracts = 80;
        o.endDate = Today;
        o.years = 2;
        TDemoSeed::Run(db_->Db(), o);
        agent_ = db_->AddAgent(QStringLiteral("agent"), 0, LockPassword);
        // An overpaid contract: 1 000,00 lent, 1 500,00 repaid on the first day.
        TDatabase& d = db_->Db();
        const int client = d.Scalar(QStringLiteral("select min(CLIENT_ID) from CLIENTS")).toInt();
        const int agent = d.Scalar(QStringLiteral("select min(AGENT_ID) from AGENTS")).toInt();
        const int place = d.Scalar(QStringLiteral("select min(PLACE_ID) from PLACES")).toInt();
        d.Exec(QStringLiteral("insert into CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_STATE, "
                              "CONTRACT_NUM) values (990001, ?, ?, ?, 0, 'ПЕРЕПЛ-1')"),
               {client, agent, Today.addDays(-10)});
        d.Exec(
            QStringLiteral("insert into DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, DEPOSIT_PERC, DOLLAR_PRICE, SUBJECT_PRICE, "
                           "DEPOSIT_SUBJ, OFF_FLAG, DEPOSIT_PLACE) values (990001, 100000, 1000, 100, 200000, "
                           "'Кольцо', 0, ?)"),
            {place});
        d.Exec(QStringLiteral("insert into OPERATIONS (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, OP_PERC_SUM, "
                              "OP_DATE) values (0, ?, 990001, ?, 150000, 0, ?)"),
               {agent, client, Today.addDays(-10)});
    }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
    }

    void SetUp() override
    {
        today_ = std::make_unique<TFixedToday>(Today);
        program_ = std::make_unique<TProgram>(*db_);
    }
    void TearDown() override
    {
        if (w_)
            w_->close();
        w_.reset();
        program_.reset();
        today_.reset();
    }

    ui::TViewContractsForm& Window()
    {
        if (!w_) {
            w_ = program_->StartShown(agent_, LockPassword);
            EXPECT_TRUE(w_->LoginAccepted()) << program_->Errors.Texts.join(QLatin1Char('\n')).toStdString();
        }
        return *w_;
    }
    TContracts& Contracts() { return *Window().VersionConfig()->Contracts(); }
    TDataSet& Debitors() { return *Window().VersionConfig()->Debitors()->DataSet(); }
    void ClickState(int id) { Window().Filter->ContFilterButtons->button(id)->click(); }
    QStringList Errors() const { return program_->Errors.Texts; }

    static TTestDatabase* db_;
    static QString agent_;
    std::unique_ptr<TFixedToday> today_;
    std::unique_ptr<TProgram> program_;
    std::unique_ptr<ui::TViewContractsForm> w_;
};

TTestDatabase* WindowTest::db_ = nullptr;
QString WindowTest::agent_;

TEST_F(WindowTest, AfterLoginOnlyOpenContractsAreListed)
{
    ui::TViewContractsForm& w = Window();
    ASSERT_NE(w.VersionConfig(), nullptr);
    EXPECT_EQ(w.Filter->ContFilterButtons->checkedId(), 1);
    TDataSet* ds = w.ContractsDS();
    ASSERT_EQ(ds, Contracts().DataSet());
    ASSERT_GT(ds->RecordCount(), 0);
    const int all = db_->Db().Scalar(QStringLiteral("select count(*) from CONTRACTS")).toInt();
    const int open =
        db_->Db().Scalar(QStringLiteral("select count(*) from CONTRACTS where CONTRACT_STATE = 0")).toInt();
    ASSERT_LT(open, all);
    EXPECT_EQ(ds->RecordCount(), open);
    const QString openName =
        db_->Db().Scalar(QStringLiteral("select STATE_NAME from CONTRACT_STATES where STATE_ID = 0")).toString();
    for (int r = 0; r < ds->RecordCount(); ++r)
        EXPECT_EQ(ds->ValueAt(r, QStringLiteral("STATE_NAME")).toString().trimmed(), openName.trimmed());
    // Number and client of the current row stand over the operations, and the grids follow it.
    EXPECT_EQ(w.OpsNumLabel->text(), ds->Text(QStringLiteral("CONTRACT_NUM")));
    EXPECT_TRUE(w.OpsNumLabel->font().bold());
    EXPECT_EQ(w.OpsGrid->DataSet(), w.VersionConfig()->Operations()->DataSet());
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(WindowTest, DebtorsTwiceOpensOnceAndAllClosesThem)
{
    Window();
    int opened = 0;
    QObject::connect(&Debitors(), &TDataSet::Opened, [&] { ++opened; });
    ClickState(4);
    ClickState(4);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(Window().DebtorsMode());
    EXPECT_EQ(Window().ContractsDS(), &Debitors());

    ClickState(0);
    EXPECT_FALSE(Window().DebtorsMode());
    EXPECT_FALSE(Debitors().Active());
    EXPECT_EQ(Window().ContractsDS(), Contracts().DataSet());
    EXPECT_TRUE(Contracts().FilterPart.isEmpty()) << Contracts().FilterPart.toStdString();
    EXPECT_EQ(Contracts().DataSet()->RecordCount(),
              db_->Db().Scalar(QStringLiteral("select count(*) from CONTRACTS")).toInt());
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(WindowTest, InDebtorModeTextFiltersChangeTheContractList)
{
    Window();
    ClickState(4);
    const int debtors = Debitors().RecordCount();
    Type(Window().Filter->FIOFilterEdit, QStringLiteral("Ив"));
    EXPECT_TRUE(Contracts().FilterPart.contains(QStringLiteral("CLIENT_NAME"))) << Contracts().FilterPart.toStdString();
    EXPECT_EQ(Window().ContractsDS(), &Debitors());
    EXPECT_EQ(Debitors().RecordCount(), debtors);
    for (int r = 0; r < Contracts().DataSet()->RecordCount(); ++r)
        EXPECT_TRUE(
            Contracts().DataSet()->TextAt(r, QStringLiteral("CLIENT_NAME")).toUpper().startsWith(QStringLiteral("ИВ")));
}

TEST_F(WindowTest, DateFilterCountsOnlyAWholeDate)
{
    ui::TViewContractsForm& w = Window();
    EXPECT_TRUE(w.Filter->DateFilterEdit->IsEmpty());
    EXPECT_FALSE(Contracts().FilterPart.contains(QStringLiteral("CONTRACT_DATE")));
    Type(w.Filter->DateFilterEdit, QStringLiteral("1206"));
    EXPECT_FALSE(Contracts().FilterPart.contains(QStringLiteral("CONTRACT_DATE")));
    w.Filter->DateFilterEdit->SetDate(Today.addDays(-10));
    EXPECT_TRUE(Contracts().FilterPart.contains(QStringLiteral("CONTRACT_DATE")));
    EXPECT_GE(w.ContractsDS()->RecordCount(), 1); // the overpaid contract at least
    w.Filter->DateFilterEdit->SetDate(QDate());
    EXPECT_FALSE(Contracts().FilterPart.contains(QStringLiteral("CONTRACT_DATE")));
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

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
    EXPECT_TRUE(Contracts().FilterPart.contains(QStringLiteral("CONTRACT_STATE")))
        << Contracts().FilterPart.toStdString();
}

TEST_F(WindowTest, FixAndFreeColumns)
{
    ui::TDBGrid* g = Window().ContractsGrid;
    const QStringList start = g->VisualFields();
    ASSERT_GE(start.size(), 4);
    EXPECT_TRUE(g->FixColumn(2));
    EXPECT_EQ(g->FixedCount(), 1);
    EXPECT_EQ(g->VisualFields().first(), start[2]);
    EXPECT_TRUE(g->FixedView()->isVisibleTo(g));
    // Already fixed: nothing changes.
    const QStringList once = g->VisualFields();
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
    EXPECT_TRUE(g->FreeColumn(0));
    EXPECT_EQ(g->FixedCount(), 0);
    EXPECT_FALSE(g->FixedView()->isVisibleTo(g));
    // Out of range on either side.
    EXPECT_FALSE(g->FreeColumn(-1));
    EXPECT_FALSE(g->FixColumn(start.size()));
}

// What a grid paints: the fields of the columns a user sees beside the fixed block, the width
// of every column and how far the scroll bar goes.
struct TPainted
{
    QStringList Fields;
    std::vector<int> Widths;
    int ScrollMax = 0;
};

TPainted Painted(ui::TDBGrid* g)
{
    QApplication::processEvents();
    TPainted p;
    const int left = g->FixedCount() > 0 ? g->FixedView()->width() - g->verticalHeader()->width() : 0;
    for (int v = 0; const TColumn* c = g->ColumnAt(v); ++v) {
        const int logical = g->horizontalHeader()->logicalIndex(v);
        const int x = g->columnViewportPosition(logical);
        const int w = g->columnWidth(logical);
        p.Widths.push_back(w);
        if (v < g->FixedCount() || (w > 0 && x + w > left && x < g->viewport()->width()))
            p.Fields << c->FieldName;
    }
    p.ScrollMax = g->horizontalScrollBar()->maximum();
    return p;
}

TEST_F(WindowTest, FixingAColumnKeepsTheOthersPainted)
{
    ui::TViewContractsForm& w = Window();
    w.resize(746, 607);
    ui::TDBGrid* g = w.ContractsGrid;
    const TPainted before = Painted(g);
    ASSERT_GT(before.ScrollMax, 0) << "the contract list is wider than the window";
    ASSERT_GE(before.Fields.size(), 3);
    const QStringList order = g->VisualFields();

    ASSERT_TRUE(g->FixColumn(3));
    TPainted fixed = Painted(g);
    EXPECT_EQ(fixed.ScrollMax, before.ScrollMax);
    EXPECT_EQ(fixed.Fields.first(), order[3]);
    EXPECT_GE(fixed.Fields.size(), before.Fields.size() - 1) << fixed.Fields.join(QLatin1Char(' ')).toStdString();
    for (size_t i = 0; i < fixed.Widths.size(); ++i)
        EXPECT_GT(fixed.Widths[i], 0) << g->VisualFields()[int(i)].toStdString();
    // Scrolled to the far right, the last columns come into view beside the fixed one.
    g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
    EXPECT_TRUE(Painted(g).Fields.contains(g->VisualFields().last()));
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
    auto compare = [](ui::TDBGrid* g) {
        TDataSet* ds = g->DataSet();
        int computed = 0;
        for (int r = 0; r < ds->RecordCount(); ++r)
            for (int v = 0; const TColumn* c = g->ColumnAt(v); ++v) {
                if (!ds->HasGetText(c->FieldName))
                    continue;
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
    for (int r = 1; r <= std::min(5, sold->RecordCount()); ++r) {
        sold->SetRecNo(r);
        ASSERT_EQ(w.SalesGrid->DataSet()->RecordCount(), 1);
        computed += compare(w.SalesGrid);
        incomes << w.SalesGrid->ShownText(0, 2);
        // A sale's income and profit are the sale sum less the debts, not the sale sum.
        EXPECT_NE(w.SalesGrid->ShownText(0, 2), w.SalesGrid->ShownText(0, 1));
    }
    EXPECT_GE(computed, 2 * std::min(5, sold->RecordCount())) << incomes.join(QLatin1Char(' ')).toStdString();
    // In a wide window the few columns of the sale fill the grid's width.
    w.resize(1600, 900);
    QApplication::processEvents();
    ASSERT_LT(w.SalesGrid->ColumnsWidth(), w.SalesGrid->viewport()->width());
    EXPECT_EQ(w.SalesGrid->horizontalHeader()->length(), w.SalesGrid->viewport()->width());
    EXPECT_EQ(w.SalesGrid->horizontalScrollBar()->maximum(), 0);
    w.resize(746, 607);

    ClickState(4); // "Должники", one of them listed for sale
    TDataSet* debtors = w.ContractsDS();
    ASSERT_GT(debtors->RecordCount(), 1);
    const int listed = debtors->ValueAt(0, QStringLiteral("CONTRACT_ID")).toInt();
    db_->Db().Exec(QStringLiteral("delete from TOSALE where CONTRACT_ID = ?"), {listed});
    db_->Db().Exec(QStringLiteral("insert into TOSALE (CONTRACT_ID, AGENT_ID, TOSALE_SUM, TOSALE_INFO) "
                                  "values (?, (select min(AGENT_ID) from AGENTS), 150000, 'витрина')"),
                   {listed});
    w.VersionConfig()->Debitors()->Refresh();
    ASSERT_TRUE(debtors->Locate(QStringLiteral("CONTRACT_ID"), listed));
    EXPECT_GT(compare(w.ContractsGrid), 2 * debtors->RecordCount());
    const int price = w.ContractsGrid->VisualFields().indexOf(QStringLiteral("TOSALE_SUM"));
    ASSERT_GE(price, 0);
    EXPECT_EQ(w.ContractsGrid->ShownText(debtors->RecNo() - 1, price), QStringLiteral("1500"));
    db_->Db().Exec(QStringLiteral("delete from TOSALE where CONTRACT_ID = ?"), {listed});
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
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
        auto* b = w.findChild<QWidget*>(a->objectName() + QStringLiteral("Button"));
        ASSERT_NE(b, nullptr) << a->objectName().toStdString();
        if (!a->isVisible())
            continue;
        EXPECT_TRUE(b->isVisible()) << a->objectName().toStdString();
        const QRect r(b->mapTo(&w, QPoint(0, 0)), b->size());
        EXPECT_LE(r.right(), w.width()) << a->objectName().toStdString();
        ++buttons;
    }
    EXPECT_GE(buttons, 7); // an agent sees no delete buttons
    // Alt+F4 belongs to the desktop: it closes windows and edits nothing.
    EXPECT_FALSE(w.EditContractAct->shortcuts().contains(QKeySequence(QStringLiteral("Alt+F4"))));
}

// However the main window is closed, its book windows close with it, applying their changes.
TEST_F(WindowTest, ClosingTheMainWindowClosesItsBooks)
{
    ui::TViewContractsForm& w = Window();
    w.PlaceBookAct->trigger();
    QPointer<ui::TBookForm> book = w.findChild<ui::TBookForm*>();
    ASSERT_TRUE(book && book->isVisible());
    w.close();
    QApplication::processEvents();
    EXPECT_TRUE(!book || !book->isVisible());
    EXPECT_FALSE(w.ContractsDS() && w.ContractsDS()->Active());
}

// The about box names the contact the installation's settings give, never a made-up one.
TEST_F(WindowTest, AboutBoxShowsTheContactOfTheSettings)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("db.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[VER]\nACTIVE=1\n[ABOUT]\nAUTHOR=Иванов И.И.\nMAIL=lombard@example.ru; it@example.ru\n")
                .toUtf8());
    f.close();
    const ui::TAboutContact c = ui::TAboutContact::Read(path);
    EXPECT_EQ(c.Author, QStringLiteral("Иванов И.И."));
    EXPECT_EQ(c.Addresses, (QStringList{QStringLiteral("lombard@example.ru"), QStringLiteral("it@example.ru")}));
    ui::TAboutForm about(c);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("AuthorLabel"))->text(), c.Author);
    EXPECT_TRUE(
        about.findChild<QLabel*>(QStringLiteral("MailLink2"))->text().contains(QStringLiteral("it@example.ru")));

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
    const auto books = w.findChildren<ui::TBookForm*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(books.size(), 1);
    EXPECT_EQ(books[0]->Wrapper(), w.Clients());
    EXPECT_TRUE(books[0]->isVisible());
    EXPECT_TRUE(books[0]->EditorMode());
    w.PlaceBookAct->trigger();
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
    Type(w.Filter->NumFilterEdit, QStringLiteral("ПЕРЕПЛ"));
    ASSERT_EQ(w.ContractsDS()->RecordCount(), 1);
    ui::TContractInfoFrame* f = w.InfoFrame();
    const TwoSums d = Contracts().GetDebt(Today, 990001);
    ASSERT_LT(d.Base(), 0);
    EXPECT_TRUE(f->Label1->text().startsWith(QLatin1Char('-'))) << f->Label1->text().toStdString();
    EXPECT_EQ(f->Label1->text(), TwoDecimals(d.Base()));
    EXPECT_EQ(f->TotalLabel->text(), TwoDecimals(d.Base() + d.Perc()));
    EXPECT_EQ(f->DBText2->text(), QStringLiteral("ПЕРЕПЛ-1"));
    // A filter that matches nothing: no error, nothing owed.
    Type(w.Filter->NumFilterEdit, QStringLiteral("Я"));
    EXPECT_EQ(w.ContractsDS()->RecordCount(), 0);
    EXPECT_EQ(f->TotalLabel->text(), TwoDecimals(0));
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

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
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lock->Locked(); }, kEventWaitMs));
    EXPECT_EQ(shownLogin, agent_);
    EXPECT_TRUE(greyed);
    EXPECT_FALSE(w.isMinimized());
}

TEST_F(WindowTest, LocalLoginDialogSaysPasswordsAreNotChecked)
{
    program_->Data().BeforeLogin();
    ui::TLoginDialog d(program_->Data());
    EXPECT_FALSE(d.LocalNote()->isHidden());
    EXPECT_TRUE(d.LocalNote()->text().contains(QStringLiteral("пароли не проверяются")));
}

TEST_F(WindowTest, ClosedContractEditIsRefusedForAgents)
{
    ui::TViewContractsForm& w = Window();
    QStringList warnings;
    ui::TMessageBoxes boxes = ui::TMessageBoxes::Standard();
    boxes.Warning = [&](QWidget*, const QString& t) { warnings << t; };
    w.SetMessageBoxes(boxes);
    int shown = 0;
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
    Debitors().SetRecNo(2);
    const int debtor = Debitors().Value(QStringLiteral("CONTRACT_ID")).toInt();
    ASSERT_NE(debtor, Debitors().ValueAt(0, QStringLiteral("CONTRACT_ID")).toInt());
    int opContract = 0, reportContract = 0;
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
    EXPECT_EQ(w.CurrentContractId(), debtor);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

// The chooser without a main window: a book on the administrator's connection.
TEST_F(WindowTest, ChooserReturnsTheRowUnderTheCursorHoweverClosed)
{
    TClients clients(&db_->Db());
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        ui::TBookForm form;
        form.SetMode(false);
        form.SetWrapper(&clients);
        ASSERT_GE(clients.DataSet()->RecordCount(), 3);
        QString expected;
        TModalDriver driver([&](QWidget* modal) {
            if (modal != &form)
                return false;
            form.DBGrid1->setCurrentIndex(form.DBGrid1->model()->index(2, 0));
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

TEST_F(WindowTest, BookSearchFiltersAfterEveryKeystroke)
{
    TClients clients(&db_->Db());
    ui::TBookForm form;
    form.SetMode(false);
    form.SetWrapper(&clients);
    form.show();
    const int all = clients.DataSet()->RecordCount();
    form.FieldsCombo->setCurrentIndex(1); // the first column, the name
    const QString first = clients.DataSet()->ValueAt(0, QStringLiteral("CLIENT_NAME")).toString();
    Type(form.FieldValueEdit, first.left(1).toLower());
    const int one = clients.DataSet()->RecordCount();
    EXPECT_GE(one, 1);
    Type(form.FieldValueEdit, first.mid(1, 2));
    EXPECT_LE(clients.DataSet()->RecordCount(), one);
    for (int r = 0; r < clients.DataSet()->RecordCount(); ++r)
        EXPECT_TRUE(clients.DataSet()
                        ->ValueAt(r, QStringLiteral("CLIENT_NAME"))
                        .toString()
                        .toUpper()
                        .startsWith(first.left(3).toUpper()));
    form.FieldsCombo->setCurrentIndex(0); // "Нет"
    EXPECT_EQ(clients.DataSet()->RecordCount(), all);
    form.CloseBtn->click();
}

// Ctrl+Del asks first and names the row; the hints say in Russian what the keys do.
TEST_F(WindowTest, BookAsksBeforeDeletingAndItsHintsSayWhatTheKeysDo)
{
    TPlaces places(&db_->Db());
    ui::TBookForm form;
    form.SetMode(true);
    form.SetWrapper(&places);
    form.show();
    QStringList asked;
    bool answer = false;
    ui::TMessageBoxes boxes = ui::TMessageBoxes::Standard();
    boxes.YesNo = [&](QWidget*, const QString& text) {
        asked << text;
        return answer;
    };
    form.SetMessageBoxes(boxes);
    TDataSet* ds = places.DataSet();
    const int count = ds->RecordCount();
    ASSERT_GT(count, 1);
    form.DBGrid1->setCurrentIndex(form.DBGrid1->model()->index(1, 0));
    const QString name = ds->Text(QStringLiteral("PLACE_NAME"));
    ASSERT_FALSE(name.isEmpty());

    QTest::keyClick(form.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(asked, QStringList{QStringLiteral("Удалить запись «%1»?").arg(name)});
    EXPECT_EQ(ds->RecordCount(), count);
    EXPECT_FALSE(ds->UpdatesPending());
    answer = true;
    QTest::keyClick(form.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(ds->RecordCount(), count - 1);
    EXPECT_TRUE(ds->UpdatesPending());
    form.CancelBtnClick();
    EXPECT_EQ(ds->RecordCount(), count);

    const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{3,}"));
    const QStringList editor = form.Hints();
    EXPECT_TRUE(editor.contains(QStringLiteral("Ctrl+Del: удалить запись"))) << editor.join('|').toStdString();
    EXPECT_TRUE(editor.contains(QStringLiteral("Esc: применить и закрыть"))) << editor.join('|').toStdString();
    form.SetMode(false);
    const QStringList view = form.Hints();
    EXPECT_TRUE(view.contains(QStringLiteral("Enter, двойной щелчок: выбрать"))) << view.join('|').toStdString();
    for (const QString& h : editor + view)
        EXPECT_FALSE(QString(h)
                         .remove(QStringLiteral("Ctrl"))
                         .remove(QStringLiteral("Enter"))
                         .remove(QStringLiteral("Del"))
                         .remove(QStringLiteral("Esc"))
                         .remove(QStringLiteral("Ins"))
                         .contains(latinWord))
            << h.toStdString();
    form.CloseBtn->click();
}

// At the minimum width every caption of the book window shows whole.
TEST_F(WindowTest, BookCaptionsFitTheMinimumWidth)
{
    TClients clients(&db_->Db());
    ui::TBookForm form;
    form.SetMode(true);
    form.SetWrapper(&clients);
    form.show();
    form.resize(form.minimumWidth(), form.height());
    QApplication::processEvents();
    ASSERT_EQ(form.width(), 444);
    int checked = 0;
    for (QWidget* c : form.findChildren<QWidget*>()) {
        if (!c->isVisible() ||
            !(qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c) || qobject_cast<QComboBox*>(c)))
            continue;
        EXPECT_GE(c->width(), c->sizeHint().width())
            << c->metaObject()->className() << " " << c->property("text").toString().toStdString();
        ++checked;
    }
    EXPECT_GE(checked, 10);
    form.CloseBtn->click();
}

TEST_F(WindowTest, BookErrorKeepsChangesPending)
{
    TPlaces places(&db_->Db());
    TClients clients(&db_->Db());
    ui::TBookForm form;
    form.SetMode(true);
    form.SetWrapper(&clients);
    TDataSet* ds = clients.DataSet();
    const QString name = ds->Value(QStringLiteral("CLIENT_NAME")).toString();
    const QVariant address = ds->Value(QStringLiteral("CLIENT_ADDRESS"));
    ds->Append();
    ds->SetValue(QStringLiteral("CLIENT_NAME"), name);
    ds->SetValue(QStringLiteral("CLIENT_ADDRESS"), address);
    TErrorCapture errors;
    EXPECT_ANY_THROW(form.SaveBtnClick());
    EXPECT_TRUE(ds->UpdatesPending());
    form.CancelBtnClick();
    EXPECT_FALSE(ds->UpdatesPending());
}

TEST_F(WindowTest, SettingsApplyWritesAllThreeKeysAndRelogs)
{
    program_->Data().BeforeLogin();
    bool applied = false;
    bool second = false;
    ui::TSettingsForm form(program_->Data(), [&](bool s) {
        applied = true;
        second = s;
    });
    EXPECT_TRUE(form.Ver1Check->isChecked());
    EXPECT_EQ(form.Ver1dbnameEdit->text(), db_->Name());
    EXPECT_FALSE(form.Ver2dbnameEdit->isEnabled());
    form.Ver2Check->click();
    EXPECT_TRUE(form.Ver2dbnameEdit->isEnabled());
    EXPECT_FALSE(form.Ver1dbnameEdit->isEnabled());
    form.Ver1dbnameEdit->setText(QStringLiteral("host1:/data/one.fdb")); // edited while disabled
    form.Ver2dbnameEdit->setText(QStringLiteral("host2:/data/two.fdb"));
    form.Button2->click();
    EXPECT_TRUE(applied);
    EXPECT_TRUE(second);
    TIniFile ini(QDir(program_->AppDir()).filePath(QStringLiteral("db.ini")));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("VER"), QStringLiteral("ACTIVE"), 0), 2);
    EXPECT_EQ(ini.ReadString(QStringLiteral("DB"), QStringLiteral("PATH"), {}), QStringLiteral("host1:/data/one.fdb"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("DB2"), QStringLiteral("PATH"), {}), QStringLiteral("host2:/data/two.fdb"));
}

TEST_F(WindowTest, SettingsShowThePawnshopDetailsAndAMasterStoresThem)
{
    program_->Data().BeforeLogin();
    TDatabase& db = db_->Db();
    for (const bool master : {false, true}) {
        SCOPED_TRACE(master ? "master" : "agent");
        ui::TSettingsForm form(program_->Data(), [](bool) {});
        EXPECT_FALSE(form.DetailsGroup->isVisibleTo(&form));
        form.ShowDetails(&db, master);
        EXPECT_TRUE(form.DetailsGroup->isVisibleTo(&form));
        EXPECT_EQ(form.ShopNameEdit->isReadOnly(), !master);
        EXPECT_EQ(form.TicketPaperCombo->isEnabled(), master);
        EXPECT_EQ(form.TicketPaperCombo->currentIndex(), 0);
        EXPECT_EQ(form.TicketPaperCombo->currentText(), QStringLiteral("два экземпляра на листе A4"));
        form.ShopNameEdit->setText(QStringLiteral("Ломбард \"Надежный\""));
        form.TaxNumberEdit->setText(QStringLiteral("7701234567"));
        form.TicketPaperCombo->setCurrentIndex(1);
        form.Button2->click();
        const TPawnshopDetails stored = TPawnshopDetails::Load(db);
        EXPECT_EQ(stored.name, master ? QStringLiteral("Ломбард \"Надежный\"") : QString());
        EXPECT_EQ(stored.taxNumber, master ? QStringLiteral("7701234567") : QString());
        EXPECT_EQ(stored.ticketA5, master);
    }
    // Shown as stored the next time.
    ui::TSettingsForm again(program_->Data(), [](bool) {});
    again.ShowDetails(&db, true);
    EXPECT_EQ(again.TicketPaperCombo->currentText(), QStringLiteral("один экземпляр на листе A5"));
    TPawnshopDetails{}.Save(db);
}

// The ticket and the receipt the main window prints go on the paper the settings store: two
// copies on A4, or the client's alone on A5.
TEST_F(WindowTest, TicketAndReceiptGoOnThePaperOfTheSettings)
{
    ui::TViewContractsForm& w = Window();
    Type(w.Filter->NumFilterEdit, QStringLiteral("ПЕРЕПЛ"));
    ASSERT_EQ(w.CurrentContractId(), 990001);
    ASSERT_GT(w.CurrentOpId(), 0);
    struct Shown
    {
        QString title;
        bool a5 = false;
        bool landscape = false;
        int copies = 0;
    };
    std::vector<Shown> shown;
    TModalDriver driver([&](QWidget* modal) {
        auto* preview = qobject_cast<report::TReportPreviewForm*>(modal);
        if (!preview)
            return false;
        Shown s;
        s.title = preview->Report().title;
        s.a5 = preview->Report().a5;
        s.landscape = preview->Report().landscape;
        for (const report::TPreparedPage& page : preview->Report().pages)
            for (const report::TPreparedCell& cell : page.cells)
                s.copies += cell.text.startsWith(QStringLiteral("Экземпляр ")) ? 1 : 0;
        shown.push_back(s);
        preview->accept();
        return false;
    });
    for (const bool a5 : {false, true, false}) {
        SCOPED_TRACE(a5 ? "A5" : "A4");
        TPawnshopDetails d;
        d.name = QStringLiteral("Ломбард");
        d.ticketA5 = a5;
        d.Save(db_->Db());
        shown.clear();
        w.PrintTicketAct->trigger();
        w.PrintReceiptAct->trigger();
        ASSERT_EQ(shown.size(), 2u);
        for (const Shown& s : shown) {
            SCOPED_TRACE(s.title.toStdString());
            EXPECT_EQ(s.a5, a5);
            EXPECT_EQ(s.landscape, a5);
            EXPECT_EQ(s.copies, a5 ? 1 : 2);
        }
    }
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
    TPawnshopDetails{}.Save(db_->Db());
}

TEST_F(WindowTest, ReconnectRebuildsTheListsAndKeepsTheFilter)
{
    ui::TViewContractsForm& w = Window();
    TContracts* before = &Contracts();
    w.ReconnectAct->trigger();
    EXPECT_NE(w.VersionConfig()->Contracts(), nullptr);
    EXPECT_EQ(w.ContractsDS(), w.VersionConfig()->Contracts()->DataSet());
    EXPECT_TRUE(w.VersionConfig()->Contracts()->FilterPart.contains(QStringLiteral("CONTRACT_STATE")));
    EXPECT_TRUE(w.ContractsDS()->Active());
    EXPECT_NE(w.InfoFrame(), nullptr);
    (void)before;
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

} // namespace

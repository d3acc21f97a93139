// The agents' book as a master meets it, the administrator password's lifetime, the lock's
// answer to a wrong password, the help's Escape and the logins a local database accepts.

#include "UiFixture.h"

#include "data/Books.h"
#include "data/DataSetModel.h"
#include "ui/AppLock.h"
#include "ui/BookForm.h"
#include "ui/DBGrid.h"
#include "ui/GridEditors.h"
#include "ui/HelpForm.h"
#include "ui/LoginDialog.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

using namespace zalogar;
using namespace zalogar::test;

namespace {

const QString Password = QStringLiteral("Пароль!1");

// One embedded database serves the whole suite, while each test gets its own program and window.
// Stored changes therefore stay for later tests, and no test may count on data another one alters.
class AgentsAndLockTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        App();
        // The pointer is released into a static member so that TearDownTestSuite decides when the
        // database goes, instead of leaving it to static destruction after main.
        db_ = TTestDatabase::Embedded(QStringLiteral("agentsui")).release();
        master_ = db_->AddAgent(QStringLiteral("master"), 1, Password, QStringLiteral("Мастер"));
        agent_ = db_->AddAgent(QStringLiteral("agent"), 0, Password, QStringLiteral("Агент"));
        clerk_ = db_->AddAgent(QStringLiteral("clerk"), 0, Password, QStringLiteral("Кассир"));
    }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
    }
    void SetUp() override { program_ = std::make_unique<TProgram>(*db_); }
    void TearDown() override
    {
        // The window is null when a test never called Window(), as in the last one. Otherwise it
        // is closed and destroyed before the program that started it.
        if (w_)
            w_->close();
        w_.reset();
        program_.reset();
    }

    // Logs in as the master on the first call and returns the same window afterwards, so a test
    // can call it freely. The login is given in lower case, so each test that uses it also covers
    // case-insensitive names.
    ui::TViewContractsForm& Window()
    {
        if (!w_) {
            w_ = program_->StartShown(master_.toLower(), Password);
            // An ASSERT would not compile in a function that returns a value, so a refused login
            // is recorded here and the window is returned all the same.
            EXPECT_TRUE(w_->LoginAccepted()) << Errors().join(QLatin1Char('\n')).toStdString();
        }
        return *w_;
    }
    QStringList Errors() const { return program_->Errors.Texts; }

    // Opens the book through its menu action, as a user would, then picks among the window's book
    // forms the one bound to the agents' list. It returns null when none matches, so callers
    // assert before using it.
    ui::TBookForm* OpenAgents()
    {
        Window().AgentsBookAct->trigger();
        for (ui::TBookForm* b : Window().findChildren<ui::TBookForm*>(QString(), Qt::FindDirectChildrenOnly))
            if (b->Wrapper() == Window().Agents())
                return b;
        return nullptr;
    }
    static int ColumnOf(ui::TBookForm* book, const QString& field)
    {
        return book->DBGrid1->DataModel()->Columns().IndexOf(field);
    }
    // What the grid shows in a column, row by row.
    static QStringList Shown(ui::TBookForm* book, const QString& field)
    {
        // Reads through the view's model with the default display role, so masked and looked-up
        // values come out as the user sees them. ValueAt on the data set gives the stored value
        // instead.
        const QAbstractItemModel* m = book->DBGrid1->model();
        QStringList texts;
        for (int r = 0; r < m->rowCount(); ++r)
            texts << m->index(r, ColumnOf(book, field)).data().toString();
        return texts;
    }
    // Opens the editor of one cell and returns its widget. If the view has none for the cell, the
    // focused widget is returned, and callers cast and assert the type so that a wrong widget
    // fails there.
    static QWidget* EditCell(ui::TBookForm* book, int row, const QString& field)
    {
        ui::TDBGrid* g = book->DBGrid1;
        const QModelIndex index = g->model()->index(row, ColumnOf(book, field));
        g->setCurrentIndex(index);
        g->edit(index);
        return g->indexWidget(index) ? g->indexWidget(index) : QApplication::focusWidget();
    }

    static TTestDatabase* db_;
    static QString master_;
    static QString agent_;
    static QString clerk_; // the one the book test changes
    std::unique_ptr<TProgram> program_;
    std::unique_ptr<ui::TViewContractsForm> w_;
};

TTestDatabase* AgentsAndLockTest::db_ = nullptr;
QString AgentsAndLockTest::master_;
QString AgentsAndLockTest::agent_;
QString AgentsAndLockTest::clerk_;

TEST_F(AgentsAndLockTest, LoginInOtherLettersIsTheSameMaster)
{
    ui::TViewContractsForm& w = Window();
    // The login was typed in lower case, yet the title must show the name as AddAgent returned it.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Залогар (%1)").arg(master_));
    EXPECT_TRUE(w.IsMasterUser());
    EXPECT_TRUE(w.AgentsBookAct->isVisible());
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(AgentsAndLockTest, AgentsBookMasksPasswordsAndChoosesGroupsFromTheList)
{
    Window();
    ui::TBookForm* book = OpenAgents();
    ASSERT_NE(book, nullptr);
    TDataSet* ds = Window().Agents()->DataSet();
    ui::TDBGrid* g = book->DBGrid1;

    // The group: a list of the groups, nothing to type.
    ASSERT_TRUE(ds->Locate(QStringLiteral("AGENT_LOGIN"), clerk_));
    // RecNo counts from 1 and model rows from 0, so the third record is row 2.
    const int row = ds->RecNo() - 1;
    auto* combo = qobject_cast<QComboBox*>(EditCell(book, row, QStringLiteral("AG_GROUP")));
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("Агенты"), QStringLiteral("Мастера")}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Агенты"));
    combo->setCurrentIndex(1);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand to play that part.
    emit combo->activated(1);
    EXPECT_FALSE(g->Editing());
    // The choice was made in the AG_GROUP column by name, but what has to change is the key behind
    // it, GROUP_ID.
    EXPECT_EQ(ds->ValueAt(row, QStringLiteral("GROUP_ID")).toInt(), 1);

    // The password: typed masked, shown masked.
    auto* editor = qobject_cast<QLineEdit*>(EditCell(book, row, QStringLiteral("AGENT_PASSWORD")));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
    editor->setText(QStringLiteral("Новый1"));
    QAbstractItemDelegate* delegate = g->itemDelegateForColumn(ColumnOf(book, QStringLiteral("AGENT_PASSWORD")));
    ASSERT_NE(qobject_cast<ui::TPasswordDelegate*>(delegate), nullptr);
    // Setting the editor's text does not reach the data set by itself. These two signals repeat
    // what a finished edit sends, with the commit first because closing disposes of the editor.
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor);
    EXPECT_EQ(ds->ValueAt(row, QStringLiteral("AGENT_PASSWORD")).toString(), QStringLiteral("Новый1"));
    // The data set holds the real text while the grid shows one mask character for each typed one:
    // "Новый1" has six characters, so six are expected.
    EXPECT_EQ(Shown(book, QStringLiteral("AGENT_PASSWORD"))[row], QString(6, TDataSetModel::kPasswordCharacter));

    // Stored (a local database: the note is answered); the group names stay.
    TModalDriver ok([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return false;
        box->accept();
        return true;
    });
    // A message box runs its own event loop and this click does not return until it is answered,
    // so the driver above has to be in place beforehand.
    book->SaveBtn->click();
    ASSERT_FALSE(ds->UpdatesPending()) << Errors().join(QLatin1Char('\n')).toStdString();
    QStringList groups = Shown(book, QStringLiteral("AG_GROUP"));
    // This size check also guards the indexing by RecNo below, which would otherwise read past the
    // end if rows were missing.
    ASSERT_EQ(groups.size(), ds->RecordCount());
    EXPECT_FALSE(groups.contains(QString())) << groups.join(QLatin1Char(',')).toStdString();
    // The record is located again because its position from before the save need not hold
    // afterwards.
    ASSERT_TRUE(ds->Locate(QStringLiteral("AGENT_LOGIN"), clerk_));
    EXPECT_EQ(Shown(book, QStringLiteral("AG_GROUP"))[ds->RecNo() - 1], QStringLiteral("Мастера"));
    for (const QString& p : Shown(book, QStringLiteral("AGENT_PASSWORD")))
        EXPECT_FALSE(p.contains(QLatin1Char('*')) || p.contains(QStringLiteral("Новый"))) << p.toStdString();

    // A store that fails keeps the typed password pending, still masked.
    ds->Append();
    ds->SetValue(QStringLiteral("AGENT_NAME"), QStringLiteral("Двойник"));
    // The clerk's login in lower case is a duplicate only if letter case is ignored, so this tests
    // the comparison as well as the refusal.
    ds->SetValue(QStringLiteral("AGENT_LOGIN"), clerk_.toLower());
    ds->SetValue(QStringLiteral("AGENT_PASSWORD"), QStringLiteral("Секрет"));
    ds->SetValue(QStringLiteral("AG_GROUP"), QStringLiteral("Агенты"));
    book->SaveBtn->click();
    // A count of exactly one also shows that the earlier, successful save reported nothing, and it
    // makes the index 0 below valid.
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_TRUE(Errors()[0].contains(QStringLiteral("уже есть"))) << Errors()[0].toStdString();
    EXPECT_TRUE(ds->UpdatesPending());
    for (const QString& p : Shown(book, QStringLiteral("AGENT_PASSWORD")))
        EXPECT_FALSE(p.contains(QStringLiteral("Секрет"))) << p.toStdString();
    EXPECT_TRUE(Shown(book, QStringLiteral("AGENT_PASSWORD")).contains(QString(6, TDataSetModel::kPasswordCharacter)));
    // The rejected row is still pending, so it is dropped before the book is closed.
    book->CancelBtn->click();
    book->CloseBtn->click();
}

TEST_F(AgentsAndLockTest, AdministratorPasswordIsForgottenAtRelockReloginAndBookClose)
{
    ui::TViewContractsForm& w = Window();
    TAgents* agents = w.Agents();

    agents->SetAdminPassword(QStringLiteral("admin"));
    ui::TBookForm* book = OpenAgents();
    ASSERT_NE(book, nullptr);
    // Opening the book must leave the password in place; without this check, the later loss could
    // not be put down to closing it.
    EXPECT_TRUE(agents->HasAdminPassword());
    book->CloseBtn->click();
    EXPECT_FALSE(agents->HasAdminPassword()) << "the agents' book closed";

    agents->SetAdminPassword(QStringLiteral("admin"));
    w.LockAppAct->trigger();
    EXPECT_FALSE(agents->HasAdminPassword()) << "locked";
    // Unlocks directly, without the dialog, so that the relogin that follows starts from an
    // unlocked window.
    ASSERT_TRUE(w.AppLock()->TryUnlock(Password));

    agents->SetAdminPassword(QStringLiteral("admin"));
    {
        // The driver answers the login dialog opened inside Relogin, so it must exist before the
        // call; the block ends it right after.
        TLoginDriver again({{master_, Password}});
        w.Relogin();
    }
    EXPECT_FALSE(w.Terminated());
    EXPECT_FALSE(agents->HasAdminPassword()) << "relogin";
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(AgentsAndLockTest, AWrongUnlockPasswordSaysSoAndTheRightOneUnlocks)
{
    ui::TViewContractsForm& w = Window();
    ui::TAppLock* lock = w.AppLock();
    w.LockAppAct->trigger();
    ASSERT_TRUE(lock->Locked());
    // Whatever the window manager does with the window, its contents stay covered.
    auto* cover = w.findChild<QLabel*>(QStringLiteral("LockCover"));
    ASSERT_NE(cover, nullptr);
    // isVisibleTo asks whether the cover would show if the window did. Plain isVisible would be
    // false while the window itself is hidden.
    EXPECT_TRUE(cover->isVisibleTo(&w));
    EXPECT_EQ(cover->geometry(), w.rect());

    QStringList said;
    int unlockDialogs = 0;
    QString typed = QStringLiteral("неверный");
    // The driver captures by reference, so changing the typed text later changes its answer to the
    // next dialog. It returns false throughout because it has several dialogs to answer: two for
    // the password and one message.
    TModalDriver driver([&](QWidget* modal) {
        if (auto* d = qobject_cast<ui::TUnlockDialog*>(modal)) {
            ++unlockDialogs;
            d->PasswordEdit()->setText(typed);
            d->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            said << box->text();
            box->accept();
        }
        return false;
    });
    w.setWindowState(Qt::WindowNoState);
    // The question comes through the event loop after the window is restored, so the test has to
    // wait for it instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return said.size() == 1; }, kEventWaitMs));
    EXPECT_EQ(said, QStringList{QStringLiteral("Неверный пароль")});
    EXPECT_TRUE(lock->Locked());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isMinimized(); }, kEventWaitMs));

    typed = Password;
    w.setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lock->Locked(); }, kEventWaitMs));
    // One dialog per restore: the wrong password sends the window back to minimized and does not
    // bring up a second question on its own.
    EXPECT_EQ(unlockDialogs, 2);
    EXPECT_FALSE(cover->isVisibleTo(&w));
    EXPECT_EQ(said.size(), 1) << "nothing said for the right password";
}

TEST_F(AgentsAndLockTest, ALockedWindowTakesNoInputButAsksForThePassword)
{
    ui::TViewContractsForm& w = Window();
    // A shortcut that only counts how often it fires shows whether keys reach the window's
    // actions. It fires once before the lock, not at all during it, and again after it.
    QAction probe(QStringLiteral("probe"), &w);
    probe.setShortcut(QKeySequence(Qt::Key_F12));
    w.addAction(&probe);
    int fired = 0;
    QObject::connect(&probe, &QAction::triggered, [&] { ++fired; });
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    QTest::keyClick(w.ContractsGrid, Qt::Key_F12);
    ASSERT_EQ(fired, 1) << "the window takes keys before it is locked";

    w.LockAppAct->trigger();
    // The window manager showed the window again on its own: the keys and clicks still go
    // nowhere but to the question for the password.
    int asked = 0;
    TModalDriver driver([&](QWidget* modal) {
        if (auto* d = qobject_cast<ui::TUnlockDialog*>(modal)) {
            ++asked;
            // Rejecting the dialog leaves the window locked without trying a password, so the
            // check below sees the lock as the key and the click left it.
            d->reject();
        }
        return false;
    });
    QTest::keyClick(w.ContractsGrid, Qt::Key_F12);
    QTest::mouseClick(w.ContractsGrid->viewport(), Qt::LeftButton);
    // At least one question is required and not an exact number, since the key and the click may
    // each raise one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked >= 1; }, kEventWaitMs));
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(w.AppLock()->Locked());
    ASSERT_TRUE(w.AppLock()->TryUnlock(Password));
    QApplication::setActiveWindow(&w);
    QTest::keyClick(w.ContractsGrid, Qt::Key_F12);
    EXPECT_EQ(fired, 2) << "unlocked, the window takes keys again";
}

TEST_F(AgentsAndLockTest, ALockHidesTheOtherWindowsAndTheRightPasswordBringsThemBack)
{
    ui::TViewContractsForm& w = Window();
    ui::TBookForm* book = OpenAgents();
    ASSERT_NE(book, nullptr);
    w.helpAct->trigger();
    auto* help = w.findChild<ui::THelpForm*>();
    ASSERT_NE(help, nullptr);
    // The book is moved from where it opened, so a return to its default place would be noticed
    // when the geometry is compared after unlocking.
    book->move(book->pos() + QPoint(40, 30));
    const QRect bookPlace = book->geometry();
    const QRect helpPlace = help->geometry();
    // The main window is made active before locking because the test later expects the focus to
    // return to it and not to the book or the help.
    QApplication::setActiveWindow(&w);
    w.LockAppAct->trigger();
    ASSERT_TRUE(w.AppLock()->Locked());

    // Nothing but the covered main window is left to show anything.
    for (QWidget* t : QApplication::topLevelWidgets()) {
        if (t == &w)
            continue;
        EXPECT_FALSE(t->isVisible()) << t->metaObject()->className() << " " << t->windowTitle().toStdString();
    }
    // Whatever shows the book again, it is covered, takes no key and asks for the password.
    auto* bookCover = book->findChild<QLabel*>(QStringLiteral("LockCover"));
    ASSERT_NE(bookCover, nullptr);
    EXPECT_TRUE(bookCover->isVisibleTo(book));
    EXPECT_EQ(bookCover->geometry(), book->rect());
    int asked = 0;
    QString typed = QStringLiteral("неверный");
    TModalDriver driver([&](QWidget* modal) {
        if (auto* d = qobject_cast<ui::TUnlockDialog*>(modal)) {
            ++asked;
            d->PasswordEdit()->setText(typed);
            d->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            box->accept();
        }
        return false;
    });
    // The field may already hold text, so the later checks compare with this value: unchanged
    // while locked, and with "ivan" added once unlocked.
    const QString search = book->FieldValueEdit->text();
    QTest::keyClicks(book->FieldValueEdit, QStringLiteral("ivan"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked >= 1; }, kEventWaitMs));
    EXPECT_EQ(book->FieldValueEdit->text(), search);
    EXPECT_TRUE(w.AppLock()->Locked());
    EXPECT_FALSE(book->isVisible()) << "a wrong password";
    EXPECT_FALSE(help->isVisible()) << "a wrong password";

    typed = Password;
    // Only the main window is restored here; the book and the help have to come back as a result
    // of the unlocking.
    w.setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.AppLock()->Locked(); }, kEventWaitMs));
    EXPECT_TRUE(book->isVisible());
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(book->geometry(), bookPlace);
    EXPECT_FALSE(bookCover->isVisibleTo(book));
    EXPECT_EQ(help->geometry(), helpPlace);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; }, kEventWaitMs))
        << "the main window had the focus";
    EXPECT_EQ(book->Wrapper(), w.Agents()) << "the book is the same, still open on its list";
    book->activateWindow();
    QApplication::setActiveWindow(book);
    QTest::keyClicks(book->FieldValueEdit, QStringLiteral("ivan"));
    EXPECT_EQ(book->FieldValueEdit->text(), search + QStringLiteral("ivan"));
    book->CloseBtn->click();
    help->close();
}

TEST_F(AgentsAndLockTest, HelpClosesOnEscape)
{
    ui::TViewContractsForm& w = Window();
    w.helpAct->trigger();
    auto* help = w.findChild<ui::THelpForm*>();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(help->isVisible());
    help->activateWindow();
    QApplication::setActiveWindow(help);
    // The focus goes to the text browser inside the form, since that is where a reader's keys
    // arrive; Escape must close the form from there too.
    help->Browser()->setFocus();
    QTest::keyClick(help->Browser(), Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible());
}

TEST_F(AgentsAndLockTest, ALocalDatabaseLetsOnlyItsAgentsIn)
{
    // Three names that are too long cost no attempt; a stranger is told he is no agent here.
    const QString tooLong = QString(16, QChar(0x0436));
    TLoginDriver::Attempts attempts(3, {tooLong, QStringLiteral("x")});
    attempts.push_back({QStringLiteral("stranger"), QStringLiteral("x")});
    // The embedded engine checks no passwords, so a known agent gets in with any text. This fifth
    // attempt is the one that succeeds.
    attempts.push_back({agent_.toLower(), QStringLiteral("any")});
    // The window is kept in a local variable and not in w_, so it is gone before TearDown destroys
    // the program.
    auto w = program_->Start(attempts);
    ASSERT_TRUE(w->LoginAccepted()) << Errors().join(QLatin1Char('\n')).toStdString();
    const QStringList errors = Errors();
    // Three names that are too long and one stranger make four messages; the accepted login adds
    // none.
    ASSERT_EQ(errors.size(), 4) << errors.join(QLatin1Char('\n')).toStdString();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(errors[i].contains(QStringLiteral("слишком длинный"))) << errors[i].toStdString();
    EXPECT_TRUE(errors[3].contains(QStringLiteral("Пользователь \"STRANGER\" не является агентом этой базы данных")))
        << errors[3].toStdString();
    // The user must read the program's own explanation and not the engine's complaint about
    // missing rights.
    EXPECT_FALSE(errors[3].contains(QStringLiteral("permission"))) << errors[3].toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Залогар (%1)").arg(agent_));
    EXPECT_FALSE(w->IsMasterUser());
}

} // namespace

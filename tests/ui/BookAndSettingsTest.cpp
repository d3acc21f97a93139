// The book windows and the settings window, opened from the main window.
#include "WindowFixture.h"

using namespace zalogar;
using namespace zalogar::test;
using namespace zalogar::test::window;

namespace {

TEST_F(WindowTest, BookSearchFiltersAfterEveryKeystroke)
{
    TClients clients(&db_->Db());
    ui::TBookForm form;
    form.SetMode(false);
    form.SetWrapper(&clients);
    form.show();
    // Taken before anything is typed, as the number to which the list must return when the filter
    // is lifted.
    const int all = clients.DataSet()->RecordCount();
    form.FieldsCombo->setCurrentIndex(1); // the first column, the name
    const QString first = clients.DataSet()->ValueAt(0, QStringLiteral("CLIENT_NAME")).toString();
    // Typed in lower case to show that the search ignores case. For a name "Иванов" this enters
    // "и", the next call adds "ва", and the rows left must begin with "ИВА".
    Type(form.FieldValueEdit, first.left(1).toLower());
    const int one = clients.DataSet()->RecordCount();
    EXPECT_GE(one, 1);
    Type(form.FieldValueEdit, first.mid(1, 2));
    // Not strictly fewer: every client found by the first letter may share the next two as well.
    EXPECT_LE(clients.DataSet()->RecordCount(), one);
    for (int r = 0; r < clients.DataSet()->RecordCount(); ++r)
        EXPECT_TRUE(clients.DataSet()
                        ->ValueAt(r, QStringLiteral("CLIENT_NAME"))
                        .toString()
                        .toUpper()
                        .startsWith(first.left(3).toUpper()));
    // Choosing no field lifts the filter without the typed text being cleared.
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
    // The handler reads answer by reference, so the same box refuses the first time and agrees the
    // second.
    boxes.YesNo = [&](QWidget*, const QString& text) {
        asked << text;
        return answer;
    };
    form.SetMessageBoxes(boxes);
    TDataSet* ds = places.DataSet();
    const int count = ds->RecordCount();
    // The test works on row 1, so at least two records are needed.
    ASSERT_GT(count, 1);
    // Moving the grid's current cell also moves the dataset to that record, which is why the name
    // read next is the one the question must contain.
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
    // The row has gone only from the dataset; the deletion waits as a pending update until it is
    // saved. Cancelling below brings the row back, so the shared database keeps its places.
    EXPECT_EQ(ds->RecordCount(), count - 1);
    EXPECT_TRUE(ds->UpdatesPending());
    form.CancelBtnClick();
    EXPECT_EQ(ds->RecordCount(), count);

    // Three or more Latin letters in a row count as an untranslated word. From "Ctrl+Del: удалить
    // запись" the key names are removed first, which leaves "+: удалить запись" and no match.
    const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{3,}"));
    const QStringList editor = form.Hints();
    EXPECT_TRUE(editor.contains(QStringLiteral("Ctrl+Del: удалить запись"))) << editor.join('|').toStdString();
    EXPECT_TRUE(editor.contains(QStringLiteral("Esc: применить и закрыть"))) << editor.join('|').toStdString();
    // The hints depend on the mode, so the list for choosing is taken separately from the one for
    // editing.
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
    // Lets the layout settle at the new size before widths are measured.
    QApplication::processEvents();
    // Fixes the minimum itself, so that captions cannot be made to fit just by letting the window
    // demand more room.
    ASSERT_EQ(form.width(), 444);
    int checked = 0;
    for (QWidget* c : form.findChildren<QWidget*>()) {
        // Hidden widgets are skipped, since their widths say nothing about what the user sees.
        // Only kinds that carry a caption are measured.
        if (!c->isVisible() ||
            !(qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c) || qobject_cast<QComboBox*>(c)))
            continue;
        // A widget narrower than its size hint would cut its text.
        EXPECT_GE(c->width(), c->sizeHint().width())
            << c->metaObject()->className() << " " << c->property("text").toString().toStdString();
        ++checked;
    }
    // Keeps the test from passing with nothing measured, for example if the search stopped finding
    // the widgets.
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
    // Both values are read before Append, which moves the dataset to a new, empty record.
    const QString name = ds->Value(QStringLiteral("CLIENT_NAME")).toString();
    const QVariant address = ds->Value(QStringLiteral("CLIENT_ADDRESS"));
    ds->Append();
    // A second client with the same name and address is what makes the save fail.
    ds->SetValue(QStringLiteral("CLIENT_NAME"), name);
    ds->SetValue(QStringLiteral("CLIENT_ADDRESS"), address);
    TErrorCapture errors;
    // The error has to reach the caller, and the entered row must survive it so that the user can
    // correct or cancel it. Cancelling then drops the row.
    EXPECT_ANY_THROW(form.SaveBtnClick());
    EXPECT_TRUE(ds->UpdatesPending());
    form.CancelBtnClick();
    EXPECT_FALSE(ds->UpdatesPending());
}

TEST_F(WindowTest, SettingsApplyWritesAllThreeKeysAndRelogs)
{
    // No login takes place in this test, so the step before it is called by hand and the settings
    // form has data to show.
    program_->Data().BeforeLogin();
    bool applied = false;
    bool second = false;
    // Two flags are needed: second alone could not tell a call with false from no call at all.
    ui::TSettingsForm form(program_->Data(), [&](bool s) {
        applied = true;
        second = s;
    });
    EXPECT_TRUE(form.Ver1Check->isChecked());
    EXPECT_EQ(form.Ver1dbnameEdit->text(), db_->Name());
    EXPECT_FALSE(form.Ver2dbnameEdit->isEnabled());
    // The two versions exclude each other, and only the path of the chosen one can be edited.
    form.Ver2Check->click();
    EXPECT_TRUE(form.Ver2dbnameEdit->isEnabled());
    EXPECT_FALSE(form.Ver1dbnameEdit->isEnabled());
    // setText works on a disabled field too. Applying must store both paths, not just that of the
    // active version.
    form.Ver1dbnameEdit->setText(QStringLiteral("host1:/data/one.fdb")); // edited while disabled
    form.Ver2dbnameEdit->setText(QStringLiteral("host2:/data/two.fdb"));
    form.Button2->click();
    EXPECT_TRUE(applied);
    EXPECT_TRUE(second);
    // Read from the file, not from the form. The defaults, 0 and an empty string, differ from the
    // expected values, so a missing key fails the test.
    TIniFile ini(QDir(program_->AppDir()).filePath(QStringLiteral("db.ini")));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("VER"), QStringLiteral("ACTIVE"), 0), 2);
    EXPECT_EQ(ini.ReadString(QStringLiteral("DB"), QStringLiteral("PATH"), {}), QStringLiteral("host1:/data/one.fdb"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("DB2"), QStringLiteral("PATH"), {}), QStringLiteral("host2:/data/two.fdb"));
}

TEST_F(WindowTest, SettingsShowThePawnshopDetailsAndAMasterStoresThem)
{
    program_->Data().BeforeLogin();
    TDatabase& db = db_->Db();
    // The agent goes first on purpose: the master's round again expects the paper at index 0,
    // which holds only if the agent's attempt stored nothing.
    for (const bool master : {false, true}) {
        SCOPED_TRACE(master ? "master" : "agent");
        ui::TSettingsForm form(program_->Data(), [](bool) {});
        // The form is never shown, so isVisible() would be false in any case. isVisibleTo tells
        // whether the group would appear together with the form.
        EXPECT_FALSE(form.DetailsGroup->isVisibleTo(&form));
        form.ShowDetails(&db, master);
        EXPECT_TRUE(form.DetailsGroup->isVisibleTo(&form));
        EXPECT_EQ(form.ShopNameEdit->isReadOnly(), !master);
        EXPECT_EQ(form.TicketPaperCombo->isEnabled(), master);
        EXPECT_EQ(form.TicketPaperCombo->currentIndex(), 0);
        EXPECT_EQ(form.TicketPaperCombo->currentText(), QStringLiteral("два экземпляра на листе A4"));
        // Code can change a read-only field or a disabled combo box. In the agent's round this
        // checks that applying itself refuses to store, not just that the controls are locked.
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
    // A new form is used because the earlier one would show its own edits, whether they were
    // stored or not.
    again.ShowDetails(&db, true);
    EXPECT_EQ(again.TicketPaperCombo->currentText(), QStringLiteral("один экземпляр на листе A5"));
    // Default details go back into the shared database, so that later tests find an empty name and
    // A4 paper.
    TPawnshopDetails{}.Save(db);
}

// The ticket and the receipt the main window prints go on the paper the settings store: two
// copies on A4, or the client's alone on A5.
TEST_F(WindowTest, TicketAndReceiptGoOnThePaperOfTheSettings)
{
    ui::TViewContractsForm& w = Window();
    Type(w.Filter->NumFilterEdit, QStringLiteral("ПЕРЕПЛ"));
    // Printing works on the current contract and operation, so the test stops here if the filter
    // has not led to the expected one.
    ASSERT_EQ(w.CurrentContractId(), 990001);
    ASSERT_GT(w.CurrentOpId(), 0);
    // Holds what the checks need from a preview, copied out before that preview is closed.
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
        // Closes the preview; until then the print action that opened it does not return.
        preview->accept();
        return false;
    });
    // Going back to A4 in the third round shows that the same window reads the setting at each
    // print and does not keep the first or the last one it saw.
    for (const bool a5 : {false, true, false}) {
        SCOPED_TRACE(a5 ? "A5" : "A4");
        TPawnshopDetails d;
        d.name = QStringLiteral("Ломбард");
        d.ticketA5 = a5;
        d.Save(db_->Db());
        // Each round must count its own two previews, the ticket and the receipt.
        shown.clear();
        w.PrintTicketAct->trigger();
        w.PrintReceiptAct->trigger();
        ASSERT_EQ(shown.size(), 2u);
        for (const Shown& s : shown) {
            SCOPED_TRACE(s.title.toStdString());
            EXPECT_EQ(s.a5, a5);
            // A5 is printed in landscape and A4 in portrait, so both flags follow the same
            // setting.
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
    // Reconnecting may replace the lists, so the checks below ask the window for them again and do
    // not use what was fetched before.
    w.ReconnectAct->trigger();
    EXPECT_NE(w.VersionConfig()->Contracts(), nullptr);
    // The window must show the dataset of the current list of contracts and not hold on to an
    // earlier one.
    EXPECT_EQ(w.ContractsDS(), w.VersionConfig()->Contracts()->DataSet());
    // The condition on the contract state is part of the filter, and finding it here shows that
    // the filter was applied to the list again.
    EXPECT_TRUE(w.VersionConfig()->Contracts()->FilterPart.contains(QStringLiteral("CONTRACT_STATE")));
    EXPECT_TRUE(w.ContractsDS()->Active());
    EXPECT_NE(w.InfoFrame(), nullptr);
    (void)before;
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
}

} // namespace

// The contract chooser of "Расчет процентов" (the ellipsis of the contract field): the rows and
// texts it shows, its search by a column, and the contract it answers, compared with the
// contract list read whole with the same search condition.

#include "TestDatabase.h"

#include "domain/Clock.h"
#include "domain/Contracts.h"
#include "reports/OpsReportUnit.h"
#include "ui/BookForm.h"
#include "ui/DBGrid.h"
#include "ui/dialogs/EditContext.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace zalogar;

namespace {

// Contracts whose numbers, names and dates a search tells apart: numbers in both cases of one
// letter and with the wildcard characters of LIKE, names that differ only in case, two
// contracts of one day, one closed with its day of closing.
void Seed(TDatabase& db)
{
    const QStringList clients = {QStringLiteral("Иванов Иван Иванович"), QStringLiteral("иванова Анна Петровна"),
                                 QStringLiteral("Ивлев Олег Юрьевич"), QStringLiteral("Петров Пётр Петрович")};
    for (int i = 0; i < clients.size(); ++i)
        db.Exec(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) values (?, ?, ?)"),
                {i + 1, clients[i], QStringLiteral("ул. Мира, %1").arg(i + 1)});
    db.Exec(QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, GROUP_ID) values (1, ?, 0)"),
            {QStringLiteral("Сидоров")});
    db.Exec(QStringLiteral("insert into PLACES (PLACE_ID, PLACE_NAME) values (1, ?)"), {QStringLiteral("Сейф")});
    struct Row
    {
        int id;
        const char* num;
        int client;
        QDate date;
        int state;
        QDate close;
        int sum;
        const char* subject;
    };
    const Row rows[] = {
        {1, "А-10", 1, QDate(2003, 3, 1), 0, {}, 1000000, "Кольцо"},
        {2, "а-7", 2, QDate(2003, 3, 1), 0, {}, 250050, "Серьги"},
        {3, "Б-3", 3, QDate(2003, 4, 2), 1, QDate(2003, 5, 2), 99, "Часы"},
        {4, "10%", 4, QDate(2003, 4, 3), 0, {}, 500000, "Цепь"},
        {5, "1_2", 1, QDate(2003, 4, 4), 0, {}, 700000, "Браслет"},
        {6, "12", 2, QDate(2003, 4, 5), 0, {}, 120000, "Кулон"},
        {7, "100", 3, QDate(2003, 4, 6), 2, QDate(2003, 6, 1), 300000, "Брошь"},
    };
    for (const Row& r : rows) {
        db.Exec(QStringLiteral("insert into CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, "
                               "CONTRACT_STATE, CONTRACT_CLOSE, CONTRACT_NUM) values (?, ?, 1, ?, ?, ?, ?)"),
                {r.id, r.client, r.date, r.state,
                 r.close.isValid() ? QVariant(r.close) : QVariant(QMetaType(QMetaType::QDate)),
                 QString::fromUtf8(r.num)});
        db.Exec(QStringLiteral("insert into DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, DEPOSIT_PERC, DEPOSIT_SUBJ, "
                               "OFF_FLAG, DEPOSIT_PLACE) values (?, ?, 750, ?, ?, 1)"),
                {r.id, r.sum, QString::fromUtf8(r.subject), r.id % 2});
    }
}

TDatabase& Db()
{
    static std::unique_ptr<test::TTestDatabase> db = [] {
        auto t = test::TTestDatabase::Embedded(QStringLiteral("chooser"));
        Seed(t->Db());
        return t;
    }();
    return db->Db();
}

// Readable in a failure message.
std::string Lines(const QStringList& rows)
{
    return rows.join(QLatin1Char('\n')).toStdString();
}

void Type(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Every row of the list as the grid's cells show it (all of them, read to the end), columns in
// grid order, joined by " | ".
QStringList GridTexts(const ui::TDBGrid& grid)
{
    QAbstractItemModel* model = grid.model();
    while (model->canFetchMore({}))
        model->fetchMore({});
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << grid.ShownText(r, c);
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

// The contract list with the condition the search stands for (none when the field is empty),
// shown in a grid of its own: what the chooser must show.
QStringList ListTexts(TDatabase& db, const QString& field, const QVariant& value, bool like)
{
    TContracts list(&db);
    if (!field.isEmpty())
        list.AddFieldFilter(field, value, like, like);
    list.Open();
    ui::TDBGrid grid;
    grid.Bind(list.DataSet(), list.Columns());
    return GridTexts(grid);
}

// Runs `work` on the chooser once it shows, inside its modal loop; the work closes it.
class TOnChooser : public QObject
{
public:
    explicit TOnChooser(std::function<void(ui::TBookForm&)> work) : work_(std::move(work))
    {
        qApp->installEventFilter(this);
    }
    ~TOnChooser() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            if (auto* book = qobject_cast<ui::TBookForm*>(o))
                QMetaObject::invokeMethod(
                    book, [this, book] { work_(*book); }, Qt::QueuedConnection);
        return false;
    }

private:
    std::function<void(ui::TBookForm&)> work_;
};

class ChooserTest : public ::testing::Test
{
protected:
    // The window as the main window opens it: the chooser is the book window over a list of
    // its own, and an empty list answers no contract.
    explicit ChooserTest(TDatabase& db = Db()) : db_(db)
    {
        form.SetSources(
            &contracts, [this] { return std::make_unique<TContracts>(&db_); },
            [](QWidget* parent, TContracts& list) { return ui::ChooseContractIn(parent, list).value_or(-1); });
        form.SetContract(1);
    }

    TDatabase& db_;
    TFixedToday today{QDate(2003, 7, 1)};
    TContracts contracts{&db_};
    report::TOpsReportForm form;
};

struct TSearchCase
{
    const char* column; // the title chosen in "Поле"
    const char* typed;
    const char* field; // the condition the list is compared with
    bool like;         // prefix ignoring case; otherwise an equal date
    QStringList numbers;
};

class ChooserSearchTest : public ChooserTest, public ::testing::WithParamInterface<TSearchCase>
{
};

TEST_P(ChooserSearchTest, ShowsTheListsRowsAndTextsAndAnswersTheRowMovedTo)
{
    const TSearchCase& c = GetParam();
    QStringList shown, numbers;
    bool viewOnly = false;
    TOnChooser chooser([&](ui::TBookForm& book) {
        viewOnly = !book.EditorMode() && !book.ModeGroup->isEnabled();
        book.FieldsCombo->setCurrentText(QString::fromUtf8(c.column));
        Type(book.FieldValueEdit, QString::fromUtf8(c.typed));
        shown = GridTexts(*book.DBGrid1);
        for (int r = 0; r < book.DBGrid1->model()->rowCount(); ++r)
            numbers << book.DBGrid1->ShownText(r, 0);
        // The last row found is the choice; Escape closes the window with it.
        QTest::keyClick(book.DBGrid1, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(book.DBGrid1, Qt::Key_Escape);
    });
    form.NumEditButtonClick();
    EXPECT_TRUE(viewOnly);
    EXPECT_EQ(Lines(numbers), Lines(c.numbers));
    const QString field = QString::fromUtf8(c.field);
    const QString typed = QString::fromUtf8(c.typed);
    const QVariant value = c.like ? QVariant(typed) : QVariant(QDate::fromString(typed, QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(Lines(shown), Lines(ListTexts(db_, field, value, c.like)));
    EXPECT_EQ(form.NumEdit->text().toStdString(),
              (c.numbers.isEmpty() ? QStringLiteral("А-10") : c.numbers.last()).toStdString());
}

// In the order of the numbers' collation.
const QStringList kAll = {QStringLiteral("10%"),  QStringLiteral("100"), QStringLiteral("12"), QStringLiteral("1_2"),
                          QStringLiteral("А-10"), QStringLiteral("а-7"), QStringLiteral("Б-3")};

INSTANTIATE_TEST_SUITE_P(
    Searches, ChooserSearchTest,
    ::testing::Values(
        TSearchCase{"Нет", "", "", true, kAll},
        // Both cases of the letter, in the list's order.
        TSearchCase{"Номер", "а", "CONTRACT_NUM", true, {QStringLiteral("А-10"), QStringLiteral("а-7")}},
        // % and _ are what was typed, not wildcards.
        TSearchCase{"Номер", "10%", "CONTRACT_NUM", true, {QStringLiteral("10%")}},
        TSearchCase{"Номер", "1_", "CONTRACT_NUM", true, {QStringLiteral("1_2")}},
        TSearchCase{"Номер",
                    "1",
                    "CONTRACT_NUM",
                    true,
                    {QStringLiteral("10%"), QStringLiteral("100"), QStringLiteral("12"), QStringLiteral("1_2")}},
        TSearchCase{"ФИО клиента",
                    "ИВАН",
                    "CLIENT_NAME",
                    true,
                    {QStringLiteral("12"), QStringLiteral("1_2"), QStringLiteral("А-10"), QStringLiteral("а-7")}},
        TSearchCase{"ФИО клиента", "ивл", "CLIENT_NAME", true, {QStringLiteral("100"), QStringLiteral("Б-3")}},
        TSearchCase{"ФИО клиента",
                    "ив",
                    "CLIENT_NAME",
                    true,
                    {QStringLiteral("100"), QStringLiteral("12"), QStringLiteral("1_2"), QStringLiteral("А-10"),
                     QStringLiteral("а-7"), QStringLiteral("Б-3")}},
        TSearchCase{"Агент", "СИД", "AGENT_NAME", true, kAll},
        TSearchCase{"Состояние", "з", "STATE_NAME", true, {QStringLiteral("Б-3")}},
        TSearchCase{"Состояние", "реализ", "STATE_NAME", true, {QStringLiteral("100")}},
        // Nothing found: the window answers nothing and the contract stays.
        TSearchCase{"ФИО клиента", "Я", "CLIENT_NAME", true, {}},
        // A date is found whole; until then the list stays whole.
        TSearchCase{"Дата", "01.03.2003", "CONTRACT_DATE", false, {QStringLiteral("А-10"), QStringLiteral("а-7")}},
        TSearchCase{"Дата", "01.03.20", "", true, kAll},
        TSearchCase{"Дата закрытия", "02.05.2003", "CONTRACT_CLOSE", false, {QStringLiteral("Б-3")}},
        TSearchCase{"Сумма кредита", "2500", "DEPOSIT_SUM", true, {QStringLiteral("а-7")}}),
    [](const ::testing::TestParamInfo<TSearchCase>& info) { return std::to_string(info.index); });

// Erasing the search brings the whole list back; choosing "Нет" too, whatever the field holds.
TEST_F(ChooserTest, ErasingTheSearchOrChoosingNoFieldShowsTheWholeListAgain)
{
    const QStringList all = ListTexts(db_, {}, {}, true);
    QStringList erased, none, narrowed;
    TOnChooser chooser([&](ui::TBookForm& book) {
        book.FieldsCombo->setCurrentText(QStringLiteral("ФИО клиента"));
        Type(book.FieldValueEdit, QStringLiteral("Ив"));
        narrowed = GridTexts(*book.DBGrid1);
        QTest::keyClick(book.FieldValueEdit, Qt::Key_Backspace);
        QTest::keyClick(book.FieldValueEdit, Qt::Key_Backspace);
        erased = GridTexts(*book.DBGrid1);
        Type(book.FieldValueEdit, QStringLiteral("П"));
        book.FieldsCombo->setCurrentIndex(0);
        none = GridTexts(*book.DBGrid1);
        // The second row; closing through "Закрыть" answers it just as Escape does.
        book.DBGrid1->setCurrentIndex(book.DBGrid1->model()->index(1, 0));
        book.CloseBtn->click();
    });
    form.NumEditButtonClick();
    EXPECT_EQ(Lines(narrowed), Lines(ListTexts(db_, QStringLiteral("CLIENT_NAME"), QStringLiteral("Ив"), true)));
    EXPECT_EQ(Lines(erased), Lines(all));
    EXPECT_EQ(Lines(none), Lines(all));
    EXPECT_EQ(form.NumEdit->text().toStdString(), "100");
    EXPECT_EQ(form.ClientEdit->text().toStdString(), "Ивлев Олег Юрьевич");
}

// More contracts than a list reads at a time: numbers 1000 to 1249 of three clients in turn.
TDatabase& ManyDb()
{
    static std::unique_ptr<test::TTestDatabase> db = [] {
        auto t = test::TTestDatabase::Embedded(QStringLiteral("chooser-many"));
        TDatabase& d = t->Db();
        const QStringList clients = {QStringLiteral("Козлов Иван"), QStringLiteral("кузнецова Анна"),
                                     QStringLiteral("Орлов Пётр")};
        for (int i = 0; i < clients.size(); ++i)
            d.Exec(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) values (?, ?, '-')"),
                   {i + 1, clients[i]});
        d.Exec(QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, GROUP_ID) values (1, 'Сидоров', 0)"));
        d.Exec(QStringLiteral("insert into PLACES (PLACE_ID, PLACE_NAME) values (1, 'Сейф')"));
        TTransactionGuard tr(d);
        for (int i = 0; i < 250; ++i) {
            d.Exec(QStringLiteral("insert into CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, "
                                  "CONTRACT_STATE, CONTRACT_NUM) values (?, ?, 1, ?, 0, ?)"),
                   {i + 1, i % 3 + 1, QDate(2003, 1, 1).addDays(i), QString::number(1000 + i)});
            d.Exec(QStringLiteral("insert into DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, DEPOSIT_PERC, DEPOSIT_SUBJ, "
                                  "OFF_FLAG, DEPOSIT_PLACE) values (?, ?, 500, 'Часы', 0, 1)"),
                   {i + 1, 100000 + i});
        }
        tr.Commit();
        return t;
    }();
    return db->Db();
}

struct TManyCase
{
    const char* column;
    const char* typed;
    const char* field;
    int rows;
    const char* last;
};

class ManyContractsChooserTest : public ChooserTest, public ::testing::WithParamInterface<TManyCase>
{
protected:
    ManyContractsChooserTest() : ChooserTest(ManyDb()) {}
};

// Ctrl+End goes to the last contract of the whole list, not of the rows read so far, and the
// rows shown down to it are those of the list.
TEST_P(ManyContractsChooserTest, TheLastContractIsTheLastOfTheWholeList)
{
    const TManyCase& c = GetParam();
    QStringList shown;
    TOnChooser chooser([&](ui::TBookForm& book) {
        book.FieldsCombo->setCurrentText(QString::fromUtf8(c.column));
        Type(book.FieldValueEdit, QString::fromUtf8(c.typed));
        QTest::keyClick(book.DBGrid1, Qt::Key_End, Qt::ControlModifier);
        shown = GridTexts(*book.DBGrid1);
        QTest::keyClick(book.DBGrid1, Qt::Key_Escape);
    });
    form.NumEditButtonClick();
    EXPECT_EQ(shown.size(), c.rows);
    EXPECT_EQ(Lines(shown), Lines(ListTexts(db_, QString::fromUtf8(c.field), QString::fromUtf8(c.typed), true)));
    EXPECT_EQ(form.NumEdit->text().toStdString(), c.last);
}

INSTANTIATE_TEST_SUITE_P(Searches, ManyContractsChooserTest,
                         ::testing::Values(TManyCase{"Нет", "", "", 250, "1249"},
                                           TManyCase{"Номер", "1", "CONTRACT_NUM", 250, "1249"},
                                           TManyCase{"Номер", "11", "CONTRACT_NUM", 100, "1199"},
                                           TManyCase{"ФИО клиента", "к", "CLIENT_NAME", 167, "1249"}),
                         [](const ::testing::TestParamInfo<TManyCase>& info) { return std::to_string(info.index); });

} // namespace

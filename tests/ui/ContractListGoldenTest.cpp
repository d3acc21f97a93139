// The contract list of the main window, as the program opens it, through every field and state
// of the filter panel, the debtor mode and every title click, on a small demonstration database
// of both variants: the rows and the texts the grid shows against golden files
// (ZALOGAR_UPDATE_GOLDEN=1 rewrites them). Whatever changes how the list is read must keep them.
#include "WindowFixture.h"

#include "Golden.h"

#include <map>

using namespace zalogar;
using namespace zalogar::test;
using namespace zalogar::test::window;

namespace {

class ContractListGoldenTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        App();
        db_ = TTestDatabase::Embedded(QStringLiteral("golden")).release();
        TDemoSeedOptions o;
        o.contracts = 40;
        o.endDate = Today;
        o.years = 2;
        TDemoSeed::Run(db_->Db(), o);
        agent_ = db_->AddAgent(QStringLiteral("agent"), 0, LockPassword);
        AddEdges(QString(), 31);
        AddEdges(QStringLiteral("PENALTY_"), 30);
    }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
    }

    // The edges of the debtor selection in a variant's tables (prefix "" or "PENALTY_"), whose
    // debtors are those quiet for more than `quiet` days: operations none of which has a date,
    // an undated one beside an old one, the last operations on the cutoff day and the day before.
    static void AddEdges(const QString& prefix, int quiet)
    {
        TDatabase& d = db_->Db();
        const int client = d.Scalar(QStringLiteral("select max(CLIENT_ID) from CLIENTS")).toInt();
        const int agent = d.Scalar(QStringLiteral("select min(AGENT_ID) from AGENTS")).toInt();
        const int place = d.Scalar(QStringLiteral("select min(PLACE_ID) from PLACES")).toInt();
        const QDate cutoff = Today.addDays(-quiet);
        const std::vector<std::pair<QString, std::vector<QDate>>> edges = {
            {QStringLiteral("Б/Д"), {QDate()}},
            {QStringLiteral("Б/Д-40"), {QDate(), Today.addDays(-40)}},
            {QStringLiteral("СРОК"), {cutoff.addDays(-10), cutoff, cutoff}},
            {QStringLiteral("СРОК-1"), {cutoff.addDays(-1)}},
        };
        int id = 990001;
        for (const auto& [number, days] : edges) {
            d.Exec(QStringLiteral("insert into %1CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, "
                                  "CONTRACT_STATE, CONTRACT_NUM) values (?, ?, ?, ?, 0, ?)")
                       .arg(prefix),
                   {id, client, agent, Today.addDays(-90), number});
            d.Exec(QStringLiteral("insert into %1DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, DEPOSIT_PERC, DOLLAR_PRICE, "
                                  "SUBJECT_PRICE, DEPOSIT_SUBJ, OFF_FLAG, DEPOSIT_PLACE) values (?, 100000, 700, "
                                  "100, 200000, 'Кольцо', 0, ?)")
                       .arg(prefix),
                   {id, place});
            for (const QDate& day : days)
                d.Exec(QStringLiteral("insert into %1OPERATIONS (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, "
                                      "OP_PERC_SUM, OP_DATE) values (0, ?, ?, ?, 0, 100, ?)")
                           .arg(prefix),
                       {agent, id, client, day.isValid() ? QVariant(day) : QVariant(QMetaType(QMetaType::QDate))});
            ++id;
        }
    }

    void SetUp() override { today_ = std::make_unique<TFixedToday>(Today); }
    void TearDown() override
    {
        if (w_)
            w_->close();
        w_.reset();
        program_.reset();
        today_.reset();
    }

    ui::TViewContractsForm& Open(int variant)
    {
        program_ = std::make_unique<TProgram>(*db_, variant);
        w_ = program_->StartShown(agent_, LockPassword);
        EXPECT_TRUE(w_->LoginAccepted());
        w_->resize(1180, 760);
        QApplication::processEvents();
        return *w_;
    }

    ui::TDBGrid* Grid() const { return w_->ContractsGrid; }

    // Every row the grid's model gives (fetched to the end), as "text | text | ..." in the
    // grid's column order; rows of one key (the column the list is ordered by) follow each other
    // in any order from the engine, so they are listed by their texts.
    std::vector<std::pair<QString, QString>> Rows(const QString& keyField) const
    {
        TDataSetModel* m = Grid()->DataModel();
        if (!m)
            return {};
        while (m->canFetchMore(QModelIndex()))
            m->fetchMore(QModelIndex());
        int key = -1;
        int columns = 0;
        for (; const TColumn* c = Grid()->ColumnAt(columns); ++columns) {
            if (c->FieldName == keyField)
                key = columns;
        }
        std::vector<std::pair<QString, QString>> rows;
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int v = 0; v < columns; ++v)
                cells << Grid()->ShownText(r, v);
            // Ordered by a field the grid does not show (the id): no two rows tie.
            rows.emplace_back(key < 0 ? QString::number(r) : cells.value(key), cells.join(QStringLiteral(" | ")));
        }
        for (size_t i = 0; i < rows.size();) {
            size_t j = i;
            while (j < rows.size() && rows[j].first == rows[i].first)
                ++j;
            std::sort(rows.begin() + static_cast<std::ptrdiff_t>(i), rows.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
        return rows;
    }

    // The titles and the rows of the grid.
    QString Table(const QString& keyField = QStringLiteral("CONTRACT_NUM")) const
    {
        QStringList lines;
        QStringList titles;
        for (int v = 0; const TColumn* c = Grid()->ColumnAt(v); ++v)
            titles << c->Title;
        lines << titles.join(QStringLiteral(" | "));
        for (const auto& row : Rows(keyField))
            lines << row.second;
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }

    // A section of the golden text: what was done, then the grid.
    void Record(const QString& what, const QString& table)
    {
        text_ += QStringLiteral("## ") + what + QLatin1Char('\n') + table;
    }

    // The contract numbers in the order the grid shows them after a click on each title;
    // numbers of rows that tie on the clicked column stand in braces.
    void RecordOrders(const QString& what)
    {
        const int numberColumn = Grid()->VisualFields().indexOf(QStringLiteral("CONTRACT_NUM"));
        ASSERT_GE(numberColumn, 0);
        text_ += QStringLiteral("## ") + what + QLatin1Char('\n');
        const int count = Grid()->DataModel()->columnCount();
        for (int logical = 0; logical < count; ++logical) {
            const TColumn column = Grid()->DataModel()->Column(logical);
            emit Grid()->horizontalHeader()->sectionClicked(logical);
            QStringList numbers;
            const auto rows = Rows(column.FieldName);
            for (size_t i = 0; i < rows.size();) {
                size_t j = i;
                QStringList tie;
                while (j < rows.size() && rows[j].first == rows[i].first)
                    tie << rows[j++].second.split(QStringLiteral(" | ")).value(numberColumn);
                numbers << (tie.size() > 1 ? QLatin1Char('{') + tie.join(QLatin1Char(' ')) + QLatin1Char('}')
                                           : tie.front());
                i = j;
            }
            text_ += column.Title + QStringLiteral(": ") + numbers.join(QLatin1Char(' ')) + QLatin1Char('\n');
        }
    }

    void Click(QButtonGroup* group, int id) { group->button(id)->click(); }
    void Backspace(QWidget* edit) { QTest::keyClick(edit, Qt::Key_Backspace); }

    // Types `text` into a text filter key by key, recording the list after each key, then
    // erases it with Backspace key by key: each step gives the list it gave on the way in, the
    // last one the list it started from.
    void TypeAndErase(const QString& field, QLineEdit* edit, const QString& text)
    {
        const QString start = Table();
        QStringList seen{start};
        for (qsizetype i = 0; i < text.size(); ++i) {
            Type(edit, text.mid(i, 1));
            seen << Table();
            Record(QStringLiteral("%1 «%2»").arg(field, text.left(i + 1)), seen.back());
        }
        for (qsizetype i = text.size(); i > 0; --i) {
            Backspace(edit);
            EXPECT_EQ(edit->text(), text.left(i - 1));
            EXPECT_EQ(Table().toStdString(), seen[i - 1].toStdString())
                << field.toStdString() << " erased to " << i - 1;
        }
    }

    // packet: the contract list read that many rows at a time instead of its own number, so that
    // the small fixture spans many packets.
    void Run(int variant, int packet = 0)
    {
        ui::TViewContractsForm& w = Open(variant);
        ui::TFilterPanel& f = *w.Filter;
        ASSERT_EQ(w.VersionFlag(), variant == 2);
        if (packet > 0) {
            w.ContractsDS()->SetPacketRecords(packet);
            w.ApplyFilter();
            ASSERT_FALSE(w.ContractsDS()->AllFetched());
        }
        const QString opened = Table();
        Record(QStringLiteral("открыто после входа"), opened);

        TypeAndErase(QStringLiteral("номер"), f.NumFilterEdit, QStringLiteral("11"));
        // A client, a number and a date of the list: those of the contract in its middle.
        TDataSet* ds = w.ContractsDS();
        ASSERT_GT(ds->RecordCount(), 2);
        const QString client = ds->ValueAt(ds->RecordCount() / 2, QStringLiteral("CLIENT_NAME")).toString();
        const QString initial = client.left(1);
        const QString number = ds->ValueAt(ds->RecordCount() / 2, QStringLiteral("CONTRACT_NUM")).toString().left(1);
        const QDate day = ds->ValueAt(ds->RecordCount() / 2, QStringLiteral("CONTRACT_DATE")).toDate();
        ASSERT_TRUE(day.isValid());

        TypeAndErase(QStringLiteral("клиент"), f.FIOFilterEdit, client.left(2));
        TypeAndErase(QStringLiteral("агент"), f.AgentFilterEdit, QStringLiteral("П"));

        // A date counts once the last digit completes it; one digit erased, it counts no more.
        f.DateFilterEdit->setFocus();
        f.DateFilterEdit->setCursorPosition(0);
        const QString digits = day.toString(QStringLiteral("ddMMyyyy"));
        for (qsizetype i = 0; i + 1 < digits.size(); ++i) {
            Type(f.DateFilterEdit, digits.mid(i, 1));
            EXPECT_EQ(Table().toStdString(), opened.toStdString()) << "date typed to " << i + 1;
        }
        Type(f.DateFilterEdit, digits.right(1));
        ASSERT_EQ(f.DateFilterEdit->Date(), day);
        Record(QStringLiteral("дата ") + day.toString(QStringLiteral("dd.MM.yyyy")), Table());
        Backspace(f.DateFilterEdit);
        EXPECT_FALSE(f.DateFilterEdit->Date().isValid());
        EXPECT_EQ(Table().toStdString(), opened.toStdString()) << "date erased by a digit";
        f.DateFilterEdit->SetDate(QDate());

        const QString states[] = {QStringLiteral("Все"), QStringLiteral("Открытые"), QStringLiteral("Закрытые"),
                                  QStringLiteral("Реализованные"), QStringLiteral("Должники")};
        std::map<int, QString> byState;
        for (int id : {0, 2, 3, 4, 1}) {
            Click(f.ContFilterButtons, id);
            byState[id] = Table(id == ui::TFilterPanel::kDebtors ? DebtorOrderField() : QStringLiteral("CONTRACT_NUM"));
            if (id == 1)
                EXPECT_EQ(byState[id].toStdString(), opened.toStdString()) << "back to the open contracts";
            else
                Record(QStringLiteral("состояние «%1»").arg(states[id]), byState[id]);
        }

        // The debtor list takes no filter; the contract list gets it on the way back.
        Click(f.ContFilterButtons, ui::TFilterPanel::kDebtors);
        Type(f.FIOFilterEdit, initial);
        EXPECT_EQ(Table(DebtorOrderField()).toStdString(), byState[4].toStdString()) << "debtors with a client typed";
        Click(f.ContFilterButtons, ui::TFilterPanel::kAll);
        Record(QStringLiteral("из должников в «Все» с клиентом «%1»").arg(initial), Table());
        Backspace(f.FIOFilterEdit);
        EXPECT_EQ(Table().toStdString(), byState[0].toStdString()) << "client erased";

        for (int id : {0, 1}) {
            Click(f.OffFilterButtons, id);
            Record(QStringLiteral("«Все», тип «%1»").arg(id == 0 ? QStringLiteral("О") : QStringLiteral("Н")), Table());
        }
        Click(f.OffFilterButtons, 2);
        EXPECT_EQ(Table().toStdString(), byState[0].toStdString()) << "type «Все»";

        // "Включить фильтр" off: the open contracts of one client give way to every contract;
        // a number typed then applies the whole panel again.
        Click(f.ContFilterButtons, 1);
        Type(f.FIOFilterEdit, initial);
        const QString ofClient = Table();
        f.FilterCheck->click();
        ASSERT_FALSE(f.On());
        EXPECT_EQ(Table().toStdString(), byState[0].toStdString()) << "filter off";
        Type(f.NumFilterEdit, number);
        Record(QStringLiteral("фильтр выключен, «Открытые», клиент «%1», номер «%2»").arg(initial, number), Table());
        Backspace(f.NumFilterEdit);
        f.FilterCheck->click();
        ASSERT_TRUE(f.On());
        EXPECT_EQ(Table().toStdString(), ofClient.toStdString()) << "filter on again";
        Backspace(f.FIOFilterEdit);
        EXPECT_EQ(Table().toStdString(), opened.toStdString()) << "client erased";

        Click(f.ContFilterButtons, 0);
        RecordOrders(QStringLiteral("«Все», по щелчку на заголовке"));
        Click(f.ContFilterButtons, ui::TFilterPanel::kDebtors);
        RecordOrders(QStringLiteral("«Должники», по щелчку на заголовке"));
        Click(f.ContFilterButtons, 1);

        EXPECT_TRUE(program_->Errors.Texts.isEmpty()) << program_->Errors.Texts.join(QLatin1Char('\n')).toStdString();
        ExpectGolden(QStringLiteral(ZALOGAR_GOLDEN_DIR), QStringLiteral("contracts%1.txt").arg(variant), text_);
    }

    // The debtor list is ordered by the contract's id.
    static QString DebtorOrderField() { return QStringLiteral("CONTRACT_ID"); }

    static inline TTestDatabase* db_ = nullptr;
    static inline QString agent_;
    std::unique_ptr<TFixedToday> today_;
    std::unique_ptr<TProgram> program_;
    std::unique_ptr<ui::TViewContractsForm> w_;
    QString text_;
};

TEST_F(ContractListGoldenTest, FirstVariantListsMatchTheirGoldenFile)
{
    Run(1);
}

TEST_F(ContractListGoldenTest, SecondVariantListsMatchTheirGoldenFile)
{
    Run(2);
}

TEST_F(ContractListGoldenTest, ReadInPacketsOfSevenRowsTheListsMatchTheSameGoldenFiles)
{
    Run(1, 7);
    text_.clear();
    TearDown();
    SetUp();
    Run(2, 7);
}

} // namespace

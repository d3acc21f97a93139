/*
 * Supplies the report tests with a seeded database and a way to compare a prepared report with a
 * stored text. The seeding function writes contracts, payments and listings with amounts in whole
 * hundredths, and the accessor keeps one seeded database for the run. For a comparison, the report
 * is first turned into plain text, row by row and page by page, and that text is then checked
 * against a golden file or, on request, written to it. A change to the seeded rows or the text
 * format can therefore call for new golden files.
 */
#include "ReportFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace zalogar::test {

void SeedReportDb(TDatabase& db)
{
    db.Exec(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) values (1, ?, ?)"),
            {QStringLiteral("Иванов Иван Иванович"), QStringLiteral("ул. Ленина, 1")});
    db.Exec(QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, GROUP_ID) values (1, ?, 0)"),
            {QStringLiteral("Петров")});
    // Two arguments choose the tables: prefix the contract table, and a valid penalty
    // PENALTY_DEPOSITS instead of DEPOSITS. They must agree, so "PENALTY_" goes with a rate and an
    // empty prefix with QVariant().
    auto contract = [&](const QString& prefix, int id, const QString& num, int sum, int perc, const QVariant& subject,
                        const QVariant& penalty) {
        db.Exec(QStringLiteral("insert into %1CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, "
                               "CONTRACT_STATE, CONTRACT_NUM) values (?, 1, 1, ?, 0, ?)")
                    .arg(prefix),
                {id, QDate(2003, 3, 1), num});
        if (penalty.isValid())
            db.Exec(QStringLiteral("insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, DEPOSIT_PERC, "
                                   "DEPOSIT_SUBJ, OFF_FLAG, PENALTY_PERC) values (?, ?, ?, ?, 0, ?)"),
                    {id, sum, perc, subject, penalty});
        else
            db.Exec(QStringLiteral("insert into DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, DEPOSIT_PERC, DEPOSIT_SUBJ, "
                                   "OFF_FLAG) values (?, ?, ?, ?, 0)"),
                    {id, sum, perc, subject});
    };
    contract(QString(), 101, QStringLiteral("А-101"), 1000000, 750, QStringLiteral("Кольцо золотое"), QVariant());
    contract(QString(), 102, QStringLiteral("А-102"), 1000000, 1050,
             QStringLiteral("Часы наручные мужские в корпусе из золота 585 пробы с кожаным ремешком, "
                            "заводная головка с сапфиром, в футляре и с паспортом изделия"),
             QVariant());
    // 155 is 1,55 % a day.
    contract(QStringLiteral("PENALTY_"), 201, QStringLiteral("Ш-201"), 100000, 1000, QStringLiteral("Телевизор"), 155);

    const QString op = QStringLiteral("insert into OPERATIONS (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, "
                                      "OP_PERC_SUM, OP_DATE) values (?, 1, ?, 1, ?, ?, ?)");
    // Both payments fall on one day and the higher OP_ID goes in first, so the order of insertion
    // differs from the order of ids.
    db.Exec(op, {21, 102, 100000, 0, QDate(2003, 3, 10)});
    db.Exec(op, {20, 102, 0, 20000, QDate(2003, 3, 10)});
    db.Exec(QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, "
                           "OP_PERC_SUM, OP_PENALTY_SUM, OP_DATE) values (30, 1, 201, 1, 0, 2000, 500, ?)"),
            {QDate(2003, 3, 31)});

    const QString listing = QStringLiteral(
        "insert into TOSALE (CONTRACT_ID, AGENT_ID, TOSALE_SUM, TOSALE_INFO) values (?, 1, ?, ?)");
    db.Exec(listing, {101, 150000, QStringLiteral("Торг уместен")});
    db.Exec(listing, {102, 123456, QStringLiteral("Комплект полный")});
    db.Exec(listing, {201, 70000, QVariant()});
}

TDatabase& TReportDb::Db()
{
    static std::unique_ptr<TTestDatabase> db = [] {
        auto t = TTestDatabase::Embedded(QStringLiteral("reports"));
        SeedReportDb(t->Db());
        return t;
    }();
    return db->Db();
}

QString GoldenText(const report::TPreparedReport& report)
{
    QString out;
    for (size_t p = 0; p < report.pages.size(); ++p) {
        const report::TPreparedPage& page = report.pages[p];
        out += QStringLiteral("--- page %1\n").arg(p + 1);
        // RowTexts groups the cells by column copy and top edge; the same grouping finds the
        // cells of each row for the look.
        std::vector<const report::TPreparedCell*> cells;
        // Pointers into page.cells, valid because the report is not changed here.
        for (const report::TPreparedCell& c : page.cells)
            cells.push_back(&c);
        auto key = [](const report::TPreparedCell* c) { return std::pair{c->column, qRound(c->rect.top() * 10)}; };
        // Sorts by column, then top edge, then left edge; cells equal in all three keep their page
        // order.
        std::stable_sort(cells.begin(), cells.end(), [&](auto* a, auto* b) {
            return key(a) != key(b) ? key(a) < key(b) : a->rect.left() < b->rect.left();
        });
        const QStringList rows = page.RowTexts();
        size_t i = 0;
        for (const QString& row : rows) {
            // False once the cells are used up, so a row text without cells gets no mark. The
            // fallback key below is then never compared.
            bool allFilled = i < cells.size();
            const auto k = i < cells.size() ? key(cells[i]) : std::pair{0, 0};
            // Takes all cells of one row and moves on. This works only while RowTexts returns one
            // text per group in the same order; otherwise the marks would slip to other rows. One
            // cell without a background is enough to leave the mark out.
            while (i < cells.size() && key(cells[i]) == k) {
                allFilled = allFilled && cells[i]->background.isValid();
                ++i;
            }
            out += row;
            if (allFilled)
                out += QStringLiteral("  [silver]");
            out += QLatin1Char('\n');
        }
    }
    return out;
}

// A failed ASSERT leaves only this function, and the calling test goes on.
void ExpectGolden(const report::TPreparedReport& report, const QString& name)
{
    const QString path = QDir(QStringLiteral(ZALOGAR_GOLDEN_DIR)).filePath(name + QStringLiteral(".txt"));
    const QString actual = GoldenText(report);
    // An unset or non-numeric variable reads as 0 and leads to the comparison.
    if (qEnvironmentVariableIntValue("ZALOGAR_UPDATE_GOLDEN") == 1) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write(actual.toUtf8());
        // Nothing is compared in this mode, so look through the changed files before keeping them.
        return;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no golden file " << path.toStdString();
    const QString expected = QString::fromUtf8(f.readAll());
    // Compared as UTF-8 std::string, which the test framework can print readably when they differ.
    EXPECT_EQ(expected.toStdString(), actual.toStdString()) << "golden file " << path.toStdString();
}

} // namespace zalogar::test

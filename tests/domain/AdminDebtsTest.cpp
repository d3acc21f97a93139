// zalogar2-admin debts on a small database: one line per contract of the chosen variant, with
// the debts the program's own lists compute.

#include "DomainFixture.h"

#include <QProcess>

namespace zalogar::test {
namespace {

// Runs the real command line tool as a separate process and compares its output with figures
// computed in this process from the same database file.
class AdminDebtsTest : public DomainTest
{
protected:
    struct TRun
    {
        // Stays -1 for a run that crashed, which matches none of the codes expected below.
        int code = -1;
        QStringList lines;
        QString err;
    };

    TRun Admin(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral(ZALOGAR_ADMIN_EXE), args);
        // Ends the child's standard input, so a tool that tried to read from it would get end of
        // file instead of waiting.
        p.closeWriteChannel();
        p.waitForFinished(120000);
        TRun r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        // The piece after the last line break is empty and is dropped; otherwise the list would
        // have one entry more than there are contracts.
        r.lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // The lines the command must print, from GetDebt of the variant's contract list.
    static QStringList Expected(TContracts& list, const QList<int>& ids, const QDate& date, bool penalty)
    {
        QStringList lines;
        // The order of the ids is the order of the lines, so the caller must pass them ascending.
        // The test collects them as the contracts are created, and the ids grow with each one.
        for (int id : ids) {
            const TwoSums d = list.GetDebt(date, id);
            QString line = QStringLiteral("%1\t%2\t%3").arg(id).arg(d.Base()).arg(d.Perc());
            // The penalty is a fourth column that the first variant's lines do not have.
            if (penalty)
                line += QStringLiteral("\t%1").arg(d.Penalty());
            lines << line;
        }
        return lines;
    }
};

// The order of the steps matters: the contracts are written and the expected lines computed while
// this process is connected, then it disconnects, and only then is the tool started on the file.
TEST_F(AdminDebtsTest, PrintsTheDebtsOfEveryContractOfTheVariantSortedById)
{
    TContracts first(db_);
    TPenaltyContracts second(db_);
    QList<int> firstIds;
    QList<int> secondIds;

    // First variant: no operations; the 77 688 of the first boundary; two operations of one day
    // and one before the contract; an increase; a contract closed after a payment in full; one
    // dated after the day asked (the loan alone); an operation after the day asked.
    firstIds << AddContract(first, QStringLiteral("F1"), QDate(2003, 3, 1), 1000000, 750);
    const int boundary = AddContract(first, QStringLiteral("F2"), QDate(2003, 2, 28), 1000000, 750);
    firstIds << boundary;
    const int sameDay = AddContract(first, QStringLiteral("F3"), QDate(2003, 3, 1), 500000, 1000);
    firstIds << sameDay;
    // Dated nine days before the contract itself.
    AddOp(sameDay, QDate(2003, 2, 20), 100000, 0);
    // The last two arguments are the part that goes to the loan and the part that goes to
    // interest. This payment is interest only, and the next one of the same day has both.
    AddOp(sameDay, QDate(2003, 3, 10), 0, 10000);
    AddOp(sameDay, QDate(2003, 3, 10), 100000, 6667);
    const int grown = AddContract(first, QStringLiteral("F4"), QDate(2003, 3, 5), 300000, 650);
    firstIds << grown;
    // A negative sum raises the loan, here from 300 000 to 450 000.
    AddOp(grown, QDate(2003, 3, 15), -150000, 0);
    const int closed = AddContract(first, QStringLiteral("F5"), QDate(2003, 3, 1), 100000, 750);
    firstIds << closed;
    // The interest to pay is asked from the list before the operation is stored, so the payment
    // clears the debt exactly. It is 20 days at 250, counting the first day: 5 000.
    AddOp(closed, QDate(2003, 3, 20), 100000, first.GetDebt(QDate(2003, 3, 20), closed).Perc());
    first.CloseContract(closed, QDate(2003, 3, 20));
    firstIds << AddContract(first, QStringLiteral("F6"), QDate(2003, 5, 1), 200000, 750);
    const int later = AddContract(first, QStringLiteral("F7"), QDate(2003, 1, 1), 400000, 500);
    firstIds << later;
    AddOp(later, QDate(2003, 2, 1), 0, 20000);
    AddOp(later, QDate(2003, 4, 20), 400000, 0);

    // An operation without a date beside a dated one; two operations on the day asked.
    auto undatedOp = [&](const QString& table, int id) {
        db_->Exec(QStringLiteral("insert into %1OPERATIONS (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, "
                                 "OP_PERC_SUM, OP_DATE) select 0, ?, CONTRACT_ID, CLIENT_ID, 50000, 1000, null "
                                 "from %1CONTRACTS where CONTRACT_ID = ?")
                      .arg(table),
                  {agentId_, id});
    };
    const int undated = AddContract(first, QStringLiteral("F8"), QDate(2003, 2, 1), 600000, 750);
    firstIds << undated;
    undatedOp(QString(), undated);
    AddOp(undated, QDate(2003, 3, 1), 0, 5000);
    const int onTheDay = AddContract(first, QStringLiteral("F9"), QDate(2003, 2, 10), 700000, 750);
    firstIds << onTheDay;
    // Dated on the very day asked about, which shows whether the tool and the lists draw the line
    // at the same place.
    AddOp(onTheDay, QDate(2003, 4, 2), 0, 20000);
    AddOp(onTheDay, QDate(2003, 4, 2), 100000, 0);

    // Second variant: the penalty running from 31.03; paid off; half the loan repaid.
    secondIds << AddContract(second, QStringLiteral("P1"), QDate(2003, 3, 1), 1000000, 750);
    const int paidOff = AddContract(second, QStringLiteral("P2"), QDate(2003, 2, 1), 1000000, 750);
    secondIds << paidOff;
    AddOp(paidOff, QDate(2003, 3, 10), 0, 0, true, 30000);
    const int halved = AddContract(second, QStringLiteral("P3"), QDate(2003, 3, 1), 800000, 500,
                                   QStringLiteral("Иванов Иван"), 0, 25);
    secondIds << halved;
    AddOp(halved, QDate(2003, 3, 15), 400000, 10000, true, 0);
    const int undatedSecond = AddContract(second, QStringLiteral("P4"), QDate(2003, 2, 1), 600000, 750);
    secondIds << undatedSecond;
    undatedOp(QStringLiteral("PENALTY_"), undatedSecond);
    AddOp(undatedSecond, QDate(2003, 3, 1), 0, 5000, true, 0);
    const int onTheDaySecond = AddContract(second, QStringLiteral("P5"), QDate(2003, 2, 10), 700000, 750);
    secondIds << onTheDaySecond;
    AddOp(onTheDaySecond, QDate(2003, 4, 2), 0, 20000, true, 3000);
    AddOp(onTheDaySecond, QDate(2003, 4, 2), 100000, 0, true, 0);

    // Counting the first day, a contract of 01.03 is in its 33rd day: 30 days of the first period
    // and three of the next.
    const QDate date(2003, 4, 2);
    const QStringList expectedFirst = Expected(first, firstIds, date, false);
    const QStringList expectedSecond = Expected(second, secondIds, date, true);
    const QStringList expectedEarly = Expected(second, secondIds, QDate(2000, 1, 1), true);
    // The figures the lists give are the known ones where they are known.
    EXPECT_EQ(expectedFirst[0], QStringLiteral("%1\t1000000\t83062").arg(firstIds[0]));
    // Thirty days at 2 500 give 75 000, which joins the base, so a further day costs 1 075 000 x
    // 7,5 % / 30 = 2 687,5 and the 31st day comes to 77 688. F1 above is two days further on: 75
    // 000 + 3 x 2 687,5, shown as 83 062.
    EXPECT_EQ(first.GetDebt(QDate(2003, 3, 30), boundary), TwoSums(1000000, 77688));
    // In the second variant the interest stays at the 75 000 of the first 30 days. The penalty
    // adds 5 000 a day for 31.03, 01.04 and 02.04, which makes 15 000.
    EXPECT_EQ(expectedSecond[0], QStringLiteral("%1\t1000000\t75000\t15000").arg(secondIds[0]));
    // Index 4 is F5, paid in full and closed, so both its loan and its interest are zero.
    EXPECT_TRUE(expectedFirst[4].endsWith(QStringLiteral("\t0\t0"))) << expectedFirst[4].toStdString();

    // The tool opens the file itself: embedded, it needs it for itself.
    const QString path = t_->Name();
    // From here on the lists cannot be asked any more; all they had to supply was computed above.
    db_->Disconnect();
    const QString day = date.toString(QStringLiteral("dd.MM.yyyy"));

    const TRun one = Admin({QStringLiteral("debts"), path, QStringLiteral("--date"), day});
    // A failed run ends the test here with the tool's own message, rather than with a long
    // difference between lists.
    ASSERT_EQ(one.code, 0) << one.err.toStdString();
    EXPECT_EQ(one.lines, expectedFirst);
    // Naming variant 1 must give the same lines as naming none, so the first variant is the
    // default.
    const TRun oneExplicit = Admin({QStringLiteral("debts"), path, QStringLiteral("--date"), day,
                                    QStringLiteral("--variant"), QStringLiteral("1")});
    EXPECT_EQ(oneExplicit.lines, expectedFirst);

    const TRun two = Admin({QStringLiteral("debts"), path, QStringLiteral("--date"), day, QStringLiteral("--variant"),
                            QStringLiteral("2")});
    ASSERT_EQ(two.code, 0) << two.err.toStdString();
    EXPECT_EQ(two.lines, expectedSecond);

    // Before every contract: each owes its loan and nothing else.
    const TRun early = Admin({QStringLiteral("debts"), path, QStringLiteral("--date"), QStringLiteral("01.01.2000"),
                              QStringLiteral("--variant"), QStringLiteral("2")});
    ASSERT_EQ(early.code, 0) << early.err.toStdString();
    EXPECT_EQ(early.lines, expectedEarly);
    // The literal figures guard against the list and the tool making the same mistake, as the
    // comparison above would not notice it.
    EXPECT_EQ(early.lines.mid(0, 3), (QStringList{QStringLiteral("%1\t1000000\t0\t0").arg(secondIds[0]),
                                                  QStringLiteral("%1\t1000000\t0\t0").arg(secondIds[1]),
                                                  QStringLiteral("%1\t800000\t0\t0").arg(secondIds[2])}));

    struct BadCase
    {
        const char* name;
        QStringList args;
        // The cases expect 2 for arguments that are missing or malformed and 1 for a file that
        // cannot be opened.
        int code;
        // A piece of text the error output must contain, so that the user sees which argument or
        // file was refused.
        QString mentions;
    };
    const BadCase bad[] = {
        {"no date", {QStringLiteral("debts"), path}, 2, QStringLiteral("--date")},
        {"bad date",
         {QStringLiteral("debts"), path, QStringLiteral("--date"), QStringLiteral("2003-04-02")},
         2,
         QStringLiteral("2003-04-02")},
        {"bad variant",
         {QStringLiteral("debts"), path, QStringLiteral("--date"), day, QStringLiteral("--variant"),
          QStringLiteral("3")},
         2,
         QStringLiteral("3")},
        {"no such file",
         {QStringLiteral("debts"), path + QStringLiteral(".absent"), QStringLiteral("--date"), day},
         1,
         QStringLiteral(".absent")},
    };
    for (const BadCase& c : bad) {
        const TRun r = Admin(c.args);
        EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.err.toStdString();
        // A failed run prints nothing on standard output, so a script reading it cannot take part
        // of an error for a debt.
        EXPECT_TRUE(r.lines.isEmpty()) << c.name;
        EXPECT_TRUE(r.err.contains(c.mentions)) << c.name << ": " << r.err.toStdString();
    }
}

} // namespace
} // namespace zalogar::test

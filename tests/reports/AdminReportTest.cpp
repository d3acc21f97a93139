// zalogar2-admin report: both reports to PDF from a database file, without a display, through
// the program's templates; the printed text read back from the PDF.

#include "PeriodPercFixture.h"
#include "ReportFixture.h"

#include "data/PawnshopDetails.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace zalogar::test {
namespace {

struct TRun
{
    // Stays -1 unless the program ended normally, so a crash cannot pass for the exit code 0 of a
    // success.
    int code = -1;
    QString out;
    QString err;
};

// Starts the program directly, without a shell, so paths and Cyrillic arguments need no quoting by
// the caller. QProcess collects both output streams while it waits, up to two minutes, so a long
// output does not block the child. The texts are decoded as UTF-8, which the Russian expectations
// depend on.
TRun RunProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // Closes the child's standard input, so a program that tries to read it meets the end of input
    // instead of waiting.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// ZALOGAR_ADMIN_EXE comes from the build and must be a string literal, as QStringLiteral takes
// nothing else.
TRun Admin(const QStringList& args)
{
    return RunProgram(QStringLiteral(ZALOGAR_ADMIN_EXE), args);
}

// A test asks Pdf() for a file name, lets Admin() run the tool on the seeded database, and then
// matches what Text() reads from the PDF. The tool is a separate process and sees only the file at
// path_, so whatever a test changes in the database must be stored and the connection closed
// before the tool starts.
class AdminReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pdftotext_ = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // A fatal failure here makes gtest skip the test body but still call TearDown, which is
        // why TearDown touches only files_ and not t_, still null at this point.
        ASSERT_FALSE(pdftotext_.isEmpty()) << "pdftotext (poppler-utils) is needed to read the PDFs back";
        t_ = TTestDatabase::Embedded(QStringLiteral("admin-report"));
        // The sums, names and row counts expected in the case tables come from this seed, so a
        // change to it has to be carried into them.
        SeedReportDb(t_->Db());
        // The tool opens the file itself.
        t_->Db().Disconnect();
        path_ = t_->Name();
    }

    void TearDown() override
    {
        // A name may be on the list without a file, as after a run that was expected to fail; the
        // result of remove() is therefore ignored.
        for (const QString& f : files_)
            QFile::remove(f);
    }

    // Puts the name on the list before the tool runs, so the file is removed even when an
    // assertion ends the test early. Nothing is created here: the faults test relies on the path
    // staying absent.
    QString Pdf(const QString& name)
    {
        files_ << UniqueTempPath(name, QStringLiteral(".pdf"));
        return files_.last();
    }

    // The PDF's text in reading order, blanks squeezed.
    QString Text(const QString& pdf)
    {
        // The -layout switch keeps the cells of a table row on one line and the last dash sends
        // the text to standard output. simplified() then turns every run of blanks and line breaks
        // into one space, so expected rows are written with single spaces, as in "01.03.2003
        // 10000,00 0,00".
        const TRun r = RunProgram(pdftotext_, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // EXPECT is needed because ASSERT cannot be used in a function that returns a value. After
        // a failure the caller goes on with whatever text there was.
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return r.out.simplified();
    }

    std::unique_ptr<TTestDatabase> t_;
    QString path_;
    QString pdftotext_;
    // Paths handed out by Pdf() in this test, kept for TearDown.
    QStringList files_;
};

TEST_F(AdminReportTest, InterestCalculationOfEachVariant)
{
    struct Case
    {
        const char* name;
        QStringList args;
        // Expected in the tool's standard output; printed and absent are looked for in the text of
        // the PDF.
        QString pages;
        QStringList printed;
        QStringList absent;
    };
    // The first two cases differ only in --ops-only, so 1045,62 being printed in one and absent in
    // the other is the effect of that switch. In the third the sums belong together: 90,50 and
    // 25,00 make 115,50.
    const Case cases[] = {
        {"first variant, a period of three days",
         {QStringLiteral("--contract"), QStringLiteral("101"), QStringLiteral("--from"), QStringLiteral("10.04.2003"),
          QStringLiteral("--to"), QStringLiteral("12.04.2003")},
         QStringLiteral("(1 стр.)"),
         {QStringLiteral("Расчет процентов с 10.04.2003 по 12.04.2003"), QStringLiteral("Договор № А-101"),
          QStringLiteral("Процентная ставка: 7,5%"), QStringLiteral("01.03.2003"), QStringLiteral("1045,62"),
          QStringLiteral("12.04.2003"), QStringLiteral("1099,38")},
         {}},
        {"operations only: the opening row alone",
         {QStringLiteral("--contract"), QStringLiteral("101"), QStringLiteral("--from"), QStringLiteral("10.04.2003"),
          QStringLiteral("--to"), QStringLiteral("12.04.2003"), QStringLiteral("--ops-only")},
         QStringLiteral("(1 стр.)"),
         {QStringLiteral("01.03.2003 10000,00 0,00")},
         {QStringLiteral("1045,62"), QStringLiteral("10.04.2003 10000")}},
        {"second variant: interest with penalty",
         {QStringLiteral("--contract"), QStringLiteral("201"), QStringLiteral("--variant"), QStringLiteral("2"),
          QStringLiteral("--from"), QStringLiteral("31.03.2003"), QStringLiteral("--to"), QStringLiteral("31.03.2003")},
         QStringLiteral("(1 стр.)"),
         {QStringLiteral("Договор № Ш-201"), QStringLiteral("115,50"), QStringLiteral("25,00"),
          QStringLiteral("90,50")},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new name for each case, so a PDF left by the case before cannot satisfy this one.
        const QString pdf = Pdf(QStringLiteral("percRep"));
        const TRun r = Admin(QStringList{QStringLiteral("report"), QStringLiteral("percRep"), path_} + c.args +
                             QStringList{QStringLiteral("--pdf"), pdf});
        // Without a successful run there is no PDF to read, so the test ends here and the trace
        // names the case. The checks on the text below are EXPECTs and report every missing piece.
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.pages)) << r.out.toStdString();
        const QString text = Text(pdf);
        for (const QString& s : c.printed)
            EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\nin: " << text.toStdString();
        for (const QString& s : c.absent)
            EXPECT_FALSE(text.contains(s)) << s.toStdString();
    }
}

TEST_F(AdminReportTest, PledgesForSale)
{
    // This report takes no contract and no period. The three prices looked for below, 1500,00,
    // 1234,56 and 700,00, agree with the count of three that the tool prints.
    const QString pdf = Pdf(QStringLiteral("debitorsRep"));
    const TRun r = Admin(
        {QStringLiteral("report"), QStringLiteral("debitorsRep"), path_, QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("выставлено залогов: 3"))) << r.out.toStdString();
    const QString text = Text(pdf);
    for (const QString& s :
         {QStringLiteral("Наименование Цена Примечание"), QStringLiteral("Кольцо золотое 1500,00 Торг уместен"),
          QStringLiteral("1234,56"), QStringLiteral("700,00")})
        EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\nin: " << text.toStdString();
}

TEST_F(AdminReportTest, PledgeTicketOfEachVariantAndPaper)
{
    struct Case
    {
        const char* name;
        bool storedA5; // the paper the program's settings hold
        QStringList args;
        QStringList printed;
        // How many times the ticket's title stands in the PDF, that is, how many tickets were
        // printed.
        int copies;
    };
    // Three of the four cases print the same contract and differ only in paper, so they share
    // these arguments and texts.
    const QStringList first = {QStringLiteral("--contract"), QStringLiteral("101")};
    const QStringList firstPrinted = {QStringLiteral("ЗАЛОГОВЫЙ БИЛЕТ № А-101 от 01.03.2003"),
                                      QStringLiteral("(Десять тысяч у.е. 00 коп.)"), QStringLiteral("7,50 % в месяц")};
    // The cases pair the stored paper with the switch. With nothing on the command line the
    // setting decides: two copies on A4, one on A5. A switch wins over it: --a5 gives one copy
    // although A4 is stored, and --a4 gives two although A5 is stored.
    const Case cases[] = {
        {"first variant, two copies on A4", false, first,
         firstPrinted + QStringList{QStringLiteral("Экземпляр ломбарда")}, 2},
        {"second variant, one copy on A5",
         false,
         {QStringLiteral("--contract"), QStringLiteral("201"), QStringLiteral("--variant"), QStringLiteral("2"),
          QStringLiteral("--a5")},
         {QStringLiteral("ЗАЛОГОВЫЙ БИЛЕТ № Ш-201 от 01.03.2003"), QStringLiteral("1,55 % от суммы займа в день"),
          QStringLiteral("Экземпляр клиента")},
         1},
        {"A5 in the settings", true, first, firstPrinted + QStringList{QStringLiteral("Экземпляр клиента")}, 1},
        {"A5 in the settings, --a4", true, first + QStringList{QStringLiteral("--a4")},
         firstPrinted + QStringList{QStringLiteral("Экземпляр ломбарда")}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp closed the connection for the tool's sake, so it is opened just to store the paper
        // and closed again before the run.
        t_->Db().Connect();
        // Starts from default details in every case, so the stored settings differ only in the
        // paper. The save cannot be skipped when the flag is false: the file keeps what an earlier
        // case wrote.
        TPawnshopDetails details;
        details.ticketA5 = c.storedA5;
        details.Save(t_->Db());
        t_->Db().Disconnect();
        const QString pdf = Pdf(QStringLiteral("ticket"));
        const TRun r = Admin(QStringList{QStringLiteral("report"), QStringLiteral("ticket"), path_} + c.args +
                             QStringList{QStringLiteral("--pdf"), pdf});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QString text = Text(pdf);
        for (const QString& s : c.printed)
            EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\nin: " << text.toStdString();
        EXPECT_EQ(text.count(QStringLiteral("ЗАЛОГОВЫЙ БИЛЕТ")), c.copies);
    }
    // A contract that does not exist gives code 1 and a message with its number.
    const TRun missing = Admin({QStringLiteral("report"), QStringLiteral("ticket"), path_, QStringLiteral("--contract"),
                                QStringLiteral("999"), QStringLiteral("--pdf"), Pdf(QStringLiteral("ticket"))});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("Договор 999 не найден"))) << missing.err.toStdString();
    // The two paper switches contradict each other, so the tool has to refuse them, not let one
    // win. Only a nonzero code is asked for here.
    const TRun both = Admin({QStringLiteral("report"), QStringLiteral("ticket"), path_, QStringLiteral("--contract"),
                             QStringLiteral("101"), QStringLiteral("--a4"), QStringLiteral("--a5"),
                             QStringLiteral("--pdf"), Pdf(QStringLiteral("ticket"))});
    EXPECT_NE(both.code, 0);
    EXPECT_TRUE(both.err.contains(QStringLiteral("--a4 и --a5 вместе"))) << both.err.toStdString();
}

TEST_F(AdminReportTest, PeriodListsStorageAndLog)
{
    struct Case
    {
        const char* name;
        // The report's name comes first and its options follow; the loop below puts the database
        // path between them.
        QStringList args;
        // The template's name with the page and row counts, as the tool prints them. The template
        // is not always named after the report: closed uses closed2Rep and contractsSums uses
        // ContractsSumsRep2.
        QString summary;
        QStringList printed;
        QStringList absent;
    };
    const QStringList march = {QStringLiteral("--from"), QStringLiteral("01.03.2003"), QStringLiteral("--to"),
                               QStringLiteral("31.03.2003")};
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    // In the first case the two loans add up to the total: 10000,00 and 9000,00 make 19000,00.
    // With --off the tool takes the Off template, which has no Н-Сумма column. A list without rows
    // is no fault: it still gives one page with its heading and exit code 0. The storage list gets
    // no period, and the log, limited to TOSALE, must not show DEPOSITS.
    const Case cases[] = {
        {"concluded contracts",
         QStringList{QStringLiteral("opened")} + march,
         QStringLiteral("openedRep (1 стр., строк: 2)"),
         {QStringLiteral("Заключенные договоры за период с 01.03.2003 по 31.03.2003"),
          QStringLiteral("101 01.03.2003 Иванов Иван Иванович Кольцо золотое Открытый 10000,00 0,00"),
          QStringLiteral("9000,00"), QStringLiteral("19000,00 0,00")},
         {QStringLiteral("Ш-201")}},
        {"second variant with O",
         QStringList{QStringLiteral("opened")} + march +
             QStringList{QStringLiteral("--variant"), QStringLiteral("2"), QStringLiteral("--off")},
         QStringLiteral("openedOffRep (1 стр., строк: 1)"),
         {QStringLiteral("Ш-201 01.03.2003 Иванов Иван Иванович Телевизор Открытый 1000,00")},
         {QStringLiteral("Н-Сумма")}},
        {"sums in contracts",
         QStringList{QStringLiteral("contractsSums")} + march,
         QStringLiteral("ContractsSumsRep2 (1 стр., строк: 2)"),
         {QStringLiteral("Суммы в договорах")},
         {}},
        {"nothing closed",
         QStringList{QStringLiteral("closed")} + march,
         QStringLiteral("closed2Rep (1 стр., строк: 0)"),
         {QStringLiteral("Закрытые договоры за период с 01.03.2003 по 31.03.2003")},
         {}},
        {"nothing sold",
         QStringList{QStringLiteral("saled")} + march + QStringList{QStringLiteral("--off")},
         QStringLiteral("saledOffRep (1 стр., строк: 0)"),
         {QStringLiteral("Реализованные договоры")},
         {}},
        {"storage of the second variant",
         {QStringLiteral("storage"), QStringLiteral("--variant"), QStringLiteral("2")},
         QStringLiteral("PenaltyStorageRep (1 стр., строк: 1)"),
         {QStringLiteral("Складская ведомость"), QStringLiteral("Ш-201 01.03.2003 Телевизор")},
         {QStringLiteral("А-101")}},
        // The fixture's own writes are in the log of today, made by the administrator.
        {"change log of today",
         {QStringLiteral("log"), QStringLiteral("--from"), today, QStringLiteral("--to"), today,
          QStringLiteral("--table"), QStringLiteral("TOSALE"), QStringLiteral("--types"), QStringLiteral("1")},
         QStringLiteral("logRep (1 стр., строк: 3)"),
         {QStringLiteral("Операции с базой данных"), QStringLiteral("SYSDBA")},
         {QStringLiteral("DEPOSITS")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = Pdf(QStringLiteral("list"));
        // front() and mid(1) split the arguments around the path, because the tool expects the
        // report's name, then the database, then the options.
        const TRun r = Admin(QStringList{QStringLiteral("report"), c.args.front(), path_} + c.args.mid(1) +
                             QStringList{QStringLiteral("--pdf"), pdf});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.summary)) << r.out.toStdString();
        const QString text = Text(pdf);
        for (const QString& s : c.printed)
            EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\nin: " << text.toStdString();
        for (const QString& s : c.absent)
            EXPECT_FALSE(text.contains(s)) << s.toStdString();
    }
}

TEST_F(AdminReportTest, GeneralSummaryOfEachVariantFullAndShort)
{
    struct Case
    {
        const char* name;
        QStringList args;
        // A piece of the tool's output, not necessarily the whole line; the last case checks only
        // the number of contracts.
        QString out;
        QStringList printed;
        QStringList absent;
    };
    // The totals follow from the rows: 10000,00 and 9000,00 make 19000,00, and 0,00 and 200,00
    // make 200,00. With --off the middle sum disappears, so "19000,00 0,00 200,00" becomes
    // "19000,00 200,00"; with --short the rows of single contracts go and the total stays.
    const Case cases[] = {
        {"first variant, every column",
         {},
         QStringLiteral("generalRep за период с 01.03.2003 по 31.03.2003 (1 стр., договоров: 2)"),
         {QStringLiteral("Общий отчет за период с 01.03.2003 по 31.03.2003"), QStringLiteral("Н-Сумма"),
          QStringLiteral("101 10000,00 0,00 0,00"), QStringLiteral("102 9000,00 0,00 200,00"),
          QStringLiteral("Итого 19000,00 0,00 200,00")},
         {}},
        {"first variant, О only and short",
         {QStringLiteral("--off"), QStringLiteral("--short")},
         QStringLiteral("generalOffShortRep"),
         {QStringLiteral("Итого 19000,00 200,00")},
         {QStringLiteral("Н-Сумма"), QStringLiteral("101 10000,00")}},
        {"second variant: the number, penalty with the interest",
         {QStringLiteral("--variant"), QStringLiteral("2")},
         QStringLiteral("договоров: 1"),
         {QStringLiteral("Ш-201 1000,00 0,00 25,00")},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = Pdf(QStringLiteral("general"));
        // The period is the same for every case and is added here, so the table holds only the
        // switches that differ.
        const TRun r = Admin(QStringList{QStringLiteral("report"), QStringLiteral("general"), path_,
                                         QStringLiteral("--from"), QStringLiteral("01.03.2003"), QStringLiteral("--to"),
                                         QStringLiteral("31.03.2003")} +
                             c.args + QStringList{QStringLiteral("--pdf"), pdf});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.out)) << r.out.toStdString();
        const QString text = Text(pdf);
        for (const QString& s : c.printed)
            EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\nin: " << text.toStdString();
        for (const QString& s : c.absent)
            EXPECT_FALSE(text.contains(s)) << s.toStdString();
    }
}

TEST_F(AdminReportTest, FaultsAreReportedAndWriteNoFile)
{
    struct Case
    {
        const char* name;
        QStringList args;
        // Code 2 stands for arguments the tool does not accept, code 1 for accepted arguments
        // whose contract or database could not be read.
        int code;
        // Must appear in the error output, so that the message points at the option, value or file
        // at fault.
        QString mentions;
    };
    // One name serves all the cases and must stay without a file throughout; a file written by one
    // case would also fail the cases after it.
    const QString pdf = Pdf(QStringLiteral("none"));
    // Carries --pdf too, so cases built with it have a complete tail. Those without a period pass
    // --pdf themselves, which leaves the missing or unsuitable option as the only fault.
    const QStringList period = {QStringLiteral("--from"),     QStringLiteral("01.03.2003"), QStringLiteral("--to"),
                                QStringLiteral("31.03.2003"), QStringLiteral("--pdf"),      pdf};
    const QString percRep = QStringLiteral("percRep");
    const QString report = QStringLiteral("report");
    const QString contract = QStringLiteral("--contract");
    // --contract takes the key 101, not the printed number А-101. The option --from is named for
    // two opposite reasons: it is missing in percRep and general, and not accepted in storage. In
    // "1,4" the second type is out of range, and one bad item is enough to refuse the list.
    const Case cases[] = {
        // A second-variant contract is no contract of the first variant's tables.
        {"contract of the other variant", QStringList{report, percRep, path_, contract, QStringLiteral("201")} + period,
         1, QStringLiteral("Не удалось прочитать информацию из базы данных")},
        {"no such contract", QStringList{report, percRep, path_, contract, QStringLiteral("999")} + period, 1,
         QStringLiteral("Не удалось прочитать информацию из базы данных")},
        {"contract not a number", QStringList{report, percRep, path_, contract, QStringLiteral("А-101")} + period, 2,
         QStringLiteral("А-101")},
        {"no period",
         {report, percRep, path_, contract, QStringLiteral("101"), QStringLiteral("--pdf"), pdf},
         2,
         QStringLiteral("--from")},
        {"option of the other report",
         {report, QStringLiteral("debitorsRep"), path_, contract, QStringLiteral("101"), QStringLiteral("--pdf"), pdf},
         2,
         QStringLiteral("--contract")},
        {"unknown report",
         {report, QStringLiteral("salesRep"), path_, QStringLiteral("--pdf"), pdf},
         2,
         QStringLiteral("salesRep")},
        {"log type out of range",
         QStringList{report, QStringLiteral("log"), path_, QStringLiteral("--types"), QStringLiteral("1,4")} + period,
         2, QStringLiteral("--types")},
        {"storage has no period", QStringList{report, QStringLiteral("storage"), path_} + period, 2,
         QStringLiteral("--from")},
        {"variant out of range",
         QStringList{report, QStringLiteral("closed"), path_, QStringLiteral("--variant"), QStringLiteral("3")} +
             period,
         2, QStringLiteral("--variant")},
        {"general summary without its period",
         {report, QStringLiteral("general"), path_, QStringLiteral("--short"), QStringLiteral("--pdf"), pdf},
         2,
         QStringLiteral("--from")},
        {"general summary of a third variant",
         QStringList{report, QStringLiteral("general"), path_, QStringLiteral("--variant"), QStringLiteral("3")} +
             period,
         2, QStringLiteral("--variant")},
        {"no such database",
         QStringList{report, percRep, path_ + QStringLiteral(".absent"), contract, QStringLiteral("101")} + period, 1,
         QStringLiteral(".absent")},
    };
    for (const Case& c : cases) {
        const TRun r = Admin(c.args);
        // Only EXPECTs in this loop, so a wrong case does not hide the results of the others.
        EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.mentions)) << c.name << ": " << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(pdf)) << c.name;
    }
}

TEST_F(AdminReportTest, InterestReceivedOfEachVariantAndKind)
{
    // This report needs other data than SetUp seeds, so the test makes a second database and
    // passes its name to the tool instead of path_. It too is disconnected before the tool opens
    // it.
    auto t = TTestDatabase::Embedded(QStringLiteral("admin-periodperc"));
    SeedPeriodPercDb(t->Db());
    t->Db().Disconnect();
    struct Case
    {
        // Here the name is the report's argument on the command line, not a label. Two cases share
        // each name, so the trace shows the template instead.
        const char* name;
        QStringList args;
        QString templateName;
        QStringList printed;
        QStringList absent;
    };
    const QString off = QStringLiteral("--off");
    const QStringList second = {QStringLiteral("--variant"), QStringLiteral("2")};
    // Sums in a row can be checked by hand: 70,00 and 150,00 make 220,00; in the total 70,00 and
    // 285,00 make 355,00, and -200,00 and 1000,00 make 800,00. Absent texts are searched for in
    // the whole page, so "302" must not turn up inside a sum or a date of the seed either.
    const Case cases[] = {
        {"periodPerc",
         {},
         QStringLiteral("periodPercReport"),
         {QStringLiteral("05.03.2003 70,00 150,00 220,00"), QStringLiteral("31.03.2003"),
          QStringLiteral("Итого 70,00 285,00 355,00 -200,00 1000,00 800,00")},
         {}},
        {"periodPercDet",
         {off},
         QStringLiteral("periodPercOffDetReport"),
         {QStringLiteral("Итого за 15.03.2003"), QStringLiteral("303")},
         {QStringLiteral("302"), QStringLiteral("Н - Сумма")}},
        {"periodPerc",
         second,
         QStringLiteral("PenaltyPeriodPercReport"),
         {QStringLiteral("Получено штрафа за период"), QStringLiteral("18.03.2003 0,00 0,00 0,00 7,50 0,00 7,50")},
         {}},
        {"periodPercDet",
         second + QStringList{off},
         QStringLiteral("PenaltyPeriodPercOffDetReport"),
         {QStringLiteral("Ш-401 Иванов Иван Иванович 20,00 20,00 5,00 5,00")},
         {QStringLiteral("Ш-402")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateName.toStdString());
        const QString pdf = Pdf(QString::fromLatin1(c.name));
        const TRun r = Admin(QStringList{QStringLiteral("report"), QString::fromLatin1(c.name), t->Name(),
                                         QStringLiteral("--from"), QStringLiteral("01.03.2003"), QStringLiteral("--to"),
                                         QStringLiteral("31.03.2003")} +
                             c.args + QStringList{QStringLiteral("--pdf"), pdf});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // The blank and the bracket close the template's name, so a longer name with the same
        // beginning does not match.
        EXPECT_TRUE(r.out.contains(c.templateName + QStringLiteral(" (1 стр."))) << r.out.toStdString();
        const QString text = Text(pdf);
        for (const QString& s : c.printed)
            EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\nin: " << text.toStdString();
        for (const QString& s : c.absent)
            EXPECT_FALSE(text.contains(s)) << s.toStdString();
    }
    // The period is complete, so --contract is the only thing to refuse: this report covers all
    // contracts and does not take one.
    const TRun bad = Admin({QStringLiteral("report"), QStringLiteral("periodPerc"), t->Name(), QStringLiteral("--from"),
                            QStringLiteral("01.03.2003"), QStringLiteral("--to"), QStringLiteral("31.03.2003"),
                            QStringLiteral("--contract"), QStringLiteral("301"), QStringLiteral("--pdf"), Pdf("bad")});
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("--contract"))) << bad.err.toStdString();
}

} // namespace
} // namespace zalogar::test

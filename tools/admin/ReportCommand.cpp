/*
 * Turns the words after "report" on the command line into one PDF file. The words are parsed into
 * positionals and options, the report name picks one report function, and that function checks its
 * options, opens the database, prepares the report and saves it. Options are read before the
 * connection is made, except that the paper of a ticket or receipt is settled once its data is
 * loaded. Errors travel as exceptions to a single place, which prints them and chooses the exit
 * code. The Qt application and the default locale are set up before any of this.
 */
#include "ReportCommand.h"

#include "data/Database.h"
#include "data/Errors.h"
#include "data/Schema.h"
#include "domain/Clock.h"
#include "domain/Contracts.h"
#include "domain/PenaltyContracts.h"
#include "reports/GeneralRepData.h"
#include "reports/OpsReportData.h"
#include "reports/PeriodListsData.h"
#include "reports/PeriodPercData.h"
#include "reports/CallsReport.h"
#include "reports/ReceiptReport.h"
#include "reports/TicketReport.h"
#include "reports/ToSaleReportUnit.h"
#include "reports/engine/ReportRenderer.h"
#include "reports/engine/TemplateLoader.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMap>
#include <QStringConverter>
#include <QTextStream>

#include <cstdio>
#include <cstring>

namespace zalogar::admin {

namespace {

// kOk follows a saved PDF or a request for help. kUsage means the command line has to be typed
// differently; kFailed covers the rest, such as a missing database file or an empty password.
enum : int { kOk = 0, kFailed = 1, kUsage = 2 };

// An error in the command line itself, as opposed to a failure while working. It derives from
// Exception, so Run has to catch it first; caught as its base it would exit with 1 and lose the
// pointer to the help.
class EReportUsage : public Exception
{
public:
    using Exception::Exception;
};

// Run sends this text to standard output when help is asked for and to standard error when there
// are no arguments. The options named here are kept by hand next to the lists in Parse and in each
// Allow call, so a new option has to be added in all three places.
QString ReportHelp()
{
    return QStringLiteral(
        "zalogar2-admin report — отчет в файл PDF без экрана\n"
        "\n"
        "  zalogar2-admin report percRep ПУТЬ --contract ID --from ДД.ММ.ГГГГ --to ДД.ММ.ГГГГ\n"
        "                 [--ops-only] [--variant 1|2] --pdf ФАЙЛ [--user АДМИН] [--password-file ФАЙЛ]\n"
        "      Расчет процентов по договору за период (--ops-only: только границы и операции;\n"
        "      --variant 2: договор со штрафом).\n"
        "\n"
        "  zalogar2-admin report debitorsRep ПУТЬ --pdf ФАЙЛ [--user АДМИН] [--password-file ФАЙЛ]\n"
        "      Залоги к реализации.\n"
        "\n"
        "  zalogar2-admin report opened|contractsSums|closed|saled ПУТЬ --from ДД.ММ.ГГГГ --to ДД.ММ.ГГГГ\n"
        "                 [--off] [--variant 1|2] --pdf ФАЙЛ [--user АДМИН] [--password-file ФАЙЛ]\n"
        "      Заключенные договоры, суммы в договорах, закрытые и реализованные договоры за период\n"
        "      (--off: как с отмеченным \"O\", только договоры с OFF_FLAG 0).\n"
        "\n"
        "  zalogar2-admin report storage ПУТЬ [--variant 1|2] --pdf ФАЙЛ [--user АДМИН] [--password-file ФАЙЛ]\n"
        "      Складская ведомость: залоги всех открытых договоров.\n"
        "\n"
        "  zalogar2-admin report log ПУТЬ --from ДД.ММ.ГГГГ --to ДД.ММ.ГГГГ [--agent ФИО] [--table ТАБЛИЦА]\n"
        "                 [--types 1,2,3] --pdf ФАЙЛ [--user АДМИН] [--password-file ФАЙЛ]\n"
        "      Операции с базой данных: записи журнала за период (--agent: агенты, чьи ФИО начинаются\n"
        "      так; --table: имя таблицы, например CONTRACTS; --types: 1 добавление, 2 изменение,\n"
        "      3 удаление).\n"
        "\n"
        "  zalogar2-admin report general ПУТЬ --from ДД.ММ.ГГГГ --to ДД.ММ.ГГГГ [--short] [--off]\n"
        "                 [--variant 1|2] --pdf ФАЙЛ [--user АДМИН] [--password-file ФАЙЛ]\n"
        "      Общий отчет за период (--short: только итоги; --off: только договоры с О;\n"
        "      --variant 2: договоры со штрафом).\n"
        "\n"
        "  zalogar2-admin report periodPerc|periodPercDet ПУТЬ --from ДД.ММ.ГГГГ --to ДД.ММ.ГГГГ\n"
        "                 [--off] [--variant 1|2] --pdf ФАЙЛ [--user АДМИН] [--password-file ФАЙЛ]\n"
        "      Проценты за период по дням (periodPerc) или по договорам (periodPercDet);\n"
        "      --variant 2: проценты и штраф договоров со штрафом.\n"
        "\n"
        "  zalogar2-admin report ticket ПУТЬ --contract ID [--variant 1|2] [--a4|--a5] --pdf ФАЙЛ\n"
        "                 [--user АДМИН] [--password-file ФАЙЛ]\n"
        "      Залоговый билет договора на бумаге из настроек программы: два экземпляра на листе A4\n"
        "      или один на листе A5; --a4 или --a5 выбирает бумагу вместо настроек.\n"
        "\n"
        "  zalogar2-admin report receipt ПУТЬ --contract ID --op OP_ID [--variant 1|2] [--a4|--a5] --pdf ФАЙЛ\n"
        "                 [--user АДМИН] [--password-file ФАЙЛ]\n"
        "      Квитанция по операции договора и долг после нее, на бумаге билета.\n"
        "\n"
        "  zalogar2-admin report calls ПУТЬ [--variant 1|2] --pdf ФАЙЛ [--user АДМИН] [--password-file ФАЙЛ]\n"
        "      Клиенты для обзвона: должники с телефонами, днями просрочки и долгом на сегодня.\n"
        "\n"
        "Суммы и даты печатаются в русском формате. Для базы на сервере пароль администратора\n"
        "берется из файла (первая строка) или первой строкой со стандартного ввода.\n");
}

// The command line after splitting. Run makes sure there are exactly two positionals, the report
// name and then the database path, before a report function reads at(1).
struct TReportArgs
{
    QStringList positional;
    // Keys keep their leading dashes. A flag is stored with an empty value, so flags are tested
    // with contains(), and only options that take a value are read with value().
    QMap<QString, QString> options;
};

// Splits the words in one pass, in whatever order positionals and options come. Both "--pdf a.pdf"
// and "--pdf=a.pdf" are accepted. It knows the options of all the reports together; whether an
// option suits the chosen report is left to Allow.
TReportArgs Parse(const QStringList& args)
{
    static const QStringList valued = {
        QStringLiteral("--contract"),      QStringLiteral("--from"),  QStringLiteral("--to"),
        QStringLiteral("--variant"),       QStringLiteral("--pdf"),   QStringLiteral("--user"),
        QStringLiteral("--password-file"), QStringLiteral("--agent"), QStringLiteral("--table"),
        QStringLiteral("--types"),         QStringLiteral("--op")};
    static const QStringList flags = {QStringLiteral("--ops-only"), QStringLiteral("--off"), QStringLiteral("--short"),
                                      QStringLiteral("--a4"), QStringLiteral("--a5")};
    TReportArgs a;
    for (int i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        // Only a double dash starts an option, so a word with a single dash is kept as a
        // positional.
        if (!arg.startsWith(QStringLiteral("--"))) {
            a.positional << arg;
            continue;
        }
        QString value;
        bool hasValue = false;
        // The first "=" splits the word, so the value may hold others: "--pdf=a=b.pdf" gives
        // "--pdf" and "a=b.pdf".
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        if (eq > 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            hasValue = true;
        }
        if (valued.contains(arg)) {
            if (!hasValue) {
                if (i + 1 >= args.size())
                    throw EReportUsage(QStringLiteral("После %1 нужно значение").arg(arg));
                // The next word is taken as the value whatever it looks like, even with leading
                // dashes, and the loop index moves past it so that it is not read again as an
                // argument.
                value = args[++i];
            }
        } else if (flags.contains(arg)) {
            // hasValue records the "=" and not the text after it, so "--off=" is refused just like
            // "--off=1".
            if (hasValue)
                throw EReportUsage(QStringLiteral("Параметр %1 не принимает значения").arg(arg));
        } else {
            throw EReportUsage(QStringLiteral("Неизвестный параметр %1").arg(arg));
        }
        // A repeated option is an error instead of the last one winning. The check covers both
        // spellings, since the name has already been cut from its "=value" part.
        if (a.options.contains(arg))
            throw EReportUsage(QStringLiteral("Параметр %1 задан дважды").arg(arg));
        a.options[arg] = value;
    }
    return a;
}

// Refuses options that Parse knows but this report does not use, so that they are not silently
// ignored. Report functions call it first, before a missing option can be complained about. The
// map is walked in key order: "calls" given both --to and --from names --from.
void Allow(const TReportArgs& a, const QStringList& allowed, const QString& report)
{
    for (auto it = a.options.cbegin(); it != a.options.cend(); ++it)
        if (!allowed.contains(it.key()))
            throw EReportUsage(QStringLiteral("Параметр %1 не относится к отчету %2").arg(it.key(), report));
}

// An absent option and a blank one get the same error, because value() returns an empty string for
// a missing key. Trimming serves the test only; the text comes back as typed, so spaces in a file
// name survive.
QString Required(const TReportArgs& a, const QString& name)
{
    const QString v = a.options.value(name);
    if (v.trimmed().isEmpty())
        throw EReportUsage(QStringLiteral("Не задан %1").arg(name));
    return v;
}

// The format gives the digits their order, so "01.02.2024" is the first of February. A date that
// is not in the calendar, such as "31.02.2024", comes out invalid and is a usage error.
QDate DateArg(const TReportArgs& a, const QString& name)
{
    const QString text = Required(a, name);
    const QDate d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        throw EReportUsage(QStringLiteral("%1: дата вида ДД.ММ.ГГГГ, а не \"%2\"").arg(name, text));
    return d;
}

// Takes the first line of the file or, without a file name, of standard input. An unreadable file
// and an empty line are both failures with exit code 1, not usage errors. Connect calls this only
// for a database on a server.
QString ReadPassword(const QString& file)
{
    QByteArray line;
    if (!file.isEmpty()) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Не удалось открыть файл пароля \"%1\": %2").arg(file, f.errorString()));
        line = f.readLine();
    } else {
        char buf[512];
        // At end of input fgets returns null and leaves line empty, which leads to the error
        // below. Otherwise it takes at most 511 bytes, as the buffer also holds the closing zero.
        if (fgets(buf, sizeof buf, stdin))
            line = buf;
    }
    // Strips the line end in either form: "abc\r\n" loses both characters. Spaces are left alone,
    // since they may belong to the password.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        throw Exception(QStringLiteral("Не получен пароль администратора: укажите --password-file или передайте "
                                       "его строкой на стандартный ввод"));
    return QString::fromUtf8(line);
}

// Opens the database under the administrator's credentials. A local path needs no password here,
// so standard input is not read and the command does not wait for it.
void Connect(TDatabase& db, const QString& path, const TReportArgs& a)
{
    TAdminCredentials admin;
    // The user is replaced only when --user was given; otherwise the value that TAdminCredentials
    // starts with stays.
    if (a.options.contains(QStringLiteral("--user")))
        admin.user = a.options.value(QStringLiteral("--user"));
    if (TDatabase::IsLocalPath(path)) {
        // Checked before connecting, so a mistyped path gets a message that names the file.
        if (!QFileInfo::exists(path))
            throw Exception(QStringLiteral("Файл базы данных \"%1\" не найден").arg(path));
    } else {
        admin.password = ReadPassword(a.options.value(QStringLiteral("--password-file")));
    }
    TSchema::ConnectAdmin(db, path, admin);
}

// Without --variant the first variant is meant. The text has to match exactly: "02" is a usage
// error, although it is the same number.
bool SecondVariant(const TReportArgs& a)
{
    const QString variant = a.options.value(QStringLiteral("--variant"), QStringLiteral("1"));
    if (variant != QLatin1String("1") && variant != QLatin1String("2"))
        throw EReportUsage(QStringLiteral("--variant: 1 или 2, а не \"%1\"").arg(variant));
    return variant == QLatin1String("2");
}

// The variant's own list: its tables, its record class and its calculation.
std::unique_ptr<TContracts> VariantList(TDatabase& db, bool second)
{
    // The list is built on a pointer to db. The callers declare db before the list, so the list is
    // destroyed first; keep that order.
    if (second)
        return std::make_unique<TPenaltyContracts>(&db);
    return std::make_unique<TContracts>(&db);
}

// Everything typed is checked before Connect, so a wrong date costs neither a connection nor a
// password read from standard input.
int PercRep(const TReportArgs& a, QTextStream& out)
{
    Allow(a,
          {QStringLiteral("--contract"), QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--ops-only"),
           QStringLiteral("--variant"), QStringLiteral("--pdf"), QStringLiteral("--user"),
           QStringLiteral("--password-file")},
          QStringLiteral("percRep"));
    bool ok = false;
    // toInt clears ok for text such as "12a" and for numbers too large for an int, so neither can
    // pass as contract 0.
    const int id = Required(a, QStringLiteral("--contract")).toInt(&ok);
    if (!ok)
        throw EReportUsage(QStringLiteral("--contract: номер CONTRACT_ID, а не \"%1\"")
                               .arg(a.options.value(QStringLiteral("--contract"))));
    const QDate from = DateArg(a, QStringLiteral("--from"));
    const QDate to = DateArg(a, QStringLiteral("--to"));
    const bool second = SecondVariant(a);
    const QString pdf = Required(a, QStringLiteral("--pdf"));

    TDatabase db;
    Connect(db, a.positional.at(1), a);
    const std::unique_ptr<TContracts> list = VariantList(db, second);
    const report::TPreparedReport rep = report::PrepareOpsReport(
        *list, id, from, to, a.options.contains(QStringLiteral("--ops-only")), TClock::Today(),
        QStringLiteral("Не удалось прочитать информацию из базы данных ") + Z_INFO("ReportCommand"));
    report::TReportRenderer::SavePdf(rep, pdf);
    out << QStringLiteral("Отчет percRep по договору %1 (%2 стр.) записан в %3\n")
               .arg(id)
               .arg(rep.pages.size())
               .arg(pdf);
    return kOk;
}

// Takes neither a period nor a variant, and Allow refuses both.
int DebitorsRep(const TReportArgs& a, QTextStream& out)
{
    Allow(a, {QStringLiteral("--pdf"), QStringLiteral("--user"), QStringLiteral("--password-file")},
          QStringLiteral("debitorsRep"));
    const QString pdf = Required(a, QStringLiteral("--pdf"));
    TDatabase db;
    Connect(db, a.positional.at(1), a);
    // Kept as a local and not a temporary, because its row count is still needed for the message
    // after the report is prepared.
    report::TSqlDataSource query(&db, report::DebitorsSql());
    const report::TPreparedReport rep = report::PrepareDebitorsReport(query);
    report::TReportRenderer::SavePdf(rep, pdf);
    out << QStringLiteral("Отчет debitorsRep (%1 стр., выставлено залогов: %2) записан в %3\n")
               .arg(rep.pages.size())
               .arg(query.RowCount())
               .arg(pdf);
    return kOk;
}

// Required deals with a missing or blank number, so the error below is about text that is not a
// whole number within int range.
int ContractArg(const TReportArgs& a)
{
    bool ok = false;
    const int id = Required(a, QStringLiteral("--contract")).toInt(&ok);
    if (!ok)
        throw EReportUsage(QStringLiteral("--contract: номер CONTRACT_ID, а не \"%1\"")
                               .arg(a.options.value(QStringLiteral("--contract"))));
    return id;
}

// "--a4" or "--a5" chooses the paper whatever the settings say; without either the stored choice holds.
report::TTicketPaper Paper(const TReportArgs& a, const TPawnshopDetails& details)
{
    const bool a4 = a.options.contains(QStringLiteral("--a4"));
    const bool a5 = a.options.contains(QStringLiteral("--a5"));
    // The paper is settled after the data is loaded, because the stored choice comes with it.
    // Giving both flags is therefore reported only after the database has been opened, but still
    // before a PDF is written.
    if (a4 && a5)
        throw EReportUsage(QStringLiteral("--a4 и --a5 вместе: укажите одно из них"));
    if (a4)
        return report::TTicketPaper::TwoCopiesA4;
    if (a5)
        return report::TTicketPaper::OneCopyA5;
    return report::PaperOf(details);
}

// The order matters: LoadTicket brings the details, Paper needs them for the stored paper choice,
// and the layout needs the paper.
int Ticket(const TReportArgs& a, QTextStream& out)
{
    Allow(a,
          {QStringLiteral("--contract"), QStringLiteral("--variant"), QStringLiteral("--a4"), QStringLiteral("--a5"),
           QStringLiteral("--pdf"), QStringLiteral("--user"), QStringLiteral("--password-file")},
          QStringLiteral("ticket"));
    const int id = ContractArg(a);
    const bool second = SecondVariant(a);
    const QString pdf = Required(a, QStringLiteral("--pdf"));
    TDatabase db;
    Connect(db, a.positional.at(1), a);
    const std::unique_ptr<TContracts> list = VariantList(db, second);
    const report::TTicketData ticket = report::LoadTicket(*list, id);
    const report::TPreparedReport rep = report::PrepareTicketReport(ticket, Paper(a, ticket.details));
    report::TReportRenderer::SavePdf(rep, pdf);
    out << QStringLiteral("Залоговый билет договора %1 записан в %2\n").arg(id).arg(pdf);
    return kOk;
}

// Works like Ticket but needs two numbers, the contract and one of its operations. Both go to
// LoadReceipt together.
int Receipt(const TReportArgs& a, QTextStream& out)
{
    Allow(a,
          {QStringLiteral("--contract"), QStringLiteral("--op"), QStringLiteral("--variant"), QStringLiteral("--a4"),
           QStringLiteral("--a5"), QStringLiteral("--pdf"), QStringLiteral("--user"),
           QStringLiteral("--password-file")},
          QStringLiteral("receipt"));
    const int id = ContractArg(a);
    bool ok = false;
    const int opId = Required(a, QStringLiteral("--op")).toInt(&ok);
    if (!ok)
        throw EReportUsage(
            QStringLiteral("--op: номер OP_ID, а не \"%1\"").arg(a.options.value(QStringLiteral("--op"))));
    const bool second = SecondVariant(a);
    const QString pdf = Required(a, QStringLiteral("--pdf"));
    TDatabase db;
    Connect(db, a.positional.at(1), a);
    const std::unique_ptr<TContracts> list = VariantList(db, second);
    const report::TReceiptData receipt = report::LoadReceipt(*list, id, opId);
    const report::TPreparedReport rep = report::PrepareReceiptReport(receipt, Paper(a, receipt.details));
    report::TReportRenderer::SavePdf(rep, pdf);
    out << QStringLiteral("Квитанция по операции %1 договора %2 записана в %3\n").arg(opId).arg(id).arg(pdf);
    return kOk;
}

int Calls(const TReportArgs& a, QTextStream& out)
{
    Allow(a,
          {QStringLiteral("--variant"), QStringLiteral("--pdf"), QStringLiteral("--user"),
           QStringLiteral("--password-file")},
          QStringLiteral("calls"));
    const bool second = SecondVariant(a);
    const QString pdf = Required(a, QStringLiteral("--pdf"));
    TDatabase db;
    Connect(db, a.positional.at(1), a);
    // Held through the base class, so that collecting, layout and the message are the same code
    // for both variants.
    std::unique_ptr<TDebitors> debtors;
    if (second)
        debtors = std::make_unique<TPenaltyDebitors>(&db);
    else
        debtors = std::make_unique<TDebitors>(&db);
    // Collected into a vector before the layout, which also supplies the number of debtors for the
    // message.
    const std::vector<report::TCallRow> rows = report::CollectCalls(*debtors);
    const report::TPreparedReport rep = report::PrepareCallsReport(rows, TClock::Today());
    report::TReportRenderer::SavePdf(rep, pdf);
    out << QStringLiteral("Клиенты для обзвона (%1 стр., должников: %2) записаны в %3\n")
               .arg(rep.pages.size())
               .arg(rows.size())
               .arg(pdf);
    return kOk;
}

// The shared last step of several reports. The success line is printed only after SavePdf returns;
// if it throws, nothing is claimed on standard output. The caller counts the rows, as each report
// keeps them in a different query.
void WritePdf(const report::TPreparedReport& rep, const QString& name, int rows, const QString& pdf, QTextStream& out)
{
    report::TReportRenderer::SavePdf(rep, pdf);
    // Each arg() fills the lowest-numbered marker left, so the file name goes in last. Put in
    // earlier, a name containing something like "%3" could be altered by the calls after it.
    out << QStringLiteral("Отчет %1 (%2 стр., строк: %3) записан в %4\n")
               .arg(name)
               .arg(rep.pages.size())
               .arg(rows)
               .arg(pdf);
}

// Serves four reports that share their options and differ in the class that prepares them. Run
// passes only those four names, which is why the last branch below can take "saled" without
// testing for it.
int PeriodList(const QString& name, const TReportArgs& a, QTextStream& out)
{
    Allow(a,
          {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--off"), QStringLiteral("--variant"),
           QStringLiteral("--pdf"), QStringLiteral("--user"), QStringLiteral("--password-file")},
          name);
    report::TPeriod period;
    period.start = DateArg(a, QStringLiteral("--from"));
    period.end = DateArg(a, QStringLiteral("--to"));
    period.offOnly = a.options.contains(QStringLiteral("--off"));
    const bool second = SecondVariant(a);
    const QString pdf = Required(a, QStringLiteral("--pdf"));

    TDatabase db;
    Connect(db, a.positional.at(1), a);
    const report::TListVariant& variant = second ? report::PenaltyListVariant() : report::FirstListVariant();
    // Declared before rep because the report on realised contracts is given a raw pointer to it.
    // Locals are destroyed in reverse order, so the report goes first. It stays null for the other
    // three reports.
    std::unique_ptr<TContracts> settlement;
    std::unique_ptr<report::TPeriodListReport> rep;
    if (name == QLatin1String("opened") || name == QLatin1String("contractsSums")) {
        // Two report names share one class; the last argument is true for contractsSums and false
        // for opened.
        rep = std::make_unique<report::TOpenedReport>(&db, variant, name == QLatin1String("contractsSums"));
    } else if (name == QLatin1String("closed")) {
        rep = std::make_unique<report::TClosedReport>(&db, variant);
    } else {
        settlement = VariantList(db, second);
        rep = std::make_unique<report::TSaledReport>(&db, variant, settlement.get());
    }
    const report::TPreparedReport prepared = rep->Prepare(period);
    // The message shows the name of the template that was used, which comes from the prepared
    // report and not from the word typed. The row count is read after Prepare.
    WritePdf(prepared, prepared.templateName, rep->MainQuery().RowCount(), pdf, out);
    return kOk;
}

// "Проценты за период" (detailed: by contract) of the variant, through the window's own code.
int PeriodPerc(const TReportArgs& a, QTextStream& out, bool detailed)
{
    // Serves both the option check and its error text, so a refused option is reported under the
    // name the user typed.
    const QString name = detailed ? QStringLiteral("periodPercDet") : QStringLiteral("periodPerc");
    Allow(a,
          {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--off"), QStringLiteral("--variant"),
           QStringLiteral("--pdf"), QStringLiteral("--user"), QStringLiteral("--password-file")},
          name);
    const QDate from = DateArg(a, QStringLiteral("--from"));
    const QDate to = DateArg(a, QStringLiteral("--to"));
    const bool second = SecondVariant(a);
    const QString pdf = Required(a, QStringLiteral("--pdf"));

    TDatabase db;
    Connect(db, a.positional.at(1), a);
    // Passed to the two reports of the first variant; the penalty reports take the database alone.
    // It stands before rep so that it outlives the report holding its address.
    TContracts settlement(&db);
    std::unique_ptr<report::TInterestReport> rep;
    // The pair of choices gives four classes. The combined test has to come first: after it,
    // "detailed" alone can only mean the first variant.
    if (detailed && second)
        rep = std::make_unique<report::TPenaltyPeriodPercDetReport>(&db);
    else if (detailed)
        rep = std::make_unique<report::TPeriodPercDetReport>(&db, &settlement);
    else if (second)
        rep = std::make_unique<report::TPenaltyPeriodPercReport>(&db);
    else
        rep = std::make_unique<report::TPeriodPercReport>(&db, &settlement);
    // Prepare takes no arguments, so the period and the flag have to be set before it is called.
    rep->SetInputs(from, to, a.options.contains(QStringLiteral("--off")));
    const report::TPreparedReport prepared = rep->Prepare();
    WritePdf(prepared, prepared.templateName, rep->Query().RowCount(), pdf, out);
    return kOk;
}

// Has no period options, so --from or --to is refused by Allow.
int Storage(const TReportArgs& a, QTextStream& out)
{
    Allow(a,
          {QStringLiteral("--variant"), QStringLiteral("--pdf"), QStringLiteral("--user"),
           QStringLiteral("--password-file")},
          QStringLiteral("storage"));
    const bool second = SecondVariant(a);
    const QString pdf = Required(a, QStringLiteral("--pdf"));
    TDatabase db;
    Connect(db, a.positional.at(1), a);
    report::TStorageList list(&db, second ? report::PenaltyListVariant() : report::FirstListVariant());
    const report::TPreparedReport prepared = list.Prepare();
    WritePdf(prepared, prepared.templateName, list.StorageQuery().RowCount(), pdf, out);
    return kOk;
}

// Fills a filter from the options and hands it to the log report. There is no --variant here;
// giving one is a usage error.
int Log(const TReportArgs& a, QTextStream& out)
{
    Allow(a,
          {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--agent"), QStringLiteral("--table"),
           QStringLiteral("--types"), QStringLiteral("--pdf"), QStringLiteral("--user"),
           QStringLiteral("--password-file")},
          QStringLiteral("log"));
    report::TLogFilter f;
    f.start = DateArg(a, QStringLiteral("--from"));
    f.end = DateArg(a, QStringLiteral("--to"));
    f.agentText = a.options.value(QStringLiteral("--agent"));
    // The single typed word fills both the text and the key of the table filter. Without --table
    // both are empty, as is the agent text without --agent.
    f.tableText = f.tableKey = a.options.value(QStringLiteral("--table"));
    if (a.options.contains(QStringLiteral("--types"))) {
        const QString types = a.options.value(QStringLiteral("--types"));
        // Without --types the filter keeps its own initial choice. With it all three are cleared
        // first, so only the listed kinds remain: "1,3" sets added and deleted and leaves changed
        // false.
        f.added = f.changed = f.deleted = false;
        for (const QString& t : types.split(QLatin1Char(','))) {
            // Spaces around a number are allowed and empty pieces are skipped, so "1, ,3" reads as
            // "1,3". Another piece, such as "4", fails with the whole list quoted in the message.
            const QString k = t.trimmed();
            if (k == QLatin1String("1"))
                f.added = true;
            else if (k == QLatin1String("2"))
                f.changed = true;
            else if (k == QLatin1String("3"))
                f.deleted = true;
            else if (!k.isEmpty())
                throw EReportUsage(QStringLiteral("--types: список из 1, 2 и 3, а не \"%1\"").arg(types));
        }
    }
    const QString pdf = Required(a, QStringLiteral("--pdf"));
    TDatabase db;
    Connect(db, a.positional.at(1), a);
    report::TLogReport log(&db);
    const report::TPreparedReport prepared = log.Prepare(f);
    WritePdf(prepared, prepared.templateName, log.LogQuery().RowCount(), pdf, out);
    return kOk;
}

int GeneralRep(const TReportArgs& a, QTextStream& out)
{
    Allow(a,
          {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--short"), QStringLiteral("--off"),
           QStringLiteral("--variant"), QStringLiteral("--pdf"), QStringLiteral("--user"),
           QStringLiteral("--password-file")},
          QStringLiteral("general"));
    const QDate from = DateArg(a, QStringLiteral("--from"));
    const QDate to = DateArg(a, QStringLiteral("--to"));
    const bool second = SecondVariant(a);
    // The option asks for the short form while the report code takes the opposite, so absence of
    // --short means the full report.
    const bool full = !a.options.contains(QStringLiteral("--short"));
    const bool off = a.options.contains(QStringLiteral("--off"));
    const QString pdf = Required(a, QStringLiteral("--pdf"));

    TDatabase db;
    Connect(db, a.positional.at(1), a);
    const std::unique_ptr<TContracts> list = VariantList(db, second);
    // The queries and the calculator must belong to the same variant, so both follow from
    // "second". The list that supplies the calculator is declared earlier and outlives data.
    report::TGenRepData data(&db, second ? report::PenaltyGenRepQueries() : report::GenRepQueries(),
                             list->Calculator());
    const report::TPreparedReport rep = report::PrepareGeneralReport(data, from, to, full, off);
    report::TReportRenderer::SavePdf(rep, pdf);
    // The first arg() call fills %1 to %3 in one go; the later calls then fill %4, %5 and %6 in
    // turn.
    out << QStringLiteral("Отчет %1 за период с %2 по %3 (%4 стр., договоров: %5) записан в %6\n")
               .arg(report::GenRepTemplateName(full, off), from.toString(QStringLiteral("dd.MM.yyyy")),
                    to.toString(QStringLiteral("dd.MM.yyyy")))
               .arg(rep.pages.size())
               .arg(data.Rows().size())
               .arg(pdf);
    return kOk;
}

// Picks the report by its exact, case-sensitive name and is where every error of a report ends.
// Handlers run from the most specific type to the most general.
int Run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    try {
        // Looked for before Parse, which would reject "--help" as unknown and keep "-h" as a
        // positional. Either one wins wherever it stands among the arguments.
        if (args.isEmpty() || args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
            (args.isEmpty() ? err : out) << ReportHelp();
            return args.isEmpty() ? kUsage : kOk;
        }
        const TReportArgs a = Parse(args);
        // The report functions read the path with at(1) without checking, so they depend on this
        // test.
        if (a.positional.size() != 2)
            throw EReportUsage(QStringLiteral("Нужны имя отчета и путь к базе данных (файл или сервер:путь)"));
        const QString name = a.positional.at(0);
        // Comes before the name is matched and before a database is opened, so if it throws,
        // nothing has been connected to.
        report::TTemplateLoader::CheckAll();
        if (name == QLatin1String("percRep"))
            return PercRep(a, out);
        if (name == QLatin1String("debitorsRep"))
            return DebitorsRep(a, out);
        if (QStringList{QStringLiteral("opened"), QStringLiteral("contractsSums"), QStringLiteral("closed"),
                        QStringLiteral("saled")}
                .contains(name))
            return PeriodList(name, a, out);
        if (name == QLatin1String("storage"))
            return Storage(a, out);
        if (name == QLatin1String("log"))
            return Log(a, out);
        if (name == QLatin1String("periodPerc") || name == QLatin1String("periodPercDet"))
            return PeriodPerc(a, out, name == QLatin1String("periodPercDet"));
        if (name == QLatin1String("general"))
            return GeneralRep(a, out);
        if (name == QLatin1String("ticket"))
            return Ticket(a, out);
        if (name == QLatin1String("receipt"))
            return Receipt(a, out);
        if (name == QLatin1String("calls"))
            return Calls(a, out);
        throw EReportUsage(
            QStringLiteral("Неизвестный отчет \"%1\" (есть: percRep, debitorsRep, opened, contractsSums, "
                           "closed, saled, storage, log, periodPerc, periodPercDet, general, ticket, receipt, calls)")
                .arg(name));
    } catch (const EReportUsage& e) {
        err << QStringLiteral("Ошибка: ") << e.Message() << "\n"
            << QStringLiteral("Справка: zalogar2-admin report --help\n");
        return kUsage;
    } catch (const Exception& e) {
        err << QStringLiteral("Ошибка: ") << e.Message() << "\n";
        return kFailed;
    } catch (const std::exception& e) {
        // Catches errors from outside the program's own hierarchy. Their text is plain bytes,
        // decoded here in the system's encoding.
        err << QStringLiteral("Ошибка: ") << QString::fromLocal8Bit(e.what()) << "\n";
        return kFailed;
    }
}

} // namespace

std::optional<int> RunReportCommand(int argc, char** argv)
{
    // The count is tested first, because argv[1] cannot be compared when no argument was given. An
    // empty result lets the caller try its other commands.
    if (argc < 2 || std::strcmp(argv[1], "report") != 0)
        return std::nullopt;
    // Text is measured and painted with the GUI's fonts; no display is needed for that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while this object is being constructed, so the variable has to
    // be set above it. A value already in the environment is respected.
    QGuiApplication app(argc, argv);
    // Printed reports carry the pawnshop's Russian number and date forms whatever the shell's locale.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::System);
    err.setEncoding(QStringConverter::System);
    // Qt supplies the arguments already decoded, so Cyrillic names and paths need no conversion
    // here.
    QStringList args = app.arguments();
    // Drops the program name and "report": "zalogar2-admin report calls base.db" leaves "calls"
    // and "base.db".
    args = args.mid(2);
    const int code = Run(args, out, err);
    out.flush();
    err.flush();
    return code;
}

} // namespace zalogar::admin

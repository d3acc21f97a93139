/*
 * Turns one contract into a printed pledge ticket in two stages. The contract's row, its terms and
 * its computed debt are first gathered into a plain struct, and that struct is then flattened into
 * parallel lists of field names and text values for a template. The second stage takes its figures
 * only from the struct, so they must all be there before it starts. The last step serves other
 * counter papers too: it puts the pawnshop's details in front of the caller's values and makes one
 * row per paper copy.
 */
#include "reports/TicketReport.h"

#include "data/Database.h"
#include "data/Errors.h"
#include "domain/Contracts.h"
#include "domain/MoneyText.h"
#include "domain/PenaltyContracts.h"
#include "domain/calc/AmountInWords.h"
#include "reports/engine/DataSource.h"
#include "reports/engine/Report.h"
#include "reports/engine/TemplateLoader.h"

#include <QSqlQuery>

namespace zalogar::report {

namespace {

// The first 30 days are counted from the contract's day, that day the first.
constexpr int kFirstPeriodDays = 30;

} // namespace

QString ShopContacts(const TPawnshopDetails& details)
{
    // Labels enter the list together with their values, so a blank or whitespace-only setting
    // leaves no stray comma. A phone of spaces beside the tax number "123 " gives "ИНН 123", and
    // two blank settings give an empty string.
    QStringList parts;
    if (!details.taxNumber.trimmed().isEmpty())
        parts << QStringLiteral("ИНН ") + details.taxNumber.trimmed();
    if (!details.phone.trimmed().isEmpty())
        parts << QStringLiteral("тел. ") + details.phone.trimmed();
    return parts.join(QStringLiteral(", "));
}

TTicketData LoadTicket(TContracts& list, int id)
{
    TDatabase& db = *list.Database();
    TTicketData t;
    // The variant is told by the list's runtime type. The pointer form of the cast yields null on
    // a mismatch, so the other variant gives false and no exception.
    t.penaltyVariant = dynamic_cast<TPenaltyContracts*>(&list) != nullptr;
    // The table names are the list's own constants, never outside input.
    QSqlQuery q = db.Exec(QStringLiteral("select C.CONTRACT_NUM, C.CONTRACT_DATE, CL.CLIENT_NAME, CL.CLIENT_ADDRESS, "
                                         "CL.CLIENT_PHONE, D.DEPOSIT_SUBJ, D.SUBJECT_PRICE, A.AGENT_NAME "
                                         "from %1 C left join %2 D on D.CONTRACT_ID = C.CONTRACT_ID "
                                         "left join CLIENTS CL on CL.CLIENT_ID = C.CLIENT_ID "
                                         "left join AGENTS A on A.AGENT_ID = C.AGENT_ID where C.CONTRACT_ID = ?")
                              .arg(list.ContractsTable(), list.DepositsTable()),
                          {id});
    // The joins are all left joins, so a contract without a deposit, client or agent still returns
    // a row with nulls in those columns. No row at all therefore means that the contract itself is
    // absent.
    if (!TDatabase::Next(q))
        throw Exception(QStringLiteral("Договор %1 не найден").arg(id));
    // Columns are read by position, so indexes 0 to 7 must follow the order of the select list
    // above.
    t.number = q.value(0).toString();
    t.contractDate = q.value(1).toDate();
    t.clientName = q.value(2).toString();
    t.clientAddress = q.value(3).toString();
    t.clientPhone = q.value(4).toString();
    t.subject = q.value(5).toString();
    t.subjectPrice = q.value(6).toLongLong();
    t.agentName = q.value(7).toString();
    q.finish();

    const calc::ContractTerms terms = list.LoadTerms(id);
    t.depositSum = terms.depositSum;
    t.depositPerc = terms.depositPerc;
    t.penaltyPerc = terms.penaltyPerc;
    // The contract's own day is day one, hence 29 days are added: a contract of 1 March has 30
    // March as its last day.
    t.firstPeriodEnd = t.contractDate.addDays(kFirstPeriodDays - 1);
    // What the ticket promises holds when nothing is paid: no operations at all.
    t.owedAtPeriodEnd = list.Calculate(id,
                                       [&] { return list.Calculator().GetDebt(terms, {}, DayOf(t.firstPeriodEnd)); });
    t.details = TPawnshopDetails::Load(db);
    return t;
}

TTicketPaper PaperOf(const TPawnshopDetails& details)
{
    return details.ticketA5 ? TTicketPaper::OneCopyA5 : TTicketPaper::TwoCopiesA4;
}

// A name in fields and its value in values are matched by index alone. A name beyond the end of
// the values reads as an invalid value, and a surplus value is never reached.
TPreparedReport PrepareCounterPaper(const QString& name, const QString& source, const TPawnshopDetails& details,
                                    const QStringList& fields, const QVariantList& values, TTicketPaper paper,
                                    const QLocale& locale)
{
    TReportTemplate tpl = TTemplateLoader::Load(name);
    const bool a5 = paper == TTicketPaper::OneCopyA5;
    // Both flags are set on every call, so the chosen paper overrides whatever the template
    // carries.
    tpl.a5 = a5;
    tpl.landscape = a5;
    const QStringList all = QStringList{QStringLiteral("COPY"),         QStringLiteral("SHOP_NAME"),
                                        QStringLiteral("SHOP_ADDRESS"), QStringLiteral("SHOP_TAX"),
                                        QStringLiteral("SHOP_PHONE"),   QStringLiteral("SHOP_CONTACTS")} +
                            fields;
    // The order here must match the six names at the head of the list above; a detail added to one
    // has to be added at the same place in the other.
    auto copy = [&](const QString& title) {
        return QVariantList{title,         details.name,         details.address, details.taxNumber,
                            details.phone, ShopContacts(details)} +
               values;
    };
    std::vector<QVariantList> rows;
    if (!a5)
        rows.push_back(copy(QStringLiteral("Экземпляр ломбарда")));
    rows.push_back(copy(QStringLiteral("Экземпляр клиента")));
    // The report is given the address of this local source, so the source has to live through the
    // preparation. Being declared before the report, it is also destroyed after it.
    TListDataSource ds(all, std::move(rows));
    TReport rep(std::move(tpl));
    rep.SetLocale(locale);
    rep.RegisterDataSource(source, &ds);
    rep.PrepareQuietly();
    return rep.Prepared();
}

TPreparedReport PrepareTicketReport(const TTicketData& t, TTicketPaper paper, const QLocale& locale)
{
    const calc::TwoSums& owed = t.owedAtPeriodEnd;
    // The total is added from the same three parts that are printed beside it, so the figures
    // agree on paper: 100000, 5000 and 0 give 105000.
    const calc::Money owedTotal = owed.Base() + owed.Perc() + owed.Penalty();
    // Dates go to the report as finished text in this fixed pattern, whatever the locale; an
    // invalid date becomes an empty string.
    const QString date = QStringLiteral("dd.MM.yyyy");
    const QStringList fields{QStringLiteral("NUM"),           QStringLiteral("DATE"),
                             QStringLiteral("CLIENT_NAME"),   QStringLiteral("CLIENT_ADDRESS"),
                             QStringLiteral("CLIENT_PHONE"),  QStringLiteral("SUBJECT"),
                             QStringLiteral("SUBJECT_PRICE"), QStringLiteral("SUM"),
                             QStringLiteral("SUM_WORDS"),     QStringLiteral("RATE"),
                             QStringLiteral("PENALTY_RATE"),  QStringLiteral("END_DATE"),
                             QStringLiteral("OWED"),          QStringLiteral("OWED_BASE"),
                             QStringLiteral("OWED_PERC"),     QStringLiteral("OWED_PENALTY"),
                             QStringLiteral("AGENT_NAME")};
    const QVariantList values{t.number,
                              t.contractDate.toString(date),
                              t.clientName,
                              t.clientAddress,
                              t.clientPhone,
                              t.subject,
                              GroupedDecimals(t.subjectPrice, locale),
                              GroupedDecimals(t.depositSum, locale),
                              QString::fromStdString(calc::AmountInWords(t.depositSum)),
                              GroupedDecimals(t.depositPerc, locale),
                              GroupedDecimals(t.penaltyPerc, locale),
                              t.firstPeriodEnd.toString(date),
                              GroupedDecimals(owedTotal, locale),
                              GroupedDecimals(owed.Base(), locale),
                              GroupedDecimals(owed.Perc(), locale),
                              GroupedDecimals(owed.Penalty(), locale),
                              t.agentName};
    // Only the template differs between the variants. Both get the same source name and the same
    // fields, the penalty figures included.
    return PrepareCounterPaper(t.penaltyVariant ? QStringLiteral("PenaltyTicketRep") : QStringLiteral("ticketRep"),
                               QStringLiteral("TicketDS"), t.details, fields, values, paper, locale);
}

} // namespace zalogar::report

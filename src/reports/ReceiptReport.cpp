/*
 * Turns one operation of a contract into a printable receipt in two steps. LoadReceipt takes the
 * names and numbers from SQL, the amounts from the list's own operations and the remaining debts
 * from its calculator, and gathers them in a TReceiptData. PrepareReceiptReport is handed that
 * structure instead of the contract list, formats its values and passes them to the shared counter
 * paper. The variant flag set while loading decides which form is printed.
 */
#include "reports/ReceiptReport.h"

#include "data/Database.h"
#include "data/Errors.h"
#include "domain/Contracts.h"
#include "domain/MoneyText.h"
#include "domain/PenaltyContracts.h"
#include "domain/calc/AmountInWords.h"

#include <QSqlQuery>

#include <algorithm>

namespace zalogar::report {

TReceiptData LoadReceipt(TContracts& list, int contractId, int opId)
{
    TDatabase& db = *list.Database();
    TReceiptData r;
    // The list's runtime type tells the variant. The cast is on a pointer, so a list of another
    // type gives null here instead of throwing.
    r.penaltyVariant = dynamic_cast<TPenaltyContracts*>(&list) != nullptr;
    // The table names are the list's own constants, never outside input.
    QSqlQuery q = db.Exec(QStringLiteral("select C.CONTRACT_NUM, C.CONTRACT_DATE, CL.CLIENT_NAME, A.AGENT_NAME "
                                         "from %1 O join %2 C on C.CONTRACT_ID = O.DEPOSIT_ID "
                                         "left join CLIENTS CL on CL.CLIENT_ID = C.CLIENT_ID "
                                         "left join AGENTS A on A.AGENT_ID = O.AGENT_ID "
                                         "where O.OP_ID = ? and O.DEPOSIT_ID = ?")
                              .arg(list.OperationsTable(), list.ContractsTable()),
                          {opId, contractId});
    if (!TDatabase::Next(q))
        throw Exception(QStringLiteral("Операция %1 договора %2 не найдена").arg(opId).arg(contractId));
    r.number = q.value(0).toString();
    r.contractDate = q.value(1).toDate();
    r.clientName = q.value(2).toString();
    r.agentName = q.value(3).toString();
    // The values have been copied out, so the result set is released before the list runs its own
    // reads.
    q.finish();

    const calc::ContractTerms terms = list.LoadTerms(contractId);
    const std::vector<calc::Operation> ops = list.LoadOperations(contractId);
    const auto op = std::find_if(ops.begin(), ops.end(), [&](const calc::Operation& o) { return o.opId == opId; });
    // The operations come from a separate read, so finding the SQL row does not prove that opId is
    // among them, and op is dereferenced below.
    if (op == ops.end())
        throw Exception(QStringLiteral("Операция %1 договора %2 не найдена").arg(opId).arg(contractId));
    r.opId = opId;
    r.opDate = DateOf(op->opDate);
    r.opSum = op->opSum;
    r.opPercSum = op->opPercSum;
    r.opPenaltySum = op->opPenaltySum;
    // GetDebt works up to the operation's own date and fills after with debts by operation.
    // Looking up opId instead of the date keeps two operations of one day apart.
    r.debtAfter = list.Calculate(contractId, [&] {
        calc::OpDebtMap after;
        list.Calculator().GetDebt(terms, ops, op->opDate, &after);
        const auto it = after.find(opId);
        // An operation dated before the contract is left out of the calculation.
        return it == after.end() ? calc::TwoSums() : it->second;
    });
    r.details = TPawnshopDetails::Load(db);
    return r;
}

TPreparedReport PrepareReceiptReport(const TReceiptData& r, TTicketPaper paper, const QLocale& locale)
{
    // The sign of opSum splits into two amounts, of which at least one is zero. With opSum -300
    // and opPercSum 40, repaid is 0, issued is 300 and paidTotal is 40: a loan increase is not set
    // off against what the client paid.
    const calc::Money repaid = std::max<calc::Money>(r.opSum, 0);
    const calc::Money issued = std::max<calc::Money>(-r.opSum, 0);
    const calc::Money paidTotal = repaid + r.opPercSum + r.opPenaltySum;
    const calc::TwoSums& d = r.debtAfter;
    const QString date = QStringLiteral("dd.MM.yyyy");
    // These names and the values below pair up by position, sixteen of each, so a field has to be
    // added or moved in both lists.
    const QStringList fields{
        QStringLiteral("NUM"),        QStringLiteral("CONTRACT_DATE"), QStringLiteral("OP_ID"),
        QStringLiteral("OP_DATE"),    QStringLiteral("CLIENT_NAME"),   QStringLiteral("PAID_BASE"),
        QStringLiteral("PAID_PERC"),  QStringLiteral("PAID_PENALTY"),  QStringLiteral("PAID_TOTAL"),
        QStringLiteral("PAID_WORDS"), QStringLiteral("ISSUED"),        QStringLiteral("DEBT_BASE"),
        QStringLiteral("DEBT_PERC"),  QStringLiteral("DEBT_PENALTY"),  QStringLiteral("DEBT_TOTAL"),
        QStringLiteral("AGENT_NAME")};
    // Dates and amounts go in as finished text, so the form receives no raw numbers for them. The
    // total appears twice, in digits and in words, both from paidTotal.
    const QVariantList values{
        r.number, r.contractDate.toString(date), r.opId, r.opDate.toString(date), r.clientName,
        GroupedDecimals(repaid, locale), GroupedDecimals(r.opPercSum, locale), GroupedDecimals(r.opPenaltySum, locale),
        GroupedDecimals(paidTotal, locale), QString::fromStdString(calc::AmountInWords(paidTotal)),
        // Said only when the loan did grow.
        issued > 0 ? QStringLiteral("Выдано в увеличение суммы займа: %1 у.е.").arg(GroupedDecimals(issued, locale))
                   : QString(),
        GroupedDecimals(d.Base(), locale), GroupedDecimals(d.Perc(), locale), GroupedDecimals(d.Penalty(), locale),
        GroupedDecimals(d.Base() + d.Perc() + d.Penalty(), locale), r.agentName};
    return PrepareCounterPaper(r.penaltyVariant ? QStringLiteral("PenaltyReceiptRep") : QStringLiteral("receiptRep"),
                               QStringLiteral("ReceiptDS"), r.details, fields, values, paper, locale);
}

} // namespace zalogar::report

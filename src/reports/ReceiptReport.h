#pragma once
// The receipt ("Квитанция") of one operation of a contract: the parts paid and the debts left
// right after it, as the variant's calculation gives them; on the same paper as the ticket.
//
//   const TReceiptData r = LoadReceipt(contracts, contractId, opId);
//   const TPreparedReport rep = PrepareReceiptReport(r, TTicketPaper::TwoCopiesA4);

#include "reports/TicketReport.h"

namespace zalogar::report {

struct TReceiptData
{
    TPawnshopDetails details;
    bool penaltyVariant = false;
    QString number;
    QDate contractDate;
    QString clientName;
    QString agentName; // who made the operation
    int opId = 0;
    QDate opDate;
    calc::Money opSum = 0; // principal repaid; negative: the loan increased by it
    calc::Money opPercSum = 0;
    calc::Money opPenaltySum = 0;
    calc::TwoSums debtAfter; // the debts right after the operation
};

// Operation opId of contract contractId; raises when either cannot be read.
TReceiptData LoadReceipt(TContracts& list, int contractId, int opId);

// "receiptRep" (first variant) or "PenaltyReceiptRep" (second).
TPreparedReport PrepareReceiptReport(const TReceiptData& receipt, TTicketPaper paper,
                                     const QLocale& locale = QLocale());

} // namespace zalogar::report

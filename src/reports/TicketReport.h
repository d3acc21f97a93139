#pragma once
// The papers of the counter: the pledge ticket ("Залоговый билет") of a contract and the
// receipt ("Квитанция") of an operation, prepared from the contract list of the variant.
// Every figure of debt comes from the list's calculation; the words of a sum from
// calc::AmountInWords.
//
//   const TTicketData t = LoadTicket(contracts, id);
//   TReport rep(TicketTemplate(contracts, layout));  ... or PrepareTicketReport(t, layout)

#include "data/PawnshopDetails.h"
#include "domain/calc/TwoSums.h"
#include "reports/engine/ReportLayout.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace zalogar {
class TContracts;
}

namespace zalogar::report {

// How a ticket goes on paper: the pawnshop's and the client's copy on one A4 sheet, or a
// single copy on an A5 sheet (landscape, the same width as a portrait A4's copy).
enum class TTicketPaper { TwoCopiesA4, OneCopyA5 };

// The paper the settings choose for the ticket and the receipt.
TTicketPaper PaperOf(const TPawnshopDetails& details);

struct TTicketData
{
    TPawnshopDetails details;
    bool penaltyVariant = false;
    QString number;
    QDate contractDate;
    QString clientName;
    QString clientAddress;
    QString clientPhone;
    QString subject;
    calc::Money subjectPrice = 0;
    calc::Money depositSum = 0;
    int depositPerc = 0; // hundredths of a percent a month
    int penaltyPerc = 0; // hundredths of a percent of the loan a day
    QString agentName;
    // The last of the first 30 days (the contract's day counted) and the debts at its end when
    // nothing is paid, as the variant's calculation gives them.
    QDate firstPeriodEnd;
    calc::TwoSums owedAtPeriodEnd;
};

// Contract `id` of the list with the pawnshop's details; raises when it cannot be read.
TTicketData LoadTicket(TContracts& list, int id);

// "ticketRep" (first variant) or "PenaltyTicketRep" (second), with one or two copies.
TPreparedReport PrepareTicketReport(const TTicketData& ticket, TTicketPaper paper, const QLocale& locale = QLocale());

// A counter paper (the ticket, the receipt) of template `name` over source `source`: one row a
// copy, each the pawnshop's details (COPY, SHOP_NAME, SHOP_ADDRESS, SHOP_TAX, SHOP_PHONE,
// SHOP_CONTACTS) followed by `values` of `fields`.
TPreparedReport PrepareCounterPaper(const QString& name, const QString& source, const TPawnshopDetails& details,
                                    const QStringList& fields, const QVariantList& values, TTicketPaper paper,
                                    const QLocale& locale);

// The tax number and the phone as the papers' header line prints them: "ИНН …, тел. …", a part
// that is not set left out with its label.
QString ShopContacts(const TPawnshopDetails& details);

} // namespace zalogar::report

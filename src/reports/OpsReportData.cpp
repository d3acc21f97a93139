/*
 * Turns the replay of one contract into rows that a report reads by field name, and formats the
 * same items for an on-screen grid. LoadOpsContract supplies the header values, CalculateOpsRows
 * copies the replay into a TOpsReportRows, and BindOpsDataSet lets an event dataset walk those
 * rows with their cursor. The contract and dates must be stored in the rows object before the
 * dataset opens, because opening it calculates from them. PrepareOpsReport shows the whole
 * sequence.
 */
#include "reports/OpsReportData.h"

#include "data/Errors.h"
#include "data/SchemaNames.h"
#include "domain/Contracts.h"
#include "domain/MoneyText.h"
#include "reports/ReportPeriod.h"
#include "reports/engine/Report.h"
#include "reports/engine/TemplateLoader.h"

#include <cstdlib>

namespace zalogar::report {

namespace {

// Report fields carry whole units: 1250 hundredths become 12.5.
double Units(calc::Money hundredths)
{
    return double(hundredths) / 100.0;
}

} // namespace

TOpsContract LoadOpsContract(TContracts& list, int id, const QString& failureText)
{
    std::unique_ptr<TContractInfo> info = list.NewContractInfo();
    // The qualified call runs TDBRecord's own SetValue even if the record class overrides it. The
    // id has to be in place before Load, which reads the contract it names.
    info->TDBRecord::SetValue(col::kContractId, id, true);
    info->SetDatabase(list.Database());
    if (!info->Load())
        throw Exception(failureText);
    TOpsContract c;
    c.id = id;
    c.contractDate = DateFromValue(info->GetValue(col::kContractDate));
    c.clientName = info->GetValue(col::kClientName).toString();
    c.rate = info->GetValue(col::kDepositPerc).toString().toDouble() / 100.0;
    c.number = list.NumberById(id);
    return c;
}

QString OpsGridText(const calc::OpItem& item, int gridRow, const QLocale& locale)
{
    switch (gridRow) {
    case 0:
        return QString::number(item.Days());
    case 1:
        return ShortestDecimal(item.BaseDebt(), locale);
    case 2:
        return ShortestDecimal(item.PercDebt(), locale);
    case 3:
        return ShortestDecimal(item.BasePaid(), locale);
    case 4:
        return ShortestDecimal(item.PercPaid(), locale);
    case 5:
        return ShortestDecimal(item.Issued(), locale);
    case 6:
        return ShortestDecimal(item.InterestBase(), locale);
    case 7:
        return item.Boundary() ? QStringLiteral("%") : QString();
    default:
        return {};
    }
}

const QStringList& TOpsReportRows::FieldsList()
{
    // NUM is listed here although it is a header value; RATE, NAME and the three dates are
    // answered by FieldValue without being listed.
    static const QStringList fields = {
        QStringLiteral("DAY"),    QStringLiteral("NUM"),          QStringLiteral("DATE"),
        QStringLiteral("BASE"),   QStringLiteral("PERC"),         QStringLiteral("SUM_OUT"),
        QStringLiteral("SUM_IN"), QStringLiteral("PERC_SUM_OUT"), QStringLiteral("CALC_BASE"),
        QStringLiteral("IS_REF"),
    };
    return fields;
}

// Rows keep the map's key order. An empty map still makes the set active, with Eof true from the
// start, so "calculated, nothing found" differs from "not calculated".
void TOpsReportRows::SetRows(const calc::OpItemMap& rows)
{
    rows_.clear();
    rows_.reserve(rows.size());
    for (const auto& [key, item] : rows)
        rows_.push_back(item);
    cursor_ = 0;
    active_ = true;
}

void TOpsReportRows::Clear()
{
    rows_.clear();
    cursor_ = 0;
    active_ = false;
}

QVariant TOpsReportRows::FieldValue(const QString& name) const
{
    // The header values are answered at every row, also past the last one.
    if (name == QLatin1String("RATE"))
        return contract.rate;
    if (name == QLatin1String("STARTDATE"))
        return ShortDate(startDate);
    if (name == QLatin1String("ENDDATE"))
        return ShortDate(endDate);
    if (name == QLatin1String("TODAY"))
        return ShortDate(today);
    if (name == QLatin1String("NAME"))
        return contract.clientName;
    if (name == QLatin1String("NUM"))
        return contract.number;
    // With no rows, or past the last one, the row fields give an invalid value; this test also
    // keeps the index below in range.
    if (Eof())
        return {};
    const calc::OpItem& r = rows_[size_t(cursor_)];
    if (name == QLatin1String("DAY"))
        return r.Days();
    if (name == QLatin1String("DATE"))
        return DateOf(r.Date());
    if (name == QLatin1String("BASE"))
        return Units(r.BaseDebt());
    // Interest of 1000 and penalty of 250 hundredths print as one figure, 12.5.
    if (name == QLatin1String("PERC"))
        return Units(r.PercDebt() + r.PenaltyDebt());
    if (name == QLatin1String("SUM_OUT"))
        return Units(r.BasePaid());
    if (name == QLatin1String("SUM_IN"))
        return Units(r.Issued());
    if (name == QLatin1String("PERC_SUM_OUT"))
        return Units(r.PercPaid() + r.PenaltyPaid());
    if (name == QLatin1String("CALC_BASE"))
        return Units(r.InterestBase());
    if (name == QLatin1String("IS_REF"))
        return r.Boundary() ? QStringLiteral("Да") : QString();
    return {};
}

// The callbacks hold rows by reference, so the rows object must stay alive and in place for as
// long as the dataset is used.
void BindOpsDataSet(TEventDataSet& ds, TOpsReportRows& rows, std::function<void()> onOpen)
{
    ds.OnOpen = std::move(onOpen);
    ds.OnActive = [&rows] { return rows.Active(); };
    ds.OnFirst = [&rows] { rows.First(); };
    ds.OnNext = [&rows] { rows.Next(); };
    ds.OnPrior = [&rows] { rows.Prior(); };
    ds.OnEof = [&rows] { return rows.Eof(); };
    ds.OnGetFieldsList = [](QStringList& l) { l = TOpsReportRows::FieldsList(); };
    ds.OnGetFieldValue = [&rows](const QString& name) { return rows.FieldValue(name); };
}

void CalculateOpsRows(TContracts& list, TOpsReportRows& rows, bool opsOnly)
{
    // The list's map is rebuilt by its next calculation: the rows are copied at once.
    rows.SetRows(list.CalcOpItems(rows.startDate, rows.endDate, rows.contract.id, opsOnly));
}

TPreparedReport PrepareOpsReport(TContracts& list, int contractId, const QDate& from, const QDate& to, bool opsOnly,
                                 const QDate& today, const QString& failureText, const QLocale& locale)
{
    // Declared before the dataset bound to it, so it is destroyed after it.
    TOpsReportRows rows;
    rows.contract = LoadOpsContract(list, contractId, failureText);
    rows.startDate = from;
    rows.endDate = to;
    rows.today = today;
    TEventDataSet myDS;
    // Nothing is calculated at this point; the lambda runs when the dataset is opened and reads
    // the contract and dates stored above.
    BindOpsDataSet(myDS, rows, [&] { CalculateOpsRows(list, rows, opsOnly); });
    TReport rep(TTemplateLoader::Load(QStringLiteral("percRep")));
    rep.SetLocale(locale);
    rep.RegisterDataSource(QStringLiteral("myDS"), &myDS);
    rep.PrepareQuietly();
    return rep.Prepared();
}

} // namespace zalogar::report

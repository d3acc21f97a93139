#pragma once
// "Проценты за период" and "Проценты за период - детализация": the money received per day
// (interest, and the sale results in the first variant or the penalty in the second), without
// any window. The period reports window and "zalogar2-admin report" both print through these:
//
//   TPeriodPercReport rep(&db, sales.Settlement());      // first variant's daily report
//   rep.SetInputs(from, to, offOnly);
//   TReport r = rep.MakeReport();                        // its template and sources
//   r.PrepareQuietly();
//
// Each print reads the database anew in one snapshot: the day sums of the period come from
// one query, and each sale of the period is settled once from one more pair of queries.

#include "domain/Contracts.h"
#include "reports/engine/DataSource.h"
#include "reports/engine/Report.h"
#include "reports/engine/SqlDataSource.h"

#include <QDate>
#include <QLocale>

#include <map>
#include <memory>

namespace zalogar {
class TDatabase;
}

namespace zalogar::report {

// What the two interest reports of one variant have in common: a query, an event dataset over
// it, the inputs of the tab and the choice of template.
class TInterestReport
{
public:
    virtual ~TInterestReport();

    TInterestReport(const TInterestReport&) = delete;
    TInterestReport& operator=(const TInterestReport&) = delete;

    // Closes the query and sets StartDate, EndDate and IsAll ("O" checked: IsAll = 0).
    void SetInputs(const QDate& startDate, const QDate& endDate, bool offOnly);
    bool OffOnly() const { return offOnly_; }

    // The template the inputs call for, with the event dataset registered under its name; the
    // dataset is closed, so that the preparation reads the database anew.
    TReport MakeReport();
    // MakeReport and lay out the pages without any window.
    TPreparedReport Prepare(const QLocale& locale = QLocale());

    TSqlDataSource& Query() { return query_; }
    const TSqlDataSource& Query() const { return query_; }
    TEventDataSet& DataSet() { return dataSet_; }
    // Name of the event dataset in the templates.
    virtual QString DataSetName() const = 0;
    // The template for the inputs ("O" checked: the O-only one).
    virtual QString TemplateName() const = 0;

protected:
    TInterestReport(TDatabase* db, const QString& sql);
    TDatabase* Database() const { return query_.Database(); }
    const QDate& StartDate() const { return start_; }
    const QDate& EndDate() const { return end_; }

private:
    TSqlDataSource query_;
    TEventDataSet dataSet_;
    QDate start_;
    QDate end_;
    bool offOnly_ = false;
};

// The sale results of one day and contract kind, in hundredths.
struct TSaleSums
{
    Money income = 0;
    Money profit = 0;
};

// Income and profit of every sale of the period, settled once: by day and OFF_FLAG, and by
// contract for the detailed report. The variant's contract list settles them.
class TPeriodSales
{
public:
    void Load(TContracts& settlement, const QDate& from, const QDate& to);
    void Clear();
    // Zero for a day without sales.
    TSaleSums Day(const QDate& day, int offFlag) const;
    // The sale of a contract sold on `day`, or nullptr.
    const TSaleSums* Sale(int contractId, const QDate& day) const;

private:
    std::map<std::pair<QDate, int>, TSaleSums> days_;
    std::map<int, std::pair<QDate, TSaleSums>> contracts_;
};

// The daily report of either variant: one record of periodPercED per day of the period.
class TDailyInterestReport : public TInterestReport
{
public:
    QString DataSetName() const override { return QStringLiteral("periodPercED"); }

    // The day current in periodPercED.
    const QDate& CurrentDay() const { return day_; }

protected:
    TDailyInterestReport(TDatabase* db, const QString& sql);
    // After the query has read the period, in the same snapshot.
    virtual void Opened() {}
    virtual QStringList ExtraFields() const = 0;
    virtual QVariant ExtraField(const QString& name, const QDate& day) const = 0;
    // The query's column of the day and OFF_FLAG, 0 when the day has no row.
    double QuerySum(const QDate& day, int offFlag, const QString& column) const;

private:
    void Open();
    QVariant Field(const QString& name) const;

    QDate day_;
    std::map<std::pair<QDate, int>, int> rows_; // (OP_DATE, OFF_FLAG) -> query row
};

// First variant: interest and the sale income and profit of each day.
class TPeriodPercReport : public TDailyInterestReport
{
public:
    // settlement: the first variant's contract list (not owned).
    TPeriodPercReport(TDatabase* db, TContracts* settlement);
    QString TemplateName() const override;

    static const QString& PeriodPercSql();

protected:
    void Opened() override;
    QStringList ExtraFields() const override;
    QVariant ExtraField(const QString& name, const QDate& day) const override;

private:
    TContracts* settlement_;
    TPeriodSales sales_;
};

// Second variant: interest and penalty received each day.
class TPenaltyPeriodPercReport : public TDailyInterestReport
{
public:
    explicit TPenaltyPeriodPercReport(TDatabase* db);
    QString TemplateName() const override;

    static const QString& PeriodPercSql();

protected:
    QStringList ExtraFields() const override;
    QVariant ExtraField(const QString& name, const QDate& day) const override;
};

// The detailed report of either variant: one record of periodPercDetED per row of its query,
// the rows of one day together.
class TDetailedInterestReport : public TInterestReport
{
public:
    QString DataSetName() const override { return QStringLiteral("periodPercDetED"); }

protected:
    TDetailedInterestReport(TDatabase* db, const QString& sql);
    virtual void Opened() {}
    virtual QStringList Fields() const = 0;
    virtual QVariant Field(const QString& name) const = 0;
    // The current row's column, an invalid QVariant for NULL.
    QVariant Column(const QString& name) const;
    // OP_SUM-like column when the row's OFF_FLAG is offFlag, else 0.
    double SumFor(const QString& column, int offFlag) const;

private:
    void Open();
};

// First variant: interest rows and the sale rows of the contracts sold in the period.
class TPeriodPercDetReport : public TDetailedInterestReport
{
public:
    TPeriodPercDetReport(TDatabase* db, TContracts* settlement);
    QString TemplateName() const override;

    static const QString& PeriodPercDetSql();

protected:
    void Opened() override;
    QStringList Fields() const override;
    QVariant Field(const QString& name) const override;

private:
    TContracts* settlement_;
    TPeriodSales sales_;
};

// Second variant: rows of interest or penalty paid, with the contract's number and client.
class TPenaltyPeriodPercDetReport : public TDetailedInterestReport
{
public:
    explicit TPenaltyPeriodPercDetReport(TDatabase* db);
    QString TemplateName() const override;

    static const QString& PeriodPercDetSql();

protected:
    QStringList Fields() const override;
    QVariant Field(const QString& name) const override;
};

} // namespace zalogar::report

#pragma once
// Contracts of the first variant and what is done to them: the contract list with its filters,
// the writes of a contract with its deposit, the state changes, the debts (the calculation
// itself is zcalc's; the lists load a contract's terms and operations and hand them over),
// the operation list with the debts after each operation, the sales list and the debtors.
//
// The second variant's classes (PenaltyContracts.h) derive from these and override the
// virtual operations that differ: the tables, the record class, the calculator and the
// operation columns. Nothing here asks which variant it serves.

#include "data/DBRecord.h"
#include "data/DataSetWrapper.h"
#include "domain/calc/Calculator.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <functional>
#include <span>
#include <map>
#include <memory>
#include <vector>

namespace zalogar {

class TDatabase;

using calc::Money;
using calc::OpDebtMap;
using calc::OpItem;
using calc::OpItemMap;
using calc::TwoSums;

// Days of the calculation and the dates of the database. The zero date (30.12.1899) is what a
// date look-up of a missing contract answers.
calc::Day DayOf(const QDate& date);
QDate DateOf(calc::Day day);
QDate ZeroDate();

// hundredths / 100 as a plain decimal number in its shortest form, with the locale's decimal
// separator and no digit groups: 80000 -> "800", 1250 -> "12,5" (Russian), -5 -> "-0,05".
QString PlainDecimal(Money hundredths);

// ---------------------------------------------------------------------------------------------
// Records

// One contract as the view ALLCONTRACTS shows it. Written only through TContracts::Add/Update.
class TContractInfo : public TDBRecord
{
public:
    TContractInfo();
    explicit TContractInfo(TDatabase* db);

    // Writes go through the contract list, which keeps contract and deposit together.
    void Insert() override {}
    void Update() override {}

    using TDBRecord::SetValue;
    using TDBRecord::Value;
    // The columns by their index in the record's table of names.
    virtual QVariant& Value(int index);
    virtual void SetValue(int index, const QVariant& value);
    virtual QString ColumnName(int index) const;
    virtual int ColumnCount() const;

    // Index of a column in the table of names, -1 when it has none.
    int IndexOf(const QString& column) const;
};

class TOperationInfo : public TDBRecord
{
public:
    TOperationInfo();
    explicit TOperationInfo(TDatabase* db);

    using TDBRecord::SetValue;
    using TDBRecord::Value;
    virtual QVariant& Value(int index);
    virtual void SetValue(int index, const QVariant& value);
    virtual QString ColumnName(int index) const;
    virtual int ColumnCount() const;
};

// A sale (SALES): 0 AGENT_ID, 1 CONTRACT_ID, 2 SALE_SUM, 3 SALE_PERC1, 4 SALE_PERC2, 5 SALE_INFO.
class TSaleInfo : public TDBRecord
{
public:
    TSaleInfo();
    explicit TSaleInfo(TDatabase* db);

    using TDBRecord::SetValue;
    using TDBRecord::Value;
    QVariant& Value(int index);
    void SetValue(int index, const QVariant& value);
    static QString ColumnName(int index);
};

// A listing for sale (TOSALE): 0 AGENT_ID, 1 CONTRACT_ID, 2 TOSALE_SUM, 3 TOSALE_INFO.
// The caller attaches the connection.
class TToSaleInfo : public TDBRecord
{
public:
    TToSaleInfo();

    using TDBRecord::SetValue;
    using TDBRecord::Value;
    QVariant& Value(int index);
    void SetValue(int index, const QVariant& value);
    static QString ColumnName(int index);
};

// ---------------------------------------------------------------------------------------------
// Contracts

// What a contract's debt and state are made of, as read at one moment. A dialog keeps the stamp
// of the figures it shows; its write checks it again under the contract's row lock, so that
// a payment, a closing or a sale from another workstation in between is never overlooked.
struct TContractStamp
{
    int state = -1; // -1: no such contract
    calc::ContractTerms terms;
    std::vector<calc::Operation> operations;
    friend bool operator==(const TContractStamp&, const TContractStamp&) = default;
};

class TContracts : public TQueryWrapper
{
public:
    explicit TContracts(TDatabase* db);
    ~TContracts() override;

    void GetById(int id, TDBRecord* record) override;
    void Add(TDBRecord* info) override;
    // CONTRACT_ID orders by C.CONTRACT_ID (the name is ambiguous in the join).
    void SetOrder(const TColumn& column) override;
    // " CONTRACT_ID" becomes " C.CONTRACT_ID" before the condition is added.
    void AddFilter(const QString& condition) override;
    // The replay of contract `id` through `to`: the first row, the rows from `from` on (only the
    // boundary days when boundariesOnly) and the operation rows of those days.
    virtual const OpItemMap& CalcOpItems(const QDate& from, const QDate& to, int id, bool boundariesOnly);
    virtual void Update(TDBRecord* info);
    virtual void Delete(TDBRecord* info);
    virtual void FilterByNumber(const QString& prefix);
    // The debts at the end of `date`; with fillOpDebts OpDebts() is rebuilt.
    virtual TwoSums GetDebt(const QDate& date, int id, bool fillOpDebts = false);
    // The settlement of a sale on `date` at the sale rates (whole percent a month).
    virtual TwoSums CalcSaleInterest(const QDate& date, int id, int rate1, int rate2);
    // The settlement of a contract already sold, at its stored rates and day of sale.
    virtual TwoSums GetSaleDebt(int id);
    // The settlements GetSaleDebt gives, for every contract sold (state 2) with its CONTRACT_CLOSE
    // from `from` through `to`, from two queries: CONTRACT_ID -> settlement.
    std::map<int, TwoSums> GetSaleDebts(const QDate& from, const QDate& to);
    // Contract and deposit in one transaction: either both are written or nothing is.
    virtual void Save(TDBRecord* info, bool isUpdate);

    // The stamp of contract `id` now.
    TContractStamp Stamp(int id);
    // GetDebt together with the stamp it was computed from, both read in one snapshot.
    TwoSums ReadDebt(const QDate& date, int id, TContractStamp& stamp);
    // Runs `writes` in one transaction that first takes contract `id`'s row (waiting while
    // another workstation's write holds it) and finds the contract still as `seen`. Otherwise
    // nothing is written and EConflict says what changed (closed, sold, deleted, another
    // operation). A write of the contract list among them ends the shared reading transaction
    // afterwards, as it does on its own.
    void WriteChecked(int id, const TContractStamp& seen, const std::function<void()>& writes);

    void FilterByClient(const QString& prefix);
    void FilterByAgent(const QString& prefix);
    void FilterByDate(const QDate& date);
    void FilterByState(int state);
    void FilterByOffFlag(int flag);

    QString NumberById(int id);
    // The client's name, "0" when the contract does not exist.
    QString ClientNameById(int id);
    // max(CONTRACT_ID) + 1, 0 for an empty table: the number proposed for a new contract.
    int NextId();

    void CloseContract(int id, const QDate& date);
    void SellContract(int id, const QDate& date);
    void ReopenContract(int id);

    const OpItemMap& OpItems() const { return opItems_; }
    const OpDebtMap& OpDebts() const { return opDebts_; }

    // The zero date when the contract does not exist.
    QDate LastOpDate(int id);
    QDate LastPaymentDate(int id);

    // A contract record of this list's variant (on the list's connection).
    virtual std::unique_ptr<TContractInfo> NewContractInfo() const;
    // The calculation of this list's variant.
    virtual const calc::Calculator& Calculator() const;
    // Runs a calculation of contract `id`: a sum that no longer fits the money type becomes an
    // error naming the contract, instead of a wrapped-round figure.
    template <class F>
    auto Calculate(int id, F&& f) -> decltype(f())
    {
        try {
            return f();
        } catch (const calc::MoneyOverflow&) {
            RaiseOverflow(id);
        }
    }
    [[noreturn]] void RaiseOverflow(int id);

    // What the calculation needs of contract `id`, read from InfoTable; raises the
    // "Не удалось прочитать информацию из базы данных" error when there is no such contract.
    calc::ContractTerms LoadTerms(int id);
    // Every stored operation of contract `id` dated through `to` (all of them when `to` is
    // invalid), in OP_DATE, OP_ID order.
    std::vector<calc::Operation> LoadOperations(int id, const QDate& to = QDate());

    // The debts of every contract of the list's tables at the end of `date`, in CONTRACT_ID
    // order, from two ordered queries (contracts with their deposits, then all operations).
    void ForEachDebt(const QDate& date, const std::function<void(int id, const TwoSums& debt)>& visit);
    // What the calculation needs of every contract of the list's tables that meets
    // `contractCondition` (on the contract row C; empty: all), in CONTRACT_ID order, from two
    // statements: the contracts with their deposits, then the operations (dated through `through`,
    // all when it is invalid) of the contracts that meet `operationsCondition`, which must hold for
    // at least those contracts (a cheaper, wider condition reads more rows, never fewer).
    // `binds` fill the "?" of each condition in turn.
    void ForEachContract(const QString& contractCondition, const QVariantList& contractBinds,
                         const QString& operationsCondition, const QVariantList& operationsBinds,
                         const QDate& through,
                         const std::function<void(int id, const calc::ContractTerms& terms,
                                                  std::span<const calc::Operation> ops)>& visit);

    // A contract of this list's tables sold on `saleDate` with its settlement, as GetSaleDebt
    // gives it, and the sale's price.
    struct TSoldContract
    {
        int id = 0;
        QDate saleDate;
        QVariant offFlag;  // NULL when the contract has no deposit row
        Money saleSum = 0;
        TwoSums settlement;
    };
    // Every contract sold (state 2, with its sale row) on a day from `from` through `to`, in
    // CONTRACT_ID order, from two queries in one snapshot instead of four statements a sale.
    std::vector<TSoldContract> SoldContracts(const QDate& from, const QDate& to);

    const QString& ContractsTable() const { return contractsTable_; }
    const QString& InfoTable() const { return infoTable_; }
    const QString& DepositsTable() const { return depositsTable_; }
    const QString& OperationsTable() const { return operationsTable_; }

protected:
    // For the second variant's constructors: the list is built on these tables.
    TContracts(TDatabase* db, QString contractsTable, QString infoTable, QString depositsTable,
               QString operationsTable);

    // The select part of the list on the current tables.
    virtual QString ListSelectPart() const;
    // Deposit columns of the variant that the list shows after the rate, each followed by ", ".
    virtual QString ListExtraColumns() const;
    // The deposit columns a write stores, in column order, with the record's values.
    virtual std::vector<std::pair<QString, QVariant>> DepositValues(TDBRecord& info, int placeId) const;
    // The expression for OP_PENALTY_SUM in the operations read for the calculation.
    virtual QString PenaltySumColumn() const;
    // The expression for PENALTY_PERC (of the deposit row under `alias`) in the terms read for
    // the calculation.
    virtual QString PenaltyPercColumn(const QString& alias) const;
    // The text of the error raised when a contract needed by the calculation is missing.
    virtual QString ReadFailure() const;

    void BuildList();
    // Runs a write in a transaction of its own (or in the caller's), then ends the shared
    // reading transaction, which closes every list: their owners re-open them.
    void Write(const std::function<void()>& statements);
    void SetState(int id, int state, const QVariant& closeDate);

private:
    QDate LastDate(int id, bool paymentsOnly);

    QString contractsTable_;
    QString infoTable_;
    QString depositsTable_;
    QString operationsTable_;
    OpDebtMap opDebts_;
    OpItemMap opItems_;
    bool listsToClose_ = false; // a write inside a caller's transaction ended the reading one
};

// ---------------------------------------------------------------------------------------------
// Operations of the contract selected in the master list, with the debts after each.

class TOperations : public TQueryWrapper
{
public:
    explicit TOperations(TDatabase* db, TContracts* masterList = nullptr);
    ~TOperations() override;

    void GetById(int id, TDBRecord* record) override;
    void Add(TDBRecord* op) override;
    // The computed debt columns are not in the database: a click on them changes nothing.
    void SetOrder(const TColumn& column) override;
    virtual void Update(TDBRecord* op);
    virtual void Delete(TDBRecord* op);

    // The list whose current row selects the contract (the dataset follows it) and whose
    // calculation fills the debt columns. nullptr detaches.
    void SetMasterList(TContracts* list);
    TContracts* MasterList() const { return master_; }

    // The debts shown after the last open, by OP_ID.
    const OpDebtMap& ShownDebts() const { return shown_; }

protected:
    // The computed columns that are never sorted.
    virtual bool IsComputedColumn(const QString& field) const;
    // Installs the shown texts of the debt columns from ShownDebts().
    virtual void InstallDebtTexts();
    void DebtText(const QString& field, Money (*pick)(const TwoSums&));

private:
    void AfterOpen();

    TContracts* master_ = nullptr;
    OpDebtMap shown_;
};

// ---------------------------------------------------------------------------------------------
// The sale of the contract selected in the master list, with its income and profit.

class TSales : public TQueryWrapper
{
public:
    // settlement: the contract list of the variant whose sales are shown (its contracts table
    // and its sale settlement); owned. A first-variant list is made when none is given.
    explicit TSales(TDatabase* db, std::unique_ptr<TContracts> settlement = nullptr);
    ~TSales() override;

    void GetById(int id, TDBRecord* record) override;
    void Add(TDBRecord* sale) override;
    virtual void Update(TDBRecord* sale);
    virtual void Delete(TDBRecord* sale);

    // SALE_SUM minus the base debt of the settlement.
    Money GetIncome(int id);
    // SALE_SUM minus every debt of the settlement.
    Money GetProfit(int id);

    TContracts* Settlement() const { return settlement_.get(); }

private:
    Money SaleSum(int id);
    void AfterOpen();

    std::unique_ptr<TContracts> settlement_;
    std::map<int, std::pair<Money, Money>> figures_; // CONTRACT_ID -> income, profit
};

// ---------------------------------------------------------------------------------------------
// Debtors: open contracts without an operation for a month that owe enough.

class TDebitors : public TContracts
{
public:
    explicit TDebitors(TDatabase* db);
    ~TDebitors() override;

    // The debts are those at the end of the day the list is opened.
    bool Open() override;
    // A union is ordered by the position of its output column; the computed columns and the
    // closed list change nothing.
    void SetOrder(const TColumn& column) override;

    virtual bool FilterRecord(const TRow& row);
    virtual void AfterOpen(TDataSet& set);
    virtual QString GetDebtTimeText(const TRow& row);
    virtual QString GetPercDebtText(const TRow& row);
    virtual QString GetToSaleSumText(const TRow& row);

    // The last operation day must lie before it.
    const QDate& Cutoff() const { return cutoff_; }

    // What the list computed for a contract in its last open: the debt at the end of today and
    // the day of the last payment. Every row is computed once per open.
    struct TRowDebt
    {
        calc::ContractTerms terms;
        TwoSums debt;
        QDate lastPayment;
    };
    const TRowDebt& RowDebt(int id);

protected:
    TDebitors(TDatabase* db, QString contractsTable, QString infoTable, QString depositsTable,
              QString operationsTable);
    // The open contracts whose last dated operation, or whose contract day when they have no
    // operation at all, lies before the cutoff (`cutoff`: the parameter's marker).
    QString DebitorsCondition(const QString& cutoff) const;
    // One pass over the open contracts, the last operation day as a subquery.
    virtual QString DebitorsSelect() const;
    // The select list of both halves of the union.
    virtual QString DebitorsColumns() const;
    // The join of the listings for sale, which only the first variant shows (empty: none).
    virtual QString DebitorsListingJoin() const;
    // The grid columns and the shown texts of the computed columns.
    virtual void AddDebitorColumns();
    virtual void InstallTexts();
    // Builds the query, the columns and the cutoff, and installs the dataset's handlers.
    void BuildDebitors();

private:
    QDate cutoff_;
    QDate today_;
    bool stale_ = true;
    std::map<int, TRowDebt> rowDebts_;
    // Reads and computes every row of the list at once.
    void LoadRowDebts();
};

} // namespace zalogar

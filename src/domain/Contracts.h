#pragma once
// The contract list with its filters, the writes of a contract with its deposit, the state
// changes and the debts (the calculation itself is zcalc's; the list loads a contract's terms
// and operations and hands them over).
//
// A list serves one variant, described by a TContractVariant: its tables, the columns only it
// has and its calculator. Nothing here asks which variant it serves.

#include "domain/ContractRecords.h"
#include "domain/DbValues.h"
#include "domain/calc/Calculator.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace zalogar {

class TDatabase;

using calc::Money;
using calc::OpDebtMap;
using calc::OpItem;
using calc::OpItemMap;
using calc::TwoSums;

// What a variant of contracts is made of.
struct TContractVariant
{
    QString contractsTable;  // CONTRACTS
    QString infoTable;       // ALLCONTRACTS: a contract with its deposit and names
    QString depositsTable;   // DEPOSITS
    QString operationsTable; // OPERATIONS
    // The penalty rate of the deposits and the penalty paid by an operation; empty when the
    // variant has none (the calculation then reads 0).
    QString penaltyPercColumn;
    QString penaltySumColumn;
    // The text of the error raised when a contract needed by the calculation is missing.
    QString readFailure;
    const calc::Calculator* calculator = nullptr;
    // A contract record of the variant, on a connection.
    std::unique_ptr<TContractInfo> (*newContractInfo)(TDatabase* db) = nullptr;
};

// CONTRACTS, DEPOSITS, OPERATIONS and the monthly compounding.
const TContractVariant& FirstVariant();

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

class TContracts : public TRecordList
{
public:
    explicit TContracts(TDatabase* db);
    ~TContracts() override;

    void Add(TDBRecord* info) override;
    // CONTRACT_ID orders by C.CONTRACT_ID (the name is ambiguous in the join).
    void SetOrder(const TColumn& column) override;
    // " CONTRACT_ID" becomes " C.CONTRACT_ID" before the condition is added.
    void AddFilter(const QString& condition) override;
    // A name of a joined book (client, agent, state) is looked up for each contract.
    void AddSearchFilter(const QString& field, const QString& typed) override;
    // In the order of the contract's number or id, the statement asks the engine for its first
    // rows soon (see Contracts.cpp).
    QString Statement() const override;
    // The replay of contract `id` through `to`: the first row, the rows from `from` on (only the
    // boundary days when boundariesOnly) and the operation rows of those days.
    virtual const OpItemMap& CalcOpItems(const QDate& from, const QDate& to, int id, bool boundariesOnly);
    void Update(TDBRecord* info) override;
    void Delete(TDBRecord* info) override;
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
    std::unique_ptr<TContractInfo> NewContractInfo() const;
    // The calculation of this list's variant.
    const calc::Calculator& Calculator() const { return *variant_.calculator; }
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
                         const QString& operationsCondition, const QVariantList& operationsBinds, const QDate& through,
                         const std::function<void(int id, const calc::ContractTerms& terms,
                                                  std::span<const calc::Operation> ops)>& visit);
    // The same for the contracts with CONTRACT_ID from `first` through `last`: their operations
    // come by the index on the contract column alone, without a join to the contracts.
    void ForEachContractIn(qint64 first, qint64 last, const QDate& through,
                           const std::function<void(int id, const calc::ContractTerms& terms,
                                                    std::span<const calc::Operation> ops)>& visit);

    // A contract of this list's tables sold on `saleDate` with its settlement, as GetSaleDebt
    // gives it, and the sale's price.
    struct TSoldContract
    {
        int id = 0;
        QDate saleDate;
        QVariant offFlag; // NULL when the contract has no deposit row
        Money saleSum = 0;
        TwoSums settlement;
    };
    // Every contract sold (state 2, with its sale row) on a day from `from` through `to`, in
    // CONTRACT_ID order, from two queries in one snapshot instead of four statements a sale.
    std::vector<TSoldContract> SoldContracts(const QDate& from, const QDate& to);

    const TContractVariant& Variant() const { return variant_; }
    const QString& ContractsTable() const { return variant_.contractsTable; }
    const QString& InfoTable() const { return variant_.infoTable; }
    const QString& DepositsTable() const { return variant_.depositsTable; }
    const QString& OperationsTable() const { return variant_.operationsTable; }

protected:
    // A list on the variant's tables; the select and the columns are left to the caller
    // (BuildList for the contract list).
    TContracts(TDatabase* db, const TContractVariant& variant);

    // The select part of the list on the variant's tables.
    QString ListSelectPart() const;
    // The deposit columns a write stores, in column order, with the record's values.
    std::vector<std::pair<QString, QVariant>> DepositValues(TDBRecord& info, int placeId) const;
    // The expression for OP_PENALTY_SUM in the operations read for the calculation.
    QString PenaltySumColumn() const;
    // The expression for PENALTY_PERC (of the deposit row under `alias`) in the terms read for
    // the calculation.
    QString PenaltyPercColumn(const QString& alias) const;

    void BuildList();
    // Runs a write in a transaction of its own (or in the caller's), then ends the shared
    // reading transaction, which closes every list: their owners re-open them.
    void Write(const std::function<void()>& statements);
    void SetState(int id, int state, const QVariant& closeDate);

private:
    QDate LastDate(int id, bool paymentsOnly);
    // ForEachContract with the operations' select given from its FROM clause's end on
    // (" join ... where ..." or " where ...").
    void ReadContracts(const QString& contractCondition, const QVariantList& contractBinds,
                       const QString& operationsRest, const QVariantList& operationsBinds, const QDate& through,
                       const std::function<void(int id, const calc::ContractTerms& terms,
                                                std::span<const calc::Operation> ops)>& visit);

    TContractVariant variant_;
    OpDebtMap opDebts_;
    OpItemMap opItems_;
    bool listsToClose_ = false; // a write inside a caller's transaction ended the reading one
};

} // namespace zalogar

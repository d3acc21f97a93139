#pragma once
// The records of a contract, its operations, its sale and its listing for sale, with their
// columns by index, and the lists whose rows are written through such records.

#include "data/DataSetWrapper.h"
#include "data/IndexedRecord.h"

namespace zalogar {

class TDatabase;

// One contract as the view ALLCONTRACTS shows it. Written only through TContracts::Add/Update.
class TContractInfo : public TIndexedRecord
{
public:
    TContractInfo();
    explicit TContractInfo(TDatabase* db);

    // Writes go through the contract list, which keeps contract and deposit together.
    void Insert() override {}
    void Update() override {}

protected:
    // A contract of another variant's view and columns.
    TContractInfo(const QString& table, const QStringList& columns, const char* className);
};

// 0 OP_ID, 1 AGENT_ID, 2 DEPOSIT_ID, 3 CLIENT_ID, 4 OP_SUM, 5 OP_PERC_SUM, 6 OP_INFO, 7 OP_DATE.
class TOperationInfo : public TIndexedRecord
{
public:
    TOperationInfo();
    explicit TOperationInfo(TDatabase* db);

protected:
    // An operation of another variant's table and columns.
    TOperationInfo(const QString& table, const QStringList& columns, const char* className);
};

// A sale (SALES): 0 AGENT_ID, 1 CONTRACT_ID, 2 SALE_SUM, 3 SALE_PERC1, 4 SALE_PERC2, 5 SALE_INFO.
class TSaleInfo : public TIndexedRecord
{
public:
    TSaleInfo();
    explicit TSaleInfo(TDatabase* db);
};

// A listing for sale (TOSALE): 0 AGENT_ID, 1 CONTRACT_ID, 2 TOSALE_SUM, 3 TOSALE_INFO.
// The caller attaches the connection.
class TToSaleInfo : public TIndexedRecord
{
public:
    TToSaleInfo();
};

// A list whose rows are written by the records handed to it, on the list's connection.
class TRecordList : public TQueryWrapper
{
public:
    using TQueryWrapper::TQueryWrapper;
    // Detaches the dataset from the master it follows.
    ~TRecordList() override;

    // The records load themselves: nothing to fill from the list.
    void GetById(int id, TDBRecord* record) override;
    void Add(TDBRecord* record) override;
    virtual void Update(TDBRecord* record);
    virtual void Delete(TDBRecord* record);
};

} // namespace zalogar

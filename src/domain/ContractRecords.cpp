/*
 * Ties the contract, operation, sale and to-sale records to their tables, key columns and column
 * lists, and lets a record list write records through its own database. The default constructors
 * supply the standard table; the constructors taking a table and columns put the same record type
 * on another one.
 */
#include "domain/ContractRecords.h"

#include "data/SchemaNames.h"

namespace zalogar {

namespace {

const QStringList kContractColumns = {
    col::kContractNum,   col::kContractId,  col::kClientName,    col::kAgentName,  col::kContractDate,
    col::kContractClose, col::kDepositSubj, col::kSubjectPrice,  col::kDepositSum, col::kDepositPerc,
    col::kDepositPlace,  col::kDollarPrice, col::kContractState, col::kOffFlag,    col::kContractNote,
};

const QStringList kOperationColumns = {
    col::kOpId,  col::kAgentId,   col::kDepositId, col::kClientId,
    col::kOpSum, col::kOpPercSum, col::kOpInfo,    col::kOpDate,
};

const QStringList kSaleColumns = {
    col::kAgentId, col::kContractId, col::kSaleSum, col::kSalePerc1, col::kSalePerc2, col::kSaleInfo,
};

const QStringList kToSaleColumns = {
    col::kAgentId,
    col::kContractId,
    col::kToSaleSum,
    col::kToSaleInfo,
};

} // namespace

TContractInfo::TContractInfo() : TContractInfo(QStringLiteral("ALLCONTRACTS"), kContractColumns, "TContractInfo") {}

TContractInfo::TContractInfo(TDatabase* db) : TContractInfo()
{
    SetDatabase(db);
}

// The key stays the contract id whatever table is passed, so that table and its column list must
// have it.
TContractInfo::TContractInfo(const QString& table, const QStringList& columns, const char* className)
    : TIndexedRecord(table, col::kContractId, columns, className)
{
}

TOperationInfo::TOperationInfo() : TOperationInfo(QStringLiteral("OPERATIONS"), kOperationColumns, "TOperationInfo") {}

TOperationInfo::TOperationInfo(TDatabase* db) : TOperationInfo()
{
    SetDatabase(db);
}

TOperationInfo::TOperationInfo(const QString& table, const QStringList& columns, const char* className)
    : TIndexedRecord(table, col::kOpId, columns, className)
{
}

// Keyed by contract, so a sale is found by its contract's id.
TSaleInfo::TSaleInfo() : TIndexedRecord(QStringLiteral("SALES"), col::kContractId, kSaleColumns, "TSaleInfo") {}

TSaleInfo::TSaleInfo(TDatabase* db) : TSaleInfo()
{
    SetDatabase(db);
}

TToSaleInfo::TToSaleInfo() : TIndexedRecord(QStringLiteral("TOSALE"), col::kContractId, kToSaleColumns, "TToSaleInfo")
{
}

// Unlinks the data set from its master before the list goes.
TRecordList::~TRecordList()
{
    if (DataSet())
        DataSet()->SetMaster(nullptr);
}

// Reads nothing and leaves the record untouched.
void TRecordList::GetById(int, TDBRecord*) {}

void TRecordList::Add(TDBRecord* record)
{
    // Set before the write, so that it runs on the list's database. The list neither stores nor
    // deletes the record.
    record->SetDatabase(Database());
    record->Insert();
}

void TRecordList::Update(TDBRecord* record)
{
    record->SetDatabase(Database());
    record->Update();
}

void TRecordList::Delete(TDBRecord* record)
{
    record->SetDatabase(Database());
    record->Delete();
}

} // namespace zalogar

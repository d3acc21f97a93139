#include "domain/ContractRecords.h"

namespace zalogar {

namespace {

const QStringList kContractColumns = {
    QStringLiteral("CONTRACT_NUM"),   QStringLiteral("CONTRACT_ID"),    QStringLiteral("CLIENT_NAME"),
    QStringLiteral("AGENT_NAME"),     QStringLiteral("CONTRACT_DATE"),  QStringLiteral("CONTRACT_CLOSE"),
    QStringLiteral("DEPOSIT_SUBJ"),   QStringLiteral("SUBJECT_PRICE"),  QStringLiteral("DEPOSIT_SUM"),
    QStringLiteral("DEPOSIT_PERC"),   QStringLiteral("DEPOSIT_PLACE"),  QStringLiteral("DOLLAR_PRICE"),
    QStringLiteral("CONTRACT_STATE"), QStringLiteral("OFF_FLAG"),       QStringLiteral("CONTRACT_NOTE"),
};

const QStringList kOperationColumns = {
    QStringLiteral("OP_ID"),  QStringLiteral("AGENT_ID"),    QStringLiteral("DEPOSIT_ID"),
    QStringLiteral("CLIENT_ID"), QStringLiteral("OP_SUM"), QStringLiteral("OP_PERC_SUM"),
    QStringLiteral("OP_INFO"), QStringLiteral("OP_DATE"),
};

const QStringList kSaleColumns = {
    QStringLiteral("AGENT_ID"),   QStringLiteral("CONTRACT_ID"), QStringLiteral("SALE_SUM"),
    QStringLiteral("SALE_PERC1"), QStringLiteral("SALE_PERC2"),  QStringLiteral("SALE_INFO"),
};

const QStringList kToSaleColumns = {
    QStringLiteral("AGENT_ID"), QStringLiteral("CONTRACT_ID"), QStringLiteral("TOSALE_SUM"),
    QStringLiteral("TOSALE_INFO"),
};

} // namespace

TContractInfo::TContractInfo() : TContractInfo(QStringLiteral("ALLCONTRACTS"), kContractColumns, "TContractInfo") {}

TContractInfo::TContractInfo(TDatabase* db) : TContractInfo()
{
    SetDatabase(db);
}

TContractInfo::TContractInfo(const QString& table, const QStringList& columns, const char* className)
    : TIndexedRecord(table, QStringLiteral("CONTRACT_ID"), columns, className)
{
}

TOperationInfo::TOperationInfo()
    : TOperationInfo(QStringLiteral("OPERATIONS"), kOperationColumns, "TOperationInfo")
{
}

TOperationInfo::TOperationInfo(TDatabase* db) : TOperationInfo()
{
    SetDatabase(db);
}

TOperationInfo::TOperationInfo(const QString& table, const QStringList& columns, const char* className)
    : TIndexedRecord(table, QStringLiteral("OP_ID"), columns, className)
{
}

TSaleInfo::TSaleInfo() : TIndexedRecord(QStringLiteral("SALES"), QStringLiteral("CONTRACT_ID"), kSaleColumns, "TSaleInfo")
{
}

TSaleInfo::TSaleInfo(TDatabase* db) : TSaleInfo()
{
    SetDatabase(db);
}

TToSaleInfo::TToSaleInfo()
    : TIndexedRecord(QStringLiteral("TOSALE"), QStringLiteral("CONTRACT_ID"), kToSaleColumns, "TToSaleInfo")
{
}

TRecordList::~TRecordList()
{
    if (DataSet())
        DataSet()->SetMaster(nullptr);
}

void TRecordList::GetById(int, TDBRecord*) {}

void TRecordList::Add(TDBRecord* record)
{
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

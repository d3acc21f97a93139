#pragma once
// The column names of the schema (sql/*.sql) as the code names them: in field lists, record
// values and grid columns. SQL statement texts keep writing the names out, so that a statement
// reads as one piece.
//
// A name shared by several tables is listed once, under the table that owns it; the second
// variant's tables (PENALTY_*) carry the same names as the first's.

#include <QString>

namespace zalogar::col {

// CLIENTS
inline const QString kClientId = QStringLiteral("CLIENT_ID");
inline const QString kClientName = QStringLiteral("CLIENT_NAME");
inline const QString kClientAddress = QStringLiteral("CLIENT_ADDRESS");
inline const QString kClientPhone = QStringLiteral("CLIENT_PHONE");
inline const QString kClientInfo = QStringLiteral("CLIENT_INFO");

// AGENTS, AGENTS_GROUP
inline const QString kAgentId = QStringLiteral("AGENT_ID");
inline const QString kAgentName = QStringLiteral("AGENT_NAME");
inline const QString kAgentLogin = QStringLiteral("AGENT_LOGIN");
inline const QString kAgentPassword = QStringLiteral("AGENT_PASSWORD");
inline const QString kGroupId = QStringLiteral("GROUP_ID");
inline const QString kGroupName = QStringLiteral("GROUP_NAME");

// PLACES
inline const QString kPlaceId = QStringLiteral("PLACE_ID");
inline const QString kPlaceName = QStringLiteral("PLACE_NAME");

// CONTRACT_STATES
inline const QString kStateId = QStringLiteral("STATE_ID");
inline const QString kStateName = QStringLiteral("STATE_NAME");

// CONTRACTS
inline const QString kContractId = QStringLiteral("CONTRACT_ID");
inline const QString kContractNum = QStringLiteral("CONTRACT_NUM");
inline const QString kContractDate = QStringLiteral("CONTRACT_DATE");
inline const QString kContractState = QStringLiteral("CONTRACT_STATE");
inline const QString kContractClose = QStringLiteral("CONTRACT_CLOSE");
inline const QString kNote = QStringLiteral("NOTE");

// DEPOSITS (keyed by CONTRACT_ID)
inline const QString kDepositSum = QStringLiteral("DEPOSIT_SUM");
inline const QString kDepositPerc = QStringLiteral("DEPOSIT_PERC");
inline const QString kDollarPrice = QStringLiteral("DOLLAR_PRICE");
inline const QString kSubjectPrice = QStringLiteral("SUBJECT_PRICE");
inline const QString kDepositSubj = QStringLiteral("DEPOSIT_SUBJ");
inline const QString kOffFlag = QStringLiteral("OFF_FLAG");
inline const QString kDepositPlace = QStringLiteral("DEPOSIT_PLACE");
// PENALTY_DEPOSITS only.
inline const QString kPenaltyPerc = QStringLiteral("PENALTY_PERC");

// OPERATIONS (DEPOSIT_ID is the contract's id)
inline const QString kOpId = QStringLiteral("OP_ID");
inline const QString kDepositId = QStringLiteral("DEPOSIT_ID");
inline const QString kOpSum = QStringLiteral("OP_SUM");
inline const QString kOpPercSum = QStringLiteral("OP_PERC_SUM");
inline const QString kOpInfo = QStringLiteral("OP_INFO");
inline const QString kOpDate = QStringLiteral("OP_DATE");
// PENALTY_OPERATIONS only.
inline const QString kOpPenaltySum = QStringLiteral("OP_PENALTY_SUM");

// SALES
inline const QString kSaleSum = QStringLiteral("SALE_SUM");
inline const QString kSalePerc1 = QStringLiteral("SALE_PERC1");
inline const QString kSalePerc2 = QStringLiteral("SALE_PERC2");
inline const QString kSaleInfo = QStringLiteral("SALE_INFO");

// TOSALE
inline const QString kToSaleSum = QStringLiteral("TOSALE_SUM");
inline const QString kToSaleInfo = QStringLiteral("TOSALE_INFO");

// The views ALLCONTRACTS and ALLPENALTYCONTRACTS: CONTRACTS.NOTE under another name.
inline const QString kContractNote = QStringLiteral("CONTRACT_NOTE");
// SALES_VIEW: the contract's closing day, and 1 for a contract of the second variant.
inline const QString kSaleDate = QStringLiteral("SALE_DATE");
inline const QString kPenaltyFlag = QStringLiteral("PENALTY_FLAG");

} // namespace zalogar::col

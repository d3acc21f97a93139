/*
 * Sets up the penalty variant mostly by configuration: PenaltyVariant names the tables, columns,
 * calculator and record factory, and the inherited lists and records are constructed from it. The
 * operation and debtor lists override the pieces that differ, which the base classes reach through
 * virtual calls. Base constructors run first, so the derived ones complete or replace what was set
 * up there.
 */
#include "domain/PenaltyContracts.h"

#include "data/Errors.h"
#include "data/SchemaNames.h"

namespace zalogar {

namespace {

// The order gives the field index, so inserting a name shifts those after it: PENALTY_PERC stays
// at 10 only while ten names precede it.
const QStringList kPenaltyContractColumns = {
    col::kContractNum,  col::kContractId,    col::kClientName,  col::kAgentName,
    col::kContractDate, col::kContractClose, col::kDepositSubj, col::kSubjectPrice,
    col::kDepositSum,   col::kDepositPerc,   col::kPenaltyPerc, col::kDepositPlace,
    col::kDollarPrice,  col::kContractState, col::kOffFlag,     col::kContractNote,
};

const QStringList kPenaltyOperationColumns = {
    col::kOpId,      col::kAgentId,      col::kDepositId, col::kClientId, col::kOpSum,
    col::kOpPercSum, col::kOpPenaltySum, col::kOpInfo,    col::kOpDate,
};

// Returns the base type, so code that holds only a TContractVariant can create the matching record
// through its function pointer.
std::unique_ptr<TContractInfo> NewPenaltyContractInfo(TDatabase* db)
{
    return std::make_unique<TPenaltyContractInfo>(db);
}

} // namespace

const TContractVariant& PenaltyVariant()
{
    // Declared before variant, which keeps its address: statics are destroyed in reverse order, so
    // the calculator outlives the description. Both are created at the first call and shared by
    // later ones.
    static const calc::PenaltyVariantCalc calc;
    static const TContractVariant variant{
        .contractsTable = QStringLiteral("PENALTY_CONTRACTS"),
        .infoTable = QStringLiteral("ALLPENALTYCONTRACTS"),
        .depositsTable = QStringLiteral("PENALTY_DEPOSITS"),
        .operationsTable = QStringLiteral("PENALTY_OPERATIONS"),
        .penaltyPercColumn = col::kPenaltyPerc,
        .penaltySumColumn = col::kOpPenaltySum,
        .readFailure = QStringLiteral("Не удалось прочитать информацию из базы данных ") + Z_INFO("PenaltyContracts"),
        .calculator = &calc,
        .newContractInfo = &NewPenaltyContractInfo,
    };
    return variant;
}

// ---------------------------------------------------------------------------------------------
// Records

TPenaltyContractInfo::TPenaltyContractInfo()
    : TContractInfo(PenaltyVariant().infoTable, kPenaltyContractColumns, "TPenaltyContractInfo")
{
}

TPenaltyContractInfo::TPenaltyContractInfo(TDatabase* db) : TPenaltyContractInfo()
{
    SetDatabase(db);
}

TPenaltyOperationInfo::TPenaltyOperationInfo()
    : TOperationInfo(PenaltyVariant().operationsTable, kPenaltyOperationColumns, "TPenaltyOperationInfo")
{
}

TPenaltyOperationInfo::TPenaltyOperationInfo(TDatabase* db) : TPenaltyOperationInfo()
{
    SetDatabase(db);
}

// ---------------------------------------------------------------------------------------------
// TPenaltyContracts

TPenaltyContracts::TPenaltyContracts(TDatabase* db) : TContracts(db, PenaltyVariant())
{
    BuildList();
}

TPenaltyContracts::~TPenaltyContracts() = default;

// ---------------------------------------------------------------------------------------------
// TPenaltyOperations

TPenaltyOperations::TPenaltyOperations(TDatabase* db, TContracts* masterList) : TOperations(db, masterList)
{
    // Replaces the base's select on OPERATIONS. The WherePart, OrderPart, master link and
    // after-open handler set by the base remain in force, so the aliases O, C and A must keep
    // fitting them.
    SelectPart = QStringLiteral("select O.OP_ID, O.OP_DATE, O.OP_SUM/100.00 AS OP_SUM, "
                                "O.OP_PERC_SUM/100.00 AS OP_PERC_SUM, O.OP_PENALTY_SUM/100.00 AS OP_PENALTY_SUM, "
                                "O.OP_SUM AS BASE_DEBT, O.OP_PERC_SUM AS PERC_DEBT, O.OP_PENALTY_SUM AS PENALTY_DEBT, "
                                "A.AGENT_NAME, O.OP_INFO from PENALTY_OPERATIONS O, CLIENTS C, AGENTS A ");
    // The base constructor has already added its seven columns; without clearing they would appear
    // twice.
    ClearColumns();
    AddColumn(col::kOpDate, 60, QStringLiteral("Дата"));
    AddColumn(col::kOpSum, 70, QStringLiteral("Погашено осн."));
    AddColumn(col::kOpPercSum, 70, QStringLiteral("Погашено %"));
    AddColumn(col::kOpPenaltySum, 70, QStringLiteral("Погашено штрафа"));
    AddColumn(QStringLiteral("BASE_DEBT"), 75, QStringLiteral("Долг по осн."));
    AddColumn(QStringLiteral("PERC_DEBT"), 70, QStringLiteral("Долг по %"));
    AddColumn(QStringLiteral("PENALTY_DEBT"), 70, QStringLiteral("Долг по штрафу"));
    AddColumn(col::kAgentName, 120, QStringLiteral("Агент"));
    AddColumn(col::kOpInfo, 120, QStringLiteral("Примечание"));
}

TPenaltyOperations::~TPenaltyOperations() = default;

bool TPenaltyOperations::IsComputedColumn(const QString& field) const
{
    // PENALTY_DEBT holds the raw paid penalty in the query, so sorting by it would not follow the
    // debts shown.
    return TOperations::IsComputedColumn(field) ||
           field.compare(QLatin1String("PENALTY_DEBT"), Qt::CaseInsensitive) == 0;
}

void TPenaltyOperations::InstallDebtTexts()
{
    // TOperations::AfterOpen makes this call after filling shown_, so the penalty text reads the
    // same calculated debts as the other two.
    TOperations::InstallDebtTexts();
    DebtText(QStringLiteral("PENALTY_DEBT"), [](const TwoSums& s) { return s.Penalty(); });
}

// ---------------------------------------------------------------------------------------------
// TPenaltyDebitors

TPenaltyDebitors::TPenaltyDebitors(TDatabase* db) : TDebitors(db, PenaltyVariant())
{
    // Only here are this class's overrides in effect; called from the base constructor,
    // BuildDebitors would take the first variant's TOSALE columns and join.
    BuildDebitors();
}

TPenaltyDebitors::~TPenaltyDebitors() = default;

// Names no TS column, since this variant joins no listings, and adds the PENALTY_DEBT placeholder
// to which InstallTexts attaches the penalty text.
QString TPenaltyDebitors::DebitorsColumns() const
{
    // The rate is shown in percent, so its scaled form comes before the deposit's own columns
    // and keeps the name.
    return QStringLiteral("C.*, D.SUBJECT_PRICE/100.00 AS SUBJECT_PRICE, D.DEPOSIT_PERC/100.00 AS DEPOSIT_PERC, D.*, "
                          "P.PLACE_NAME, D.DEPOSIT_SUM/100.00 AS DEP_SUM, CL.CLIENT_NAME AS CLIENT_NAME, "
                          "A.AGENT_NAME AS AGENT_NAME, CS.STATE_NAME, cast('' as varchar(20)) AS PERC_DEBT, "
                          "cast('' as varchar(20)) AS DEBT_TIME, cast('' as varchar(20)) AS PENALTY_DEBT ");
}

QString TPenaltyDebitors::DebitorsListingJoin() const
{
    // The empty text also makes AddDebitorColumns and InstallTexts leave out the listing's
    // columns.
    return QString();
}

} // namespace zalogar

#include "domain/Contracts.h"

#include "data/Database.h"
#include "data/Errors.h"
#include "data/FirebirdDialect.h"
#include "data/SchemaNames.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <optional>
#include <utility>

namespace zalogar {

namespace {

// Rows of the contract list read at a time: a few screens.
constexpr int kListPacket = 100;

// How the list joins a contract's state, and the same join that no index serves.
const QString kStateJoin = QStringLiteral("C.CONTRACT_STATE = CS.STATE_ID");
const QString kStateJoinUnindexed = QStringLiteral("C.CONTRACT_STATE + 0 = CS.STATE_ID");

// The name look-ups of the reference books, on records, so that the contract list needs no
// book object: a missing client is 0, a missing agent or place raises the record error.
int ClientIdByName(TDatabase* db, const QString& name)
{
    if (name.isEmpty())
        return 0; // an empty key would select the whole table
    TDBRecord rec;
    rec.SetDatabase(db);
    rec.SetTableName(QStringLiteral("CLIENTS"));
    rec.SetValue(col::kClientName, name, true);
    if (!rec.Load())
        return 0;
    return rec.GetValue(col::kClientId).toInt();
}

int IdByName(TDatabase* db, const QString& table, const QString& nameColumn, const QString& idColumn,
             const QString& name)
{
    TDBRecord rec;
    rec.SetDatabase(db);
    rec.SetTableName(table);
    if (!name.isEmpty()) {
        rec.SetValue(nameColumn, name, true);
        rec.Load();
    }
    return rec.Value(idColumn).toInt();
}

QString ChangeText(const TContractStamp& seen, const TContractStamp& now)
{
    QString what;
    if (now.state == -1)
        what = QStringLiteral("договор удалён");
    else if (now.state != seen.state && now.state == 1)
        what = QStringLiteral("договор закрыт");
    else if (now.state != seen.state && now.state == 2)
        what = QStringLiteral("договор продан");
    else if (now.state != seen.state)
        what = QStringLiteral("договор открыт снова");
    else if (now.operations != seen.operations)
        what = QStringLiteral("по договору проведена другая операция");
    else if (now.terms != seen.terms)
        what = QStringLiteral("договор отредактирован");
    else
        what = QStringLiteral("договор изменяется на другом рабочем месте");
    return QStringLiteral("Пока было открыто это окно, %1: ничего не сохранено, цифры в окне обновлены — "
                          "проверьте их и повторите.")
        .arg(what);
}

std::unique_ptr<TContractInfo> NewFirstContractInfo(TDatabase* db)
{
    return std::make_unique<TContractInfo>(db);
}

} // namespace

const TContractVariant& FirstVariant()
{
    static const calc::FirstVariantCalc calc;
    static const TContractVariant variant{
        .contractsTable = QStringLiteral("CONTRACTS"),
        .infoTable = QStringLiteral("ALLCONTRACTS"),
        .depositsTable = QStringLiteral("DEPOSITS"),
        .operationsTable = QStringLiteral("OPERATIONS"),
        .penaltyPercColumn = QString(),
        .penaltySumColumn = QString(),
        .readFailure = QStringLiteral("Не удалось прочитать информацию из базы данных ") + Z_INFO("Contracts"),
        .calculator = &calc,
        .newContractInfo = &NewFirstContractInfo,
    };
    return variant;
}

// ---------------------------------------------------------------------------------------------
// The list

TContracts::TContracts(TDatabase* db) : TContracts(db, FirstVariant())
{
    BuildList();
}

TContracts::TContracts(TDatabase* db, const TContractVariant& variant) : TRecordList(db), variant_(variant) {}

TContracts::~TContracts() = default;

QString TContracts::ListSelectPart() const
{
    // The variant's penalty rate is shown after the deposit's own rate.
    const QString& penalty = variant_.penaltyPercColumn;
    const QString extra = penalty.isEmpty() ? QString()
                                            : QStringLiteral("D.") + penalty + QStringLiteral(" AS ") + penalty +
                                                  QStringLiteral(", ");
    return QStringLiteral("select C.CONTRACT_ID, C.CONTRACT_NUM, CL.CLIENT_NAME, A.AGENT_NAME, C.CONTRACT_DATE, "
                          "C.CONTRACT_CLOSE, CS.STATE_NAME, C.NOTE, D.DEPOSIT_SUBJ, "
                          "D.DEPOSIT_SUM/100.00 AS DEPOSIT_SUM, D.DEPOSIT_PERC/100.00 AS DEPOSIT_PERC, ") +
           extra + QStringLiteral("D.OFF_FLAG, P.PLACE_NAME from ") + ContractsTable() +
           QStringLiteral(" C, CLIENTS CL, AGENTS A, ") + DepositsTable() +
           QStringLiteral(" D, CONTRACT_STATES CS, PLACES P");
}

void TContracts::BuildList()
{
    SelectPart = ListSelectPart();
    WherePart = QStringLiteral("where C.CLIENT_ID = CL.CLIENT_ID and C.AGENT_ID = A.AGENT_ID and "
                               "C.CONTRACT_ID = D.CONTRACT_ID and ") +
                kStateJoin + QStringLiteral(" and P.PLACE_ID = D.DEPOSIT_PLACE");
    OrderPart = QStringLiteral(" order by C.CONTRACT_NUM");
    // The list is read as its grid shows it, a few screens at a time, not all at once.
    DataSet()->SetPacketRecords(kListPacket);
    ClearColumns();
    AddColumn(col::kContractNum, 40, QStringLiteral("Номер"));
    AddColumn(col::kContractDate, 60, QStringLiteral("Дата"));
    AddColumn(col::kDepositSum, 80, QStringLiteral("Сумма кредита"));
    AddColumn(col::kDepositPerc, 20, QStringLiteral("%"));
    AddColumn(col::kClientName, 80, QStringLiteral("ФИО клиента"));
    AddColumn(col::kAgentName, 80, QStringLiteral("Агент"));
    AddColumn(col::kStateName, 80, QStringLiteral("Состояние"));
    AddColumn(col::kOffFlag, 10, QStringLiteral("O"));
    AddColumn(col::kDepositSubj, 120, QStringLiteral("Залог"));
    AddColumn(col::kNote, 120, QStringLiteral("Примечание"));
    AddColumn(col::kContractClose, 60, QStringLiteral("Дата закрытия"));
}

void TContracts::Add(TDBRecord* info)
{
    Save(info, false);
}

void TContracts::Update(TDBRecord* info)
{
    Save(info, true);
}

void TContracts::SetOrder(const TColumn& column)
{
    if (column.FieldName.compare(col::kContractId, Qt::CaseInsensitive) != 0) {
        TQueryWrapper::SetOrder(column);
        return;
    }
    OrderPart = QStringLiteral(" order by C.CONTRACT_ID");
    if (DataSet()->Active()) {
        Close();
        Open();
    }
}

QString TContracts::Statement() const
{
    QString sql = TQueryWrapper::Statement();
    // The list is read a screen at a time. In the order of a unique key the engine can walk
    // that key's index and hand out the first rows at once instead of sorting the whole list
    // first, but only when told the first rows are wanted soon ("first" with no real limit)
    // and when the join starts from the contracts: the contract's state, joined through its
    // index, would lead the join whenever the list is filtered by state. Other orders keep the
    // sorted plan (and the order it gives rows of equal keys).
    static const QRegularExpression unique(QStringLiteral("^ order by (C\\.)?(CONTRACT_NUM|CONTRACT_ID)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (!unique.match(OrderPart).hasMatch() || !sql.startsWith(QLatin1String("select "), Qt::CaseInsensitive))
        return sql;
    sql.insert(7, QStringLiteral("first 2147483647 "));
    sql.replace(kStateJoin, kStateJoinUnindexed);
    return sql;
}

void TContracts::AddFilter(const QString& condition)
{
    // CONTRACT_ID is a column of several joined tables; a condition that starts with it is
    // taken to mean the contract's, like one that has it after a space.
    static const QRegularExpression bare(QStringLiteral("(^| )CONTRACT_ID"));
    QString c = condition;
    c.replace(bare, QStringLiteral("\\1C.CONTRACT_ID"));
    TQueryWrapper::AddFilter(c);
}

void TContracts::AddSearchFilter(const QString& field, const QString& typed)
{
    // Put on the book's own row, the condition leads the engine to start the join from that
    // book and to sort every contract it finds before handing out the first; looked up for each
    // contract, it leaves the join in the order of the contract numbers' index, and the first
    // rows come at once when many contracts match (when hardly any does, every contract is
    // looked at). The rows are the same: each contract has one row of each book.
    struct TBook
    {
        const char* field;
        const char* table;
        const char* key;
        const char* reference;
        bool manyRows;
    };
    static const TBook books[] = {{"CLIENT_NAME", "CLIENTS", "CLIENT_ID", "C.CLIENT_ID", true},
                                  {"AGENT_NAME", "AGENTS", "AGENT_ID", "C.AGENT_ID", false},
                                  {"STATE_NAME", "CONTRACT_STATES", "STATE_ID", "C.CONTRACT_STATE", false}};
    for (const TBook& b : books) {
        if (field.compare(QLatin1String(b.field), Qt::CaseInsensitive) != 0)
            continue;
        // Clients are many: from three letters on their names are few, and the join from the
        // clients so named finds their contracts sooner than a walk over all contracts would.
        if (b.manyRows && typed.size() >= 3)
            break;
        const QString name = FieldCondition(QStringLiteral("B.") + field, typed, true, true);
        AddFilter(QStringLiteral("exists (select 1 from %1 B where B.%2 = %3 and %4)")
                      .arg(QLatin1String(b.table), QLatin1String(b.key), QLatin1String(b.reference), name));
        return;
    }
    TQueryWrapper::AddSearchFilter(field, typed);
}

void TContracts::FilterByNumber(const QString& prefix)
{
    AddFieldFilter(QStringLiteral("C.CONTRACT_NUM"), prefix, true, true);
}

void TContracts::FilterByClient(const QString& prefix)
{
    AddFieldFilter(col::kClientName, prefix, true, true);
}

void TContracts::FilterByAgent(const QString& prefix)
{
    AddFieldFilter(col::kAgentName, prefix, true, true);
}

void TContracts::FilterByDate(const QDate& date)
{
    AddFieldFilter(col::kContractDate, date, false, false);
}

void TContracts::FilterByState(int state)
{
    AddFieldFilter(col::kContractState, state, false, false);
}

void TContracts::FilterByOffFlag(int flag)
{
    AddFieldFilter(col::kOffFlag, flag, false, false);
}

std::unique_ptr<TContractInfo> TContracts::NewContractInfo() const
{
    return variant_.newContractInfo(Database());
}

QString TContracts::PenaltySumColumn() const
{
    return variant_.penaltySumColumn.isEmpty() ? QStringLiteral("0") : variant_.penaltySumColumn;
}

QString TContracts::PenaltyPercColumn(const QString& alias) const
{
    return variant_.penaltyPercColumn.isEmpty() ? QStringLiteral("0") : alias + variant_.penaltyPercColumn;
}

void TContracts::RaiseOverflow(int id)
{
    throw Exception(QStringLiteral("Долг по договору №") + NumberById(id) +
                    QStringLiteral(" не помещается в денежный тип: суммы больше 92 233 720 368 547 758,07 у.е. "
                                   "не рассчитываются") +
                    Z_INFO("Contracts"));
}

QString TContracts::NumberById(int id)
{
    std::unique_ptr<TContractInfo> rec = NewContractInfo();
    rec->TDBRecord::SetValue(col::kContractId, id, true);
    rec->SetDatabase(Database());
    rec->SetTableName(ContractsTable());
    if (!rec->Load())
        throw Exception(QStringLiteral("Не удалось прочитать информацию из базы \n\nInfo: \t\t\t\t\t\t"
                                       "fn: TContracts::NumberById(const int id), Contracts:") +
                        QString::number(__LINE__));
    return rec->GetValue(col::kContractNum).toString();
}

QString TContracts::ClientNameById(int id)
{
    const QVariant name = Database()->Scalar(QStringLiteral("select CL.CLIENT_NAME from ") + ContractsTable() +
                                                 QStringLiteral(" C, CLIENTS CL where C.CONTRACT_ID = ? and "
                                                                "CL.CLIENT_ID = C.CLIENT_ID"),
                                             {id});
    if (!name.isValid() || name.isNull())
        return QStringLiteral("0");
    return name.toString();
}

int TContracts::NextId()
{
    const QVariant next = Database()->Scalar(QStringLiteral("select max(CONTRACT_ID)+1 AS NEXT_ID from ") +
                                             ContractsTable());
    return next.isValid() && !next.isNull() ? next.toInt() : 0;
}

void TContracts::Write(const std::function<void()>& statements)
{
    TDatabase* db = Database();
    if (db->InTransaction()) {
        statements();
        listsToClose_ = true; // when the caller's transaction commits
        return;
    }
    {
        TTransactionGuard tr(*db);
        statements();
        tr.Commit();
    }
    db->DefaultTransaction()->Commit();
}

std::vector<std::pair<QString, QVariant>> TContracts::DepositValues(TDBRecord& info, int placeId) const
{
    auto v = [&](const QString& column) {
        return BindColumnValue(*Database(), DepositsTable(), column, info.GetValue(column));
    };
    std::vector<std::pair<QString, QVariant>> values = {
        {col::kDepositSum, v(col::kDepositSum)},
        {col::kDepositPerc, v(col::kDepositPerc)},
        {col::kDollarPrice, v(col::kDollarPrice)},
        {col::kSubjectPrice, v(col::kSubjectPrice)},
        {col::kDepositSubj, v(col::kDepositSubj)},
        {col::kOffFlag, v(col::kOffFlag)},
        {col::kDepositPlace, placeId},
    };
    const QString& penalty = variant_.penaltyPercColumn;
    if (!penalty.isEmpty())
        values.emplace_back(penalty, BindValue(info.GetValue(penalty), TColumnKind::Number));
    return values;
}

void TContracts::Save(TDBRecord* info, bool isUpdate)
{
    TDatabase* db = Database();
    const int clientId = ClientIdByName(db, info->GetValue(col::kClientName).toString());
    const int agentId = IdByName(db, QStringLiteral("AGENTS"), col::kAgentName, col::kAgentId,
                                 info->GetValue(col::kAgentName).toString());
    const int placeId = IdByName(db, QStringLiteral("PLACES"), col::kPlaceName, col::kPlaceId,
                                 info->GetValue(col::kDepositPlace).toString());
    // Each value by the type of the column it is written to: a note or number that looks like a
    // date stays the text typed.
    auto bind = [&](const QString& column, const QString& value) {
        return BindColumnValue(*db, ContractsTable(), column, info->GetValue(value));
    };
    const QVariant date = bind(col::kContractDate, col::kContractDate);
    const QVariant note = bind(col::kNote, col::kContractNote);
    const QVariant number = bind(col::kContractNum, col::kContractNum);
    const std::vector<std::pair<QString, QVariant>> deposit = DepositValues(*info, placeId);

    int id = isUpdate ? info->GetValue(col::kContractId).toInt() : 0;
    Write([&]() {
        if (!isUpdate) {
            id = TFirebirdDialect::NextContractId(*db);
            db->Exec(QStringLiteral("insert into ") + ContractsTable() +
                         QStringLiteral(" (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_STATE, NOTE, "
                                        "CONTRACT_CLOSE, CONTRACT_NUM) values (?, ?, ?, ?, 0, ?, NULL, ?)"),
                     {id, clientId, agentId, date, note, number})
                .finish();
        } else {
            db->Exec(QStringLiteral("update ") + ContractsTable() +
                         QStringLiteral(" set CLIENT_ID = ?, AGENT_ID = ?, CONTRACT_DATE = ?, NOTE = ?, "
                                        "CONTRACT_NUM = ? where CONTRACT_ID = ?"),
                     {clientId, agentId, date, note, number, id})
                .finish();
        }
        QStringList columns;
        QStringList marks;
        QVariantList values;
        for (const auto& [column, value] : deposit) {
            columns << column;
            marks << QStringLiteral("?");
            values << value;
        }
        if (!isUpdate) {
            values.prepend(id);
            db->Exec(QStringLiteral("insert into ") + DepositsTable() + QStringLiteral(" (CONTRACT_ID, ") +
                         columns.join(QStringLiteral(", ")) + QStringLiteral(") values (?, ") +
                         marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                     values)
                .finish();
        } else {
            values << id;
            db->Exec(QStringLiteral("update ") + DepositsTable() + QStringLiteral(" set ") +
                         columns.join(QStringLiteral(" = ?, ")) + QStringLiteral(" = ? where CONTRACT_ID = ?"),
                     values)
                .finish();
        }
    });
    // Only a contract that was written carries its new id.
    if (!isUpdate)
        info->SetValue(col::kContractId, id);
}

TContractStamp TContracts::Stamp(int id)
{
    TContractStamp stamp;
    const QVariant state = Database()->Scalar(QStringLiteral("select CONTRACT_STATE from ") + ContractsTable() +
                                                  QStringLiteral(" where CONTRACT_ID = ?"),
                                              {id});
    if (!state.isValid())
        return stamp;
    stamp.state = state.toInt();
    stamp.terms = LoadTerms(id);
    stamp.operations = LoadOperations(id);
    return stamp;
}

TwoSums TContracts::ReadDebt(const QDate& date, int id, TContractStamp& stamp)
{
    TDatabase* db = Database();
    std::optional<TTransactionGuard> tr;
    if (!db->InTransaction())
        tr.emplace(*db); // one snapshot for both reads
    stamp = Stamp(id);
    const TwoSums debt = GetDebt(date, id, false);
    if (tr)
        tr->Commit();
    return debt;
}

void TContracts::WriteChecked(int id, const TContractStamp& seen, const std::function<void()>& writes)
{
    TDatabase* db = Database();
    if (db->InTransaction())
        throw EAssertionFailed(QStringLiteral("Транзакция уже начата") + Z_INFO("Contracts"));
    QString details;
    bool changed = false;
    listsToClose_ = false;
    {
        TTransactionGuard tr(*db);
        try {
            QSqlQuery q = db->Exec(TFirebirdDialect::LockRowSql(ContractsTable(), col::kContractId), {id});
            const bool found = TDatabase::Next(q);
            q.finish();
            changed = !found || Stamp(id) != seen;
        } catch (const EDatabaseError& e) {
            // The row was written by a transaction that committed after this one began.
            if (!TFirebirdDialect::IsUpdateConflict(e))
                throw;
            changed = true;
            details = e.Display();
        }
        if (!changed) {
            writes();
            tr.Commit();
        }
    }
    if (changed) {
        // Read again outside the refused transaction, to say what happened.
        throw EConflict(ChangeText(seen, Stamp(id)), details);
    }
    if (std::exchange(listsToClose_, false))
        db->DefaultTransaction()->Commit();
}

void TContracts::Delete(TDBRecord* info)
{
    const int id = info->GetValue(col::kContractId).toInt();
    Write([&]() {
        Database()
            ->Exec(QStringLiteral("delete from ") + ContractsTable() + QStringLiteral(" where CONTRACT_ID = ?"), {id})
            .finish();
    });
}

void TContracts::SetState(int id, int state, const QVariant& closeDate)
{
    Write([&]() {
        Database()
            ->Exec(QStringLiteral("update ") + ContractsTable() +
                       QStringLiteral(" set CONTRACT_STATE = ?, CONTRACT_CLOSE = ? where CONTRACT_ID = ?"),
                   {state, closeDate, id})
            .finish();
    });
}

void TContracts::CloseContract(int id, const QDate& date)
{
    SetState(id, 1, date);
}

void TContracts::SellContract(int id, const QDate& date)
{
    SetState(id, 2, date);
}

void TContracts::ReopenContract(int id)
{
    SetState(id, 0, QVariant(QMetaType(QMetaType::QDate)));
}

QDate TContracts::LastDate(int id, bool paymentsOnly)
{
    QString sql = QStringLiteral("select max(OP_DATE) AS MAX_DATE from ") + OperationsTable() +
                  QStringLiteral(" where DEPOSIT_ID = ?");
    if (paymentsOnly)
        sql += QStringLiteral(" and OP_SUM >= 0");
    QVariant v = Database()->Scalar(sql, {id});
    if (!v.isValid() || v.isNull())
        v = Database()->Scalar(QStringLiteral("select CONTRACT_DATE AS MAX_DATE from ") + ContractsTable() +
                                   QStringLiteral(" where CONTRACT_ID = ?"),
                               {id});
    const QDate d = DateFromValue(v);
    return d.isValid() ? d : ZeroDate();
}

QDate TContracts::LastOpDate(int id)
{
    return LastDate(id, false);
}

QDate TContracts::LastPaymentDate(int id)
{
    return LastDate(id, true);
}

} // namespace zalogar

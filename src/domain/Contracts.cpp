#include "domain/Contracts.h"

#include "data/Database.h"
#include "data/Errors.h"
#include "data/FirebirdDialect.h"
#include "domain/Clock.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace zalogar {

// ---------------------------------------------------------------------------------------------
// Days, dates and texts

calc::Day DayOf(const QDate& date)
{
    if (!date.isValid())
        return 0;
    return calc::DayFromJulianDay(date.toJulianDay());
}

QDate DateOf(calc::Day day)
{
    return QDate::fromJulianDay(calc::JulianDayFromDay(day));
}

QDate ZeroDate()
{
    return DateOf(0);
}

QString PlainDecimal(Money hundredths)
{
    const bool negative = hundredths < 0;
    // Unsigned, so that the smallest 64-bit value has a magnitude too.
    const unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(hundredths) : static_cast<unsigned long long>(hundredths);
    QString text = QString::number(magnitude / 100);
    const unsigned cents = static_cast<unsigned>(magnitude % 100);
    if (cents != 0) {
        text += QLocale().decimalPoint();
        if (cents % 10 == 0)
            text += QString::number(cents / 10);
        else
            text += QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
    }
    return negative ? QLatin1Char('-') + text : text;
}

namespace {

// A record value (a QDate, or the day.month.year text that Load leaves) as a date.
QDate DateFromValue(const QVariant& v)
{
    if (TDBRecord::IsEmpty(v))
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString s = v.toString().trimmed();
    QDate d = QDate::fromString(s, QStringLiteral("d.M.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(s.left(10), Qt::ISODate);
    return d;
}

Money MoneyFromValue(const QVariant& v)
{
    return TDBRecord::IsEmpty(v) ? 0 : v.toLongLong();
}

// A database sum already divided by 100.00 in the select, back in hundredths.
Money MoneyFromScaled(const QVariant& v)
{
    if (TDBRecord::IsEmpty(v))
        return 0;
    return static_cast<Money>(std::llround(v.toDouble() * 100.0));
}

[[noreturn]] void BadIndex(const char* cls, int index)
{
    throw EAssertionFailed(QStringLiteral("%1: нет поля с индексом %2").arg(QLatin1String(cls)).arg(index) +
                           Z_INFO("Contracts"));
}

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

QString ColumnAt(const QStringList& columns, int index, const char* cls)
{
    if (index < 0 || index >= columns.size())
        BadIndex(cls, index);
    return columns[index];
}

// The name look-ups of the reference books, on records, so that the contract list needs no
// book object: a missing client is 0, a missing agent or place raises the record error.
int ClientIdByName(TDatabase* db, const QString& name)
{
    if (name.isEmpty())
        return 0; // an empty key would select the whole table
    TDBRecord rec;
    rec.SetDatabase(db);
    rec.SetTableName(QStringLiteral("CLIENTS"));
    rec.SetValue(QStringLiteral("CLIENT_NAME"), name, true);
    if (!rec.Load())
        return 0;
    return rec.GetValue(QStringLiteral("CLIENT_ID")).toInt();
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

} // namespace

// ---------------------------------------------------------------------------------------------
// Records

TContractInfo::TContractInfo()
{
    SetTableName(QStringLiteral("ALLCONTRACTS"));
    TDBRecord::SetValue(QStringLiteral("CONTRACT_ID"), 0, true);
}

TContractInfo::TContractInfo(TDatabase* db) : TContractInfo()
{
    SetDatabase(db);
}

QVariant& TContractInfo::Value(int index)
{
    return TDBRecord::Value(ColumnName(index));
}

void TContractInfo::SetValue(int index, const QVariant& value)
{
    TDBRecord::SetValue(ColumnName(index), value);
}

QString TContractInfo::ColumnName(int index) const
{
    return ColumnAt(kContractColumns, index, "TContractInfo");
}

int TContractInfo::ColumnCount() const
{
    return static_cast<int>(kContractColumns.size());
}

int TContractInfo::IndexOf(const QString& column) const
{
    for (int i = 0; i < ColumnCount(); ++i) {
        if (ColumnName(i) == column)
            return i;
    }
    return -1;
}

TOperationInfo::TOperationInfo()
{
    SetTableName(QStringLiteral("OPERATIONS"));
    TDBRecord::SetValue(QStringLiteral("OP_ID"), 0, true);
}

TOperationInfo::TOperationInfo(TDatabase* db) : TOperationInfo()
{
    SetDatabase(db);
}

QVariant& TOperationInfo::Value(int index)
{
    return TDBRecord::Value(ColumnName(index));
}

void TOperationInfo::SetValue(int index, const QVariant& value)
{
    TDBRecord::SetValue(ColumnName(index), value);
}

QString TOperationInfo::ColumnName(int index) const
{
    return ColumnAt(kOperationColumns, index, "TOperationInfo");
}

int TOperationInfo::ColumnCount() const
{
    return static_cast<int>(kOperationColumns.size());
}

TSaleInfo::TSaleInfo()
{
    SetTableName(QStringLiteral("SALES"));
    TDBRecord::SetValue(QStringLiteral("CONTRACT_ID"), 0, true);
}

TSaleInfo::TSaleInfo(TDatabase* db) : TSaleInfo()
{
    SetDatabase(db);
}

QVariant& TSaleInfo::Value(int index)
{
    return TDBRecord::Value(ColumnName(index));
}

void TSaleInfo::SetValue(int index, const QVariant& value)
{
    TDBRecord::SetValue(ColumnName(index), value);
}

QString TSaleInfo::ColumnName(int index)
{
    return ColumnAt(kSaleColumns, index, "TSaleInfo");
}

TToSaleInfo::TToSaleInfo()
{
    SetTableName(QStringLiteral("TOSALE"));
    TDBRecord::SetValue(QStringLiteral("CONTRACT_ID"), 0, true);
}

QVariant& TToSaleInfo::Value(int index)
{
    return TDBRecord::Value(ColumnName(index));
}

void TToSaleInfo::SetValue(int index, const QVariant& value)
{
    TDBRecord::SetValue(ColumnName(index), value);
}

QString TToSaleInfo::ColumnName(int index)
{
    return ColumnAt(kToSaleColumns, index, "TToSaleInfo");
}

// ---------------------------------------------------------------------------------------------
// TContracts

TContracts::TContracts(TDatabase* db)
    : TContracts(db, QStringLiteral("CONTRACTS"), QStringLiteral("ALLCONTRACTS"), QStringLiteral("DEPOSITS"),
                 QStringLiteral("OPERATIONS"))
{
    BuildList();
}

TContracts::TContracts(TDatabase* db, QString contractsTable, QString infoTable, QString depositsTable,
                       QString operationsTable)
    : TQueryWrapper(db),
      contractsTable_(std::move(contractsTable)),
      infoTable_(std::move(infoTable)),
      depositsTable_(std::move(depositsTable)),
      operationsTable_(std::move(operationsTable))
{
}

TContracts::~TContracts() = default;

QString TContracts::ListSelectPart() const
{
    return QStringLiteral("select C.CONTRACT_ID, C.CONTRACT_NUM, CL.CLIENT_NAME, A.AGENT_NAME, C.CONTRACT_DATE, "
                          "C.CONTRACT_CLOSE, CS.STATE_NAME, C.NOTE, D.DEPOSIT_SUBJ, "
                          "D.DEPOSIT_SUM/100.00 AS DEPOSIT_SUM, D.DEPOSIT_PERC/100.00 AS DEPOSIT_PERC, ") +
           ListExtraColumns() + QStringLiteral("D.OFF_FLAG, P.PLACE_NAME from ") + contractsTable_ +
           QStringLiteral(" C, CLIENTS CL, AGENTS A, ") + depositsTable_ +
           QStringLiteral(" D, CONTRACT_STATES CS, PLACES P");
}

QString TContracts::ListExtraColumns() const
{
    return QString();
}

void TContracts::BuildList()
{
    SelectPart = ListSelectPart();
    WherePart = QStringLiteral("where C.CLIENT_ID = CL.CLIENT_ID and C.AGENT_ID = A.AGENT_ID and "
                               "C.CONTRACT_ID = D.CONTRACT_ID and C.CONTRACT_STATE = CS.STATE_ID and "
                               "P.PLACE_ID = D.DEPOSIT_PLACE");
    OrderPart = QStringLiteral(" order by C.CONTRACT_NUM");
    ClearColumns();
    AddColumn(QStringLiteral("CONTRACT_NUM"), 40, QStringLiteral("Номер"));
    AddColumn(QStringLiteral("CONTRACT_DATE"), 60, QStringLiteral("Дата"));
    AddColumn(QStringLiteral("DEPOSIT_SUM"), 80, QStringLiteral("Сумма кредита"));
    AddColumn(QStringLiteral("DEPOSIT_PERC"), 20, QStringLiteral("%"));
    AddColumn(QStringLiteral("CLIENT_NAME"), 80, QStringLiteral("ФИО клиента"));
    AddColumn(QStringLiteral("AGENT_NAME"), 80, QStringLiteral("Агент"));
    AddColumn(QStringLiteral("STATE_NAME"), 80, QStringLiteral("Состояние"));
    AddColumn(QStringLiteral("OFF_FLAG"), 10, QStringLiteral("O"));
    AddColumn(QStringLiteral("DEPOSIT_SUBJ"), 120, QStringLiteral("Залог"));
    AddColumn(QStringLiteral("NOTE"), 120, QStringLiteral("Примечание"));
    AddColumn(QStringLiteral("CONTRACT_CLOSE"), 60, QStringLiteral("Дата закрытия"));
}

void TContracts::GetById(int, TDBRecord*) {}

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
    if (column.FieldName.compare(QLatin1String("CONTRACT_ID"), Qt::CaseInsensitive) != 0) {
        TQueryWrapper::SetOrder(column);
        return;
    }
    OrderPart = QStringLiteral(" order by C.CONTRACT_ID");
    if (DataSet()->Active()) {
        Close();
        Open();
    }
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

void TContracts::FilterByNumber(const QString& prefix)
{
    AddFieldFilter(QStringLiteral("C.CONTRACT_NUM"), prefix, true, true);
}

void TContracts::FilterByClient(const QString& prefix)
{
    AddFieldFilter(QStringLiteral("CLIENT_NAME"), prefix, true, true);
}

void TContracts::FilterByAgent(const QString& prefix)
{
    AddFieldFilter(QStringLiteral("AGENT_NAME"), prefix, true, true);
}

void TContracts::FilterByDate(const QDate& date)
{
    AddFieldFilter(QStringLiteral("CONTRACT_DATE"), date, false, false);
}

void TContracts::FilterByState(int state)
{
    AddFieldFilter(QStringLiteral("CONTRACT_STATE"), state, false, false);
}

void TContracts::FilterByOffFlag(int flag)
{
    AddFieldFilter(QStringLiteral("OFF_FLAG"), flag, false, false);
}

std::unique_ptr<TContractInfo> TContracts::NewContractInfo() const
{
    return std::make_unique<TContractInfo>(Database());
}

const calc::Calculator& TContracts::Calculator() const
{
    static const calc::FirstVariantCalc calc;
    return calc;
}

QString TContracts::PenaltySumColumn() const
{
    return QStringLiteral("0");
}

QString TContracts::PenaltyPercColumn(const QString&) const
{
    return QStringLiteral("0");
}

void TContracts::RaiseOverflow(int id)
{
    throw Exception(QStringLiteral("Долг по договору №") + NumberById(id) +
                    QStringLiteral(" не помещается в денежный тип: суммы больше 92 233 720 368 547 758,07 у.е. "
                                   "не рассчитываются") +
                    Z_INFO("Contracts"));
}

QString TContracts::ReadFailure() const
{
    return QStringLiteral("Не удалось прочитать информацию из базы данных ") + Z_INFO("Contracts");
}

QString TContracts::NumberById(int id)
{
    std::unique_ptr<TContractInfo> rec = NewContractInfo();
    rec->TDBRecord::SetValue(QStringLiteral("CONTRACT_ID"), id, true);
    rec->SetDatabase(Database());
    rec->SetTableName(contractsTable_);
    if (!rec->Load())
        throw Exception(QStringLiteral("Не удалось прочитать информацию из базы \n\nInfo: \t\t\t\t\t\t"
                                       "fn: TContracts::NumberById(const int id), Contracts:") +
                        QString::number(__LINE__));
    return rec->GetValue(QStringLiteral("CONTRACT_NUM")).toString();
}

QString TContracts::ClientNameById(int id)
{
    const QVariant name = Database()->Scalar(QStringLiteral("select CL.CLIENT_NAME from ") + contractsTable_ +
                                                 QStringLiteral(" C, CLIENTS CL where C.CONTRACT_ID = ? and "
                                                                "CL.CLIENT_ID = C.CLIENT_ID"),
                                             {id});
    if (!name.isValid() || name.isNull())
        return QStringLiteral("0");
    return name.toString();
}

int TContracts::NextId()
{
    const QVariant next =
        Database()->Scalar(QStringLiteral("select max(CONTRACT_ID)+1 AS NEXT_ID from ") + contractsTable_);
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
    auto v = [&](const char* column) {
        return BindColumnValue(*Database(), depositsTable_, QLatin1String(column), info.GetValue(QLatin1String(column)));
    };
    return {
        {QStringLiteral("DEPOSIT_SUM"), v("DEPOSIT_SUM")},     {QStringLiteral("DEPOSIT_PERC"), v("DEPOSIT_PERC")},
        {QStringLiteral("DOLLAR_PRICE"), v("DOLLAR_PRICE")},   {QStringLiteral("SUBJECT_PRICE"), v("SUBJECT_PRICE")},
        {QStringLiteral("DEPOSIT_SUBJ"), v("DEPOSIT_SUBJ")},   {QStringLiteral("OFF_FLAG"), v("OFF_FLAG")},
        {QStringLiteral("DEPOSIT_PLACE"), placeId},
    };
}

void TContracts::Save(TDBRecord* info, bool isUpdate)
{
    TDatabase* db = Database();
    const int clientId = ClientIdByName(db, info->GetValue(QStringLiteral("CLIENT_NAME")).toString());
    const int agentId = IdByName(db, QStringLiteral("AGENTS"), QStringLiteral("AGENT_NAME"), QStringLiteral("AGENT_ID"),
                                 info->GetValue(QStringLiteral("AGENT_NAME")).toString());
    const int placeId = IdByName(db, QStringLiteral("PLACES"), QStringLiteral("PLACE_NAME"), QStringLiteral("PLACE_ID"),
                                 info->GetValue(QStringLiteral("DEPOSIT_PLACE")).toString());
    // Each value by the type of the column it is written to: a note or number that looks like a
    // date stays the text typed.
    auto bind = [&](const char* column, const char* value) {
        return BindColumnValue(*db, contractsTable_, QLatin1String(column), info->GetValue(QLatin1String(value)));
    };
    const QVariant date = bind("CONTRACT_DATE", "CONTRACT_DATE");
    const QVariant note = bind("NOTE", "CONTRACT_NOTE");
    const QVariant number = bind("CONTRACT_NUM", "CONTRACT_NUM");
    const std::vector<std::pair<QString, QVariant>> deposit = DepositValues(*info, placeId);

    int id = isUpdate ? info->GetValue(QStringLiteral("CONTRACT_ID")).toInt() : 0;
    Write([&]() {
        if (!isUpdate) {
            id = db->Scalar(QStringLiteral("select ID from SP_GEN_CONTRACTS_ID")).toInt();
            db->Exec(QStringLiteral("insert into ") + contractsTable_ +
                         QStringLiteral(" (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_STATE, NOTE, "
                                        "CONTRACT_CLOSE, CONTRACT_NUM) values (?, ?, ?, ?, 0, ?, NULL, ?)"),
                     {id, clientId, agentId, date, note, number})
                .finish();
        } else {
            db->Exec(QStringLiteral("update ") + contractsTable_ +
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
            db->Exec(QStringLiteral("insert into ") + depositsTable_ + QStringLiteral(" (CONTRACT_ID, ") +
                         columns.join(QStringLiteral(", ")) + QStringLiteral(") values (?, ") +
                         marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                     values)
                .finish();
        } else {
            values << id;
            db->Exec(QStringLiteral("update ") + depositsTable_ + QStringLiteral(" set ") +
                         columns.join(QStringLiteral(" = ?, ")) + QStringLiteral(" = ? where CONTRACT_ID = ?"),
                     values)
                .finish();
        }
    });
    // Only a contract that was written carries its new id.
    if (!isUpdate)
        info->SetValue(QStringLiteral("CONTRACT_ID"), id);
}

TContractStamp TContracts::Stamp(int id)
{
    TContractStamp stamp;
    const QVariant state = Database()->Scalar(
        QStringLiteral("select CONTRACT_STATE from ") + contractsTable_ + QStringLiteral(" where CONTRACT_ID = ?"), {id});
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

namespace {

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

} // namespace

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
            QSqlQuery q = db->Exec(TFirebirdDialect::LockRowSql(contractsTable_, QStringLiteral("CONTRACT_ID")), {id});
            const bool found = q.next();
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
    const int id = info->GetValue(QStringLiteral("CONTRACT_ID")).toInt();
    Write([&]() {
        Database()
            ->Exec(QStringLiteral("delete from ") + contractsTable_ + QStringLiteral(" where CONTRACT_ID = ?"), {id})
            .finish();
    });
}

void TContracts::SetState(int id, int state, const QVariant& closeDate)
{
    Write([&]() {
        Database()
            ->Exec(QStringLiteral("update ") + contractsTable_ +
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
    QString sql = QStringLiteral("select max(OP_DATE) AS MAX_DATE from ") + operationsTable_ +
                  QStringLiteral(" where DEPOSIT_ID = ?");
    if (paymentsOnly)
        sql += QStringLiteral(" and OP_SUM >= 0");
    QVariant v = Database()->Scalar(sql, {id});
    if (!v.isValid() || v.isNull())
        v = Database()->Scalar(QStringLiteral("select CONTRACT_DATE AS MAX_DATE from ") + contractsTable_ +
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

calc::ContractTerms TContracts::LoadTerms(int id)
{
    QSqlQuery q = Database()->Exec(QStringLiteral("select CONTRACT_DATE, DEPOSIT_SUM, DEPOSIT_PERC, ") +
                                       PenaltyPercColumn(QString()) + QStringLiteral(" from ") + infoTable_ +
                                       QStringLiteral(" where CONTRACT_ID = ?"),
                                   {id});
    if (!q.next()) {
        q.finish();
        throw Exception(ReadFailure());
    }
    calc::ContractTerms terms;
    terms.contractDate = DayOf(DateFromValue(q.value(0)));
    terms.depositSum = MoneyFromValue(q.value(1));
    terms.depositPerc = static_cast<int>(MoneyFromValue(q.value(2)));
    terms.penaltyPerc = static_cast<int>(MoneyFromValue(q.value(3)));
    q.finish();
    return terms;
}

std::vector<calc::Operation> TContracts::LoadOperations(int id, const QDate& to)
{
    QString sql = QStringLiteral("select OP_ID, OP_DATE, OP_SUM, OP_PERC_SUM, ") + PenaltySumColumn() +
                  QStringLiteral(" from ") + operationsTable_ +
                  QStringLiteral(" where DEPOSIT_ID = ? and OP_DATE is not null");
    QVariantList binds{id};
    if (to.isValid()) {
        sql += QStringLiteral(" and OP_DATE <= ?");
        binds << to;
    }
    sql += QStringLiteral(" order by OP_DATE, OP_ID");
    QSqlQuery q = Database()->Exec(sql, binds);
    std::vector<calc::Operation> ops;
    while (q.next()) {
        calc::Operation op;
        op.opId = q.value(0).toInt();
        op.opDate = DayOf(DateFromValue(q.value(1)));
        op.opSum = MoneyFromValue(q.value(2));
        op.opPercSum = MoneyFromValue(q.value(3));
        op.opPenaltySum = MoneyFromValue(q.value(4));
        ops.push_back(op);
    }
    q.finish();
    return ops;
}

const OpItemMap& TContracts::CalcOpItems(const QDate& from, const QDate& to, int id, bool boundariesOnly)
{
    opItems_.clear();
    const calc::ContractTerms terms = LoadTerms(id);
    const std::vector<calc::Operation> ops = LoadOperations(id, to);
    opItems_ = Calculate(id, [&] { return Calculator().CalcOpItems(terms, ops, DayOf(from), DayOf(to), boundariesOnly); });
    return opItems_;
}

TwoSums TContracts::GetDebt(const QDate& date, int id, bool fillOpDebts)
{
    if (fillOpDebts)
        opDebts_.clear();
    const calc::ContractTerms terms = LoadTerms(id);
    const std::vector<calc::Operation> ops = LoadOperations(id, date);
    return Calculate(id, [&] { return Calculator().GetDebt(terms, ops, DayOf(date), fillOpDebts ? &opDebts_ : nullptr); });
}

TwoSums TContracts::CalcSaleInterest(const QDate& date, int id, int rate1, int rate2)
{
    const calc::ContractTerms terms = LoadTerms(id);
    const std::vector<calc::Operation> ops = LoadOperations(id);
    return Calculate(id, [&] { return Calculator().CalcSaleInterest(terms, ops, DayOf(date), rate1, rate2); });
}

TwoSums TContracts::GetSaleDebt(int id)
{
    std::unique_ptr<TContractInfo> contract = NewContractInfo();
    contract->TDBRecord::SetValue(QStringLiteral("CONTRACT_ID"), id, true);
    contract->SetDatabase(Database());
    contract->SetTableName(contractsTable_);
    TSaleInfo sale(Database());
    sale.TDBRecord::SetValue(QStringLiteral("CONTRACT_ID"), id, true);
    if (!contract->Load() || !sale.Load())
        throw Exception(ReadFailure());
    QDate close = DateFromValue(contract->GetValue(QStringLiteral("CONTRACT_CLOSE")));
    if (!close.isValid())
        close = ZeroDate();
    return CalcSaleInterest(close, id, sale.GetValue(QStringLiteral("SALE_PERC1")).toInt(),
                            sale.GetValue(QStringLiteral("SALE_PERC2")).toInt());
}

std::map<int, TwoSums> TContracts::GetSaleDebts(const QDate& from, const QDate& to)
{
    std::map<int, TwoSums> out;
    for (TSoldContract& sale : SoldContracts(from, to))
        out.emplace(sale.id, std::move(sale.settlement));
    return out;
}

void TContracts::ForEachDebt(const QDate& date, const std::function<void(int id, const TwoSums& debt)>& visit)
{
    const calc::Calculator& calc = Calculator();
    const calc::Day day = DayOf(date);
    ForEachContract({}, {}, {}, {}, date,
                    [&](int id, const calc::ContractTerms& terms, std::span<const calc::Operation> ops) {
                        visit(id, Calculate(id, [&] { return calc.GetDebt(terms, ops, day, nullptr); }));
                    });
}

void TContracts::ForEachContract(
    const QString& contractCondition, const QVariantList& contractBinds, const QString& operationsCondition,
    const QVariantList& operationsBinds, const QDate& through,
    const std::function<void(int id, const calc::ContractTerms& terms, std::span<const calc::Operation> ops)>& visit)
{
    struct TContractRow
    {
        int id;
        calc::ContractTerms terms;
    };
    TDatabase* db = Database();
    // One snapshot for both reads, so that contracts and operations belong together.
    std::optional<TTransactionGuard> tr;
    if (!db->InTransaction())
        tr.emplace(*db);

    std::vector<TContractRow> contracts;
    {
        QString sql = QStringLiteral("select C.CONTRACT_ID, C.CONTRACT_DATE, D.DEPOSIT_SUM, D.DEPOSIT_PERC, ") +
                      PenaltyPercColumn(QStringLiteral("D.")) + QStringLiteral(" from ") + contractsTable_ +
                      QStringLiteral(" C left join ") + depositsTable_ + QStringLiteral(" D on D.CONTRACT_ID = C.CONTRACT_ID");
        if (!contractCondition.isEmpty())
            sql += QStringLiteral(" where ") + contractCondition;
        QSqlQuery q = db->Exec(sql + QStringLiteral(" order by C.CONTRACT_ID"), contractBinds);
        while (q.next()) {
            TContractRow row;
            row.id = q.value(0).toInt();
            row.terms.contractDate = DayOf(DateFromValue(q.value(1)));
            row.terms.depositSum = MoneyFromValue(q.value(2));
            row.terms.depositPerc = static_cast<int>(MoneyFromValue(q.value(3)));
            row.terms.penaltyPerc = static_cast<int>(MoneyFromValue(q.value(4)));
            contracts.push_back(row);
        }
        q.finish();
    }

    // Read in storage order and sorted here: far cheaper than a sort by the server, which on a
    // million operations takes most of the time.
    struct TOpRow
    {
        int contractId;
        calc::Operation op;
    };
    std::vector<TOpRow> all;
    if (!contracts.empty()) {
        QString sql = QStringLiteral("select O.DEPOSIT_ID, O.OP_ID, O.OP_DATE, O.OP_SUM, O.OP_PERC_SUM, ") +
                      PenaltySumColumn() + QStringLiteral(" from ") + operationsTable_ + QStringLiteral(" O");
        if (operationsCondition.isEmpty())
            sql += QStringLiteral(" where O.DEPOSIT_ID is not null and O.OP_DATE is not null");
        else
            sql += QStringLiteral(" join ") + contractsTable_ +
                   QStringLiteral(" C on C.CONTRACT_ID = O.DEPOSIT_ID where O.OP_DATE is not null and (") +
                   operationsCondition + QLatin1Char(')');
        QSqlQuery q = db->Exec(sql, operationsBinds);
        const bool limited = through.isValid();
        const calc::Day last = limited ? DayOf(through) : 0;
        while (q.next()) {
            TOpRow r;
            r.op.opDate = DayOf(q.value(2).toDate());
            if (limited && r.op.opDate > last)
                continue;
            r.contractId = q.value(0).toInt();
            r.op.opId = q.value(1).toInt();
            r.op.opSum = MoneyFromValue(q.value(3));
            r.op.opPercSum = MoneyFromValue(q.value(4));
            r.op.opPenaltySum = MoneyFromValue(q.value(5));
            all.push_back(r);
        }
        q.finish();
    }
    if (tr)
        tr->Commit();
    std::sort(all.begin(), all.end(), [](const TOpRow& a, const TOpRow& b) {
        if (a.contractId != b.contractId)
            return a.contractId < b.contractId;
        if (a.op.opDate != b.op.opDate)
            return a.op.opDate < b.op.opDate;
        return a.op.opId < b.op.opId;
    });

    std::vector<calc::Operation> ops;
    auto next = all.cbegin();
    for (const TContractRow& c : contracts) {
        ops.clear();
        // Operations of contracts not read (gone, or outside the condition) are skipped.
        while (next != all.cend() && next->contractId < c.id)
            ++next;
        for (; next != all.cend() && next->contractId == c.id; ++next)
            ops.push_back(next->op);
        visit(c.id, c.terms, ops);
    }
}

std::vector<TContracts::TSoldContract> TContracts::SoldContracts(const QDate& from, const QDate& to)
{
    TDatabase* db = Database();
    // One snapshot for both reads, so that the sales and their operations belong together.
    std::optional<TTransactionGuard> tr;
    if (!db->InTransaction())
        tr.emplace(*db);

    // What GetSaleDebt reads, for every sale of the period at once: the day of sale from the
    // contracts table, the rates from the sale, the terms as the info view gives them (from the
    // contract and its deposit; the view itself would be read whole). A contract reopened
    // after its sale keeps its sale row but is no longer sold.
    const QString soldJoin = QStringLiteral(" join ") + contractsTable_ + QStringLiteral(" C on C.CONTRACT_ID = ");
    const QString soldWhere = QStringLiteral(" where C.CONTRACT_STATE = 2 and C.CONTRACT_CLOSE between ? and ?");
    struct TSaleRow
    {
        TSoldContract sale;
        calc::ContractTerms terms;
        int perc1 = 0;
        int perc2 = 0;
    };
    std::vector<TSaleRow> rows;
    {
        QSqlQuery q = db->Exec(QStringLiteral("select C.CONTRACT_ID, C.CONTRACT_CLOSE, S.SALE_SUM, S.SALE_PERC1, "
                                              "S.SALE_PERC2, C.CONTRACT_ID, C.CONTRACT_DATE, D.DEPOSIT_SUM, "
                                              "D.DEPOSIT_PERC, ") +
                                   PenaltyPercColumn(QStringLiteral("D.")) + QStringLiteral(", D.OFF_FLAG from SALES S") +
                                   soldJoin + QStringLiteral("S.CONTRACT_ID left join ") + depositsTable_ +
                                   QStringLiteral(" D on D.CONTRACT_ID = C.CONTRACT_ID") + soldWhere +
                                   QStringLiteral(" order by C.CONTRACT_ID"),
                               {from, to});
        while (q.next()) {
            TSaleRow r;
            r.sale.id = q.value(0).toInt();
            r.sale.saleDate = DateFromValue(q.value(1));
            r.sale.saleSum = MoneyFromValue(q.value(2));
            r.perc1 = q.value(3).toInt();
            r.perc2 = q.value(4).toInt();
            r.terms.contractDate = DayOf(DateFromValue(q.value(6)));
            r.terms.depositSum = MoneyFromValue(q.value(7));
            r.terms.depositPerc = static_cast<int>(MoneyFromValue(q.value(8)));
            r.terms.penaltyPerc = static_cast<int>(MoneyFromValue(q.value(9)));
            r.sale.offFlag = q.value(10).isNull() ? QVariant() : QVariant(q.value(10).toInt());
            rows.push_back(r);
        }
        q.finish();
    }

    struct TOpRow
    {
        int contractId;
        calc::Operation op;
    };
    std::vector<TOpRow> all;
    {
        QSqlQuery q = db->Exec(QStringLiteral("select O.DEPOSIT_ID, O.OP_ID, O.OP_DATE, O.OP_SUM, O.OP_PERC_SUM, ") +
                                   PenaltySumColumn() + QStringLiteral(" from ") + operationsTable_ +
                                   QStringLiteral(" O join SALES S on S.CONTRACT_ID = O.DEPOSIT_ID") + soldJoin +
                                   QStringLiteral("O.DEPOSIT_ID") + soldWhere +
                                   QStringLiteral(" and O.OP_DATE is not null"),
                               {from, to});
        while (q.next()) {
            TOpRow r;
            r.contractId = q.value(0).toInt();
            r.op.opId = q.value(1).toInt();
            r.op.opDate = DayOf(DateFromValue(q.value(2)));
            r.op.opSum = MoneyFromValue(q.value(3));
            r.op.opPercSum = MoneyFromValue(q.value(4));
            r.op.opPenaltySum = MoneyFromValue(q.value(5));
            all.push_back(r);
        }
        q.finish();
    }
    if (tr)
        tr->Commit();
    std::sort(all.begin(), all.end(), [](const TOpRow& a, const TOpRow& b) {
        if (a.contractId != b.contractId)
            return a.contractId < b.contractId;
        if (a.op.opDate != b.op.opDate)
            return a.op.opDate < b.op.opDate;
        return a.op.opId < b.op.opId;
    });

    const calc::Calculator& calc = Calculator();
    std::vector<TSoldContract> out;
    out.reserve(rows.size());
    std::vector<calc::Operation> ops;
    auto next = all.cbegin();
    for (TSaleRow& r : rows) {
        ops.clear();
        while (next != all.cend() && next->contractId < r.sale.id)
            ++next;
        for (; next != all.cend() && next->contractId == r.sale.id; ++next)
            ops.push_back(next->op);
        r.sale.settlement = calc.GetSaleDebt(r.terms, ops, DayOf(r.sale.saleDate), r.perc1, r.perc2);
        out.push_back(r.sale);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// TOperations

TOperations::TOperations(TDatabase* db, TContracts* masterList) : TQueryWrapper(db)
{
    SelectPart = QStringLiteral("select O.OP_ID, O.OP_DATE, O.OP_SUM/100.00 AS OP_SUM, "
                                "O.OP_PERC_SUM/100.00 AS OP_PERC_SUM, O.OP_SUM AS BASE_DEBT, "
                                "O.OP_PERC_SUM AS PERC_DEBT, A.AGENT_NAME, O.OP_INFO "
                                "from OPERATIONS O, CLIENTS C, AGENTS A ");
    WherePart = QStringLiteral("where O.DEPOSIT_ID = :CONTRACT_ID and O.CLIENT_ID = C.CLIENT_ID and "
                               "O.AGENT_ID = A.AGENT_ID");
    OrderPart = QStringLiteral(" order by OP_DATE, OP_ID");
    AddColumn(QStringLiteral("OP_DATE"), 60, QStringLiteral("Дата"));
    AddColumn(QStringLiteral("OP_SUM"), 70, QStringLiteral("Погашено осн."));
    AddColumn(QStringLiteral("OP_PERC_SUM"), 70, QStringLiteral("Погашено %"));
    AddColumn(QStringLiteral("BASE_DEBT"), 75, QStringLiteral("Долг по осн."));
    AddColumn(QStringLiteral("PERC_DEBT"), 70, QStringLiteral("Долг по %"));
    AddColumn(QStringLiteral("AGENT_NAME"), 120, QStringLiteral("Агент"));
    AddColumn(QStringLiteral("OP_INFO"), 120, QStringLiteral("Примечание"));
    DataSet()->SetAfterOpen([this](TDataSet&) { AfterOpen(); });
    SetMasterList(masterList);
}

TOperations::~TOperations()
{
    if (DataSet())
        DataSet()->SetMaster(nullptr);
}

void TOperations::GetById(int, TDBRecord*) {}

void TOperations::Add(TDBRecord* op)
{
    op->SetDatabase(Database());
    op->Insert();
}

void TOperations::Update(TDBRecord* op)
{
    op->SetDatabase(Database());
    op->Update();
}

void TOperations::Delete(TDBRecord* op)
{
    op->SetDatabase(Database());
    op->Delete();
}

bool TOperations::IsComputedColumn(const QString& field) const
{
    return field.compare(QLatin1String("BASE_DEBT"), Qt::CaseInsensitive) == 0 ||
           field.compare(QLatin1String("PERC_DEBT"), Qt::CaseInsensitive) == 0;
}

void TOperations::SetOrder(const TColumn& column)
{
    if (IsComputedColumn(column.FieldName))
        return;
    TQueryWrapper::SetOrder(column);
}

void TOperations::SetMasterList(TContracts* list)
{
    master_ = list;
    DataSet()->SetMaster(list ? list->DataSet() : nullptr);
}

void TOperations::DebtText(const QString& field, Money (*pick)(const TwoSums&))
{
    DataSet()->SetGetText(field, [this, pick](const TRow& row) {
        const auto it = shown_.find(row.Value(QStringLiteral("OP_ID")).toInt());
        return it == shown_.end() ? QString() : PlainDecimal(pick(it->second));
    });
}

void TOperations::InstallDebtTexts()
{
    DebtText(QStringLiteral("BASE_DEBT"), [](const TwoSums& s) { return s.Base(); });
    DebtText(QStringLiteral("PERC_DEBT"), [](const TwoSums& s) { return s.Perc(); });
}

void TOperations::AfterOpen()
{
    shown_.clear();
    // A list without rows has nothing to show: a master without a current contract is then no
    // error of the calculation.
    if (master_ && !DataSet()->IsEmpty()) {
        TDataSet* m = master_->DataSet();
        const QVariant v = m->Active() && m->HasField(QStringLiteral("CONTRACT_ID")) && !m->IsEmpty()
                               ? m->Value(QStringLiteral("CONTRACT_ID"))
                               : DataSet()->Param(QStringLiteral("CONTRACT_ID"));
        const int id = v.toInt();
        master_->GetDebt(master_->LastOpDate(id), id, true);
        for (const auto& [opId, debt] : master_->OpDebts()) {
            if (opId != -1)
                shown_.emplace(opId, debt);
        }
    }
    InstallDebtTexts();
}

// ---------------------------------------------------------------------------------------------
// TSales

TSales::TSales(TDatabase* db, std::unique_ptr<TContracts> settlement)
    : TQueryWrapper(db), settlement_(settlement ? std::move(settlement) : std::make_unique<TContracts>(db))
{
    SelectPart = QStringLiteral("select S.*, S.SALE_SUM/100.00 AS SALE_SUM1, S.SALE_SUM/100.00 AS SALE_SUM2, "
                                "S.SALE_SUM/100.00 AS SALE_SUM3, A.AGENT_NAME, C.CONTRACT_CLOSE "
                                "from SALES S, AGENTS A, ") +
                 settlement_->ContractsTable() + QStringLiteral(" C ");
    WherePart = QStringLiteral("where S.AGENT_ID = A.AGENT_ID and S.CONTRACT_ID = C.CONTRACT_ID and "
                               "S.CONTRACT_ID = :CONTRACT_ID");
    AddColumn(QStringLiteral("CONTRACT_ID"), 60, QStringLiteral("Договор"));
    // The title begins with a Latin capital C, as it always has.
    AddColumn(QStringLiteral("SALE_SUM1"), 70, QStringLiteral("Cумма"));
    AddColumn(QStringLiteral("SALE_SUM2"), 70, QStringLiteral("Доход"));
    AddColumn(QStringLiteral("SALE_SUM3"), 70, QStringLiteral("Прибыль"));
    AddColumn(QStringLiteral("AGENT_NAME"), 80, QStringLiteral("Агент"));
    AddColumn(QStringLiteral("CONTRACT_CLOSE"), 70, QStringLiteral("Дата"));
    AddColumn(QStringLiteral("SALE_INFO"), 240, QStringLiteral("Примечание"));
    DataSet()->SetAfterOpen([this](TDataSet&) { AfterOpen(); });
}

TSales::~TSales()
{
    if (DataSet())
        DataSet()->SetMaster(nullptr);
}

void TSales::GetById(int, TDBRecord*) {}

void TSales::Add(TDBRecord* sale)
{
    sale->SetDatabase(Database());
    sale->Insert();
}

void TSales::Update(TDBRecord* sale)
{
    sale->SetDatabase(Database());
    sale->Update();
}

void TSales::Delete(TDBRecord* sale)
{
    sale->SetDatabase(Database());
    sale->Delete();
}

Money TSales::SaleSum(int id)
{
    TSaleInfo sale(Database());
    sale.TDBRecord::SetValue(QStringLiteral("CONTRACT_ID"), id, true);
    if (!sale.Load())
        throw Exception(QStringLiteral("Не удалось прочитать информацию из базы \n\nInfo: \t\t\t\t\t\t"
                                       "fn: TSales::GetProfit, Contracts:") +
                        QString::number(__LINE__));
    return MoneyFromValue(sale.GetValue(QStringLiteral("SALE_SUM")));
}

Money TSales::GetIncome(int id)
{
    const Money sum = SaleSum(id);
    return settlement_->Calculate(id, [&] { return calc::SaleIncome(sum, settlement_->GetSaleDebt(id)); });
}

Money TSales::GetProfit(int id)
{
    const Money sum = SaleSum(id);
    return settlement_->Calculate(id, [&] { return calc::SaleProfit(sum, settlement_->GetSaleDebt(id)); });
}

void TSales::AfterOpen()
{
    // Computed here rather than when a cell is painted, so that a failure reaches the code that
    // opened the list; each row once.
    figures_.clear();
    TDataSet* ds = DataSet();
    for (int row = 0; row < ds->RecordCount(); ++row) {
        const int id = ds->ValueAt(row, QStringLiteral("CONTRACT_ID")).toInt();
        if (figures_.count(id) == 0)
            figures_.emplace(id, std::make_pair(GetIncome(id), GetProfit(id)));
    }
    ds->SetGetText(QStringLiteral("SALE_SUM2"), [this](const TRow& row) {
        const auto it = figures_.find(row.Value(QStringLiteral("CONTRACT_ID")).toInt());
        return it == figures_.end() ? QString() : PlainDecimal(it->second.first);
    });
    ds->SetGetText(QStringLiteral("SALE_SUM3"), [this](const TRow& row) {
        const auto it = figures_.find(row.Value(QStringLiteral("CONTRACT_ID")).toInt());
        return it == figures_.end() ? QString() : PlainDecimal(it->second.second);
    });
}

// ---------------------------------------------------------------------------------------------
// TDebitors

TDebitors::TDebitors(TDatabase* db)
    : TDebitors(db, QStringLiteral("CONTRACTS"), QStringLiteral("ALLCONTRACTS"), QStringLiteral("DEPOSITS"),
                QStringLiteral("OPERATIONS"))
{
    BuildDebitors();
}

TDebitors::TDebitors(TDatabase* db, QString contractsTable, QString infoTable, QString depositsTable,
                     QString operationsTable)
    : TContracts(db, std::move(contractsTable), std::move(infoTable), std::move(depositsTable),
                 std::move(operationsTable))
{
    QObject::connect(DataSet(), &TDataSet::AboutToReset, DataSet(), [this]() { stale_ = true; });
}

TDebitors::~TDebitors() = default;

QString TDebitors::DebitorsColumns() const
{
    return QStringLiteral("C.*, D.SUBJECT_PRICE/100.00 AS SUBJECT_PRICE, TS.TOSALE_SUM/100.00 AS TOSALE_SUM, "
                          "TS.TOSALE_INFO, P.PLACE_NAME, D.DEPOSIT_SUM/100.00 AS DEP_SUM, CL.CLIENT_NAME AS CLIENT_NAME, "
                          "D.DEPOSIT_PERC/100.00 AS DEPOSIT_PERC, D.*, A.AGENT_NAME AS AGENT_NAME, CS.STATE_NAME, "
                          "cast('' as varchar(20)) AS PERC_DEBT, cast('' as varchar(20)) AS DEBT_TIME ");
}

QString TDebitors::DebitorsListingJoin() const
{
    return QStringLiteral(" left join TOSALE TS on TS.CONTRACT_ID = C.CONTRACT_ID");
}

QString TDebitors::DebitorsCondition(const QString& cutoff) const
{
    const QString& ot = OperationsTable();
    return QStringLiteral("C.CONTRACT_STATE = 0 and ((select max(OOO.OP_DATE) from ") + ot +
           QStringLiteral(" OOO where OOO.DEPOSIT_ID = C.CONTRACT_ID) < ") + cutoff +
           QStringLiteral(" or (not exists (select OO.OP_ID from ") + ot +
           QStringLiteral(" OO where OO.DEPOSIT_ID = C.CONTRACT_ID) and C.CONTRACT_DATE < ") + cutoff +
           QStringLiteral("))");
}

QString TDebitors::DebitorsSelect() const
{
    return QStringLiteral("select ") + DebitorsColumns() + QStringLiteral("from ") + ContractsTable() +
           QStringLiteral(" C") + DebitorsListingJoin() +
           QStringLiteral(" join CLIENTS CL on CL.CLIENT_ID = C.CLIENT_ID"
                          " join AGENTS A on A.AGENT_ID = C.AGENT_ID"
                          " join ") +
           DepositsTable() +
           QStringLiteral(" D on D.CONTRACT_ID = C.CONTRACT_ID"
                          " join PLACES P on P.PLACE_ID = D.DEPOSIT_PLACE"
                          " join CONTRACT_STATES CS on CS.STATE_ID = C.CONTRACT_STATE"
                          " where ") +
           DebitorsCondition(QStringLiteral(":CUTOFF"));
}

void TDebitors::BuildDebitors()
{
    cutoff_ = DateOf(Calculator().DebtorCutoff(DayOf(TClock::Today())));
    SelectPart = DebitorsSelect();
    WherePart.clear();
    // The first output column is CONTRACT_ID.
    OrderPart = QStringLiteral(" order by 1");
    FilterPart.clear();
    DataSet()->SetParam(QStringLiteral("CUTOFF"), cutoff_);
    ClearColumns();
    AddDebitorColumns();

    TDataSet* ds = DataSet();
    ds->SetFilterRecord([this](const TRow& row) { return FilterRecord(row); });
    ds->SetFiltered(true);
    ds->SetAfterOpen([this](TDataSet& set) { AfterOpen(set); });
    // The texts read the debts the filter computed, so they are installed once and stay valid
    // for every open.
    InstallTexts();
}

void TDebitors::AddDebitorColumns()
{
    AddColumn(QStringLiteral("CONTRACT_DATE"), 60, QStringLiteral("Дата"));
    AddColumn(QStringLiteral("CONTRACT_NUM"), 40, QStringLiteral("Номер"));
    AddColumn(QStringLiteral("CLIENT_NAME"), 80, QStringLiteral("ФИО клиента"));
    AddColumn(QStringLiteral("DEPOSIT_PERC"), 20, QStringLiteral("%"));
    AddColumn(QStringLiteral("DEP_SUM"), 60, QStringLiteral("Сумма кредита"));
    AddColumn(QStringLiteral("SUBJECT_PRICE"), 60, QStringLiteral("Сумма оценки"));
    AddColumn(QStringLiteral("TOSALE_SUM"), 80, QStringLiteral("Цена реализации"));
    AddColumn(QStringLiteral("DEPOSIT_SUBJ"), 120, QStringLiteral("Залог"));
    AddColumn(QStringLiteral("AGENT_NAME"), 80, QStringLiteral("ФИО агента"));
    AddColumn(QStringLiteral("PERC_DEBT"), 60, QStringLiteral("Задолж по %"));
    AddColumn(QStringLiteral("DEBT_TIME"), 60, QStringLiteral("Просрочка"));
    AddColumn(QStringLiteral("PLACE_NAME"), 120, QStringLiteral("Местонахождение"));
    AddColumn(QStringLiteral("TOSALE_INFO"), 120, QStringLiteral("Примечание"));
}

void TDebitors::InstallTexts()
{
    TDataSet* ds = DataSet();
    ds->SetGetText(QStringLiteral("DEBT_TIME"), [this](const TRow& row) { return GetDebtTimeText(row); });
    ds->SetGetText(QStringLiteral("PERC_DEBT"), [this](const TRow& row) { return GetPercDebtText(row); });
    ds->SetGetText(QStringLiteral("TOSALE_SUM"), [this](const TRow& row) { return GetToSaleSumText(row); });
}

bool TDebitors::Open()
{
    today_ = TClock::Today();
    DataSet()->SetParam(QStringLiteral("CUTOFF"), cutoff_);
    return TContracts::Open();
}

void TDebitors::SetOrder(const TColumn& column)
{
    // The server orders a union only by the position of an output column; the computed columns
    // hold no data to order by.
    TDataSet* ds = DataSet();
    if (!ds->Active())
        return;
    const QString& field = column.FieldName;
    for (const char* computed : {"PERC_DEBT", "DEBT_TIME", "PENALTY_DEBT"}) {
        if (field.compare(QLatin1String(computed), Qt::CaseInsensitive) == 0)
            return;
    }
    const int index = ds->FieldIndex(field);
    if (index < 0)
        return;
    OrderPart = QStringLiteral(" order by ") + QString::number(index + 1);
    Close();
    Open();
}

const TDebitors::TRowDebt& TDebitors::RowDebt(int id)
{
    if (stale_) {
        rowDebts_.clear();
        stale_ = false;
        LoadRowDebts();
    }
    auto it = rowDebts_.find(id);
    if (it != rowDebts_.end())
        return it->second;
    // A row that stopped being a candidate since the list was read (booked meanwhile).
    TRowDebt r;
    r.terms = LoadTerms(id);
    const std::vector<calc::Operation> ops = LoadOperations(id);
    r.debt = Calculate(id, [&] { return Calculator().GetDebt(r.terms, ops, DayOf(today_), nullptr); });
    r.lastPayment = DateOf(calc::LastPaymentDate(r.terms, ops));
    return rowDebts_.emplace(id, std::move(r)).first->second;
}

void TDebitors::LoadRowDebts()
{
    if (!today_.isValid())
        today_ = TClock::Today();
    const calc::Calculator& calc = Calculator();
    const calc::Day today = DayOf(today_);
    // Every open contract: a wider set than the list's rows, but read without the list's
    // subqueries, which would cost as much again as the list itself.
    const QString open = QStringLiteral("C.CONTRACT_STATE = 0");
    ForEachContract(open, {}, open, {}, QDate(),
                    [&](int id, const calc::ContractTerms& terms, std::span<const calc::Operation> ops) {
                        TRowDebt r;
                        r.terms = terms;
                        r.debt = Calculate(id, [&] { return calc.GetDebt(terms, ops, today, nullptr); });
                        r.lastPayment = DateOf(calc::LastPaymentDate(terms, ops));
                        rowDebts_.emplace(id, std::move(r));
                    });
}

bool TDebitors::FilterRecord(const TRow& row)
{
    const TRowDebt& d = RowDebt(row.Value(QStringLiteral("CONTRACT_ID")).toInt());
    return Calculator().OwesEnough(d.terms, d.debt);
}

void TDebitors::AfterOpen(TDataSet&) {}

QString TDebitors::GetDebtTimeText(const TRow& row)
{
    const TRowDebt& d = RowDebt(row.Value(QStringLiteral("CONTRACT_ID")).toInt());
    return QString::number(calc::DebtTime(DayOf(d.lastPayment), DayOf(today_)));
}

QString TDebitors::GetPercDebtText(const TRow& row)
{
    return PlainDecimal(RowDebt(row.Value(QStringLiteral("CONTRACT_ID")).toInt()).debt.Perc());
}

QString TDebitors::GetToSaleSumText(const TRow& row)
{
    const Money price = MoneyFromScaled(row.Value(QStringLiteral("TOSALE_SUM")));
    return price != 0 ? PlainDecimal(price) : QStringLiteral("Ждем");
}

} // namespace zalogar

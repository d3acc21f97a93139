#include "data/Books.h"

#include "data/Database.h"
#include "data/Errors.h"
#include "data/FirebirdDialect.h"
#include "data/SchemaNames.h"

#include <QSqlQuery>

namespace zalogar {

namespace {

bool IsNullOrZero(const QVariant& v)
{
    return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty() || v.toLongLong() == 0;
}

bool SameLogin(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A new row needs its required key before the user types; the database replaces the 0.
TDataSetEvent ZeroKeyOnNewRow(const QString& keyField)
{
    return [keyField](TDataSet& ds) {
        if (IsNullOrZero(ds.Value(keyField)))
            ds.SetValue(keyField, 0);
    };
}

// The numbers of the contracts of both variants that the SQL's condition selects (each "?" of
// the condition takes the id), in number order: at most five, then how many more.
QString ContractNumbers(TDatabase& db, const QString& condition, const QVariant& id)
{
    const QString sql = QStringLiteral("select CONTRACT_NUM from CONTRACTS C where %1 "
                                       "union select CONTRACT_NUM from PENALTY_CONTRACTS C where %2")
                            .arg(condition, QString(condition).replace(QStringLiteral("OPERATIONS"),
                                                                       QStringLiteral("PENALTY_OPERATIONS")));
    QVariantList binds;
    for (qsizetype i = sql.count(QLatin1Char('?')); i > 0; --i)
        binds << id;
    QSqlQuery q = db.Exec(sql, binds);
    QStringList numbers;
    int more = 0;
    while (TDatabase::Next(q)) {
        if (numbers.size() < 5)
            numbers << q.value(0).toString().trimmed();
        else
            ++more;
    }
    QString text = numbers.join(QStringLiteral(", "));
    if (more > 0)
        text += QStringLiteral(" и ещё %1").arg(more);
    return text;
}

} // namespace

// --- records ------------------------------------------------------------------------------

TClientInfo::TClientInfo()
{
    SetTableName(QStringLiteral("CLIENTS"));
    SetValue(col::kClientId, 0, true);
}

TClientInfo::TClientInfo(const QString& name)
{
    SetTableName(QStringLiteral("CLIENTS"));
    SetValue(col::kClientName, name, true);
}

QString TClientInfo::ColumnName(int index)
{
    static const QString names[] = {col::kClientName, col::kClientAddress, col::kClientPhone, col::kClientInfo,
                                    col::kClientId};
    if (index < 0 || index >= static_cast<int>(std::size(names)))
        throw EAssertionFailed(QStringLiteral("Нет поля с номером ") + QString::number(index) +
                               QStringLiteral(" в объекте TClientInfo") + Z_INFO("TClients"));
    return names[index];
}

TAgentInfo::TAgentInfo()
{
    SetTableName(QStringLiteral("AGENTS"));
}

TPlaceInfo::TPlaceInfo()
{
    SetTableName(QStringLiteral("PLACES"));
}

// --- TClients -----------------------------------------------------------------------------

TClients::TClients(TDatabase* db) : TTableWrapper(QStringLiteral("CLIENTS"), db)
{
    AddColumn(col::kClientName, 120, QStringLiteral("Ф.И.О. [сорт]"));
    AddColumn(col::kClientAddress, 240, QStringLiteral("Адрес [сорт]"));
    AddColumn(col::kClientPhone, 120, QStringLiteral("Телефон"));
    AddColumn(col::kClientInfo, 240, QStringLiteral("Примечание"));
    Table()->SetOnNewRecord(ZeroKeyOnNewRow(col::kClientId));
    TUpdateHooks hooks;
    hooks.BeforeDelete = [this](TRowChange& r) { BeforeDelete(r); };
    Table()->SetUpdateHooks(std::move(hooks));
}

TClients::~TClients() = default;

void TClients::BeforeDelete(TRowChange& row)
{
    // Said before the server refuses it with its foreign key, and with the contracts named.
    const QString numbers = ContractNumbers(*Database(), QStringLiteral("C.CLIENT_ID = ?"),
                                            row.OldValue(col::kClientId));
    if (!numbers.isEmpty())
        throw EExplained(QStringLiteral("Клиента «%1» нельзя удалить: на него оформлены договоры № %2. "
                                        "Нажмите «Отмена», чтобы вернуть запись.")
                             .arg(row.OldValue(col::kClientName).toString().trimmed(), numbers));
}

void TClients::GetById(int id, TDBRecord* record)
{
    record->SetDatabase(Database());
    record->SetValue(col::kClientId, id, true);
    record->Load();
}

void TClients::Add(TDBRecord*) {}

void TClients::SetOrder(const TColumn& column)
{
    if (column.FieldName == col::kClientName)
        Table()->SetIndexName(QStringLiteral("CLIENT_NAME_IDX"));
    else if (column.FieldName == col::kClientAddress)
        Table()->SetIndexName(QStringLiteral("CLIENT_ADDRESS_IDX"));
}

int TClients::IdByName(const QString& name) const
{
    TClientInfo info(name);
    info.SetDatabase(Database());
    if (!info.Load())
        return 0;
    return info.GetValue(col::kClientId).toInt();
}

QString TClients::NameById(int id) const
{
    TClientInfo info;
    info.SetDatabase(Database());
    info.SetValue(col::kClientId, id, true);
    if (!info.Load())
        return {};
    return info.GetValue(col::kClientName).toString();
}

// --- TAgents ------------------------------------------------------------------------------

TAgents::TAgents(TDatabase* db) : TTableWrapper(QStringLiteral("AGENTS"), db), groups_(std::make_unique<TDataSet>(db))
{
    groups_->SetSql(QStringLiteral("SELECT * FROM AGENTS_GROUP"));
    AddField(TFieldDef::Data(col::kAgentId, TFieldType::Integer, false));
    AddField(TFieldDef::Data(col::kAgentName, TFieldType::Text));
    AddField(TFieldDef::Data(col::kAgentLogin, TFieldType::Text));
    AddField(TFieldDef::Data(col::kAgentPassword, TFieldType::Text));
    AddField(TFieldDef::Data(col::kGroupId, TFieldType::Integer));
    AddField(
        TFieldDef::Lookup(QStringLiteral("AG_GROUP"), col::kGroupId, groups_.get(), col::kGroupId, col::kGroupName));

    AddColumn(col::kAgentName, 120, QStringLiteral("Ф.И.О. [сорт]"));
    AddColumn(QStringLiteral("AG_GROUP"), 120, QStringLiteral("Группа [сорт]"));
    AddColumn(col::kAgentLogin, 120, QStringLiteral("Логин [сорт]"));
    AddColumn(col::kAgentPassword, 120, QStringLiteral("Пароль")).Password = true;

    Table()->SetOnNewRecord(ZeroKeyOnNewRow(col::kAgentId));
    // A store commits the shared reading transaction, which closes the groups with every other
    // list, and reads the table again by itself: the group names must come back with it.
    QObject::connect(Table(), &TDataSet::Opened, Table(), [this] {
        if (groups_->Active())
            return;
        try {
            groups_->Open();
        } catch (...) {
            // The names stay blank; the next Open of the book reports the error.
        }
    });
    TUpdateHooks hooks;
    hooks.BeforeStore = [this](TRowChange& r) { BeforeStore(r); };
    hooks.AfterStore = [this](TRowChange& r) { AfterStore(r); };
    hooks.BeforeDelete = [this](TRowChange& r) { BeforeDelete(r); };
    hooks.AfterDelete = [this](TRowChange& r) { AfterDelete(r); };
    Table()->SetUpdateHooks(std::move(hooks));
    // Server users are created outside the table's transaction and cannot be rolled back
    // with it, so each row is stored and committed on its own.
    Table()->SetCommitEachRow(true);
}

TAgents::~TAgents()
{
    DisconnectAdmin();
    // The table's look-up field points at the groups; the table goes first.
    if (DataSet())
        DataSet()->Close();
}

bool TAgents::Open()
{
    groups_->Open();
    return TTableWrapper::Open();
}

bool TAgents::Close()
{
    const bool closed = TTableWrapper::Close();
    groups_->Close();
    return closed;
}

void TAgents::GetById(int, TDBRecord*) {}

void TAgents::Add(TDBRecord*) {}

void TAgents::SetOrder(const TColumn& column)
{
    if (column.FieldName == col::kAgentName)
        Table()->SetIndexName(QStringLiteral("AGENT_NAME_IDX"));
    else if (column.FieldName == QStringLiteral("AG_GROUP"))
        Table()->SetIndexName(QStringLiteral("AGENT_GROUP_IDX"));
    else if (column.FieldName == col::kAgentLogin)
        Table()->SetIndexName(QStringLiteral("AGENT_LOGIN_IDX"));
}

int TAgents::IdOfLogin(TDatabase& db, const QString& login)
{
    if (login.trimmed().isEmpty())
        return 0;
    // Rows stored before logins were upper-cased may hold any case; the first row wins.
    const QVariant id = db.Scalar(QStringLiteral("select first 1 AGENT_ID from AGENTS "
                                                 "where upper(AGENT_LOGIN) = ? order by AGENT_ID"),
                                  {TFirebirdDialect::ServerUserName(login.trimmed())});
    return id.isValid() ? id.toInt() : 0;
}

bool TAgents::LoadByLogin(TDatabase& db, const QString& login, TAgentInfo& info)
{
    info.SetDatabase(&db);
    const int id = IdOfLogin(db, login);
    if (id == 0) {
        // Nothing to load: the values raise the record error naming what was asked for.
        info.SetValue(col::kAgentLogin, login, true);
        return false;
    }
    info.SetValue(col::kAgentId, id, true);
    return info.Load();
}

int TAgents::IdByLogin(const QString& login) const
{
    TAgentInfo info;
    LoadByLogin(*Database(), login, info);
    return info.Value(col::kAgentId).toInt();
}

int TAgents::IdByName(const QString& name) const
{
    TAgentInfo info;
    info.SetDatabase(Database());
    info.SetValue(col::kAgentName, name, true);
    info.Load();
    return info.Value(col::kAgentId).toInt();
}

QString TAgents::NameByLogin(const QString& login) const
{
    TAgentInfo info;
    LoadByLogin(*Database(), login, info);
    return info.Value(col::kAgentName).toString();
}

QString TAgents::LoginById(int id) const
{
    TAgentInfo info;
    info.SetDatabase(Database());
    info.SetValue(col::kAgentId, id, true);
    info.Load();
    return info.Value(col::kAgentLogin).toString();
}

bool TAgents::ServerAccounts() const
{
    return !Database()->IsLocal();
}

void TAgents::CheckNotCurrentUser(const QString& login, const QString& message) const
{
    // The server knows user names without regard to case.
    if (!login.isEmpty() && SameLogin(login, Database()->ParamValue(QStringLiteral("user_name"))))
        throw Exception(message);
}

void TAgents::ForgetAdminPassword()
{
    adminPassword_.fill(QLatin1Char(' '));
    adminPassword_.clear();
}

void TAgents::ConnectAdmin()
{
    DisconnectAdmin();
    auto admin = std::make_unique<TDatabase>();
    admin->SetDatabaseName(Database()->DatabaseName());
    if (!ServerAccounts()) {
        // The embedded engine checks no password: its administrator needs none, and only he
        // may revoke a role that someone else granted.
        admin->SetParams(TDatabase::LoginParams(TFirebirdDialect::kAdminLogin, QString()));
        admin->Connect();
        admin_ = std::move(admin);
        return;
    }
    if (adminPassword_.isEmpty() && passwordSource_)
        adminPassword_ = passwordSource_();
    if (adminPassword_.isEmpty())
        throw Exception(QStringLiteral("Не введён пароль администратора сервера: изменения не сохранены") +
                        Z_INFO("TClients"));
    // The database's own server, whichever host it is on; the program's connection stays as it is.
    admin->SetParams(TDatabase::LoginParams(TFirebirdDialect::kAdminLogin, adminPassword_));
    try {
        admin->Connect();
    } catch (...) {
        adminPassword_.clear();
        throw;
    }
    admin_ = std::move(admin);
}

void TAgents::DisconnectAdmin()
{
    if (!admin_)
        return;
    try {
        admin_->Disconnect();
    } catch (...) {
    }
    admin_.reset();
}

void TAgents::SetRoles(const QString& login, bool master)
{
    // Whoever granted them (the administrator tool, another master): all grants go, then the
    // group's roles are granted anew by the administrator.
    TDatabase& admin = *admin_;
    TFirebirdDialect::RevokeRoleFromAll(admin, TFirebirdDialect::kMasterRole, login);
    TFirebirdDialect::RevokeRoleFromAll(admin, TFirebirdDialect::kAgentRole, login);
    TFirebirdDialect::GrantGroupRoles(admin, login, master);
}

void TAgents::BeforeStore(TRowChange& row)
{
    note_.clear();
    typedPassword_.clear();
    const QString login = row.Value(col::kAgentLogin).toString().trimmed();
    const QString oldLogin = row.OldValue(col::kAgentLogin).toString().trimmed();
    CheckNotCurrentUser(login,
                        QStringLiteral("Нельзя изменить параметры для текущего пользователя ") + Z_INFO("TClients"));
    // Renaming one's own login would drop the account the program is connected with.
    CheckNotCurrentUser(oldLogin,
                        QStringLiteral("Нельзя изменить параметры для текущего пользователя ") + Z_INFO("TClients"));
    TFirebirdDialect::CheckLogin(login);
    // Stored as the server stores the user name, so that the row and the user always match.
    const QString serverLogin = TFirebirdDialect::ServerUserName(login);
    const int owner = IdOfLogin(*Database(), serverLogin);
    if (owner != 0 && owner != row.Value(col::kAgentId).toInt())
        throw Exception(QStringLiteral("Агент с логином \"%1\" уже есть").arg(serverLogin) + Z_INFO("TClients"));
    row.SetValue(col::kAgentLogin, serverLogin);

    const QString typed = row.Value(col::kAgentPassword).toString();
    if (typed != kPasswordMask)
        typedPassword_ = typed;
    row.SetValue(col::kAgentPassword, kPasswordMask);

    ConnectAdmin();
}

void TAgents::AfterStore(TRowChange& row)
{
    const QString login = row.Value(col::kAgentLogin).toString();
    const QString oldLogin = row.OldValue(col::kAgentLogin).toString().trimmed();
    const bool master = row.Value(col::kGroupId).toInt() != 0;
    const bool renamed = !oldLogin.isEmpty() && !SameLogin(oldLogin, login);
    const QString password = typedPassword_;
    typedPassword_.clear();

    // Roles and the server user on the administrator's connection, in one transaction: when
    // the user cannot be made, the grants go with it and the row is rolled back too.
    TDatabase& admin = *admin_;
    TTransactionGuard tr(admin);
    if (renamed) {
        // Both, whatever the group was: the old name keeps no role once it is gone.
        TFirebirdDialect::RevokeRoleFromAll(admin, TFirebirdDialect::kMasterRole, oldLogin);
        TFirebirdDialect::RevokeRoleFromAll(admin, TFirebirdDialect::kAgentRole, oldLogin);
    }
    SetRoles(login, master);

    if (!ServerAccounts()) {
        tr.Commit();
        DisconnectAdmin();
        note_ = QStringLiteral("База данных открыта локально, без сервера: учётная запись сервера для \"") + login +
                QStringLiteral("\" не создана, пароль не сохранён. Агент и его роли записаны в базу.");
        return;
    }

    // Only the row's own user is changed in place; a new row (or one that had no login) never
    // takes over a server user that already exists.
    const bool ownUser = !row.IsNew() && !oldLogin.isEmpty() && !renamed;
    if (ownUser && TFirebirdDialect::UserExists(admin, login)) {
        // An edit that left the mask keeps the server password.
        if (!password.isEmpty())
            admin.Exec(TFirebirdDialect::AlterUserPasswordSql(login, password)).finish();
    } else {
        admin
            .Exec(TFirebirdDialect::CreateUserSql(login, password) + QStringLiteral(" FIRSTNAME ") +
                  TFirebirdDialect::QuoteLiteral(login))
            .finish();
        if (renamed && TFirebirdDialect::UserExists(admin, oldLogin))
            admin.Exec(TFirebirdDialect::DropUserSql(oldLogin)).finish();
    }
    // User statements take effect (and fail, e.g. for a user that already exists) at the commit.
    tr.Commit();
    DisconnectAdmin();
}

void TAgents::BeforeDelete(TRowChange& row)
{
    note_.clear();
    const QString login = row.OldValue(col::kAgentLogin).toString().trimmed();
    CheckNotCurrentUser(login, QStringLiteral("Нельзя удалить текущего пользователя ") + Z_INFO("TClients"));
    const QString numbers = ContractNumbers(
        *Database(),
        QStringLiteral("C.AGENT_ID = ? or exists (select 1 from OPERATIONS O where O.DEPOSIT_ID = C.CONTRACT_ID "
                       "and O.AGENT_ID = ?) or exists (select 1 from SALES S where S.CONTRACT_ID = C.CONTRACT_ID "
                       "and S.AGENT_ID = ?) or exists (select 1 from TOSALE T where T.CONTRACT_ID = C.CONTRACT_ID "
                       "and T.AGENT_ID = ?)"),
        row.OldValue(col::kAgentId));
    if (!numbers.isEmpty())
        throw EExplained(QStringLiteral("Агента «%1» нельзя удалить: он оформлял договоры № %2 или проводил по ним "
                                        "операции. Нажмите «Отмена», чтобы вернуть запись.")
                             .arg(row.OldValue(col::kAgentName).toString().trimmed(), numbers));
    ConnectAdmin();
}

void TAgents::AfterDelete(TRowChange& row)
{
    const QString login = row.OldValue(col::kAgentLogin).toString().trimmed();
    if (login.isEmpty()) {
        DisconnectAdmin();
        return;
    }
    TDatabase& admin = *admin_;
    TTransactionGuard tr(admin);
    TFirebirdDialect::RevokeRoleFromAll(admin, TFirebirdDialect::kMasterRole, login);
    TFirebirdDialect::RevokeRoleFromAll(admin, TFirebirdDialect::kAgentRole, login);
    if (!ServerAccounts()) {
        tr.Commit();
        DisconnectAdmin();
        note_ = QStringLiteral("База данных открыта локально, без сервера: учётных записей сервера нет, "
                               "удалены только агент и его роли.");
        return;
    }
    // After the row is gone (a referenced agent cannot be deleted), so the user never
    // disappears while its row stays.
    if (TFirebirdDialect::UserExists(admin, login))
        admin.Exec(TFirebirdDialect::DropUserSql(login)).finish();
    tr.Commit();
    DisconnectAdmin();
}

// --- TPlaces ------------------------------------------------------------------------------

TPlaces::TPlaces(TDatabase* db) : TTableWrapper(QStringLiteral("PLACES"), db)
{
    AddField(TFieldDef::Data(col::kPlaceId, TFieldType::Integer, false));
    AddField(TFieldDef::Data(col::kPlaceName, TFieldType::Text));
    AddColumn(col::kPlaceName, 150, QStringLiteral("Место"));
}

TPlaces::~TPlaces() = default;

void TPlaces::GetById(int, TDBRecord*) {}

void TPlaces::Add(TDBRecord*) {}

int TPlaces::IdByName(const QString& name) const
{
    TPlaceInfo info;
    info.SetDatabase(Database());
    info.SetValue(col::kPlaceName, name, true);
    info.Load();
    return info.Value(col::kPlaceId).toInt();
}

} // namespace zalogar

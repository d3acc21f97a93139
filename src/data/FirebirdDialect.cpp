/*
 * Gathers the program's dealings with Firebird: it sorts server errors into Russian sentences,
 * builds SQL text and reads the system tables. The functions that return SQL only compose it;
 * those that take a TDatabase run it and finish their queries. Logins pass CheckLogin and then
 * QuoteLogin before they enter a user or role statement, because such statements take no
 * parameters. User creation, grants and removal share one rule: a login is stored and looked up in
 * upper case. Grants for a group and the removal of a user go through ExecAdminStatement, which
 * settles the transaction.
 */
#include "data/FirebirdDialect.h"

#include "data/Database.h"
#include "data/Errors.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace zalogar {

// --- Error codes ---------------------------------------------------------------------------------

bool TFirebirdDialect::IsUniqueViolation(const EDatabaseError& e)
{
    return e.SqlCode() == kUniqueViolation;
}

bool TFirebirdDialect::IsUpdateConflict(const EDatabaseError& e)
{
    // The code alone is enough; failing that, either of the two texts counts under whatever
    // SQLCODE the error carries.
    if (e.SqlCode() == kUpdateConflict)
        return true;
    const QString& m = e.Message();
    return m.contains(QLatin1String("update conflicts with concurrent update"), Qt::CaseInsensitive) ||
           m.contains(QLatin1String("lock conflict on no wait transaction"), Qt::CaseInsensitive);
}

bool TFirebirdDialect::IsConnectionLost(const EDatabaseError& e)
{
    // -902 also answers a refused login and -904 an unavailable database; only the texts of a
    // broken connection count here. The client calls the handle of an attachment it dropped
    // after the server ended it an invalid one.
    static const char* const texts[] = {
        "Unable to complete network request",
        "Error reading data from the connection",
        "Error writing data to the connection",
        "connection shutdown",
        "Connection lost to database",
        "connection lost",
        "Broken pipe",
        "Connection reset by peer",
        "Connection refused",
        "attachment shutdown",
        "Error while listening for an incoming connection",
        "invalid database handle",
    };
    // The code is tested before the text, so an error with another SQLCODE is refused even if its
    // message contains one of the phrases. Code 0 is let through because it means the code is not
    // known, and then the text has to decide.
    if (e.SqlCode() != kConnectionFailure && e.SqlCode() != 0 && e.SqlCode() != -901 && e.SqlCode() != -904)
        return false;
    for (const char* t : texts) {
        if (e.Message().contains(QLatin1String(t), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString TFirebirdDialect::ViolatedConstraint(const EDatabaseError& e)
{
    // Takes the name between the double quotes: a message with constraint "SALES_PK" gives
    // SALES_PK. Without a match the result is empty, and UserMessage falls back to its general
    // sentence about duplicates.
    static const QRegularExpression re(QStringLiteral("constraint \"([^\"]+)\""));
    const QRegularExpressionMatch m = re.match(e.Message());
    return m.hasMatch() ? m.captured(1) : QString();
}

// The first matching test decides, so the order of the tests matters. An empty result means that
// there is no sentence for this error; ExceptionText then shows the class name and the server's
// message, and ExceptionDetails stays empty.
QString TFirebirdDialect::UserMessage(const EDatabaseError& e)
{
    if (IsUniqueViolation(e)) {
        const QString c = ViolatedConstraint(e);
        if (c == QLatin1String("CONTRACTS_NUM_UK") || c == QLatin1String("PENALTY_CONTRACTS_NUM_UK"))
            return QStringLiteral("Договор с таким номером уже есть: укажите другой номер и сохраните снова.");
        if (c == QLatin1String("CLIENTS_AK"))
            return QStringLiteral("Клиент с такими Ф.И.О. и адресом уже есть: выберите его из справочника "
                                  "или уточните адрес.");
        if (c == QLatin1String("SALES_PK"))
            return QStringLiteral("Этот договор уже продан: обновите список договоров и посмотрите его реализацию.");
        if (c == QLatin1String("TOSALE_PK"))
            return QStringLiteral("Этот договор уже выставлен на реализацию: обновите список и измените "
                                  "выставление, если нужно.");
        return QStringLiteral("Такая запись уже есть: измените значение, которое должно быть единственным, "
                              "и сохраните снова.");
    }
    if (IsUpdateConflict(e))
        return QStringLiteral("Эти данные в то же время изменил другой пользователь: ничего не сохранено, "
                              "обновите данные и повторите.");
    // Must stand before the next test, which is also true for such an error. When connecting
    // itself failed there was no last action to lose, so the user is told to check the server and
    // the network instead.
    if (IsConnectionLost(e) && e.Message().startsWith(QStringLiteral("Не удалось подключиться")))
        return QStringLiteral("Не удалось связаться с сервером базы данных: проверьте, что сервер запущен и сеть "
                              "работает, и подключитесь снова.");
    if (IsConnectionLost(e))
        return QStringLiteral("Связь с сервером базы данных потеряна: последнее действие не сохранено, "
                              "подключитесь к базе заново (\"Подключиться к базе\") и повторите его.");
    if (e.SqlCode() == kNoPermission)
        return QStringLiteral("У вас нет прав на это действие: его может выполнить мастер.");
    if (e.SqlCode() == kForeignKeyViolation)
        return QStringLiteral("Запись связана с другими данными (договорами, операциями): её нельзя удалить "
                              "или связать с тем, чего нет; проверьте данные и повторите.");
    return {};
}

// --- Logins, users and roles -----------------------------------------------------------------

QString TFirebirdDialect::ServerUserName(const QString& login)
{
    // The server folds unquoted names to upper case but takes quoted ones as written. Since
    // QuoteLogin quotes the name, the folding has to happen here: "ivan" and "Ivan" both become
    // IVAN.
    return login.toUpper();
}

bool TFirebirdDialect::IsAdminLogin(const QString& login)
{
    return ServerUserName(login) == kAdminLogin;
}

// A double quote inside the name is doubled so that it does not end the identifier: a"b becomes
// "A""B".
QString TFirebirdDialect::QuoteLogin(const QString& login)
{
    QString name = ServerUserName(login);
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// The same doubling for string literals: O'Neil becomes 'O''Neil'. The case is kept, which matters
// for passwords.
QString TFirebirdDialect::QuoteLiteral(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

void TFirebirdDialect::CheckLogin(const QString& login)
{
    if (login.trimmed().isEmpty())
        throw Exception(QStringLiteral("Не задан логин") + Z_INFO("FirebirdDialect"));
    // The limit counts UTF-8 bytes of the upper-cased name, not characters: 15 Russian letters
    // take 30 bytes, 16 take 32. The number 15 in the text is fixed, so it has to be changed along
    // with kMaxLoginLength.
    if (ServerUserName(login).toUtf8().size() > kMaxLoginLength)
        throw Exception(QStringLiteral("Логин \"%1\" слишком длинный: сервер базы данных принимает логины не "
                                       "длиннее %2 байта (латинская буква или цифра занимает 1 байт, русская "
                                       "буква — 2, так что русскими буквами — не больше 15)")
                            .arg(login)
                            .arg(kMaxLoginLength) +
                        Z_INFO("FirebirdDialect"));
    for (const QChar c : login) {
        if (c.category() == QChar::Other_Control)
            throw Exception(QStringLiteral("Логин содержит управляющие символы") + Z_INFO("FirebirdDialect"));
    }
}

// Yields the same quoted, upper-cased form that CreateUserSql uses, so a user created as "ivan" is
// addressed as "IVAN" when connecting.
QString TFirebirdDialect::ConnectUserName(const QString& login)
{
    CheckLogin(login);
    return QuoteLogin(login);
}

namespace {
void CheckPassword(const QString& password)
{
    if (password.isEmpty())
        throw Exception(QStringLiteral("Не задан пароль") + Z_INFO("FirebirdDialect"));
    // Control characters cannot be typed at the login dialog and would make a user nobody can
    // log in as. Cyrillic letters are fine: logins travel in UTF-8.
    for (const QChar c : password) {
        if (c.unicode() < 0x20)
            throw Exception(QStringLiteral("Пароль не может содержать управляющие символы") +
                            Z_INFO("FirebirdDialect"));
    }
}
} // namespace

// Both checks throw before any SQL is composed. The login goes in as an identifier in double
// quotes, the password as a literal in single quotes; the two kinds of quoting are not
// interchangeable.
QString TFirebirdDialect::CreateUserSql(const QString& login, const QString& password)
{
    CheckLogin(login);
    CheckPassword(password);
    return QStringLiteral("CREATE USER ") + QuoteLogin(login) + QStringLiteral(" PASSWORD ") + QuoteLiteral(password);
}

QString TFirebirdDialect::AlterUserPasswordSql(const QString& login, const QString& password)
{
    CheckLogin(login);
    CheckPassword(password);
    return QStringLiteral("ALTER USER ") + QuoteLogin(login) + QStringLiteral(" PASSWORD ") + QuoteLiteral(password);
}

QString TFirebirdDialect::DropUserSql(const QString& login)
{
    CheckLogin(login);
    return QStringLiteral("DROP USER ") + QuoteLogin(login);
}

// Only the login is checked and quoted. The role is inserted as it stands, so it must be an
// ordinary identifier. The admin option lets the receiver grant the role to others.
QString TFirebirdDialect::GrantRoleSql(const QString& role, const QString& login, bool withAdminOption)
{
    CheckLogin(login);
    QString sql = QStringLiteral("GRANT ") + role + QStringLiteral(" TO ") + QuoteLogin(login);
    if (withAdminOption)
        sql += QStringLiteral(" WITH ADMIN OPTION");
    return sql;
}

QString TFirebirdDialect::RevokeRoleSql(const QString& role, const QString& login)
{
    CheckLogin(login);
    return QStringLiteral("REVOKE ") + role + QStringLiteral(" FROM ") + QuoteLogin(login);
}

// A plain REVOKE withdraws only what the current user granted, so a role given by someone else
// needs GRANTED BY with that person's name.
QString TFirebirdDialect::RevokeRoleGrantedBySql(const QString& role, const QString& login, const QString& grantor)
{
    // The grantor as the server stored it, not upper-cased again.
    QString name = grantor;
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return RevokeRoleSql(role, login) + QStringLiteral(" GRANTED BY \"") + name + QLatin1Char('"');
}

QString TFirebirdDialect::RoleGrantorsSql()
{
    // The parameters are the user first, then the role. In RDB$USER_PRIVILEGES the privilege 'M'
    // marks membership in a role, and RDB$RELATION_NAME then holds the role's name instead of a
    // table's.
    return QStringLiteral("select distinct trim(RDB$GRANTOR) from RDB$USER_PRIVILEGES "
                          "where RDB$PRIVILEGE = 'M' and RDB$USER = ? and RDB$RELATION_NAME = ?");
}

QString TFirebirdDialect::UserRolesSql()
{
    return QStringLiteral("select RDB$RELATION_NAME\n"
                          "from RDB$USER_PRIVILEGES\n"
                          "where RDB$PRIVILEGE='M'\n"
                          " and RDB$USER=:Usr_N");
}

// The admin login gets an empty role. Anyone else counts as an agent, even with no role granted at
// all, unless the master role is among the rows. A master holds both roles, so the search goes on
// past the agent row.
QString TFirebirdDialect::UserRole(TDatabase& db, const QString& login)
{
    if (IsAdminLogin(login))
        return {};
    QSqlQuery q = db.ExecNamed(UserRolesSql(), {{QStringLiteral("Usr_N"), ServerUserName(login)}});
    QString role = kAgentRole;
    while (TDatabase::Next(q)) {
        // The system tables keep names in fixed-length columns padded with spaces, so an untrimmed
        // comparison could fail.
        if (q.value(0).toString().trimmed() == kMasterRole) {
            role = kMasterRole;
            break;
        }
    }
    q.finish();
    return role;
}

// Without a transaction of the caller, each grant is committed by itself, and a failure of the
// second leaves the first in force. A caller that needs both or neither must begin the transaction
// beforehand.
void TFirebirdDialect::GrantGroupRoles(TDatabase& admin, const QString& login, bool master)
{
    const QString what = QStringLiteral("Не удалось выдать роль пользователю \"%1\"").arg(ServerUserName(login));
    for (const QString& sql : GroupRoleGrantsSql(login, master))
        ExecAdminStatement(admin, sql, what);
}

QStringList TFirebirdDialect::GroupRoleGrantsSql(const QString& login, bool master)
{
    // An agent gets one statement without the admin option. A master gets two, both with it, and
    // can therefore hand out either role.
    QStringList sql{GrantRoleSql(kAgentRole, login, master)};
    if (master)
        sql << GrantRoleSql(kMasterRole, login, true);
    return sql;
}

void TFirebirdDialect::RevokeRoleFromAll(TDatabase& admin, const QString& role, const QString& login)
{
    CheckLogin(login);
    QStringList grantors;
    // The grantors are read to the end and the query is finished before the first REVOKE, because
    // the revokes change the very table being read. With no grantors nothing is executed.
    QSqlQuery q = admin.Exec(RoleGrantorsSql(), {login.toUpper(), role});
    while (TDatabase::Next(q))
        grantors << q.value(0).toString();
    q.finish();
    for (const QString& grantor : grantors)
        admin.Exec(RevokeRoleGrantedBySql(role, login, grantor)).finish();
}

bool TFirebirdDialect::UserExists(TDatabase& db, const QString& login)
{
    // The server shows ordinary users only their own row in SEC$USERS, so asking about somebody
    // else needs an administrator's connection.
    const QVariant n = db.Scalar(QStringLiteral("SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = ?"),
                                 {login.toUpper()});
    return n.toInt() > 0;
}

// Returns true when a user was dropped and false when there was none. The check comes first
// because DROP USER fails for an unknown name.
bool TFirebirdDialect::DropUserIfExists(TDatabase& db, const QString& login)
{
    if (!UserExists(db, login))
        return false;
    ExecAdminStatement(db, DropUserSql(login),
                       QStringLiteral("Не удалось удалить пользователя сервера \"%1\"").arg(login));
    return true;
}

void TFirebirdDialect::ExecAdminStatement(TDatabase& db, const QString& sql, const QString& what)
{
    // Inside the caller's transaction the statement joins it; otherwise it gets its own, so
    // that a failure can be rolled back (Qt leaves a failed statement's transaction open).
    const bool own = !db.InTransaction();
    if (own)
        db.Begin();
    QSqlQuery q(db.Handle());
    if (!q.exec(sql)) {
        // The error is copied before finish() and the rollback, since either may clear what the
        // query remembers.
        const QSqlError err = q.lastError();
        q.finish();
        if (own) {
            // An exception from the rollback is swallowed so that the caller learns of the
            // statement's failure, the original cause. In the caller's own transaction nothing is
            // rolled back here; that is left to the caller.
            try {
                db.Rollback();
            } catch (...) {
            }
        }
        TDatabase::Raise(err, what);
    }
    q.finish();
    if (own)
        db.Commit();
}

// --- Generators and procedures ---------------------------------------------------------------

QString TFirebirdDialect::NextContractIdSql()
{
    return QStringLiteral("select ID from SP_GEN_CONTRACTS_ID");
}

int TFirebirdDialect::NextContractId(TDatabase& db)
{
    const QVariant id = db.Scalar(NextContractIdSql());
    // SQLCODE 0 stands for "not known" here. The message matches none of UserMessage's tests, so
    // the user sees this text itself.
    if (!id.isValid())
        throw EDatabaseError(QStringLiteral("SP_GEN_CONTRACTS_ID не вернула номер") + Z_INFO("FirebirdDialect"), 0);
    return id.toInt();
}

QString TFirebirdDialect::ReserveGeneratorSql(const QString& generator, int count)
{
    // GEN_ID adds count and returns the new value, which is the last number reserved: from 100
    // with count 5 it returns 105, and 101 to 105 are taken. Generators stand outside
    // transactions, so a rollback does not give the numbers back.
    return QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(generator).arg(count);
}

// --- System catalog --------------------------------------------------------------------------

QString TFirebirdDialect::UserTablesSql()
{
    // Views sit in the same system table and are told apart by a filled rdb$view_blr. The coalesce
    // also accepts rows whose system flag is null.
    return QStringLiteral("select trim(rdb$relation_name) from rdb$relations "
                          "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null order by 1");
}

QString TFirebirdDialect::CurrentConnectionSql()
{
    return QStringLiteral("select current_connection from rdb$database");
}

QString TFirebirdDialect::CurrentTransactionSql()
{
    return QStringLiteral("select current_transaction from rdb$database");
}

QString TFirebirdDialect::ColumnsSql()
{
    // A column's type is kept with its domain in RDB$FIELDS, which even a column declared without
    // one has; RDB$FIELD_SOURCE leads there.
    return QStringLiteral(
        "select rf.RDB$FIELD_NAME, f.RDB$FIELD_TYPE, f.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS rf "
        "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
        "where rf.RDB$RELATION_NAME = ?");
}

// Expects the RDB$FIELD_TYPE that ColumnsSql selects. A NUMERIC of low precision is stored as
// SMALLINT or INTEGER and so ends up as Number too. Types not listed, blobs for example, give
// Other.
TColumnKind TFirebirdDialect::ColumnKind(int fieldType)
{
    switch (fieldType) {
    case 14: // CHAR
    case 37: // VARCHAR
        return TColumnKind::Text;
    case 12:
        return TColumnKind::Date;
    case 35:
        return TColumnKind::Timestamp;
    case 13:
        return TColumnKind::Time;
    case 7:  // SMALLINT
    case 8:  // INTEGER
    case 10: // FLOAT
    case 16: // BIGINT, NUMERIC, DECIMAL
    case 27: // DOUBLE PRECISION
        return TColumnKind::Number;
    default:
        return TColumnKind::Other;
    }
}

bool TFirebirdDialect::TableExists(TDatabase& db, const QString& table)
{
    // The name is compared exactly as passed, without upper-casing: for a table stored as CLIENTS,
    // "clients" gives false. Views are counted as well.
    const QVariant n = db.Scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"),
                                 {table});
    return n.toInt() > 0;
}

// The optimizer relies on stored selectivities, which do not follow changes in the data by
// themselves. The names are collected first, so that no query on RDB$INDICES is open while the
// statements update it.
void TFirebirdDialect::RefreshIndexStatistics(TDatabase& db)
{
    QStringList names;
    QSqlQuery q = db.Exec(QStringLiteral("select trim(RDB$INDEX_NAME) from RDB$INDICES "
                                         "where coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
    while (TDatabase::Next(q))
        names << q.value(0).toString();
    q.finish();
    for (const QString& name : names) {
        QString quoted = name;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        db.Exec(QStringLiteral("SET STATISTICS INDEX \"") + quoted + QLatin1Char('"')).finish();
    }
}

// --- Statements ------------------------------------------------------------------------------

QString TFirebirdDialect::LockRowSql(const QString& table, const QString& keyColumn)
{
    // The lock lasts until the transaction ends, so the select must run in the transaction that
    // later changes the row. The single parameter is the key value.
    return QStringLiteral("select ") + keyColumn + QStringLiteral(" from ") + table + QStringLiteral(" where ") +
           keyColumn + QStringLiteral(" = ? with lock");
}

QString TFirebirdDialect::CreateDatabaseSql(const QString& name, const QString& user, const QString& password)
{
    QString sql = QStringLiteral("CREATE DATABASE ") + QuoteLiteral(name) + QStringLiteral(" USER ") +
                  QuoteLiteral(user);
    // An empty password leaves the whole clause out instead of sending an empty literal.
    if (!password.isEmpty())
        sql += QStringLiteral(" PASSWORD ") + QuoteLiteral(password);
    return sql + QStringLiteral(" PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1251 COLLATION PXW_CYRL");
}

// --- Table datasets --------------------------------------------------------------------------

QStringList TFirebirdDialect::IndexColumns(TDatabase& db, const QString& indexName)
{
    // The direction belongs to the index as a whole, so type 1 marks every column: a descending
    // index on A and B gives "A desc", "B desc". The order follows the segment positions, and an
    // unknown index gives an empty list.
    QSqlQuery q = db.Exec(QStringLiteral("select s.RDB$FIELD_NAME, i.RDB$INDEX_TYPE from RDB$INDEX_SEGMENTS s "
                                         "join RDB$INDICES i on i.RDB$INDEX_NAME = s.RDB$INDEX_NAME "
                                         "where s.RDB$INDEX_NAME = ? order by s.RDB$FIELD_POSITION"),
                          {indexName.toUpper()});
    QStringList columns;
    while (TDatabase::Next(q)) {
        QString c = q.value(0).toString().trimmed();
        if (q.value(1).toInt() == 1)
            c += QStringLiteral(" desc");
        columns << c;
    }
    q.finish();
    return columns;
}

QStringList TFirebirdDialect::PrimaryKeyColumns(TDatabase& db, const QString& table)
{
    // A composite key comes back in its declared order, whatever the order of the columns in the
    // table. A table without a primary key gives an empty list.
    QSqlQuery q = db.Exec(QStringLiteral("select s.RDB$FIELD_NAME from RDB$RELATION_CONSTRAINTS c "
                                         "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
                                         "where c.RDB$RELATION_NAME = ? and c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                                         "order by s.RDB$FIELD_POSITION"),
                          {table.toUpper()});
    QStringList columns;
    while (TDatabase::Next(q))
        columns << q.value(0).toString().trimmed();
    q.finish();
    return columns;
}

// Values must be bound in the order of columns. For table T, columns A and B and returning ID the
// result is: insert into T (A, B) values (?, ?) returning ID.
QString TFirebirdDialect::InsertReturningSql(const QString& table, const QStringList& columns,
                                             const QStringList& returning)
{
    QString sql = QStringLiteral("insert into ") + table;
    // An empty column list would give "() values ()", which the server rejects; "default values"
    // inserts a row made of defaults alone.
    if (columns.isEmpty()) {
        sql += QStringLiteral(" default values");
    } else {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        sql += QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") values (") +
               marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    if (!returning.isEmpty())
        sql += QStringLiteral(" returning ") + returning.join(QStringLiteral(", "));
    return sql;
}

} // namespace zalogar

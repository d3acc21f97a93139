#include "shell/MainData.h"

#include "data/Books.h"
#include "data/Errors.h"
#include "data/FirebirdDialect.h"
#include "data/Schema.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace zalogar {

TMainDataMod::TMainDataMod(QString appDir) : appDir_(std::move(appDir))
{
    ZalogarDb.SetParams({QStringLiteral("lc_ctype=WIN1251")});
}

QString TMainDataMod::FindSettingsPath() const
{
    if (!appDir_.isEmpty()) {
        const QString beside = QDir(appDir_).filePath(QStringLiteral("db.ini"));
        if (QFileInfo::exists(beside))
            return beside;
    }
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/zalogar2/db.ini");
}

QString TMainDataMod::LocalDefaultDatabase()
{
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/zalogar2/ZALOGAR2.FDB");
}

TDbSettings TMainDataMod::ReadSettings(const QString& path) const
{
    TIniFile ini(path);
    TDbSettings s = TDbSettings::Read(ini);
    // The Windows default cannot name a database here; an absent PATH means the local one.
    const QString local = LocalDefaultDatabase();
    if (ini.ReadString(QStringLiteral("DB"), QStringLiteral("PATH"), QString()).isEmpty())
        s.Path1 = local;
    if (ini.ReadString(QStringLiteral("DB2"), QStringLiteral("PATH"), QString()).isEmpty())
        s.Path2 = local;
    return s;
}

void TMainDataMod::BeforeLogin()
{
    settingsPath_ = FindSettingsPath();
    const TDbSettings s = ReadSettings(settingsPath_);
    versionFlag_ = s.SecondVariant();
    ZalogarDb.Disconnect();
    ZalogarDb.SetDatabaseName(s.ActivePath());
}

QString TMainDataMod::DeriveRole(const QString& login)
{
    return TFirebirdDialect::UserRole(ZalogarDb, login);
}

void TMainDataMod::CheckAgent(const QString& login)
{
    if (TFirebirdDialect::IsAdminLogin(login))
        return;
    const QString refusal = QStringLiteral(
                                "Пользователь \"%1\" не является агентом этой базы данных: войти могут только агенты "
                                "из справочника «Агенты» и администратор сервера.")
                                .arg(TFirebirdDialect::ServerUserName(login)) +
                            Z_INFO("MainData");
    int id = 0;
    try {
        id = TAgents::IdOfLogin(ZalogarDb, login);
    } catch (const EDatabaseError& e) {
        // Without a role nobody may read the agents. The embedded engine lets any name in, so
        // there that means a stranger; a server user with a row but no role is let in, as the
        // server decides what he may do.
        if (e.SqlCode() == TFirebirdDialect::kNoPermission && ZalogarDb.IsLocal())
            throw Exception(refusal);
        if (e.SqlCode() == TFirebirdDialect::kNoPermission)
            return;
        throw;
    }
    if (id == 0)
        throw Exception(refusal);
}

void TMainDataMod::LoginCheck(const QString& login, const QString& password)
{
    // Before anything reaches the server: some names bring it down.
    TFirebirdDialect::CheckLogin(login);
    ZalogarDb.Disconnect();
    ZalogarDb.SetParams(TDatabase::LoginParams(login, password));
    ZalogarDb.Connect();
    QString role;
    try {
        role = DeriveRole(login);
        ZalogarDb.Disconnect();
        if (!role.isEmpty()) {
            QStringList params = ZalogarDb.Params();
            params << QStringLiteral("sql_role_name=") + role;
            ZalogarDb.SetParams(params);
        }
        ZalogarDb.Connect();
        CheckAgent(login);
        // SYSDBA (no role) and masters may upgrade the database; agents ask one of them.
        TSchema::CheckVersion(ZalogarDb, role != TFirebirdDialect::kAgentRole);
    } catch (...) {
        ZalogarDb.Disconnect();
        throw;
    }
    loggedUser_ = TFirebirdDialect::ServerUserName(login);
    role_ = role;
}

void TMainDataMod::Reconnect()
{
    ZalogarDb.Disconnect();
    ZalogarDb.Connect();
}

} // namespace zalogar

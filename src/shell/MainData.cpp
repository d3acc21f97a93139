#include "shell/MainData.h"

#include "data/Errors.h"
#include "data/Schema.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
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
    if (login.toUpper() == QStringLiteral("SYSDBA"))
        return {};
    QSqlQuery q = ZalogarDb.ExecNamed(QStringLiteral("select RDB$RELATION_NAME\n"
                                                     "from RDB$USER_PRIVILEGES\n"
                                                     "where RDB$PRIVILEGE='M'\n"
                                                     " and RDB$USER=:Usr_N"),
                                      {{QStringLiteral("Usr_N"), login.toUpper()}});
    QString role = QStringLiteral("AGENTROLE");
    while (q.next()) {
        if (q.value(0).toString().trimmed() == QStringLiteral("MASTERROLE")) {
            role = QStringLiteral("MASTERROLE");
            break;
        }
    }
    q.finish();
    return role;
}

void TMainDataMod::LoginCheck(const QString& login, const QString& password)
{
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
        // SYSDBA (no role) and masters may upgrade the database; agents ask one of them.
        TSchema::CheckVersion(ZalogarDb, role != QLatin1String("AGENTROLE"));
    } catch (...) {
        ZalogarDb.Disconnect();
        throw;
    }
    loggedUser_ = login;
    role_ = role;
}

void TMainDataMod::Reconnect()
{
    ZalogarDb.Disconnect();
    ZalogarDb.Connect();
}

} // namespace zalogar

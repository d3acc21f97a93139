#pragma once
// The data module: the one connection, its shared reading transaction, the settings file and
// the login check that turns typed credentials into a connection with the right server role.

#include "data/Database.h"
#include "data/DbIni.h"

#include <QString>

namespace zalogar {

class TMainDataMod
{
public:
    // appDir: the executable's folder, where "db.ini" is looked for first.
    explicit TMainDataMod(QString appDir = {});

    TDatabase ZalogarDb;
    TReadTransaction& SelectTransact() { return *ZalogarDb.DefaultTransaction(); }

    // "db.ini" beside the executable when it exists there, otherwise in the user's
    // configuration folder (where the settings dialog then creates it).
    QString FindSettingsPath() const;
    // The local embedded database in the user's data folder: the default database here.
    static QString LocalDefaultDatabase();
    // Reads "db.ini", with the local database in place of an absent file or PATH.
    TDbSettings ReadSettings(const QString& path) const;

    // Before the login dialog: reads the settings, keeps their path, sets VersionFlag and the
    // database name. It does not connect: the login check connects with what the user typed.
    void BeforeLogin();

    // Disconnects, connects as login/password, derives the role and reconnects with it.
    // Raises the server's error when refused, an error of its own for a login that is not an
    // agent of the database, and EExplained when the database's schema is not the program's
    // (TSchema::CheckVersion); the connection is closed then.
    void LoginCheck(const QString& login, const QString& password);

    // The role the server grants the user: "" for SYSDBA, else "MASTERROLE" or "AGENTROLE".
    QString DeriveRole(const QString& login);
    // Raises when the login, connected, is not an agent of this database (nor SYSDBA).
    void CheckAgent(const QString& login);

    // Reconnect with the parameter list held (the caller rebuilds its lists around it).
    void Reconnect();

    const QString& SettingsPath() const { return settingsPath_; }
    bool VersionFlag() const { return versionFlag_; }
    void SetVersionFlag(bool second) { versionFlag_ = second; }
    // As the server knows the user (upper-cased), whatever case was typed.
    const QString& LoggedUser() const { return loggedUser_; }
    const QString& Role() const { return role_; }

private:
    QString appDir_;
    QString settingsPath_;
    bool versionFlag_ = false;
    QString loggedUser_;
    QString role_;
};

} // namespace zalogar

#pragma once
// The reference books: clients, agents and places of storage, each a table list with its
// grid columns, sort orders and name/id look-ups, and a record class of its own.
//
// Agents are also the users of the database server. Storing or deleting an agent row keeps
// the server user and the role grants in step with it: the server user is created,
// re-created or dropped, and the roles revoked (whoever granted them) and granted anew, on an
// administrator's connection to the database's own server, in one transaction. The
// administrator's password is never stored: the book asks for it (see
// SetAdminPasswordSource) the first time it needs it and keeps it in memory only. The table
// itself never holds a password, only the mask "*******".
//
// On a local database (the embedded engine) there are no server accounts: the engine checks
// no passwords and its security database is not the program's to write. The agent book then
// stores the rows and the role grants only (on the engine's own administrator connection,
// which needs no password) and says so in Note().

#include "data/DBRecord.h"
#include "data/DataSetWrapper.h"

#include <QString>

#include <functional>
#include <memory>

namespace zalogar {

class TDatabase;

class TClientInfo : public TDBRecord
{
public:
    // Key CLIENT_ID = 0.
    TClientInfo();
    // Key CLIENT_NAME = name.
    explicit TClientInfo(const QString& name);

    using TDBRecord::SetValue;
    using TDBRecord::Value;
    // 0 CLIENT_NAME, 1 CLIENT_ADDRESS, 2 CLIENT_PHONE, 3 CLIENT_INFO, 4 CLIENT_ID.
    static QString ColumnName(int index);
    QVariant& Value(int index) { return Value(ColumnName(index)); }
    // Never makes a new key column.
    void SetValue(int index, const QVariant& value) { SetValue(ColumnName(index), value, false); }
};

class TAgentInfo : public TDBRecord
{
public:
    TAgentInfo();
};

class TPlaceInfo : public TDBRecord
{
public:
    TPlaceInfo();
};

class TClients : public TTableWrapper
{
public:
    explicit TClients(TDatabase* db);
    ~TClients() override;

    // Loads the client with that id into record (a TClientInfo).
    void GetById(int id, TDBRecord* record) override;
    void Add(TDBRecord* record) override;
    // Name and address sort by their indexes; other columns keep the order.
    void SetOrder(const TColumn& column) override;

    // 0 when no client has that name; with several, the first the server returns.
    int IdByName(const QString& name) const;
    // Empty when there is no such client.
    QString NameById(int id) const;

private:
    void BeforeDelete(TRowChange& row);
};

class TAgents : public TTableWrapper
{
public:
    static inline const QString kPasswordMask = QStringLiteral("*******");

    // Asked for the administrator's password when a store or delete needs the server; an
    // empty answer cancels the store.
    using TPasswordSource = std::function<QString()>;

    explicit TAgents(TDatabase* db);
    ~TAgents() override;

    // The group look-up first, then the table; closing in the reverse order.
    bool Open() override;
    bool Close() override;
    void GetById(int id, TDBRecord* record) override;
    void Add(TDBRecord* record) override;
    // Name, group and login sort by their indexes; other columns keep the order.
    void SetOrder(const TColumn& column) override;

    // The agent whose login equals login without regard to case, as the server compares user
    // names; 0 when there is none.
    static int IdOfLogin(TDatabase& db, const QString& login);
    // Loads the agent with that login (found as IdOfLogin finds it) into info on db; false
    // when there is none, and the values of info then raise the record error.
    static bool LoadByLogin(TDatabase& db, const QString& login, TAgentInfo& info);

    // These raise the record error when no agent matches. Logins compare without regard to case.
    int IdByLogin(const QString& login) const;
    int IdByName(const QString& name) const;
    QString NameByLogin(const QString& login) const;
    QString LoginById(int id) const;

    TDataSet* Groups() const { return groups_.get(); }

    void SetAdminPasswordSource(TPasswordSource source) { passwordSource_ = std::move(source); }
    // Kept in memory until forgotten: when the server refuses it, and by the program when the
    // master who typed it may no longer be the one at the keyboard (relogin, lock, the agents'
    // book closed).
    void SetAdminPassword(const QString& password) { adminPassword_ = password; }
    void ForgetAdminPassword();
    bool HasAdminPassword() const { return !adminPassword_.isEmpty(); }
    // A message for the user about the last store or delete, such as the note that no server
    // account was made on a local database; empty when there is nothing to say.
    const QString& Note() const { return note_; }

private:
    void BeforeStore(TRowChange& row);
    void AfterStore(TRowChange& row);
    void BeforeDelete(TRowChange& row);
    void AfterDelete(TRowChange& row);
    void ConnectAdmin();
    void DisconnectAdmin();
    void CheckNotCurrentUser(const QString& login, const QString& message) const;
    // Revokes both roles from the login, whoever granted them, and grants those of its group.
    void SetRoles(const QString& login, bool master);
    bool ServerAccounts() const;

    std::unique_ptr<TDataSet> groups_;
    std::unique_ptr<TDatabase> admin_;
    TPasswordSource passwordSource_;
    QString adminPassword_;
    QString typedPassword_; // of the row being stored, between its two handlers
    QString note_;
};

class TPlaces : public TTableWrapper
{
public:
    explicit TPlaces(TDatabase* db);
    ~TPlaces() override;

    void GetById(int id, TDBRecord* record) override;
    void Add(TDBRecord* record) override;

    // Raises the record error when no place has that name.
    int IdByName(const QString& name) const;
};

} // namespace zalogar

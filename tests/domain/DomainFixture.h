/*
 * Prepares the data for the domain tests: SetUp opens the database and seeds the rows the helpers
 * refer to, then a test adds contracts, operations and sales and reads the results back through
 * the program's lists. AddContract, AddOp and AddSale write through the program's record classes
 * instead of plain SQL. AddOp and AddSale depend on db_ and agentId_, which are filled in by
 * SetUp. Sums are passed in hundredths, so 1000000 is 10 000,00.
 */
#pragma once
// A fresh embedded database with one agent, one place and a few clients, and helpers that
// write contracts and operations the way the program does.

#include "TestDatabase.h"

#include "data/Database.h"
#include "domain/Clock.h"
#include "domain/Contracts.h"
#include "domain/PenaltyContracts.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <memory>

namespace zalogar::test {

// SetUp inserts the agent under this name and AddContract refers to him by it, so both have to
// keep using the one constant.
inline const QString kAgent = QStringLiteral("Петров Пётр");
inline const QString kPlace = QStringLiteral("Сейф");

// Sums as the variants the records hold.
inline QVariant V(Money m)
{
    return QVariant(static_cast<qlonglong>(m));
}

class DomainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Expected texts in the tests have a decimal comma, as in 117,5, so the locale is set
        // before anything is formatted.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        t_ = TTestDatabase::Embedded(QStringLiteral("domain"));
        // Borrowed from t_, which owns the database and must outlive each use of db_.
        db_ = &t_->Db();
        db_->Exec(QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, AGENT_PASSWORD, GROUP_ID) "
                                 "values (0, ?, 'PETROV', '*******', 1)"),
                  {kAgent});
        db_->Exec(QStringLiteral("insert into PLACES (PLACE_NAME) values (?)"), {kPlace});
        AddClient(QStringLiteral("Иванов Иван"));
        // The row was inserted with AGENT_ID 0, yet the id is read back and not taken to be 0. The
        // query has no condition, which works while AGENTS holds this one row.
        agentId_ = db_->Scalar(QStringLiteral("select AGENT_ID from AGENTS")).toInt();
    }

    void TearDown() override
    {
        // Clock and locale are process-wide, so both are reset here and the next test does not
        // inherit them.
        TClock::SetToday(QDate());
        QLocale::setDefault(QLocale::c());
    }

    // Returns the id found by name, not the 0 that was inserted. Use a name once per test: with a
    // duplicate the query could return the other client's id.
    int AddClient(const QString& name)
    {
        db_->Exec(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) values (0, ?, ?)"),
                  {name, QStringLiteral("ул. Ленина, 1")});
        return db_->Scalar(QStringLiteral("select CLIENT_ID from CLIENTS where CLIENT_NAME = ?"), {name}).toInt();
    }

    // A contract as the contract editor fills it; returns its new id.
    int AddContract(TContracts& list, const QString& number, const QDate& date, Money sum, int perc,
                    const QString& client = QStringLiteral("Иванов Иван"), int offFlag = 0, int penaltyPerc = 50)
    {
        // The list chooses the record class, so TContracts and TPenaltyContracts can share this
        // helper.
        std::unique_ptr<TContractInfo> info = list.NewContractInfo();
        info->SetValue(QStringLiteral("CONTRACT_NUM"), number);
        info->SetValue(QStringLiteral("CLIENT_NAME"), client);
        info->SetValue(QStringLiteral("AGENT_NAME"), kAgent);
        info->SetValue(QStringLiteral("CONTRACT_DATE"), date);
        info->SetValue(QStringLiteral("DEPOSIT_SUBJ"), QStringLiteral("Кольцо"));
        info->SetValue(QStringLiteral("SUBJECT_PRICE"), V(sum * 2));
        info->SetValue(QStringLiteral("DEPOSIT_SUM"), V(sum));
        // In hundredths of a percent: 750 is 7,50 %.
        info->SetValue(QStringLiteral("DEPOSIT_PERC"), perc);
        info->SetValue(QStringLiteral("DEPOSIT_PLACE"), kPlace);
        info->SetValue(QStringLiteral("DOLLAR_PRICE"), 3000);
        info->SetValue(QStringLiteral("OFF_FLAG"), offFlag);
        info->SetValue(QStringLiteral("CONTRACT_NOTE"), QStringLiteral("примечание"));
        info->SetValue(QStringLiteral("PENALTY_PERC"), penaltyPerc); // read by the second variant only
        list.Add(info.get());
        // Valid only after Add, which leaves the new id in the record.
        return info->GetValue(QStringLiteral("CONTRACT_ID")).toInt();
    }

    // An operation of the first (penalty = false) or second variant; returns its OP_ID.
    int AddOp(int contractId, const QDate& date, Money opSum, Money percSum, bool penalty = false, Money penaltySum = 0)
    {
        // The flag must match the list that made the contract, because it selects the record class
        // here and the tables queried below.
        std::unique_ptr<TOperationInfo> op = penalty ? std::make_unique<TPenaltyOperationInfo>(db_)
                                                     : std::make_unique<TOperationInfo>(db_);
        op->SetValue(QStringLiteral("AGENT_ID"), agentId_);
        op->SetValue(QStringLiteral("DEPOSIT_ID"), contractId);
        // Looked up from the contract, so an operation cannot name a different client.
        op->SetValue(QStringLiteral("CLIENT_ID"),
                     db_->Scalar(QStringLiteral("select CLIENT_ID from ") +
                                     (penalty ? QStringLiteral("PENALTY_CONTRACTS") : QStringLiteral("CONTRACTS")) +
                                     QStringLiteral(" where CONTRACT_ID = ?"),
                                 {contractId}));
        op->SetValue(QStringLiteral("OP_SUM"), V(opSum));
        op->SetValue(QStringLiteral("OP_PERC_SUM"), V(percSum));
        if (penalty)
            op->SetValue(QStringLiteral("OP_PENALTY_SUM"), V(penaltySum));
        op->SetValue(QStringLiteral("OP_DATE"), date);
        op->Insert();
        // The highest id is taken as the new one, which holds as long as ids grow and nothing else
        // writes to the table in between.
        return db_
            ->Scalar(QStringLiteral("select max(OP_ID) from ") +
                     (penalty ? QStringLiteral("PENALTY_OPERATIONS") : QStringLiteral("OPERATIONS")))
            .toInt();
    }

    // Fields are set by position. Unlike DEPOSIT_PERC, the two rates are whole percents: 10 on a
    // loan of 1000000 makes 100000 for one month.
    void AddSale(int contractId, Money sum, int perc1, int perc2)
    {
        TSaleInfo sale(db_);
        sale.SetValue(0, agentId_);
        sale.SetValue(1, contractId);
        sale.SetValue(2, V(sum));
        sale.SetValue(3, perc1);
        sale.SetValue(4, perc2);
        sale.SetValue(5, QStringLiteral("продано"));
        sale.Insert();
    }

    // The texts the grid shows in one column, row by row.
    static QStringList ColumnTexts(TDataSet& ds, const QString& field)
    {
        QStringList texts;
        for (int i = 0; i < ds.RecordCount(); ++i)
            texts << ds.TextAt(i, field);
        return texts;
    }
    // Keeps the row order, so comparing the result with a list checks the sorting as well as the
    // content.
    static QList<int> Ids(TDataSet& ds, const QString& field = QStringLiteral("CONTRACT_ID"))
    {
        QList<int> ids;
        for (int i = 0; i < ds.RecordCount(); ++i)
            ids << ds.ValueAt(i, field).toInt();
        return ids;
    }

    std::unique_ptr<TTestDatabase> t_;
    TDatabase* db_ = nullptr;
    int agentId_ = 0;
};

} // namespace zalogar::test

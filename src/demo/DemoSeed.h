#pragma once
// Demonstration data for both variants: clients with Cyrillic names and addresses, places,
// agents of both groups and contracts spread over several years with interest payments,
// repayments, loan increases, several operations on one day, closed, listed and sold pledges.
//
// The data depend only on the options: the same count, end day and seed give the same rows.
// Everything is written in one transaction (many rows a statement, TBulkWriter), so a failure
// leaves the database as it was. A local database takes the load without forced writes (as a
// restore does) and has them again, its file flushed to the disk, when the load ends, whether
// it succeeded or not.

#include <QDate>
#include <QString>

#include <functional>

namespace zalogar {

class TDatabase;

struct TDemoSeedOptions
{
    int contracts = 1000;                 // of both variants together
    QDate endDate = QDate::currentDate(); // the last day of the demo history
    int years = 5;                        // how far back the first contracts go
    unsigned seed = 20240501;
    int penaltyPercent = 30; // share of second-variant contracts
};

struct TDemoSeedResult
{
    int clients = 0;
    int agents = 0;
    int places = 0;
    int contracts = 0;
    int penaltyContracts = 0;
    qint64 operations = 0;
    qint64 penaltyOperations = 0;
    int listed = 0;
    int sold = 0;
    int closed = 0;
    qint64 elapsedMs = 0;
};

class TDemoSeed
{
public:
    // Fills an empty database (no contracts of either variant) on an administrator's or a
    // master's connection. progress, when set, receives a line now and then.
    static TDemoSeedResult Run(TDatabase& db, const TDemoSeedOptions& options,
                               const std::function<void(const QString&)>& progress = {});
};

} // namespace zalogar

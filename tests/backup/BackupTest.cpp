// Copies in gbak's format on the embedded engine and on the server: what a copy brings back,
// what a restore refuses, what verification catches, what a failed or cancelled copy leaves,
// and which copies the rotation keeps.

#include "TestDatabase.h"

#include "backup/Backup.h"
#include "backup/BackupMessages.h"
#include "backup/BackupRecord.h"
#include "data/Errors.h"
#include "data/Schema.h"
#include "demo/DemoSeed.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zalogar;
using namespace zalogar::test;

namespace {

using Kind = TTestDatabase::Kind;

// The end date of the seeded data and the day most snapshots here count debts for. A fixed day
// keeps the two sides of a comparison, and the expected texts with 15.03.2026 in them, independent
// of the day the tests run.
const QDate kToday(2026, 3, 15);

// Every table's rows as sorted text lines: the same rows, not only as many.
std::map<QString, QStringList> Contents(TDatabase& db)
{
    // Keyed by table name, so that two databases can be compared table by table. The query leaves
    // out system tables by their flag, which may be null and then counts as 0, and views, which
    // have a view_blr. The names are padded with blanks in the system table; trim makes them
    // usable in the select below and as keys.
    std::map<QString, QStringList> out;
    QStringList tables;
    QSqlQuery q = db.Exec(QStringLiteral("select trim(rdb$relation_name) from rdb$relations "
                                         "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null"));
    while (q.next())
        tables << q.value(0).toString();
    for (const QString& t : tables) {
        QSqlQuery rows = db.Exec(QStringLiteral("select * from %1").arg(t));
        QStringList lines;
        while (rows.next()) {
            QStringList cells;
            for (int i = 0; i < rows.record().count(); ++i)
                cells << rows.value(i).toString();
            lines << cells.join(QLatin1Char('|'));
        }
        // The select has no order by, and a restored database may return its rows in another order
        // than the source. Sorting makes equal contents equal lists. Duplicate rows stay in the
        // list, so a row lost from a pair still shows.
        lines.sort();
        out[t] = lines;
    }
    return out;
}

// The time a server copy is named by. The tests' processes run side by side and share the
// server's folder, and copies are named to the second: each process takes a second of its own.
QDateTime CopyTime()
{
    // The shift is between 0 and 86399 seconds into the past, less than a day: process 100000
    // takes 100000 % 86400 = 13600 seconds, a moment 3 hours 46 minutes 40 seconds ago.
    return QDateTime::currentDateTime().addSecs(-(QCoreApplication::applicationPid() % 86400));
}

// Makes a database on the chosen engine and fills it with demo contracts over the two years up to
// kToday. The connection behind Db() stays open for the caller. More contracts make a copy take
// longer: the tests that cancel a running copy ask for 600, those that need just some content for
// 20 to 60.
std::unique_ptr<TTestDatabase> Seeded(Kind kind, int contracts = 150)
{
    auto t = kind == Kind::Server ? TTestDatabase::Server(QStringLiteral("backup"))
                                  : TTestDatabase::Embedded(QStringLiteral("backup"));
    TDemoSeedOptions o;
    o.contracts = contracts;
    o.endDate = kToday;
    o.years = 2;
    TDemoSeed::Run(t->Db(), o);
    return t;
}

// A new database name of the test's kind that does not exist yet (removed afterwards if made).
class TTarget
{
public:
    // Composes a name and creates nothing; the restore under test makes the database. On the
    // server the name is host, colon and a file in the server's data folder, whose last part is
    // borrowed from UniqueTempPath so that tests side by side do not collide. On the embedded
    // engine it is a plain unique path.
    TTarget(Kind kind, const TAdminCredentials& admin) : admin_(admin)
    {
        const QString file = kind == Kind::Server ? qEnvironmentVariable("ZALOGAR_TEST_SERVER_DIR",
                                                                         QStringLiteral("/var/lib/firebird/3.0/data")) +
                                                        QStringLiteral("/restored-") +
                                                        QFileInfo(UniqueTempPath(QStringLiteral("r"))).fileName()
                                                  : UniqueTempPath(QStringLiteral("restored"));
        name_ = kind == Kind::Server ? ServerHost() + QLatin1Char(':') + file : file;
    }
    // Dropping fails when the database was not made, as after a refused or cancelled restore, and
    // an exception leaving a destructor would end the test program, so each one is swallowed. For
    // a local path the file is then removed directly, in case something was left that does not
    // open as a database.
    ~TTarget()
    {
        try {
            TSchema::DropDatabase(name_, admin_);
        } catch (...) {
            if (TDatabase::IsLocalPath(name_))
                QFile::remove(name_);
        }
    }
    const QString& Name() const { return name_; }

private:
    QString name_;
    TAdminCredentials admin_;
};

// Each TEST_P below runs once for each engine. The folder is new for every test and goes away with
// the fixture, which lets a test compare the folder's whole file list with what it expects to find
// there.
class BackupTest : public ::testing::TestWithParam<Kind>
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with a folder
    // that was not made.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString File(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_{TestTempDir() + QStringLiteral("/backup-XXXXXX")};
};

// What the user reads of a failure, from what gbak and the compressor printed. gbak keeps
// printing the tables and columns it restores, AGENT_LOGIN among them: that is no refused login.
TEST(BackupMessages, NameTheCauseOfTheFailure)
{
    // One failure as the two programs print it: backup gives the direction, gbak and gzip their
    // error output, and said the sentence the user is to read.
    struct Case
    {
        bool backup;
        const char* gbak;
        const char* gzip;
        const char* said;
    };
    // The first two cases differ mainly in the gzip text: when the decompressor complains, its
    // cause is named ahead of gbak's error, which merely follows from the broken stream. Both
    // contain AGENT_LOGIN, so a search for the bare word "login" would wrongly call them a refused
    // login. The third is a real refusal.
    const Case cases[] = {
        {false, "ERROR:bad attribute for table constraint\nrestoring column AGENT_LOGIN", "gzip: stdin: crc error",
         "Копия повреждена: она не распаковывается"},
        {false, "ERROR:expected data attribute\nrestoring column AGENT_LOGIN", "",
         "Копия не восстанавливается: она повреждена или это не копия базы Firebird"},
        {true,
         "ERROR:Your user name and password are not defined. Ask your database administrator to set up a "
         "Firebird login.",
         "", "Сервер отказал: неверное имя пользователя или пароль"},
        {true, "ERROR:Unable to complete network request to host \"srv\".", "", "Сервер базы данных недоступен"},
        {false, "ERROR:I/O error during write\nNo space left on device", "",
         "Недостаточно места на диске для восстановленной базы"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExplainFailure(c.backup, QStringLiteral("/tmp/new.fdb"), QString::fromUtf8(c.gbak),
                                 QString::fromUtf8(c.gzip)),
                  QString::fromUtf8(c.said))
            << c.gbak;
}

// Compares source and restored copy twice: first the snapshots, which hold row counts per table
// and the debts, then each table's rows. Counts alone would miss a changed cell, and rows alone
// would not exercise the snapshot code that Verify depends on.
TEST_P(BackupTest, RestoredCopyHasTheSameRowsAndDebts)
{
    auto src = Seeded(GetParam());
    const QString file = File(QStringLiteral("copy.fbk.gz"));
    // Overwritten by each report, so once Backup has returned it holds the final one, where the
    // tables done must have reached the total.
    TBackupProgress last;
    TBackup::Backup(src->Name(), file, src->Admin(), [&](const TBackupProgress& p) { last = p; });
    ASSERT_TRUE(QFileInfo(file).size() > 0);
    // The copy grows under the name with ".part" added and gets its real name at the end. A
    // finished copy therefore leaves no ".part" behind.
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".part")));
    EXPECT_EQ(last.tablesTotal, static_cast<int>(TBackup::Snapshot(src->Db(), kToday).rows.size()));
    EXPECT_EQ(last.tablesDone, last.tablesTotal);
    // Any administrator can read it: a gzip'ed gbak stream.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // 1f 8b are the two bytes each gzip stream begins with.
    EXPECT_EQ(f.read(2), QByteArray("\x1f\x8b"));

    TTarget target(GetParam(), src->Admin());
    const TDbSnapshot restored = TBackup::Restore(file, target.Name(), src->Admin(), kToday);
    const TDbSnapshot source = TBackup::Snapshot(src->Db(), kToday);
    EXPECT_EQ(TDbSnapshot::Differences(source, restored), QStringList());
    // Two empty databases would also show no differences. These lower bounds make sure the
    // comparison above had contracts, overdue ones and penalty payments to compare.
    EXPECT_GT(source.contracts, 50);
    EXPECT_GT(source.penaltyContracts, 20);
    EXPECT_GT(source.rows.at(QStringLiteral("PENALTY_OPERATIONS")), 0);

    TDatabase copy;
    TSchema::ConnectAdmin(copy, target.Name(), src->Admin());
    const auto want = Contents(src->Db());
    const auto got = Contents(copy);
    // Needed before the loop, which walks the source's tables: a table present just in the copy
    // would not be noticed there. It is fatal because the lookups by name below make sense only
    // for matching sets of tables.
    ASSERT_EQ(want.size(), got.size());
    for (const auto& [table, rows] : want)
        EXPECT_EQ(got.at(table), rows) << qPrintable(table);
    // Closed here so that no connection is left on the restored database when target's destructor
    // drops it.
    copy.Disconnect();
}

// The target exists and holds other data than the copy. The restore has to refuse it, and the
// target must come out with its own row and without any of the copy's contracts.
TEST_P(BackupTest, RestoreNeverWritesOverADatabase)
{
    auto src = Seeded(GetParam(), 20);
    const QString file = File(QStringLiteral("copy.fbk.gz"));
    TBackup::Backup(src->Name(), file, src->Admin());
    // The other database: a different one that must come out untouched.
    auto other = GetParam() == Kind::Server ? TTestDatabase::Server(QStringLiteral("other"))
                                            : TTestDatabase::Embedded(QStringLiteral("other"));
    // A row that the copy does not have. Finding it once afterwards shows the old database is
    // still there, and the count of 0 in CONTRACTS shows nothing was restored into it.
    other->Db().Exec(QStringLiteral("insert into PLACES (PLACE_NAME) values ('Только здесь')"));
    // With this connection closed the refusal has to come from the database being there, not from
    // its being in use. ConnectAdmin below opens it again to look inside.
    other->Db().Disconnect();
    try {
        TBackup::Restore(file, other->Name(), src->Admin(), kToday);
        FAIL() << "restored over an existing database";
    } catch (const EExplained& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("уже существует"))) << qPrintable(e.Message());
    }
    TSchema::ConnectAdmin(other->Db(), other->Name(), other->Admin());
    EXPECT_EQ(
        other->Db().Scalar(QStringLiteral("select count(*) from PLACES where PLACE_NAME = 'Только здесь'")).toInt(), 1);
    EXPECT_EQ(other->Db().Scalar(QStringLiteral("select count(*) from CONTRACTS")).toInt(), 0);
}

// Runs one copy through Verify in three situations: against the unchanged source, against a source
// that has since changed, and with the copy's own bytes spoiled. The first two return a result to
// look at; the last has to throw.
TEST_P(BackupTest, VerifyComparesWithTheSourceAndCatchesADamagedCopy)
{
    auto src = Seeded(GetParam(), 60);
    const QString file = File(QStringLiteral("copy.fbk.gz"));
    TBackup::Backup(src->Name(), file, src->Admin());

    const TVerifyResult same = TBackup::Verify(file, src->Name(), src->Admin(), kToday);
    EXPECT_TRUE(same.compared);
    EXPECT_EQ(same.differences, QStringList());
    // An empty source name leaves out the comparison with a live database, but the copy is still
    // read and its row counts are still returned.
    EXPECT_EQ(TBackup::Verify(file, QString(), src->Admin(), kToday).copy.rows, same.source.rows);

    // The source moved on: one more place, one payment less.
    src->Db().Exec(QStringLiteral("insert into PLACES (PLACE_NAME) values ('Новое место')"));
    src->Db().Exec(QStringLiteral("delete from OPERATIONS where OP_ID = (select max(OP_ID) from OPERATIONS)"));
    // The copy is the same file as before, so the differences come from the source alone. One
    // table has grown and the other has shrunk, and both directions have to be reported by table
    // name.
    const TVerifyResult moved = TBackup::Verify(file, src->Name(), src->Admin(), kToday);
    const QString text = moved.differences.join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("Таблица PLACES"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Таблица OPERATIONS"))) << qPrintable(text);

    // A few bytes changed in the middle, and a copy cut short.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // The length stays the same and the start of the file is intact, so neither its size nor its
    // gzip signature gives the damage away. XOR with a value other than 0 changes a byte whatever
    // it held, so all four bytes are sure to differ.
    QByteArray damaged = bytes;
    for (int i = 0; i < 4; ++i)
        damaged[damaged.size() / 2 + i] = static_cast<char>(damaged[damaged.size() / 2 + i] ^ 0x5a);
    // The short copy keeps the first third: of 9000 bytes, 3000. It begins as a proper gzip stream
    // and then simply stops.
    for (const auto& [name, content] :
         {std::pair{"damaged", damaged}, std::pair{"short", bytes.left(bytes.size() / 3)}}) {
        const QString bad = File(QString::fromLatin1(name) + QStringLiteral(".fbk.gz"));
        QFile out(bad);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        // Closing writes out what is still buffered; Verify opens the file by name and must see
        // all of it.
        out.close();
        try {
            TBackup::Verify(bad, src->Name(), src->Admin(), kToday);
            ADD_FAILURE() << name << " copy passed verification";
        } catch (const EExplained& e) {
            // Just the first word is compared, because the sentence depends on whether the
            // decompressor or gbak notices the damage. Both sentences in NameTheCauseOfTheFailure
            // begin with it.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Копия"))) << name << ": " << qPrintable(e.Message());
        }
    }
}

// A cancel in the middle of the copying must surface as an exception from Wait, set Cancelled, and
// clear the folder of the unfinished file.
TEST_P(BackupTest, CancelledBackupLeavesNothing)
{
    auto src = Seeded(GetParam(), 600);
    const QString file = File(QStringLiteral("copy.fbk.gz"));
    TBackupJob job;
    // A report that names a table means gbak is already at work, so the cancel hits a copy in
    // progress and not one that has yet to begin. Later reports may call Cancel again, which does
    // no more harm than the first.
    QObject::connect(&job, &TBackupJob::ProgressChanged, &job, [&](const TBackupProgress& p) {
        if (!p.table.isEmpty())
            job.Cancel();
    });
    job.StartBackup(src->Name(), file, src->Admin());
    // The unfinished file is there as soon as StartBackup returns. Without this check the empty
    // folder at the end could also mean that nothing had ever been written.
    EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral(".part")));
    try {
        job.Wait();
        FAIL() << "the cancelled copy finished";
    } catch (const EExplained& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Резервное копирование отменено"));
    }
    EXPECT_TRUE(job.Cancelled());
    // The whole folder is listed, so a leftover ".part", a finished copy or a record beside it
    // would each fail the test.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList());
}

// Two copies named in the same second, neither there yet when named: both are made and kept,
// none written over the other. Here copies of two databases into one folder; on the server two
// workstations' copies of one database into the server's folder.
TEST_P(BackupTest, TwoCopiesOfOneSecondAreBothKept)
{
    const QDateTime when = CopyTime();
    const bool server = GetParam() == Kind::Server;
    auto a = Seeded(GetParam(), 30);
    auto b = server ? std::unique_ptr<TTestDatabase>() : Seeded(GetParam(), 40);
    // On the server b is null and both copies come from a; on the embedded engine the second copy
    // comes from b. The rest of the test goes through this reference so that it does not touch the
    // null pointer.
    TTestDatabase& second = server ? *a : *b;
    QTemporaryDir otherDesk(TestTempDir() + QStringLiteral("/backup-XXXXXX"));
    const QString serverDir = qEnvironmentVariable("ZALOGAR_TEST_SERVER_DIR",
                                                   QStringLiteral("/var/lib/firebird/3.0/data"));
    // A server copy's name is built from the server's folder, while the folder argument is the
    // workstation's own, where its record goes. For a local copy the same argument is the folder
    // of the copy itself.
    auto name = [&](TTestDatabase& db, const QString& folder) {
        return server ? TBackup::NewServerCopyPath(db.Name(), serverDir, folder, when)
                      : TBackup::NewCopyPath(folder, db.Name(), when);
    };
    const QString files[] = {name(*a, dir_.path()), name(second, server ? otherDesk.path() : dir_.path())};
    // Each workstation keeps the record of its own copy in its own folder. Copies on the embedded
    // engine are given an empty path here.
    const QString records[] = {server ? backup::ServerCopyRecordPath(dir_.path(), files[0]) : QString(),
                               server ? backup::ServerCopyRecordPath(otherDesk.path(), files[1]) : QString()};
    // Server copies lie in the server's folder, which no QTemporaryDir clears. A destructor
    // removes them also when an ASSERT returns from the test early. It is declared empty and
    // filled on the server run alone.
    struct TRemove
    {
        QStringList paths;
        ~TRemove()
        {
            for (const QString& p : paths)
                QFile::remove(p);
        }
    } removeCopies;
    // Cuts the host and the colon off the name: from "localhost:/data/x.fbk" the first 9 + 1
    // characters go and "/data/x.fbk" is left, which this machine can open.
    if (server)
        for (const QString& f : files)
            removeCopies.paths << f.mid(ServerHost().size() + 1);
    // Fatal, because with equal names the second copy would meet the first one's file and the rest
    // would test something else.
    ASSERT_NE(files[0], files[1]);
    TTestDatabase* sources[] = {a.get(), &second};
    for (int i = 0; i < 2; ++i) {
        TBackupJob job;
        job.SetRecordFile(records[i]);
        job.StartBackup(sources[i]->Name(), files[i], sources[i]->Admin(), kToday);
        job.Wait();
    }
    if (server) {
        // Each workstation lists its own copy; both are on the server and each is its database's.
        for (int i = 0; i < 2; ++i) {
            const QList<TBackupCopy> listed = TBackup::ServerCopies(i == 0 ? dir_.path() : otherDesk.path());
            ASSERT_EQ(listed.size(), 1);
            EXPECT_EQ(listed[0].path, files[i]);
            // CopyTime carries milliseconds, but a copy's name holds whole seconds. Formatting and
            // parsing back drops them: 10:15:30.250 becomes 10:15:30, which is what the list can
            // know.
            EXPECT_EQ(listed[0].made, QDateTime::fromString(when.toString(QStringLiteral("yyyyMMddHHmmss")),
                                                            QStringLiteral("yyyyMMddHHmmss")));
            EXPECT_TRUE(QFileInfo::exists(removeCopies.paths[i])) << qPrintable(removeCopies.paths[i]);
        }
        // Verify refuses a copy on the server, so the server run ends with the lists and the files
        // themselves.
        return;
    }
    const QList<TBackupCopy> listed = TBackup::Copies(dir_.path());
    ASSERT_EQ(listed.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // The sources were seeded with 30 and 40 contracts, so a copy written over the other, or
        // the two swapped, would differ from the database it is compared with.
        const TVerifyResult r = TBackup::Verify(files[i], sources[i]->Name(), sources[i]->Admin(), kToday);
        EXPECT_TRUE(r.compared);
        EXPECT_TRUE(r.Ok()) << qPrintable(r.differences.join(QLatin1Char('\n')));
    }
}

// The record beside a copy keeps what the database had then: verify without the source
// compares with it, a copy without one still verifies, an unreadable record is said.
TEST(BackupRecord, VerifyWithoutTheSourceComparesWithTheRecord)
{
    auto src = Seeded(Kind::Embedded, 60);
    QTemporaryDir dir(TestTempDir() + QStringLiteral("/record-XXXXXX"));
    const QString file = dir.filePath(QStringLiteral("copy.fbk.gz"));
    // The last argument is the day the record's debts are counted for. The checks below rely on
    // its being kToday while Verify is given a later day.
    TBackup::Backup(src->Name(), file, src->Admin(), {}, kToday);
    const QString record = backup::RecordPath(file);
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The record as the backup wrote it. The cases below put it back unchanged or with one value
    // edited, so they stay close to a real record.
    const QString made = QString::fromUtf8(f.readAll());
    f.close();
    const TDbSnapshot source = TBackup::Snapshot(src->Db(), kToday);
    // The line breaks on both sides make this match a whole line: a count of 60 would otherwise
    // also be found inside 600.
    EXPECT_TRUE(made.contains(QStringLiteral("\nrows CONTRACTS %1\n").arg(source.rows.at(QStringLiteral("CONTRACTS")))))
        << qPrintable(made);
    EXPECT_TRUE(made.contains(
        QStringLiteral("\ndebts %1 %2\n").arg(source.contracts).arg(QString::fromLatin1(source.debtsHash))))
        << qPrintable(made);
    // The source moving on afterwards changes nothing of what the copy is compared with.
    src->Db().Exec(QStringLiteral("insert into PLACES (PLACE_NAME) values ('После копии')"));

    // Works on a copy of made, so an edit for one case does not carry over into the next.
    auto changed = [&](const QString& from, const QString& to) {
        QString text = made;
        text.replace(from, to);
        return text;
    };
    // Uses the count from before the extra place was added to the source, since that is the count
    // both the record and the copy hold.
    const QString places = QStringLiteral("rows PLACES %1").arg(source.rows.at(QStringLiteral("PLACES")));
    struct TCase
    {
        const char* name;
        std::optional<QString> record; // nullopt: none
        bool recorded;
        QString difference; // "" = the same; "!" = the record does not read
    };
    // In the third case the record claims one more row than the copy has: with 5 places it says 6,
    // and the message reads 6 then and 5 in the copy. In the fourth the debts hash is replaced and
    // the number of contracts is not, which is why the expected sentence repeats one number.
    const std::vector<TCase> cases = {
        {"as made", made, true, QString()},
        {"no record", std::nullopt, false, QString()},
        {"a row more then",
         changed(places, QStringLiteral("rows PLACES %1").arg(source.rows.at(QStringLiteral("PLACES")) + 1)), true,
         QStringLiteral("Таблица PLACES: при копировании %1 строк, в копии %2")
             .arg(source.rows.at(QStringLiteral("PLACES")) + 1)
             .arg(source.rows.at(QStringLiteral("PLACES")))},
        {"other debts", changed(QString::fromLatin1(source.debtsHash), QStringLiteral("0").repeated(40)), true,
         QStringLiteral("Долги договоров на 15.03.2026 не совпадают (договоров при копировании %1, в копии %1)")
             .arg(source.contracts)},
        {"garbage", QStringLiteral("not a record\n"), false, QStringLiteral("!")},
    };
    for (const TCase& c : cases) {
        // All cases share one copy file, so the previous case's record is removed first; for the
        // case without a record this is all that happens.
        QFile::remove(record);
        if (c.record) {
            QFile out(record);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            // The file is closed at the end of this block, before Verify reads it.
            out.write(c.record->toUtf8());
        }
        try {
            // A later day than the record's is passed on purpose. With a record the copy's debts
            // are counted for the recorded day, or they could not be compared; without one the
            // passed day is used. The check of copy.date below tells the two apart.
            const TVerifyResult r = TBackup::Verify(file, QString(), {}, QDate(2026, 6, 1));
            EXPECT_NE(c.difference, QStringLiteral("!")) << c.name << ": an unreadable record passed";
            EXPECT_EQ(r.recorded, c.recorded) << c.name;
            // compared stands for a comparison with a live source, which was not given here, and
            // recorded for one with the record. A result can have neither, as in the case without
            // a record.
            EXPECT_FALSE(r.compared) << c.name;
            EXPECT_EQ(r.copy.date, c.recorded ? kToday : QDate(2026, 6, 1)) << c.name;
            EXPECT_EQ(r.differences, c.difference.isEmpty() ? QStringList() : QStringList{c.difference}) << c.name;
        } catch (const EExplained& e) {
            // Reaching this handler is right just for the unreadable record; any other case
            // landing here fails with its message.
            EXPECT_EQ(c.difference, QStringLiteral("!")) << c.name << ": " << qPrintable(e.Message());
            EXPECT_EQ(e.Message(), QStringLiteral("Запись о копии \"%1\" не читается").arg(record)) << c.name;
        }
    }
}

// A server database copied by the server itself into its own folder, its record kept here,
// and restored by the server from there.
TEST(BackupServerCopy, TheServerCopiesIntoItsFolderAndRestoresFromIt)
{
    // Follows one server copy from its name through the making, the listing and the restore, and
    // then uses the same copy and the restored database for the refusals at the end.
    auto src = Seeded(Kind::Server, 150);
    QTemporaryDir local(TestTempDir() + QStringLiteral("/server-copies-XXXXXX"));
    const QString serverDir = qEnvironmentVariable("ZALOGAR_TEST_SERVER_DIR",
                                                   QStringLiteral("/var/lib/firebird/3.0/data"));
    const QString file = TBackup::NewServerCopyPath(src->Name(), serverDir, local.path(), CopyTime());
    ASSERT_TRUE(file.startsWith(ServerHost() + QLatin1Char(':') + serverDir + QStringLiteral("/zalogar-")))
        << qPrintable(file);
    ASSERT_TRUE(file.endsWith(QStringLiteral(".fbk"))) << qPrintable(file);
    // The same file seen as a local path, without host and colon, for the checks that open it
    // directly and for its removal.
    const QString onServer = file.mid(ServerHost().size() + 1);
    struct TRemove
    {
        QString path;
        ~TRemove() { QFile::remove(path); }
    } removeCopy{onServer};

    TBackupJob job;
    job.SetRecordFile(backup::ServerCopyRecordPath(local.path(), file));
    TBackupProgress last;
    QObject::connect(&job, &TBackupJob::ProgressChanged, &job, [&](const TBackupProgress& p) { last = p; });
    job.StartBackup(src->Name(), file, src->Admin(), kToday);
    job.Wait();
    // Taken after the copy, which is sound because nothing writes to src in between. Its row
    // counts serve for the progress, the record and the restored database alike.
    const TDbSnapshot source = TBackup::Snapshot(src->Db(), kToday);
    EXPECT_EQ(last.tablesTotal, static_cast<int>(source.rows.size()));
    EXPECT_EQ(last.tablesDone, last.tablesTotal);
    // The server wrote it (this test's server is on this machine): gbak's own format, not gzip'ed.
    QFile raw(onServer);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly)) << qPrintable(onServer);
    EXPECT_NE(raw.read(2), QByteArray("\x1f\x8b"));
    raw.close();
    // Here only its record, which the list of copies shows it by.
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files),
              QStringList{QFileInfo(onServer).fileName() + QStringLiteral(".txt")});
    const QList<TBackupCopy> listed = TBackup::ServerCopies(local.path());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].path, file);
    EXPECT_TRUE(listed[0].onServer);
    // The file itself is not in the local folder, so no size is given for it. -1 sets this apart
    // from an empty file's 0.
    EXPECT_EQ(listed[0].size, -1);
    // The list of local copies goes by the names of copy files; the record's ".txt" alone must not
    // make it show one.
    EXPECT_EQ(TBackup::Copies(local.path()).size(), 0);
    EXPECT_EQ(backup::ReadRecord(backup::ServerCopyRecordPath(local.path(), file))->rows, source.rows);
    // The next name in the same second is another file.
    EXPECT_NE(TBackup::NewServerCopyPath(src->Name(), serverDir, local.path(), listed[0].made), file);

    TTarget target(Kind::Server, src->Admin());
    const TDbSnapshot restored = TBackup::Restore(file, target.Name(), src->Admin(), kToday);
    EXPECT_EQ(TDbSnapshot::Differences(source, restored), QStringList());
    EXPECT_GT(restored.contracts, 50);

    // What the server's copy refuses, each with its sentence.
    auto local_db = TTestDatabase::Embedded(QStringLiteral("notserver"));
    struct TCase
    {
        const char* name;
        std::function<void()> run;
        QString message;
    };
    // A path in a folder the server does not have. It serves twice: as a copy that cannot be
    // written and as one that cannot be read.
    const QString missing = ServerHost() + QStringLiteral(":/nonexistent-folder/zalogar-x.fbk");
    // Each case is wrong in one respect, so the sentence has to name exactly that. The missing
    // copy is aimed at target's name with "-2" added, where no database stands in the way. The
    // last case depends on the restore above having made target.
    const std::vector<TCase> cases = {
        {"a folder the server cannot write", [&] { TBackup::Backup(src->Name(), missing, src->Admin()); },
         QStringLiteral("Сервер не может записать копию \"%1\": на сервере нет такой папки или нет права записи в неё")
             .arg(missing)},
        {"a copy that is not there",
         [&] { TBackup::Restore(missing, target.Name() + QStringLiteral("-2"), src->Admin(), kToday); },
         QStringLiteral("Копия \"%1\" не найдена на сервере или не читается").arg(missing)},
        {"into a local database", [&] { TBackup::Restore(file, UniqueTempPath(QStringLiteral("r")), {}, kToday); },
         QStringLiteral("Копия на сервере \"%1\" делается и восстанавливается только для базы на том же сервере")
             .arg(file)},
        {"verify on the server", [&] { TBackup::Verify(file, QString(), src->Admin(), kToday); },
         QStringLiteral("Копию на сервере \"%1\" проверяет её восстановление в новую базу на сервере").arg(file)},
        {"over the restored database", [&] { TBackup::Restore(file, target.Name(), src->Admin(), kToday); },
         QStringLiteral("База данных \"%1\" уже существует: копия восстанавливается только в новую базу")
             .arg(target.Name())},
    };
    for (const TCase& c : cases) {
        try {
            c.run();
            // Not fatal, so the cases after this one still run.
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const EExplained& e) {
            EXPECT_EQ(e.Message(), c.message) << c.name;
        }
    }
}

// A cancelled copy on the server: said as cancelled, the server's backup stopped (its file
// gone) or, when it could not be stopped, said so; no record of it here.
TEST(BackupServerCopy, ACancelledServerCopyHasNoRecord)
{
    // The large seed gives the cancel time to reach the server while it is still copying. Even so
    // the server may be done first, and the test accepts both endings.
    auto src = Seeded(Kind::Server, 600);
    QTemporaryDir local(TestTempDir() + QStringLiteral("/server-copies-XXXXXX"));
    const QString serverDir = qEnvironmentVariable("ZALOGAR_TEST_SERVER_DIR",
                                                   QStringLiteral("/var/lib/firebird/3.0/data"));
    const QString file = TBackup::NewServerCopyPath(src->Name(), serverDir, local.path(), CopyTime());
    const QString onServer = file.mid(ServerHost().size() + 1);
    struct TRemove
    {
        QString path;
        ~TRemove() { QFile::remove(path); }
    } removeCopy{onServer};
    TBackupJob job;
    // The record's path is given as for a copy that succeeds, so the empty folder at the end shows
    // that the cancel kept the record from being left there.
    job.SetRecordFile(backup::ServerCopyRecordPath(local.path(), file));
    QObject::connect(&job, &TBackupJob::ProgressChanged, &job, [&](const TBackupProgress& p) {
        if (!p.table.isEmpty())
            job.Cancel();
    });
    job.StartBackup(src->Name(), file, src->Admin());
    try {
        job.Wait();
        FAIL() << "the cancelled copy finished";
    } catch (const EExplained& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Резервное копирование отменено"));
        // Which branch runs depends on timing. The message is the same either way, and the details
        // are empty when the server's work was stopped and filled when its file may remain.
        if (e.Details().isEmpty()) {
            // The server's backup was stopped: gbak removes its unfinished file (the test's
            // server is on this machine), in its own time: a loaded server takes seconds.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(onServer); }, 30000)) << qPrintable(onServer);
        } else {
            // It had ended before the cancel reached it.
            EXPECT_EQ(e.Details(),
                      QStringLiteral("Сервер не удалось остановить: копия %1 может быть доделана им").arg(file));
        }
    }
    EXPECT_TRUE(job.Cancelled());
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files), QStringList());
    EXPECT_TRUE(TBackup::ServerCopies(local.path()).isEmpty());
}

// A server's restore goes on when its client leaves: a cancel waits for it and removes the
// database it made.
TEST(BackupServerCopy, ACancelledServerRestoreLeavesNoDatabase)
{
    // The copy is made first, undisturbed and without a job; the cancel concerns the restore
    // alone.
    auto src = Seeded(Kind::Server, 150);
    QTemporaryDir local(TestTempDir() + QStringLiteral("/server-copies-XXXXXX"));
    const QString serverDir = qEnvironmentVariable("ZALOGAR_TEST_SERVER_DIR",
                                                   QStringLiteral("/var/lib/firebird/3.0/data"));
    const QString file = TBackup::NewServerCopyPath(src->Name(), serverDir, local.path(), CopyTime());
    struct TRemove
    {
        QString path;
        ~TRemove() { QFile::remove(path); }
    } removeCopy{file.mid(ServerHost().size() + 1)};
    TBackup::Backup(src->Name(), file, src->Admin());
    TTarget target(Kind::Server, src->Admin());
    TBackupJob job;
    QObject::connect(&job, &TBackupJob::ProgressChanged, &job, [&](const TBackupProgress& p) {
        if (!p.table.isEmpty())
            job.Cancel();
    });
    job.StartRestore(file, target.Name(), src->Admin());
    // Tells that the server does the work, the case in which ending the client's own process would
    // not end the restore.
    EXPECT_TRUE(job.OnServer());
    try {
        job.Wait();
        FAIL() << "the cancelled restore finished";
    } catch (const EExplained& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Восстановление из копии отменено"));
        // No details means nothing was left behind that the user would have to know about, in
        // contrast to the cancelled server backup above.
        EXPECT_EQ(e.Details(), QString());
    }
    EXPECT_TRUE(job.Cancelled());
    TDatabase gone;
    // Connecting has to fail, since the database was removed before Wait returned. The destructor
    // of target then finds nothing to drop, and its catch takes care of that.
    EXPECT_THROW(TSchema::ConnectAdmin(gone, target.Name(), src->Admin()), Exception);
}

// The last argument names the runs, so a report shows
// Engines/BackupTest.CancelledBackupLeavesNothing/Server instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Engines, BackupTest, ::testing::Values(Kind::Embedded, Kind::Server),
                         [](const auto& info) { return info.param == Kind::Server ? "Server" : "Embedded"; });

// A server's password reaches gbak through its environment, never through its command line.
TEST(BackupJob, PassesTheServerPasswordOnlyInTheEnvironment)
{
    // A shell script takes gbak's place, found through ZALOGAR_GBAK. It writes down its arguments
    // and the two environment variables, prints a refused login and exits with 1, so the test sees
    // what a real gbak would have been given without needing a server.
    QTemporaryDir dir(TestTempDir() + QStringLiteral("/backup-XXXXXX"));
    const QString fake = dir.filePath(QStringLiteral("gbak"));
    QFile script(fake);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\necho \"$@\" > %1/args\necho \"$ISC_USER:$ISC_PASSWORD\" > %1/env\n"
                                "echo 'gbak: ERROR:Your user name and password are not defined.' >&2\nexit 1\n")
                     .arg(dir.path())
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("ZALOGAR_GBAK", QFile::encodeName(fake));
    TAdminCredentials admin;
    // The apostrophe would end a quoted string if the password passed through a shell on its way.
    // It must arrive in the environment unchanged.
    admin.password = QStringLiteral("s3cr'et");
    try {
        TBackup::Backup(QStringLiteral("localhost:/nowhere/x.fdb"), dir.filePath(QStringLiteral("c.fbk.gz")), admin);
        ADD_FAILURE() << "the fake gbak's failure passed";
    } catch (const EExplained& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Сервер отказал: неверное имя пользователя или пароль"));
    }
    // Taken back before the checks, so that tests run later in this process do not start the fake.
    qunsetenv("ZALOGAR_GBAK");
    // "(none)" in a failed comparison tells that the script did not run at all, as opposed to
    // having run with wrong arguments. trimmed drops the line break that echo adds.
    auto read = [&](const char* name) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QStringLiteral("(none)");
    };
    // The whole command line is compared, so a user name or password added anywhere in it would
    // fail here. gbak writes to its standard output, which is how the stream can be compressed on
    // its way into the file.
    EXPECT_EQ(read("args"), QStringLiteral("-b -g -v localhost:/nowhere/x.fdb stdout"));
    // The test set a password and no user, so the name comes from the credentials' default.
    EXPECT_EQ(read("env"), QStringLiteral("SYSDBA:s3cr'et"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("c.fbk.gz"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("c.fbk.gz.part"))));
}

// A cancel and a failure both end the job with a message; the job itself tells which it was,
// also when one job runs again after the other.
TEST(BackupJob, TellsACancelFromAFailure)
{
    QTemporaryDir dir(TestTempDir() + QStringLiteral("/backup-XXXXXX"));
    const QString fake = dir.filePath(QStringLiteral("gbak"));
    // Replaces the script for the next run; Truncate keeps the tail of a longer earlier body from
    // surviving. ASSERT needs a function that returns nothing, and it leaves just this lambda, not
    // the test.
    auto writeGbak = [&](const QByteArray& body) {
        QFile script(fake);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\n" + body);
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    qputenv("ZALOGAR_GBAK", QFile::encodeName(fake));
    // Clears the variable on each way out of the test, a failed ASSERT included.
    struct TUnset
    {
        ~TUnset() { qunsetenv("ZALOGAR_GBAK"); }
    } unset;
    const QString database = QStringLiteral("localhost:/nowhere/x.fdb");
    TBackupJob job;
    // Connected once and in force for both runs. The second script names no table, so it is not
    // cancelled.
    QObject::connect(&job, &TBackupJob::ProgressChanged, &job, [&](const TBackupProgress& p) {
        if (!p.table.isEmpty())
            job.Cancel();
    });

    // Cancelled while it reads a table.
    writeGbak("echo 'gbak:writing data for table CONTRACTS' >&2\nexec sleep 60\n");
    // The script has reported one table and then sleeps, which gives the cancel a running process
    // to stop. With exec the sleep takes over the shell's own process, so no child outlives it.
    job.StartBackup(database, dir.filePath(QStringLiteral("a.fbk.gz")), {});
    EXPECT_THROW(job.Wait(), EExplained);
    EXPECT_EQ(job.Error(), QStringLiteral("Резервное копирование отменено"));
    EXPECT_TRUE(job.Cancelled());

    // Failed, on the same job.
    writeGbak("echo 'gbak: ERROR:I/O error during \"open\" operation' >&2\nexit 1\n");
    // The job still carries the first run's cancel and its message; starting again has to clear
    // both, or this failure would be told as a cancel.
    job.StartBackup(database, dir.filePath(QStringLiteral("b.fbk.gz")), {});
    EXPECT_THROW(job.Wait(), EExplained);
    EXPECT_FALSE(job.Error().isEmpty());
    EXPECT_NE(job.Error(), QStringLiteral("Резервное копирование отменено"));
    EXPECT_FALSE(job.Cancelled());
    // The fake itself is all that is left: neither run kept a copy or a ".part".
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("gbak")});
}

// What is refused before anything runs, each with its Russian sentence.
TEST(BackupJob, RefusesWhatCannotWork)
{
    QTemporaryDir dir(TestTempDir() + QStringLiteral("/backup-XXXXXX"));
    auto db = TTestDatabase::Embedded(QStringLiteral("refuse"));
    const QString existing = dir.filePath(QStringLiteral("existing.fbk.gz"));
    // The temporary QFile closes at the end of the statement and leaves an empty file. It is a
    // copy in name alone, so in the case of the existing database the refusal has to come before
    // the copy is read.
    QFile(existing).open(QIODevice::WriteOnly);
    struct TCase
    {
        const char* name;
        std::function<void()> run;
        QString message;
    };
    // Each case breaks one condition and keeps the others met. A name that begins with "-" would
    // be taken for a switch on gbak's command line, so it is refused before gbak starts.
    const std::vector<TCase> cases = {
        {"missing folder", [&] { TBackup::Backup(db->Name(), dir.filePath(QStringLiteral("no/c.fbk.gz")), {}); },
         QStringLiteral("Папка для копий \"%1\" не найдена").arg(dir.filePath(QStringLiteral("no")))},
        {"existing copy", [&] { TBackup::Backup(db->Name(), existing, {}); },
         QStringLiteral("Файл копии \"%1\" уже существует").arg(existing)},
        {"missing database",
         [&] {
             TBackup::Backup(dir.filePath(QStringLiteral("none.fdb")), dir.filePath(QStringLiteral("c.fbk.gz")), {});
         },
         QStringLiteral("Файл базы данных \"%1\" не найден").arg(dir.filePath(QStringLiteral("none.fdb")))},
        {"switch as a name",
         [&] { TBackup::Backup(QStringLiteral("-rep:x"), dir.filePath(QStringLiteral("c.fbk.gz")), {}); },
         QStringLiteral("путь к базе данных не может начинаться с \"-\": \"-rep:x\"")},
        {"missing copy",
         [&] {
             TBackup::Restore(dir.filePath(QStringLiteral("none.fbk.gz")), dir.filePath(QStringLiteral("n.fdb")), {},
                              kToday);
         },
         QStringLiteral("Файл копии \"%1\" не найден").arg(dir.filePath(QStringLiteral("none.fbk.gz")))},
        {"existing database", [&] { TBackup::Restore(existing, db->Name(), {}, kToday); },
         QStringLiteral("База данных \"%1\" уже существует: копия восстанавливается только в новый файл")
             .arg(db->Name())},
    };
    for (const TCase& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const EExplained& e) {
            EXPECT_EQ(e.Message(), c.message) << c.name;
        }
    }
    // A refusal must leave no trace: after all the cases the folder holds the one file put there
    // at the start.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("existing.fbk.gz")});
}

TEST(BackupFolder, ListsRotatesAndTellsWhenACopyIsDue)
{
    QTemporaryDir dir(TestTempDir() + QStringLiteral("/copies-XXXXXX"));
    const QDateTime start(QDate(2026, 1, 1), QTime(9, 30, 0));
    // Copies by the names of older versions (the second copy of a second had "-2").
    for (int i = 0; i < 20; ++i) {
        // One copy a day from 1 to 20 January. The sizes run from 100 to 119 bytes, so the size
        // listed for the newest, 119, also shows that it belongs to the right file.
        QFile f(dir.filePath(start.addDays(i).toString(QStringLiteral("'zalogar-'yyyyMMdd-HHmmss'.fbk.gz'"))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100 + i, 'x'));
    }
    // Foreign files are neither listed nor removed.
    const QString twin = dir.filePath(QStringLiteral("zalogar-20260120-093000-2.fbk.gz"));
    QFile(twin).open(QIODevice::WriteOnly);
    for (const char* foreign : {"mine.fbk.gz", "zalogar-2026.fbk.gz", "zalogar-20200101-000000.fbk.gz.part"})
        QFile(dir.filePath(QString::fromLatin1(foreign))).open(QIODevice::WriteOnly);

    QList<TBackupCopy> copies = TBackup::Copies(dir.path());
    ASSERT_EQ(copies.size(), 21);
    // The newest come first, and of two copies of one second the one with "-2" stands ahead.
    EXPECT_EQ(copies[0].fileName, QStringLiteral("zalogar-20260120-093000-2.fbk.gz"));
    EXPECT_EQ(copies[1].fileName, QStringLiteral("zalogar-20260120-093000.fbk.gz"));
    EXPECT_EQ(copies[1].size, 119);
    EXPECT_EQ(copies[20].made, start);

    // Gives each copy an empty record, so the checks below can tell that rotation removes a record
    // together with its copy and leaves the others.
    for (const TBackupCopy& c : TBackup::Copies(dir.path()))
        QFile(backup::RecordPath(c.path)).open(QIODevice::WriteOnly);
    // 21 copies less the 14 to keep makes 7 removed, those of 1 to 7 January. The twin takes one
    // of the 14 places and the days from the 20th down to the 8th the other 13, so the 8th is the
    // oldest left.
    const QStringList removed = TBackup::Rotate(dir.path(), 14);
    EXPECT_EQ(removed.size(), 7);
    for (const QString& r : removed)
        EXPECT_FALSE(QFileInfo::exists(backup::RecordPath(r))) << qPrintable(r);
    copies = TBackup::Copies(dir.path());
    ASSERT_EQ(copies.size(), 14);
    EXPECT_EQ(copies.last().fileName, QStringLiteral("zalogar-20260108-093000.fbk.gz"));
    for (const TBackupCopy& c : copies)
        EXPECT_TRUE(QFileInfo::exists(backup::RecordPath(c.path))) << qPrintable(c.fileName);
    for (const char* foreign : {"mine.fbk.gz", "zalogar-2026.fbk.gz", "zalogar-20200101-000000.fbk.gz.part"})
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QString::fromLatin1(foreign)))) << foreign;

    const QDateTime newest = copies.first().made;
    struct TDue
    {
        QDateTime now;
        bool due;
    };
    // A copy is due when more than a day has passed. The newest is from 20 January 09:30:00: on
    // the 21st at 09:30:00 it still suffices, and one second later a new one is due.
    for (const TDue& c :
         {TDue{newest.addSecs(60), false}, TDue{newest.addDays(1), false}, TDue{newest.addDays(1).addSecs(1), true}})
        EXPECT_EQ(TBackup::CopyDue(dir.path(), c.now), c.due) << qPrintable(c.now.toString(Qt::ISODate));
    // This folder was not made. No copy found means one is due, not an error.
    EXPECT_TRUE(TBackup::CopyDue(dir.filePath(QStringLiteral("empty")), newest));
}

// Copies made in the same second, by two workstations into one shared folder or of two
// databases, are named apart before any of them exists; they are listed beside the older
// names, the one written last first, and restored by the moment in their names.
TEST(BackupFolder, CopiesOfOneSecondAreNamedApart)
{
    QTemporaryDir dir(TestTempDir() + QStringLiteral("/copies-XXXXXX"));
    QTemporaryDir otherDesk(TestTempDir() + QStringLiteral("/copies-XXXXXX"));
    const QDateTime when(QDate(2026, 1, 20), QTime(9, 30, 0));
    const QString db = QStringLiteral("/data/zalogar.fdb");
    // Both names are asked for with the same arguments before either file exists, so a check for
    // an existing file could not tell them apart. The eight hex digits at the end have to.
    const QString first = TBackup::NewCopyPath(dir.path(), db, when);
    const QString second = TBackup::NewCopyPath(dir.path(), db, when);
    const QString otherDb = TBackup::NewCopyPath(dir.path(), QStringLiteral("srv:/data/Касса 2.FDB"), when);
    EXPECT_NE(first, second);
    static const QRegularExpression ours(QStringLiteral("^zalogar-20260120-093000-zalogar-[0-9a-f]{8}\\.fbk\\.gz$"));
    for (const QString& path : {first, second})
        EXPECT_TRUE(ours.match(QFileInfo(path).fileName()).hasMatch()) << qPrintable(path);
    // Host, folder and extension are dropped, the last also in capitals. Each of the five letters
    // and the blank of "Касса 2" becomes an underscore and the digit stays: six underscores and
    // "2".
    EXPECT_TRUE(QFileInfo(otherDb).fileName().startsWith(QStringLiteral("zalogar-20260120-093000-______2-")))
        << qPrintable(otherDb);
    const QString server = QStringLiteral("localhost:/data/zalogar.fdb");
    const QString onServer = TBackup::NewServerCopyPath(server, QStringLiteral("/copies"), dir.path(), when);
    // Same database, server folder and second; the two workstations differ just in their local
    // folders, and the names must still differ.
    EXPECT_NE(onServer, TBackup::NewServerCopyPath(server, QStringLiteral("/copies"), otherDesk.path(), when));
    EXPECT_TRUE(onServer.startsWith(QStringLiteral("localhost:/copies/zalogar-20260120-093000-zalogar-")))
        << qPrintable(onServer);

    const QString old = dir.filePath(QStringLiteral("zalogar-20260120-093000.fbk.gz"));
    const QString oldTwin = dir.filePath(QStringLiteral("zalogar-20260120-093000-2.fbk.gz"));
    // Counts down as the files are made: their times are set to 4, 3, 2 and 1 seconds ago, so
    // second is the one written last. Without this the files could share one time and the expected
    // order would be a matter of chance.
    int age = 4;
    for (const QString& path : {old, oldTwin, first, second}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.setFileTime(QDateTime::currentDateTime().addSecs(-age--), QFileDevice::FileModificationTime);
    }
    QStringList listed;
    for (const TBackupCopy& c : TBackup::Copies(dir.path())) {
        // The moment comes from the name: all four report the same second although their file
        // times differ.
        EXPECT_EQ(c.made, when) << qPrintable(c.fileName);
        listed << c.path;
    }
    EXPECT_EQ(listed, (QStringList{second, first, oldTwin, old}));
    // The time passed in is a day later than the copy, and the new name still carries the copy's
    // own moment.
    EXPECT_EQ(TBackup::RestoreTargetBeside(db, second, when.addDays(1)),
              QStringLiteral("/data/zalogar-restored-20260120-093000.fdb"));
}

TEST(BackupFolder, RestoreTargetIsANewFileBesideTheDatabase)
{
    QTemporaryDir dir(TestTempDir() + QStringLiteral("/beside-XXXXXX"));
    const QString db = dir.filePath(QStringLiteral("zalogar.fdb"));
    const QDateTime now(QDate(2026, 2, 3), QTime(10, 0, 0));
    const QString copy = QStringLiteral("/copies/zalogar-20260201-183000.fbk.gz");
    const QString first = TBackup::RestoreTargetBeside(db, copy, now);
    EXPECT_EQ(first, dir.filePath(QStringLiteral("zalogar-restored-20260201-183000.fdb")));
    // Takes the first proposed name, so the next call has to move on to "-2".
    QFile(first).open(QIODevice::WriteOnly);
    EXPECT_EQ(TBackup::RestoreTargetBeside(db, copy, now),
              dir.filePath(QStringLiteral("zalogar-restored-20260201-183000-2.fdb")));
    // For a server database the host, the folder and the extension are kept and the new name is
    // put beside it there.
    EXPECT_EQ(TBackup::RestoreTargetBeside(QStringLiteral("srv:/data/base.fdb"), copy, now),
              QStringLiteral("srv:/data/base-restored-20260201-183000.fdb"));
    // A name without a folder, such as an alias, gives no place to put a new file beside, so it is
    // refused.
    EXPECT_THROW(TBackup::RestoreTargetBeside(QStringLiteral("srv:zalogar"), copy, now), EExplained);
}

// The admin tool's three commands, their exit codes and their sentences.
TEST(BackupAdmin, BacksUpRestoresAndVerifies)
{
    auto src = Seeded(Kind::Embedded, 40);
    // The tool is a process of its own, and the embedded engine holds its file alone; with this
    // connection open the tool could not read the database.
    src->Db().Disconnect();
    QTemporaryDir dir(TestTempDir() + QStringLiteral("/admin-XXXXXX"));
    const QString file = dir.filePath(QStringLiteral("c.fbk.gz"));
    const QString restored = dir.filePath(QStringLiteral("r.fdb"));
    // Runs the tool to its end, for up to two minutes, and returns its exit code, or -1 after a
    // crash, which no expected code equals. Closing the write channel gives the tool an end of
    // input, so a question on its standard input cannot keep it waiting.
    auto run = [](const QStringList& args, QString* out = nullptr, QString* err = nullptr) {
        QProcess p;
        p.start(QStringLiteral(ZALOGAR_ADMIN_EXE), args);
        p.closeWriteChannel();
        p.waitForFinished(120000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString out;
    QString err;
    ASSERT_EQ(run({QStringLiteral("backup"), src->Name(), file}, &out, &err), 0) << qPrintable(err);
    // Progress counts every table, the last one included.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("\\[(\\d+)/\\1\\] SCHEMA_VERSION")))) << qPrintable(out);
    EXPECT_TRUE(out.contains(QStringLiteral("Копия сделана"))) << qPrintable(out);
    ASSERT_EQ(run({QStringLiteral("restore"), file, restored}, &out, &err), 0) << qPrintable(err);
    EXPECT_TRUE(out.contains(QStringLiteral("База восстановлена"))) << qPrintable(out);
    // The same command again, now with the target in place: a refused operation ends with 1 and
    // explains itself on the error output.
    EXPECT_EQ(run({QStringLiteral("restore"), file, restored}, &out, &err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("уже существует"))) << qPrintable(err);
    EXPECT_EQ(run({QStringLiteral("verify"), file, QStringLiteral("--source"), src->Name()}, &out, &err), 0)
        << qPrintable(err);
    EXPECT_TRUE(out.contains(QStringLiteral("Копия совпадает с базой"))) << qPrintable(out);
    // One argument too many is a mistake in the call itself and ends with 2, apart from the 1 of
    // an operation that failed.
    EXPECT_EQ(run({QStringLiteral("verify"), file, QStringLiteral("--source"), restored, QStringLiteral("extra")}), 2);
    TDatabase r;
    TSchema::ConnectAdmin(r, restored, {});
    r.Exec(QStringLiteral("delete from LOG"));
    // Closed before the tool is started, for the same reason as the source above. The restored
    // database now lacks its LOG rows, so verifying the copy against it has to fail and name that
    // table.
    r.Disconnect();
    EXPECT_EQ(run({QStringLiteral("verify"), file, QStringLiteral("--source"), restored}, &out, &err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("Таблица LOG"))) << qPrintable(err);
}

} // namespace

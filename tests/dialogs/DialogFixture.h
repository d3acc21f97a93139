/*
 * Gives a dialog test its own database, a fixed date and a user, and replaces everything that
 * would wait for a person with members the test can set or read. SetUp fills the database, builds
 * the variant objects on it and then the editing context, whose message boxes record their text
 * and whose chooser picks a row by field value. The context reads the user and the variant through
 * lambdas, so a test can change either after SetUp. The clock, the locale and the error sink are
 * shared by the whole process, so TearDown puts them back.
 */
#pragma once
// A fresh embedded database with a master and an ordinary agent, two places and two clients,
// the variant objects on it, and an editing context whose message boxes and chooser the test
// answers.

#include "TestDatabase.h"

#include "data/Books.h"
#include "data/DataSet.h"
#include "data/Database.h"
#include "domain/Clock.h"
#include "domain/Contracts.h"
#include "domain/Debitors.h"
#include "domain/Operations.h"
#include "domain/Sales.h"
#include "ui/Version.h"
#include "ui/ErrorDisplay.h"
#include "ui/dialogs/EditContext.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace zalogar::test {

inline const QString kMaster = QStringLiteral("PETROV");
inline const QString kMasterName = QStringLiteral("Петров Пётр");
inline const QString kAgentLogin = QStringLiteral("SIDOROV");
inline const QString kAgentName = QStringLiteral("Сидоров Сидор");
inline const QString kPlace = QStringLiteral("Сейф");
inline const QString kClient = QStringLiteral("Иванов Иван");
// Fixed so that interest and overdue days come out the same whenever the tests are run.
inline const QDate kToday(2024, 3, 15);

// Types text into a widget key by key; QTest's key clicks only know the ASCII keys.
inline void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 128) {
            QTest::keyClick(widget, ch.toLatin1());
            continue;
        }
        // A letter such as "Ч" has no Latin-1 code, so it travels as the text of the event with an
        // unknown key; input widgets insert that text.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &release);
    }
}

// Google Test builds a new object for each test, so the recorded messages and queued answers start
// empty.
class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        TClock::SetToday(kToday);
        // OnServer is virtual and may be overridden because SetUp runs after construction; in the
        // constructor the call would reach only the version of this class.
        t_ = OnServer() ? TTestDatabase::Server(QStringLiteral("dialogs"))
                        : TTestDatabase::Embedded(QStringLiteral("dialogs"));
        db_ = &t_->Db();
        // The last value is the group: 1 for the master, 0 for the ordinary agent. Ids are passed
        // as 0, so code that needs an agent's id looks it up by login.
        for (auto [login, name, group] : {std::tuple{kMaster, kMasterName, 1}, std::tuple{kAgentLogin, kAgentName, 0}})
            db_->Exec(QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, AGENT_PASSWORD, GROUP_ID) "
                                     "values (0, ?, ?, '*******', ?)"),
                      {name, login, group});
        for (const QString& p : {kPlace, QStringLiteral("Склад")})
            db_->Exec(QStringLiteral("insert into PLACES (PLACE_NAME) values (?)"), {p});
        for (const QString& c : {kClient, QStringLiteral("Смирнова Анна")})
            db_->Exec(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS) values (0, ?, ?)"),
                      {c, QStringLiteral("ул. Ленина, 1")});
        config_ = std::make_unique<TVersionConfig>(db_);
        clients_ = std::make_unique<TClients>(db_);
        agents_ = std::make_unique<TAgents>(db_);
        ctx_ = ui::VersionEditContext([this] { return config_.get(); }, clients_.get(), agents_.get(),
                                      [this] { return login_; }, [this] { return master_; });
        // The boxes and the chooser are replaced before the context is handed to config_, so that
        // the variant's own dialogs get the test's versions too.
        ctx_.Boxes.Error = [this](QWidget*, const QString& t) { errors_.push_back(t); };
        ctx_.Boxes.Warning = [this](QWidget*, const QString& t) { warnings_.push_back(t); };
        ctx_.Boxes.YesNo = [this](QWidget*, const QString& t) { return Answer(t); };
        ctx_.Boxes.OkCancel = [this](QWidget*, const QString& t) { return Answer(t); };
        // The chooser takes the row whose field pickField_ holds pickValue_.
        ctx_.Choose = [this](QWidget*, TDataSetWrapper& list, bool browseOnly) {
            chooserBrowseOnly_ = browseOnly;
            QVariantMap values;
            // A list that was already open stays open; one opened here for the search is closed
            // again.
            const bool opened = !list.DataSet()->Active();
            if (opened)
                list.Open();
            TDataSet* set = list.DataSet();
            // The search does not stop at a match, so the last matching row wins. Without a match
            // the map comes back empty.
            for (int i = 0; i < set->RecordCount(); ++i) {
                if (set->ValueAt(i, pickField_).toString() == pickValue_) {
                    for (const QString& f : set->FieldNames())
                        values.insert(f, set->ValueAt(i, f));
                }
            }
            if (opened)
                list.Close();
            return values;
        };
        // As the main window does: the variant's own dialogs get the same context.
        config_->SetEditContext(ctx_);
        sink_ = ui::SetErrorSink([this](const QString& t) { shownErrors_.push_back(t); });
    }

    // The sink goes first because the one installed captures this object. config_ is released
    // before the clients and agents, which its context refers to by plain pointer.
    void TearDown() override
    {
        ui::SetErrorSink(sink_);
        config_.reset();
        clients_.reset();
        agents_.reset();
        TClock::SetToday(QDate());
        QLocale::setDefault(QLocale::c());
    }

    // The database on the local server instead of an embedded file.
    virtual bool OnServer() const { return false; }

    // Records the question, runs the hook, and only then looks at the queue, so whileAsked_ can
    // still add the reply. Replies are used in order, and an empty queue means "no".
    bool Answer(const QString& question)
    {
        questions_.push_back(question);
        if (whileAsked_)
            whileAsked_(question);
        if (answers_.empty())
            return false;
        const bool a = answers_.front();
        answers_.pop_front();
        return a;
    }

    void UseSecondVariant() { config_->SelectVersion(true); }
    void LogInAsAgent()
    {
        login_ = kAgentLogin;
        master_ = false;
    }

    // A contract written the way the contract editor writes it; returns its id.
    int AddContract(const QString& number, const QDate& date, Money sum, int perc, int penaltyPerc = 50)
    {
        std::unique_ptr<TContractInfo> info = config_->NewContractInfo();
        info->TDBRecord::SetValue(QStringLiteral("CONTRACT_NUM"), number);
        info->TDBRecord::SetValue(QStringLiteral("CLIENT_NAME"), kClient);
        info->TDBRecord::SetValue(QStringLiteral("AGENT_NAME"), kMasterName);
        info->TDBRecord::SetValue(QStringLiteral("CONTRACT_DATE"), date);
        info->TDBRecord::SetValue(QStringLiteral("DEPOSIT_SUBJ"), QStringLiteral("Кольцо"));
        // Twice the loan plus 0.56, so 100000 gives 200056. The price stays above the loan and has
        // a fractional part.
        info->TDBRecord::SetValue(QStringLiteral("SUBJECT_PRICE"), qlonglong(sum * 2 + 56));
        info->TDBRecord::SetValue(QStringLiteral("DEPOSIT_SUM"), qlonglong(sum));
        // Percentages are in hundredths: 500 is 5 % and 750 is 7.5 %. The penalty default of 50 is
        // 0.5 %.
        info->TDBRecord::SetValue(QStringLiteral("DEPOSIT_PERC"), perc);
        info->TDBRecord::SetValue(QStringLiteral("DEPOSIT_PLACE"), kPlace);
        info->TDBRecord::SetValue(QStringLiteral("DOLLAR_PRICE"), 9000);
        info->TDBRecord::SetValue(QStringLiteral("OFF_FLAG"), 1);
        info->TDBRecord::SetValue(QStringLiteral("CONTRACT_NOTE"), QString());
        info->TDBRecord::SetValue(QStringLiteral("PENALTY_PERC"), penaltyPerc);
        config_->Contracts()->Add(info.get());
        // Add puts the new id into the record, so it can be read only after that call.
        return info->GetValue(QStringLiteral("CONTRACT_ID")).toInt();
    }

    // The second variant's worked example, today 31.03.2003: 10 000,00 from 01.03.2003 at 7,5 % a
    // month and 0,5 % a day, owing interest 750,00 and penalty 50,00; returns the contract's id.
    int AddPenaltyExample()
    {
        // The variant is switched before the contract is added, since the record and the list both
        // come from the selected one. Interest is 7.5 % of 10 000.00, or 750.00; the penalty of
        // 50.00 is one day at 0.5 %.
        UseSecondVariant();
        TClock::SetToday(QDate(2003, 3, 31));
        return AddContract(QStringLiteral("P-1"), QDate(2003, 3, 1), 1000000, 750, 50);
    }

    QVariant Scalar(const QString& sql, const QVariantList& binds = {}) { return db_->Scalar(sql, binds); }
    int Count(const QString& table) { return Scalar(QStringLiteral("select count(*) from ") + table).toInt(); }

    // Owns the database that db_ points into. Declared first, it is destroyed after the members
    // below it.
    std::unique_ptr<TTestDatabase> t_;
    TDatabase* db_ = nullptr;
    std::unique_ptr<TVersionConfig> config_;
    std::unique_ptr<TClients> clients_;
    std::unique_ptr<TAgents> agents_;
    ui::TEditContext ctx_;
    QString login_ = kMaster;
    bool master_ = true;
    QString pickField_ = QStringLiteral("CLIENT_NAME");
    QString pickValue_ = kClient;
    bool chooserBrowseOnly_ = false;
    // Holds texts from the context's error box, while shownErrors_ holds those that reach the
    // global error sink.
    std::vector<QString> errors_;
    std::vector<QString> warnings_;
    std::vector<QString> questions_;
    std::vector<QString> shownErrors_;
    std::deque<bool> answers_;
    // Runs while a question is on the screen, before it is answered.
    std::function<void(const QString&)> whileAsked_;
    // The sink that was installed before this test, kept so that TearDown can restore it.
    ui::ErrorSink sink_;
};

} // namespace zalogar::test

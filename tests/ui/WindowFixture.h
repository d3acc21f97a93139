// The main window's tests' fixture: a local database filled with demonstration data, one
// program and its main window per test.
#pragma once

#include "UiFixture.h"

#include "data/PawnshopDetails.h"
#include "data/Books.h"
#include "data/DataSetModel.h"
#include "demo/DemoSeed.h"
#include "data/DbIni.h"
#include "domain/Clock.h"
#include "domain/Contracts.h"
#include "domain/Debitors.h"
#include "domain/MoneyText.h"
#include "domain/Operations.h"
#include "reports/OpsReportUnit.h"
#include "reports/engine/ReportPreview.h"
#include "ui/Version.h"
#include "ui/AboutForm.h"
#include "ui/AppLock.h"
#include "ui/BookForm.h"
#include "ui/ContractInfoFrame.h"
#include "ui/DBGrid.h"
#include "ui/DateEdit.h"
#include "ui/LoginDialog.h"
#include "ui/SettingsForm.h"
#include "ui/dialogs/AddOpForm.h"
#include "ui/dialogs/DialogBoxes.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTemporaryDir>
#include <QFile>
#include <QRegularExpression>
#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zalogar::test::window {

// Being inline, the constant is one object shared by the test files that include this header.
inline const QDate Today(2024, 6, 14);

// Types text key by key, as a user does (QTest::keyClicks knows only Latin letters).
inline void Type(QWidget* w, const QString& text)
{
    // The key code is 0 and the character travels as the event's text, which is what an edit field
    // inserts. The events are sent straight to the widget and handled before the call returns.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}
inline const QString LockPassword = QStringLiteral("Пар!оль");

// Seeding is done once for the whole suite, while the fixed date, program and window are made anew
// for each test. Rows that a test writes therefore stay visible to the tests after it.
class WindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        App();
        // The suite owns the raw pointer from here until TearDownTestSuite deletes it.
        db_ = TTestDatabase::Embedded(QStringLiteral("window")).release();
        TDemoSeedOptions o;
        o.contracts = 80;
        o.endDate = Today;
        o.years = 2;
        TDemoSeed::Run(db_->Db(), o);
        agent_ = db_->AddAgent(QStringLiteral("agent"), 0, LockPassword);
        // An overpaid contract: 1 000,00 lent, 1 500,00 repaid on the first day.
        TDatabase& d = db_->Db();
        // The ids are taken from the seeded rows, so the seed has to run first.
        const int client = d.Scalar(QStringLiteral("select min(CLIENT_ID) from CLIENTS")).toInt();
        const int agent = d.Scalar(QStringLiteral("select min(AGENT_ID) from AGENTS")).toInt();
        const int place = d.Scalar(QStringLiteral("select min(PLACE_ID) from PLACES")).toInt();
        d.Exec(QStringLiteral("insert into CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_STATE, "
                              "CONTRACT_NUM) values (990001, ?, ?, ?, 0, 'ПЕРЕПЛ-1')"),
               {client, agent, Today.addDays(-10)});
        d.Exec(
            QStringLiteral("insert into DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, DEPOSIT_PERC, DOLLAR_PRICE, SUBJECT_PRICE, "
                           "DEPOSIT_SUBJ, OFF_FLAG, DEPOSIT_PLACE) values (990001, 100000, 1000, 100, 200000, "
                           "'Кольцо', 0, ?)"),
            {place});
        // 150000 repaid against 100000 lent leaves 500,00 too much, which gives the tests a
        // contract with a negative balance of principal.
        d.Exec(QStringLiteral("insert into OPERATIONS (OP_ID, AGENT_ID, DEPOSIT_ID, CLIENT_ID, OP_SUM, OP_PERC_SUM, "
                              "OP_DATE) values (0, ?, 990001, ?, 150000, 0, ?)"),
               {agent, client, Today.addDays(-10)});
    }
    static void TearDownTestSuite()
    {
        // Runs after the last test's TearDown, when no program refers to the database any more.
        delete db_;
        db_ = nullptr;
    }

    void SetUp() override
    {
        today_ = std::make_unique<TFixedToday>(Today);
        program_ = std::make_unique<TProgram>(*db_);
    }
    void TearDown() override
    {
        // The window exists only if the test asked for it. It goes before the program, and the
        // shared database stays.
        if (w_)
            w_->close();
        w_.reset();
        program_.reset();
        today_.reset();
    }

    // Starts the window on the first call and returns the same one afterwards, so a test can
    // prepare data before that call.
    ui::TViewContractsForm& Window()
    {
        if (!w_) {
            w_ = program_->StartShown(agent_, LockPassword);
            EXPECT_TRUE(w_->LoginAccepted()) << program_->Errors.Texts.join(QLatin1Char('\n')).toStdString();
        }
        return *w_;
    }
    // This and the helpers below go through Window, so calling one of them first also logs in.
    TContracts& Contracts() { return *Window().VersionConfig()->Contracts(); }
    TDataSet& Debitors() { return *Window().VersionConfig()->Debitors()->DataSet(); }
    // The id must belong to a button of the group; for an unknown id button() returns null.
    void ClickState(int id) { Window().Filter->ContFilterButtons->button(id)->click(); }
    QStringList Errors() const { return program_->Errors.Texts; }

    // Static because the suite's set-up runs without a fixture object.
    static inline TTestDatabase* db_ = nullptr;
    static inline QString agent_;
    // Made anew in SetUp and reset in TearDown in reverse order.
    std::unique_ptr<TFixedToday> today_;
    std::unique_ptr<TProgram> program_;
    std::unique_ptr<ui::TViewContractsForm> w_;
};

} // namespace zalogar::test::window

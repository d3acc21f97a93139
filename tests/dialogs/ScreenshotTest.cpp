// Pictures of every dialog for review, taken when ZALOGAR_SCREENSHOT_DIR names a folder
// (tools/dialog-screenshots.sh runs this under Xvfb); skipped otherwise.
#include "DialogFixture.h"

#include "ui/DateEdit.h"
#include "ui/dialogs/AddOpForm.h"
#include "ui/dialogs/OrderEditForm.h"
#include "ui/dialogs/SaleForm.h"
#include "ui/dialogs/ToSaleForm.h"
#include "ui/widgets/NumberEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace zalogar::test {
namespace {

// Grab shows, photographs and hides one dialog, and the single test calls it once per dialog; the
// folder in dir_ is shared by both.
class DialogScreenshots : public DialogTest
{
protected:
    void Grab(QDialog& d, const QString& name)
    {
        d.show();
        // show() only queues work, and handling one event can post others such as layout and
        // repaint, so the queue is drained in several passes before the picture is taken.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QString path = QDir(dir_).filePath(name + QStringLiteral(".png"));
        // A picture that cannot be saved is reported with its path but does not end the test, so
        // the remaining dialogs are still taken.
        EXPECT_TRUE(d.grab().save(path)) << path.toStdString();
        d.hide();
    }
    // Empty when the variable is unset, which the test takes as the order to skip.
    QString dir_ = qEnvironmentVariable("ZALOGAR_SCREENSHOT_DIR");
};

TEST_F(DialogScreenshots, All)
{
    if (dir_.isEmpty())
        GTEST_SKIP() << "ZALOGAR_SCREENSHOT_DIR not set";
    // Saving a picture does not create folders, so the whole path is made first.
    QDir().mkpath(dir_);
    // Sums and rates are in hundredths: 12345600 is 123 456,00 and 750 is 7,50 %.
    const int id = AddContract(QStringLiteral("A-1024"), QDate(2024, 1, 10), 12345600, 750);
    {
        ui::TOrderEditForm f(nullptr, ctx_);
        f.ClientEdit->setText(kClient);
        f.SubjPriceEdit->SetValue(25000050);
        f.DepositSumEdit->SetValue(12345600);
        f.PercEdit->SetValue(750);
        f.DollarPriceEdit->SetValue(9150);
        f.SubjEdit->setText(QStringLiteral("Кольцо золотое 585, 4,2 г"));
        f.PlaceEdit->setText(kPlace);
        f.NoteMemo->setPlainText(QStringLiteral("без камня"));
        Grab(f, QStringLiteral("dialog-contract-new"));
    }
    {
        ui::TOrderEditForm f(nullptr, ctx_);
        f.LoadContract(id);
        Grab(f, QStringLiteral("dialog-contract-edit-master"));
    }
    {
        ui::TAddOpForm f(nullptr, ctx_);
        f.SetContract(id);
        f.SumEdit->SetValue(500000);
        f.NoteMemo->setPlainText(QStringLiteral("проценты за февраль"));
        Grab(f, QStringLiteral("dialog-operation"));
    }
    {
        ui::TSaleForm f(nullptr, ctx_);
        f.NewSale(id);
        f.SumEdit->SetValue(15000000);
        Grab(f, QStringLiteral("dialog-sale"));
    }
    {
        LogInAsAgent();
        ui::TSaleForm f(nullptr, ctx_);
        f.NewSale(id);
        Grab(f, QStringLiteral("dialog-sale-agent"));
        // The master's login is put back by hand, because the fixture is shared by the blocks that
        // follow and they would otherwise be drawn for the agent.
        master_ = true;
        login_ = kMaster;
    }
    {
        ui::TToSaleForm f(nullptr, ctx_);
        f.NewListing(id);
        f.SumEdit->SetValue(14000000);
        f.NoteMemo->setPlainText(QStringLiteral("витрина"));
        Grab(f, QStringLiteral("dialog-listing"));
    }
    UseSecondVariant();
    // The clock is set 35 days after the date of the penalty contract added next, so its first 30
    // days are already over.
    TClock::SetToday(QDate(2003, 4, 5));
    const int penalty = AddContract(QStringLiteral("P-7"), QDate(2003, 3, 1), 1000000, 750, 50);
    {
        ui::TPenaltyOrderEditForm f(nullptr, ctx_);
        f.LoadContract(penalty);
        Grab(f, QStringLiteral("dialog-penalty-contract"));
    }
    {
        ui::TAddPenaltyOpForm f(nullptr, ctx_);
        f.SetContract(penalty);
        f.SumEdit->SetValue(100000);
        Grab(f, QStringLiteral("dialog-penalty-operation"));
    }
}

} // namespace
} // namespace zalogar::test

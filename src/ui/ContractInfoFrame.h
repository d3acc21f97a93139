#pragma once
// The debt panel of the main window: the selected contract's number and client and its debt at
// the end of a chosen day (today unless another day is chosen). One class per variant; the
// second adds the penalty line.

#include <QList>
#include <QWidget>

#include <functional>

class QGridLayout;
class QLabel;

namespace zalogar {
class TContracts;
class TDataSet;
namespace calc {
class TwoSums;
}
using calc::TwoSums;
} // namespace zalogar

namespace zalogar::ui {

class TDateEdit;

class TContractInfoFrame : public QWidget
{
    Q_OBJECT
public:
    explicit TContractInfoFrame(QWidget* owner = nullptr);

    // Where the panel finds the contract list of the variant and the main window's current
    // contract row. Both are asked anew at every refresh: the window rebinds its grids.
    void SetSources(std::function<TContracts*()> contracts, std::function<TDataSet*()> contractsDS);

    // Recomputes the figures for the current contract row and the chosen date.
    virtual void RefreshDebt();
    // Shows number and client of the current contract row.
    void ShowContractRow();
    // Empties number, client and figures: the panel shows nothing rather than figures that may
    // belong to another contract (no list open, the connection lost).
    void Clear();

    QLabel* DBText2; // CONTRACT_NUM
    QLabel* DBText3; // CLIENT_NAME
    QLabel* Label1;  // principal
    QLabel* Label2;  // interest
    QLabel* TotalLabel;
    TDateEdit* DebtDateEdit;

protected:
    TContracts* Contracts() const;
    TDataSet* ContractsDS() const;
    // Inserts a figure line before the total (the second variant's penalty).
    QLabel* AddFigureLine(const QString& caption);
    // Checks the sources, fills in today when no date is chosen; the id of the current row
    // (0 when there is none), or -1 when nothing is to be computed (the panel is then cleared).
    int PrepareRefresh();
    // The debt of the row at the chosen date; on failure the panel is cleared and the error
    // goes on to the caller.
    TwoSums DebtOf(int id, const TwoSums& none);

private:
    void DebtDateEditChange();

    std::function<TContracts*()> contracts_;
    std::function<TDataSet*()> contractsDS_;
    QGridLayout* figures_;
    QList<QLabel*> figureLabels_;
    int totalRow_ = 0;
    bool refreshing_ = false;
};

class TPenaltyContractInfoFrame : public TContractInfoFrame
{
    Q_OBJECT
public:
    explicit TPenaltyContractInfoFrame(QWidget* owner = nullptr);
    void RefreshDebt() override;

    QLabel* Label3; // penalty
};

} // namespace zalogar::ui

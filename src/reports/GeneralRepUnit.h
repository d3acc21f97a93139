#pragma once
// "Общий отчет": the period's summary of every contract, printed as "generalRep" (landscape,
// О and Н columns), "generalOffRep" (portrait, О only) or their short forms with the totals
// alone.
//
//   auto* form = version.CreateGenReport(mainWindow);   // TGenRepForm or the penalty one
//   form->SetSources(&contracts);                       // the variant's list: connection, calculation
//   form->exec();

#include "reports/GeneralRepData.h"
#include "reports/RepAncestorUnit.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;

namespace zalogar::report {

class TGenRepForm : public TRepAncestorForm
{
    Q_OBJECT
public:
    explicit TGenRepForm(QWidget* owner = nullptr);
    ~TGenRepForm() override;

    // Today's month of today's year.
    void FormShow();
    // The whole chosen month of the start date's year.
    void MonthComboChange();
    // "Печать": reads the period, prepares the chosen template and shows its preview.
    void Button1Click();
    void Button2Click();

    // The variables of the four templates at the current row of percQuery.
    QVariant generalRepUnknownVariable(const QString& name) const;

    // The data of the last print (nullptr before the first).
    TGenRepData* Data() const { return data_.get(); }

    QComboBox* MonthCombo;
    QDateEdit* StartDateEdit;
    QDateEdit* EndDateEdit;
    QCheckBox* fullRepCheck;
    QCheckBox* OffCheck;
    QPushButton* Button1;
    QPushButton* Button2;

protected:
    // The variant's statements.
    virtual const TGenRepQueries& Queries() const;
    void showEvent(QShowEvent* e) override;

private:
    std::unique_ptr<TGenRepData> data_;
    bool shown_ = false;
};

} // namespace zalogar::report

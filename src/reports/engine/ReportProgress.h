#pragma once
// Shown while a report is prepared; "Отмена" stops the preparation.

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QPushButton;

namespace zalogar::report {

class TReportProgressForm : public QDialog
{
    Q_OBJECT
public:
    explicit TReportProgressForm(QWidget* parent = nullptr);

    // Called after each prepared record; keeps the window responsive and tells whether to go on.
    bool Step(int records);
    bool Cancelled() const { return cancelled_; }
    void Cancel() { cancelled_ = true; }

private:
    QLabel* label_;
    QPushButton* cancelBtn_;
    QElapsedTimer timer_;
    bool cancelled_ = false;
};

} // namespace zalogar::report

/*
 * Shows a record count and a cancel button while the caller prepares records in its own loop. The
 * caller calls Step after each record; Step lets waiting events run now and then, and a click on
 * the button only sets a flag, which Step reports by returning false.
 */
#include "reports/engine/ReportProgress.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zalogar::report {

TReportProgressForm::TReportProgressForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Подготовка отчета"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(QStringLiteral("Подготовка отчета..."), this);
    label_->setMinimumWidth(240);
    layout->addWidget(label_);
    cancelBtn_ = new QPushButton(QStringLiteral("Отмена"), this);
    layout->addWidget(cancelBtn_, 0, Qt::AlignHCenter);
    connect(cancelBtn_, &QPushButton::clicked, this, [this] { cancelled_ = true; });
    timer_.start();
}

bool TReportProgressForm::Step(int records)
{
    // Repainting after every record would cost more than the records themselves.
    if (timer_.elapsed() >= 100) {
        label_->setText(QStringLiteral("Подготовка отчета... записей: %1").arg(records));
        // A waiting click is handled here, so this same call can already return false.
        QApplication::processEvents();
        // Restarted after the events, so the time they took does not count towards the next 100
        // ms.
        timer_.restart();
    }
    return !cancelled_;
}

} // namespace zalogar::report

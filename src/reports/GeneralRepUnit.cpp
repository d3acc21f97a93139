/*
 * Asks for a period in a dialog, reads that period's figures into a TGenRepData and prints them
 * through a report template. Choosing a month rewrites both date fields, and the print takes its
 * period from those fields, not from the month. The print handler opens fresh data, stores it in
 * data_ and then prepares the report, whose data source and variable callback both read from
 * data_. A derived form changes the statements by overriding Queries().
 */
#include "reports/GeneralRepUnit.h"

#include "data/Errors.h"
#include "domain/Clock.h"
#include "domain/Contracts.h"
#include "reports/ReportErrors.h"
#include "reports/ReportPeriod.h"
#include "reports/engine/Report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zalogar::report {

TGenRepForm::TGenRepForm(QWidget* owner) : TRepAncestorForm(owner)
{
    setWindowTitle(QStringLiteral("Общий отчет"));

    MonthCombo = new QComboBox(this);
    MonthCombo->addItems(MonthNames());
    auto dateEdit = [this] {
        auto* e = new QDateEdit(this);
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        e->setDate(TClock::Today());
        return e;
    };
    StartDateEdit = dateEdit();
    EndDateEdit = dateEdit();
    fullRepCheck = new QCheckBox(QStringLiteral("Полный отчет"), this);
    fullRepCheck->setChecked(true);
    OffCheck = new QCheckBox(QStringLiteral("O"), this);
    Button1 = new QPushButton(QStringLiteral("Печать"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Закрыть"), this);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Дата"), this), 0, 0);
    fields->addWidget(MonthCombo, 1, 0);
    fields->addWidget(new QLabel(QStringLiteral("Начальная дата"), this), 0, 1);
    fields->addWidget(StartDateEdit, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Конечная дата"), this), 0, 2);
    fields->addWidget(EndDateEdit, 1, 2);
    auto* checks = new QHBoxLayout;
    checks->addWidget(fullRepCheck);
    checks->addWidget(OffCheck);
    checks->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* main = new QVBoxLayout(this);
    main->addLayout(fields);
    main->addLayout(checks);
    main->addStretch(1);
    main->addLayout(buttons);
    // The 400 is a minimum width; the height of 0 leaves the layout's own height in force.
    setFixedSize(sizeHint().expandedTo(QSize(400, 0)));

    // activated fires for a choice by the user, not for setCurrentIndex, so FormShow has to call
    // MonthComboChange itself.
    connect(MonthCombo, &QComboBox::activated, this, ReportCommand(this, [this] { MonthComboChange(); }));
    connect(Button1, &QPushButton::clicked, this, ReportCommand(this, [this] { Button1Click(); }));
    // Escape closes through the dialog's own reject.
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

TGenRepForm::~TGenRepForm() = default;

const TGenRepQueries& TGenRepForm::Queries() const
{
    return GenRepQueries();
}

void TGenRepForm::showEvent(QShowEvent* e)
{
    TRepAncestorForm::showEvent(e);
    // A dialog hidden and shown again gets another show event; the flag keeps the period the user
    // had chosen.
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void TGenRepForm::FormShow()
{
    const QDate today = TClock::Today();
    // The start date goes first because MonthComboChange takes the year from it. The combo index
    // counts from 0, so March is index 2.
    StartDateEdit->setDate(today);
    MonthCombo->setCurrentIndex(today.month() - 1);
    MonthComboChange();
}

void TGenRepForm::MonthComboChange()
{
    const auto [first, last] = MonthPeriod(StartDateEdit->date(), MonthCombo->currentIndex());
    StartDateEdit->setDate(first);
    EndDateEdit->setDate(last);
}

void TGenRepForm::Button1Click()
{
    if (!Contracts())
        throw EAssertionFailed(QStringLiteral("Окну общего отчета не задан список договоров") +
                               Z_INFO("generalRepUnit"));
    // The previous print's data is dropped before the new read. If Open throws, data_ stays null
    // and Data() cannot return figures of an earlier period.
    data_.reset();
    auto data = std::make_unique<TGenRepData>(Contracts()->Database(), Queries(), Contracts()->Calculator());
    data->Open(StartDateEdit->date(), EndDateEdit->date());
    data_ = std::move(data);
    TReport rep(GenRepTemplate(Queries(), fullRepCheck->isChecked(), OffCheck->isChecked()));
    // The report gets a pointer into data_, which therefore must not be reset or replaced while
    // rep is in use.
    rep.RegisterDataSource(QStringLiteral("percQuery"), &data_->PercQuery());
    rep.OnUnknownVariable = [this](const QString& name) { return generalRepUnknownVariable(name); };
    if (rep.Prepare(this))
        rep.ShowPreview(this);
}

void TGenRepForm::Button2Click()
{
    reject();
}

QVariant TGenRepForm::generalRepUnknownVariable(const QString& name) const
{
    return data_ ? data_->Variable(name) : QVariant();
}

} // namespace zalogar::report

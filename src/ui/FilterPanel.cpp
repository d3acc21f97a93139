/*
 * Builds the contract filter form and translates what stands in it into conditions on a TContracts
 * list. The constructor lays out the fields and connects them: text and date edits lead to
 * FieldChanged, the two radio groups to StateClicked and TypeClicked, the check box to Switched.
 * The widgets hold the filter state, and ApplyTo() reads them afresh on each call.
 */
#include "ui/FilterPanel.h"

#include "domain/Contracts.h"
#include "ui/DateEdit.h"
#include "ui/widgets/Named.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zalogar::ui {

TFilterPanel::TFilterPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FilterPanel"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 0, 2, 0);

    FilterBox = new QGroupBox(QStringLiteral("Фильтр"));
    auto* f = new QVBoxLayout(FilterBox);
    f->setSpacing(2);
    FilterCheck = Named(new QCheckBox(QStringLiteral("Включить фильтр")), "FilterCheck");
    FilterCheck->setChecked(true);
    f->addWidget(FilterCheck);

    // Puts a caption above its edit and stores the new label through the reference, since some
    // labels are later enabled and disabled with their edits.
    auto field = [f](QLabel*& label, const QString& caption, QWidget* edit) {
        label = new QLabel(caption);
        label->setBuddy(edit);
        f->addWidget(label);
        f->addWidget(edit);
    };
    NumFilterEdit = Named(new QLineEdit, "NumFilterEdit");
    field(NumLabel, QStringLiteral("Номер договора"), NumFilterEdit);
    FIOFilterEdit = Named(new QLineEdit, "FIOFilterEdit");
    field(FIOLabel, QStringLiteral("Фамилия клиента"), FIOFilterEdit);
    DateFilterEdit = Named(new TDateEdit, "DateFilterEdit");
    field(DateLabel, QStringLiteral("Дата договора"), DateFilterEdit);
    AgentFilterEdit = Named(new QLineEdit, "AgentFilterEdit");
    field(AgentLabel, QStringLiteral("Фамилия агента"), AgentFilterEdit);

    // A group of radio buttons with the ids 0, 1, ... in the order of the items.
    auto choice = [f, this](const char* name, const QString& title, QBoxLayout* layout,
                            std::initializer_list<const char*> items, QGroupBox*& group, QButtonGroup*& buttons) {
        // The widgets get their parent when the layouts take them in; a button group is no widget,
        // so the panel is given as its owner.
        group = Named(new QGroupBox(title), name);
        buttons = new QButtonGroup(this);
        group->setLayout(layout);
        int id = 0;
        for (const char* item : items) {
            auto* r = new QRadioButton(QString::fromUtf8(item));
            buttons->addButton(r, id++);
            layout->addWidget(r);
        }
        f->addWidget(group);
    };
    auto* states = new QVBoxLayout;
    states->setSpacing(0);
    // The ids run from 0 for "Все" to 4 for "Должники", and State() returns them. No button is
    // checked here, so State() gives -1 until one is.
    choice("ContFilterGroup", QStringLiteral("Состояние договоров"), states,
           {"Все", "Открытые", "Закрытые", "Реализованные", "Должники"}, ContFilterGroup, ContFilterButtons);
    choice("OffFilterGroup", QStringLiteral("Тип договоров"), new QHBoxLayout, {"О", "Н", "Все"}, OffFilterGroup,
           OffFilterButtons);
    // Id 2 is "Все", for which ApplyTo() adds no type condition.
    OffFilterButtons->button(2)->setChecked(true);

    v->addWidget(FilterBox);
    InfoFramePlace = Named(new QWidget, "InfoFramePlace");
    auto* infoLayout = new QVBoxLayout(InfoFramePlace);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    v->addWidget(InfoFramePlace, 1);

    // Done after the box is filled, as its size hint depends on the contents: a hint of 180 gives
    // 180, one of 120 gives 152.
    setMinimumWidth(std::max(152, FilterBox->sizeHint().width()));

    for (QLineEdit* edit : {NumFilterEdit, FIOFilterEdit, AgentFilterEdit})
        connect(edit, &QLineEdit::textChanged, this, &TFilterPanel::FieldChanged);
    connect(DateFilterEdit, &TDateEdit::Changed, this, &TFilterPanel::FieldChanged);
    // idClicked and clicked are not raised by setChecked() from code, while textChanged above
    // comes for a setText() as well.
    connect(ContFilterButtons, &QButtonGroup::idClicked, this, &TFilterPanel::StateClicked);
    connect(OffFilterButtons, &QButtonGroup::idClicked, this, &TFilterPanel::TypeClicked);
    connect(FilterCheck, &QCheckBox::clicked, this, [this] {
        // The number and the type stay usable with the filter off.
        const bool on = On();
        for (QWidget* w : std::initializer_list<QWidget*>{FIOFilterEdit, DateFilterEdit, AgentFilterEdit,
                                                          ContFilterGroup, FIOLabel, DateLabel, AgentLabel})
            w->setEnabled(on);
        emit Switched();
    });
}

bool TFilterPanel::On() const
{
    return FilterCheck->isChecked();
}

int TFilterPanel::State() const
{
    return ContFilterButtons->checkedId();
}

void TFilterPanel::ApplyTo(TContracts& list) const
{
    // Clears first, then adds a condition for each filled field, so one emptied since the last
    // call no longer counts. On() is not consulted here.
    list.ClearFilter();
    const QString num = NumFilterEdit->text().trimmed();
    if (!num.isEmpty())
        list.FilterByNumber(num);
    // Unlike the number, the names are passed on untrimmed.
    if (!FIOFilterEdit->text().isEmpty())
        list.FilterByClient(FIOFilterEdit->text());
    if (!AgentFilterEdit->text().isEmpty())
        list.FilterByAgent(AgentFilterEdit->text());
    // A date counts once it is whole and valid; the empty mask (or a date half typed) adds nothing.
    if (!DateFilterEdit->IsEmpty() && DateFilterEdit->Date().isValid())
        list.FilterByDate(DateFilterEdit->Date());
    const int state = State();
    // The state is passed counted from kOpen: kOpen goes as 0, kOpen + 1 as 1. An id outside the
    // range adds no condition.
    if (state >= kOpen && state <= kSold)
        list.FilterByState(state - kOpen);
    const int off = OffFilterButtons->checkedId();
    if (off == 0 || off == 1)
        list.FilterByOffFlag(off);
}

} // namespace zalogar::ui

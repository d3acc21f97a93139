#pragma once
// The right-hand panel of the main window: the filter of the contract list (number, client,
// date, agent, the state and the type of the contracts) and, below it, the place of the debt
// panel of the current contract.

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace zalogar {
class TContracts;
}

namespace zalogar::ui {

class TDateEdit;

class TFilterPanel : public QWidget
{
    Q_OBJECT
public:
    // The ids of ContFilterButtons; the states 1..3 are the contract states 0..2.
    enum TState { kAll, kOpen, kClosed, kSold, kDebtors };

    explicit TFilterPanel(QWidget* parent = nullptr);

    // "Включить фильтр" is on.
    bool On() const;
    // The checked state, -1 before one is chosen.
    int State() const;
    // The filter the panel shows, in place of the list's one.
    void ApplyTo(TContracts& list) const;

    QGroupBox* FilterBox;
    QCheckBox* FilterCheck;
    QLabel* NumLabel;
    QLineEdit* NumFilterEdit;
    QLabel* FIOLabel;
    QLineEdit* FIOFilterEdit;
    QLabel* DateLabel;
    TDateEdit* DateFilterEdit;
    QLabel* AgentLabel;
    QLineEdit* AgentFilterEdit;
    QGroupBox* ContFilterGroup;
    QButtonGroup* ContFilterButtons; // ids 0..4: Все, Открытые, Закрытые, Реализованные, Должники
    QGroupBox* OffFilterGroup;
    QButtonGroup* OffFilterButtons; // ids 0..2: О, Н, Все
    QWidget* InfoFramePlace;        // the debt panel goes here

signals:
    // A field was edited.
    void FieldChanged();
    // A state of "Состояние договоров" was clicked.
    void StateClicked();
    // A type of "Тип договоров" was clicked.
    void TypeClicked();
    // "Включить фильтр" was clicked; the fields it governs already follow it.
    void Switched();
};

} // namespace zalogar::ui

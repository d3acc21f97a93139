/*
 * Keeps a date as masked text in a line edit and turns it into a QDate on request. The text is the
 * only state: SetDate() and the calendar write it, Date() and IsEmpty() read it, and each change
 * goes out as Changed(). The two event handlers only correct where the cursor lands.
 */
#include "ui/DateEdit.h"

#include <QAction>
#include <QCalendarWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QWidgetAction>

namespace zalogar::ui {

TDateEdit::TDateEdit(QWidget* parent) : QLineEdit(parent)
{
    setInputMask(QStringLiteral("99.99.9999;_"));
    QAction* calendar = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    calendar->setToolTip(QStringLiteral("Календарь"));
    connect(calendar, &QAction::triggered, this, &TDateEdit::ShowCalendar);
    connect(this, &QLineEdit::textChanged, this, &TDateEdit::Changed);
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 34);
}

QDate TDateEdit::Date() const
{
    // A half-typed 12.05. or an impossible 31.02.2024 does not parse and gives an invalid QDate.
    return QDate::fromString(text(), QStringLiteral("dd.MM.yyyy"));
}

void TDateEdit::SetDate(const QDate& date)
{
    if (date.isValid())
        setText(date.toString(QStringLiteral("dd.MM.yyyy")));
    else
        clear();
}

bool TDateEdit::IsEmpty() const
{
    // With a mask the text holds the separators and no blanks: an empty field reads "..".
    QString digits = text();
    digits.remove(QLatin1Char('.'));
    return digits.trimmed().isEmpty();
}

void TDateEdit::ToFirstBlank()
{
    // Moving the cursor would drop a selection, so selected text is left alone. Otherwise, with
    // 12.__.____ shown, a cursor at 10 goes back to 3, while one at 1 stays for correcting the
    // day.
    if (hasSelectedText())
        return;
    const int blank = displayText().indexOf(QLatin1Char('_'));
    if (blank >= 0 && cursorPosition() > blank)
        setCursorPosition(blank);
}

void TDateEdit::mousePressEvent(QMouseEvent* event)
{
    // The base class places the cursor from the click, so the correction has to follow it.
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        ToFirstBlank();
}

void TDateEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // A click that gives the focus places the cursor after this event; the mouse press
    // handler corrects that. Keyboard focus may land at the end of an empty mask.
    if (event->reason() != Qt::MouseFocusReason)
        ToFirstBlank();
}

void TDateEdit::ShowCalendar()
{
    // The handlers below hold the menu by reference, which works because exec() blocks until the
    // menu closes.
    QMenu menu(this);
    auto* calendar = new QCalendarWidget(&menu);
    calendar->setGridVisible(true);
    calendar->setFirstDayOfWeek(Qt::Monday);
    if (Date().isValid())
        calendar->setSelectedDate(Date());
    auto* action = new QWidgetAction(&menu);
    action->setDefaultWidget(calendar);
    menu.addAction(action);
    connect(calendar, &QCalendarWidget::clicked, this, [this, &menu](const QDate& d) {
        SetDate(d);
        menu.close();
    });
    connect(calendar, &QCalendarWidget::activated, this, [this, &menu](const QDate& d) {
        SetDate(d);
        menu.close();
    });
    menu.exec(mapToGlobal(QPoint(0, height())));
}

} // namespace zalogar::ui

#pragma once
// A date field with the day.month.year mask that may stay empty (a QDateEdit always holds a
// date), with a calendar to pick from. Typing is allowed; Date() is invalid until a whole,
// valid date stands in the field.

#include <QDate>
#include <QLineEdit>

namespace zalogar::ui {

class TDateEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TDateEdit(QWidget* parent = nullptr);

    QDate Date() const;
    // An invalid date empties the field.
    void SetDate(const QDate& date);
    // The field shows nothing but the mask.
    bool IsEmpty() const;

signals:
    // Every change of the text, typed or set.
    void Changed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // Typing starts at the first blank of the mask, not where a click put the cursor.
    void ToFirstBlank();
    void ShowCalendar();
};

} // namespace zalogar::ui

#pragma once
// What the editing dialogs share: the input failure of a check, the save handler that shows
// it, reading the text values a loaded record holds, and the range check of number fields.

#include "data/Errors.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace zalogar {
class TDBRecord;
}

namespace zalogar::ui {

struct TEditContext;
class TNumberEdit;

// A failed input check: the focus is already on the faulty control.
class EInputError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EInputError"); }
};

// Moves the focus to the control and raises the message.
[[noreturn]] void InputFailure(QWidget* control, const QString& message);

// Refuses a value that its INTEGER column cannot hold; caption names the field.
void CheckFits(TNumberEdit* edit, const QString& caption);
// The same for a value computed from the fields (a split part, a rate in hundredths).
void CheckFits(std::int64_t value, QWidget* control, const QString& caption);

// Runs a save: an input failure is shown in an error box, any other failure goes to the
// application's error display; the dialog stays open in both cases.
void RunSave(QWidget* dialog, const TEditContext& context, const std::function<void()>& save);

// A text the user reads but never types: read-only, out of the tab order, on the window's
// background so that it does not look like an input.
void MakeDisplayField(QLineEdit* edit);
// The declared length of the text column a control is stored in; 0 when it cannot be read
// (the control then takes any length and the record's own check speaks at the store).
int ColumnLength(const TEditContext& context, const QString& table, const QString& column);
// The line edit takes at most the column's length.
void LimitToColumn(QLineEdit* edit, const TEditContext& context, const QString& table, const QString& column);
// The memo holds at most maxLength characters (0: any): what is typed or pasted beyond it is
// dropped where it went in.
void LimitLength(QPlainTextEdit* memo, int maxLength);

// A label for a multi-line field, at its top.
QWidget* TopLabel(const QString& text, QWidget* buddy, QWidget* parent);

// Values of a loaded record (Load leaves texts): empty or absent give 0, "" or an invalid date.
std::int64_t RecordNumber(const TDBRecord& record, const QString& column);
QString RecordText(const TDBRecord& record, const QString& column);
QDate RecordDate(const TDBRecord& record, const QString& column);

} // namespace zalogar::ui

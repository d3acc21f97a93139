/*
 * Supports the checks, saves and record reading of the editing dialogs. A check that fails goes
 * through InputFailure, which throws EInputError; RunSave, wrapped around the whole action,
 * catches it and shows the message. Field lengths come from the database's column lengths and
 * limit what a control takes. The Record functions turn a loaded record's values into what the
 * controls expect.
 */
#include "ui/dialogs/DialogUtil.h"

#include "data/DBRecord.h"
#include "data/Database.h"
#include "domain/DbValues.h"
#include "domain/MoneyText.h"
#include "ui/ErrorDisplay.h"
#include "ui/dialogs/EditContext.h"
#include "ui/widgets/NumberEdit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QWidget>

#include <cmath>

namespace zalogar::ui {

void InputFailure(QWidget* control, const QString& message)
{
    // The focus moves before the throw, so the user is back on the faulty field when the error box
    // closes. A null control leaves the focus where it is.
    if (control)
        control->setFocus(Qt::OtherFocusReason);
    throw EInputError(message);
}

void CheckFits(std::int64_t value, QWidget* control, const QString& caption)
{
    // The range is symmetric and includes both ends: kColumnMax and -kColumnMax pass.
    if (value <= TNumberEdit::kColumnMax && value >= -TNumberEdit::kColumnMax)
        return;
    InputFailure(control, QStringLiteral("Значение поля \"%1\" слишком велико.\nДопустимо не более %2 по модулю.")
                              .arg(caption, TwoDecimals(TNumberEdit::kColumnMax)));
}

void CheckFits(TNumberEdit* edit, const QString& caption)
{
    CheckFits(edit->Value(), edit, caption);
}

int ColumnLength(const TEditContext& context, const QString& table, const QString& column)
{
    if (!context.Database || !context.Database->Connected())
        return 0;
    try {
        const auto& lengths = context.Database->ColumnLengths(table);
        auto it = lengths.find(column);
        return it == lengths.end() ? 0 : it->second;
    } catch (const EDatabaseError&) {
        return 0;
    }
}

void LimitToColumn(QLineEdit* edit, const TEditContext& context, const QString& table, const QString& column)
{
    // A length of 0 means unknown here; passed to setMaxLength it would let nothing be typed.
    if (const int length = ColumnLength(context, table, column); length > 0)
        edit->setMaxLength(length);
}

void LimitLength(QPlainTextEdit* memo, int maxLength)
{
    memo->setProperty("maxLength", maxLength);
    if (maxLength <= 0)
        return;
    // Removing text emits textChanged again; the nested call finds no excess and returns.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, maxLength] {
        const QString text = memo->toPlainText();
        const int excess = static_cast<int>(text.size()) - maxLength;
        if (excess <= 0)
            return;
        // What went in last ends at the cursor; a text set as a whole loses its end.
        QTextCursor cursor = memo->textCursor();
        // With a limit of 10, 12 characters and the cursor at 5, the excess is 2 and characters 3
        // to 5 go. After setPlainText the cursor is at 0, so end is 12 and the last two go.
        const int end = cursor.position() >= excess ? cursor.position() : static_cast<int>(text.size());
        cursor.setPosition(end - excess);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        memo->setTextCursor(cursor);
    });
}

void RunSave(QWidget* dialog, const TEditContext& context, const std::function<void()>& save)
{
    try {
        save();
    } catch (const EInputError& e) {
        if (context.Boxes.Error)
            context.Boxes.Error(dialog, e.Message());
    } catch (...) {
        // Has to be called inside the handler, while the exception is still the current one.
        ShowCurrentException();
    }
}

void MakeDisplayField(QLineEdit* edit)
{
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    edit->setPalette(p);
}

QWidget* TopLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setContentsMargins(0, 4, 0, 0);
    return l;
}

std::int64_t RecordNumber(const TDBRecord& record, const QString& column)
{
    const QVariant v = record.GetValue(column);
    if (TDBRecord::IsEmpty(v))
        return 0;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (ok)
        return n;
    // Text that is no whole number lands here: "12,50" becomes 12.50 and rounds to 13, halves
    // going away from zero. Text that is no number at all gives 0.
    return std::llround(v.toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble());
}

QString RecordText(const TDBRecord& record, const QString& column)
{
    const QVariant v = record.GetValue(column);
    return TDBRecord::IsEmpty(v) ? QString() : TDBRecord::TextOf(v);
}

QDate RecordDate(const TDBRecord& record, const QString& column)
{
    return DateFromValue(record.GetValue(column));
}

} // namespace zalogar::ui

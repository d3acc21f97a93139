#pragma once
// The message boxes the editing dialogs and commands show, as replaceable functions so that a
// test can answer them.

#include <QString>

#include <functional>

class QWidget;

namespace zalogar::ui {

struct TMessageBoxes
{
    // An error box with an OK button.
    std::function<void(QWidget* parent, const QString& text)> Error;
    // A warning box with an OK button.
    std::function<void(QWidget* parent, const QString& text)> Warning;
    // A confirmation with Yes and No: true on Yes.
    std::function<bool(QWidget* parent, const QString& text)> YesNo;
    // A confirmation with OK and Cancel: true on OK.
    std::function<bool(QWidget* parent, const QString& text)> OkCancel;
    // The connection to the database is lost: an error box with the buttons "Подключиться к базе"
    // and "Закрыть"; true on "Подключиться к базе".
    std::function<bool(QWidget* parent, const QString& text)> ConnectionLost;

    // The toolkit's message boxes.
    static TMessageBoxes Standard();
};

} // namespace zalogar::ui

#pragma once
// What the user reads for a failure, wherever it is shown: the program's error box and the
// report windows take their texts from here.

#include <QString>

#include <exception>

namespace zalogar {

// "ClassName: message" of an exception: our own classes by their ClassName(), others by
// their type name; something that is no exception at all shows as "Exception: ". A database
// error the program has words for, and a conflict, show as that one Russian sentence alone.
QString ExceptionText(std::exception_ptr error);
// What goes under "Подробности" for such an error: the server's own text; empty otherwise.
QString ExceptionDetails(std::exception_ptr error);

} // namespace zalogar

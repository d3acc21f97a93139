#pragma once
// How the data layer classifies and compares the values Qt SQL hands out: the driver gives
// the same column as int, qlonglong or double depending on its declared type, so equality
// and order go by the number where both sides are numbers.

#include <QVariant>

namespace zalogar {

// Integer types of QMetaType (short to unsigned long long).
bool IsIntegralType(int typeId);
// Integer or floating-point types.
bool IsNumberType(int typeId);
inline bool IsIntegral(const QVariant& v)
{
    return IsIntegralType(v.typeId());
}
inline bool IsNumber(const QVariant& v)
{
    return IsNumberType(v.typeId());
}

// Equality as a look-up or a locate needs it: empty equals empty, numbers by value whatever
// their C++ type (a number and a text that reads as the same number are equal), anything
// else by its text.
bool SameValue(const QVariant& a, const QVariant& b);
// Order of two values as an index would sort them: empty first, numbers by value, texts in
// the locale's order. Negative, zero or positive.
int CompareValues(const QVariant& a, const QVariant& b);

} // namespace zalogar

/*
 * Sorts values by meta-type id into integers, other numbers and the rest, and compares two values
 * on that basis. Both comparisons settle empty values first, then compare two numbers as doubles.
 * What remains goes by the text that TDBRecord gives.
 */
#include "data/Values.h"

#include "data/DBRecord.h"

#include <QString>

namespace zalogar {

bool IsIntegralType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool IsNumberType(int typeId)
{
    return IsIntegralType(typeId) || typeId == QMetaType::Double || typeId == QMetaType::Float;
}

bool SameValue(const QVariant& a, const QVariant& b)
{
    if (TDBRecord::IsEmpty(a) || TDBRecord::IsEmpty(b))
        return TDBRecord::IsEmpty(a) && TDBRecord::IsEmpty(b);
    if (IsNumber(a) && IsNumber(b))
        return a.toDouble() == b.toDouble();
    // With one number and one text, 12 equals "12.0" because both read as doubles; "abc" does not
    // read, so the texts decide.
    if (IsNumber(a) != IsNumber(b)) {
        bool okA = false;
        bool okB = false;
        const double da = a.toDouble(&okA);
        const double db = b.toDouble(&okB);
        if (okA && okB)
            return da == db;
    }
    return TDBRecord::TextOf(a) == TDBRecord::TextOf(b);
}

int CompareValues(const QVariant& a, const QVariant& b)
{
    const bool emptyA = TDBRecord::IsEmpty(a);
    const bool emptyB = TDBRecord::IsEmpty(b);
    if (emptyA || emptyB)
        return emptyA == emptyB ? 0 : (emptyA ? -1 : 1);
    // Unlike SameValue, a number beside a text is ordered by text.
    if (IsNumber(a) && IsNumber(b))
        return a.toDouble() < b.toDouble() ? -1 : (a.toDouble() > b.toDouble() ? 1 : 0);
    return QString::localeAwareCompare(TDBRecord::TextOf(a), TDBRecord::TextOf(b));
}

} // namespace zalogar

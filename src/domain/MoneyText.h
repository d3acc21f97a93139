#pragma once
// The texts of a sum of hundredths, one function a form, for the screens, the papers and the
// export alike. Computed in integers, so no sum is ever rounded on the way; the most negative
// value has a magnitude too. Every form takes the locale's decimal separator (the program's
// locale unless one is given).

#include "domain/calc/Types.h"

#include <QLocale>
#include <QString>

namespace zalogar {

// The shortest form, the one the edit fields take back: no digit groups, no trailing zeros,
// no separator for whole sums: 80000 -> "800", 1250 -> "12,5", -5 -> "-0,05" (Russian).
QString ShortestDecimal(calc::Money hundredths, const QLocale& locale = QLocale());

// Two decimals, no digit groups (the debt panel, the report templates' sums):
// 125050 -> "1250,50", -1200 -> "-12,00".
QString TwoDecimals(calc::Money hundredths, const QLocale& locale = QLocale());

// Two decimals with the locale's digit groups (the grids' rate form ",0.00", the sums of the
// papers): 125050 -> "1 250,50".
QString GroupedDecimals(calc::Money hundredths, const QLocale& locale = QLocale());

// The grids' money form ",0.00у.е.": the grouped form with "у.е." right after the figure:
// 125050 -> "1 250,50у.е.".
QString GroupedMoney(calc::Money hundredths, const QLocale& locale = QLocale());

} // namespace zalogar

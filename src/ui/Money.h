#pragma once
// The two ways the screens write a sum of hundredths.

#include <QString>

#include <cstdint>

namespace zalogar::ui {

// The grids' money form ",0.00у.е.": digit groups, two decimals, the suffix "у.е." right
// after the figure, in the program's locale (Russian: "1 250,50у.е.").
QString FormatMoney(std::int64_t hundredths);

// The debt panel's form: two decimals, no digit groups, the locale's decimal separator
// ("1250,50", "-12,00"). Computed in integers, so no sum is ever rounded on the way.
QString FormatFigure(std::int64_t hundredths);

} // namespace zalogar::ui

#pragma once
// A sum written out in Russian words for printed papers (the pledge ticket, receipts).
//
// The whole units are words, the hundredths two figures, the unit abbreviated and therefore
// never declined: 120050 -> "Одна тысяча двести у.е. 50 коп.". "у.е." stands for
// "условная единица", a feminine noun, so units agree in the feminine: "одна", "две",
// "двадцать одна у.е."; thousands are feminine too, millions and above masculine.

#include "domain/calc/Types.h"

#include <string>

namespace zalogar::calc {

// UTF-8, the first letter capital. Raises std::invalid_argument for a negative sum (a paper
// never states a negative amount in words) and std::out_of_range from a thousand trillion
// units up.
std::string AmountInWords(Money hundredths);

} // namespace zalogar::calc

/*
 * Spells a sum in words by splitting off the hundredths, cutting the whole units into groups of
 * three digits and writing the groups from the highest down. AppendTriad turns one group into
 * words and its scale noun, and Append keeps single spaces between them. The capital letter is set
 * before the unit abbreviation and the two figures of the hundredths are attached. The word tables
 * must be UTF-8, because Capitalise works on raw bytes.
 */
#include "domain/calc/AmountInWords.h"

#include <stdexcept>
#include <string_view>

namespace zalogar::calc {

namespace {

constexpr std::string_view kOnesMasc[] = {"",     "один",  "два",  "три",    "четыре",
                                          "пять", "шесть", "семь", "восемь", "девять"};
constexpr std::string_view kOnesFem[] = {"",     "одна",  "две",  "три",    "четыре",
                                         "пять", "шесть", "семь", "восемь", "девять"};
constexpr std::string_view kTeens[] = {"десять",     "одиннадцать", "двенадцать", "тринадцать",   "четырнадцать",
                                       "пятнадцать", "шестнадцать", "семнадцать", "восемнадцать", "девятнадцать"};
constexpr std::string_view kTens[] = {"",          "",           "двадцать",  "тридцать",    "сорок",
                                      "пятьдесят", "шестьдесят", "семьдесят", "восемьдесят", "девяносто"};
constexpr std::string_view kHundreds[] = {"",        "сто",      "двести",  "триста",    "четыреста",
                                          "пятьсот", "шестьсот", "семьсот", "восемьсот", "девятьсот"};

struct Scale
{
    bool feminine;
    std::string_view one, few, many; // 1, 2-4, 5-20 and 0
};

// Index 0 is the units themselves: their noun is the fixed "у.е." added at the end.
constexpr Scale kScales[] = {
    {true, "", "", ""},
    {true, "тысяча", "тысячи", "тысяч"},
    {false, "миллион", "миллиона", "миллионов"},
    {false, "миллиард", "миллиарда", "миллиардов"},
    {false, "триллион", "триллиона", "триллионов"},
};

// An empty word stands for a digit that is not spoken, so AppendTriad can look up every position
// without testing for zero.
void Append(std::string& out, std::string_view word)
{
    if (word.empty())
        return;
    if (!out.empty())
        out += ' ';
    out += word;
}

// Words of 1..999 followed by the scale's noun in the form the last two digits ask for.
void AppendTriad(std::string& out, int n, const Scale& scale)
{
    Append(out, kHundreds[n / 100]);
    const int lastTwo = n % 100;
    // 10 to 19 are single words and take the many form whatever their last digit: 12 gives
    // "двенадцать тысяч", while 22 gives "двадцать две тысячи".
    if (lastTwo >= 10 && lastTwo < 20) {
        Append(out, kTeens[lastTwo - 10]);
        Append(out, scale.many);
        return;
    }
    Append(out, kTens[lastTwo / 10]);
    const int last = lastTwo % 10;
    Append(out, scale.feminine ? kOnesFem[last] : kOnesMasc[last]);
    if (last == 1)
        Append(out, scale.one);
    else if (last >= 2 && last <= 4)
        Append(out, scale.few);
    else
        Append(out, scale.many);
}

// Capitalises a leading Cyrillic letter (two bytes in UTF-8, а..я -> А..Я).
void Capitalise(std::string& s)
{
    if (s.size() < 2)
        return;
    const auto b0 = static_cast<unsigned char>(s[0]);
    const auto b1 = static_cast<unsigned char>(s[1]);
    if (b0 == 0xD0 && b1 >= 0xB0 && b1 <= 0xBF) { // а..п
        s[1] = static_cast<char>(b1 - 0x20);
    } else if (b0 == 0xD1 && b1 >= 0x80 && b1 <= 0x8F) { // р..я
        // These capitals lie under the other lead byte, so both bytes change: т (D1 82) becomes Т
        // (D0 A2).
        s[0] = static_cast<char>(0xD0);
        s[1] = static_cast<char>(b1 + 0x20);
    }
}

} // namespace

std::string AmountInWords(Money hundredths)
{
    if (hundredths < 0)
        throw std::invalid_argument("a negative sum has no words");
    long long units = hundredths / 100;
    const int cents = static_cast<int>(hundredths % 100);
    constexpr int kScaleCount = sizeof(kScales) / sizeof(kScales[0]);
    // Lowest group first: 1200 units give triads[0] = 200 and triads[1] = 1. Whatever remains
    // after the last group has no scale noun and is refused.
    int triads[kScaleCount] = {};
    for (int i = 0; i < kScaleCount; ++i) {
        triads[i] = static_cast<int>(units % 1000);
        units /= 1000;
    }
    if (units != 0)
        throw std::out_of_range("the sum is too large to write in words");

    std::string out;
    // A zero group is skipped together with its noun, so 1000000 units read "один миллион" with no
    // word for thousands.
    for (int i = kScaleCount - 1; i >= 0; --i)
        if (triads[i] != 0)
            AppendTriad(out, triads[i], kScales[i]);
    if (out.empty())
        out = "ноль";
    Capitalise(out);
    out += " у.е. ";
    // Two figures even below ten: 5 hundredths are written "05".
    out += static_cast<char>('0' + cents / 10);
    out += static_cast<char>('0' + cents % 10);
    out += " коп.";
    return out;
}

} // namespace zalogar::calc

#include "window/floatrules.h"

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/sysutils.h"

namespace {

// strtold follows the C library's locale, which QApplication sets from the environment (a
// Russian desktop reads "1.5" as 1). The normalised text always has a point, so it is read in a
// locale of its own.
locale_t PointLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

bool IsAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Checks the whole text against the rule before anything converts it, so that what strtold
// would also take (hexadecimal, "inf", "nan", the C locale's point, leading tabs) stays refused.
bool ParseText(const QString& text, QChar separator, long double& value) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto digitAt = [&](qsizetype k) { return k < n && IsAsciiDigit(text[k]); };

    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    std::string ascii;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        if (text[i] == QLatin1Char('-'))
            ascii += '-';
        ++i;
    }
    std::string integerDigits;
    while (digitAt(i))
        integerDigits += static_cast<char>(text[i++].unicode());
    bool separatorSeen = false;
    std::string fractionDigits;
    if (i < n && text[i] == separator) {
        separatorSeen = true;
        ++i;
        while (digitAt(i))
            fractionDigits += static_cast<char>(text[i++].unicode());
    }
    if (integerDigits.empty() && !separatorSeen)
        return false;
    char exponentSign = '+';
    std::string exponentDigits;
    if (i < n && (text[i] == QLatin1Char('E') || text[i] == QLatin1Char('e'))) {
        ++i;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
            exponentSign = static_cast<char>(text[i].unicode());
            ++i;
        }
        while (digitAt(i))
            exponentDigits += static_cast<char>(text[i++].unicode());
    }
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    if (i != n)
        return false;

    ascii += integerDigits.empty() ? "0" : integerDigits;
    ascii += '.';
    ascii += fractionDigits.empty() ? "0" : fractionDigits;
    ascii += 'e';
    ascii += exponentSign;
    ascii += exponentDigits.empty() ? "0" : exponentDigits;

    const long double result = strtold_l(ascii.c_str(), nullptr, PointLocale());
    // Only an overflow of extended precision itself gives an infinity here.
    if (std::isinf(result))
        return false;
    value = result;
    return true;
}

}  // namespace

QString FloatToText(long double value, int decimals) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (decimals < 0)
        decimals = 0;
    const QChar separator = DecimalSeparator();

    // 18 significant digits of the exact value, rounded to nearest by the C library: one digit,
    // a point, 17 digits, the exponent.
    char printed[64];
    std::snprintf(printed, sizeof printed, "%.17Le", value);
    const bool negative = printed[0] == '-';
    const char* p = printed + (negative ? 1 : 0);
    std::string digits;
    for (; *p != 'e' && *p != '\0'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits += *p;
    }
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;

    if (exponent >= 18) {
        // The integer part alone has more digits than are kept: scientific form.
        while (digits.size() > 1 && digits.back() == '0')
            digits.pop_back();
        QString text;
        if (negative)
            text += QLatin1Char('-');
        text += QLatin1Char(digits[0]);
        if (digits.size() > 1) {
            text += separator;
            text += QString::fromLatin1(digits.substr(1));
        }
        text += QLatin1Char('E');
        text += QString::number(exponent);
        return text;
    }

    // Lay the digits out from the units place on: units is index `units`.
    std::string places;
    int units = 0;
    if (exponent >= 0) {
        places = digits;
        units = exponent;
    } else {
        places = std::string(static_cast<std::size_t>(-exponent), '0') + digits;
    }
    const std::size_t keep =
        static_cast<std::size_t>(units) + 1 + static_cast<std::size_t>(decimals);
    if (places.size() > keep) {
        const bool up = places[keep] >= '5';
        places.resize(keep);
        if (up) {
            std::size_t k = keep;
            bool carry = true;
            while (carry && k > 0) {
                --k;
                if (places[k] == '9') {
                    places[k] = '0';
                } else {
                    ++places[k];
                    carry = false;
                }
            }
            if (carry) {
                places.insert(places.begin(), '1');
                ++units;
            }
        }
    } else {
        places.resize(keep, '0');
    }

    std::string integer = places.substr(0, static_cast<std::size_t>(units) + 1);
    const std::string fraction = places.substr(static_cast<std::size_t>(units) + 1);
    const std::size_t first = integer.find_first_not_of('0');
    integer = first == std::string::npos ? "0" : integer.substr(first);
    const bool zero = places.find_first_not_of('0') == std::string::npos;

    QString text;
    if (negative && !zero)
        text += QLatin1Char('-');
    text += QString::fromLatin1(integer);
    if (decimals > 0) {
        text += separator;
        text += QString::fromLatin1(fraction);
    }
    return text;
}

bool TryTextToFloat(const QString& text, long double& value) {
    return ParseText(text, DecimalSeparator(), value);
}

long double TextToFloat(const QString& text) {
    long double value = 0;
    if (!TryTextToFloat(text, value))
        throw EConvertError::NotAFloat(text);
    return value;
}

namespace {

// The nearest value of a narrower type, as a conversion rounding to nearest gives it; false when
// the value lies beyond that type's range (half a step past its largest value or more), where
// the nearest value would be an infinity.
template <typename Narrow>
bool NarrowTo(long double value, Narrow& result) {
    using Limits = std::numeric_limits<Narrow>;
    if constexpr (std::numeric_limits<long double>::digits > Limits::digits) {
        if (std::isfinite(value)) {
            const long double largest = Limits::max();
            const long double overflow =
                largest + std::ldexp(1.0L, Limits::max_exponent - Limits::digits - 1);
            const long double magnitude = std::fabs(value);
            if (magnitude >= overflow)
                return false;
            if (magnitude > largest) {
                result = value < 0 ? -Limits::max() : Limits::max();
                return true;
            }
        }
    }
    result = static_cast<Narrow>(value);
    return true;
}

}  // namespace

bool NarrowToSingle(long double value, float& single) {
    return NarrowTo(value, single);
}

bool NarrowToDouble(long double value, double& result) {
    return NarrowTo(value, result);
}

bool TryTextToSingle(const QString& text, float& value) {
    long double extended = 0;
    return TryTextToFloat(text, extended) && NarrowToSingle(extended, value);
}

float TextToSingle(const QString& text) {
    float value = 0;
    if (!TryTextToSingle(text, value))
        throw EConvertError::NotAFloat(text);
    return value;
}

// The two conventions between the mode page's real numbers and their texts, from tables, under a
// comma locale (Russian) and a point locale (C).
#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "platform/sysutils.h"
#include "window/floatrules.h"

namespace {

enum class Separator { Comma, Point };

class InLocale {
public:
    explicit InLocale(Separator separator) : previous_(QLocale()) {
        QLocale::setDefault(separator == Separator::Comma ? QLocale(QLocale::Russian)
                                                          : QLocale::c());
    }
    ~InLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

float FromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

struct DisplayCase {
    Separator separator;
    long double value;
    int decimals;
    const char* text;
};

const DisplayCase kDisplayCases[] = {
    // The worked examples of the dead zone and the range fields.
    {Separator::Comma, 1.5f, 1, "1,5"},
    {Separator::Comma, 2.0f, 1, "2,0"},
    {Separator::Comma, 0.25f, 1, "0,3"},
    {Separator::Comma, 1.25f, 1, "1,3"},
    {Separator::Comma, 0.0625f, 3, "0,063"},
    {Separator::Comma, 12.5f, 3, "12,500"},
    {Separator::Comma, 10.0f, 3, "10,000"},
    // Zeros never carry a sign.
    {Separator::Comma, -0.0004f, 3, "0,000"},
    {Separator::Comma, 0.0f, 3, "0,000"},
    {Separator::Comma, -0.0f, 1, "0,0"},
    {Separator::Comma, 1e-30f, 3, "0,000"},
    // An exact half goes away from zero, also below zero.
    {Separator::Comma, -0.25f, 1, "-0,3"},
    {Separator::Comma, -0.0625f, 3, "-0,063"},
    {Separator::Comma, -1.5f, 1, "-1,5"},
    // A single's exact value decides: 0.0005f lies a little above the half.
    {Separator::Comma, 0.0005f, 3, "0,001"},
    {Separator::Comma, -0.05f, 1, "-0,1"},
    {Separator::Comma, 0.1f, 3, "0,100"},
    {Separator::Comma, 1234.5678f, 3, "1234,568"},
    // The limits of the four decimal-point positions as singles.
    {Separator::Comma, 999.9f, 3, "999,900"},
    {Separator::Comma, 99.99f, 3, "99,990"},
    {Separator::Comma, 9.999f, 3, "9,999"},
    {Separator::Comma, 9999.0f, 3, "9999,000"},
    // A carry runs through every kept digit.
    {Separator::Comma, 9.9996f, 3, "10,000"},
    {Separator::Comma, -99.9996f, 3, "-100,000"},
    {Separator::Comma, 9.96f, 1, "10,0"},
    // 18 significant digits come first, and their last digit is rounded: this value lies below
    // 0.0005 by far less than the 18th digit, so it rounds to 0.0005 and then up.
    {Separator::Comma, 0.00049999999999999999999L, 3, "0,001"},
    // No thousands separator; the 18-digit rounding shows in large integers.
    {Separator::Comma, 1234567.0f, 3, "1234567,000"},
    {Separator::Comma, 1e18f, 3, "999999984306749440,000"},
    {Separator::Comma, 123456789012345678.9L, 3, "123456789012345679,000"},
    // From 10^18 on the scientific form, also when the rounding to 18 digits reaches it.
    {Separator::Comma, 1e18L, 3, "1E18"},
    {Separator::Comma, 999999999999999999.9L, 3, "1E18"},
    {Separator::Comma, 1.5e20L, 3, "1,5E20"},
    {Separator::Comma, -2.5e30L, 1, "-2,5E30"},
    {Separator::Comma, FLT_MAX, 3, "3,4028234663852886E38"},
    {Separator::Comma, -FLT_MAX, 3, "-3,4028234663852886E38"},
    // The double limit of a set point: 100 times the double 1.2.
    {Separator::Comma, 100.0L * 1.2, 3, "120,000"},
    // The point locale.
    {Separator::Point, 1.5f, 1, "1.5"},
    {Separator::Point, 12.5f, 3, "12.500"},
    {Separator::Point, -0.0004f, 3, "0.000"},
    {Separator::Point, 1.5e20L, 3, "1.5E20"},
};

TEST(FloatDisplay, ShowsEachValueAsTheRuleSays) {
    for (const DisplayCase& c : kDisplayCases) {
        InLocale locale(c.separator);
        EXPECT_EQ(FloatToText(c.value, c.decimals).toStdString(), c.text)
            << "value " << static_cast<double>(c.value) << " with " << c.decimals << " decimals";
    }
}

TEST(FloatDisplay, NoNumbersShowTheirNames) {
    InLocale locale(Separator::Comma);
    EXPECT_EQ(FloatToText(FromBits(0xFFFFFFFFu), 3), QStringLiteral("NAN"));  // registers FFFF FFFF
    EXPECT_EQ(FloatToText(FromBits(0x7FC00000u), 1), QStringLiteral("NAN"));
    EXPECT_EQ(FloatToText(FromBits(0x7F800000u), 3), QStringLiteral("INF"));  // 0000, 7F80
    EXPECT_EQ(FloatToText(FromBits(0xFF800000u), 3), QStringLiteral("-INF"));
}

// The display rule once more, with exact integer arithmetic in place of the C library's
// formatting: a single M * 2^E is M * 5^-E / 10^-E, which fits 128 bits for E >= -44.
std::string ReferenceText(float value, int decimals) {
    int binaryExponent = 0;
    const float fraction = std::frexp(std::fabs(value), &binaryExponent);
    const auto mantissa = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
    const int e = binaryExponent - 24;
    unsigned __int128 n = mantissa;
    int scale = 0;  // the value is n / 10^scale
    if (e >= 0) {
        n <<= e;
    } else {
        for (int i = 0; i < -e; ++i)
            n *= 5;
        scale = -e;
    }
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
        n /= 10;
    } while (n != 0);

    auto increment = [](std::string& s) {
        std::size_t k = s.size();
        while (k > 0 && s[k - 1] == '9')
            s[--k] = '0';
        if (k == 0) {
            s.insert(s.begin(), '1');
            return true;
        }
        ++s[k - 1];
        return false;
    };
    // 18 significant digits, ties to even as the C library rounds them.
    if (digits.size() > 18) {
        const std::string tail = digits.substr(18);
        digits.resize(18);
        scale -= static_cast<int>(tail.size());
        const bool restZero = tail.find_first_not_of('0', 1) == std::string::npos;
        const bool up = tail[0] > '5' || (tail[0] == '5' && !restZero) ||
                        (tail[0] == '5' && restZero && (digits.back() - '0') % 2 == 1);
        if (up && increment(digits)) {
            digits.pop_back();
            --scale;
        }
    }
    const bool negative = std::signbit(value);
    const int integerDigits = static_cast<int>(digits.size()) - scale;
    if (integerDigits > 18) {
        while (digits.size() > 1 && digits.back() == '0')
            digits.pop_back();
        std::string text = negative ? "-" : "";
        text += digits[0];
        if (digits.size() > 1)
            text += "," + digits.substr(1);
        return text + "E" + std::to_string(integerDigits - 1);
    }
    // Make the units place explicit, then cut with the half going away from zero.
    if (scale < 0) {
        digits.append(static_cast<std::size_t>(-scale), '0');
        scale = 0;
    }
    if (static_cast<int>(digits.size()) <= scale)
        digits.insert(0, static_cast<std::size_t>(scale + 1) - digits.size(), '0');
    if (scale > decimals) {
        const std::size_t cut = digits.size() - static_cast<std::size_t>(scale - decimals);
        const bool up = digits[cut] >= '5';
        digits.resize(cut);
        scale = decimals;
        if (up)
            increment(digits);
    } else {
        digits.append(static_cast<std::size_t>(decimals - scale), '0');
        scale = decimals;
    }
    std::string integer = digits.substr(0, digits.size() - static_cast<std::size_t>(scale));
    const std::string decimalsText = digits.substr(integer.size());
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size() - 1));
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    return (negative && !zero ? "-" : "") + integer + "," + decimalsText;
}

TEST(FloatDisplay, MatchesExactDecimalArithmeticForManySingles) {
    InLocale locale(Separator::Comma);
    std::mt19937 random(20240611);
    // Biased exponents 106..190: the singles from about 5e-7 to 1.8e19, both signs, where the
    // reference's 128 bits hold every exact value.
    std::uniform_int_distribution<std::uint32_t> exponent(106, 190);
    std::uniform_int_distribution<std::uint32_t> mantissa(0, (1u << 23) - 1);
    std::uniform_int_distribution<std::uint32_t> sign(0, 1);
    int mismatches = 0;
    for (int i = 0; i < 60000 && mismatches < 10; ++i) {
        const float value =
            FromBits(sign(random) << 31 | exponent(random) << 23 | mantissa(random));
        for (int decimals : {1, 3}) {
            const std::string expected = ReferenceText(value, decimals);
            const std::string shown = FloatToText(value, decimals).toStdString();
            if (shown != expected) {
                ++mismatches;
                ADD_FAILURE() << "bits " << std::hex << std::bit_cast<std::uint32_t>(value)
                              << ": shown " << shown << ", expected " << expected;
            }
        }
    }
}

struct ParseCase {
    Separator separator;
    const char* text;
    std::optional<long double> value;  // none: a conversion failure
};

const ParseCase kParseCases[] = {
    {Separator::Comma, "1,5", 1.5L},
    {Separator::Comma, "  12,5  ", 12.5L},
    {Separator::Comma, "+2", 2.0L},
    {Separator::Comma, "-50", -50.0L},
    {Separator::Comma, "1e2", 100.0L},
    {Separator::Comma, "1E2", 100.0L},
    {Separator::Comma, "2,5E-1", 0.25L},
    {Separator::Comma, "1e+3", 1000.0L},
    {Separator::Comma, "007", 7.0L},
    {Separator::Comma, ",5", 0.5L},
    {Separator::Comma, "5,", 5.0L},
    // A lone separator is 0, and so is the dead zone's empty mask " , ".
    {Separator::Comma, ",", 0.0L},
    {Separator::Comma, " , ", 0.0L},
    {Separator::Comma, "-,", 0.0L},
    {Separator::Comma, ",e7", 0.0L},
    // An exponent without digits is exponent 0.
    {Separator::Comma, "1e", 1.0L},
    {Separator::Comma, "1e-", 1.0L},
    {Separator::Comma, "3,5E ", 3.5L},
    {Separator::Comma, "1e-5000", 0.0L},
    {Separator::Comma, "1e39", 1e39L},  // a number here; only narrowing refuses it
    // Everything else is no number.
    {Separator::Comma, "", std::nullopt},
    {Separator::Comma, "   ", std::nullopt},
    {Separator::Comma, "+", std::nullopt},
    {Separator::Comma, "-", std::nullopt},
    {Separator::Comma, " - ", std::nullopt},
    {Separator::Comma, "1,2,3", std::nullopt},
    {Separator::Comma, "12.5", std::nullopt},
    {Separator::Comma, "1 000", std::nullopt},
    {Separator::Comma, "1 ,5", std::nullopt},
    {Separator::Comma, "- 5", std::nullopt},
    {Separator::Comma, "--1", std::nullopt},
    {Separator::Comma, "+-1", std::nullopt},
    {Separator::Comma, "e5", std::nullopt},
    {Separator::Comma, "E", std::nullopt},
    {Separator::Comma, "1e5x", std::nullopt},
    {Separator::Comma, "1e1,5", std::nullopt},
    {Separator::Comma, "1e 5", std::nullopt},
    {Separator::Comma, "nan", std::nullopt},
    {Separator::Comma, "NAN", std::nullopt},
    {Separator::Comma, "INF", std::nullopt},
    {Separator::Comma, "-inf", std::nullopt},
    {Separator::Comma, "0x10", std::nullopt},
    {Separator::Comma, "\t1", std::nullopt},
    {Separator::Comma, "1\n", std::nullopt},
    {Separator::Comma, "abc", std::nullopt},
    {Separator::Comma, "\u0661", std::nullopt},  // ARABIC-INDIC DIGIT ONE is no digit here
    {Separator::Comma, "1e5000", std::nullopt},  // beyond extended precision
    // The point locale.
    {Separator::Point, "1.5", 1.5L},
    {Separator::Point, " 1e2 ", 100.0L},
    {Separator::Point, ".", 0.0L},
    {Separator::Point, "1,5", std::nullopt},
    {Separator::Point, "1,000.5", std::nullopt},
};

TEST(FloatParse, ReadsExactlyWhatTheRuleAccepts) {
    for (const ParseCase& c : kParseCases) {
        InLocale locale(c.separator);
        const QString text = QString::fromUtf8(c.text);
        long double value = -12345;
        const bool ok = TryTextToFloat(text, value);
        if (c.value) {
            ASSERT_TRUE(ok) << '"' << c.text << "\" should read";
            EXPECT_EQ(value, *c.value) << '"' << c.text << '"';
            EXPECT_EQ(TextToFloat(text), *c.value) << '"' << c.text << '"';
        } else {
            EXPECT_FALSE(ok) << '"' << c.text << "\" should not read";
            EXPECT_EQ(value, -12345) << '"' << c.text << "\" changed the value";
            EXPECT_THROW(TextToFloat(text), EConvertError) << '"' << c.text << '"';
        }
    }
}

TEST(FloatParse, KeepsTheSignOfAMinusZero) {
    InLocale locale(Separator::Comma);
    EXPECT_TRUE(std::signbit(TextToFloat(QStringLiteral("-0"))));
    EXPECT_TRUE(std::signbit(TextToFloat(QStringLiteral("-,"))));
}

TEST(FloatParse, ReadsAtExtendedPrecision) {
    InLocale locale(Separator::Comma);
    // Between two doubles, but a long double apart from both.
    const long double value = TextToFloat(QStringLiteral("1,00000000000000000011"));
    EXPECT_GT(value, 1.0L);
    EXPECT_EQ(value, 1.00000000000000000011L);
    EXPECT_EQ(TextToFloat(QStringLiteral("999,9")), 999.9L);
}

TEST(FloatParse, FailureCarriesTheTextInItsMessage) {
    InLocale locale(Separator::Comma);
    for (const char* text : {"12.5", "", " 1 2"}) {
        try {
            TextToFloat(QString::fromUtf8(text));
            ADD_FAILURE() << '"' << text << "\" read";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid floating point value")
                                       .arg(QString::fromUtf8(text)));
        }
    }
}

TEST(FloatParse, FollowsTheSeparatorAtEachCall) {
    {
        InLocale locale(Separator::Comma);
        EXPECT_EQ(TextToFloat(QStringLiteral("2,5")), 2.5L);
        EXPECT_EQ(FloatToText(2.5f, 1), QStringLiteral("2,5"));
    }
    {
        InLocale locale(Separator::Point);
        EXPECT_EQ(TextToFloat(QStringLiteral("2.5")), 2.5L);
        EXPECT_EQ(FloatToText(2.5f, 1), QStringLiteral("2.5"));
    }
}

struct SingleCase {
    const char* text;
    std::optional<float> value;  // none: no single-precision number
};

const SingleCase kSingleCases[] = {
    {"999,9", 999.9f},
    {"0,1", 0.1f},
    {"-2", -2.0f},
    {"1e-50", 0.0f},
    {"3,4028235e38", FLT_MAX},
    // Above the largest single, but nearer to it than to the next power of two.
    {"3,4028235677973365e38", FLT_MAX},
    {"-3,4028235677973365e38", -FLT_MAX},
    {"3,4028235677973367e38", std::nullopt},
    {"1e39", std::nullopt},
    {"-1e39", std::nullopt},
    {"12.5", std::nullopt},
};

TEST(FloatNarrow, TakesTheNearestSingleWithinItsRange) {
    InLocale locale(Separator::Comma);
    for (const SingleCase& c : kSingleCases) {
        const QString text = QString::fromUtf8(c.text);
        float value = -7.0f;
        const bool ok = TryTextToSingle(text, value);
        if (c.value) {
            ASSERT_TRUE(ok) << c.text;
            EXPECT_EQ(value, *c.value) << c.text;
            EXPECT_EQ(TextToSingle(text), *c.value) << c.text;
        } else {
            EXPECT_FALSE(ok) << c.text;
            EXPECT_EQ(value, -7.0f) << c.text;
            EXPECT_THROW(TextToSingle(text), EConvertError) << c.text;
        }
    }
}

TEST(FloatNarrow, DoubleRangeEndsHalfAStepAboveTheLargestDouble) {
    double result = 0;
    EXPECT_TRUE(NarrowToDouble(1e308L, result));
    EXPECT_EQ(result, 1e308);
    EXPECT_TRUE(NarrowToDouble(100.0L * 1.2, result));
    EXPECT_EQ(result, 120.0);
    EXPECT_FALSE(NarrowToDouble(1e309L, result));
    EXPECT_FALSE(NarrowToDouble(-1e4000L, result));
    EXPECT_EQ(result, 120.0);
}

}  // namespace

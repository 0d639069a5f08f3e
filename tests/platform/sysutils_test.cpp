#include "platform/sysutils.h"

#include <QLocale>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <climits>

namespace {

struct IntCase {
    const char* text;
    int expected;  // with the default 777
};

class StrToIntDefTest : public testing::TestWithParam<IntCase> {};

TEST_P(StrToIntDefTest, ConvertsOrGivesTheDefault) {
    const IntCase& c = GetParam();
    EXPECT_EQ(StrToIntDef(QString::fromUtf8(c.text), 777), c.expected)
        << "text: '" << c.text << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StrToIntDefTest,
    testing::Values(
        // Decimal, with a sign.
        IntCase{"12", 12}, IntCase{"0", 0}, IntCase{"-1", -1}, IntCase{"+5", 5}, IntCase{"007", 7},
        IntCase{"2147483647", INT_MAX}, IntCase{"-2147483648", INT_MIN},
        // Beyond 32 bits.
        IntCase{"2147483648", 777}, IntCase{"-2147483649", 777}, IntCase{"4294967296", 777},
        IntCase{"99999999999999999999", 777},
        // Hexadecimal with "$" or "0x": a 32-bit pattern.
        IntCase{"$FF", 255}, IntCase{"$ff", 255}, IntCase{"0x10", 16}, IntCase{"0X1a", 26},
        IntCase{"-$10", -16}, IntCase{"$7FFFFFFF", INT_MAX}, IntCase{"$FFFFFFFF", -1},
        IntCase{"$100000000", 777}, IntCase{"$", 777}, IntCase{"0x", 777}, IntCase{"$G1", 777},
        // Leading spaces are skipped; anything after the number is not.
        IntCase{" 12", 12}, IntCase{"   -3", -3}, IntCase{"12 ", 777}, IntCase{"1 2", 777},
        // No number at all.
        IntCase{"", 777}, IntCase{" ", 777}, IntCase{"-", 777}, IntCase{"+-1", 777},
        IntCase{"1a", 777}, IntCase{"a1", 777}, IntCase{"1.0", 777}, IntCase{"1e2", 777},
        IntCase{"\t1", 777}, IntCase{"١٢", 777}, IntCase{"- 1", 777}));

TEST(IntToStrTest, DecimalWithoutSeparators) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-255), "-255");
    EXPECT_EQ(IntToStr(115200), "115200");
    EXPECT_EQ(IntToStr(4294967295LL), "4294967295");
}

TEST(ExceptionTest, MessageAndWhat) {
    const Exception e(QStringLiteral("Ошибка"));
    EXPECT_EQ(e.Message(), QStringLiteral("Ошибка"));
    EXPECT_STREQ(e.what(), "Ошибка");
}

TEST(ExceptionTest, NotAFloatQuotesTheText) {
    const EConvertError e = EConvertError::NotAFloat(QStringLiteral("1,2%1x"));
    EXPECT_EQ(e.Message(), QStringLiteral("'1,2%1x' is not a valid floating point value"));
    EXPECT_EQ(EConvertError::NotAFloat(QString()).Message(),
              QStringLiteral("'' is not a valid floating point value"));
    // It is a platform exception: the exception box shows its message.
    try {
        throw EConvertError::NotAFloat(QStringLiteral("x"));
    } catch (const Exception& caught) {
        EXPECT_EQ(caught.Message(), QStringLiteral("'x' is not a valid floating point value"));
    }
}

TEST(DecimalSeparatorTest, FollowsTheLocaleAtEachCall) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(DecimalSeparator(), QLatin1Char(','));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(DecimalSeparator(), QLatin1Char('.'));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DecimalSeparator(), QLatin1Char(','));
    QLocale::setDefault(saved);
}

// The table is checked against the system's iconv, an independent implementation, over every
// byte of the code page.
QByteArray Iconv(const QByteArray& input, int* exitCode) {
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {"-f", "CP1251", "-t", "UTF-8"});
    if (!iconv.waitForStarted()) {
        *exitCode = -1;
        return {};
    }
    iconv.write(input);
    iconv.closeWriteChannel();
    iconv.waitForFinished();
    *exitCode = iconv.exitStatus() == QProcess::NormalExit ? iconv.exitCode() : -1;
    return iconv.readAllStandardOutput();
}

TEST(Cp1251Test, AgreesWithIconvOnEveryByte) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        if (b != 0x98) {
            all.append(static_cast<char>(b));
        }
    }
    int exitCode = 0;
    const QString expected = QString::fromUtf8(Iconv(all, &exitCode));
    ASSERT_EQ(exitCode, 0) << "iconv is needed for this test";
    ASSERT_EQ(expected.size(), all.size());
    const QString decoded = FromCp1251(all);
    for (qsizetype i = 0; i < all.size(); ++i) {
        EXPECT_EQ(decoded[i], expected[i]) << "byte " << int(static_cast<unsigned char>(all[i]));
    }
    EXPECT_EQ(ToCp1251(expected), all);

    // 0x98 is the one byte without a character: iconv refuses it, here it reads as the C1
    // control U+0098, as Windows reads it.
    Iconv(QByteArray(1, '\x98'), &exitCode);
    EXPECT_NE(exitCode, 0);
    EXPECT_EQ(FromCp1251(QByteArray(1, '\x98')), QString(QChar(0x0098)));
}

// A text the instrument sent is written back unchanged: every byte reads as a character of its
// own that writes back as that byte, 0x98 included.
TEST(Cp1251Test, EveryByteReadsAsItsOwnCharacterAndWritesBackAsItself) {
    QSet<QChar> seen;
    for (int b = 0; b < 256; ++b) {
        const QByteArray byte(1, static_cast<char>(b));
        const QString text = FromCp1251(byte);
        ASSERT_EQ(text.size(), 1) << "byte " << b;
        EXPECT_FALSE(seen.contains(text[0])) << "byte " << b << " shares its character";
        seen.insert(text[0]);
        EXPECT_EQ(ToCp1251(text), byte) << "byte " << b;
    }
}

TEST(Cp1251Test, TextsBothWays) {
    const QByteArray bytes(
        "\xCF\xF0\xE8\xE1\xEE\xF0 \xB9"
        "1 \xA8\xB8");
    EXPECT_EQ(FromCp1251(bytes), QStringLiteral("Прибор №1 Ёё"));
    EXPECT_EQ(ToCp1251(QStringLiteral("Прибор №1 Ёё")), bytes);
    EXPECT_EQ(FromCp1251(QByteArray("a\0b", 3)), QString(QStringLiteral("a")) + QChar(0) + "b");
}

TEST(Cp1251Test, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    // Latin-1 letters that cp1251 lacks, CJK, an emoji (a surrogate pair: one '?').
    EXPECT_EQ(ToCp1251(QStringLiteral("äé中😀°C")), QByteArray("????\xB0"
                                                              "C"));
    EXPECT_EQ(ToCp1251(QStringLiteral("😀")).size(), 1);
    EXPECT_EQ(ToCp1251(QString()), QByteArray());
}

}  // namespace

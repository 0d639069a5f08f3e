// The settings file's text on its own, from tables of texts: what a key reads, and what a text
// becomes when a key is written.
#include "platform/initext.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

// One row: the text given to TIniText, the section and key asked for, and the value Value must
// give.
struct ReadCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    // std::nullopt means the key is not found, which is not the same as an empty value: EmptyValue
    // expects "".
    std::optional<const char*> value;
};

// Found by gtest through argument-dependent lookup; only the row's name is printed, so failure
// messages do not dump the raw text.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class IniTextReads : public testing::TestWithParam<ReadCase> {};

TEST_P(IniTextReads, TheValueWindowsWouldFind) {
    const ReadCase& c = GetParam();
    const std::optional<QString> value = TIniText(c.text).Value(c.section, c.key);
    // Presence is compared first and stops the test on a mismatch, so *c.value is dereferenced
    // only when both sides hold a value.
    ASSERT_EQ(value.has_value(), c.value.has_value()) << c.text;
    if (value) {
        EXPECT_EQ(value->toStdString(), std::string(*c.value));
    }
}

// Traced examples: [A] and [a] both match "a" regardless of case, and the first k under the first
// of them wins, giving 1 rather than 2 or 4. One pair of matching quotes is stripped, so ""6""
// gives "6" with its quotes; a pair that does not match, or a lone quote, stays. A header missing
// its closing bracket still opens COMP.
INSTANTIATE_TEST_SUITE_P(
    Texts, IniTextReads,
    testing::Values(
        ReadCase{"Plain", "[COMP]\nPortNumber=5\n", "COMP", "PortNumber", "5"},
        ReadCase{"NamesInAnyCase", "[comp]\nportnumber=5\n", "Comp", "PORTNUMBER", "5"},
        ReadCase{"SpacesAroundNamesAndValue", " [ COMP ] \n  Speed = 7  \n", "COMP", "Speed", "7"},
        ReadCase{"WindowsLineEndings", "[DEVS]\r\nDeviceNumber=3\r\n", "DEVS", "DeviceNumber", "3"},
        ReadCase{"NoNewlineAtTheEnd", "[DEVS]\nDeviceNumber=3", "DEVS", "DeviceNumber", "3"},
        ReadCase{"EmptyValue", "[COMP]\nTimeOut=\n", "COMP", "TimeOut", ""},
        ReadCase{"MatchingDoubleQuotes", "[COMP]\nPortNumber=\"2\"\n", "COMP", "PortNumber", "2"},
        ReadCase{"MatchingSingleQuotes", "[COMP]\nPortNumber= '2' \n", "COMP", "PortNumber", "2"},
        ReadCase{"QuotesThatDoNotMatch", "[COMP]\nPortNumber=\"2'\n", "COMP", "PortNumber", "\"2'"},
        ReadCase{"ALoneQuote", "[COMP]\nPortNumber=\"\n", "COMP", "PortNumber", "\""},
        ReadCase{"OnePairOnly", "[COMP]\nPortNumber=\"\"6\"\"\n", "COMP", "PortNumber", "\"6\""},
        ReadCase{"FirstKeyOfTheFirstSection", "[A]\nk=1\nk=2\n[B]\nk=3\n[a]\nk=4\n", "a", "K", "1"},
        ReadCase{"KeyInAnotherSection", "[COMP]\nPortNumber=1\n[DEVS]\nDeviceNumber=2\n", "COMP",
                 "DeviceNumber", std::nullopt},
        ReadCase{"KeyBeforeAnySection", "PortNumber=1\n[COMP]\n", "COMP", "PortNumber",
                 std::nullopt},
        ReadCase{"CommentedOut", "[COMP]\n; PortNumber=1\n", "COMP", "PortNumber", std::nullopt},
        ReadCase{"LineWithoutEquals", "[COMP]\nPortNumber\n", "COMP", "PortNumber", std::nullopt},
        ReadCase{"HeaderWithoutItsBracket", "[COMP\nPortNumber=4\n", "COMP", "PortNumber", "4"},
        ReadCase{"Cp1251Value", "[Other]\nName=\xcf\xf0\xe8\xe1\xee\xf0\n", "Other", "Name",
                 "Прибор"},
        ReadCase{"NoSection", "", "COMP", "PortNumber", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// One row: the text before, the key set with its value, and the whole text expected after.
struct WriteCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class IniTextWrites : public testing::TestWithParam<WriteCase> {};

TEST_P(IniTextWrites, ChangeOnlyTheKeysLine) {
    const WriteCase& c = GetParam();
    TIniText text(c.before);
    // Text() must then equal after exactly, so any line besides the key's that moves or changes
    // fails the row.
    text.SetValue(c.section, c.key, c.value);
    EXPECT_EQ(text.Text().toStdString(), std::string(c.after));
}

// Traced examples: "  portnumber = 7" becomes "  portnumber =2", keeping the name's spelling and
// spacing and replacing only what follows '='. A new key goes right after the section's last key,
// before its blank line. A new section uses the first line's line ending. A replaced last line
// keeps lacking a newline, but a key added after such a line gets one for both lines.
INSTANTIATE_TEST_SUITE_P(
    Texts, IniTextWrites,
    testing::Values(WriteCase{"IntoNothing", "", "COMP", "PortNumber", "1",
                              "[COMP]\nPortNumber=1\n"},
                    WriteCase{"ReplacesTheValueKeepingTheName", "[COMP]\n  portnumber = 7\n",
                              "COMP", "PortNumber", "2", "[COMP]\n  portnumber =2\n"},
                    WriteCase{"FirstKeyOfTheFirstSection", "[A]\nk=1\nk=2\n[a]\nk=4\n", "a", "K",
                              "9", "[A]\nk=9\nk=2\n[a]\nk=4\n"},
                    WriteCase{"NewKeyBehindTheSectionsLastLine", "[COMP]\nA=1\n\n[DEVS]\nB=2\n",
                              "COMP", "C", "0", "[COMP]\nA=1\nC=0\n\n[DEVS]\nB=2\n"},
                    WriteCase{"NewKeyInAnEmptySection", "[COMP]\n[DEVS]\n", "COMP", "C", "0",
                              "[COMP]\nC=0\n[DEVS]\n"},
                    WriteCase{"NewSectionAtTheEnd", "; comment\n", "DEVS", "DeviceNumber", "255",
                              "; comment\n[DEVS]\nDeviceNumber=255\n"},
                    WriteCase{"WindowsLineEndingsFollowTheFirstLine", "[COMP]\r\nA=1", "DEVS", "B",
                              "2", "[COMP]\r\nA=1\r\n[DEVS]\r\nB=2\r\n"},
                    WriteCase{"TheLastLineKeepsHavingNoNewline", "[COMP]\nA=1", "COMP", "A", "22",
                              "[COMP]\nA=22"},
                    WriteCase{"AKeyAddedBehindALastLineWithoutNewline", "[COMP]\nA=1", "COMP", "B",
                              "2", "[COMP]\nA=1\nB=2\n"},
                    WriteCase{"Cp1251Names", "", "Прибор", "Имя", "1",
                              "[\xcf\xf0\xe8\xe1\xee\xf0]\n\xc8\xec\xff=1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The register map and the four encodings, from tables; then the shared request road of the
// window (selection, buffer, request, error label) against the simulated instrument.
#include <gtest/gtest.h>

#include <QLabel>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <vector>

#include "platform/colours.h"
#include "platform/edit.h"
#include "support/window_fixture.h"
#include "window/registers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One register-map entry: a parameter code, its first register and its length in bytes. The length
// is twice the register count, since each register is one 16-bit word.
struct ExpectedSpan {
    int code;
    std::uint16_t start;
    int bytes;
};

// The instrument's documented register map, code by code.
constexpr ExpectedSpan kMap[] = {
    {pcValue, 0x0000, 4},
    {pcValueText, 0x0007, 6},
    {pcReg2, 0x0002, 4},
    {pcClbrSource, 0x0004, 2},
    {pcSelfDiag, 0x0005, 2},
    {pcEepromErrors, 0x0006, 2},
    {pcProgVer, 0x0100, 20},
    {pcNetAddr, 0x0800, 2},
    {pcPortSpeed, 0x0801, 2},
    {pcPortStopBit, 0x0802, 2},
    {pcPortParity, 0x0803, 2},
    {pcClbrBottom, 0x0900, 2},
    {pcClbrTop, 0x0901, 2},
    {pcDeadSpace, 0x0A00, 4},
    {pcRangeSet, 0x0A02, 4},
    {pcBottomRange, 0x0A04, 4},
    {pcTopRange, 0x0A06, 4},
    {pcRElSignalBottomRange, 0x0A08, 4},
    {pcRElSignalTopRange, 0x0A0A, 4},
    {pcDecimalPointPos, 0x0A0C, 2},
    {pcBrightness, 0x0A0D, 2},
    {pcUnit, 0x0A0E, 6},
    {pcScaleType, 0x0A11, 2},
    {pcBlink, 0x0A12, 2},
    {pcDevName, 0x0B00, 20},
};

// RegisterSpan must give every listed code exactly the start and length in the table.
TEST(RegisterMap, EveryCodeHasItsDocumentedSpan) {
    for (const ExpectedSpan& e : kMap) {
        SCOPED_TRACE(e.code);
        const TRegisterSpan span = RegisterSpan(e.code);
        EXPECT_EQ(span.start, e.start);
        EXPECT_EQ(span.bytes, e.bytes);
    }
}

// Every code from 0 to ParamCodeCount - 1 must span 2, 4, 6 or 20 bytes. Together their registers
// must equal the six block ranges exactly. A multiset is used so a register covered twice shows as
// an extra count, and a gap as a missing one; for example, pcReg2 covers 0x0002–0x0003 and
// pcValueText covers 0x0007–0x0009.
TEST(RegisterMap, CodesTileTheInstrumentBlocksWithoutGapOrOverlap) {
    std::multiset<int> covered;
    for (int code = 0; code < ParamCodeCount; ++code) {
        const TRegisterSpan span = RegisterSpan(code);
        ASSERT_TRUE(span.bytes == 2 || span.bytes == 4 || span.bytes == 6 || span.bytes == 20)
            << code;
        for (int r = 0; r < span.bytes / 2; ++r)
            covered.insert(span.start + r);
    }
    std::multiset<int> blocks;
    const std::pair<int, int> ranges[] = {{0x0000, 0x0009}, {0x0100, 0x0109}, {0x0800, 0x0803},
                                          {0x0900, 0x0901}, {0x0A00, 0x0A12}, {0x0B00, 0x0B09}};
    for (auto [first, last] : ranges)
        for (int r = first; r <= last; ++r)
            blocks.insert(r);
    EXPECT_EQ(covered, blocks);
}

// A zero byte length marks a code that has no span.
TEST(RegisterMap, CodesOutsideTheTableHaveNoSpan) {
    for (int code : {-1, 25, 1000}) {
        const TRegisterSpan span = RegisterSpan(code);
        EXPECT_EQ(span.bytes, 0) << code;
    }
}

// A buffer whose bytes start as given, the rest zero.
TValueBuffer BufferOf(const Bytes& head) {
    // The buffer is value-initialised, so every byte past head is zero.
    TValueBuffer buffer{};
    for (std::size_t i = 0; i < head.size(); ++i)
        SetByteAt(buffer, i, head[i]);
    return buffer;
}
// Bytes are read through ByteAt, so they follow its low-byte-first rule, not the host's memory
// order.
Bytes Head(const TValueBuffer& buffer, std::size_t n) {
    Bytes bytes;
    for (std::size_t i = 0; i < n; ++i)
        bytes.push_back(ByteAt(buffer, i));
    return bytes;
}

// Byte 2i is the low byte of word i and byte 2i+1 its high byte, whatever the host's order.
TEST(ValueBuffer, BytesAreTheWordsLowByteFirst) {
    // Word 0x4241 gives bytes 41 and 42. SetByteAt at 1 replaces word 0's high byte (0x5A41), and
    // at 2 replaces word 1's low byte (0x00C0).
    TValueBuffer buffer{};
    buffer[0] = 0x4241;
    buffer[1] = 0x0043;
    buffer[ValueBufferWords - 1] = 0x7A79;
    EXPECT_EQ(Head(buffer, 4), (Bytes{0x41, 0x42, 0x43, 0x00}));
    EXPECT_EQ(ByteAt(buffer, ValueBufferSize - 2), 0x79);
    EXPECT_EQ(ByteAt(buffer, ValueBufferSize - 1), 0x7A);

    SetByteAt(buffer, 1, 0x5A);
    SetByteAt(buffer, 2, 0xC0);
    EXPECT_EQ(buffer[0], 0x5A41);
    EXPECT_EQ(buffer[1], 0x00C0);
}

// Bytes before the first zero are zeroed; that zero and everything after it stay. A leading zero
// changes nothing. Four non-zero bytes are cleared up to the zero that BufferOf left at byte 4.
TEST(ClearLeadingText, ClearsOnlyUpToTheFirstZeroByte) {
    struct Case {
        Bytes before;
        Bytes after;
    } cases[] = {
        {{0x41, 0x42, 0x00, 0x43}, {0x00, 0x00, 0x00, 0x43}},
        {{0x00, 0x00, 0xC0, 0x3F}, {0x00, 0x00, 0xC0, 0x3F}},
        {{0x01, 0x00, 0x02, 0x00}, {0x00, 0x00, 0x02, 0x00}},
        {{0x31, 0x32, 0x33, 0x34}, {0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        TValueBuffer buffer = BufferOf(c.before);
        ClearLeadingText(buffer);
        EXPECT_EQ(Head(buffer, c.before.size()), c.after);
    }
    // A buffer without a zero byte is cleared to its end, and no further.
    TValueBuffer full;
    // This buffer has no zero byte at all, so every byte is cleared and the result equals an empty
    // buffer.
    full.fill(0x7777);
    ClearLeadingText(full);
    EXPECT_EQ(full, TValueBuffer{});
}

// PutU16 writes word 0 only; bytes CC and DD in word 1 stay.
TEST(Encodings, U16IsWordZero) {
    TValueBuffer buffer = BufferOf({0xAA, 0xBB, 0xCC, 0xDD});
    PutU16(buffer, 0x1234);
    EXPECT_EQ(buffer[0], 0x1234);
    EXPECT_EQ(Head(buffer, 4), (Bytes{0x34, 0x12, 0xCC, 0xDD}));
    EXPECT_EQ(GetU16(buffer), 0x1234);
}

// The IEEE 754 pattern of 1.5f is 0x3FC00000. Its low half 0x0000 goes to word 0 and its high half
// 0x3FC0 to word 1. The loop round-trips negative, zero and very small values.
TEST(Encodings, F32CarriesTheLowHalfOfItsPatternInTheFirstRegister) {
    TValueBuffer buffer{};
    PutF32(buffer, 1.5f);
    EXPECT_EQ(buffer[0], 0x0000);
    EXPECT_EQ(buffer[1], 0x3FC0);
    EXPECT_EQ(Head(buffer, 4), (Bytes{0x00, 0x00, 0xC0, 0x3F}));

    for (float value : {1.5f, -0.1f, 9999.0f, 0.0f, -1e-30f}) {
        PutF32(buffer, value);
        EXPECT_EQ(GetF32(buffer), value);
    }
    // The words are set by hand to show GetF32 reads the same order PutF32 writes.
    buffer[0] = 0x0000;
    buffer[1] = 0x3FC0;
    EXPECT_EQ(GetF32(buffer), 1.5f);
}

// Reading stops at the first zero or at the given byte count, whichever comes first: "AB" stops at
// its zero despite 20, eight digits are cut to six, a leading zero gives empty text, and a count
// of 0 gives empty text.
TEST(Encodings, TextIsReadUpToItsFirstZeroAndNeverBeyondItsBytes) {
    struct Case {
        Bytes buffer;
        int bytes;
        QByteArray shown;
    } cases[] = {
        {{'A', 'B', 0, 0, 'X', 'Y'}, 20, "AB"},
        {{'1', '2', '3', '4', '5', '6', '7', '8'}, 6, "123456"},
        {{0, 'A', 'B'}, 6, ""},
        {{'W', 'X', 'Y', 'Z'}, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetText(BufferOf(c.buffer), c.bytes), c.shown);
    // A text that fills the whole buffer ends with it.
    EXPECT_EQ(GetText(BufferOf(Bytes(ValueBufferSize, 'f')), 1000),
              QByteArray(ValueBufferSize, 'f'));
}

// The worked buffer: 1.5 just read, then a two-character text written as a 6-byte parameter.
TEST(Encodings, TextWriteCopiesTheTextWithItsZeroAndLeavesTheRest) {
    // 1.5 leaves bytes 00 00 C0 3F. Because byte 0 is zero, ClearLeadingText changes nothing; "AB"
    // and its zero then cover bytes 0 to 2, and the 3F in byte 3 survives into word 1.
    TValueBuffer buffer = BufferOf({0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00});
    ClearLeadingText(buffer);
    EXPECT_EQ(Head(buffer, 6), (Bytes{0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00}));
    PutText(buffer, "AB");
    EXPECT_EQ(Head(buffer, 6), (Bytes{0x41, 0x42, 0x00, 0x3F, 0x00, 0x00}));
    // The registers that go out: 4241, 3F00, 0000.
    EXPECT_EQ(buffer[0], 0x4241);
    EXPECT_EQ(buffer[1], 0x3F00);
    EXPECT_EQ(buffer[2], 0x0000);
}

// 250 characters are more than the buffer holds, so PutText keeps ValueBufferSize - 1 of them and
// puts the zero in the last byte.
TEST(Encodings, TextTooLongForTheBufferIsCutSoItsZeroStillFits) {
    TValueBuffer buffer;
    buffer.fill(0x5555);
    PutText(buffer, QByteArray(250, 'n'));
    EXPECT_EQ(GetText(buffer, ValueBufferSize), QByteArray(ValueBufferSize - 1, 'n'));
    EXPECT_EQ(ByteAt(buffer, ValueBufferSize - 1), 0);

    // A text that just fits keeps every character.
    PutText(buffer, QByteArray(ValueBufferSize - 1, 'f'));
    EXPECT_EQ(GetText(buffer, ValueBufferSize), QByteArray(ValueBufferSize - 1, 'f'));
}

// 0x8005 sets bits 0, 2 and 15. Bit numbers outside 0 to 15 read as false.
TEST(Encodings, FlagsAreBitsOfWordZero) {
    TValueBuffer buffer{};
    PutU16(buffer, 0x8005);
    const bool expected[16] = {true,  false, true,  false, false, false, false, false,
                               false, false, false, false, false, false, false, true};
    for (int bit = 0; bit < 16; ++bit)
        EXPECT_EQ(GetFlag(buffer, bit), expected[bit]) << bit;
    EXPECT_FALSE(GetFlag(buffer, 16));
    EXPECT_FALSE(GetFlag(buffer, -1));
}

// Only codes -1, -2, -5, -6, -7 and -100 have a text. Every other code, including success 0, maps
// to an empty string.
TEST(ErrorText, KnownCodesHaveTheirTextsAndEveryOtherCodeNone) {
    const std::pair<int, const char*> cases[] = {
        {-1, "Ошибка! Соединение не установлено!"},
        {-2, "Ошибка записи в ПОРТ"},
        {-5, "Ошибка! Сообщение принято не полностью!"},
        {-6, "Ошибка! Нет овета!"},
        {-7, "Ошибка! Неверная контрольная сумма!"},
        {-100, "Ошибка! Неправильные параметры!"},
        {-3, ""},
        {-4, ""},
        {-8, ""},
        {0, ""},
        {1, ""},
        {-99, ""},
    };
    for (auto [code, text] : cases)
        EXPECT_EQ(TfrmMain::ErrorText(code), QString::fromUtf8(text)) << code;
}

// The window's own selection and request road, on a running line.
class RequestRoad : public WindowFixture {
protected:
    // Leaves the buffer starting with the given bytes, as a read of the unit puts them there.
    void ReadIntoTheBuffer(const std::string& bytes) {
        // The unit parameter takes three registers, six bytes. The read leaves the selection at
        // 0x0A0E with 6 bytes, and the frames are cleared so later checks see only the test's own
        // requests.
        instrument.SetText(0x0A0E, bytes, 3);
        ASSERT_EQ(form->RequestRead(pcUnit), 0);
        instrument.ClearFrames();
    }
    Bytes BufferHead(std::size_t n) const { return Head(form->GetValueBuffer(), n); }
};

// Selecting the dead zone moves the selection to 0x0A00, 4 bytes, and clears "AB" up to its zero,
// leaving the zero and 'C'.
TEST_F(RequestRoad, ACodeOutsideTheTableKeepsTheSelectionButStillClears) {
    Start();
    ReadIntoTheBuffer(std::string("AB\0C", 4));
    form->SelectRegister(pcDeadSpace);
    EXPECT_EQ(form->GetRegAddress(), 0x0A00);
    EXPECT_EQ(form->GetRegBytes(), 4);
    EXPECT_EQ(BufferHead(4), (Bytes{0x00, 0x00, 0x00, 0x43}));
    // The read of the unit leaves its own selection; a code outside the table keeps it.
    for (int code : {25, -1}) {
        ReadIntoTheBuffer(std::string("XY\0C", 4));
        // Codes 25 and -1 have no span, so the unit's selection stays, but the leading text is
        // still cleared.
        form->SelectRegister(code);
        EXPECT_EQ(form->GetRegAddress(), 0x0A0E) << code;
        EXPECT_EQ(form->GetRegBytes(), 6) << code;
        EXPECT_EQ(BufferHead(4), (Bytes{0x00, 0x00, 0x00, 0x43})) << code;
    }
}

TEST_F(RequestRoad, AFloatGoesOutLowHalfFirstAndComesBackTheSame) {
    Start();
    // 1.5 read from the real signal's bottom stands in the buffer; the selection of the dead zone
    // clears nothing before its first zero byte, so the write sends it on.
    instrument.SetFloat(0x0A08, 1.5f);
    // The read leaves 1.5 in the buffer with its low word first, so byte 0 is zero.
    ASSERT_EQ(form->RequestRead(pcRElSignalBottomRange), 0);
    instrument.ClearFrames();
    form->SelectRegister(pcDeadSpace);
    EXPECT_EQ(form->RequestWrite(), 0);
    EXPECT_EQ(Frames(), std::vector<std::string>{"01 10 0A 00 00 02 04 00 00 3F C0 9C AF"});
    EXPECT_EQ(instrument.Float(0x0A00), 1.5f);

    // A negative float read back from another register must come out unchanged.
    instrument.SetFloat(0x0A04, -12.25f);
    EXPECT_EQ(form->RequestRead(pcBottomRange), 0);
    EXPECT_EQ(GetF32(form->GetValueBuffer()), -12.25f);
}

TEST_F(RequestRoad, ATextWriteCarriesWhatLiesBehindItsZero) {
    Start();
    instrument.SetFloat(0x0A00, 1.5f);
    ASSERT_EQ(form->RequestRead(pcDeadSpace), 0);
    ASSERT_EQ(BufferHead(4), (Bytes{0x00, 0x00, 0xC0, 0x3F}));

    // The name's selection clears nothing before the first zero byte; the name and its zero go
    // in front of what the float left.
    Child<TEdit>("edtInformationDevName")->SetText(QStringLiteral("AB"));
    instrument.ClearFrames();
    // The name is a 20-byte parameter, so the frame carries the text, its zero, the float's
    // surviving byte and the zeros behind them.
    form->WriteDevName();
    EXPECT_EQ(BufferHead(6), (Bytes{0x41, 0x42, 0x00, 0x3F, 0x00, 0x00}));
    EXPECT_EQ(Frames(), std::vector<std::string>{"01 10 0B 00 00 0A 14 42 41 3F 00 00 00 00 00 00 "
                                                 "00 00 00 00 00 00 00 00 00 00 00 46 F9"});
}

// Six characters fill all three registers with no zero; GetText is bounded by the 6 bytes of the
// selection, so all six are shown.
TEST_F(RequestRoad, ATextReadOfSixFullBytesShowsAllSix) {
    Start();
    instrument.SetText(0x0007, "-12.34", 3);
    ASSERT_EQ(form->RequestRead(pcValueText), 0);
    EXPECT_EQ(Frames(), std::vector<std::string>{"01 03 00 07 00 03 B4 0A"});
    EXPECT_EQ(GetText(form->GetValueBuffer(), form->GetRegBytes()), QByteArray("-12.34"));
}

// Device number 0x0102 addresses the request as 2, its low byte; the instrument set to address 2
// answers, so the read returns 0.
TEST_F(RequestRoad, RequestsGoToTheLowByteOfTheDeviceNumber) {
    Start();
    instrument.SetAddress(2);
    form->SetDeviceNumber(0x0102);
    EXPECT_EQ(form->RequestRead(pcDeadSpace), 0);
    EXPECT_EQ(Frames(), std::vector<std::string>{"02 03 0A 00 00 02 C7 E0"});
}

// ReportResult colours only the control it is given and sets the label from ErrorText. Code -3 has
// no text, so it empties the label; a null control changes only the label; 0 restores the given
// control and leaves the other one red.
TEST_F(RequestRoad, TheOutcomeMarksOnlyItsControlAndSetsTheLabel) {
    Start();
    QWidget* failed = Child<TEdit>("edtInformationProgVer");
    QWidget* other = Child<TEdit>("edtInformationDevName");

    instrument.MisbehaveNext(Misbehave(sim::Misbehaviour::Kind::FlipCrcBit));
    const TLinkResult bad = form->RequestRead(pcProgVer);
    EXPECT_EQ(bad, ecBadCrc);
    form->ReportResult(bad, failed);
    EXPECT_EQ(FontColor(failed), clRed());
    auto* lblErrors = Child<QLabel>("lblErrors");
    EXPECT_EQ(lblErrors->text(), QStringLiteral("Ошибка! Неверная контрольная сумма!"));

    // A failure without a text still marks, and empties the label.
    form->ReportResult(-3, other);
    EXPECT_EQ(FontColor(other), clRed());
    EXPECT_EQ(lblErrors->text(), QString());

    form->ReportResult(ecNoAnswer, nullptr);
    EXPECT_EQ(lblErrors->text(), QStringLiteral("Ошибка! Нет овета!"));
    form->ReportResult(0, other);
    EXPECT_EQ(FontColor(other), clWindowText());
    EXPECT_EQ(FontColor(failed), clRed());
    EXPECT_EQ(lblErrors->text(), QString());
}

// Without Start, reads and writes return ecNotConnected. Stop clears LinkConnected, and no frame
// is sent at any point.
TEST_F(RequestRoad, WithoutALineNothingIsSent) {
    CreateForm();
    EXPECT_FALSE(form->LinkConnected());
    EXPECT_EQ(form->RequestRead(pcDeadSpace), ecNotConnected);
    EXPECT_EQ(form->RequestWrite(), ecNotConnected);
    Start();
    EXPECT_TRUE(form->LinkConnected());
    Stop();
    EXPECT_FALSE(form->LinkConnected());
    EXPECT_EQ(instrument.FrameCount(), 0u);
}

}  // namespace

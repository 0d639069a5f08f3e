// Building requests and judging replies as pure code, from hex frames: no port, no thread.
// The expected frames were computed apart from the link (CRC-16/MODBUS by hand, and the
// instrument's worked frames).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "link/frames.h"
#include "support/simulated_instrument.h"

namespace {

// Every fresh frame is filled with this byte; any byte still holding it was not written by the
// code under test.
constexpr std::uint8_t Unwritten = 0xEE;
constexpr auto ByName = [](const auto& info) { return std::string(info.param.name); };
// The same marker for word destinations of a judged reply.
constexpr std::uint16_t Untouched = 0xEEEE;

// Only the first length bytes are rendered; the rest of the fixed-size frame is ignored.
std::string Hex(const rtu::Frame& frame, std::size_t length) {
    return sim::SimulatedInstrument::Hex(sim::Bytes(frame.begin(), frame.begin() + length));
}

// A frame with the hex bytes at its start, the rest as stale as a reused buffer is.
rtu::Frame FrameOf(const std::string& hex) {
    // The fill comes before the copy, so bytes past the hex stay stale, and FrameOf("") gives an
    // all-stale frame in which NothingWritten detects any write by a refused build.
    rtu::Frame frame;
    frame.fill(Unwritten);
    const sim::Bytes bytes = sim::SimulatedInstrument::FromHex(hex);
    std::copy(bytes.begin(), bytes.end(), frame.begin());
    return frame;
}

bool NothingWritten(const rtu::Frame& frame) {
    return std::all_of(frame.begin(), frame.end(), [](std::uint8_t b) { return b == Unwritten; });
}

// A built request: byte for byte the expected frame and nothing behind it, or, where no frame is
// expected, length 0 and nothing written.
void ExpectBuilt(const rtu::Frame& request, std::size_t length, const char* frame) {
    // A null expected frame means the builder must refuse: it returns length 0 and leaves every
    // byte untouched, not even a partial header.
    if (frame == nullptr) {
        EXPECT_EQ(length, 0u);
        EXPECT_TRUE(NothingWritten(request));
        return;
    }
    EXPECT_EQ(Hex(request, length), frame);
    // The byte right behind the frame must still be stale, showing the builder wrote no more than
    // it reported; the check is skipped when the frame fills the buffer, where request[length]
    // would be out of range.
    if (length < rtu::FrameSize) {
        EXPECT_EQ(request[length], Unwritten);
    }
}

struct ReadRequestCase {
    const char* name;
    std::uint8_t slave;
    std::uint8_t function;
    std::uint16_t start;
    std::uint16_t count;
    const char* frame;  // nullptr: refused, nothing built
};

// Counts decide refusal: 47 registers make a reply of 3 + 94 + 2 = 99 bytes, 48 would make 101,
// more than a frame holds, and 0 and 0xFFFF are refused as well; the function byte is copied as
// given, even 4.
const ReadRequestCase ReadRequests[] = {
    {"DeadZone", 1, 3, 0x0A00, 2, "01 03 0A 00 00 02 C7 D3"},
    {"DeviceName", 1, 3, 0x0B00, 10, "01 03 0B 00 00 0A C7 E9"},
    {"ReadingText", 1, 3, 0x0007, 3, "01 03 00 07 00 03 B4 0A"},
    {"AddressZero", 0, 3, 0x0A00, 2, "00 03 0A 00 00 02 C6 02"},
    {"HighByteFirst", 0xFF, 3, 0x1234, 47, "FF 03 12 34 00 2F 55 7E"},
    {"LastRegister", 1, 3, 0xFFFF, 1, "01 03 FF FF 00 01 84 2E"},
    {"FunctionByteAsGiven", 1, 4, 0x0007, 3, "01 04 00 07 00 03 01 CA"},
    {"NoRegisters", 1, 3, 0x0A00, 0, nullptr},
    {"MoreThanAReplyHolds", 1, 3, 0x0A00, 48, nullptr},
    {"LargestCount", 1, 3, 0x0A00, 0xFFFF, nullptr},
};

class ReadRequest : public ::testing::TestWithParam<ReadRequestCase> {};

TEST_P(ReadRequest, IsBuiltByteForByteOrRefused) {
    const ReadRequestCase& c = GetParam();
    rtu::Frame request = FrameOf("");
    const std::size_t length =
        rtu::BuildReadRequest(request, c.slave, c.function, c.start, c.count);
    ExpectBuilt(request, length, c.frame);
}

INSTANTIATE_TEST_SUITE_P(Frames, ReadRequest, ::testing::ValuesIn(ReadRequests), ByName);

struct WriteRequestCase {
    const char* name;
    std::uint8_t slave;
    std::uint16_t start;
    // The count is signed, so negative values reach the builder and must be refused like counts
    // that are too large.
    std::int16_t count;
    std::vector<std::uint16_t> words;
    const char* frame;  // nullptr: refused, nothing built
};

// 45 words whose two bytes differ, so that their order on the line shows.
std::vector<std::uint16_t> FortyFiveWords() {
    // Word i is 0x0100*(i+1) + 0x80 + i, so word 0 is 0x0180 and word 1 is 0x0281; each high byte
    // precedes its low byte on the line.
    std::vector<std::uint16_t> words(45);
    for (int i = 0; i < 45; ++i)
        words[i] = static_cast<std::uint16_t>(0x0100 * (i + 1) + 0x80 + i);
    return words;
}

// 45 words take 7 header bytes + 90 data + 2 CRC = 99 bytes, and 46 would need 101, so that case
// is refused; a zero count still builds a frame with a zero byte count.
const WriteRequestCase WriteRequests[] = {
    {"DeadZone", 1, 0x0A00, 2, {0x0000, 0x3FC0}, "01 10 0A 00 00 02 04 00 00 3F C0 9C AF"},
    {"NetworkAddress", 1, 0x0800, 1, {5}, "01 10 08 00 00 01 02 00 05 EF 93"},
    {"HighByteFirst", 1, 0x0100, 2, {0x1234, 0xABCD}, "01 10 01 00 00 02 04 12 34 AB CD 04 2C"},
    {"NoRegisters", 1, 0x0A00, 0, {}, "01 10 0A 00 00 00 00 91 51"},
    {"AsManyAsTheFrameHolds", 0x11, 0xABCD, 45, FortyFiveWords(),
     "11 10 AB CD 00 2D 5A 01 80 02 81 03 82 04 83 05 84 06 85 07 86 08 87 09 "
     "88 0A 89 0B 8A 0C 8B 0D 8C 0E 8D 0F 8E 10 8F 11 90 12 91 13 92 14 93 15 "
     "94 16 95 17 96 18 97 19 98 1A 99 1B 9A 1C 9B 1D 9C 1E 9D 1F 9E 20 9F 21 "
     "A0 22 A1 23 A2 24 A3 25 A4 26 A5 27 A6 28 A7 29 A8 2A A9 2B AA 2C AB 2D "
     "AC 1D F9"},
    {"MoreThanTheFrameHolds", 1, 0x0A00, 46, std::vector<std::uint16_t>(46, 0x1234), nullptr},
    {"NegativeCount", 1, 0x0A00, -1, {0x1234}, nullptr},
    {"MostNegativeCount", 1, 0x0A00, -32768, {0x1234}, nullptr},
};

class WriteRequest : public ::testing::TestWithParam<WriteRequestCase> {};

TEST_P(WriteRequest, IsBuiltByteForByteOrRefused) {
    const WriteRequestCase& c = GetParam();
    rtu::Frame request = FrameOf("");
    // Function 16 is passed explicitly; the builder puts it in the second byte, as the expected
    // frames show.
    const std::size_t length =
        rtu::BuildWriteRequest(request, c.slave, 16, c.start, c.count, c.words.data());
    ExpectBuilt(request, length, c.frame);
}

INSTANTIATE_TEST_SUITE_P(Frames, WriteRequest, ::testing::ValuesIn(WriteRequests), ByName);

struct HeadCase {
    const char* name;
    const char* head;
    std::size_t rest;
    // rest is the number of bytes still to read after the head, and whole is false when the
    // announced reply does not fit, with rest cut to what does.
    bool whole;
};

// rest is the byte count plus 2 for the CRC: 0x04 gives 6 and 0x00 gives 2. 0x5F (95) gives 97;
// 0x60 (96) would need 98 but is cut to 97 with whole false, as is 0xFF. After function 0x83 the
// byte 02 is still read as a byte count, giving 4.
const HeadCase Heads[] = {
    {"TwoRegisters", "01 03 04", 6, true},
    {"NoData", "01 03 00", 2, true},
    {"OddByteCount", "01 03 03", 5, true},
    {"ExceptionCodeTakenAsByteCount", "01 83 02", 4, true},
    {"JustFitsTheFrame", "01 03 5F", 97, true},
    {"OneBeyondTheFrame", "01 03 60", 97, false},
    {"LargestByteCount", "01 03 FF", 97, false},
};

class ReadReplyHead : public ::testing::TestWithParam<HeadCase> {};

TEST_P(ReadReplyHead, AnnouncesWhatFollowsWithinTheFrame) {
    const HeadCase& c = GetParam();
    const rtu::ReadReplyRest rest = rtu::JudgeReadReplyHead(FrameOf(c.head));
    EXPECT_EQ(rest.length, c.rest);
    EXPECT_EQ(rest.whole, c.whole);
    // Whatever the head, head plus rest must stay within the frame, so reading the rest never
    // overflows the buffer.
    EXPECT_LE(rtu::ReadReplyHeadLength + rest.length, rtu::FrameSize);
}

INSTANTIATE_TEST_SUITE_P(Frames, ReadReplyHead, ::testing::ValuesIn(Heads), ByName);

struct ReadReplyCase {
    const char* name;
    std::string reply;
    std::uint16_t count;
    TLinkResult result;
    // The four words the destination must hold after judging, untouched ones included.
    std::array<std::uint16_t, 4> words;  // the destination afterwards
};

constexpr std::array<std::uint16_t, 4> Kept = {Untouched, Untouched, Untouched, Untouched};

// A reply announcing 96 data bytes: behind its head the frame holds 97 of the 98 that follow.
std::string Overlong() {
    // Behind the head every byte is 0x11 and no CRC was computed, so the judge must return
    // ecBadCrc and store nothing.
    std::string hex = "01 03 60";
    for (int i = 0; i < 97; ++i)
        hex += " 11";
    return hex;
}

// Only the CRC decides, never the slave byte; the number of words stored is the smaller of count
// and byte count / 2, so 3 bytes with count 2 store one word and 6 bytes with count 2 store two,
// while any CRC failure leaves all four words untouched.
const ReadReplyCase ReadReplies[] = {
    {"DeadZoneOneAndAHalf",
     "01 03 04 00 00 3F C0 EB 93",
     2,
     0,
     {0x0000, 0x3FC0, Untouched, Untouched}},
    {"ReadingText", "01 03 06 32 31 34 33 36 35 71 2B", 3, 0, {0x3231, 0x3433, 0x3635, Untouched}},
    {"ByteCountTwoStoresOneWord",
     "01 03 02 00 03 F8 45",
     2,
     0,
     {0x0003, Untouched, Untouched, Untouched}},
    {"ByteCountZeroStoresNothing", "01 03 00 20 F0", 2, 0, Kept},
    {"OddByteCountStoresWholeWordsOnly",
     "01 03 03 11 11 22 99 C2",
     2,
     0,
     {0x1111, Untouched, Untouched, Untouched}},
    {"ByteCountAboveTheCountStoresNoMoreThanAsked",
     "01 03 06 11 11 22 22 33 33 20 A0",
     2,
     0,
     {0x1111, 0x2222, Untouched, Untouched}},
    {"OtherAddressIsNotTested",
     "07 03 04 00 00 3F C0 8D 93",
     2,
     0,
     {0x0000, 0x3FC0, Untouched, Untouched}},
    {"FlippedCrcBit", "01 03 04 00 00 3F C0 EB 92", 2, ecBadCrc, Kept},
    {"FlippedDataBit", "01 03 04 00 01 3F C0 EB 93", 2, ecBadCrc, Kept},
    {"FlippedByteCountBit", "01 03 05 00 00 3F C0 EB 93", 2, ecBadCrc, Kept},
    {"BeyondTheFrame", Overlong(), 2, ecBadCrc, Kept},
};

class ReadReply : public ::testing::TestWithParam<ReadReplyCase> {};

TEST_P(ReadReply, IsJudgedByItsCrcAndStoresOnlyWhatItCarries) {
    const ReadReplyCase& c = GetParam();
    // The array is prefilled with Untouched and compared whole, so a write beyond the count shows
    // as well.
    std::array<std::uint16_t, 4> words = Kept;
    EXPECT_EQ(rtu::JudgeReadReply(FrameOf(c.reply), c.count, words.data()), c.result);
    EXPECT_EQ(words, c.words);
}

INSTANTIATE_TEST_SUITE_P(Frames, ReadReply, ::testing::ValuesIn(ReadReplies), ByName);

struct WriteReplyCase {
    const char* name;
    const char* reply;
    TLinkResult result;
};

// Only the CRC is judged: the echo of a different request still passes, and a flipped echo bit
// fails only through the CRC.
const WriteReplyCase WriteReplies[] = {
    {"DeadZone", "01 10 0A 00 00 02 42 10", 0},
    {"EchoOfAnotherRequestIsNotCompared", "01 10 08 01 00 01 52 69", 0},
    {"FlippedCrcBit", "01 10 0A 00 00 02 42 11", ecBadCrc},
    {"FlippedEchoBit", "01 10 0A 00 00 03 42 10", ecBadCrc},
};

class WriteReply : public ::testing::TestWithParam<WriteReplyCase> {};

TEST_P(WriteReply, IsJudgedByItsCrc) {
    EXPECT_EQ(rtu::JudgeWriteReply(FrameOf(GetParam().reply)), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Frames, WriteReply, ::testing::ValuesIn(WriteReplies), ByName);

}  // namespace

// CRC-16 and the frames the link puts on the line, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "link_fixture.h"

namespace {

// Frames of this instrument as they stand on the line, each ending in its own CRC.
const char* const KnownFrames[] = {
    "01 03 0A 00 00 02 C7 D3",                 // read dead zone
    "01 03 04 00 00 3F C0 EB 93",              // its reply: 1.5
    "01 10 0A 00 00 02 04 00 00 3F C0 9C AF",  // write 1.5 into the dead zone
    "01 10 0A 00 00 02 42 10",                 // its reply
    "01 10 0A 00 00 02 04 00 00 40 00 BC CF",  // write 2.0 into the dead zone
    "01 03 0B 00 00 0A C7 E9",                 // read device name
    "01 03 00 07 00 03 B4 0A",                 // read reading text
    "01 03 06 32 31 34 33 36 35 71 2B",        // its reply "123456"
    "01 03 08 00 00 01 86 6A",                 // read network address
    "01 03 08 01 00 01 D7 AA",                 // read speed
    "01 03 08 02 00 01 27 AA",                 // read stop bits
    "01 03 08 03 00 01 76 6A",                 // read parity
    "01 10 08 00 00 01 02 00 05 EF 93",        // write network address 5
    "01 10 08 01 00 01 02 00 03 6E 40",        // write speed index 3
    "01 10 08 02 00 01 02 00 01 EF B2",        // write stop bits index 1
    "01 10 08 03 00 01 02 00 02 AE 62",        // write parity index 2
    "01 03 02 00 03 F8 45",                    // reply to the speed read
    "01 10 08 01 00 01 52 69",                 // reply to the speed write
    "01 03 00 04 00 01 C5 CB",                 // read calibration source
    "01 03 02 01 23 F8 0D",                    // its reply 0x0123
    "01 10 09 00 00 01 02 01 23 7F 19",        // store bottom calibration point
    "01 10 09 01 00 01 02 01 23 7E C8",        // store top calibration point
};

class KnownFrame : public ::testing::TestWithParam<const char*> {};

TEST_P(KnownFrame, AppendCrcRebuildsItAndCheckCrcAcceptsIt) {
    const sim::Bytes frame = sim::SimulatedInstrument::FromHex(GetParam());
    // At least four bytes are required: two or more of payload plus the two CRC bytes, so that
    // frame.end() - 2 stays inside the frame.
    ASSERT_GE(frame.size(), 4u);
    // Only the payload is copied; the resize adds two zeroed slots, so the CRC that then stands
    // there can only come from AppendCrc.
    std::vector<std::uint8_t> built(frame.begin(), frame.end() - 2);
    built.resize(frame.size());
    // AppendCrc takes the payload length without the CRC, writes the CRC behind it and returns 0;
    // the rebuilt hex must then equal the line frame exactly.
    EXPECT_EQ(CAdapter::AppendCrc(built.data(), static_cast<std::int16_t>(frame.size() - 2)), 0);
    EXPECT_EQ(sim::SimulatedInstrument::Hex(built), GetParam());
    // CheckCrc is given the whole frame, CRC included, and returns 0 when the frame is consistent.
    EXPECT_EQ(CAdapter::CheckCrc(frame.data(), static_cast<std::int8_t>(frame.size())), 0);
}

TEST_P(KnownFrame, CheckCrcRejectsEveryFlippedBit) {
    const sim::Bytes frame = sim::SimulatedInstrument::FromHex(GetParam());
    // Every bit is flipped, CRC bytes included, one at a time; a CRC-16 catches every single-bit
    // error, so each of the size*8 damaged copies must fail, e.g. 64 copies for an eight-byte
    // frame.
    for (std::size_t bit = 0; bit < frame.size() * 8; ++bit) {
        sim::Bytes damaged = frame;
        // bit / 8 picks the byte and bit % 8 the bit inside it: bit 9 flips mask 0x02 of byte 1.
        damaged[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        EXPECT_NE(CAdapter::CheckCrc(damaged.data(), static_cast<std::int8_t>(damaged.size())), 0)
            << "bit " << bit;
    }
}

INSTANTIATE_TEST_SUITE_P(Instrument, KnownFrame, ::testing::ValuesIn(KnownFrames));

TEST(Crc, StandardCheckValueAndByteSteps) {
    // CRC-16/MODBUS of "123456789" is 0x4B37.
    std::uint16_t crc = 0xFFFF;
    // UpdateCrc folds one byte into the running CRC, which starts at 0xFFFF; the digits are all
    // positive chars, so the char to byte conversion changes nothing.
    for (const char c : std::string("123456789"))
        crc = CAdapter::UpdateCrc(crc, c);
    EXPECT_EQ(crc, 0x4B37);
    // A single step from the initial value with a zero byte, and SwapBytes exchanging the two
    // halves of a word, e.g. 0x3FC0 becomes 0xC03F.
    EXPECT_EQ(CAdapter::UpdateCrc(0xFFFF, 0x00), 0x40BF);
    EXPECT_EQ(CAdapter::SwapBytes(0x3FC0), 0xC03F);
    EXPECT_EQ(CAdapter::SwapBytes(0x0001), 0x0100);
}

TEST(Crc, AppendCrcStoresLowByteFirstBehindTheFrame) {
    // The two 0xEE slots show that AppendCrc overwrote them; 6 is the length without the CRC.
    std::uint8_t frame[8] = {0x01, 0x03, 0x0A, 0x00, 0x00, 0x02, 0xEE, 0xEE};
    CAdapter::AppendCrc(frame, 6);
    // The CRC of these six bytes is 0xD3C7, and its low byte 0xC7 lands first, matching the known
    // frame's ending.
    EXPECT_EQ(frame[6], 0xC7);
    EXPECT_EQ(frame[7], 0xD3);
}

// A request on the line as the instrument received it, and the words the caller got back.
struct ReadCase {
    const char* name;
    std::uint8_t slave;
    std::uint16_t start;
    std::uint16_t count;
    const char* request;
};

const ReadCase ReadCases[] = {
    {"DeadZone", 1, 0x0A00, 2, "01 03 0A 00 00 02 C7 D3"},
    {"DeviceName", 1, 0x0B00, 10, "01 03 0B 00 00 0A C7 E9"},
    {"ReadingText", 1, 0x0007, 3, "01 03 00 07 00 03 B4 0A"},
    {"NetworkAddress", 1, 0x0800, 1, "01 03 08 00 00 01 86 6A"},
    {"Speed", 1, 0x0801, 1, "01 03 08 01 00 01 D7 AA"},
    {"StopBits", 1, 0x0802, 1, "01 03 08 02 00 01 27 AA"},
    {"Parity", 1, 0x0803, 1, "01 03 08 03 00 01 76 6A"},
    {"CalibrationSource", 1, 0x0004, 1, "01 03 00 04 00 01 C5 CB"},
};

class ReadFrame : public LinkFixture, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadFrame, LeavesByteForByteAndStoresTheRegistersInHostOrder) {
    const ReadCase& c = GetParam();
    // Register i gets 0x1234 + 0x0101*i, so 0x1234, 0x1335, 0x1436: the bytes differ within and
    // across words, and a swapped or shifted word shows up.
    for (int i = 0; i < c.count; ++i) {
        instrument.SetRegister(static_cast<std::uint16_t>(c.start + i),
                               static_cast<std::uint16_t>(0x1234 + 0x0101 * i));
    }
    // Sixteen zeroed words leave room past the largest count of 10, so words[c.count] is in range
    // and stays 0 unless the link wrote too far.
    std::uint16_t words[16] = {};
    EXPECT_EQ(link.ReadRegisters(c.slave, c.start, c.count, words), 0);
    // Exactly one frame reaches the line, equal to the request: no retry and no extra bytes.
    EXPECT_EQ(Frames(), std::vector<std::string>{c.request});
    for (int i = 0; i < c.count; ++i)
        EXPECT_EQ(words[i], 0x1234 + 0x0101 * i) << "word " << i;
    EXPECT_EQ(words[c.count], 0) << "a word beyond the count was touched";
    EXPECT_EQ(link.ReadFunction, 3);
}

INSTANTIATE_TEST_SUITE_P(Instrument, ReadFrame, ::testing::ValuesIn(ReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct WriteCase {
    const char* name;
    std::uint16_t start;
    std::vector<std::uint16_t> words;
    const char* request;
};

const WriteCase WriteCases[] = {
    {"DeadZoneOneAndAHalf", 0x0A00, {0x0000, 0x3FC0}, "01 10 0A 00 00 02 04 00 00 3F C0 9C AF"},
    {"DeadZoneTwo", 0x0A00, {0x0000, 0x4000}, "01 10 0A 00 00 02 04 00 00 40 00 BC CF"},
    {"NetworkAddress", 0x0800, {5}, "01 10 08 00 00 01 02 00 05 EF 93"},
    {"Speed", 0x0801, {3}, "01 10 08 01 00 01 02 00 03 6E 40"},
    {"StopBits", 0x0802, {1}, "01 10 08 02 00 01 02 00 01 EF B2"},
    {"Parity", 0x0803, {2}, "01 10 08 03 00 01 02 00 02 AE 62"},
    {"CalibrationBottom", 0x0900, {0x0123}, "01 10 09 00 00 01 02 01 23 7F 19"},
    {"CalibrationTop", 0x0901, {0x0123}, "01 10 09 01 00 01 02 01 23 7E C8"},
};

class WriteFrame : public LinkFixture, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteFrame, LeavesByteForByteAndReachesTheRegisters) {
    // The word count is cast to int16_t; the largest here is 2.
    const WriteCase& c = GetParam();
    EXPECT_EQ(
        link.WriteRegisters(1, c.start, static_cast<std::int16_t>(c.words.size()), c.words.data()),
        0);
    EXPECT_EQ(Frames(), std::vector<std::string>{c.request});
    for (std::size_t i = 0; i < c.words.size(); ++i) {
        // The simulator's registers are read back to show each word arrived in the order it was
        // passed.
        EXPECT_EQ(instrument.Register(static_cast<std::uint16_t>(c.start + i)), c.words[i]);
    }
    EXPECT_EQ(link.WriteFunction, 16);
}

INSTANTIATE_TEST_SUITE_P(Instrument, WriteFrame, ::testing::ValuesIn(WriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

using DeadZone = LinkFixture;

TEST_F(DeadZone, WorkedReplyGivesOneAndAHalfAsLowHalfFirst) {
    // The Raw misbehaviour makes the simulator answer the next request with these bytes verbatim,
    // here the worked reply from KnownFrames.
    instrument.MisbehaveNext(
        {.kind = sim::Misbehaviour::Kind::Raw, .raw = Hex("01 03 04 00 00 3F C0 EB 93")});
    // The 0xAAAA prefill makes a stored 0x0000 visible.
    std::uint16_t words[2] = {0xAAAA, 0xAAAA};
    ASSERT_EQ(link.ReadRegisters(1, 0x0A00, 2, words), 0);
    EXPECT_EQ(words[0], 0x0000);
    EXPECT_EQ(words[1], 0x3FC0);
    float value;
    // words[0] is the low half and words[1] the high half 0x3FC0; laid end to end they form
    // 0x3FC00000 on a little-endian host, the bits of 1.5f.
    std::memcpy(&value, words, sizeof value);
    EXPECT_EQ(value, 1.5f);
}

TEST_F(DeadZone, SimulatorFloatRoundTripsThroughTheLink) {
    // SetFloat splits the float into the simulator's own two registers; reading them back through
    // the link must give the same value, with only the dead-zone read on the line.
    instrument.SetFloat(0x0A00, 2.5f);
    std::uint16_t words[2] = {};
    ASSERT_EQ(link.ReadRegisters(1, 0x0A00, 2, words), 0);
    float value;
    std::memcpy(&value, words, sizeof value);
    EXPECT_EQ(value, 2.5f);
    EXPECT_EQ(instrument.FramesHex(), std::vector<std::string>{"01 03 0A 00 00 02 C7 D3"});
}

}  // namespace

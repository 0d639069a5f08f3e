// How the link judges replies: lengths, byte counts, CRC, exceptions, time-outs, noise, a line
// that stalls or vanishes.
#include <poll.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "link_fixture.h"

namespace {

using Kind = sim::Misbehaviour::Kind;
// Fill for destination words. Any other value after a call shows that the link stored there.
constexpr std::uint16_t Untouched = 0xEEEE;

class Replies : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        // Registers from 0x0A00 hold 0x1111 times (i mod 15 plus 1): 0x1111, 0x2222, up to 0xFFFF
        // at i = 14, then 0x1111 again. A read's words therefore show both which registers were
        // read and in what order.
        for (std::uint16_t i = 0; i < 60; ++i) {
            instrument.SetRegister(static_cast<std::uint16_t>(0x0A00 + i),
                                   static_cast<std::uint16_t>(0x1111 * (i % 15 + 1)));
        }
        words.fill(Untouched);
    }
    // Reads from instrument address 1 at 0x0A00 into words. The tables below assume the default
    // count of 2.
    TLinkResult Read(std::uint16_t count = 2) {
        return link.ReadRegisters(1, 0x0A00, count, words.data());
    }
    TLinkResult Write(std::int16_t count = 2) {
        // source holds only two words (0x0000 and 0x3FC0). Counts above 2 appear only where
        // ecBadCount is expected.
        static const std::uint16_t source[2] = {0x0000, 0x3FC0};
        return link.WriteRegisters(1, 0x0A00, count, source);
    }
    // Proves what went before left nothing behind: the next read works and is the only frame.
    // The rest of a reply held back past the link's time-out must have arrived first, or it
    // would still be on its way when the next request goes out.
    void ExpectCleanLineAfter(const sim::Misbehaviour& answer, TLinkResult result) {
        // Only a PauseAfter that failed the request leaves bytes still to come. poll returning 1
        // means they now sit in the port's input, where the next request must drop them.
        if (answer.kind == Kind::PauseAfter && result != 0) {
            pollfd p{link.Handle.Descriptor(), POLLIN, 0};
            ASSERT_EQ(::poll(&p, 1, 5000), 1);
        }
        ExpectCleanLineAfter();
    }
    void ExpectCleanLineAfter() {
        instrument.ClearFrames();
        std::array<std::uint16_t, 2> fresh{};
        // Reads 2 registers from 0x0007. Seeing only this request's frame shows that no retry or
        // leftover request went out.
        EXPECT_EQ(link.ReadRegisters(1, 0x0007, 2, fresh.data()), 0);
        EXPECT_EQ(Frames(), std::vector<std::string>{"01 03 00 07 00 02 75 CA"});
    }

    std::array<std::uint16_t, 50> words{};
};

// A read of 2 registers at 0x0A00 (holding 0x1111, 0x2222, 0x3333, ...) answered in some way.
struct ReadReply {
    const char* name;
    sim::Misbehaviour answer;
    // result is what ReadRegisters returns: 0, or one of the ec codes.
    TLinkResult result;
    std::array<std::uint16_t, 3> words;  // the first words of the destination afterwards
};

constexpr std::array<std::uint16_t, 3> Kept = {Untouched, Untouched, Untouched};

// Among the byte-count cases, 3 stores one whole word, 6 stores no more than the 2 asked for, and
// 95 still fits while 96 and 255 fail as ecBadCrc. A reply claiming 0xC8 bytes that stops short
// fails as ecIncomplete. An exception reply also fails as ecIncomplete, while a reply from address
// 7 is accepted.
const ReadReply ReadReplies[] = {
    {"Proper", {}, 0, {0x1111, 0x2222, Untouched}},
    {"ByteCountZero", {.kind = Kind::ByteCount, .value = 0}, 0, Kept},
    {"ByteCountTwo", {.kind = Kind::ByteCount, .value = 2}, 0, {0x1111, Untouched, Untouched}},
    {"ByteCountThreeStoresOneWord",
     {.kind = Kind::ByteCount, .value = 3},
     0,
     {0x1111, Untouched, Untouched}},
    {"ByteCountSixStoresNoMoreThanAsked",
     {.kind = Kind::ByteCount, .value = 6},
     0,
     {0x1111, 0x2222, Untouched}},
    {"ByteCountThatJustFitsTheBuffer",
     {.kind = Kind::ByteCount, .value = 95},
     0,
     {0x1111, 0x2222, Untouched}},
    {"ByteCountBeyondTheBuffer", {.kind = Kind::ByteCount, .value = 96}, ecBadCrc, Kept},
    {"ByteCountLargest", {.kind = Kind::ByteCount, .value = 255}, ecBadCrc, Kept},
    {"ByteCountBeyondTheBufferCutShort",
     {.kind = Kind::Raw, .raw = sim::SimulatedInstrument::FromHex("01 03 C8 11 11 22 22 33 33")},
     ecIncomplete,
     Kept},
    {"FlippedCrcBit", {.kind = Kind::FlipCrcBit}, ecBadCrc, Kept},
    {"FlippedDataBit", {.kind = Kind::FlipDataBit}, ecBadCrc, Kept},
    {"ExceptionCodeTwo", {.kind = Kind::Exception, .value = 2}, ecIncomplete, Kept},
    {"ExceptionCodeAboveTheCount", {.kind = Kind::Exception, .value = 11}, ecIncomplete, Kept},
    {"OtherAddressIsTakenAsTheAnswer",
     {.kind = Kind::OtherAddress, .value = 7},
     0,
     {0x1111, 0x2222, Untouched}},
    {"Silent", {.kind = Kind::Silent}, ecNoAnswer, Kept},
    {"CutInTheHead", {.kind = Kind::CutAfter, .count = 2}, ecNoAnswer, Kept},
    {"CutInTheRest", {.kind = Kind::CutAfter, .count = 6}, ecIncomplete, Kept},
    {"CutBeforeTheLastByte", {.kind = Kind::CutAfter, .count = 8}, ecIncomplete, Kept},
    {"LongPauseInTheHead",
     {.kind = Kind::PauseAfter, .count = 1, .pause = std::chrono::milliseconds(150)},
     ecNoAnswer,
     Kept},
    {"LongPauseInTheRest",
     {.kind = Kind::PauseAfter, .count = 5, .pause = std::chrono::milliseconds(150)},
     ecIncomplete,
     Kept},
    {"ShortPauseInTheRest",
     {.kind = Kind::PauseAfter, .count = 5, .pause = std::chrono::milliseconds(5)},
     0,
     {0x1111, 0x2222, Untouched}},
    {"PauseBetweenTheParts",
     {.kind = Kind::PauseAfter, .count = 3, .pause = std::chrono::milliseconds(60)},
     0,
     {0x1111, 0x2222, Untouched}},
};

class ReadReplies_ : public Replies, public ::testing::WithParamInterface<ReadReply> {};

// CutAfter 2 ends inside the head and gives ecNoAnswer, while cuts after 6 or 8 give ecIncomplete.
// A 150 ms pause fails the same way, depending on where it falls. Pauses of 5 ms, and of 60 ms
// after byte 3, still pass.
TEST_P(ReadReplies_, GiveTheirResultAndTouchOnlyWhatIsStored) {
    const ReadReply& c = GetParam();
    instrument.MisbehaveNext(c.answer);
    EXPECT_EQ(Read(), c.result);
    EXPECT_EQ((std::array<std::uint16_t, 3>{words[0], words[1], words[2]}), c.words);
    // Whatever the reply, exactly one request went out: address 01, function 03, start 0A 00,
    // count 00 02, then the CRC. No retry follows a failure.
    EXPECT_EQ(Frames(), std::vector<std::string>{"01 03 0A 00 00 02 C7 D3"});
    ExpectCleanLineAfter(c.answer, c.result);
}

INSTANTIATE_TEST_SUITE_P(Link, ReadReplies_, ::testing::ValuesIn(ReadReplies),
                         [](const auto& info) { return std::string(info.param.name); });

struct WriteReply {
    const char* name;
    sim::Misbehaviour answer;
    TLinkResult result;
};

// A write's answer is awaited as a six-byte head plus CRC. A five-byte exception frame is short of
// that head and gives ecNoAnswer. Another address, or a different echo with an intact CRC, still
// counts as done.
const WriteReply WriteReplies[] = {
    {"Proper", {}, 0},
    {"FlippedCrcBit", {.kind = Kind::FlipCrcBit}, ecBadCrc},
    {"FlippedEchoBit", {.kind = Kind::FlipDataBit}, ecBadCrc},
    {"Exception", {.kind = Kind::Exception, .value = 2}, ecNoAnswer},
    {"OtherAddressIsTakenAsDone", {.kind = Kind::OtherAddress, .value = 9}, 0},
    {"OtherEchoWithIntactCrcIsDone",
     {.kind = Kind::Raw, .raw = sim::SimulatedInstrument::FromHex("01 10 08 01 00 01 52 69")},
     0},
    {"Silent", {.kind = Kind::Silent}, ecNoAnswer},
    {"CutInTheHead", {.kind = Kind::CutAfter, .count = 5}, ecNoAnswer},
    {"CutInTheCrc", {.kind = Kind::CutAfter, .count = 7}, ecIncomplete},
    {"LongPauseInTheHead",
     {.kind = Kind::PauseAfter, .count = 3, .pause = std::chrono::milliseconds(150)},
     ecNoAnswer},
    {"LongPauseInTheCrc",
     {.kind = Kind::PauseAfter, .count = 7, .pause = std::chrono::milliseconds(150)},
     ecIncomplete},
};

class WriteReplies_ : public Replies, public ::testing::WithParamInterface<WriteReply> {};

TEST_P(WriteReplies_, GiveTheirResult) {
    instrument.MisbehaveNext(GetParam().answer);
    EXPECT_EQ(Write(), GetParam().result);
    // Function 16 frame: address, function, start 0A 00, count 00 02, byte count 04, the words 00
    // 00 and 3F C0, then the CRC.
    EXPECT_EQ(Frames(), std::vector<std::string>{"01 10 0A 00 00 02 04 00 00 3F C0 9C AF"});
    ExpectCleanLineAfter(GetParam().answer, GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Link, WriteReplies_, ::testing::ValuesIn(WriteReplies),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Replies, AddressZeroIsSentAndWaitedForLikeAnyOther) {
    // Address 0 gets no special treatment: the frame goes out, and the read waits at least 90 ms
    // before giving up, since nothing answers it.
    const auto elapsed =
        Elapsed([&] { EXPECT_EQ(link.ReadRegisters(0, 0x0A00, 2, words.data()), ecNoAnswer); });
    EXPECT_EQ(Frames(), std::vector<std::string>{"00 03 0A 00 00 02 C6 02"});
    EXPECT_GE(elapsed, 90ms);
    EXPECT_EQ(words[0], Untouched);
}

TEST_F(Replies, NoiseThatArrivedBeforeTheRequestIsDropped) {
    // Bytes the instrument sends before any request has been made.
    instrument.Send(Hex("01 03 04 12 34 56 78 00 00 FF"));
    // Wait until the noise is in the port's input, so the request meets it.
    pollfd p{link.Handle.Descriptor(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    // The request still gets its proper reply, so the noise was discarded rather than taken as the
    // head.
    EXPECT_EQ(Read(), 0);
    EXPECT_EQ(words[0], 0x1111);
    EXPECT_EQ(words[1], 0x2222);
}

TEST_F(Replies, LateRestOfAnEarlierReplyIsDropped) {
    // A reply with a second, stale one glued behind it: the first read takes only its own bytes.
    instrument.MisbehaveNext(
        {.kind = Kind::Raw, .raw = Hex("01 03 04 00 00 3F C0 EB 93 01 03 04 12 34 56 78 00 00")});
    // The glued reply carries 0x0000 and 0x3FC0. The first read stores them and leaves nine
    // trailing bytes, which the second read must drop before taking its own reply.
    EXPECT_EQ(Read(), 0);
    EXPECT_EQ(words[1], 0x3FC0);
    EXPECT_EQ(Read(), 0);
    EXPECT_EQ(words[0], 0x1111);
    EXPECT_EQ(words[1], 0x2222);
}

TEST_F(Replies, NoiseBeforeAReplySpoilsOnlyThatExchange) {
    // Three bytes of noise ahead of the reply fail this read with a negative code. The next
    // exchange is unaffected.
    instrument.MisbehaveNext({.kind = Kind::NoiseBefore, .count = 3});
    EXPECT_LT(Read(), 0);
    EXPECT_EQ(words[0], Untouched);
    EXPECT_EQ(Read(), 0);
    EXPECT_EQ(words[0], 0x1111);
}

TEST_F(Replies, SilentWriteWaitsAboutFiveHundredAndTheNextReadAboutOneHundred) {
    // SetSilent is not limited to the next exchange: both the write and the read after it go
    // unanswered.
    instrument.SetSilent(true);
    const auto write = Elapsed([&] { EXPECT_EQ(Write(), ecNoAnswer); });
    const auto read = Elapsed([&] { EXPECT_EQ(Read(), ecNoAnswer); });
    EXPECT_GE(write, 450ms);
    EXPECT_LT(write, 1500ms);
    EXPECT_GE(read, 90ms);
    EXPECT_LT(read, 400ms);
    TCommTimeouts timeouts;
    // Read back after both calls, the total constant is 100 with the 50 ms interval, matching the
    // read's wait of about 100 ms.
    ASSERT_TRUE(link.Handle.GetTimeouts(timeouts));
    EXPECT_EQ(timeouts.ReadIntervalTimeout, 50u);
    EXPECT_EQ(timeouts.ReadTotalTimeoutConstant, 100u);
}

TEST_F(Replies, RegisterCountsTheBuffersCannotCarrySendNothing) {
    // With the link connected, a read of 0, 48 or 0xFFFF and a write of -1, 46 or -32768 fail as
    // ecBadCount. Nothing is stored, and the clean-line check shows nothing was sent.
    EXPECT_EQ(Read(0), ecBadCount);
    EXPECT_EQ(Read(48), ecBadCount);
    EXPECT_EQ(Read(0xFFFF), ecBadCount);
    EXPECT_EQ(Write(-1), ecBadCount);
    EXPECT_EQ(Write(46), ecBadCount);
    EXPECT_EQ(Write(-32768), ecBadCount);
    EXPECT_EQ(words[0], Untouched);
    ExpectCleanLineAfter();
}

TEST_F(Replies, LargestReadAndWriteFillTheirBuffers) {
    // 47 is the largest read and stores words[0] to words[46]. Since 46 % 15 + 1 = 2, words[46] is
    // 0x2222, and words[47] keeps its fill.
    ASSERT_EQ(Read(47), 0);
    EXPECT_EQ(words[46], 0x1111 * (46 % 15 + 1));
    EXPECT_EQ(words[47], Untouched);

    std::vector<std::uint16_t> source(45);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint16_t>(i + 1);
    instrument.ClearFrames();
    ASSERT_EQ(link.WriteRegisters(1, 0x0100, 45, source.data()), 0);
    const auto frames = instrument.Frames();
    ASSERT_EQ(frames.size(), 1u);
    // 45 words make 99 bytes: 7 for address, function, start, count and byte count, then 90 data
    // bytes and 2 CRC. Byte 6 is the byte count, 90.
    EXPECT_EQ(frames[0].bytes.size(), 99u);
    EXPECT_EQ(frames[0].bytes[6], 90);
    EXPECT_EQ(instrument.Register(0x0100), 1);
    EXPECT_EQ(instrument.Register(0x0100 + 44), 45);
}

TEST_F(Replies, WriteOfNoRegistersIsSent) {
    // The instrument refuses it with an exception frame, 5 bytes: short of the 6 awaited.
    EXPECT_EQ(link.WriteRegisters(1, 0x0A00, 0, nullptr), ecNoAnswer);
    // The frame goes out with count 00 00 and byte count 00, followed by its CRC.
    EXPECT_EQ(Frames(), std::vector<std::string>{"01 10 0A 00 00 00 00 91 51"});
}

TEST_F(Replies, StalledLineFailsTheWriteWithinItsDeadlineAndLeavesNothingQueued) {
    // Output stopped as flow control would hold it.
    ASSERT_EQ(::tcflow(link.Handle.Descriptor(), TCOOFF), 0);
    // With output suspended, the write cannot drain. It must give up with ecPortWrite in under 2 s
    // instead of blocking.
    const auto elapsed = Elapsed([&] { EXPECT_EQ(Write(), ecPortWrite); });
    EXPECT_LT(elapsed, 2000ms);
    // The next request fails too while output stays off. Once output resumes, the clean-line check
    // shows the stuck frames were not sent late.
    EXPECT_EQ(Read(), ecPortWrite);
    ASSERT_EQ(::tcflow(link.Handle.Descriptor(), TCOON), 0);
    ExpectCleanLineAfter();
}

TEST_F(Replies, VanishedDeviceFailsEveryRequestWithoutHanging) {
    ASSERT_EQ(Read(), 0);
    // After Unplug, each request fails with ecPortWrite, all three together within 1 s. Closing
    // still returns 0.
    instrument.Unplug();
    const auto elapsed = Elapsed([&] {
        EXPECT_EQ(Read(), ecPortWrite);
        EXPECT_EQ(Write(), ecPortWrite);
        EXPECT_EQ(Read(), ecPortWrite);
    });
    EXPECT_LT(elapsed, 1000ms);
    EXPECT_EQ(words[2], Untouched);
    EXPECT_EQ(link.ClosePort(), 0);
}

TEST_F(Replies, DeviceVanishingDuringTheReplyEndsTheRead) {
    // A 10 s pause after 5 bytes keeps the reply from finishing. The thread unplugs once the
    // instrument has seen the request, so the read must end on the hang-up, not the pause.
    instrument.MisbehaveNext({.kind = Kind::PauseAfter, .count = 5, .pause = 10s});
    std::thread unplug([&] {
        instrument.WaitForExchanges(1, 2s);
        instrument.Unplug();
    });
    // Linux flushes a hung-up terminal's input, so whether the head was read before the hang-up
    // is a race: the read fails in its first or its second part, and does not wait for the rest.
    TLinkResult result = 0;
    const auto elapsed = Elapsed([&] { result = Read(); });
    unplug.join();
    EXPECT_TRUE(result == ecIncomplete || result == ecNoAnswer) << result;
    EXPECT_LT(elapsed, 1000ms);
    EXPECT_EQ(words[0], Untouched);
    // After the hang-up, the next request fails as it writes.
    EXPECT_EQ(Read(), ecPortWrite);
}

}  // namespace

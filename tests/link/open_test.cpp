// Opening and closing the port: names, line settings as they reach the terminal, exclusive use.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "link_fixture.h"

namespace {

// An object that nobody configured, with a request that proves which instrument it reached.
class Open : public ::testing::Test {
protected:
    // Opens with the given indexes on the instrument linked as COM1.
    int OpenWith(CAdapter& link, std::uint8_t speed, std::uint8_t parity, std::uint8_t stopBits) {
        // PortNumber 0 picks COM1, which each caller links to the instrument first. Speed, parity
        // and stop bits are indexes into SpeedTable, ParityTable and StopBitsTable, not line
        // values.
        link.PortNumber = 0;
        link.SpeedNumber = speed;
        link.Parity = parity;
        link.StopBits = stopBits;
        link.TimeOut = 0;
        // Gives OpenPort's result as it stands: 0 when the port opened, -1 when it was refused.
        return link.OpenPort();
    }
    // True when a read through the link reached this instrument.
    bool Reaches(CAdapter& link, sim::SimulatedInstrument& target) {
        // Clearing first lets FrameCount count only this one request, so a frame that reached some
        // other instrument leaves it at 0.
        target.ClearFrames();
        // Connected is set by hand here. While it is 0, ReadRegisters answers ecNotConnected and
        // sends nothing, as RequestsSendNothing shows.
        link.Connected = 1;
        std::uint16_t word = 0;
        // Both result 0 and exactly one frame seen by the target are needed: a reply alone would
        // not show which instrument took the request.
        return link.ReadRegisters(target.Address(), 0x0800, 1, &word) == 0 &&
               target.FrameCount() == 1;
    }

    // Nothing is linked or opened in a SetUp here, unlike LinkFixture, so each test links its own
    // COM names and chooses settings before OpenPort.
    sim::PortFolder ports;
    sim::SimulatedInstrument instrument{1};
};

// Constructor defaults: index 1 is COM2, speed index 4 gives 19200, parity index 4 gives space,
// stop-bits index 0 gives one stop bit, and TimeOut is 400.
TEST_F(Open, ConstructorSettingsOpenComTwoAtNineteenTwoHundredSpaceParityOneStopBit) {
    CAdapter link;
    EXPECT_EQ(link.PortNumber, 1);
    EXPECT_EQ(link.SpeedNumber, 4);
    EXPECT_EQ(link.TimeOut, 400);
    EXPECT_EQ(link.Parity, 4);
    EXPECT_EQ(link.StopBits, 0);
    EXPECT_FALSE(link.Handle.IsOpen());
    EXPECT_EQ(link.Connected, 0);

    // COM2 is linked because the default PortNumber 1 names it.
    ports.Link(2, instrument.SlavePath());
    ASSERT_EQ(link.OpenPort(), 0);
    EXPECT_TRUE(link.Handle.IsOpen());
    const auto line = instrument.Line();
    EXPECT_EQ(line.speed, 19200u);
    EXPECT_EQ(line.parity, 'S');
    EXPECT_EQ(line.stopBits, 1);
    // No field sets the 50 ms interval, so OpenPort supplies it. The total constant carries
    // TimeOut 400 with no per-byte multiplier.
    TCommTimeouts timeouts;
    ASSERT_TRUE(link.Handle.GetTimeouts(timeouts));
    EXPECT_EQ(timeouts.ReadIntervalTimeout, 50u);
    EXPECT_EQ(timeouts.ReadTotalTimeoutConstant, 400u);
    EXPECT_EQ(timeouts.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_TRUE(Reaches(link, instrument));
    EXPECT_EQ(link.ClosePort(), 0);
    EXPECT_FALSE(link.Handle.IsOpen());
    // A second close finds the handle already shut and fails with -1.
    EXPECT_EQ(link.ClosePort(), -1);
}

// The COM number is the index plus one: 0 reaches COM1 and 7 reaches COM8, each proven by which
// instrument saw the request.
TEST_F(Open, PortIndexZeroIsComOneAndSevenIsComEight) {
    sim::SimulatedInstrument eighth{8};
    ports.Link(1, instrument.SlavePath());
    ports.Link(8, eighth.SlavePath());
    for (const auto& [index, target] :
         {std::pair<std::uint8_t, sim::SimulatedInstrument*>{0, &instrument}, {7, &eighth}}) {
        CAdapter link;
        link.PortNumber = index;
        ASSERT_EQ(link.OpenPort(), 0) << "index " << int(index);
        EXPECT_TRUE(Reaches(link, *target)) << "index " << int(index);
        EXPECT_EQ(link.ClosePort(), 0);
    }
}

// COM3 points at a path that does not exist, and PortNumber 2 names COM3, so the open fails.
TEST_F(Open, MissingPortIsRefused) {
    ports.Link(3, ports.ConfigHome() + "/unplugged");
    CAdapter link;
    link.PortNumber = 2;
    EXPECT_EQ(link.OpenPort(), -1);
    EXPECT_FALSE(link.Handle.IsOpen());
    EXPECT_EQ(link.ClosePort(), -1);
    // Even with Connected forced to 1, a request on a port that never opened fails with
    // ecPortWrite, not ecNotConnected.
    link.Connected = 1;
    std::uint16_t word = 0;
    EXPECT_EQ(link.ReadRegisters(1, 0, 1, &word), ecPortWrite);
}

TEST_F(Open, EverySpeedIndexReachesTheLine) {
    ports.Link(1, instrument.SlavePath());
    // Each index gets a fresh link that is closed before the next, since a second CAdapter is
    // refused while another holds the port.
    for (std::uint8_t index = 0; index < SpeedTableSize; ++index) {
        CAdapter link;
        ASSERT_EQ(OpenWith(link, index, 0, 0), 0);
        EXPECT_EQ(instrument.Line().speed, SpeedTable[index]) << "index " << int(index);
        link.ClosePort();
    }
    // The table's ends are 1200 at index 0 and 115200 at index 7. Index 8 is refused in
    // IndexOutsideItsTableOpensNothing.
    EXPECT_EQ(SpeedTable[0], 1200u);
    EXPECT_EQ(SpeedTable[7], 115200u);
}

// Linux keeps PARODD and CMSPAR on a pseudo-terminal but drops PARENB, so even parity shows as
// none there; what matters is that index 1 is not odd and index 2 is.
struct LineCase {
    // parity and stopBits are the indexes passed to OpenWith. lineParity and lineStopBits are what
    // the terminal reports: a letter N, O, M or S and a count of 1 or 2.
    std::uint8_t parity;
    std::uint8_t stopBits;
    char lineParity;
    int lineStopBits;
};

class LineSettings : public Open, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineSettings, ReachTheTerminal) {
    const LineCase& c = GetParam();
    ports.Link(1, instrument.SlavePath());
    CAdapter link;
    // Speed index 3 gives 9600, checked too, so that a parity or stop-bit index cannot shift the
    // speed.
    ASSERT_EQ(OpenWith(link, 3, c.parity, c.stopBits), 0);
    const auto line = instrument.Line();
    EXPECT_EQ(line.parity, c.lineParity);
    EXPECT_EQ(line.stopBits, c.lineStopBits);
    EXPECT_EQ(line.speed, 9600u);
    link.ClosePort();
}

// Stop-bits index 0 gives one bit, while 1 and 2 both give two. For example, {3, 1, 'M', 2} is
// mark parity with two stop bits.
INSTANTIATE_TEST_SUITE_P(Tables, LineSettings,
                         ::testing::Values(LineCase{0, 0, 'N', 1}, LineCase{1, 0, 'N', 1},
                                           LineCase{2, 0, 'O', 1}, LineCase{3, 0, 'M', 1},
                                           LineCase{4, 0, 'S', 1}, LineCase{0, 2, 'N', 2},
                                           LineCase{2, 2, 'O', 2}, LineCase{0, 1, 'N', 2},
                                           LineCase{2, 1, 'O', 2}, LineCase{3, 1, 'M', 2}));

// The parity table swaps even and odd: index 1 holds code 2 and index 2 holds code 1. The
// stop-bits table maps each index to itself.
TEST(LineTables, HoldTheWindowsCodes) {
    EXPECT_EQ(ParityTable[0], 0);  // none
    EXPECT_EQ(ParityTable[1], 2);  // even
    EXPECT_EQ(ParityTable[2], 1);  // odd
    EXPECT_EQ(ParityTable[3], 3);  // mark
    EXPECT_EQ(ParityTable[4], 4);  // space
    EXPECT_EQ(StopBitsTable[0], 0);
    EXPECT_EQ(StopBitsTable[1], 1);
    EXPECT_EQ(StopBitsTable[2], 2);
}

// The first link leaves the line at odd parity. The second open must set parity back to none
// rather than keep what the line already had.
TEST_F(Open, OneAndAHalfStopBitsSetSpeedAndParityAndSendTwoStopBits) {
    ports.Link(1, instrument.SlavePath());
    {
        CAdapter first;
        ASSERT_EQ(OpenWith(first, 3, 2, 0), 0);
        first.ClosePort();
    }
    // 8 data bits cannot carry one and a half stop bits; two are the nearest the line makes, and
    // a receiver reads only the first.
    CAdapter link;
    // Speed index 7 (115200), parity index 0 (none), stop-bits index 1 (one and a half).
    ASSERT_EQ(OpenWith(link, 7, 0, 1), 0);
    const auto line = instrument.Line();
    EXPECT_EQ(line.speed, 115200u);
    EXPECT_EQ(line.parity, 'N');
    EXPECT_EQ(line.stopBits, 2);
    EXPECT_EQ(line.dataBits, 8);
    EXPECT_TRUE(Reaches(link, instrument));
    link.ClosePort();
}

TEST_F(Open, IndexOutsideItsTableOpensNothing) {
    ports.Link(1, instrument.SlavePath());
    // Each tuple puts exactly one index past its table while the others stay valid: speed 8 or
    // 255, parity 5 or 255, stop bits 3.
    for (const auto& [speed, parity, stopBits] :
         {std::tuple<int, int, int>{8, 0, 0}, {255, 0, 0}, {3, 5, 0}, {3, 255, 0}, {3, 0, 3}}) {
        CAdapter link;
        EXPECT_EQ(OpenWith(link, speed, parity, stopBits), -1);
        EXPECT_FALSE(link.Handle.IsOpen());
        EXPECT_EQ(link.ClosePort(), -1);
    }
    // Nothing was left holding the port.
    CAdapter link;
    ASSERT_EQ(OpenWith(link, 3, 0, 0), 0);
    EXPECT_TRUE(Reaches(link, instrument));
    link.ClosePort();
}

// Within one process, a second CAdapter is refused while the first holds COM1, and the first keeps
// working meanwhile.
TEST_F(Open, PortHeldByAnotherLinkIsRefusedUntilItCloses) {
    ports.Link(1, instrument.SlavePath());
    CAdapter first;
    ASSERT_EQ(OpenWith(first, 3, 0, 0), 0);
    CAdapter second;
    EXPECT_EQ(OpenWith(second, 3, 0, 0), -1);
    EXPECT_FALSE(second.Handle.IsOpen());
    EXPECT_EQ(second.ClosePort(), -1);
    EXPECT_TRUE(Reaches(first, instrument));
    ASSERT_EQ(first.ClosePort(), 0);

    // Once the first link has closed, a new link opens the same port.
    CAdapter third;
    ASSERT_EQ(OpenWith(third, 3, 0, 0), 0);
    EXPECT_TRUE(Reaches(third, instrument));
    third.ClosePort();
}

TEST_F(Open, LinkReleasedWithoutClosingDoesNotKeepThePortHeld) {
    ports.Link(1, instrument.SlavePath());
    {
        // This link goes out of scope without ClosePort, so only its destruction can let next open
        // the port.
        CAdapter forgotten;
        ASSERT_EQ(OpenWith(forgotten, 3, 0, 0), 0);
    }
    CAdapter next;
    ASSERT_EQ(OpenWith(next, 3, 0, 0), 0);
    EXPECT_TRUE(Reaches(next, instrument));
    next.ClosePort();
}

TEST_F(Open, PortHeldByAnotherProgramIsRefused) {
    ports.Link(1, instrument.SlavePath());
    // ready carries the child's report that it holds the lock. release tells the child when to let
    // go.
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const std::string path = instrument.SlavePath();
    // A separate process stands in for another program. After fork, the child uses only system
    // calls and leaves through _exit, so none of the test framework's state runs in it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another program that locks the port as a serial tool does; only system calls here.
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        // With LOCK_NB, flock fails at once instead of waiting. ok is 1 only when both the open
        // and the exclusive lock succeeded.
        const char ok = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? 1 : 0;
        [[maybe_unused]] ssize_t n = ::write(ready[1], &ok, 1);
        char byte;
        n = ::read(release[0], &byte, 1);
        ::_exit(0);
    }
    char ok = 0;
    // Blocks until the child reports, so the open below is tried only while the lock is held.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);

    CAdapter link;
    EXPECT_EQ(OpenWith(link, 3, 0, 0), -1);
    EXPECT_FALSE(link.Handle.IsOpen());
    EXPECT_EQ(link.ClosePort(), -1);

    // The child wakes and exits, and its descriptor and lock go with it. waitpid ensures that has
    // happened before the next open.
    ASSERT_EQ(::write(release[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);

    CAdapter after;
    ASSERT_EQ(OpenWith(after, 3, 0, 0), 0);
    EXPECT_TRUE(Reaches(after, instrument));
    after.ClosePort();
}

using NotConnected = LinkFixture;

// Even with both requests refused, ReadFunction reads 3 and WriteFunction reads 16 here, whereas a
// link that never opened has 0 for both.
TEST_F(NotConnected, RequestsSendNothing) {
    link.Connected = 0;
    // 0xEEEE marks words the link must not touch.
    std::uint16_t words[3] = {0xEEEE, 0xEEEE, 0xEEEE};
    EXPECT_EQ(link.ReadRegisters(1, 0x0A00, 2, words), ecNotConnected);
    EXPECT_EQ(link.WriteRegisters(1, 0x0A00, 2, words), ecNotConnected);
    EXPECT_EQ(words[0], 0xEEEE);
    EXPECT_EQ(link.ReadFunction, 3);
    EXPECT_EQ(link.WriteFunction, 16);
    // The line carries only what follows once connected.
    link.Connected = 1;
    // The single frame holds address 01, function 03, start 00 07, count 00 03 and two CRC bytes,
    // so the refused requests left nothing on the line.
    ASSERT_EQ(link.ReadRegisters(1, 0x0007, 3, words), 0);
    EXPECT_EQ(Frames(), std::vector<std::string>{"01 03 00 07 00 03 B4 0A"});
}

// While Connected is 0 a request answers ecNotConnected and sends nothing, whatever its count:
// also a count the link could not carry anyway.
struct UnconnectedRequest {
    const char* name;
    // write selects WriteRegisters over ReadRegisters. count is cast to that call's type: int16
    // for a write, uint16 for a read.
    bool write;
    int count;
};

// Counts lie on both sides of the limits enforced when connected: reads of 47 and writes of 45 are
// the largest accepted. 48 and 46 are the first refused, and 0xFFFF, -1 and -32768 lie further
// out.
const UnconnectedRequest UnconnectedRequests[] = {
    {"ReadOfTwo", false, 2},
    {"ReadOfNone", false, 0},
    {"ReadOfTheMost", false, 47},
    {"ReadBeyondTheReplyFrame", false, 48},
    {"ReadOfTheLargestCount", false, 0xFFFF},
    {"WriteOfTwo", true, 2},
    {"WriteOfNone", true, 0},
    {"WriteOfTheMost", true, 45},
    {"WriteBeyondTheRequestFrame", true, 46},
    {"WriteOfMinusOne", true, -1},
    {"WriteOfTheMostNegative", true, -32768},
};

class Unconnected : public LinkFixture, public ::testing::WithParamInterface<UnconnectedRequest> {};

TEST_P(Unconnected, RequestAnswersNotConnectedAndSendsNothing) {
    const UnconnectedRequest& c = GetParam();
    // 50 words, more than the 47 the largest read may store, so any store would show against the
    // 0xEEEE fill.
    std::vector<std::uint16_t> words(50, 0xEEEE);
    link.Connected = 0;
    const TLinkResult result =
        c.write ? link.WriteRegisters(1, 0x0A00, static_cast<std::int16_t>(c.count), words.data())
                : link.ReadRegisters(1, 0x0A00, static_cast<std::uint16_t>(c.count), words.data());
    EXPECT_EQ(result, ecNotConnected);
    EXPECT_EQ(words, std::vector<std::uint16_t>(50, 0xEEEE));
    link.Connected = 1;
    ASSERT_EQ(link.ReadRegisters(1, 0x0007, 3, words.data()), 0);
    EXPECT_EQ(Frames(), std::vector<std::string>{"01 03 00 07 00 03 B4 0A"});
}

// Each instance is named by its name field, so a failing count shows in the test name.
INSTANTIATE_TEST_SUITE_P(Counts, Unconnected, ::testing::ValuesIn(UnconnectedRequests),
                         [](const auto& info) { return std::string(info.param.name); });

// A link that never opened has Connected 0, so a read stops at ecNotConnected before the missing
// port matters, and closing it fails.
TEST(NeverOpened, RequestsReportNotConnectedAndCloseFails) {
    CAdapter link;
    EXPECT_EQ(link.WriteFunction, 0);
    EXPECT_EQ(link.ReadFunction, 0);
    std::uint16_t word = 0;
    EXPECT_EQ(link.ReadRegisters(1, 0, 1, &word), ecNotConnected);
    EXPECT_EQ(link.ClosePort(), -1);
}

}  // namespace

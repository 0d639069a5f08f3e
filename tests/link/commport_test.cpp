// The serial port layer on its own: port names, line settings it refuses, read time-outs with
// the Windows meaning, a line that hangs up.
#include <poll.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "link_fixture.h"
#include "serial/commport.h"

namespace {

// Sets an environment variable for one test and puts it back.
class ScopedEnv {
public:
    // Keeps the old value, if there was one, so the destructor can restore it, or else unset the
    // variable; a null value unsets the variable for the test.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = ::getenv(name))
            previous_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { previous_ ? ::setenv(name_, previous_->c_str(), 1) : ::unsetenv(name_); }

private:
    // Not copied: the name must outlive the object, as the string literals passed here do.
    const char* name_;
    std::optional<std::string> previous_;
};

// A link in the port folder decides COMn's path even when it dangles; without one, COMn maps to
// /dev/ttyS(n-1), so COM10 gives /dev/ttyS9.
TEST(DevicePath, PortFolderEntryWinsWhereItExists) {
    sim::PortFolder ports;
    ports.Link(1, "/dev/null");
    ports.Link(8, ports.ConfigHome() + "/gone");  // dangling: still the user's choice
    const std::string folder = ports.ConfigHome() + "/tune/ports/";
    EXPECT_EQ(TCommPort::DevicePath("COM1"), folder + "COM1");
    EXPECT_EQ(TCommPort::DevicePath("COM8"), folder + "COM8");
    EXPECT_EQ(TCommPort::DevicePath("COM2"), "/dev/ttyS1");
    EXPECT_EQ(TCommPort::DevicePath("COM10"), "/dev/ttyS9");
    // With the link gone, COM1 falls back to /dev/ttyS0.
    ports.Unlink(1);
    EXPECT_EQ(TCommPort::DevicePath("COM1"), "/dev/ttyS0");
}

// With XDG_CONFIG_HOME unset, the folder is HOME/.config/tune/ports; mkdtemp gives each run its
// own home, which is removed at the end.
TEST(DevicePath, DefaultFolderIsUnderHome) {
    std::string home = ::testing::TempDir() + "tune-home-XXXXXX";
    ASSERT_NE(::mkdtemp(home.data()), nullptr);
    std::filesystem::create_directories(home + "/.config/tune/ports");
    std::filesystem::create_symlink("/dev/null", home + "/.config/tune/ports/COM3");
    ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
    ScopedEnv newHome("HOME", home.c_str());
    EXPECT_EQ(TCommPort::DevicePath("COM3"), home + "/.config/tune/ports/COM3");
    EXPECT_EQ(TCommPort::DevicePath("COM4"), "/dev/ttyS3");
    {
        // A relative folder is no folder by the XDG rules.
        ScopedEnv relative("XDG_CONFIG_HOME", "relative/config");
        EXPECT_EQ(TCommPort::DevicePath("COM3"), home + "/.config/tune/ports/COM3");
    }
    std::filesystem::remove_all(home);
}

// Only upper-case COM followed by a number from 1, with no leading zero and nothing after it, is
// translated; every other name passes through unchanged.
TEST(DevicePath, OtherNamesStandAsTheyAre) {
    for (const char* name : {"/dev/ttyUSB0", "COM", "COM0", "COM01", "COMX", "com1", "COM1x"}) {
        EXPECT_EQ(TCommPort::DevicePath(name), name);
    }
}

// /dev/null opens but is no terminal, so Open fails and leaves the port closed, and Close on it
// reports false.
TEST(CommPort, RefusesWhatIsNoTerminal) {
    sim::PortFolder ports;
    ports.Link(1, "/dev/null");
    TCommPort port;
    EXPECT_FALSE(port.Open("COM1"));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.Close());
}

class Port : public ::testing::Test {
protected:
    // Each test starts with COM1 pointed at the simulated instrument's slave end at 19200 baud, a
    // known line to compare against.
    void SetUp() override {
        ports.Link(1, instrument.SlavePath());
        ASSERT_TRUE(port.Open("COM1"));
        TCommState state;
        ASSERT_TRUE(port.GetState(state));
        state.BaudRate = 19200;
        ASSERT_TRUE(port.SetState(state));
    }

    sim::PortFolder ports;
    sim::SimulatedInstrument instrument{1};
    TCommPort port;
};

TEST_F(Port, OpensOnlyOnce) {
    EXPECT_FALSE(port.Open("COM1"));
}

TEST_F(Port, SettingsLinuxCannotMakeChangeNothing) {
    TCommState good;
    ASSERT_TRUE(port.GetState(good));
    EXPECT_EQ(good.BaudRate, 19200u);
    EXPECT_EQ(good.ByteSize, 8);
    EXPECT_FALSE(good.ParityCheck);
    // The + turns each capture-less lambda into a plain function pointer, so the list has a single
    // type.
    for (auto change :
         {+[](TCommState& s) { s.BaudRate = 14400; }, +[](TCommState& s) { s.BaudRate = 0; },
          +[](TCommState& s) { s.StopBits = 3; }, +[](TCommState& s) { s.Parity = 5; },
          +[](TCommState& s) { s.ByteSize = 9; }}) {
        TCommState bad = good;
        // Odd parity and a second stop bit are asked for too, so a SetState that applied part of
        // the state would show on the line; the line must stay 19200, N, 1.
        bad.Parity = 1;
        bad.StopBits = 2;
        change(bad);
        EXPECT_FALSE(port.SetState(bad));
        const auto line = instrument.Line();
        EXPECT_EQ(line.speed, 19200u);
        EXPECT_EQ(line.parity, 'N');
        EXPECT_EQ(line.stopBits, 1);
    }
}

// StopBits 1 is the one-and-a-half code, which eight data bits cannot have; the port sets two
// instead, and GetState then reports 2.
TEST_F(Port, OneAndAHalfStopBitsWithEightDataBitsBecomeTwo) {
    TCommState state;
    ASSERT_TRUE(port.GetState(state));
    state.BaudRate = 57600;
    state.Parity = 1;
    state.StopBits = 1;
    ASSERT_TRUE(port.SetState(state));
    const auto line = instrument.Line();
    EXPECT_EQ(line.speed, 57600u);
    EXPECT_EQ(line.parity, 'O');
    EXPECT_EQ(line.stopBits, 2);
    ASSERT_TRUE(port.GetState(state));
    EXPECT_EQ(state.StopBits, 2);  // what the line makes
}

// All five bytes are already waiting, so the read returns at once, without waiting out the
// interval or the 5000 ms total.
TEST_F(Port, ReadTakesWhatArrivedAtOnce) {
    port.SetTimeouts({.ReadIntervalTimeout = 50, .ReadTotalTimeoutConstant = 5000});
    instrument.Send(sim::SimulatedInstrument::FromHex("01 02 03 04 05"));
    std::uint8_t data[5] = {};
    std::size_t got = 0;
    const auto elapsed = Elapsed([&] { got = port.Read(data, 5); });
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(data[4], 0x05);
    EXPECT_LT(elapsed, 2000ms);
}

// Only two of five bytes come: the 50 ms gap after them ends the read, far short of the 5000 ms
// total.
TEST_F(Port, PauseBetweenBytesEndsTheReadLongBeforeItsTotal) {
    port.SetTimeouts({.ReadIntervalTimeout = 50, .ReadTotalTimeoutConstant = 5000});
    instrument.Send(sim::SimulatedInstrument::FromHex("01 02"));
    std::uint8_t data[5] = {};
    std::size_t got = 0;
    const auto elapsed = Elapsed([&] { got = port.Read(data, 5); });
    EXPECT_EQ(got, 2u);
    EXPECT_GE(elapsed, 45ms);
    EXPECT_LT(elapsed, 2000ms);
}

TEST_F(Port, TotalTimeOutCountsTheMultiplierPerByte) {
    // Nothing arrives: the interval never starts, only the total ends the read.
    port.SetTimeouts({.ReadIntervalTimeout = 50,
                      .ReadTotalTimeoutMultiplier = 30,
                      .ReadTotalTimeoutConstant = 100});
    std::uint8_t data[10];
    std::size_t got = 1;
    // The total is 30 ms × 10 bytes + 100 = 400 ms; the lower bound of 390 ms leaves room for
    // timer slack.
    const auto elapsed = Elapsed([&] { got = port.Read(data, 10); });
    EXPECT_EQ(got, 0u);
    EXPECT_GE(elapsed, 390ms);
    EXPECT_LT(elapsed, 1500ms);
}

// The poll makes sure the bytes have reached the port before the purge, so it is the purge and not
// timing that empties it; the 20 ms read then finds nothing.
TEST_F(Port, PurgeDropsWhatArrived) {
    instrument.Send(sim::SimulatedInstrument::FromHex("AA BB CC"));
    pollfd p{port.Descriptor(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    EXPECT_TRUE(port.PurgeInput());
    port.SetTimeouts({.ReadTotalTimeoutConstant = 20});
    std::uint8_t data[3];
    EXPECT_EQ(port.Read(data, 3), 0u);
}

// Bytes that arrived before the hang-up may or may not survive it, but the read must end at once
// rather than wait out its 5000 ms; the write then sends no bytes, and Close still succeeds.
TEST_F(Port, HangUpEndsReadsAtOnceAndFailsWrites) {
    port.SetTimeouts({.ReadIntervalTimeout = 50, .ReadTotalTimeoutConstant = 5000});
    instrument.Send(sim::SimulatedInstrument::FromHex("01 02"));
    pollfd p{port.Descriptor(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    instrument.Unplug();
    std::uint8_t data[5] = {};
    std::size_t got = 0;
    const auto elapsed = Elapsed([&] { got = port.Read(data, 5); });
    EXPECT_LE(got, 2u);  // what had arrived, if the hang-up left it
    EXPECT_LT(elapsed, 2000ms);
    const std::uint8_t request[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
    EXPECT_EQ(port.Write(request, sizeof request), 0u);
    EXPECT_TRUE(port.Close());
}

}  // namespace

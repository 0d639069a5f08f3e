// The link against libmodbus, an implementation written elsewhere: libmodbus as the instrument
// answers the link's requests, and libmodbus as the master sends the simulated instrument the
// same frames as the link.
#include <fcntl.h>
#include <modbus.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link_fixture.h"

namespace {

// A libmodbus RTU server on the master side of a pseudo-terminal, registers 0x0000-0x0BFF.
class LibmodbusInstrument {
public:
    // posix_openpt makes the master side, grantpt and unlockpt make the slave side openable, and
    // ptsname_r gives the path the link will open.
    LibmodbusInstrument() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(master_, 0);
        EXPECT_EQ(::grantpt(master_), 0);
        EXPECT_EQ(::unlockpt(master_), 0);
        char name[128];
        EXPECT_EQ(::ptsname_r(master_, name, sizeof name), 0);
        slavePath_ = name;
        // Held open so that the master never reads EIO between the link's opens.
        slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        // Raw mode on the slave side passes bytes unchanged, without line editing or character
        // translation.
        termios t{};
        ::tcgetattr(slave_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave_, TCSANOW, &t);

        // No modbus_connect: the descriptor is already there, and the context only frames.
        ctx_ = modbus_new_rtu("/dev/null", 19200, 'N', 8, 1);
        // The master descriptor is handed to the context, so every receive and reply goes through
        // the pseudo-terminal.
        modbus_set_socket(ctx_, master_);
        // Only address 1 is answered; for any other address modbus_receive returns without a
        // request to record.
        modbus_set_slave(ctx_, 1);
        // With a 20 ms indication timeout modbus_receive returns regularly, so Serve sees stop_
        // soon after it is set.
        modbus_set_indication_timeout(ctx_, 0, 20000);
        // Only holding registers are mapped, 0x0C00 of them from address 0, so a request at 0x0C00
        // or above gets an exception reply.
        map_ = modbus_mapping_new_start_address(0, 0, 0, 0, 0x0000, 0x0C00, 0, 0);
        // The thread starts last, once the context and the map are ready for Serve.
        thread_ = std::thread([this] { Serve(); });
    }
    ~LibmodbusInstrument() {
        // Serve is stopped and joined before the map and the context are freed, because it uses
        // both until it returns; this can take up to one indication timeout.
        stop_ = true;
        thread_.join();
        modbus_mapping_free(map_);
        modbus_free(ctx_);
        ::close(slave_);
        ::close(master_);
    }

    const std::string& SlavePath() const { return slavePath_; }
    // reg must lie below 0x0C00, the size of tab_registers; it is not checked here. The lock keeps
    // Serve's modbus_reply from touching the same table meanwhile.
    void Set(std::uint16_t reg, std::uint16_t value) {
        std::lock_guard lock(mutex_);
        map_->tab_registers[reg] = value;
    }
    std::uint16_t Get(std::uint16_t reg) {
        std::lock_guard lock(mutex_);
        return map_->tab_registers[reg];
    }
    // The requests libmodbus accepted (its own CRC and length checks passed).
    std::vector<std::string> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Serve() {
        std::uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!stop_) {
            const int length = modbus_receive(ctx_, query);
            if (length <= 0)
                continue;  // time-out, another address, or a frame it refused
            // Recording and replying happen under one lock, so Set, Get and Requests never see a
            // write half applied.
            std::lock_guard lock(mutex_);
            requests_.push_back(sim::SimulatedInstrument::Hex(sim::Bytes(query, query + length)));
            modbus_reply(ctx_, query, length, map_);
        }
    }

    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    modbus_t* ctx_ = nullptr;
    modbus_mapping_t* map_ = nullptr;
    // Guards map_ and requests_ between the test thread and the Serve thread.
    std::mutex mutex_;
    std::vector<std::string> requests_;
    // Atomic because the destructor writes it while the Serve thread reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class AgainstLibmodbus : public ::testing::Test {
protected:
    void SetUp() override {
        // COM1 is made to resolve to the pseudo-terminal's slave path before the link opens it.
        ports.Link(1, server.SlavePath());
        ASSERT_TRUE(OpenOnCom1(link));
    }
    void TearDown() override { link.ClosePort(); }

    // Members are destroyed in reverse order: the link closes first, then the server stops its
    // thread and closes the pseudo-terminal, then the port folder goes.
    sim::PortFolder ports;
    LibmodbusInstrument server;
    CAdapter link;
};

TEST_F(AgainstLibmodbus, ReadsComeBackInHostOrder) {
    server.Set(0x0A00, 0x0000);
    server.Set(0x0A01, 0x3FC0);
    // Ten words 0x4241 onward in the device name area, read in one request below.
    for (int i = 0; i < 10; ++i)
        server.Set(0x0B00 + i, static_cast<std::uint16_t>(0x4241 + i));
    std::uint16_t words[10] = {};
    ASSERT_EQ(link.ReadRegisters(1, 0x0A00, 2, words), 0);
    EXPECT_EQ(words[0], 0x0000);
    EXPECT_EQ(words[1], 0x3FC0);
    ASSERT_EQ(link.ReadRegisters(1, 0x0B00, 10, words), 0);
    EXPECT_EQ(words[9], 0x4241 + 9);
    EXPECT_EQ(link.ReadRegisters(1, 0x0007, 3, words), 0);
    // libmodbus accepted exactly the link's three frames, equal to the known frames, so its own
    // CRC and length checks agree with the link.
    EXPECT_EQ(server.Requests(),
              (std::vector<std::string>{"01 03 0A 00 00 02 C7 D3", "01 03 0B 00 00 0A C7 E9",
                                        "01 03 00 07 00 03 B4 0A"}));
}

TEST_F(AgainstLibmodbus, WritesReachItsRegisters) {
    const std::uint16_t deadZone[2] = {0x0000, 0x3FC0};
    ASSERT_EQ(link.WriteRegisters(1, 0x0A00, 2, deadZone), 0);
    EXPECT_EQ(server.Get(0x0A01), 0x3FC0);
    for (std::uint16_t reg = 0x0800; reg <= 0x0803; ++reg) {
        // reg - 0x07FB gives 5, 6, 7 and 8 for 0x0800 to 0x0803, so each register gets a distinct
        // value.
        const std::uint16_t value = static_cast<std::uint16_t>(reg - 0x07FB);
        ASSERT_EQ(link.WriteRegisters(1, reg, 1, &value), 0);
        EXPECT_EQ(server.Get(reg), value);
    }
    std::vector<std::uint16_t> many(45);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<std::uint16_t>(0x100 + i);
    ASSERT_EQ(link.WriteRegisters(1, 0x0100, 45, many.data()), 0);
    EXPECT_EQ(server.Get(0x0100 + 44), 0x100 + 44);
    const auto requests = server.Requests();
    // Six requests: the dead zone, four single registers, and the 45-word write.
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0], "01 10 0A 00 00 02 04 00 00 3F C0 9C AF");
    EXPECT_EQ(requests[1], "01 10 08 00 00 01 02 00 05 EF 93");
    EXPECT_EQ(requests[2], "01 10 08 01 00 01 02 00 06 AE 43");
}

TEST_F(AgainstLibmodbus, ExceptionRepliesFailAsUnrecognisedReplies) {
    // Register 0x0C00 lies outside its map: exception 2, five bytes.
    std::uint16_t words[2] = {0xEEEE, 0xEEEE};
    // libmodbus answers with a five-byte exception reply; the read reports ecIncomplete, the write
    // ecNoAnswer, and the destination words keep their fill.
    EXPECT_EQ(link.ReadRegisters(1, 0x0C00, 2, words), ecIncomplete);
    EXPECT_EQ(words[0], 0xEEEE);
    EXPECT_EQ(link.WriteRegisters(1, 0x0C00, 2, words), ecNoAnswer);
    // Still in step: the next exchange works.
    EXPECT_EQ(link.ReadRegisters(1, 0x0000, 2, words), 0);
}

TEST_F(AgainstLibmodbus, OtherAddressGetsNoAnswer) {
    std::uint16_t word = 0;
    // libmodbus ignores address 2, so the link gets no reply and Serve records nothing.
    EXPECT_EQ(link.ReadRegisters(2, 0x0A00, 1, &word), ecNoAnswer);
    EXPECT_TRUE(server.Requests().empty());
}

// libmodbus as the master, against the simulated instrument.
class LibmodbusMaster : public ::testing::Test {
protected:
    void SetUp() override {
        // libmodbus opens the simulator's slave path directly as its serial port.
        ctx = modbus_new_rtu(instrument.SlavePath().c_str(), 19200, 'N', 8, 1);
        ASSERT_NE(ctx, nullptr);
        ASSERT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);
        modbus_set_slave(ctx, 1);
    }
    void TearDown() override {
        modbus_close(ctx);
        modbus_free(ctx);
    }

    sim::SimulatedInstrument instrument{1};
    modbus_t* ctx = nullptr;
};

TEST_F(LibmodbusMaster, SendsTheSameFramesAsTheLinkAndReadsTheSameValues) {
    instrument.SetFloat(0x0A00, 1.5f);
    instrument.SetText(0x0B00, "Indicator", 10);
    instrument.SetText(0x0007, "123456", 3);

    std::uint16_t theirs[10] = {};
    ASSERT_EQ(modbus_read_registers(ctx, 0x0A00, 2, theirs), 2);
    const std::uint16_t deadZone[2] = {0x0000, 0x4000};
    // This write leaves 2.0 in the dead zone of the simulator.
    ASSERT_EQ(modbus_write_registers(ctx, 0x0A00, 2, deadZone), 2);
    ASSERT_EQ(modbus_read_registers(ctx, 0x0B00, 10, theirs), 10);
    std::uint16_t theirText[3] = {};
    ASSERT_EQ(modbus_read_registers(ctx, 0x0007, 3, theirText), 3);
    const std::uint16_t address = 5;
    ASSERT_EQ(modbus_write_registers(ctx, 0x0800, 1, &address), 1);
    // The frames are captured, then the context is closed so the link can open the same port.
    const auto libmodbusFrames = instrument.FramesHex();
    modbus_close(ctx);

    instrument.ClearFrames();
    // 1.5 is restored after libmodbus's write of 2.0, so the link's first read sees the same value
    // libmodbus read.
    instrument.SetFloat(0x0A00, 1.5f);
    sim::PortFolder ports;
    ports.Link(1, instrument.SlavePath());
    CAdapter link;
    // The port number and Connected are set by hand here instead of through OpenOnCom1.
    link.PortNumber = 0;
    ASSERT_EQ(link.OpenPort(), 0);
    link.Connected = 1;
    std::uint16_t ours[10] = {};
    std::uint16_t ourDeadZone[2] = {};
    ASSERT_EQ(link.ReadRegisters(1, 0x0A00, 2, ourDeadZone), 0);
    ASSERT_EQ(link.WriteRegisters(1, 0x0A00, 2, deadZone), 0);
    ASSERT_EQ(link.ReadRegisters(1, 0x0B00, 10, ours), 0);
    std::uint16_t ourText[3] = {};
    ASSERT_EQ(link.ReadRegisters(1, 0x0007, 3, ourText), 0);
    ASSERT_EQ(link.WriteRegisters(1, 0x0800, 1, &address), 0);
    link.ClosePort();

    // Both masters must have put identical frames on the line, in the same order.
    EXPECT_EQ(instrument.FramesHex(), libmodbusFrames);
    EXPECT_EQ(libmodbusFrames.front(), "01 03 0A 00 00 02 C7 D3");
    // Both arrays hold the device name: the ten-register read overwrote the dead-zone words in
    // theirs, and ours got them directly.
    EXPECT_EQ(std::memcmp(ours, theirs, sizeof ours), 0);
    EXPECT_EQ(std::memcmp(ourText, theirText, sizeof ourText), 0);
    EXPECT_EQ(ourDeadZone[1], 0x3FC0);
    EXPECT_EQ(instrument.Register(0x0800), 5);
    // Reopened for TearDown.
    ASSERT_EQ(modbus_connect(ctx), 0);
}

}  // namespace

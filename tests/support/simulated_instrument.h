// A simulated instrument on the master side of a pseudo-terminal.
//
// A thread answers Modbus RTU functions 3 and 16 at its address from a register map covering the
// instrument's blocks (0x0000-0x0009, 0x0100-0x0109, 0x0800-0x0803, 0x0900-0x0901,
// 0x0A00-0x0A12, 0x0B00-0x0B09; other registers read as 0 and take writes too), records every
// frame it receives with its time, and can be told to misbehave per exchange.
//
// An exchange is one complete request frame (function 3: 8 bytes; function 16: 9 + its byte
// count), whatever its address: the instrument answers it only when it is addressed to it and its
// CRC is intact. A write is stored in the map unless the exchange is Silent or an Exception.
// Frames and exchanges are counted, and a misbehaviour chosen, before any reply byte is written,
// so a request that returned has always been counted.
// No Qt here: link tests, window tests and benchmarks all use it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// One request frame as it arrived, split off by the RTU silence after it.
struct ReceivedFrame {
    Bytes bytes;
    Clock::time_point firstByte;
    Clock::time_point lastByte;
};

// How the instrument answers one exchange.
struct Misbehaviour {
    enum class Kind {
        None,          // answer normally
        Silent,        // answer nothing
        CutAfter,      // send only the first `count` bytes of the proper reply
        PauseAfter,    // send `count` bytes, pause `pause`, then the rest
        FlipCrcBit,    // flip one bit of the reply's CRC
        FlipDataBit,   // flip one bit of the reply's first data byte (CRC left as computed before)
        Exception,     // answer with an exception frame, exception code `value`
        OtherAddress,  // answer (properly framed) from address `value`
        NoiseBefore,   // send `count` noise bytes right after the request arrived, then the reply
        ByteCount,     // for function 3: a reply with byte count `value` (data padded from the map)
        Raw,           // send `raw` as it stands (for a write, the write is stored)
    };
    Kind kind = Kind::None;
    int count = 0;
    std::chrono::milliseconds pause{0};
    std::uint8_t value = 0;
    Bytes raw{};
};

// One exchange's misbehaviour of the given kind, with its count where the kind takes one.
inline Misbehaviour Misbehave(Misbehaviour::Kind kind, int count = 0) {
    Misbehaviour m;
    m.kind = kind;
    m.count = count;
    return m;
}

class SimulatedInstrument {
public:
    explicit SimulatedInstrument(std::uint8_t address = 1);
    ~SimulatedInstrument();
    SimulatedInstrument(const SimulatedInstrument&) = delete;
    SimulatedInstrument& operator=(const SimulatedInstrument&) = delete;

    // The slave side of the pseudo-terminal, e.g. /dev/pts/7: what a COMn entry links to.
    const std::string& SlavePath() const;
    std::uint8_t Address() const;
    void SetAddress(std::uint8_t address);

    // Register map, host order.
    void SetRegister(std::uint16_t reg, std::uint16_t value);
    std::uint16_t Register(std::uint16_t reg) const;
    // A float in two registers, the low half of its bit pattern in the first.
    void SetFloat(std::uint16_t reg, float value);
    float Float(std::uint16_t reg) const;
    // A text of 8-bit characters, two per register, the first of each pair in the low byte;
    // `registers` registers are written, padded with zero bytes.
    void SetText(std::uint16_t reg, const std::string& bytes, int registers);
    std::string Text(std::uint16_t reg, int registers) const;  // up to the first zero byte

    // Misbehaviour. A rule for a start register wins over the queue; the queue serves the next
    // exchanges in order (one entry each); without either the instrument answers properly.
    void MisbehaveNext(const Misbehaviour& m, int exchanges = 1);
    void MisbehaveOn(std::uint16_t startRegister, Misbehaviour m);  // until Behave()
    void SetSilent(bool silent);  // every exchange, until SetSilent(false) or Behave()
    void Behave();                // forget every rule and the queue

    // Puts bytes on the line now, outside any exchange: noise, a late reply.
    void Send(const Bytes& bytes);
    // The instrument vanishes as an unplugged adapter does: the thread stops and both sides of
    // the pseudo-terminal close, so the program's open port sees a hang-up.
    void Unplug();

    // Frames received so far (requests, noise and all, split at line silence).
    std::vector<ReceivedFrame> Frames() const;
    std::size_t FrameCount() const;
    // Forgets the frames and sets the exchange count back to 0.
    void ClearFrames();
    // Waits until at least n frames have been received; false on time-out.
    bool WaitForFrames(std::size_t n, std::chrono::milliseconds timeout) const;
    // Waits until the instrument has answered (or deliberately not answered) n exchanges.
    std::size_t ExchangeCount() const;
    bool WaitForExchanges(std::size_t n, std::chrono::milliseconds timeout) const;

    // The termios settings of the line as the master side sees them (speed in bit/s, parity
    // 'N','E','O','M','S', stop bits 1 or 2), where Linux keeps them on a pseudo-terminal: it keeps
    // the speed, CSTOPB, PARODD and CMSPAR, but forces CS8 and clears PARENB, so even parity reads
    // as 'N' and the data bits always as 8.
    struct LineSettings {
        std::uint32_t speed = 0;
        char parity = 'N';
        int stopBits = 1;
        int dataBits = 8;
    };
    LineSettings Line() const;
    // Whether the terminal is marked for exclusive use (TIOCEXCL), read through the instrument's
    // own descriptor on the slave side, which it opened before anyone could mark it; nothing
    // once unplugged.
    std::optional<bool> Exclusive() const;

    // Convenience for the window tests: the frames as hex strings "01 03 0A 00 00 02 C7 D3".
    std::vector<std::string> FramesHex() const;
    static std::string Hex(const Bytes& bytes);
    static Bytes FromHex(const std::string& hex);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A temporary XDG_CONFIG_HOME whose tune/ports/COMn entries link to chosen devices, so the link
// opens a pseudo-terminal by its COM index exactly as a user's adapter. Restores the variable
// and removes the folder when destroyed.
class PortFolder {
public:
    PortFolder();
    ~PortFolder();
    PortFolder(const PortFolder&) = delete;
    PortFolder& operator=(const PortFolder&) = delete;

    // Links COM<number> (1..8) to target.
    void Link(int comNumber, const std::string& target);
    void Unlink(int comNumber);
    const std::string& ConfigHome() const;

private:
    std::string configHome_;
    std::optional<std::string> previous_;
};

}  // namespace sim

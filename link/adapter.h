// The Modbus link: one COM port, spoken to as Modbus RTU master with functions 3 and 16.
//
// CAdapter is a plain class: no base, no virtuals, no exceptions. Open and close answer 0 or -1;
// the two requests answer a TLinkResult. Everything runs on the caller's thread and blocks until
// the exchange has ended within its time-outs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/frames.h"
#include "serial/commport.h"

// Line speeds in bit/s by index; the window builds its speed lists from these too.
inline constexpr int SpeedTableSize = 8;
extern const std::uint32_t SpeedTable[SpeedTableSize];
// Windows parity codes by index: 0 none, 1 even, 2 odd, 3 mark, 4 space.
inline constexpr int ParityTableSize = 5;
extern const std::uint8_t ParityTable[ParityTableSize];
// Windows stop-bit codes by index: 0 one, 1 one and a half, 2 two.
inline constexpr int StopBitsTableSize = 3;
extern const std::uint8_t StopBitsTable[StopBitsTableSize];

class CAdapter {
public:
    CAdapter();
    // The owner closes the port first; a port still open goes with the object all the same, so a
    // forgotten ClosePort cannot keep the port locked until the program ends.
    ~CAdapter();
    CAdapter(const CAdapter&) = delete;
    CAdapter& operator=(const CAdapter&) = delete;

    // 0 when COM<PortNumber + 1> was opened and set up, -1 otherwise.
    int OpenPort();
    // 0 when an open port was closed, -1 when none was open or closing failed.
    int ClosePort();

    // Function 3: reads count holding registers from start into destination, in host order.
    // While Connected is 0 it returns ecNotConnected and sends nothing, whatever the count.
    // A count of 0 or above 47 (a reply of 5 + 2 * 47 bytes fills the reply buffer) returns
    // ecBadCount and sends nothing. A reply byte count k up to 95 is received whole and its CRC
    // checked; then k / 2 words are stored, never more than count. A larger k cannot be received
    // whole: the read takes in what the buffer holds and fails, ecIncomplete when even that fell
    // short, ecBadCrc otherwise. A failed exchange leaves the destination untouched.
    TLinkResult ReadRegisters(std::uint8_t slave, std::uint16_t start, std::uint16_t count,
                              std::uint16_t* destination);
    // Function 16: writes count registers from source, in host order, from start on.
    // While Connected is 0 it returns ecNotConnected and sends nothing, whatever the count.
    // A count below 0 or above MaxWriteRegisters returns ecBadCount and sends nothing.
    TLinkResult WriteRegisters(std::uint8_t slave, std::uint16_t start, std::int16_t count,
                               const std::uint16_t* source);

    // CRC-16/MODBUS over the first length bytes, stored behind them low byte first; returns 0.
    static int AppendCrc(std::uint8_t* frame, std::int16_t length);
    // CRC-16/MODBUS over a frame that ends in its own CRC: 0 when the frame is intact.
    static std::uint16_t CheckCrc(const std::uint8_t* frame, std::int8_t length);
    static std::uint16_t UpdateCrc(std::uint16_t crc, std::uint8_t byte);
    static std::uint16_t SwapBytes(std::uint16_t word);

    // The owner writes these five before OpenPort, and Connected after it.
    std::uint8_t PortNumber = 1;      // 0-based: index 0 is COM1
    std::uint8_t SpeedNumber = 4;     // index into SpeedTable
    std::uint16_t TimeOut = 400;      // constant part of the total read time-out at open, ms
    std::uint8_t Parity = 4;          // index into ParityTable
    std::uint8_t StopBits = 0;        // index into StopBitsTable
    std::uint16_t WriteFunction = 0;  // 16 once the first write was built
    std::uint16_t ReadFunction = 0;   // 3 once the first read was built
    TCommPort Handle;                 // the open port; invalid while closed
    std::uint8_t Connected = 0;       // set to 1 by the owner after a successful OpenPort

    // Each buffer holds 100 bytes, so a write carries at most 45 registers (9 + 90 bytes).
    static constexpr int FrameBufferSize = static_cast<int>(rtu::FrameSize);
    static constexpr int MaxWriteRegisters = rtu::MaxWriteRegisters;

private:
    // How many bytes of a reply follow its head, judged from the head.
    using ReplyRest = std::size_t (*)(const rtu::Frame& reply);
    // Sends the request's first length bytes (none where length is 0: ecBadCount) and takes the
    // reply in two reads, its head and then the rest the head announces; 0 when both arrived.
    TLinkResult Exchange(std::size_t length, std::size_t head, ReplyRest rest);

    rtu::Frame request_{};
    rtu::Frame reply_{};
};

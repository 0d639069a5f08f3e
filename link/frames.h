// Modbus RTU frames of the link as pure code on bytes: building the two requests and judging the
// parts of their replies. No port, no time: the link's requests only sequence these with the
// port, so every framing rule can be tried from hex frames alone.
//
// Every 16-bit field goes on the line high byte first, put there and taken off with shifts, so
// the host's byte order never matters. The CRC goes low byte first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Result of one request: 0 done, negative for a failed exchange.
using TLinkResult = std::int16_t;

inline constexpr TLinkResult ecNotConnected = -1;  // Connected is 0: nothing written or read
inline constexpr TLinkResult ecPortWrite = -2;     // the request did not leave completely
inline constexpr TLinkResult ecIncomplete = -5;    // the second part of the reply fell short
inline constexpr TLinkResult ecNoAnswer = -6;      // the first part of the reply fell short
inline constexpr TLinkResult ecBadCrc = -7;        // a whole reply arrived, but its CRC is wrong
inline constexpr TLinkResult ecBadCount = -8;      // a count the link cannot carry: nothing sent

namespace rtu {

// A request is assembled, and a reply received, in a buffer of this size.
inline constexpr std::size_t FrameSize = 100;
using Frame = std::array<std::uint8_t, FrameSize>;

// A read reply of 5 + 2n bytes and a write request of 9 + 2n bytes must fit a frame.
inline constexpr int MaxReadRegisters = (FrameSize - 5) / 2;   // 47
inline constexpr int MaxWriteRegisters = (FrameSize - 9) / 2;  // 45

inline constexpr std::size_t ReadRequestLength = 8;
// A read reply arrives as a head (address, function, byte count) and the rest.
inline constexpr std::size_t ReadReplyHeadLength = 3;
// A write reply arrives as its echo of the request's head and then its CRC.
inline constexpr std::size_t WriteReplyHeadLength = 6;
inline constexpr std::size_t WriteReplyLength = 8;

// CRC-16/MODBUS: reflected polynomial 0xA001, start 0xFFFF, no final XOR.
std::uint16_t UpdateCrc(std::uint16_t crc, std::uint8_t byte);
std::uint16_t Crc(const std::uint8_t* bytes, std::size_t length);
// The CRC of the first length bytes, stored behind them low byte first; returns the frame's whole
// length, length + 2. The frame must hold those two bytes.
std::size_t AppendCrc(std::uint8_t* frame, std::size_t length);

// Function 3 request into `request`: its length (8), or 0 when count is 0 or above
// MaxReadRegisters, which the link does not put on the line; `request` is then untouched.
std::size_t BuildReadRequest(Frame& request, std::uint8_t slave, std::uint8_t function,
                             std::uint16_t start, std::uint16_t count);
// Function 16 request with count words of source: its length (9 + 2 * count), or 0 when count
// is below 0 or above MaxWriteRegisters; `request` is then untouched.
std::size_t BuildWriteRequest(Frame& request, std::uint8_t slave, std::uint8_t function,
                              std::uint16_t start, std::int16_t count, const std::uint16_t* source);

// What the head of a read reply (its first 3 bytes) announces: the announced byte count k plus
// the CRC follow, k + 2 bytes. Where that does not fit behind the head, only what the frame
// holds is read and the exchange fails.
struct ReadReplyRest {
    std::size_t length;  // bytes to read behind the head: k + 2, or as many as the frame holds
    bool whole;          // the rest fits, so the whole reply can be judged by its CRC
};
ReadReplyRest JudgeReadReplyHead(const Frame& reply);

// A whole read reply, 5 + k bytes with k from its head: ecBadCrc when its CRC does not match or
// it cannot fit the frame, destination untouched; otherwise 0, with register i of the reply stored
// as destination word i for the first k / 2 registers, never more than count.
TLinkResult JudgeReadReply(const Frame& reply, std::uint16_t count, std::uint16_t* destination);

// A whole write reply, 8 bytes: 0 when its CRC matches, ecBadCrc otherwise. The echo of address,
// function, start and count is not compared with the request.
TLinkResult JudgeWriteReply(const Frame& reply);

}  // namespace rtu

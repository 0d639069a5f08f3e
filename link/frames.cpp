// Modbus RTU frames: building requests and judging replies, on bytes only.
#include "link/frames.h"

namespace rtu {

namespace {

void PutWord(Frame& frame, std::size_t at, std::uint16_t word) {
    frame[at] = static_cast<std::uint8_t>(word >> 8);
    frame[at + 1] = static_cast<std::uint8_t>(word & 0xFF);
}

std::uint16_t TakeWord(const Frame& frame, std::size_t at) {
    return static_cast<std::uint16_t>(frame[at] << 8 | frame[at + 1]);
}

}  // namespace

std::uint16_t UpdateCrc(std::uint16_t crc, std::uint8_t byte) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
        crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                        : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

std::uint16_t Crc(const std::uint8_t* bytes, std::size_t length) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < length; ++i)
        crc = UpdateCrc(crc, bytes[i]);
    return crc;
}

std::size_t AppendCrc(std::uint8_t* frame, std::size_t length) {
    const std::uint16_t crc = Crc(frame, length);
    frame[length] = static_cast<std::uint8_t>(crc & 0xFF);
    frame[length + 1] = static_cast<std::uint8_t>(crc >> 8);
    return length + 2;
}

std::size_t BuildReadRequest(Frame& request, std::uint8_t slave, std::uint8_t function,
                             std::uint16_t start, std::uint16_t count) {
    // No registers asked means nothing to read; more than 47 cannot come back in a reply frame.
    if (count == 0 || count > MaxReadRegisters)
        return 0;
    request[0] = slave;
    request[1] = function;
    PutWord(request, 2, start);
    PutWord(request, 4, count);
    return AppendCrc(request.data(), 6);
}

std::size_t BuildWriteRequest(Frame& request, std::uint8_t slave, std::uint8_t function,
                              std::uint16_t start, std::int16_t count,
                              const std::uint16_t* source) {
    if (count < 0 || count > MaxWriteRegisters)
        return 0;
    request[0] = slave;
    request[1] = function;
    PutWord(request, 2, start);
    PutWord(request, 4, static_cast<std::uint16_t>(count));
    request[6] = static_cast<std::uint8_t>(2 * count);
    for (int i = 0; i < count; ++i)
        PutWord(request, 7 + 2 * static_cast<std::size_t>(i), source[i]);
    return AppendCrc(request.data(), 7 + static_cast<std::size_t>(request[6]));
}

ReadReplyRest JudgeReadReplyHead(const Frame& reply) {
    const std::size_t announced = static_cast<std::size_t>(reply[2]) + 2;
    constexpr std::size_t room = FrameSize - ReadReplyHeadLength;
    // A byte count above 95 cannot be received whole, so its CRC cannot be checked: what the
    // frame holds is taken in within the time-outs and the exchange fails; the next request
    // drops the remainder.
    if (announced > room)
        return {room, false};
    return {announced, true};
}

TLinkResult JudgeReadReply(const Frame& reply, std::uint16_t count, std::uint16_t* destination) {
    // A reply that does not fit its frame was never received whole: nothing to judge it by.
    if (!JudgeReadReplyHead(reply).whole)
        return ecBadCrc;
    const std::size_t byteCount = reply[2];
    if (Crc(reply.data(), ReadReplyHeadLength + byteCount + 2) != 0)
        return ecBadCrc;
    // A byte count above twice the count asked is taken whole (its CRC is intact), but stores
    // no more words than were asked for.
    std::size_t words = byteCount / 2;
    if (words > count)
        words = count;
    for (std::size_t i = 0; i < words; ++i)
        destination[i] = TakeWord(reply, ReadReplyHeadLength + 2 * i);
    return 0;
}

TLinkResult JudgeWriteReply(const Frame& reply) {
    return Crc(reply.data(), WriteReplyLength) == 0 ? 0 : ecBadCrc;
}

}  // namespace rtu

// The Modbus link: function 3 and 16 requests as an RTU master, on one COM port.
#include "link/adapter.h"

#include <bit>
#include <cstdio>
#include <cstring>

// The words the caller hands over are in host order; SwapBytes turns them into line order only
// on a little-endian host.
static_assert(std::endian::native == std::endian::little);

const std::uint32_t SpeedTable[SpeedTableSize] = {1200,  2400,  4800,  9600,
                                                  19200, 38400, 57600, 115200};
// The window's order is none, even, odd; the Windows codes run none, odd, even.
const std::uint8_t ParityTable[ParityTableSize] = {0, 2, 1, 3, 4};
const std::uint8_t StopBitsTable[StopBitsTableSize] = {0, 1, 2};

namespace {

// Read time-outs of each request: the pause allowed between two bytes, and the total of each of
// the two reads of the reply.
constexpr std::uint32_t ByteInterval = 50;
constexpr std::uint32_t ReadReplyTime = 100;
constexpr std::uint32_t WriteReplyTime = 500;

// A read reply is 5 + 2n bytes and must fit the reply buffer.
constexpr int MaxReadRegisters = (CAdapter::FrameBufferSize - 5) / 2;

void SetReplyTimeouts(TCommPort& port, std::uint32_t total) {
    TCommTimeouts timeouts;
    port.GetTimeouts(timeouts);
    timeouts.ReadIntervalTimeout = ByteInterval;
    timeouts.ReadTotalTimeoutConstant = total;
    port.SetTimeouts(timeouts);
}

void PutWord(std::uint8_t* at, std::uint16_t hostWord) {
    const std::uint16_t line = CAdapter::SwapBytes(hostWord);
    std::memcpy(at, &line, sizeof line);
}

}  // namespace

CAdapter::CAdapter() = default;

CAdapter::~CAdapter() = default;

int CAdapter::OpenPort() {
    // The window offers only indexes inside the tables; anything else opens nothing rather than
    // read beyond them.
    if (SpeedNumber >= SpeedTableSize || Parity >= ParityTableSize ||
        StopBits >= StopBitsTableSize) {
        return -1;
    }
    char name[8];
    std::snprintf(name, sizeof name, "COM%d", PortNumber + 1);
    if (!Handle.Open(name))
        return -1;

    TCommTimeouts timeouts;
    Handle.GetTimeouts(timeouts);
    timeouts.ReadIntervalTimeout = ByteInterval;
    timeouts.ReadTotalTimeoutConstant = TimeOut;
    Handle.SetTimeouts(timeouts);

    // A refused setting is no failure of the open: the port is there, the line stays as it was.
    TCommState state;
    Handle.GetState(state);
    state.DtrOn = true;
    state.RtsOn = true;
    state.ParityCheck = false;
    state.BaudRate = SpeedTable[SpeedNumber];
    state.ByteSize = 8;
    state.Parity = ParityTable[Parity];
    state.StopBits = StopBitsTable[StopBits];
    Handle.SetState(state);
    return 0;
}

int CAdapter::ClosePort() {
    if (!Handle.IsOpen())
        return -1;
    return Handle.Close() ? 0 : -1;
}

TLinkResult CAdapter::ReadRegisters(std::uint8_t slave, std::uint16_t start, std::uint16_t count,
                                    std::uint16_t* destination) {
    SetReplyTimeouts(Handle, ReadReplyTime);
    TLinkResult result = 0;
    ReadFunction = 3;

    // No registers asked means nothing to read; more than 47 cannot come back in the reply
    // buffer. Neither goes on the line.
    if (count == 0 || count > MaxReadRegisters)
        return ecBadCount;
    request_[0] = slave;
    request_[1] = static_cast<std::uint8_t>(ReadFunction);
    PutWord(request_ + 2, start);
    PutWord(request_ + 4, count);
    AppendCrc(request_, 6);

    if (Connected == 0)
        return ecNotConnected;
    Handle.PurgeInput();
    if (Handle.Write(request_, 8) != 8)
        return ecPortWrite;
    if (Handle.Read(reply_, 3) < 3)
        return ecNoAnswer;

    const int byteCount = reply_[2];
    const std::size_t rest = static_cast<std::size_t>(byteCount) + 2;
    constexpr std::size_t room = FrameBufferSize - 3;
    if (rest > room) {
        // A byte count above 95 cannot be received whole, so its CRC cannot be checked: take in
        // what the buffer holds within the time-outs and fail the exchange, ecIncomplete when
        // even that fell short, ecBadCrc otherwise. The next request drops the remainder.
        return Handle.Read(reply_ + 3, room) < room ? ecIncomplete : ecBadCrc;
    }
    if (Handle.Read(reply_ + 3, rest) < rest)
        return ecIncomplete;
    if (CheckCrc(reply_, static_cast<std::int8_t>(byteCount + 5)) != 0)
        return ecBadCrc;

    // A byte count above twice the count asked is taken whole (its CRC is intact), but stores
    // no more words than were asked for.
    int words = byteCount / 2;
    if (words > count)
        words = count;
    for (int i = 0; i < words; ++i) {
        std::uint16_t line;
        std::memcpy(&line, reply_ + 3 + 2 * i, sizeof line);
        destination[i] = SwapBytes(line);
    }
    return result;
}

TLinkResult CAdapter::WriteRegisters(std::uint8_t slave, std::uint16_t start, std::int16_t count,
                                     const std::uint16_t* source) {
    SetReplyTimeouts(Handle, WriteReplyTime);
    WriteFunction = 16;

    // 9 + 2 * 45 = 99 bytes is all the request buffer holds.
    if (count < 0 || count > MaxWriteRegisters)
        return ecBadCount;
    request_[0] = slave;
    request_[1] = static_cast<std::uint8_t>(WriteFunction);
    PutWord(request_ + 2, start);
    PutWord(request_ + 4, static_cast<std::uint16_t>(count));
    request_[6] = static_cast<std::uint8_t>(2 * count);
    for (int i = 0; i < count; ++i)
        PutWord(request_ + 7 + 2 * i, source[i]);
    const int length = 7 + request_[6];
    AppendCrc(request_, static_cast<std::int16_t>(length));
    const std::size_t frameLength = static_cast<std::size_t>(length) + 2;

    if (Connected == 0)
        return ecNotConnected;
    Handle.PurgeInput();
    if (Handle.Write(request_, frameLength) != frameLength)
        return ecPortWrite;
    if (Handle.Read(reply_, 6) < 6)
        return ecNoAnswer;
    if (Handle.Read(reply_ + 6, 2) < 2)
        return ecIncomplete;
    return CheckCrc(reply_, 8) == 0 ? 0 : ecBadCrc;
}

int CAdapter::AppendCrc(std::uint8_t* frame, std::int16_t length) {
    if (length < 0)
        return 0;
    std::uint16_t crc = 0xFFFF;
    for (int i = 0; i < length; ++i)
        crc = UpdateCrc(crc, frame[i]);
    frame[length] = static_cast<std::uint8_t>(crc & 0xFF);
    frame[length + 1] = static_cast<std::uint8_t>(crc >> 8);
    return 0;
}

std::uint16_t CAdapter::CheckCrc(const std::uint8_t* frame, std::int8_t length) {
    std::uint16_t crc = 0xFFFF;
    for (int i = 0; i < length; ++i)
        crc = UpdateCrc(crc, frame[i]);
    return crc;
}

std::uint16_t CAdapter::UpdateCrc(std::uint16_t crc, std::uint8_t byte) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
        crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                        : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

std::uint16_t CAdapter::SwapBytes(std::uint16_t word) {
    return static_cast<std::uint16_t>(word << 8 | word >> 8);
}

// The Modbus link: function 3 and 16 requests as an RTU master, on one COM port.
#include "link/adapter.h"

#include <cstdio>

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

void SetReplyTimeouts(TCommPort& port, std::uint32_t total) {
    TCommTimeouts timeouts;
    port.GetTimeouts(timeouts);
    timeouts.ReadIntervalTimeout = ByteInterval;
    timeouts.ReadTotalTimeoutConstant = total;
    port.SetTimeouts(timeouts);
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

TLinkResult CAdapter::Exchange(std::size_t length, std::size_t head, ReplyRest rest) {
    if (Connected == 0)
        return ecNotConnected;
    // A count the buffers cannot carry goes nowhere near the line.
    if (length == 0)
        return ecBadCount;
    Handle.PurgeInput();
    if (Handle.Write(request_.data(), length) != length)
        return ecPortWrite;
    if (Handle.Read(reply_.data(), head) < head)
        return ecNoAnswer;
    const std::size_t restLength = rest(reply_);
    if (Handle.Read(reply_.data() + head, restLength) < restLength)
        return ecIncomplete;
    return 0;
}

TLinkResult CAdapter::ReadRegisters(std::uint8_t slave, std::uint16_t start, std::uint16_t count,
                                    std::uint16_t* destination) {
    SetReplyTimeouts(Handle, ReadReplyTime);
    ReadFunction = 3;
    const std::size_t length = rtu::BuildReadRequest(
        request_, slave, static_cast<std::uint8_t>(ReadFunction), start, count);
    const TLinkResult exchanged =
        Exchange(length, rtu::ReadReplyHeadLength,
                 [](const rtu::Frame& reply) { return rtu::JudgeReadReplyHead(reply).length; });
    if (exchanged < 0)
        return exchanged;
    return rtu::JudgeReadReply(reply_, count, destination);
}

TLinkResult CAdapter::WriteRegisters(std::uint8_t slave, std::uint16_t start, std::int16_t count,
                                     const std::uint16_t* source) {
    SetReplyTimeouts(Handle, WriteReplyTime);
    WriteFunction = 16;
    const std::size_t length = rtu::BuildWriteRequest(
        request_, slave, static_cast<std::uint8_t>(WriteFunction), start, count, source);
    // Behind the echo of the request's head only its CRC follows.
    const TLinkResult exchanged = Exchange(
        length, rtu::WriteReplyHeadLength,
        [](const rtu::Frame&) { return rtu::WriteReplyLength - rtu::WriteReplyHeadLength; });
    if (exchanged < 0)
        return exchanged;
    return rtu::JudgeWriteReply(reply_);
}

int CAdapter::AppendCrc(std::uint8_t* frame, std::int16_t length) {
    if (length >= 0)
        rtu::AppendCrc(frame, static_cast<std::size_t>(length));
    return 0;
}

std::uint16_t CAdapter::CheckCrc(const std::uint8_t* frame, std::int8_t length) {
    return length < 0 ? 0xFFFF : rtu::Crc(frame, static_cast<std::size_t>(length));
}

std::uint16_t CAdapter::UpdateCrc(std::uint16_t crc, std::uint8_t byte) {
    return rtu::UpdateCrc(crc, byte);
}

std::uint16_t CAdapter::SwapBytes(std::uint16_t word) {
    return static_cast<std::uint16_t>(word << 8 | word >> 8);
}

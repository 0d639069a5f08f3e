#include "window/registers.h"

#include <array>
#include <cstring>

namespace {

// The instrument's map: where each parameter starts and how many bytes it spans.
constexpr std::array<TRegisterSpan, ParamCodeCount> kSpans{{
    {0x0000, 4},   // pcValue
    {0x0007, 6},   // pcValueText
    {0x0002, 4},   // pcReg2
    {0x0004, 2},   // pcClbrSource
    {0x0005, 2},   // pcSelfDiag
    {0x0006, 2},   // pcEepromErrors
    {0x0100, 20},  // pcProgVer
    {0x0800, 2},   // pcNetAddr
    {0x0801, 2},   // pcPortSpeed
    {0x0802, 2},   // pcPortStopBit
    {0x0803, 2},   // pcPortParity
    {0x0900, 2},   // pcClbrBottom
    {0x0901, 2},   // pcClbrTop
    {0x0A00, 4},   // pcDeadSpace
    {0x0A02, 4},   // pcRangeSet
    {0x0A04, 4},   // pcBottomRange
    {0x0A06, 4},   // pcTopRange
    {0x0A08, 4},   // pcRElSignalBottomRange
    {0x0A0A, 4},   // pcRElSignalTopRange
    {0x0A0C, 2},   // pcDecimalPointPos
    {0x0A0D, 2},   // pcBrightness
    {0x0A0E, 6},   // pcUnit
    {0x0A11, 2},   // pcScaleType
    {0x0A12, 2},   // pcBlink
    {0x0B00, 20},  // pcDevName
}};

}  // namespace

TRegisterSpan RegisterSpan(int code) {
    if (code < 0 || code >= ParamCodeCount)
        return {0, 0};
    return kSpans[static_cast<std::size_t>(code)];
}

void ClearLeadingText(std::uint8_t* buffer, std::size_t size) {
    for (std::size_t i = 0; i < size && buffer[i] != 0; ++i)
        buffer[i] = 0;
}

// The buffer is only byte-aligned as far as these helpers know, so words and floats are copied
// rather than accessed in place.
std::uint16_t GetU16(const std::uint8_t* buffer) {
    std::uint16_t value;
    std::memcpy(&value, buffer, sizeof value);
    return value;
}

void PutU16(std::uint8_t* buffer, std::uint16_t value) {
    std::memcpy(buffer, &value, sizeof value);
}

float GetF32(const std::uint8_t* buffer) {
    float value;
    std::memcpy(&value, buffer, sizeof value);
    return value;
}

void PutF32(std::uint8_t* buffer, float value) {
    std::memcpy(buffer, &value, sizeof value);
}

QByteArray GetText(const std::uint8_t* buffer, int bytes) {
    int length = 0;
    while (length < bytes && buffer[length] != 0)
        ++length;
    return QByteArray(reinterpret_cast<const char*>(buffer), length);
}

void PutText(std::uint8_t* buffer, std::size_t size, const QByteArray& text) {
    if (size == 0)
        return;
    std::size_t length = static_cast<std::size_t>(text.size());
    if (length > size - 1)
        length = size - 1;
    std::memcpy(buffer, text.constData(), length);
    buffer[length] = 0;
}

bool GetFlag(const std::uint8_t* buffer, int bit) {
    if (bit < 0 || bit > 15)
        return false;
    return ((GetU16(buffer) >> bit) & 1U) != 0;
}

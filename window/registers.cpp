/*
 * Maps each parameter code to the register where it starts and the bytes it spans, and reads and
 * writes values in the word buffer that requests fill and send. Every text routine goes through
 * ByteAt and SetByteAt, so their shifts alone fix which half of a word holds which character.
 * Numbers sit in the first one or two words.
 */
#include "window/registers.h"

#include <algorithm>
#include <bit>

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
    // A code outside 0..24 gives the empty span {0, 0}, so a request built from it asks for zero
    // registers.
    if (code < 0 || code >= ParamCodeCount)
        return {0, 0};
    return kSpans[static_cast<std::size_t>(code)];
}

std::uint8_t ByteAt(const TValueBuffer& buffer, std::size_t index) {
    // Example: index 5 gives word 2 shifted right by 8, its high byte.
    const unsigned shift = (index % 2) * 8;
    return static_cast<std::uint8_t>(buffer[index / 2] >> shift);
}

void SetByteAt(TValueBuffer& buffer, std::size_t index, std::uint8_t byte) {
    const unsigned shift = (index % 2) * 8;
    std::uint16_t& word = buffer[index / 2];
    // The mask keeps the word's other byte, so only the addressed byte changes.
    word = static_cast<std::uint16_t>((word & ~(0xFFU << shift)) | (unsigned{byte} << shift));
}

void ClearLeadingText(TValueBuffer& buffer) {
    // Stops at the first zero byte or the buffer's end, so bytes after a terminator are kept.
    for (std::size_t i = 0; i < ValueBufferSize && ByteAt(buffer, i) != 0; ++i)
        SetByteAt(buffer, i, 0);
}

std::uint16_t GetU16(const TValueBuffer& buffer) {
    return buffer[0];
}

void PutU16(TValueBuffer& buffer, std::uint16_t value) {
    buffer[0] = value;
}

float GetF32(const TValueBuffer& buffer) {
    // Word 0 gives the low 16 bits and word 1 the high, the reverse of PutF32.
    return std::bit_cast<float>(std::uint32_t{buffer[0]} | (std::uint32_t{buffer[1]} << 16));
}

void PutF32(TValueBuffer& buffer, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    buffer[0] = static_cast<std::uint16_t>(bits);
    buffer[1] = static_cast<std::uint16_t>(bits >> 16);
}

QByteArray GetText(const TValueBuffer& buffer, int bytes) {
    // A zero or negative count reads nothing; a count above 200 is cut to 200.
    const std::size_t limit = std::min<std::size_t>(bytes > 0 ? bytes : 0, ValueBufferSize);
    QByteArray text;
    for (std::size_t i = 0; i < limit; ++i) {
        const std::uint8_t byte = ByteAt(buffer, i);
        if (byte == 0)
            break;
        text.append(static_cast<char>(byte));
    }
    return text;
}

void PutText(TValueBuffer& buffer, const QByteArray& text) {
    // One byte is left for the terminator: a 250-byte text copies 199 bytes and puts the zero at
    // byte 199.
    const std::size_t length = std::min<std::size_t>(text.size(), ValueBufferSize - 1);
    for (std::size_t i = 0; i < length; ++i)
        SetByteAt(buffer, i, static_cast<std::uint8_t>(text[static_cast<qsizetype>(i)]));
    SetByteAt(buffer, length, 0);
}

bool GetFlag(const TValueBuffer& buffer, int bit) {
    // A bit outside 0..15 reads as clear.
    if (bit < 0 || bit > 15)
        return false;
    return ((GetU16(buffer) >> bit) & 1U) != 0;
}

// The instrument's register map and the four ways a value sits in registers. Pure value code:
// no I/O, no Qt widgets.
//
// The value buffer is words, as the link moves them: word i is register i of a request. Where a
// value is bytes (a text), byte 2i is the low byte of word i and byte 2i+1 its high byte, reached
// with shifts, so the layout is the same on any host:
//   U16   one register in word 0
//   F32   an IEEE single in two registers: word 0 the low 16 bits of its bit pattern, word 1 the
//         high 16 bits
//   TEXT  8-bit characters (code page 1251), two per register, the first of each pair in the
//         register's low byte: byte i is character i
//   FLAGS single bits of word 0, bit 0 the lowest
#pragma once

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t ValueBufferWords = 100;
inline constexpr std::size_t ValueBufferSize = 2 * ValueBufferWords;  // in bytes
using TValueBuffer = std::array<std::uint16_t, ValueBufferWords>;

enum TParamCode : int {
    pcValue = 0,
    pcValueText = 1,
    pcReg2 = 2,
    pcClbrSource = 3,
    pcSelfDiag = 4,
    pcEepromErrors = 5,
    pcProgVer = 6,
    pcNetAddr = 7,
    pcPortSpeed = 8,
    pcPortStopBit = 9,
    pcPortParity = 10,
    pcClbrBottom = 11,
    pcClbrTop = 12,
    pcDeadSpace = 13,
    pcRangeSet = 14,
    pcBottomRange = 15,
    pcTopRange = 16,
    pcRElSignalBottomRange = 17,
    pcRElSignalTopRange = 18,
    pcDecimalPointPos = 19,
    pcBrightness = 20,
    pcUnit = 21,
    pcScaleType = 22,
    pcBlink = 23,
    pcDevName = 24,
};
inline constexpr int ParamCodeCount = 25;

struct TRegisterSpan {
    std::uint16_t start;
    std::int8_t bytes;  // 2, 4, 6 or 20
};

// The span of a code 0..24.
TRegisterSpan RegisterSpan(int code);

// The buffer as bytes: index 0..ValueBufferSize-1.
std::uint8_t ByteAt(const TValueBuffer& buffer, std::size_t index);
void SetByteAt(TValueBuffer& buffer, std::size_t index, std::uint8_t byte);

// Clears the buffer as a text: every byte before its first zero byte becomes zero.
void ClearLeadingText(TValueBuffer& buffer);

std::uint16_t GetU16(const TValueBuffer& buffer);
void PutU16(TValueBuffer& buffer, std::uint16_t value);
float GetF32(const TValueBuffer& buffer);
void PutF32(TValueBuffer& buffer, float value);
// The characters up to the first zero byte, never more than `bytes` (at most the buffer's).
QByteArray GetText(const TValueBuffer& buffer, int bytes);
// Copies text and its terminating zero to the buffer's start; a text too long for the buffer is
// cut so that the copy and its zero stay within it.
void PutText(TValueBuffer& buffer, const QByteArray& text);
bool GetFlag(const TValueBuffer& buffer, int bit);

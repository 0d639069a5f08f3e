// The instrument's register map and the four ways a value sits in registers. Pure value code:
// no I/O, no Qt widgets.
//
// The value buffer holds host-order 16-bit words, as the link moves them:
//   U16   one register in word 0
//   F32   an IEEE single in two registers, the low half of its bit pattern first; in the buffer,
//         bytes 0..3 hold the float in host order
//   TEXT  8-bit characters (code page 1251), two per register, the first of each pair in the
//         register's low byte; in the buffer byte i is character i
//   FLAGS single bits of word 0, bit 0 the lowest
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t ValueBufferSize = 200;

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

// Clears the buffer as a text: every byte before its first zero byte becomes zero.
void ClearLeadingText(std::uint8_t* buffer, std::size_t size);

std::uint16_t GetU16(const std::uint8_t* buffer);
void PutU16(std::uint8_t* buffer, std::uint16_t value);
float GetF32(const std::uint8_t* buffer);
void PutF32(std::uint8_t* buffer, float value);
// The characters up to the first zero byte, never more than `bytes`.
QByteArray GetText(const std::uint8_t* buffer, int bytes);
// Copies text and its terminating zero to the buffer's start; a text too long for the buffer is
// cut so that the copy and its zero stay within `size` bytes.
void PutText(std::uint8_t* buffer, std::size_t size, const QByteArray& text);
bool GetFlag(const std::uint8_t* buffer, int bit);

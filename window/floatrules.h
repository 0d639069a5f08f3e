// How the mode page turns its real numbers into text and back. Both directions use the locale's
// decimal separator as it is at the moment of the call. Pure code: no widgets, no I/O.
#pragma once

#include <QString>

// The decimals the mode page shows the range's bounds and its set point with: as read, as a write
// holds them to their partner, and as the typing limits put them back in a field.
inline constexpr int RangeDecimals = 3;

// A value in fixed-point notation with `decimals` decimals: the value's 18 leading significant
// digits (the last to nearest), cut at the decimals with an exact half going away from zero.
// "NAN", "INF" and "-INF" for the values that are no numbers; from 10^18 on the scientific form
// ("1,5E20"); a value that comes out as nothing but zeros has no sign ("0,000").
QString FloatToText(long double value, int decimals);

// Reads a field's text: spaces, an optional sign, digits, optionally the separator and digits,
// optionally E or e with an optional sign and digits, spaces. A run of digits may be empty, but
// the sign must be followed by a digit or the separator (a lone separator is 0, an exponent
// without digits is exponent 0). Anything else, and a value beyond extended precision, throws
// EConvertError::NotAFloat(text).
long double TextToFloat(const QString& text);
// The same without throwing: false where TextToFloat would throw.
bool TryTextToFloat(const QString& text, long double& value);

// The nearest single-precision value; false when the value lies beyond the single range (it
// would round to an infinity), `single` then untouched.
bool NarrowToSingle(long double value, float& single);
// The nearest double-precision value; false beyond the double range.
bool NarrowToDouble(long double value, double& result);

// TextToFloat narrowed to single precision; a value beyond the single range counts as no number
// and throws EConvertError::NotAFloat(text) as well.
float TextToSingle(const QString& text);
bool TryTextToSingle(const QString& text, float& value);

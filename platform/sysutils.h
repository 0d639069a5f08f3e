// Text and number conversions the window relies on, the locale's decimal separator, the
// platform's exception classes and the Windows Cyrillic code page (1251) that instrument texts
// travel in.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

#include <exception>
#include <string>

// The platform's exception: a message, shown by the standard exception box.
class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& Message() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// A text that is no number: "'%s' is not a valid floating point value".
class EConvertError : public Exception {
public:
    using Exception::Exception;
    static EConvertError NotAFloat(const QString& text);
};

// Decimal text, or hexadecimal with "0x" or "$", optional sign, within 32 bits; else def.
// Leading spaces are skipped, trailing ones are not; hexadecimal text is a 32-bit pattern
// ("$FFFFFFFF" is -1), decimal text must lie within the signed range.
int StrToIntDef(const QString& text, int def);
QString IntToStr(long long value);

// The locale's decimal separator at the moment of the call (QLocale().decimalPoint()).
QChar DecimalSeparator();

// Code page 1251 both ways: every byte reads as a character of its own that writes back as the
// same byte (0x98, which has no character, as U+0098); a character the code page cannot hold
// becomes '?'.
QByteArray ToCp1251(const QString& text);
QString FromCp1251(const QByteArray& bytes);

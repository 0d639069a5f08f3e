// One row of the window's parameter table: how a parameter of a page travels between its control
// and the value buffer, and how its control shows a failure. The main window reads and writes any
// row with the same two functions (requests.cpp); each page file describes its own rows.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <utility>

#include "window/registers.h"

class QWidget;

// How a failed request shows on the parameter's control, and how a successful one restores it.
enum class TMark {
    None,        // the error label only
    Text,        // the control's text red; back to the window-text colour
    Background,  // the control's background red; back to the button face
};

// A value taken from a control, in its encoding.
struct TValue {
    enum class Encoding { U16, F32, Text };
    Encoding encoding = Encoding::U16;
    std::uint16_t word = 0;  // U16
    float single = 0;        // F32
    QByteArray text;         // TEXT, code page 1251
};

// What a write takes from its control.
struct TTaken {
    enum class Outcome {
        Send,     // the value goes to the instrument
        Nothing,  // nothing to send: the write ends at once, silently
        Refused,  // the window refuses the value: the write ends with ecBadParams, nothing sent
    };
    Outcome outcome = Outcome::Send;
    TValue value;

    static TTaken Send(std::uint16_t word) {
        TTaken taken;
        taken.value.word = word;
        return taken;
    }
    static TTaken Send(float single) {
        TTaken taken;
        taken.value.encoding = TValue::Encoding::F32;
        taken.value.single = single;
        return taken;
    }
    static TTaken Send(QByteArray text) {
        TTaken taken;
        taken.value.encoding = TValue::Encoding::Text;
        taken.value.text = std::move(text);
        return taken;
    }
    static TTaken Nothing() {
        TTaken taken;
        taken.outcome = Outcome::Nothing;
        return taken;
    }
    static TTaken Refused() {
        TTaken taken;
        taken.outcome = Outcome::Refused;
        return taken;
    }
};

// Whether a write takes its value before or after SelectRegister. Taking reads only the control,
// but a refusal or a failure of the take ends the write: where it ends, before or after the
// selection has cleared the buffer's leading bytes, shows in what a later text write carries.
enum class TTakeWhen { AfterSelection, BeforeSelection };

struct TParameter {
    int code = -1;  // its TParamCode; -1 for a code no page reads or writes
    QWidget* control = nullptr;
    TMark readMark = TMark::Text;
    TMark writeMark = TMark::Text;
    // What a failure clears besides the mark; empty where it clears nothing.
    std::function<void()> clearOnReadFailure;
    std::function<void()> clearOnWriteFailure;
    // Shows a read value in the control; a setter may run a handler bound to the control, and
    // what that throws ends the request there.
    std::function<void(const TValueBuffer&)> show;
    // Shows the value as written; empty: as `show`.
    std::function<void(const TValueBuffer&)> showWritten;
    // The value of a write; empty for a parameter that is only read.
    std::function<TTaken()> take;
    TTakeWhen takeWhen = TTakeWhen::AfterSelection;
};

// The mode page's typing limits: the watchers that hold the dead zone, the range bounds and the
// set point while the user types, and the rule that ties the decimal-point positions to the top
// of the demanded range.
//
// A watcher reads its own field "protected" (a text that is no number counts as 0) and the other
// field "unprotected" (a text that is no number ends the watcher in the exception box). A value
// beyond the precision in which a watcher holds it counts as no number in both.
#include <QRadioButton>

#include "platform/sysutils.h"
#include "window/floatrules.h"
#include "window/mainform.h"

namespace {

constexpr int kDecimals = 3;

float ProtectedSingle(const TEdit* field) {
    float value = 0;
    if (!TryTextToSingle(field->Text(), value))
        return 0.0f;
    return value;
}

float UnprotectedSingle(const TEdit* field) {
    return TextToSingle(field->Text());
}

TEdit* SendingEdit(QObject* sender) {
    return qobject_cast<TEdit*>(sender);
}

}  // namespace

void TfrmMain::edtModeDeadSpaceChange(QObject* /*sender*/) {
    const float value = ProtectedSingle(edtModeDeadSpace);
    // The masked field fits the integer texts to its positions.
    if (value < 0.0f)
        edtModeDeadSpace->SetText(QStringLiteral("0"));
    else if (value > 2.0f)
        edtModeDeadSpace->SetText(QStringLiteral("2"));
}

void TfrmMain::edtModeDeadSpaceEnter(QObject* /*sender*/) {
    edtModeDeadSpace->OnChange = [this](QObject* sender) { edtModeDeadSpaceChange(sender); };
}

void TfrmMain::edtModeDeadSpaceExit(QObject* /*sender*/) {
    // From the first exit on, texts the program puts here stand as they come.
    edtModeDeadSpace->OnChange = nullptr;
}

void TfrmMain::edtModeRElSignalBottomRangeChange(QObject* /*sender*/) {
    const float bottom = ProtectedSingle(edtModeRElSignalBottomRange);
    const float top = UnprotectedSingle(edtModeRElSignalTopRange);
    if (bottom > top)
        edtModeRElSignalBottomRange->SetText(FloatToText(top, kDecimals));
}

void TfrmMain::edtModeRElSignalBottomRangeEnter(QObject* /*sender*/) {
    edtModeRElSignalBottomRange->OnChange = [this](QObject* sender) {
        edtModeRElSignalBottomRangeChange(sender);
    };
}

void TfrmMain::edtModeRElSignalTopRangeChange(QObject* /*sender*/) {
    const float top = ProtectedSingle(edtModeRElSignalTopRange);
    const float bottom = UnprotectedSingle(edtModeRElSignalBottomRange);
    if (top < bottom)
        edtModeRElSignalTopRange->SetText(FloatToText(bottom, kDecimals));
}

void TfrmMain::edtModeRElSignalTopRangeEnter(QObject* /*sender*/) {
    edtModeRElSignalTopRange->OnChange = [this](QObject* sender) {
        edtModeRElSignalTopRangeChange(sender);
    };
}

void TfrmMain::edtModeRangeSetChange(QObject* /*sender*/) {
    // The limit is 1.2 times the top as typed, taken at extended precision and kept as a double;
    // the set point is compared at extended precision.
    const QString topText = edtModeTopRange->Text();
    double limit = 0;
    if (!NarrowToDouble(TextToFloat(topText) * static_cast<long double>(1.2), limit))
        throw EConvertError::NotAFloat(topText);
    const long double value = TextToFloat(edtModeRangeSet->Text());
    if (value > limit)
        edtModeRangeSet->SetText(FloatToText(limit, kDecimals));
}

void TfrmMain::edtModeRangeSetEnter(QObject* sender) {
    // A failure of the first run leaves the field without a watcher until it is entered again.
    edtModeRangeSetChange(sender);
    edtModeRangeSet->OnChange = [this](QObject* changed) { edtModeRangeSetChange(changed); };
}

void TfrmMain::edtModeBottomRangeChange(QObject* /*sender*/) {
    const float bottom = ProtectedSingle(edtModeBottomRange);
    const float top = UnprotectedSingle(edtModeTopRange);
    if (bottom > top)
        edtModeBottomRange->SetText(FloatToText(top, kDecimals));
}

void TfrmMain::edtModeBottomRangeEnter(QObject* /*sender*/) {
    edtModeBottomRange->OnChange = [this](QObject* sender) { edtModeBottomRangeChange(sender); };
}

void TfrmMain::edtModeTopRangeChange(QObject* /*sender*/) {
    float top = ProtectedSingle(edtModeTopRange);
    const float bottom = UnprotectedSingle(edtModeBottomRange);
    bool rewrite = false;
    if (top < bottom) {
        top = bottom;
        rewrite = true;
    }
    // The single against the double limit: single 999.9 lies above double 999.9, so a typed
    // 999,9 is rewritten once to the same number in three decimals.
    if (static_cast<double>(top) > TopRangeMax) {
        top = static_cast<float>(TopRangeMax);
        rewrite = true;
    }
    if (rewrite)
        edtModeTopRange->SetText(FloatToText(top, kDecimals));
    DecimalPointEnable(top);
}

void TfrmMain::edtModeTopRangeChange1(QObject* /*sender*/) {
    DecimalPointEnable(ProtectedSingle(edtModeTopRange));
}

void TfrmMain::edtModeTopRangeEnter(QObject* sender) {
    // A failure of the first run keeps the unfocused watcher: typing is then not bounded until
    // the field is entered again.
    edtModeTopRangeChange(sender);
    edtModeTopRange->OnChange = [this](QObject* changed) { edtModeTopRangeChange(changed); };
}

void TfrmMain::edtModeTopRangeExit(QObject* sender) {
    edtModeTopRangeChange1(sender);
    edtModeTopRange->OnChange = [this](QObject* changed) { edtModeTopRangeChange1(changed); };
}

void TfrmMain::edtExit(QObject* sender) {
    if (TEdit* field = SendingEdit(sender))
        field->OnChange = nullptr;
}

void TfrmMain::DecimalPointEnable(float top) {
    // Each selection runs ActionDecPointChange before the next step, so the top's limit follows
    // at once.
    if (top >= 1000.0f) {
        SetChecked(radioModeDecimalPointPos1, true);
        radioModeDecimalPointPos1->setEnabled(true);
        radioModeDecimalPointPos2->setEnabled(false);
        radioModeDecimalPointPos3->setEnabled(false);
        radioModeDecimalPointPos4->setEnabled(false);
    } else if (top >= 100.0f) {
        radioModeDecimalPointPos1->setEnabled(true);
        radioModeDecimalPointPos2->setEnabled(true);
        if (radioModeDecimalPointPos3->isChecked() || radioModeDecimalPointPos4->isChecked())
            SetChecked(radioModeDecimalPointPos2, true);
        radioModeDecimalPointPos3->setEnabled(false);
        radioModeDecimalPointPos4->setEnabled(false);
    } else if (top >= 10.0f) {
        radioModeDecimalPointPos1->setEnabled(true);
        radioModeDecimalPointPos2->setEnabled(true);
        radioModeDecimalPointPos3->setEnabled(true);
        if (radioModeDecimalPointPos4->isChecked())
            SetChecked(radioModeDecimalPointPos3, true);
        radioModeDecimalPointPos4->setEnabled(false);
    } else {
        radioModeDecimalPointPos1->setEnabled(true);
        radioModeDecimalPointPos2->setEnabled(true);
        radioModeDecimalPointPos3->setEnabled(true);
        radioModeDecimalPointPos4->setEnabled(true);
    }
}

void TfrmMain::ActionDecPointChangeExecute(QObject* /*sender*/) {
    // The largest top that four digits show with the point at the selected position.
    if (radioModeDecimalPointPos1->isChecked())
        TopRangeMax = 9999.0;
    else if (radioModeDecimalPointPos2->isChecked())
        TopRangeMax = 999.9;
    else if (radioModeDecimalPointPos3->isChecked())
        TopRangeMax = 99.99;
    else if (radioModeDecimalPointPos4->isChecked())
        TopRangeMax = 9.999;
}

void TfrmMain::BindModeTyping() {
    // Attached from the start: the dead zone's watcher until the field is first left, and the
    // top's unfocused watcher, which keeps the decimal point in step with every new top.
    edtModeDeadSpace->OnChange = [this](QObject* sender) { edtModeDeadSpaceChange(sender); };
    edtModeTopRange->OnChange = [this](QObject* sender) { edtModeTopRangeChange1(sender); };

    edtModeDeadSpace->OnEnter = [this](QObject* sender) { edtModeDeadSpaceEnter(sender); };
    edtModeDeadSpace->OnExit = [this](QObject* sender) { edtModeDeadSpaceExit(sender); };
    edtModeRElSignalBottomRange->OnEnter = [this](QObject* sender) {
        edtModeRElSignalBottomRangeEnter(sender);
    };
    edtModeRElSignalBottomRange->OnExit = [this](QObject* sender) { edtExit(sender); };
    edtModeRElSignalTopRange->OnEnter = [this](QObject* sender) {
        edtModeRElSignalTopRangeEnter(sender);
    };
    edtModeRElSignalTopRange->OnExit = [this](QObject* sender) { edtExit(sender); };
    edtModeRangeSet->OnEnter = [this](QObject* sender) { edtModeRangeSetEnter(sender); };
    edtModeRangeSet->OnExit = [this](QObject* sender) { edtExit(sender); };
    edtModeBottomRange->OnEnter = [this](QObject* sender) { edtModeBottomRangeEnter(sender); };
    edtModeBottomRange->OnExit = [this](QObject* sender) { edtExit(sender); };
    edtModeTopRange->OnEnter = [this](QObject* sender) { edtModeTopRangeEnter(sender); };
    edtModeTopRange->OnExit = [this](QObject* sender) { edtModeTopRangeExit(sender); };
}

// The mode page's typing limits: the watchers that hold the dead zone, the range bounds and the
// set point while the user types, and the rule that ties the decimal-point positions to the top
// of the demanded range.
//
// A watcher reads its own field "protected" (a text that is no number counts as 0) and the other
// field "unprotected" (a text that is no number ends the watcher in the exception box). A value
// beyond the precision in which a watcher holds it counts as no number in both.
#include <QRadioButton>

#include <array>

#include "platform/edit.h"
#include "platform/radiobutton.h"
#include "platform/sysutils.h"
#include "ui_mainform.h"
#include "window/floatrules.h"
#include "window/mainform.h"

namespace {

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

// A bottom bound while it is typed: above the other field's top, it takes the top's value.
void HoldBottomBelowTop(TEdit* bottomField, const TEdit* topField) {
    const float bottom = ProtectedSingle(bottomField);
    const float top = UnprotectedSingle(topField);
    if (bottom > top)
        bottomField->SetText(FloatToText(top, RangeDecimals));
}

}  // namespace

void TfrmMain::edtModeDeadSpaceChange(QObject* /*sender*/) {
    const float value = ProtectedSingle(ui_->edtModeDeadSpace);
    // The masked field fits the integer texts to its positions.
    if (value < 0.0f)
        ui_->edtModeDeadSpace->SetText(QStringLiteral("0"));
    else if (value > 2.0f)
        ui_->edtModeDeadSpace->SetText(QStringLiteral("2"));
}

void TfrmMain::edtModeDeadSpaceEnter(QObject* /*sender*/) {
    ui_->edtModeDeadSpace->OnChange = [this](QObject* sender) { edtModeDeadSpaceChange(sender); };
}

void TfrmMain::edtModeDeadSpaceExit(QObject* /*sender*/) {
    // From the first exit on, texts the program puts here stand as they come.
    ui_->edtModeDeadSpace->OnChange = nullptr;
}

void TfrmMain::edtModeRElSignalBottomRangeChange(QObject* /*sender*/) {
    HoldBottomBelowTop(ui_->edtModeRElSignalBottomRange, ui_->edtModeRElSignalTopRange);
}

void TfrmMain::edtModeRElSignalBottomRangeEnter(QObject* /*sender*/) {
    ui_->edtModeRElSignalBottomRange->OnChange = [this](QObject* sender) {
        edtModeRElSignalBottomRangeChange(sender);
    };
}

void TfrmMain::edtModeRElSignalTopRangeChange(QObject* /*sender*/) {
    const float top = ProtectedSingle(ui_->edtModeRElSignalTopRange);
    const float bottom = UnprotectedSingle(ui_->edtModeRElSignalBottomRange);
    if (top < bottom)
        ui_->edtModeRElSignalTopRange->SetText(FloatToText(bottom, RangeDecimals));
}

void TfrmMain::edtModeRElSignalTopRangeEnter(QObject* /*sender*/) {
    ui_->edtModeRElSignalTopRange->OnChange = [this](QObject* sender) {
        edtModeRElSignalTopRangeChange(sender);
    };
}

void TfrmMain::edtModeRangeSetChange(QObject* /*sender*/) {
    // The limit is 1.2 times the top as typed, taken at extended precision and kept as a double;
    // the set point is compared at extended precision.
    const QString topText = ui_->edtModeTopRange->Text();
    double limit = 0;
    if (!NarrowToDouble(TextToFloat(topText) * static_cast<long double>(1.2), limit))
        throw EConvertError::NotAFloat(topText);
    const long double value = TextToFloat(ui_->edtModeRangeSet->Text());
    if (value > limit)
        ui_->edtModeRangeSet->SetText(FloatToText(limit, RangeDecimals));
}

void TfrmMain::edtModeRangeSetEnter(QObject* sender) {
    // A failure of the first run leaves the field without a watcher until it is entered again.
    edtModeRangeSetChange(sender);
    ui_->edtModeRangeSet->OnChange = [this](QObject* changed) { edtModeRangeSetChange(changed); };
}

void TfrmMain::edtModeBottomRangeChange(QObject* /*sender*/) {
    HoldBottomBelowTop(ui_->edtModeBottomRange, ui_->edtModeTopRange);
}

void TfrmMain::edtModeBottomRangeEnter(QObject* /*sender*/) {
    ui_->edtModeBottomRange->OnChange = [this](QObject* sender) {
        edtModeBottomRangeChange(sender);
    };
}

void TfrmMain::edtModeTopRangeChange(QObject* /*sender*/) {
    float top = ProtectedSingle(ui_->edtModeTopRange);
    const float bottom = UnprotectedSingle(ui_->edtModeBottomRange);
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
        ui_->edtModeTopRange->SetText(FloatToText(top, RangeDecimals));
    DecimalPointEnable(top);
}

void TfrmMain::edtModeTopRangeChange1(QObject* /*sender*/) {
    DecimalPointEnable(ProtectedSingle(ui_->edtModeTopRange));
}

void TfrmMain::edtModeTopRangeEnter(QObject* sender) {
    // A failure of the first run keeps the unfocused watcher: typing is then not bounded until
    // the field is entered again.
    edtModeTopRangeChange(sender);
    ui_->edtModeTopRange->OnChange = [this](QObject* changed) { edtModeTopRangeChange(changed); };
}

void TfrmMain::edtModeTopRangeExit(QObject* sender) {
    edtModeTopRangeChange1(sender);
    ui_->edtModeTopRange->OnChange = [this](QObject* changed) { edtModeTopRangeChange1(changed); };
}

void TfrmMain::edtExit(QObject* sender) {
    if (TEdit* field = SendingEdit(sender))
        field->OnChange = nullptr;
}

void TfrmMain::DecimalPointEnable(float top) {
    // Each selection runs ActionDecPointChange before the next step, so the top's limit follows
    // at once.
    const auto& [position1, position2, position3, position4] = DecimalPointPositions();
    if (top >= 1000.0f) {
        SetChecked(position1, true);
        position1->setEnabled(true);
        position2->setEnabled(false);
        position3->setEnabled(false);
        position4->setEnabled(false);
    } else if (top >= 100.0f) {
        position1->setEnabled(true);
        position2->setEnabled(true);
        if (position3->isChecked() || position4->isChecked())
            SetChecked(position2, true);
        position3->setEnabled(false);
        position4->setEnabled(false);
    } else if (top >= 10.0f) {
        position1->setEnabled(true);
        position2->setEnabled(true);
        position3->setEnabled(true);
        if (position4->isChecked())
            SetChecked(position3, true);
        position4->setEnabled(false);
    } else {
        for (QRadioButton* position : DecimalPointPositions())
            position->setEnabled(true);
    }
}

void TfrmMain::ActionDecPointChangeExecute(QObject* /*sender*/) {
    // The largest top that four digits show with the point at the selected position.
    constexpr std::array<double, 4> kLargestTop = {9999.0, 999.9, 99.99, 9.999};
    const auto& positions = DecimalPointPositions();
    for (std::size_t index = 0; index < positions.size(); ++index) {
        if (positions[index]->isChecked()) {
            TopRangeMax = kLargestTop[index];
            return;
        }
    }
}

void TfrmMain::BindModeTyping() {
    // Attached from the start: the dead zone's watcher until the field is first left, and the
    // top's unfocused watcher, which keeps the decimal point in step with every new top.
    ui_->edtModeDeadSpace->OnChange = [this](QObject* sender) { edtModeDeadSpaceChange(sender); };
    ui_->edtModeTopRange->OnChange = [this](QObject* sender) { edtModeTopRangeChange1(sender); };

    ui_->edtModeDeadSpace->OnEnter = [this](QObject* sender) { edtModeDeadSpaceEnter(sender); };
    ui_->edtModeDeadSpace->OnExit = [this](QObject* sender) { edtModeDeadSpaceExit(sender); };
    ui_->edtModeRElSignalBottomRange->OnEnter = [this](QObject* sender) {
        edtModeRElSignalBottomRangeEnter(sender);
    };
    ui_->edtModeRElSignalBottomRange->OnExit = [this](QObject* sender) { edtExit(sender); };
    ui_->edtModeRElSignalTopRange->OnEnter = [this](QObject* sender) {
        edtModeRElSignalTopRangeEnter(sender);
    };
    ui_->edtModeRElSignalTopRange->OnExit = [this](QObject* sender) { edtExit(sender); };
    ui_->edtModeRangeSet->OnEnter = [this](QObject* sender) { edtModeRangeSetEnter(sender); };
    ui_->edtModeRangeSet->OnExit = [this](QObject* sender) { edtExit(sender); };
    ui_->edtModeBottomRange->OnEnter = [this](QObject* sender) { edtModeBottomRangeEnter(sender); };
    ui_->edtModeBottomRange->OnExit = [this](QObject* sender) { edtExit(sender); };
    ui_->edtModeTopRange->OnEnter = [this](QObject* sender) { edtModeTopRangeEnter(sender); };
    ui_->edtModeTopRange->OnExit = [this](QObject* sender) { edtModeTopRangeExit(sender); };
}

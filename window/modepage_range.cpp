// The mode page's six real-valued parameters: the dead zone, the real electric signal's bounds,
// the set point and the demanded range's bounds. The instrument holds each as a single in two
// registers; the window keeps no number of its own, only the field's text.
#include "platform/bindings.h"
#include "platform/edit.h"
#include "platform/sysutils.h"
#include "ui_mainform.h"
#include "window/floatrules.h"
#include "window/mainform.h"

namespace {

// What a write holds its value to before sending.
enum class Limit {
    None,             // the set point: sent as typed
    DeadZone,         // 0..2
    NotAbovePartner,  // a bottom: at most its top
    NotBelowPartner,  // a top: at least its bottom
};

constexpr int kDeadZoneDecimals = 1;

// A field's own text, limited as the write holds it; the field shows a limited value before
// anything is sent.
TTaken TakeFloat(TEdit* field, int decimals, Limit limit, const TEdit* partner) {
    float value = 0;
    if (!TryTextToSingle(field->Text(), value)) {
        // A typo must not rewrite the instrument's setting with 0: refuse it like any bad value.
        return TTaken::Refused();
    }
    switch (limit) {
        case Limit::None:
            break;
        case Limit::DeadZone:
            if (!(value >= 0.0f)) {
                field->SetText(QStringLiteral("0"));
                value = 0.0f;
            } else if (value > 2.0f) {
                field->SetText(QStringLiteral("2"));
                value = 2.0f;
            }
            break;
        case Limit::NotAbovePartner:
        case Limit::NotBelowPartner: {
            // The partner is read only for the limit: a text that is no number ends the write
            // here, in the exception box, before anything is selected or sent.
            const float bound = TextToSingle(partner->Text());
            const bool beyond = limit == Limit::NotAbovePartner ? value > bound : !(value >= bound);
            if (beyond) {
                value = bound;
                field->SetText(FloatToText(value, decimals));
            }
            break;
        }
    }
    return TTaken::Send(value);
}

// One member of the family: its field, code, decimals shown, and the limit its write tests.
TParameter FloatParameter(TParamCode code, TEdit* field, int decimals, Limit limit,
                          const TEdit* partner) {
    TParameter row;
    row.code = code;
    row.control = field;
    // A watcher bound to the field runs inside and may end the operation here.
    row.show = [field, decimals](const TValueBuffer& buffer) {
        field->SetText(FloatToText(GetF32(buffer), decimals));
    };
    // Converted and limited before the selection: both texts are read first.
    row.take = [field, decimals, limit, partner] {
        return TakeFloat(field, decimals, limit, partner);
    };
    row.takeWhen = TTakeWhen::BeforeSelection;
    return row;
}

}  // namespace

std::vector<TParameter> TfrmMain::ModeRangeParameters() {
    return {
        FloatParameter(pcDeadSpace, ui_->edtModeDeadSpace, kDeadZoneDecimals, Limit::DeadZone,
                       nullptr),
        FloatParameter(pcRElSignalBottomRange, ui_->edtModeRElSignalBottomRange, RangeDecimals,
                       Limit::NotAbovePartner, ui_->edtModeRElSignalTopRange),
        FloatParameter(pcRElSignalTopRange, ui_->edtModeRElSignalTopRange, RangeDecimals,
                       Limit::NotBelowPartner, ui_->edtModeRElSignalBottomRange),
        FloatParameter(pcRangeSet, ui_->edtModeRangeSet, RangeDecimals, Limit::None, nullptr),
        FloatParameter(pcBottomRange, ui_->edtModeBottomRange, RangeDecimals,
                       Limit::NotAbovePartner, ui_->edtModeTopRange),
        FloatParameter(pcTopRange, ui_->edtModeTopRange, RangeDecimals, Limit::NotBelowPartner,
                       ui_->edtModeBottomRange),
    };
}

void TfrmMain::ReadDeadSpace() {
    ReadParameter(pcDeadSpace);
}
void TfrmMain::WriteDeadSpace() {
    WriteParameter(pcDeadSpace);
}
void TfrmMain::ReadRElSignalBottomRange() {
    ReadParameter(pcRElSignalBottomRange);
}
void TfrmMain::WriteRElSignalBottomRange() {
    WriteParameter(pcRElSignalBottomRange);
}
void TfrmMain::ReadRElSignalTopRange() {
    ReadParameter(pcRElSignalTopRange);
}
void TfrmMain::WriteRElSignalTopRange() {
    WriteParameter(pcRElSignalTopRange);
}
void TfrmMain::ReadRangeSet() {
    ReadParameter(pcRangeSet);
}
void TfrmMain::WriteRangeSet() {
    WriteParameter(pcRangeSet);
}
void TfrmMain::ReadBottomRange() {
    ReadParameter(pcBottomRange);
}
void TfrmMain::WriteBottomRange() {
    WriteParameter(pcBottomRange);
}
void TfrmMain::ReadTopRange() {
    ReadParameter(pcTopRange);
}
void TfrmMain::WriteTopRange() {
    WriteParameter(pcTopRange);
}

void TfrmMain::BindModeRangePage() {
    BindClick(ui_->btnModeDeadSpaceRd, [this] { ReadDeadSpace(); });
    BindClick(ui_->btnModeDeadSpaceWr, [this] { WriteDeadSpace(); });
    BindClick(ui_->btnModeRElSignalBottomRangeRd, [this] { ReadRElSignalBottomRange(); });
    BindClick(ui_->btnModeRElSignalBottomRangeWr, [this] { WriteRElSignalBottomRange(); });
    BindClick(ui_->btnModeRElSignalTopRangeRd, [this] { ReadRElSignalTopRange(); });
    BindClick(ui_->btnModeRElSignalTopRangeWr, [this] { WriteRElSignalTopRange(); });
    BindClick(ui_->btnModeRangeSetRd, [this] { ReadRangeSet(); });
    BindClick(ui_->btnModeRangeSetWr, [this] { WriteRangeSet(); });
    BindClick(ui_->btnModeBottomRangeRd, [this] { ReadBottomRange(); });
    BindClick(ui_->btnModeBottomRangeWr, [this] { WriteBottomRange(); });
    BindClick(ui_->btnModeTopRangeRd, [this] { ReadTopRange(); });
    BindClick(ui_->btnModeTopRangeWr, [this] { WriteTopRange(); });
}

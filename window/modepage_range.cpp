// The mode page's six real-valued parameters: the dead zone, the real electric signal's bounds,
// the set point and the demanded range's bounds. The instrument holds each as a single in two
// registers; the window keeps no number of its own, only the field's text.
#include "platform/sysutils.h"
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
constexpr int kRangeDecimals = 3;

void ReadFloat(TfrmMain& form, int code, TEdit* field, int decimals) {
    if (!form.LinkConnected())
        return;
    const TLinkResult result = form.RequestRead(code);
    form.ReportResult(result, field);
    if (result < 0)
        return;
    // A watcher bound to the field runs inside and may end the operation here.
    field->SetText(FloatToText(GetF32(form.ValueBuffer), decimals));
}

void WriteFloat(TfrmMain& form, int code, TEdit* field, int decimals, Limit limit, TEdit* partner) {
    if (!form.LinkConnected())
        return;
    float value = 0;
    if (!TryTextToSingle(field->Text(), value)) {
        // A typo must not rewrite the instrument's setting with 0: refuse it like any bad value.
        form.ReportResult(TfrmMain::ecBadParams, field);
        return;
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
        case Limit::NotAbovePartner: {
            // The partner is read only for the limit: a text that is no number ends the write
            // here, in the exception box, before anything is selected or sent.
            const float bound = TextToSingle(partner->Text());
            if (value > bound) {
                value = bound;
                field->SetText(FloatToText(value, decimals));
            }
            break;
        }
        case Limit::NotBelowPartner: {
            const float bound = TextToSingle(partner->Text());
            if (!(value >= bound)) {
                value = bound;
                field->SetText(FloatToText(value, decimals));
            }
            break;
        }
    }
    // The selection clears the buffer's leading bytes, so it comes after the conversions and
    // before the value is placed.
    form.SelectRegister(code);
    PutF32(form.ValueBuffer, value);
    const TLinkResult result = form.RequestWrite();
    form.ReportResult(result, field);
    if (result < 0)
        return;
    field->SetText(FloatToText(GetF32(form.ValueBuffer), decimals));
}

}  // namespace

void TfrmMain::ReadDeadSpace() {
    ReadFloat(*this, pcDeadSpace, edtModeDeadSpace, kDeadZoneDecimals);
}
void TfrmMain::WriteDeadSpace() {
    WriteFloat(*this, pcDeadSpace, edtModeDeadSpace, kDeadZoneDecimals, Limit::DeadZone, nullptr);
}

void TfrmMain::ReadRElSignalBottomRange() {
    ReadFloat(*this, pcRElSignalBottomRange, edtModeRElSignalBottomRange, kRangeDecimals);
}
void TfrmMain::WriteRElSignalBottomRange() {
    WriteFloat(*this, pcRElSignalBottomRange, edtModeRElSignalBottomRange, kRangeDecimals,
               Limit::NotAbovePartner, edtModeRElSignalTopRange);
}

void TfrmMain::ReadRElSignalTopRange() {
    ReadFloat(*this, pcRElSignalTopRange, edtModeRElSignalTopRange, kRangeDecimals);
}
void TfrmMain::WriteRElSignalTopRange() {
    WriteFloat(*this, pcRElSignalTopRange, edtModeRElSignalTopRange, kRangeDecimals,
               Limit::NotBelowPartner, edtModeRElSignalBottomRange);
}

void TfrmMain::ReadRangeSet() {
    ReadFloat(*this, pcRangeSet, edtModeRangeSet, kRangeDecimals);
}
void TfrmMain::WriteRangeSet() {
    WriteFloat(*this, pcRangeSet, edtModeRangeSet, kRangeDecimals, Limit::None, nullptr);
}

void TfrmMain::ReadBottomRange() {
    ReadFloat(*this, pcBottomRange, edtModeBottomRange, kRangeDecimals);
}
void TfrmMain::WriteBottomRange() {
    WriteFloat(*this, pcBottomRange, edtModeBottomRange, kRangeDecimals, Limit::NotAbovePartner,
               edtModeTopRange);
}

void TfrmMain::ReadTopRange() {
    ReadFloat(*this, pcTopRange, edtModeTopRange, kRangeDecimals);
}
void TfrmMain::WriteTopRange() {
    WriteFloat(*this, pcTopRange, edtModeTopRange, kRangeDecimals, Limit::NotBelowPartner,
               edtModeBottomRange);
}

void TfrmMain::BindModeRangePage() {
    BindClick(btnModeDeadSpaceRd, [this] { ReadDeadSpace(); });
    BindClick(btnModeDeadSpaceWr, [this] { WriteDeadSpace(); });
    BindClick(btnModeRElSignalBottomRangeRd, [this] { ReadRElSignalBottomRange(); });
    BindClick(btnModeRElSignalBottomRangeWr, [this] { WriteRElSignalBottomRange(); });
    BindClick(btnModeRElSignalTopRangeRd, [this] { ReadRElSignalTopRange(); });
    BindClick(btnModeRElSignalTopRangeWr, [this] { WriteRElSignalTopRange(); });
    BindClick(btnModeRangeSetRd, [this] { ReadRangeSet(); });
    BindClick(btnModeRangeSetWr, [this] { WriteRangeSet(); });
    BindClick(btnModeBottomRangeRd, [this] { ReadBottomRange(); });
    BindClick(btnModeBottomRangeWr, [this] { WriteBottomRange(); });
    BindClick(btnModeTopRangeRd, [this] { ReadTopRange(); });
    BindClick(btnModeTopRangeWr, [this] { WriteTopRange(); });
}

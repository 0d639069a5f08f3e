// The mode page's display settings (brightness, decimal point, unit, scale type, blink flag) and
// the read of the whole page.
#include <QCheckBox>
#include <QRadioButton>
#include <QSlider>

#include <array>

#include "platform/sysutils.h"
#include "window/mainform.h"

namespace {

constexpr int kUnitBytes = 6;

}  // namespace

void TfrmMain::ReadModePage() {
    // The decimal point comes before the demanded range: the top's new text may still move it.
    ReadDeadSpace();
    ReadBrightness();
    ReadRElSignalBottomRange();
    ReadRElSignalTopRange();
    ReadDecimalPointPos();
    ReadRangeSet();
    ReadBottomRange();
    ReadTopRange();
    ReadUnit();
    ReadScaleType();
    ReadBlink();
}

void TfrmMain::ReadBrightness() {
    if (!LinkConnected())
        return;
    const TLinkResult result = RequestRead(pcBrightness);
    // The track bar is never marked: a failure shows in the error label only.
    ReportResult(result, nullptr);
    if (result < 0)
        return;
    TrackBarBrightness->setValue(GetU16(ValueBuffer));
}

void TfrmMain::WriteBrightness() {
    if (!LinkConnected())
        return;
    SelectRegister(pcBrightness);
    PutU16(ValueBuffer, static_cast<std::uint16_t>(TrackBarBrightness->value()));
    const TLinkResult result = RequestWrite();
    ReportResult(result, nullptr);
    if (result < 0)
        return;
    TrackBarBrightness->setValue(GetU16(ValueBuffer));
}

void TfrmMain::ReadDecimalPointPos() {
    if (!LinkConnected())
        return;
    const TLinkResult result = RequestRead(pcDecimalPointPos);
    ReportResult(result, nullptr);
    const std::array<QRadioButton*, 4> positions = {
        radioModeDecimalPointPos1, radioModeDecimalPointPos2, radioModeDecimalPointPos3,
        radioModeDecimalPointPos4};
    if (result < 0) {
        // Clearing runs no action, so the top's limit stays what it was.
        for (QRadioButton* radio : positions)
            SetChecked(radio, false);
        return;
    }
    const std::uint16_t value = GetU16(ValueBuffer);
    // A disabled radio is selected all the same: the instrument's position is shown.
    if (value < positions.size())
        SetChecked(positions[value], true);
}

void TfrmMain::WriteDecimalPointPos() {
    if (!LinkConnected())
        return;
    SelectRegister(pcDecimalPointPos);
    const std::array<QRadioButton*, 4> positions = {
        radioModeDecimalPointPos1, radioModeDecimalPointPos2, radioModeDecimalPointPos3,
        radioModeDecimalPointPos4};
    int value = -1;
    for (std::size_t index = 0; index < positions.size() && value < 0; ++index) {
        if (positions[index]->isChecked())
            value = static_cast<int>(index);
    }
    if (value < 0) {
        ReportResult(ecBadParams, nullptr);
        return;
    }
    PutU16(ValueBuffer, static_cast<std::uint16_t>(value));
    ReportResult(RequestWrite(), nullptr);
}

void TfrmMain::ReadUnit() {
    if (!LinkConnected())
        return;
    const TLinkResult result = RequestRead(pcUnit);
    ReportResult(result, edtModeUnit);
    if (result < 0)
        return;
    // Never more than the six received characters, whatever the buffer holds behind them.
    edtModeUnit->SetText(FromCp1251(GetText(ValueBuffer, kUnitBytes)));
}

void TfrmMain::WriteUnit() {
    if (!LinkConnected())
        return;
    SelectRegister(pcUnit);
    // The masked field's text always has its six positions, blanks as spaces.
    PutText(ValueBuffer, ToCp1251(edtModeUnit->Text()));
    const TLinkResult result = RequestWrite();
    ReportResult(result, edtModeUnit);
    if (result < 0)
        return;
    edtModeUnit->SetText(FromCp1251(GetText(ValueBuffer, kUnitBytes)));
}

void TfrmMain::ReadScaleType() {
    if (!LinkConnected())
        return;
    const TLinkResult result = RequestRead(pcScaleType);
    ReportResult(result, rgModeScaleType);
    if (result < 0) {
        rgModeScaleType->SetItemIndex(-1);
        return;
    }
    // The group holds a larger value at its last item.
    rgModeScaleType->SetItemIndex(GetU16(ValueBuffer));
}

void TfrmMain::WriteScaleType() {
    if (!LinkConnected())
        return;
    const int index = rgModeScaleType->ItemIndex();
    if (index < 0)
        return;
    SelectRegister(pcScaleType);
    PutU16(ValueBuffer, static_cast<std::uint16_t>(index));
    const TLinkResult result = RequestWrite();
    ReportResult(result, rgModeScaleType);
    if (result < 0) {
        // Nothing stays chosen, so the write button does nothing until the user picks again.
        rgModeScaleType->SetItemIndex(-1);
        return;
    }
    rgModeScaleType->SetItemIndex(GetU16(ValueBuffer));
}

void TfrmMain::ReadBlink() {
    if (!LinkConnected())
        return;
    const TLinkResult result = RequestRead(pcBlink);
    ReportResult(result, checkModeBlink);
    if (result < 0)
        return;
    checkModeBlink->setChecked(GetU16(ValueBuffer) != 0);
}

void TfrmMain::WriteBlink() {
    if (!LinkConnected())
        return;
    SelectRegister(pcBlink);
    PutU16(ValueBuffer, checkModeBlink->isChecked() ? 1 : 0);
    const TLinkResult result = RequestWrite();
    // A write marks the box's background, not its text: a red text left by a failed read stays
    // until a read succeeds.
    ReportResult(result, nullptr);
    SetBackgroundColor(checkModeBlink, result < 0 ? clRed() : clBtnFace());
    if (result < 0)
        return;
    checkModeBlink->setChecked(GetU16(ValueBuffer) != 0);
}

void TfrmMain::BindModeDisplayPage() {
    BindClick(btnModeBrightnessRd, [this] { ReadBrightness(); });
    BindClick(btnModeBrightnessWr, [this] { WriteBrightness(); });
    BindClick(btnModeDecimalPointPosRd, [this] { ReadDecimalPointPos(); });
    BindClick(btnModeDecimalPointPosWr, [this] { WriteDecimalPointPos(); });
    BindClick(btnModeUnitRd, [this] { ReadUnit(); });
    BindClick(btnModeUnitWr, [this] { WriteUnit(); });
    BindClick(btnModeScaleTypeRd, [this] { ReadScaleType(); });
    BindClick(btnModeScaleTypeWr, [this] { WriteScaleType(); });
    BindClick(btnModeBlinkRd, [this] { ReadBlink(); });
    BindClick(btnModeBlinkWr, [this] { WriteBlink(); });

    for (QRadioButton* radio : {radioModeDecimalPointPos1, radioModeDecimalPointPos2,
                                radioModeDecimalPointPos3, radioModeDecimalPointPos4}) {
        LinkRadioAction(radio, ActionDecPointChange);
    }
}

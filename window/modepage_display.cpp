// The mode page's display settings (brightness, decimal point, unit, scale type, blink flag) and
// the read of the whole page.
#include <QCheckBox>
#include <QRadioButton>
#include <QSlider>

#include "platform/action.h"
#include "platform/bindings.h"
#include "platform/edit.h"
#include "platform/radiobutton.h"
#include "platform/radiogroup.h"
#include "platform/sysutils.h"
#include "ui_mainform.h"
#include "window/mainform.h"

std::vector<TParameter> TfrmMain::ModeDisplayParameters() {
    TParameter brightness;
    brightness.code = pcBrightness;
    // The track bar is never marked: a failure shows in the error label only. It holds a larger
    // value at its right end.
    brightness.readMark = brightness.writeMark = TMark::None;
    brightness.show = [bar = ui_->TrackBarBrightness](const TValueBuffer& buffer) {
        bar->setValue(GetU16(buffer));
    };
    brightness.take = [bar = ui_->TrackBarBrightness] {
        return TTaken::Send(static_cast<std::uint16_t>(bar->value()));
    };

    TParameter decimalPoint;
    decimalPoint.code = pcDecimalPointPos;
    decimalPoint.readMark = decimalPoint.writeMark = TMark::None;
    // Clearing runs no action, so the top's limit stays what it was.
    decimalPoint.clearOnReadFailure = [this] {
        for (QRadioButton* radio : DecimalPointPositions())
            SetChecked(radio, false);
    };
    // A disabled radio is selected all the same: the instrument's position is shown.
    decimalPoint.show = [this](const TValueBuffer& buffer) {
        const std::uint16_t value = GetU16(buffer);
        if (value < DecimalPointPositions().size())
            SetChecked(DecimalPointPositions()[value], true);
    };
    // The write leaves the radios as they are.
    decimalPoint.showWritten = [](const TValueBuffer&) {};
    // Taken after the selection; with no position there is nothing the instrument could take.
    decimalPoint.take = [this] {
        const auto& positions = DecimalPointPositions();
        for (std::size_t index = 0; index < positions.size(); ++index) {
            if (positions[index]->isChecked())
                return TTaken::Send(static_cast<std::uint16_t>(index));
        }
        return TTaken::Refused();
    };

    TParameter unit;
    unit.code = pcUnit;
    unit.control = ui_->edtModeUnit;
    // Never more than the six characters the unit's registers hold, whatever the buffer holds
    // behind them.
    unit.show = [field = ui_->edtModeUnit](const TValueBuffer& buffer) {
        field->SetText(FromCp1251(GetText(buffer, RegisterSpan(pcUnit).bytes)));
    };
    // The masked field's text always has its six positions, blanks as spaces.
    unit.take = [field = ui_->edtModeUnit] { return TTaken::Send(ToCp1251(field->Text())); };

    TParameter scaleType;
    scaleType.code = pcScaleType;
    scaleType.control = ui_->rgModeScaleType;
    // Nothing stays chosen after a failure, so the write button does nothing until the user
    // picks again.
    scaleType.clearOnReadFailure =
        scaleType.clearOnWriteFailure = [group = ui_->rgModeScaleType] { group->SetItemIndex(-1); };
    // The group holds a larger value at its last item.
    scaleType.show = [group = ui_->rgModeScaleType](const TValueBuffer& buffer) {
        group->SetItemIndex(GetU16(buffer));
    };
    scaleType.take = [group = ui_->rgModeScaleType] {
        const int index = group->ItemIndex();
        return index < 0 ? TTaken::Nothing() : TTaken::Send(static_cast<std::uint16_t>(index));
    };
    scaleType.takeWhen = TTakeWhen::BeforeSelection;

    TParameter blink;
    blink.code = pcBlink;
    blink.control = ui_->checkModeBlink;
    // A write marks the box's background, not its text: a red text left by a failed read stays
    // until a read succeeds.
    blink.writeMark = TMark::Background;
    blink.show = [box = ui_->checkModeBlink](const TValueBuffer& buffer) {
        box->setChecked(GetU16(buffer) != 0);
    };
    blink.take = [box = ui_->checkModeBlink] {
        return TTaken::Send(static_cast<std::uint16_t>(box->isChecked() ? 1 : 0));
    };

    return {brightness, decimalPoint, unit, scaleType, blink};
}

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
    ReadParameter(pcBrightness);
}
void TfrmMain::WriteBrightness() {
    WriteParameter(pcBrightness);
}
void TfrmMain::ReadDecimalPointPos() {
    ReadParameter(pcDecimalPointPos);
}
void TfrmMain::WriteDecimalPointPos() {
    WriteParameter(pcDecimalPointPos);
}
void TfrmMain::ReadUnit() {
    ReadParameter(pcUnit);
}
void TfrmMain::WriteUnit() {
    WriteParameter(pcUnit);
}
void TfrmMain::ReadScaleType() {
    ReadParameter(pcScaleType);
}
void TfrmMain::WriteScaleType() {
    WriteParameter(pcScaleType);
}
void TfrmMain::ReadBlink() {
    ReadParameter(pcBlink);
}
void TfrmMain::WriteBlink() {
    WriteParameter(pcBlink);
}

void TfrmMain::BindModeDisplayPage() {
    BindClick(ui_->btnModeBrightnessRd, [this] { ReadBrightness(); });
    BindClick(ui_->btnModeBrightnessWr, [this] { WriteBrightness(); });
    BindClick(ui_->btnModeDecimalPointPosRd, [this] { ReadDecimalPointPos(); });
    BindClick(ui_->btnModeDecimalPointPosWr, [this] { WriteDecimalPointPos(); });
    BindClick(ui_->btnModeUnitRd, [this] { ReadUnit(); });
    BindClick(ui_->btnModeUnitWr, [this] { WriteUnit(); });
    BindClick(ui_->btnModeScaleTypeRd, [this] { ReadScaleType(); });
    BindClick(ui_->btnModeScaleTypeWr, [this] { WriteScaleType(); });
    BindClick(ui_->btnModeBlinkRd, [this] { ReadBlink(); });
    BindClick(ui_->btnModeBlinkWr, [this] { WriteBlink(); });

    for (QRadioButton* radio : DecimalPointPositions())
        LinkRadioAction(radio, Action(apDecPointChange));
}

// The calibration page: the live reading, and the two buttons that store the instrument's
// present source word as its bottom or top calibration point.
#include <QPushButton>

#include "platform/bindings.h"
#include "platform/edit.h"
#include "platform/sysutils.h"
#include "ui_mainform.h"
#include "window/mainform.h"

void TfrmMain::TimerClbrRd(QObject* /*sender*/) {
    // Bound only while a connected link exists (the page switch), so no test of the link here.
    const TLinkResult result = RequestRead(pcValueText);
    ReportResult(result, ui_->edtClbrData);
    if (result >= 0) {
        ui_->edtClbrData->SetText(FromCp1251(GetText(ValueBuffer, RegBytes)));
    }
}

void TfrmMain::btnClbrBottomClick(QObject* /*sender*/) {
    StoreCalibrationPoint(pcClbrBottom, ui_->btnClbrBottom);
}

void TfrmMain::btnClbrTopClick(QObject* /*sender*/) {
    StoreCalibrationPoint(pcClbrTop, ui_->btnClbrTop);
}

void TfrmMain::StoreCalibrationPoint(int targetCode, QWidget* button) {
    if (!LinkConnected()) {
        return;
    }
    const TLinkResult read = RequestRead(pcClbrSource);
    ReportResult(read, button);
    if (read < 0) {
        // A silent, short or damaged reply carries no word the instrument could be trusted with:
        // a wrong calibration point would skew every reading after it.
        return;
    }
    const std::uint16_t word = GetU16(ValueBuffer);
    // The selection clears the buffer's leading text bytes, so the word goes back in after it.
    SelectRegister(targetCode);
    PutU16(ValueBuffer, word);
    ReportResult(RequestWrite(), button);
}

void TfrmMain::BindCalibrationPage() {
    BindClick(ui_->btnClbrBottom, [this] { btnClbrBottomClick(ui_->btnClbrBottom); });
    BindClick(ui_->btnClbrTop, [this] { btnClbrTopClick(ui_->btnClbrTop); });
}

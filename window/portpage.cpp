// The instrument's own line settings: its network address, speed, stop bits and parity. Only the
// instrument changes; the PC's side keeps the left panel's settings until the next Start.
#include <QComboBox>

#include "platform/bindings.h"
#include "platform/edit.h"
#include "platform/sysutils.h"
#include "platform/updown.h"
#include "ui_mainform.h"
#include "window/mainform.h"

namespace {

// A list whose entry index is the register value: a value with no entry shows none, and still
// counts as read; with nothing picked there is nothing to send.
TParameter ListParameter(TParamCode code, QComboBox* list) {
    TParameter row;
    row.code = code;
    row.control = list;
    row.show = [list](const TValueBuffer& buffer) {
        const std::uint16_t value = GetU16(buffer);
        list->setCurrentIndex(value < list->count() ? static_cast<int>(value) : -1);
    };
    row.take = [list] {
        const int index = list->currentIndex();
        return index < 0 ? TTaken::Nothing() : TTaken::Send(static_cast<std::uint16_t>(index));
    };
    row.takeWhen = TTakeWhen::BeforeSelection;
    return row;
}

}  // namespace

std::vector<TParameter> TfrmMain::PortParameters() {
    TParameter address;
    address.code = pcNetAddr;
    address.control = ui_->edtPortNetAddr;
    // The text runs the field rule, then the spinner settles the address within 1..247.
    address.show = [this](const TValueBuffer& buffer) {
        const std::uint16_t value = GetU16(buffer);
        ui_->edtPortNetAddr->SetText(IntToStr(value));
        ui_->UpDownPortNetAddr->SetPosition(value);
    };
    address.showWritten = [field = ui_->edtPortNetAddr](const TValueBuffer& buffer) {
        field->SetText(IntToStr(GetU16(buffer)));
    };
    address.take = [spinner = ui_->UpDownPortNetAddr] {
        return TTaken::Send(static_cast<std::uint16_t>(spinner->Position()));
    };

    return {address, ListParameter(pcPortSpeed, ui_->cmbPortSpeed),
            ListParameter(pcPortStopBit, ui_->cmbPortStopBit),
            ListParameter(pcPortParity, ui_->cmbPortParity)};
}

void TfrmMain::ReadPortPage() {
    ReadNetAddr();
    ReadPortSpeed();
    ReadPortStopBit();
    ReadPortParity();
}

void TfrmMain::ReadNetAddr() {
    ReadParameter(pcNetAddr);
}
void TfrmMain::WriteNetAddr() {
    WriteParameter(pcNetAddr);
}
void TfrmMain::ReadPortSpeed() {
    ReadParameter(pcPortSpeed);
}
void TfrmMain::WritePortSpeed() {
    WriteParameter(pcPortSpeed);
}
void TfrmMain::ReadPortStopBit() {
    ReadParameter(pcPortStopBit);
}
void TfrmMain::WritePortStopBit() {
    WriteParameter(pcPortStopBit);
}
void TfrmMain::ReadPortParity() {
    ReadParameter(pcPortParity);
}
void TfrmMain::WritePortParity() {
    WriteParameter(pcPortParity);
}

void TfrmMain::edtPortNetAddrChange(QObject* /*sender*/) {
    // Whatever is typed ends as an address the instrument accepts: a number out of range moves
    // to the nearer bound, anything else falls back to the address shown before.
    ui_->UpDownPortNetAddr->SetPosition(
        StrToIntDef(ui_->edtPortNetAddr->Text(), ui_->UpDownPortNetAddr->Position()));
    ui_->edtPortNetAddr->SetText(IntToStr(ui_->UpDownPortNetAddr->Position()));
}

void TfrmMain::BindPortPage() {
    ui_->UpDownPortNetAddr->SetRange(1, 247);
    ui_->UpDownPortNetAddr->SetAssociate(ui_->edtPortNetAddr);
    ui_->UpDownPortNetAddr->SetPosition(1);
    ui_->edtPortNetAddr->OnChange = [this](QObject* sender) { edtPortNetAddrChange(sender); };

    BindClick(ui_->btnPortNetAddrRd, [this] { ReadNetAddr(); });
    BindClick(ui_->btnPortNetAddrWr, [this] { WriteNetAddr(); });
    BindClick(ui_->btnPortSpeedRd, [this] { ReadPortSpeed(); });
    BindClick(ui_->btnPortSpeedWr, [this] { WritePortSpeed(); });
    BindClick(ui_->btnPortStopBitRd, [this] { ReadPortStopBit(); });
    BindClick(ui_->btnPortStopBitWr, [this] { WritePortStopBit(); });
    BindClick(ui_->btnPortParityRd, [this] { ReadPortParity(); });
    BindClick(ui_->btnPortParityWr, [this] { WritePortParity(); });
}

// The instrument's own line settings: its network address, speed, stop bits and parity. Only the
// instrument changes; the PC's side keeps the left panel's settings until the next Start.
#include <QComboBox>

#include "platform/sysutils.h"
#include "window/mainform.h"

namespace {

// The three list reads differ only in their list and code: the list shows the entry whose index
// the register holds; a value with no entry shows none, and still counts as read.
void ReadListIndex(TfrmMain& form, QComboBox* list, int code) {
    if (!form.LinkConnected())
        return;
    const TLinkResult result = form.RequestRead(code);
    form.ReportResult(result, list);
    if (result < 0)
        return;
    const std::uint16_t value = GetU16(form.ValueBuffer);
    list->setCurrentIndex(value < list->count() ? static_cast<int>(value) : -1);
}

}  // namespace

void TfrmMain::ReadPortPage() {
    ReadNetAddr();
    ReadPortSpeed();
    ReadPortStopBit();
    ReadPortParity();
}

void TfrmMain::ReadNetAddr() {
    if (!LinkConnected())
        return;
    const TLinkResult result = RequestRead(pcNetAddr);
    ReportResult(result, edtPortNetAddr);
    if (result < 0)
        return;
    const std::uint16_t value = GetU16(ValueBuffer);
    // The text runs the field rule, then the spinner settles the address within 1..247.
    edtPortNetAddr->SetText(IntToStr(value));
    UpDownPortNetAddr->SetPosition(value);
}

void TfrmMain::WriteNetAddr() {
    if (!LinkConnected())
        return;
    SelectRegister(pcNetAddr);
    PutU16(ValueBuffer, static_cast<std::uint16_t>(UpDownPortNetAddr->Position()));
    const TLinkResult result = RequestWrite();
    ReportResult(result, edtPortNetAddr);
    if (result < 0)
        return;
    edtPortNetAddr->SetText(IntToStr(GetU16(ValueBuffer)));
}

void TfrmMain::ReadPortSpeed() {
    ReadListIndex(*this, cmbPortSpeed, pcPortSpeed);
}
void TfrmMain::ReadPortStopBit() {
    ReadListIndex(*this, cmbPortStopBit, pcPortStopBit);
}
void TfrmMain::ReadPortParity() {
    ReadListIndex(*this, cmbPortParity, pcPortParity);
}

namespace {

// The three list writes differ only in their list and code: the index of the picked entry is
// the register value, and with nothing picked there is nothing to send.
void WriteListIndex(TfrmMain& form, QComboBox* list, int code) {
    if (!form.LinkConnected())
        return;
    const int index = list->currentIndex();
    if (index < 0)
        return;
    form.SelectRegister(code);
    PutU16(form.ValueBuffer, static_cast<std::uint16_t>(index));
    const TLinkResult result = form.RequestWrite();
    form.ReportResult(result, list);
    if (result >= 0)
        list->setCurrentIndex(GetU16(form.ValueBuffer));
}

}  // namespace

void TfrmMain::WritePortSpeed() {
    WriteListIndex(*this, cmbPortSpeed, pcPortSpeed);
}
void TfrmMain::WritePortStopBit() {
    WriteListIndex(*this, cmbPortStopBit, pcPortStopBit);
}
void TfrmMain::WritePortParity() {
    WriteListIndex(*this, cmbPortParity, pcPortParity);
}

void TfrmMain::edtPortNetAddrChange(QObject* /*sender*/) {
    // Whatever is typed ends as an address the instrument accepts: a number out of range moves
    // to the nearer bound, anything else falls back to the address shown before.
    UpDownPortNetAddr->SetPosition(
        StrToIntDef(edtPortNetAddr->Text(), UpDownPortNetAddr->Position()));
    edtPortNetAddr->SetText(IntToStr(UpDownPortNetAddr->Position()));
}

void TfrmMain::BindPortPage() {
    UpDownPortNetAddr->SetRange(1, 247);
    UpDownPortNetAddr->SetAssociate(edtPortNetAddr);
    UpDownPortNetAddr->SetPosition(1);
    edtPortNetAddr->OnChange = [this](QObject* sender) { edtPortNetAddrChange(sender); };

    BindClick(btnPortNetAddrRd, [this] { ReadNetAddr(); });
    BindClick(btnPortNetAddrWr, [this] { WriteNetAddr(); });
    BindClick(btnPortSpeedRd, [this] { ReadPortSpeed(); });
    BindClick(btnPortSpeedWr, [this] { WritePortSpeed(); });
    BindClick(btnPortStopBitRd, [this] { ReadPortStopBit(); });
    BindClick(btnPortStopBitWr, [this] { WritePortStopBit(); });
    BindClick(btnPortParityRd, [this] { ReadPortParity(); });
    BindClick(btnPortParityWr, [this] { WritePortParity(); });
}

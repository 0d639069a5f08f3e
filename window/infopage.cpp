// The instrument's program version and device name: two texts of up to 20 bytes in code page
// 1251.
#include <QLineEdit>

#include "platform/sysutils.h"
#include "window/mainform.h"

void TfrmMain::ReadInformationPage() {
    ReadProgVer();
    ReadDevName();
}

void TfrmMain::ReadProgVer() {
    if (!LinkConnected())
        return;
    const TLinkResult result = RequestRead(pcProgVer);
    ReportResult(result, edtInformationProgVer);
    if (result >= 0)
        edtInformationProgVer->setText(FromCp1251(GetText(ValueBuffer, RegBytes)));
}

void TfrmMain::ReadDevName() {
    if (!LinkConnected())
        return;
    const TLinkResult result = RequestRead(pcDevName);
    ReportResult(result, edtInformationDevName);
    if (result >= 0)
        edtInformationDevName->setText(FromCp1251(GetText(ValueBuffer, RegBytes)));
}

void TfrmMain::WriteDevName() {
    if (!LinkConnected())
        return;
    SelectRegister(pcDevName);
    // The edit has no length limit; the request carries the first 20 bytes of the buffer, and a
    // name beyond the whole buffer is cut so that it and its zero stay inside it.
    PutText(ValueBuffer, ValueBufferSize, ToCp1251(edtInformationDevName->text()));
    const TLinkResult result = RequestWrite();
    ReportResult(result, edtInformationDevName);
    if (result < 0)
        return;
    // The name as it went into the buffer, whole, even where only its first 20 bytes were sent.
    edtInformationDevName->setText(
        FromCp1251(GetText(ValueBuffer, static_cast<int>(ValueBufferSize))));
}

void TfrmMain::BindInformationPage() {
    BindClick(btnInformationProgVerRd, [this] { ReadProgVer(); });
    BindClick(btnInformationDevNameRd, [this] { ReadDevName(); });
    BindClick(btnInformationDevNameWr, [this] { WriteDevName(); });
}

// Placeholder: replaced by the page's own code.
#include "window/mainform.h"

void TfrmMain::SelectRegister(int code) { }
QString TfrmMain::ErrorText(int code) { return {}; }
bool TfrmMain::LinkConnected() const { return false; }
TLinkResult TfrmMain::RequestRead(int code) { return 0; }
TLinkResult TfrmMain::RequestWrite() { return 0; }
void TfrmMain::ReportResult(TLinkResult result, QWidget* control) { }

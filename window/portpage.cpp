// Placeholder: replaced by the page's own code.
#include "window/mainform.h"

void TfrmMain::ReadPortPage() { }
void TfrmMain::ReadNetAddr() { }
void TfrmMain::WriteNetAddr() { }
void TfrmMain::ReadPortSpeed() { }
void TfrmMain::WritePortSpeed() { }
void TfrmMain::ReadPortStopBit() { }
void TfrmMain::WritePortStopBit() { }
void TfrmMain::ReadPortParity() { }
void TfrmMain::WritePortParity() { }
void TfrmMain::edtPortNetAddrChange(QObject* sender) { }
void TfrmMain::BindPortPage() {}

// Placeholder: replaced by the page's own code.
#include "window/mainform.h"

void TfrmMain::ReadInformationPage() { }
void TfrmMain::ReadProgVer() { }
void TfrmMain::ReadDevName() { }
void TfrmMain::WriteDevName() { }
void TfrmMain::BindInformationPage() {}

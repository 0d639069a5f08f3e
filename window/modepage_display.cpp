// Placeholder: replaced by the page's own code.
#include "window/mainform.h"

void TfrmMain::ReadModePage() { }
void TfrmMain::ReadBrightness() { }
void TfrmMain::WriteBrightness() { }
void TfrmMain::ReadDecimalPointPos() { }
void TfrmMain::WriteDecimalPointPos() { }
void TfrmMain::ReadUnit() { }
void TfrmMain::WriteUnit() { }
void TfrmMain::ReadScaleType() { }
void TfrmMain::WriteScaleType() { }
void TfrmMain::ReadBlink() { }
void TfrmMain::WriteBlink() { }
void TfrmMain::BindModeDisplayPage() {}

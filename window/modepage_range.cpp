// Placeholder: replaced by the page's own code.
#include "window/mainform.h"

void TfrmMain::ReadDeadSpace() { }
void TfrmMain::WriteDeadSpace() { }
void TfrmMain::ReadRElSignalBottomRange() { }
void TfrmMain::WriteRElSignalBottomRange() { }
void TfrmMain::ReadRElSignalTopRange() { }
void TfrmMain::WriteRElSignalTopRange() { }
void TfrmMain::ReadRangeSet() { }
void TfrmMain::WriteRangeSet() { }
void TfrmMain::ReadBottomRange() { }
void TfrmMain::WriteBottomRange() { }
void TfrmMain::ReadTopRange() { }
void TfrmMain::WriteTopRange() { }
void TfrmMain::BindModeRangePage() {}

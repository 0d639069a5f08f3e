// Placeholder: replaced by the page's own code.
#include "window/mainform.h"

void TfrmMain::edtModeDeadSpaceChange(QObject* sender) { }
void TfrmMain::edtModeDeadSpaceEnter(QObject* sender) { }
void TfrmMain::edtModeDeadSpaceExit(QObject* sender) { }
void TfrmMain::edtModeRElSignalBottomRangeChange(QObject* sender) { }
void TfrmMain::edtModeRElSignalBottomRangeEnter(QObject* sender) { }
void TfrmMain::edtModeRElSignalTopRangeChange(QObject* sender) { }
void TfrmMain::edtModeRElSignalTopRangeEnter(QObject* sender) { }
void TfrmMain::edtModeRangeSetChange(QObject* sender) { }
void TfrmMain::edtModeRangeSetEnter(QObject* sender) { }
void TfrmMain::edtModeBottomRangeChange(QObject* sender) { }
void TfrmMain::edtModeBottomRangeEnter(QObject* sender) { }
void TfrmMain::edtModeTopRangeChange(QObject* sender) { }
void TfrmMain::edtModeTopRangeChange1(QObject* sender) { }
void TfrmMain::edtModeTopRangeEnter(QObject* sender) { }
void TfrmMain::edtModeTopRangeExit(QObject* sender) { }
void TfrmMain::edtExit(QObject* sender) { }
void TfrmMain::DecimalPointEnable(float top) { }
void TfrmMain::ActionDecPointChangeExecute(QObject* sender) { }
void TfrmMain::BindModeTyping() {}

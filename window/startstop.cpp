// Placeholder: replaced by the page's own code.
#include "window/mainform.h"

void TfrmMain::Action2Execute(QObject* sender) { }
void TfrmMain::Action1Execute(QObject* sender) { }
void TfrmMain::HidePage() { }
void TfrmMain::ShowPage(QWidget* page) { }
void TfrmMain::TimerOff() { }

// Placeholder: replaced by the page's own code.
#include "window/mainform.h"

void TfrmMain::TimerDataTxtRd(QObject* sender) { }

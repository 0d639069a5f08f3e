// Placeholder: replaced by the page's own code.
#include "window/mainform.h"

void TfrmMain::TimerClbrRd(QObject* sender) { }
void TfrmMain::btnClbrBottomClick(QObject* sender) { }
void TfrmMain::btnClbrTopClick(QObject* sender) { }
void TfrmMain::BindCalibrationPage() {}
void TfrmMain::StoreCalibrationPoint(int, QWidget*) {}

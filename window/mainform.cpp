// Placeholder: replaced by the page's own code.
#include "window/mainform.h"

void TfrmMain::cmbPortChange(QObject* sender) { }
void TfrmMain::cmbSpeedChange(QObject* sender) { }
void TfrmMain::cmbParityChange(QObject* sender) { }
void TfrmMain::cmbStopBitChange(QObject* sender) { }
void TfrmMain::edtDevNumberChange(QObject* sender) { }
void TfrmMain::FormClose(QObject* sender) { }
void TfrmMain::ActionExitExecute(QObject* sender) { }
void TfrmMain::mnuAboutClick(QObject* sender) { }
QString TfrmMain::SettingsFileName() const { return {}; }
void TfrmMain::BindFrame() {}
void TfrmMain::ApplyStandardBuild() {}
TfrmMain::TfrmMain(QWidget* owner) : QMainWindow(owner) { setupUi(this); }
TfrmMain::~TfrmMain() = default;
void TfrmMain::closeEvent(QCloseEvent*) {}

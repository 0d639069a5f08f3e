// The about box: the application's icon and title and the program's version, modal, one per
// opening.
#pragma once

#include <QDialog>

#include "ui_about.h"

class TfrmAbout : public QDialog, public Ui::TfrmAbout {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* owner);

    void OKButtonClick(QObject* sender);
};

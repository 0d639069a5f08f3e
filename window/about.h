// The about box: the application's icon and title and the program's version, modal, one per
// opening. Its controls come from resources/about.ui, held privately.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmAbout;
}

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* owner);
    ~TfrmAbout() override;
    TfrmAbout(const TfrmAbout&) = delete;
    TfrmAbout& operator=(const TfrmAbout&) = delete;

    void OKButtonClick(QObject* sender);

private:
    std::unique_ptr<Ui::TfrmAbout> ui_;
};

#include "window/about.h"

#include "ui_about.h"

#include "platform/application.h"
#include "platform/bindings.h"

TfrmAbout::TfrmAbout(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TfrmAbout>()) {
    ui_->setupUi(this);
    setFixedSize(size());
    // As the main window: text 11 pixels high whatever the screen's resolution.
    QFont base = font();
    base.setPixelSize(11);
    setFont(base);

    // The icon at its own size, centred in the picture's box, not stretched to fill it.
    const QIcon& icon = Application()->Icon;
    if (!icon.isNull())
        ui_->Image1->setPixmap(icon.pixmap(QSize(32, 32)));
    ui_->Image1->setAlignment(Qt::AlignCenter);
    ui_->ProductName->setTextFormat(Qt::PlainText);
    ui_->ProductName->setWordWrap(true);
    ui_->ProductName->setText(Application()->Title);

    // Enter presses OK through the default button; Esc rejects the dialog, which closes it too.
    ui_->OKButton->setDefault(true);
    BindClick(ui_->OKButton, [this] { OKButtonClick(ui_->OKButton); });
}

TfrmAbout::~TfrmAbout() = default;

void TfrmAbout::OKButtonClick(QObject*) {
    accept();
}

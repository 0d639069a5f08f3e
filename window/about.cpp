#include "window/about.h"

#include "platform/application.h"
#include "platform/controls.h"

TfrmAbout::TfrmAbout(QWidget* owner) : QDialog(owner) {
    setupUi(this);
    setFixedSize(size());
    // As the main window: text 11 pixels high whatever the screen's resolution.
    QFont base = font();
    base.setPixelSize(11);
    setFont(base);

    // The icon at its own size, centred in the picture's box, not stretched to fill it.
    const QIcon& icon = Application()->Icon;
    if (!icon.isNull())
        Image1->setPixmap(icon.pixmap(QSize(32, 32)));
    Image1->setAlignment(Qt::AlignCenter);
    ProductName->setTextFormat(Qt::PlainText);
    ProductName->setWordWrap(true);
    ProductName->setText(Application()->Title);

    // Enter presses OK through the default button; Esc rejects the dialog, which closes it too.
    OKButton->setDefault(true);
    BindClick(OKButton, [this] { OKButtonClick(OKButton); });
}

void TfrmAbout::OKButtonClick(QObject*) {
    accept();
}

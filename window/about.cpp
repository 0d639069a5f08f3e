#include "window/about.h"

#include <QPushButton>

#include "platform/application.h"
#include "platform/controls.h"

TfrmAbout::TfrmAbout(QWidget* owner) : QDialog(owner) {
    setupUi(this);
    setFixedSize(size());

    const QIcon& icon = Application()->Icon;
    if (!icon.isNull()) {
        Image1->setPixmap(icon.pixmap(icon.actualSize(Image1->size())));
    }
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

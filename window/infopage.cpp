// The instrument's program version and device name: two texts of up to 20 bytes in code page
// 1251.
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>

#include "platform/sysutils.h"
#include "window/mainform.h"

namespace {

// The name and version fields select nothing when the focus arrives by Tab, so a key typed next
// edits the name in place rather than wiping it; Qt's line edit selects all on a Tab. The field
// still handles the focus itself, its selection is only put back as it was.
class NoAutoSelect : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit == nullptr || event->type() != QEvent::FocusIn || passing_)
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason &&
            reason != Qt::ShortcutFocusReason) {
            return false;
        }
        const bool selected = edit->hasSelectedText();
        const int cursor = edit->cursorPosition();
        passing_ = true;
        QCoreApplication::sendEvent(edit, event);
        passing_ = false;
        if (!selected && edit->hasSelectedText()) {
            edit->deselect();
            edit->setCursorPosition(cursor);
        }
        return true;
    }

private:
    bool passing_ = false;
};

}  // namespace

void TfrmMain::ReadInformationPage() {
    ReadProgVer();
    ReadDevName();
}

void TfrmMain::ReadProgVer() {
    if (!LinkConnected())
        return;
    const TLinkResult result = RequestRead(pcProgVer);
    ReportResult(result, edtInformationProgVer);
    if (result >= 0)
        edtInformationProgVer->SetText(FromCp1251(GetText(ValueBuffer, RegBytes)));
}

void TfrmMain::ReadDevName() {
    if (!LinkConnected())
        return;
    const TLinkResult result = RequestRead(pcDevName);
    ReportResult(result, edtInformationDevName);
    if (result >= 0)
        edtInformationDevName->SetText(FromCp1251(GetText(ValueBuffer, RegBytes)));
}

void TfrmMain::WriteDevName() {
    if (!LinkConnected())
        return;
    SelectRegister(pcDevName);
    // The edit has no length limit; the request carries the first 20 bytes of the buffer, and a
    // name beyond the whole buffer is cut so that it and its zero stay inside it.
    PutText(ValueBuffer, ToCp1251(edtInformationDevName->text()));
    const TLinkResult result = RequestWrite();
    ReportResult(result, edtInformationDevName);
    if (result < 0)
        return;
    // The name as it went into the buffer, whole, even where only its first 20 bytes were sent.
    edtInformationDevName->SetText(
        FromCp1251(GetText(ValueBuffer, static_cast<int>(ValueBufferSize))));
}

void TfrmMain::BindInformationPage() {
    auto* noAutoSelect = new NoAutoSelect(this);
    edtInformationDevName->installEventFilter(noAutoSelect);
    edtInformationProgVer->installEventFilter(noAutoSelect);

    BindClick(btnInformationProgVerRd, [this] { ReadProgVer(); });
    BindClick(btnInformationDevNameRd, [this] { ReadDevName(); });
    BindClick(btnInformationDevNameWr, [this] { WriteDevName(); });
}

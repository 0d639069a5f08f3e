// The instrument's program version and device name: two texts of up to 20 bytes in code page
// 1251.
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>

#include "platform/bindings.h"
#include "platform/edit.h"
#include "platform/sysutils.h"
#include "ui_mainform.h"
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

// A text of up to 20 bytes shown in its edit: up to its first zero byte, never past its bytes.
TParameter TextParameter(TParamCode code, TEdit* field) {
    TParameter row;
    row.code = code;
    row.control = field;
    row.show = [field, bytes = RegisterSpan(code).bytes](const TValueBuffer& buffer) {
        field->SetText(FromCp1251(GetText(buffer, bytes)));
    };
    return row;
}

}  // namespace

std::vector<TParameter> TfrmMain::InformationParameters() {
    TParameter name = TextParameter(pcDevName, ui_->edtInformationDevName);
    // The edit has no length limit; the request carries the first 20 bytes of the buffer, and a
    // name beyond the whole buffer is cut so that it and its zero stay inside it.
    name.take = [field = ui_->edtInformationDevName] {
        return TTaken::Send(ToCp1251(field->Text()));
    };
    // The name as it went into the buffer, whole, even where only its first 20 bytes were sent.
    name.showWritten = [field = ui_->edtInformationDevName](const TValueBuffer& buffer) {
        field->SetText(FromCp1251(GetText(buffer, static_cast<int>(ValueBufferSize))));
    };
    return {TextParameter(pcProgVer, ui_->edtInformationProgVer), name};
}

void TfrmMain::ReadInformationPage() {
    ReadProgVer();
    ReadDevName();
}

void TfrmMain::ReadProgVer() {
    ReadParameter(pcProgVer);
}
void TfrmMain::ReadDevName() {
    ReadParameter(pcDevName);
}
void TfrmMain::WriteDevName() {
    WriteParameter(pcDevName);
}

void TfrmMain::BindInformationPage() {
    auto* noAutoSelect = new NoAutoSelect(this);
    ui_->edtInformationDevName->installEventFilter(noAutoSelect);
    ui_->edtInformationProgVer->installEventFilter(noAutoSelect);

    BindClick(ui_->btnInformationProgVerRd, [this] { ReadProgVer(); });
    BindClick(ui_->btnInformationDevNameRd, [this] { ReadDevName(); });
    BindClick(ui_->btnInformationDevNameWr, [this] { WriteDevName(); });
}

// The one road every parameter takes between a page's control and the instrument: the guard,
// the selection, the request on the shared value buffer, and the error label; and the two
// functions that take any row of the parameter table along it.
#include <QLabel>
#include <QtGlobal>

#include "platform/colours.h"
#include "ui_mainform.h"
#include "window/mainform.h"

void TfrmMain::SelectRegister(int code) {
    // The buffer is cleared only as a text, so whatever lies behind its first zero byte stays and
    // travels with a following text write of a longer parameter.
    ClearLeadingText(ValueBuffer);
    if (code < 0 || code >= ParamCodeCount)
        return;
    const TRegisterSpan span = RegisterSpan(code);
    RegAddress = span.start;
    RegBytes = span.bytes;
}

QString TfrmMain::ErrorText(int code) {
    switch (code) {
        case ecNotConnected:
            return QStringLiteral("Ошибка! Соединение не установлено!");
        case ecPortWrite:
            return QStringLiteral("Ошибка записи в ПОРТ");
        case ecIncomplete:
            return QStringLiteral("Ошибка! Сообщение принято не полностью!");
        case ecNoAnswer:
            return QStringLiteral("Ошибка! Нет овета!");
        case ecBadCrc:
            return QStringLiteral("Ошибка! Неверная контрольная сумма!");
        case ecBadParams:
            return QStringLiteral("Ошибка! Неправильные параметры!");
        default:
            return QString();
    }
}

bool TfrmMain::LinkConnected() const {
    return Adapter != nullptr && Adapter->Connected != 0;
}

TLinkResult TfrmMain::RequestRead(int code) {
    SelectRegister(code);
    if (!Adapter)
        return ecNotConnected;
    return Adapter->ReadRegisters(static_cast<std::uint8_t>(GetDeviceNumber() & 0xFF), RegAddress,
                                  static_cast<std::uint16_t>(RegBytes / 2), ValueBuffer.data());
}

TLinkResult TfrmMain::RequestWrite() {
    if (!Adapter)
        return ecNotConnected;
    return Adapter->WriteRegisters(static_cast<std::uint8_t>(GetDeviceNumber() & 0xFF), RegAddress,
                                   static_cast<std::int16_t>(RegBytes / 2), ValueBuffer.data());
}

void TfrmMain::ReportResult(TLinkResult result, QWidget* control) {
    if (result < 0) {
        if (control != nullptr)
            SetFontColor(control, clRed());
        ui_->lblErrors->setText(ErrorText(result));
    } else {
        if (control != nullptr)
            SetFontColor(control, clWindowText());
        ui_->lblErrors->setText(QString());
    }
}

void TfrmMain::ReportParameter(const TParameter& parameter, TMark mark, TLinkResult result) {
    ReportResult(result, mark == TMark::Text ? parameter.control : nullptr);
    if (mark == TMark::Background)
        SetBackgroundColor(parameter.control, result < 0 ? clRed() : clBtnFace());
}

const TParameter& TfrmMain::Parameter(int code) const {
    // Rows no page described keep the code -1: a request on one would send nothing sensible.
    Q_ASSERT_X(code >= 0 && code < ParamCodeCount, "TfrmMain::Parameter",
               "a parameter code outside the register map");
    const TParameter& parameter = parameters_[static_cast<std::size_t>(code)];
    Q_ASSERT_X(parameter.code == code, "TfrmMain::Parameter",
               "a parameter code that no page describes in its table");
    return parameter;
}

void TfrmMain::ReadParameter(int code) {
    const TParameter& parameter = Parameter(code);
    if (!LinkConnected())
        return;
    const TLinkResult result = RequestRead(parameter.code);
    ReportParameter(parameter, parameter.readMark, result);
    if (result < 0) {
        if (parameter.clearOnReadFailure)
            parameter.clearOnReadFailure();
        return;
    }
    parameter.show(ValueBuffer);
}

bool TfrmMain::Proceed(const TParameter& parameter, const TTaken& taken) {
    switch (taken.outcome) {
        case TTaken::Outcome::Send:
            return true;
        case TTaken::Outcome::Nothing:
            return false;
        case TTaken::Outcome::Refused:
            ReportParameter(parameter, parameter.writeMark, ecBadParams);
            return false;
    }
    return false;
}

void TfrmMain::WriteParameter(int code) {
    const TParameter& parameter = Parameter(code);
    if (!LinkConnected())
        return;
    // The selection clears the buffer's leading bytes, so the value is placed after it, whenever
    // it was taken.
    const bool takeFirst = parameter.takeWhen == TTakeWhen::BeforeSelection;
    TTaken taken;
    if (takeFirst) {
        taken = parameter.take();
        if (!Proceed(parameter, taken))
            return;
    }
    SelectRegister(parameter.code);
    if (!takeFirst) {
        taken = parameter.take();
        if (!Proceed(parameter, taken))
            return;
    }
    switch (taken.value.encoding) {
        case TValue::Encoding::U16:
            PutU16(ValueBuffer, taken.value.word);
            break;
        case TValue::Encoding::F32:
            PutF32(ValueBuffer, taken.value.single);
            break;
        case TValue::Encoding::Text:
            PutText(ValueBuffer, taken.value.text);
            break;
    }

    const TLinkResult result = RequestWrite();
    ReportParameter(parameter, parameter.writeMark, result);
    if (result < 0) {
        if (parameter.clearOnWriteFailure)
            parameter.clearOnWriteFailure();
        return;
    }
    // The value as it was placed in the buffer.
    (parameter.showWritten ? parameter.showWritten : parameter.show)(ValueBuffer);
}

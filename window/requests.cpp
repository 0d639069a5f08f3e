// The one road every parameter takes between a page's control and the instrument: the guard,
// the selection, the request on the shared value buffer, and the error label.
#include <QLabel>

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
    if (Adapter == nullptr)
        return ecNotConnected;
    return Adapter->ReadRegisters(static_cast<std::uint8_t>(GetDeviceNumber() & 0xFF), RegAddress,
                                  static_cast<std::uint16_t>(RegBytes / 2), ValueBuffer.data());
}

TLinkResult TfrmMain::RequestWrite() {
    if (Adapter == nullptr)
        return ecNotConnected;
    return Adapter->WriteRegisters(static_cast<std::uint8_t>(GetDeviceNumber() & 0xFF), RegAddress,
                                   static_cast<std::int16_t>(RegBytes / 2), ValueBuffer.data());
}

void TfrmMain::ReportResult(TLinkResult result, QWidget* control) {
    if (result < 0) {
        if (control != nullptr)
            SetFontColor(control, clRed());
        lblErrors->setText(ErrorText(result));
    } else {
        if (control != nullptr)
            SetFontColor(control, clWindowText());
        lblErrors->setText(QString());
    }
}

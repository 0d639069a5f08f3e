// The readings page: one poll tick reads the reading text, the self-diagnostics flags and the
// stored-parameter error flags, and gathers the tick's failures in lblErrors.
#include <QLabel>

#include <array>

#include "platform/sysutils.h"
#include "window/mainform.h"

namespace {

// One status lamp of the page: three pictures stacked in one bevel and the caption beside them.
struct TIndicator {
    QLabel* error;
    QLabel* noError;
    QLabel* notAvailable;
    QLabel* caption;
};

// The messages of one tick are separated by CR LF; a plain-text QLabel draws "\r\n" as a single
// line break, so the label keeps the text exactly as built.
constexpr auto LineBreak = "\r\n";

// A flag group after its request has returned: exactly one look per indicator, whatever the
// previous tick showed. Each picture goes straight to its final visibility (a steady lamp is not
// hidden and shown again, so it is not repainted), and a look set again changes nothing.
template <std::size_t N>
void ShowFlags(const std::array<TIndicator, N>& group, TLinkResult result,
               const TValueBuffer& buffer) {
    for (std::size_t bit = 0; bit < N; ++bit) {
        const TIndicator& lamp = group[bit];
        const bool answered = result >= 0;
        const bool error = answered && GetFlag(buffer, static_cast<int>(bit));
        lamp.error->setVisible(error);
        lamp.noError->setVisible(answered && !error);
        lamp.notAvailable->setVisible(!answered);
        // Not available: greyed, but in the colour of the last answer, so the user still sees
        // what it said.
        if (answered) {
            SetFontColor(lamp.caption, error ? clRed() : clBtnText());
        }
        lamp.caption->setEnabled(answered);
    }
}

}  // namespace

void TfrmMain::TimerDataTxtRd(QObject* /*sender*/) {
    // The page switch binds this tick only while a connected link exists and turns the timer off
    // before the link goes, so the tick itself does not test the link.
    //
    // The label speaks for the whole tick: emptied once after the first read, then each failure
    // adds its text. Nothing is drawn while the tick runs, so the label takes the tick's text
    // once, at its end: a steady label is not touched.
    QString errors;

    const TLinkResult reading = RequestRead(pcValueText);
    if (reading < 0) {
        SetFontColor(edtDataCur, clRed());
        errors += ErrorText(reading) + QLatin1String(LineBreak);
    } else {
        SetFontColor(edtDataCur, clWindowText());
        edtDataCur->SetText(FromCp1251(GetText(ValueBuffer, RegBytes)));
    }

    const std::array<TIndicator, 3> selfDiag{{
        {imgDataPZUerr, imgDataPZUnoerr, imgDataPZUna, lblDataPZUerr},
        {imgDataOZUerr, imgDataOZUnoerr, imgDataOZUna, lblDataOZUerr},
        {imgDataEEPROMerr, imgDataEEPROMnoerr, imgDataEEPROMna, lblDataEEPROMerr},
    }};
    const TLinkResult diag = RequestRead(pcSelfDiag);
    ShowFlags(selfDiag, diag, ValueBuffer);
    if (diag < 0) {
        errors += ErrorText(diag) + QLatin1String(LineBreak);
    }

    const std::array<TIndicator, 4> stored{{
        {imgDataSysParamERR, imgDataSysParamNOERR, imgDataSysParamNA, lblDataSysParamErr},
        {imgDataClbrParamERR, imgDataClbrParamNOERR, imgDataClbrParamNA, lblDataClbrParamErr},
        {imgDataIndParamERR, imgDataIndParamNOERR, imgDataIndParamNA, lblDataIndParamErr},
        {imgDataDevNameERR, imgDataDevNameNOERR, imgDataDevNameNA, lblDataDevNameErr},
    }};
    const TLinkResult eeprom = RequestRead(pcEepromErrors);
    ShowFlags(stored, eeprom, ValueBuffer);
    if (eeprom < 0) {
        // The last text of a tick has no break behind it.
        errors += ErrorText(eeprom);
    }

    if (lblErrors->text() != errors) {
        lblErrors->setText(errors);
    }
}

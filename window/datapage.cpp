// The readings page: one poll tick reads the reading text, the self-diagnostics flags and the
// stored-parameter error flags, and gathers the tick's failures in lblErrors.
#include <QLabel>

#include <array>

#include "platform/colours.h"
#include "platform/edit.h"
#include "platform/sysutils.h"
#include "ui_mainform.h"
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

// One flag register into its indicators; a failure's text goes to the tick's errors, with
// `after` behind it.
template <std::size_t N>
void ReadFlags(TfrmMain& form, int code, const std::array<TIndicator, N>& group, QString& errors,
               QLatin1String after) {
    const TLinkResult result = form.RequestRead(code);
    ShowFlags(group, result, form.GetValueBuffer());
    if (result < 0)
        errors += TfrmMain::ErrorText(result) + after;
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
        SetFontColor(ui_->edtDataCur, clRed());
        errors += ErrorText(reading) + QLatin1String(LineBreak);
    } else {
        SetFontColor(ui_->edtDataCur, clWindowText());
        ui_->edtDataCur->SetText(FromCp1251(GetText(ValueBuffer, RegBytes)));
    }

    const std::array<TIndicator, 3> selfDiag{{
        {ui_->imgDataPZUerr, ui_->imgDataPZUnoerr, ui_->imgDataPZUna, ui_->lblDataPZUerr},
        {ui_->imgDataOZUerr, ui_->imgDataOZUnoerr, ui_->imgDataOZUna, ui_->lblDataOZUerr},
        {ui_->imgDataEEPROMerr, ui_->imgDataEEPROMnoerr, ui_->imgDataEEPROMna,
         ui_->lblDataEEPROMerr},
    }};
    const std::array<TIndicator, 4> stored{{
        {ui_->imgDataSysParamERR, ui_->imgDataSysParamNOERR, ui_->imgDataSysParamNA,
         ui_->lblDataSysParamErr},
        {ui_->imgDataClbrParamERR, ui_->imgDataClbrParamNOERR, ui_->imgDataClbrParamNA,
         ui_->lblDataClbrParamErr},
        {ui_->imgDataIndParamERR, ui_->imgDataIndParamNOERR, ui_->imgDataIndParamNA,
         ui_->lblDataIndParamErr},
        {ui_->imgDataDevNameERR, ui_->imgDataDevNameNOERR, ui_->imgDataDevNameNA,
         ui_->lblDataDevNameErr},
    }};
    ReadFlags(*this, pcSelfDiag, selfDiag, errors, QLatin1String(LineBreak));
    // The last text of a tick has no break behind it.
    ReadFlags(*this, pcEepromErrors, stored, errors, QLatin1String());

    if (ui_->lblErrors->text() != errors) {
        ui_->lblErrors->setText(errors);
    }
}

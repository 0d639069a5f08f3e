// The window as drawn matches its form (calibration build): every caption and list entry fits
// the room its control gives it, every indicator fits its button, no frame line runs through a
// control, and a control marked red shows only its text red.
#include <QComboBox>
#include <QImage>
#include <QPixmap>
#include <QRadioButton>
#include <QStyleOptionComboBox>

#include <type_traits>
#include <vector>

#include "platform/colours.h"
#include "platform/radiogroup.h"
#include "support/looks.h"
#include "support/window_fixture.h"
#include "support/window_looks.h"
#include "window/about.h"

namespace {

class LooksTest : public WindowFixture {};

TEST_F(LooksTest, EveryPartOfTheWindowAsDrawn) {
    ExpectTheWindowAsDrawn(CreateForm());
}

TEST_F(LooksTest, TheAboutBoxAsDrawn) {
    TfrmAbout about(nullptr);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    const looks::Faults faults = looks::AllFaults(&about);
    EXPECT_TRUE(faults.empty()) << looks::Lines(faults);
}

bool Red(const QColor& colour) {
    return colour.red() > 200 && colour.green() < 90 && colour.blue() < 90;
}

bool AnyRed(const QImage& image, QRect area) {
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (Red(image.pixelColor(x, y)))
                return true;
        }
    }
    return false;
}

// The page a control stands on, or the left panel.
QWidget* PartOf(TfrmMain& w, QWidget* control) {
    QWidget* part = control;
    while (part->parentWidget() != nullptr &&
           part->parentWidget() != FindChild<QFrame>(w, "pnlMainPanel")->parentWidget())
        part = part->parentWidget();
    return part;
}

// A failed request marks its control's text red. The list's arrow, the radio's dot and the check
// box's tick are no text: they are drawn exactly as on the unmarked control.
TEST_F(LooksTest, AMarkTurnsOnlyTheTextRed) {
    TfrmMain& w = CreateForm();
    struct Case {
        QWidget* marked;  // the control whose font colour is set
        QWidget* drawn;   // the button or list that shows the mark
        QRect indicator;  // the part that must not change
        QRect text;       // the part that must turn red
    };
    std::vector<Case> cases;
    for (QComboBox* list : w.findChildren<QComboBox*>()) {
        if (list->currentIndex() < 0)
            list->setCurrentIndex(0);
        const auto option = looks::StyleOption<QComboBox, QStyleOptionComboBox>(list);
        const QStyle* style = list->style();
        cases.push_back(
            {list, list,
             style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, list),
             style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                   list)});
    }
    const auto button = [](QWidget* marked, auto* drawn, QStyle::SubElement indicator,
                           QStyle::SubElement text) {
        using Button = std::remove_pointer_t<decltype(drawn)>;
        const auto option = looks::StyleOption<Button, QStyleOptionButton>(drawn);
        return Case{marked, drawn, drawn->style()->subElementRect(indicator, &option, drawn),
                    drawn->style()->subElementRect(text, &option, drawn)};
    };
    auto* rgModeScaleType = FindChild<TRadioGroup>(w, "rgModeScaleType");
    rgModeScaleType->SetItemIndex(0);
    cases.push_back(button(rgModeScaleType, rgModeScaleType->Buttons().value(0),
                           QStyle::SE_RadioButtonIndicator, QStyle::SE_RadioButtonContents));
    auto* checkModeBlink = FindChild<QCheckBox>(w, "checkModeBlink");
    checkModeBlink->setChecked(true);
    cases.push_back(button(checkModeBlink, checkModeBlink, QStyle::SE_CheckBoxIndicator,
                           QStyle::SE_CheckBoxContents));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.marked->objectName().toStdString());
        QWidget* part = PartOf(w, c.drawn);
        const bool hidden = part->isHidden();
        part->show();
        ASSERT_FALSE(c.indicator.isEmpty());
        const QImage plain = c.drawn->grab().toImage();
        SetFontColor(c.marked, clRed());
        const QImage marked = c.drawn->grab().toImage();
        SetFontColor(c.marked, clWindowText());
        EXPECT_FALSE(AnyRed(plain, c.text));
        EXPECT_TRUE(AnyRed(marked, c.text)) << "the text is not red";
        EXPECT_TRUE(marked.copy(c.indicator) == plain.copy(c.indicator))
            << "the mark reached the part at " << looks::Rect(c.indicator).toStdString();
        if (hidden)
            part->hide();
    }
}

}  // namespace

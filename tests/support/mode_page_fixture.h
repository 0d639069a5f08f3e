// The main window with the Russian locale (a comma as the decimal separator), as engineers run
// it, and the mode page's decimal-point positions at hand.
#pragma once

#include <QLocale>
#include <QRadioButton>

#include <array>

#include "platform/speedbutton.h"
#include "support/window_fixture.h"

class ModePageFixture : public WindowFixture {
protected:
    void SetUp() override {
        previousLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::Russian));
        WindowFixture::SetUp();
    }
    void TearDown() override {
        WindowFixture::TearDown();
        QLocale::setDefault(previousLocale);
    }

    // Start, open the mode page from the tool bar and forget the page read's frames.
    void OpenModePage() {
        ASSERT_NO_FATAL_FAILURE(Start());
        Press(Child<TSpeedButton>("sbMode"));
        ASSERT_EQ(form->GetCurrentPage(), Child<QGroupBox>("gbMode"));
        instrument.ClearFrames();
    }

    // Positions 1..4, the rightmost first.
    std::array<QRadioButton*, 4> Positions() const {
        return {Child<QRadioButton>("radioModeDecimalPointPos1"),
                Child<QRadioButton>("radioModeDecimalPointPos2"),
                Child<QRadioButton>("radioModeDecimalPointPos3"),
                Child<QRadioButton>("radioModeDecimalPointPos4")};
    }
    // 1..4 for the selected position, 0 for none.
    int SelectedPosition() const {
        const auto positions = Positions();
        for (int i = 0; i < 4; ++i) {
            if (positions[i]->isChecked())
                return i + 1;
        }
        return 0;
    }

    QLocale previousLocale;
};

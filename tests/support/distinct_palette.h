// The default palette draws button text and window text in the same black, so a test cannot
// tell which of the two a control took. While this lives, the application's palette draws them
// in two different colours.
#pragma once

#include <QApplication>
#include <QColor>
#include <QPalette>

class DistinctTextPalette {
public:
    DistinctTextPalette() : saved_(QApplication::palette()) {
        QPalette palette = saved_;
        palette.setColor(QPalette::Text, QColor(0, 96, 0));
        palette.setColor(QPalette::WindowText, QColor(0, 96, 0));
        palette.setColor(QPalette::ButtonText, QColor(0, 0, 160));
        QApplication::setPalette(palette);
    }
    ~DistinctTextPalette() { QApplication::setPalette(saved_); }
    DistinctTextPalette(const DistinctTextPalette&) = delete;
    DistinctTextPalette& operator=(const DistinctTextPalette&) = delete;

private:
    QPalette saved_;
};

// Colours by their platform names, and a control's text and background colours.
#include "platform/colours.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <initializer_list>

QColor clRed() {
    return QColor(Qt::red);
}
QColor clWindowText() {
    return QApplication::palette().color(QPalette::Active, QPalette::Text);
}
QColor clBtnText() {
    return QApplication::palette().color(QPalette::Active, QPalette::ButtonText);
}
QColor clBtnFace() {
    return QApplication::palette().color(QPalette::Active, QPalette::Button);
}

namespace {

bool Holds(const QPalette& palette, std::initializer_list<QPalette::ColorGroup> groups,
           std::initializer_list<QPalette::ColorRole> roles, const QColor& colour) {
    for (const auto group : groups) {
        for (const auto role : roles) {
            if (palette.color(group, role) != colour) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// The disabled look stays the style's, so a red field that is disabled still reads as disabled.
void SetFontColor(QWidget* control, const QColor& colour) {
    // The same colour again is no change: a poll sets it ten times a second, and need not build
    // and resolve a new palette each time.
    if (Holds(control->palette(), {QPalette::Active, QPalette::Inactive},
              {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}, colour)) {
        return;
    }
    QPalette palette = control->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Text, colour);
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::ButtonText, colour);
    }
    control->setPalette(palette);
}

// The Text role for every kind of control (SetFontColor sets it on labels too).
QColor FontColor(const QWidget* control) {
    return control->palette().color(QPalette::Active, QPalette::Text);
}

void SetBackgroundColor(QWidget* control, const QColor& colour) {
    if (control->autoFillBackground() &&
        Holds(control->palette(), {QPalette::Active, QPalette::Inactive, QPalette::Disabled},
              {QPalette::Window, QPalette::Button}, colour)) {
        return;
    }
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Button, colour);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}

// The Button role: an untouched control then reads as clBtnFace() in every palette.
QColor BackgroundColor(const QWidget* control) {
    return control->palette().color(QPalette::Active, QPalette::Button);
}

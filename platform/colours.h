// Colours by their platform names, and a control's text and background colours as the window
// sets and reads them.
#pragma once

#include <QColor>

class QWidget;

// Red, and the palette's window-text, button-text and button-face colours.
QColor clRed();
QColor clWindowText();
QColor clBtnText();
QColor clBtnFace();

// A control's text colour: the palette roles Text, WindowText and ButtonText together (active
// and inactive; a disabled control keeps the style's greyed text). FontColor reads the Text
// role for every kind of control, labels included, so it compares with clWindowText().
void SetFontColor(QWidget* control, const QColor& colour);
QColor FontColor(const QWidget* control);
// A control's background (palette Window and Button, filled); read back from Button.
void SetBackgroundColor(QWidget* control, const QColor& colour);
QColor BackgroundColor(const QWidget* control);

// The look the window's form was drawn for, in one place: every group box, radio button, check
// box and drop-down list of the tool is drawn through this style, on top of Qt's Fusion.
//
// - A group box draws its frame's top line at its caption's mid-height and the caption in a gap
//   of that line, as the desktop the form was designed on does: the form places a box's first
//   controls just below the caption, where Fusion would run its frame line through them. A box
//   without a caption draws its line at the same height. The form counts a box's children from
//   the box's own corner, so the box's contents rect is the whole box.
// - A radio or check indicator fits the button it belongs to: an 11 x 11 radio shows a whole
//   circle, not the corner of a larger one.
// - A control marked in a font colour (red after a failed request) shows only its text in that
//   colour: the list's arrow, the radio's dot and the check box's tick keep the palette's.
// - A track bar takes a click beside its handle anywhere in its height, above and below the
//   groove line as well as on it, and moves one page toward it: the form gives the bar room for
//   a tall handle and its ticks, and a click there that moved nothing would leave the old value
//   for the next write. Only the hit test is widened; the groove is drawn where Fusion draws it.
#pragma once

#include <QFont>
#include <QProxyStyle>

class TStyle : public QProxyStyle {
    Q_OBJECT
public:
    TStyle();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     const QPoint& point, const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override;
};

// The font the form's "MS Sans Serif" 8-point text is set in here.
QFont WindowFont();

// Makes TStyle the application's style and WindowFont its font; a second call changes nothing.
// Does nothing without a QApplication.
void InstallWindowLook();

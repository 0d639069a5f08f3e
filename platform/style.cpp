#include "platform/style.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QPainter>
#include <QStyleOption>

#include <algorithm>

namespace {

// The caption's text starts this far into the box; the frame line leaves a gap of kCaptionGap on
// each side of it.
constexpr int kCaptionLeft = 8;
constexpr int kCaptionGap = 2;

// Checkable and flat boxes keep Fusion's drawing; the window has none of either.
bool FramedBox(const QStyleOptionGroupBox* box) {
    return box != nullptr && !(box->subControls & QStyle::SC_GroupBoxCheckBox) &&
           !(box->features & QStyleOptionFrame::Flat);
}

QRect CaptionRect(const QStyleOptionGroupBox& box) {
    if (box.text.isEmpty())
        return {};
    const int width = box.fontMetrics.size(Qt::TextShowMnemonic, box.text).width();
    // One pixel more than the rounded line height holds the font's fractional height.
    const QRect caption(box.rect.left() + kCaptionLeft - kCaptionGap, box.rect.top(),
                        width + 2 * kCaptionGap, box.fontMetrics.height() + 1);
    return QStyle::visualRect(box.direction, box.rect, caption).intersected(box.rect);
}

// The text colours of a control as if no font colour had been set on it (nor on its parents):
// indicators and arrows are drawn in these.
QPalette Unmarked(QPalette palette, const QWidget* widget) {
    const QPalette standard = widget ? QApplication::palette(widget) : QApplication::palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            palette.setColor(group, role, standard.color(group, role));
    }
    return palette;
}

}  // namespace

TStyle::TStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

void TStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                QPainter* painter, const QWidget* widget) const {
    if (control == CC_GroupBox) {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (FramedBox(box)) {
            const QRect caption = proxy()->subControlRect(control, box, SC_GroupBoxLabel, widget);
            if (box->subControls & SC_GroupBoxFrame) {
                const QRect frame = proxy()->subControlRect(control, box, SC_GroupBoxFrame, widget);
                painter->save();
                painter->setClipRegion(QRegion(box->rect) - caption, Qt::IntersectClip);
                // Etched, like the window's bevels: a dark line with a light one inside it.
                qDrawShadeRect(painter, frame, box->palette, true, 1, 0);
                painter->restore();
            }
            if ((box->subControls & SC_GroupBoxLabel) && !box->text.isEmpty()) {
                int alignment = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
                if (!proxy()->styleHint(SH_UnderlineShortcut, box, widget))
                    alignment |= Qt::TextHideMnemonic;
                proxy()->drawItemText(painter, caption.adjusted(kCaptionGap, 0, -kCaptionGap, 0),
                                      alignment, box->palette, box->state & State_Enabled,
                                      box->text, QPalette::WindowText);
            }
            return;
        }
    }
    if (control == CC_ComboBox) {
        if (const auto* list = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            // The list's text is drawn apart from its frame and arrow (CE_ComboBoxLabel), in
            // the control's own colours.
            QStyleOptionComboBox unmarked(*list);
            unmarked.palette = Unmarked(list->palette, widget);
            QProxyStyle::drawComplexControl(control, &unmarked, painter, widget);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void TStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                         const QWidget* widget) const {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if ((element != CE_RadioButton && element != CE_CheckBox) || button == nullptr) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // Qt's common style lays a radio or check box out by its own rects, not by those of a
    // proxy; so the parts are put together here, each in this style's rect.
    const bool radio = element == CE_RadioButton;
    QStyleOptionButton part(*button);
    part.rect =
        subElementRect(radio ? SE_RadioButtonIndicator : SE_CheckBoxIndicator, button, widget);
    drawPrimitive(radio ? PE_IndicatorRadioButton : PE_IndicatorCheckBox, &part, painter, widget);
    part.rect =
        subElementRect(radio ? SE_RadioButtonContents : SE_CheckBoxContents, button, widget);
    drawControl(radio ? CE_RadioButtonLabel : CE_CheckBoxLabel, &part, painter, widget);
    if (button->state & State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(*button);
        focus.rect =
            subElementRect(radio ? SE_RadioButtonFocusRect : SE_CheckBoxFocusRect, button, widget);
        drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
}

void TStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const {
    if (element == PE_IndicatorRadioButton || element == PE_IndicatorCheckBox) {
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            QStyleOptionButton unmarked(*button);
            unmarked.palette = Unmarked(button->palette, widget);
            QProxyStyle::drawPrimitive(element, &unmarked, painter, widget);
        } else {
            QStyleOption unmarked(*option);
            unmarked.palette = Unmarked(option->palette, widget);
            QProxyStyle::drawPrimitive(element, &unmarked, painter, widget);
        }
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QStyle::SubControl TStyle::hitTestComplexControl(ComplexControl control,
                                                 const QStyleOptionComplex* option,
                                                 const QPoint& point, const QWidget* widget) const {
    const SubControl hit = QProxyStyle::hitTestComplexControl(control, option, point, widget);
    // QSlider pages toward a press on its groove; the rest of the bar's height counts as groove,
    // after the handle, which keeps its drag. The slider's option names no sub-controls when it
    // asks, so the bar's rect alone decides.
    if (control == CC_Slider && hit == SC_None && option->rect.contains(point))
        return SC_SliderGroove;
    return hit;
}

QRect TStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                             SubControl sub, const QWidget* widget) const {
    if (control == CC_GroupBox) {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (FramedBox(box)) {
            switch (sub) {
                case SC_GroupBoxFrame:
                    return box->rect.adjusted(0, box->fontMetrics.height() / 2, 0, 0);
                case SC_GroupBoxLabel:
                    return CaptionRect(*box);
                case SC_GroupBoxContents:
                    return box->rect;
                default:
                    break;
            }
        }
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

QRect TStyle::subElementRect(SubElement element, const QStyleOption* option,
                             const QWidget* widget) const {
    const QRect rect = QProxyStyle::subElementRect(element, option, widget);
    const QRect room = option->rect;
    // A button without text rings its indicator when focused; that ring stays on the button too.
    if (element == SE_RadioButtonFocusRect || element == SE_CheckBoxFocusRect)
        return rect.intersected(room);
    if (element != SE_RadioButtonIndicator && element != SE_CheckBoxIndicator)
        return rect;
    if (room.contains(rect))
        return rect;
    // A button smaller than the indicator gets an indicator of its own size.
    const int side = std::min({rect.width(), rect.height(), room.width(), room.height()});
    const QRect fitted(room.left(), room.top() + (room.height() - side) / 2, side, side);
    return visualRect(option->direction, room, fitted);
}

QFont WindowFont() {
    // Liberation Sans has the form font's height at 11 pixels but sets Cyrillic text about 3 %
    // wider than the form's captions were measured for; at 96 % of its width they take the
    // room the form gives them. Only vertical hinting: full hinting rounds every advance to
    // whole pixels, which would undo the fit on desktops that ask for it.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    font.setStretch(96);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

void InstallWindowLook() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (!qobject_cast<TStyle*>(QApplication::style()))
        QApplication::setStyle(new TStyle);
    QApplication::setFont(WindowFont());
}

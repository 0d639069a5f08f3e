// What a user sees of a window's controls, judged with the style that draws them. Each check
// returns the faults it finds under a widget, one line each, so that a test names every cut
// text and every crossed frame at once:
// - TextFaults: a caption or list entry wider (or taller) than the room its control gives it:
//   a label's contents, a button's label area beside its glyph, a radio's or check box's text
//   area, a list's edit field, a group box's caption gap.
// - IndicatorFaults: a radio or check indicator that does not fit its button, by the style's
//   rect and by the pixels the style draws for it.
// - FrameFaults: a group box's frame line, found in the box's own rendered pixels, that runs
//   through a child control, or a child that covers the caption.
// - FramedSiblingFaults: a control laid over a framed sibling (a bevel, a digit box) whose
//   rendered ink runs out of that sibling's frame.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QWidget>

#include <string>
#include <vector>

namespace looks {

using Faults = std::vector<std::string>;

// The option a widget would paint itself with; the widgets keep initStyleOption protected, but a
// pointer to it taken through a subclass calls it on the widget itself.
template <typename Widget, typename Option>
Option StyleOption(const Widget* widget) {
    struct Access : Widget {
        using Widget::initStyleOption;
    };
    Option option;
    const auto init = &Access::initStyleOption;
    (widget->*init)(&option);
    return option;
}

// A control by its object name; an unnamed one (a radio group's item) by its parent's name and
// its class.
inline QString Name(const QWidget* widget) {
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    const QString kind = QString::fromLatin1(widget->metaObject()->className());
    return widget->parentWidget() ? Name(widget->parentWidget()) + QLatin1Char('/') + kind : kind;
}

inline QString Rect(const QRectF& rect) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x(), 0, 'f', 1)
        .arg(rect.y(), 0, 'f', 1)
        .arg(rect.width(), 0, 'f', 1)
        .arg(rect.height(), 0, 'f', 1);
}

inline void Add(Faults& faults, const QWidget* widget, const QString& what) {
    faults.push_back((Name(widget) + QStringLiteral(": ") + what).toStdString());
}

// A fraction of a pixel of rounding is no cut.
constexpr qreal kSlack = 0.05;

// One line of text in a room: its advance and its line height must fit.
inline void LineFits(Faults& faults, const QWidget* widget, const QString& text, const QRect& room,
                     const char* where) {
    const QFontMetricsF metrics(widget->font());
    const qreal width = metrics.horizontalAdvance(text);
    if (width > room.width() + kSlack || metrics.height() > room.height() + kSlack) {
        Add(faults, widget,
            QStringLiteral("\"%1\" needs %2 x %3 px, its %4 gives %5 x %6")
                .arg(text)
                .arg(width, 0, 'f', 1)
                .arg(metrics.height(), 0, 'f', 1)
                .arg(QString::fromLatin1(where))
                .arg(room.width())
                .arg(room.height()));
    }
}

// Where a label lays out its text, as QLabel does: the contents rect less margin and indent.
inline QRect LabelRoom(const QLabel* label) {
    QRect room = label->contentsRect();
    const int margin = label->margin();
    room.adjust(margin, margin, -margin, -margin);
    const Qt::Alignment align =
        QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin;
    if (indent > 0) {
        if (align & Qt::AlignLeft)
            room.setLeft(room.left() + indent);
        if (align & Qt::AlignRight)
            room.setRight(room.right() - indent);
        if (align & Qt::AlignTop)
            room.setTop(room.top() + indent);
        if (align & Qt::AlignBottom)
            room.setBottom(room.bottom() - indent);
    }
    return room;
}

inline void LabelFits(Faults& faults, const QLabel* label) {
    if (label->text().isEmpty() || !label->pixmap().isNull())
        return;
    const QRect room = LabelRoom(label);
    const Qt::Alignment align =
        QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    const int flags = int(align) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const QFontMetricsF metrics(label->font());
    const QRectF text = metrics.boundingRect(QRectF(room), flags, label->text());
    // Sideways no letter may be cut; downwards the last line's baseline must lie inside, as
    // the form's two-line labels leave no room below it.
    const QRectF inside = QRectF(room).adjusted(-kSlack, 0, kSlack, 0);
    if (text.left() < inside.left() || text.right() > inside.right() ||
        text.height() - metrics.descent() > room.height() + kSlack) {
        Add(faults, label,
            QStringLiteral("\"%1\" is laid out in %2, the label's room is %3")
                .arg(label->text(), Rect(text), Rect(room)));
    }
}

inline void ButtonFits(Faults& faults, const QAbstractButton* button) {
    if (button->text().isEmpty())
        return;
    const QStyle* style = button->style();
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
        const auto option = StyleOption<QPushButton, QStyleOptionButton>(push);
        QRect room = style->subElementRect(QStyle::SE_PushButtonContents, &option, push);
        // The glyph stands left of the caption, 4 px apart, and the two are centred together.
        if (!option.icon.isNull())
            room.setWidth(room.width() - option.iconSize.width() - 4);
        LineFits(faults, push, push->text(), room, "label area");
    } else if (const auto* radio = qobject_cast<const QRadioButton*>(button)) {
        const auto option = StyleOption<QRadioButton, QStyleOptionButton>(radio);
        LineFits(faults, radio, radio->text(),
                 style->subElementRect(QStyle::SE_RadioButtonContents, &option, radio),
                 "text area");
    } else if (const auto* check = qobject_cast<const QCheckBox*>(button)) {
        const auto option = StyleOption<QCheckBox, QStyleOptionButton>(check);
        LineFits(faults, check, check->text(),
                 style->subElementRect(QStyle::SE_CheckBoxContents, &option, check), "text area");
    } else if (const auto* tool = qobject_cast<const QToolButton*>(button)) {
        const auto option = StyleOption<QToolButton, QStyleOptionToolButton>(tool);
        QRect room =
            style->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, tool);
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, tool);
        room.adjust(frame, frame, -frame, -frame);
        // The caption under the picture gets what the picture and its 4 px leave.
        if (tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
            room.adjust(0, option.iconSize.height() + 3, 0, -1);
        LineFits(faults, tool, tool->text(), room, "caption area");
    }
}

inline void ListFits(Faults& faults, const QComboBox* list) {
    const auto option = StyleOption<QComboBox, QStyleOptionComboBox>(list);
    const QRect room = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                     QStyle::SC_ComboBoxEditField, list);
    for (int i = 0; i < list->count(); ++i)
        LineFits(faults, list, list->itemText(i), room, "edit field");
}

inline void CaptionFits(Faults& faults, const QGroupBox* box) {
    if (box->title().isEmpty())
        return;
    const auto option = StyleOption<QGroupBox, QStyleOptionGroupBox>(box);
    const QRect caption =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    LineFits(faults, box, box->title(), caption, "caption rect");
    if (!box->rect().contains(caption))
        Add(faults, box, QStringLiteral("caption rect %1 leaves the box").arg(Rect(caption)));
}

// The widget itself and everything under it.
inline QList<QWidget*> AllUnder(QWidget* root) {
    QList<QWidget*> all{root};
    all += root->findChildren<QWidget*>();
    return all;
}

inline Faults TextFaults(QWidget* root) {
    Faults faults;
    for (QWidget* widget : AllUnder(root)) {
        if (const auto* label = qobject_cast<QLabel*>(widget))
            LabelFits(faults, label);
        else if (const auto* button = qobject_cast<QAbstractButton*>(widget))
            ButtonFits(faults, button);
        else if (const auto* list = qobject_cast<QComboBox*>(widget))
            ListFits(faults, list);
        if (const auto* box = qobject_cast<QGroupBox*>(widget))
            CaptionFits(faults, box);
    }
    return faults;
}

// The bounding box of what an image has drawn (alpha above 0), or a null rect.
inline QRect Ink(const QImage& image) {
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// What a widget paints itself, without its background and its children, on a transparent image.
inline QImage OwnPainting(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

template <typename Button>
void IndicatorFits(Faults& faults, const Button* button, QStyle::SubElement element,
                   QStyle::ControlElement control) {
    auto option = StyleOption<Button, QStyleOptionButton>(button);
    const QRect indicator = button->style()->subElementRect(element, &option, button);
    if (!button->rect().contains(indicator)) {
        Add(faults, button,
            QStringLiteral("indicator %1 does not fit the %2 x %3 button")
                .arg(Rect(indicator))
                .arg(button->width())
                .arg(button->height()));
        return;
    }
    // The button as it paints itself, without its text and without the clip of its own rect,
    // on a canvas with room all round: what the style draws stays inside the button.
    constexpr int pad = 8;
    QImage canvas(button->size() + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    option.rect.translate(pad, pad);
    option.text.clear();
    option.state |= QStyle::State_On;
    {
        QPainter painter(&canvas);
        button->style()->drawControl(control, &option, &painter, button);
    }
    const QRect drawn = Ink(canvas).translated(-pad, -pad);
    if (!drawn.isNull() && !button->rect().contains(drawn)) {
        Add(faults, button,
            QStringLiteral("indicator is drawn over %1, outside the %2 x %3 button")
                .arg(Rect(drawn))
                .arg(button->width())
                .arg(button->height()));
    }
}

inline Faults IndicatorFaults(QWidget* root) {
    Faults faults;
    for (QWidget* widget : AllUnder(root)) {
        if (const auto* radio = qobject_cast<QRadioButton*>(widget))
            IndicatorFits(faults, radio, QStyle::SE_RadioButtonIndicator, QStyle::CE_RadioButton);
        else if (const auto* check = qobject_cast<QCheckBox*>(widget))
            IndicatorFits(faults, check, QStyle::SE_CheckBoxIndicator, QStyle::CE_CheckBox);
    }
    return faults;
}

// The run of line pixels met first when walking a row or a column from one end. A faint tint
// (Fusion shades a box's inside at a few percent) is no line.
constexpr int kLineAlpha = 32;

struct Run {
    int from = -1;
    int to = -1;
    bool Found() const { return from >= 0; }
};

inline Run FirstRun(const QImage& image, bool alongColumn, int at, bool fromEnd) {
    const int length = alongColumn ? image.height() : image.width();
    const auto drawn = [&](int i) {
        const int p = fromEnd ? length - 1 - i : i;
        return qAlpha(alongColumn ? image.pixel(at, p) : image.pixel(p, at)) >= kLineAlpha;
    };
    int i = 0;
    while (i < length && !drawn(i))
        ++i;
    if (i == length)
        return {};
    int j = i;
    while (j + 1 < length && drawn(j + 1))
        ++j;
    return fromEnd ? Run{length - 1 - j, length - 1 - i} : Run{i, j};
}

inline Faults FrameFaults(QWidget* root) {
    Faults faults;
    for (QWidget* widget : AllUnder(root)) {
        auto* box = qobject_cast<QGroupBox*>(widget);
        if (box == nullptr)
            continue;
        // The lines, from the box's own pixels: the top and bottom ones in a column near the
        // right end (captions stand at the left), the side ones in the middle row.
        const QImage ink = OwnPainting(box);
        const int column = box->width() - 12;
        const int row = box->height() / 2;
        const Run top = FirstRun(ink, true, column, false);
        const Run bottom = FirstRun(ink, true, column, true);
        const Run left = FirstRun(ink, false, row, false);
        const Run right = FirstRun(ink, false, row, true);
        if (!top.Found() || !left.Found()) {
            Add(faults, box, QStringLiteral("no frame line found"));
            continue;
        }
        const QRect lines[] = {
            QRect(QPoint(left.from, top.from), QPoint(right.to, top.to)),
            QRect(QPoint(left.from, bottom.from), QPoint(right.to, bottom.to)),
            QRect(QPoint(left.from, top.from), QPoint(left.to, bottom.to)),
            QRect(QPoint(right.from, top.from), QPoint(right.to, bottom.to)),
        };
        const auto option = StyleOption<QGroupBox, QStyleOptionGroupBox>(box);
        const QRect caption = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                           QStyle::SC_GroupBoxLabel, box);
        for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow())
                continue;
            const QRect place = child->geometry();
            for (const QRect& line : lines) {
                if (place.intersects(line)) {
                    Add(faults, child,
                        QStringLiteral("%1 crosses the frame line %2 of %3")
                            .arg(Rect(place), Rect(line), Name(box)));
                }
            }
            if (caption.isValid() && place.intersects(caption)) {
                Add(faults, child,
                    QStringLiteral("%1 covers the caption %2 of %3")
                        .arg(Rect(place), Rect(caption), Name(box)));
            }
        }
    }
    return faults;
}

inline Faults FramedSiblingFaults(QWidget* root) {
    Faults faults;
    for (QWidget* widget : AllUnder(root)) {
        auto* frame = qobject_cast<QFrame*>(widget);
        if (frame == nullptr || frame->frameShape() == QFrame::NoFrame ||
            frame->frameWidth() == 0 || frame->parentWidget() == nullptr || frame->isWindow())
            continue;
        const QRect inside = frame->contentsRect().translated(frame->pos());
        for (QWidget* sibling :
             frame->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (sibling == frame || sibling->isWindow() ||
                !sibling->geometry().intersects(frame->geometry()))
                continue;
            // A caption by the ink it leaves, anything else by its place.
            const auto* label = qobject_cast<QLabel*>(sibling);
            const bool text = label != nullptr && !label->text().isEmpty();
            const QRect content =
                text ? Ink(OwnPainting(sibling)).translated(sibling->pos()) : sibling->geometry();
            if (!content.isNull() && !inside.contains(content)) {
                Add(faults, sibling,
                    QStringLiteral("%1 %2 runs out of the frame of %3, inside %4")
                        .arg(text ? QStringLiteral("text") : QStringLiteral("control"),
                             Rect(content), Name(frame), Rect(inside)));
            }
        }
    }
    return faults;
}

inline Faults AllFaults(QWidget* root) {
    Faults faults;
    for (const Faults& part :
         {TextFaults(root), IndicatorFaults(root), FrameFaults(root), FramedSiblingFaults(root)})
        faults.insert(faults.end(), part.begin(), part.end());
    return faults;
}

inline std::string Lines(const Faults& faults) {
    std::string text;
    for (const std::string& fault : faults)
        text += "\n  " + fault;
    return text;
}

}  // namespace looks

/*
 * Builds the spinner from two auto-repeating arrow buttons and filters key presses on the bound
 * edit. Arrow clicks and Up or Down keys go through Step under guard::Run. Step and SetPosition
 * both hand a position to Offer, which asks the hook, holds the value within the range and writes
 * it into the edit.
 */
#include "platform/updown.h"

#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdint>

#include "platform/application.h"
#include "platform/edit.h"

namespace {

QToolButton* MakeArrow(QWidget* parent, Qt::ArrowType arrow) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    // No focus, so clicking an arrow leaves the keyboard focus in the edit.
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    button->setMinimumSize(1, 1);
    return button;
}

}  // namespace

TUpDown::TUpDown(QWidget* parent)
    : QWidget(parent), up_(MakeArrow(this, Qt::UpArrow)), down_(MakeArrow(this, Qt::DownArrow)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up_);
    layout->addWidget(down_);
    connect(up_, &QToolButton::clicked, this, [this] { guard::Run([this] { StepUp(); }); });
    connect(down_, &QToolButton::clicked, this, [this] { guard::Run([this] { StepDown(); }); });
}

void TUpDown::SetAssociate(TEdit* edit) {
    // The previous edit is unhooked first, so it stops being filtered and its later destruction
    // cannot clear the pointers to the new one.
    if (associateObject_) {
        associateObject_->removeEventFilter(this);
        disconnect(associateGone_);
    }
    associate_ = edit;
    associateObject_ = edit;
    if (edit) {
        edit->installEventFilter(this);
        // Clears both pointers when the edit is destroyed, so Offer and the filter never reach an
        // edit that is gone.
        associateGone_ = connect(edit, &QObject::destroyed, this, [this] {
            associate_ = nullptr;
            associateObject_ = nullptr;
        });
    }
}

namespace {

short Held(int value, short a, short b) {
    const short low = a < b ? a : b;
    const short high = a < b ? b : a;
    if (value < low) {
        return low;
    }
    if (value > high) {
        return high;
    }
    return static_cast<short>(value);
}

}  // namespace

void TUpDown::SetRange(short minimum, short maximum) {
    min_ = minimum;
    max_ = maximum;
    position_ = Held(position_, min_, max_);
}

void TUpDown::SetPosition(int position) {
    // Only the low 16 bits count, read as signed: 65535 becomes -1 and 40000 becomes -25536.
    const auto value = static_cast<short>(static_cast<std::uint16_t>(position));
    if (value != position_) {
        Offer(value, 0);
    }
}

void TUpDown::StepUp() {
    Step(+1);
}

void TUpDown::StepDown() {
    Step(-1);
}

// A step beyond a bound is still offered to the hook, which refuses it; without a hook it is
// held at the bound, which changes nothing. The arrows never wrap.
void TUpDown::Step(int direction) {
    const int next = position_ + direction;
    // At 32767 a step up ends here, so the position can never wrap round to -32768.
    if (next < -32768 || next > 32767) {
        return;
    }
    Offer(next, direction);
}

void TUpDown::Offer(int position, int direction) {
    if (OnChangingEx) {
        const auto hook = OnChangingEx;
        bool allow = true;
        // The cast loses nothing: Step keeps the value within 16 bits, and SetPosition passes one
        // already cut to 16 bits.
        hook(this, allow, static_cast<short>(position), direction);
        if (!allow) {
            return;
        }
    }
    // Also a position that a hook accepted stays within the range.
    const short taken = Held(position, min_, max_);
    if (taken == position_) {
        return;
    }
    position_ = taken;
    if (associate_) {
        const QString text = QString::number(taken);
        if (associate_->Text() != text) {
            associate_->SetText(text);
        }
    }
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
    // Only while the spinner is enabled; a disabled one lets the edit handle Up and Down itself.
    if (watched == associateObject_ && event->type() == QEvent::KeyPress && isEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            const int direction = key->key() == Qt::Key_Up ? +1 : -1;
            guard::Run([this, direction] { Step(direction); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

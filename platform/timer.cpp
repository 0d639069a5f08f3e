/*
 * Wraps a QTimer that runs only while enabled, with an interval above 0 and a handler bound; each
 * setter that changes something calls Update, which starts, restarts or stops the QTimer to match.
 */
#include "platform/timer.h"

#include <QTimer>

#include <utility>

#include "platform/application.h"

TTimer::TTimer(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
    connect(timer_, &QTimer::timeout, this, [this] {
        // Checked again at the tick: a handler may have turned the timer off or unbound itself.
        if (enabled_ && interval_ > 0 && onTimer_) {
            // A copy, because the handler may rebind or unbind the timer while it runs, which
            // would otherwise destroy the function being called.
            const TNotifyEvent handler = onTimer_;
            guard::Run([&] { handler(this); });
        }
    });
}

void TTimer::SetInterval(int ms) {
    if (ms != interval_) {
        interval_ = ms;
        Update();
    }
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled != enabled_) {
        enabled_ = enabled;
        Update();
    }
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
    onTimer_ = std::move(handler);
    Update();
}

bool TTimer::Active() const {
    return timer_->isActive();
}

void TTimer::Update() {
    if (enabled_ && interval_ > 0 && onTimer_) {
        if (!timer_->isActive() || timer_->interval() != interval_) {
            timer_->start(interval_);
        }
    } else {
        timer_->stop();
    }
}

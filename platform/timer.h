// The window's one timer.
#pragma once

#include <QObject>

#include "platform/notifyevent.h"

class QTimer;

// Interval in ms, enabled, one handler. It fires only while enabled with an interval above 0 and
// a handler bound; the handler runs through the guard of platform/application.h.
class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* parent = nullptr);
    int Interval() const { return interval_; }
    void SetInterval(int ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // An empty handler unbinds.
    void SetOnTimer(TNotifyEvent handler);
    bool HasHandler() const { return static_cast<bool>(onTimer_); }
    bool Active() const;  // the underlying timer is running

private:
    void Update();
    TNotifyEvent onTimer_;
    QTimer* timer_;
    int interval_ = 1000;
    bool enabled_ = false;
};

// Waits over a span of time that a test has to let pass to show that nothing came in it: until a
// witness timer, started now, has fired a number of times. A timer of the same period that is
// still running would have fired in that span as well, so counting what it would have done
// shows whether it is off, without a fixed sleep.
#pragma once

#include <QObject>
#include <QTest>
#include <QTimer>

#include <chrono>

// True once the witness of `period` has fired `periods` times; false if the event loop did not
// get that far within a generous time-out.
inline bool WitnessPeriods(std::chrono::milliseconds period, int periods) {
    QTimer witness;
    witness.setTimerType(Qt::PreciseTimer);
    int fired = 0;
    QObject::connect(&witness, &QTimer::timeout, [&fired] { ++fired; });
    witness.start(period);
    const auto timeout = period * periods * 20 + std::chrono::seconds(5);
    return QTest::qWaitFor([&fired, periods] { return fired >= periods; },
                           static_cast<int>(timeout.count()));
}

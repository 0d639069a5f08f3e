#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/timer.h"
#include "support/witness.h"

namespace {

TEST(TimerTest, StartsDisabledAndRunsOnlyWithIntervalHandlerAndEnabled) {
    TTimer timer;
    EXPECT_FALSE(timer.Enabled());
    EXPECT_FALSE(timer.Active());
    int ticks = 0;
    timer.SetInterval(10);
    timer.SetEnabled(true);
    EXPECT_FALSE(timer.Active()) << "no handler";
    timer.SetOnTimer([&](QObject* sender) {
        EXPECT_EQ(sender, &timer);
        ++ticks;
    });
    EXPECT_TRUE(timer.Active());
    EXPECT_TRUE(timer.HasHandler());
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 5000);

    timer.SetInterval(0);
    EXPECT_FALSE(timer.Active()) << "interval 0";
    timer.SetInterval(10);
    EXPECT_TRUE(timer.Active());
    timer.SetOnTimer(nullptr);
    EXPECT_FALSE(timer.Active()) << "unbound";
    EXPECT_FALSE(timer.HasHandler());
}

TEST(TimerTest, NoTickAfterItIsTurnedOff) {
    TTimer timer;
    int ticks = 0;
    int afterOff = 0;
    bool off = false;
    timer.SetInterval(1);
    timer.SetOnTimer([&](QObject*) {
        ++ticks;
        if (off) {
            ++afterOff;
        }
    });
    timer.SetEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, 5000);
    timer.SetEnabled(false);
    off = true;
    EXPECT_FALSE(timer.Active());
    // A second timer proves the event loop ran well past several of the first one's intervals.
    ASSERT_TRUE(WitnessPeriods(std::chrono::milliseconds(5), 10));
    EXPECT_EQ(afterOff, 0);
}

// A tick that turns the timer off (the page switch does) is the last one, and a tick's failure
// reaches the exception box while the timer goes on.
TEST(TimerTest, HandlerTurningItOffAndFailingTicks) {
    std::vector<QString> boxes;
    Application()->ExceptionBoxHook = [&](const QString&, const QString& text) {
        boxes.push_back(text);
    };
    TTimer timer;
    int ticks = 0;
    timer.SetInterval(1);
    timer.SetOnTimer([&](QObject*) {
        ++ticks;
        if (ticks == 3) {
            timer.SetEnabled(false);
        }
        throw Exception(QStringLiteral("опрос"));
    });
    timer.SetEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(!timer.Active(), 5000);
    // Any stray tick would arrive within ten of the timer's periods.
    ASSERT_TRUE(WitnessPeriods(std::chrono::milliseconds(1), 10));
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes.front(), QStringLiteral("опрос."));
    Application()->ExceptionBoxHook = nullptr;
}

TEST(TimerTest, IntervalIsKept) {
    TTimer timer;
    EXPECT_EQ(timer.Interval(), 1000);
    timer.SetInterval(100);
    EXPECT_EQ(timer.Interval(), 100);
    timer.SetOnTimer([](QObject*) {});
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.Active());
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.Active());
    EXPECT_EQ(timer.Interval(), 100);
}

}  // namespace

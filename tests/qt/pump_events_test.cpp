/*
 * Checks when PumpEvents really handles queued events and when it returns at once. Post() queues
 * one event whose handler raises m_handled, so the count tells which pumps were real. The interval
 * outlives a test, so SetUp saves it and TearDown puts it back; the tests that set a non-zero
 * interval also call MakeNextPumpReal() first, so that earlier pumps do not matter.
 */
#include "qt/pump_events.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <thread>

#include "support/qt_test_app.h"

namespace tulvex::qt {
namespace {

using namespace std::chrono_literals;

class PumpEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureQtApp();
        m_saved = PumpInterval();
    }
    void TearDown() override { SetPumpInterval(m_saved); }

    // Posts one event whose handler counts.
    void Post() {
        // Queued, because a direct call on the same thread would count at once, without a pump.
        QMetaObject::invokeMethod(
            &m_receiver, [this] { ++m_handled; }, Qt::QueuedConnection);
    }

    QObject m_receiver;
    int m_handled = 0;
    std::chrono::nanoseconds m_saved{};
};

TEST_F(PumpEventsTest, PumpsWithinTheIntervalSinceTheLastRealPumpReturnAtOnce) {
    SetPumpInterval(1h);
    MakeNextPumpReal();
    Post();
    PumpEvents(PumpPoint::Other);
    EXPECT_EQ(m_handled, 1) << "the pump after MakeNextPumpReal handled nothing";
    Post();
    // Twice the count makes the clock be read during the loop, and the hour still has not passed.
    for (int line = 0; line < 2 * kLinesPerClockRead; ++line) PumpEvents(PumpPoint::AfterLine);
    PumpEvents(PumpPoint::Other);
    EXPECT_EQ(m_handled, 1) << "handled events within the interval";
    MakeNextPumpReal();
    PumpEvents(PumpPoint::AfterLine);
    EXPECT_EQ(m_handled, 2);
}

TEST_F(PumpEventsTest, PumpsAreRealAgainOnceTheIntervalHasPassed) {
    SetPumpInterval(5ms);
    const struct {
        PumpPoint point;
        int pumps;  // after a line the clock is read every few pumps only
    } cases[] = {{PumpPoint::Other, 1}, {PumpPoint::AfterLine, kLinesPerClockRead}};
    for (const auto& c : cases) {
        MakeNextPumpReal();
        // A real pump, which starts the interval that the sleep then outlasts.
        PumpEvents(PumpPoint::Other);
        std::this_thread::sleep_for(10ms);
        const int before = m_handled;
        Post();
        for (int pump = 0; pump < c.pumps && m_handled == before; ++pump) PumpEvents(c.point);
        EXPECT_EQ(m_handled, before + 1) << "no events handled after the interval, point " << static_cast<int>(c.point);
    }
}

TEST_F(PumpEventsTest, WithoutAnIntervalEveryPumpIsReal) {
    SetPumpInterval(0ns);
    for (int i = 1; i <= 6; ++i) {
        Post();
        PumpEvents(i % 2 ? PumpPoint::AfterLine : PumpPoint::Other);
        EXPECT_EQ(m_handled, i);
    }
}

}  // namespace
}  // namespace tulvex::qt

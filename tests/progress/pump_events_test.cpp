/*
 * Checks when a pump handles waiting Qt events and when it leaves them in the queue. Each test
 * posts events to its receiver, pumps, and reads from the counter whether the handler ran. The
 * interval outlives a test, so each test sets its own and the fixture puts the old one back.
 */
#include "platform/qt/pump_events.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <thread>

#include "qt_test_app.h"

namespace tulvex::qt {
namespace {

using namespace std::chrono_literals;

class PumpEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureQtApp();
        m_saved = AfterLineInterval();
    }
    void TearDown() override { SetAfterLineInterval(m_saved); }

    // Posts one event whose handler counts.
    void Post() {
        // Queued, the handler runs only once events are handled; a direct call would count at once
        // and prove nothing.
        QMetaObject::invokeMethod(&m_receiver, [this] { ++m_handled; }, Qt::QueuedConnection);
    }

    QObject m_receiver;
    int m_handled = 0;
    std::chrono::nanoseconds m_saved{};
};

TEST_F(PumpEventsTest, OtherPumpsAlwaysHandleEvents) {
    SetAfterLineInterval(1h);
    for (int i = 1; i <= 3; ++i) {
        Post();
        PumpEvents(PumpPoint::Other);
        EXPECT_EQ(m_handled, i);
    }
}

TEST_F(PumpEventsTest, ThePumpAfterALineWaitsForTheIntervalSinceTheLastRealPump) {
    SetAfterLineInterval(1h);
    // This real pump starts the hour, so the next one after a line falls well within it.
    PumpEvents(PumpPoint::Other);
    Post();
    PumpEvents(PumpPoint::AfterLine);
    EXPECT_EQ(m_handled, 0) << "handled events within the interval";
    // The event held back above was still waiting and is handled now.
    PumpEvents(PumpPoint::Other);
    EXPECT_EQ(m_handled, 1);

    SetAfterLineInterval(5ms);
    PumpEvents(PumpPoint::Other);
    std::this_thread::sleep_for(10ms);
    Post();
    // The clock is read every few lines: within that many, the pump is real.
    for (int line = 0; line < kLinesPerClockRead && m_handled < 2; ++line) PumpEvents(PumpPoint::AfterLine);
    EXPECT_EQ(m_handled, 2) << "no events handled after the interval";
}

TEST_F(PumpEventsTest, WithoutAnIntervalEveryPumpAfterALineIsReal) {
    SetAfterLineInterval(0ns);
    for (int i = 1; i <= 3; ++i) {
        Post();
        PumpEvents(PumpPoint::AfterLine);
        EXPECT_EQ(m_handled, i);
    }
}

}  // namespace
}  // namespace tulvex::qt

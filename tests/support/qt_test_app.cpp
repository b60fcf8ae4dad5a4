#include "qt_test_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace tulvex::test {

namespace {

// The one QApplication of the test program. It sets no display name: the
// wizard has none either, so that window titles are exactly the windows' own.
// It ends with the tests, not at exit: by then Qt's own globals are gone
// before a static application object would be, and its destructor would crash.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { EnsureQtApp(); }
    void TearDown() override { delete QApplication::instance(); }
};

[[maybe_unused]] ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

void EnsureQtApp() {
    if (QApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "qt_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return condition();
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void ProcessEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

void WhenModalShows(const std::function<void(QWidget*)>& answer, int timeoutMs) {
    auto* poll = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    auto answered = std::make_shared<QWidget*>(nullptr);
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, answered, answer, timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!*answered && modal && modal->isVisible()) {
            *answered = modal;
            answer(modal);
            return;
        }
        if (*answered && modal != *answered) {
            poll->stop();
            poll->deleteLater();
            return;
        }
        if (clock->elapsed() > timeoutMs) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << (*answered ? "the modal window stayed open" : "no modal window appeared");
            // A dialog ends even where closing is refused (a yes/no box).
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            } else if (modal) {
                modal->close();
            }
        }
    });
    poll->start(10);
}

void ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ProcessEventsUntil([&] { return QApplication::activeWindow() == &window; });
}

}  // namespace tulvex::test

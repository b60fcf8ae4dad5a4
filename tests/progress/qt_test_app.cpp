#include "qt_test_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

namespace tulvex::test {

void EnsureQtApp() {
    if (QApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "progress_gui_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's own globals are gone before a static
    // application object would be, and its destructor would crash.
    new QApplication(argc, argv);
}

bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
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

}  // namespace tulvex::test

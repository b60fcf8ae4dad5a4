// The counts the Qt wizard takes of a project of 1,000 members of about
// 100 KB (made as scan_bench makes its project, in /dev/shm when there is
// one), on the offscreen platform: reading the project with its counts, the
// recount after a run of one ticked member, and the recount of every member.
// "unanswered_ms" is the longest time the window handled no events while the
// counts were taken: a timer asks to be called every millisecond, and the
// longest gap between its calls (from the start to the first and from the
// last to the end included) is what a user waits for the window to answer.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "counts_project.h"
#include "qt/form1.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Project {
    fs::path folder;
    fs::path file;

    Project() {
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        folder = base / ("tulvex-counts-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        file = tulvex::bench::WriteCountsProject(folder);
    }
    ~Project() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

tulvex::Form1* g_form = nullptr;
const Project* g_project = nullptr;

// Runs `counts` and returns the longest time, in ms, between two moments the
// window handled events.
double LongestUnanswered(const std::function<void()>& counts) {
    Clock::time_point last = Clock::now();
    Clock::duration longest{};
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start(1);
    last = Clock::now();
    counts();
    longest = std::max(longest, Clock::now() - last);
    ticker.stop();
    return std::chrono::duration<double, std::milli>(longest).count();
}

void Report(benchmark::State& state, double longest) {
    state.counters["unanswered_ms"] = benchmark::Counter(longest, benchmark::Counter::kAvgIterations);
}

void BM_WizardLoad1000Members(benchmark::State& state) {
    g_form->state().projectTextChanged(g_project->file.string());
    double longest = 0;
    for (auto _ : state) longest += LongestUnanswered([] { g_form->state().LoadProjectFiles(); });
    Report(state, longest);
}
BENCHMARK(BM_WizardLoad1000Members)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WizardRecountAfterRunOfOneMember(benchmark::State& state) {
    g_form->state().projectTextChanged(g_project->file.string());
    g_form->state().setTicked(0, true);
    double longest = 0;
    for (auto _ : state) longest += LongestUnanswered([] { g_form->state().refreshCountsAfterRun(); });
    Report(state, longest);
}
BENCHMARK(BM_WizardRecountAfterRunOfOneMember)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WizardRecountAll1000Members(benchmark::State& state) {
    g_form->state().projectTextChanged(g_project->file.string());
    double longest = 0;
    for (auto _ : state) longest += LongestUnanswered([] { g_form->state().refreshCounts(); });
    Report(state, longest);
}
BENCHMARK(BM_WizardRecountAll1000Members)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    QApplication app(argc, argv);
    const Project project;
    tulvex::Form1 form;
    form.show();
    QElapsedTimer timer;
    timer.start();
    while (!(form.windowHandle() && form.windowHandle()->isExposed()) && timer.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    g_form = &form;
    g_project = &project;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The counts the Qt wizard takes of a project of 1,000 members of about
// 100 KB (made as scan_bench makes its project, in /dev/shm when there is
// one), on the offscreen platform: reading the project with its counts (also
// of a copy converted with backups, whose record names every member), the
// recount after a run of one ticked member, and the recount of every member.
// "unanswered_ms" is the longest time the window handled no events while the
// counts were taken: a timer asks to be called every millisecond, and the
// longest gap between its calls (from the start to the first and from the
// last to the end included) is what a user waits for the window to answer.
// "first_answer_ms" is the time from the start to the first of those calls:
// for a load, the stretch before the counting begins (reading the project,
// the restorable count, filling the list). The steps of that stretch are
// timed on their own as well (BM_WizardLoadStep*).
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

#include "conversion/conversion_run.h"
#include "conversion/quiet_windows.h"
#include "counts_project.h"
#include "platform/paths.h"
#include "project/list_order.h"
#include "project/project_reader.h"
#include "qt/form1.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Project {
    fs::path folder;
    fs::path file;

    explicit Project(const std::string& name = "counts") {
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        folder = base / ("tulvex-" + name + "-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        file = tulvex::bench::WriteCountsProject(folder);
    }
    ~Project() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

// Converts every member with backups, as "Starten" does: the record of the
// run then names every member and its copy.
void ConvertAll(const Project& project) {
    tulvex::QuietWindows windows;
    const std::string path = tulvex::InternalPath(project.file.string());
    windows.setProject(path, tulvex::ProjectFolderOf(path));
    for (const std::string& entry : tulvex::ReadProjectMembers(path).entries) windows.addEntry(entry);
    windows.setBackupChecked(true);
    tulvex::RunConversion(windows);
}

tulvex::Form1* g_form = nullptr;
const Project* g_project = nullptr;
const Project* g_converted = nullptr;

// The longest time, in ms, between two moments the window handled events,
// and the time to the first of them.
struct Answers {
    double unansweredMs = 0;
    double firstAnswerMs = 0;
};

Answers WatchAnswers(const std::function<void()>& counts) {
    Clock::time_point last = Clock::now();
    Clock::time_point first{};
    Clock::duration longest{};
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        if (first == Clock::time_point{}) first = now;
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start(1);
    const auto start = Clock::now();
    last = start;
    counts();
    const auto end = Clock::now();
    longest = std::max(longest, end - last);
    if (first == Clock::time_point{}) first = end;
    ticker.stop();
    return {std::chrono::duration<double, std::milli>(longest).count(),
            std::chrono::duration<double, std::milli>(first - start).count()};
}

void Report(benchmark::State& state, const Answers& sum) {
    state.counters["unanswered_ms"] = benchmark::Counter(sum.unansweredMs, benchmark::Counter::kAvgIterations);
    state.counters["first_answer_ms"] = benchmark::Counter(sum.firstAnswerMs, benchmark::Counter::kAvgIterations);
}

// Runs `counts` once per iteration and reports the window's answers.
void MeasureCounts(benchmark::State& state, const std::function<void()>& counts) {
    Answers sum;
    for (auto _ : state) {
        const Answers one = WatchAnswers(counts);
        sum.unansweredMs += one.unansweredMs;
        sum.firstAnswerMs += one.firstAnswerMs;
    }
    Report(state, sum);
}

void BM_WizardLoad1000Members(benchmark::State& state) {
    g_form->state().projectTextChanged(g_project->file.string());
    MeasureCounts(state, [] { g_form->state().LoadProjectFiles(); });
}
BENCHMARK(BM_WizardLoad1000Members)->Unit(benchmark::kMillisecond)->UseRealTime();

// A project after a run: the restorable count follows the record.
void BM_WizardLoad1000MembersAfterRun(benchmark::State& state) {
    g_form->state().projectTextChanged(g_converted->file.string());
    MeasureCounts(state, [] { g_form->state().LoadProjectFiles(); });
    if (!g_form->state().cmdRestoreEnabled()) state.SkipWithError("the run left nothing to restore");
}
BENCHMARK(BM_WizardLoad1000MembersAfterRun)->Unit(benchmark::kMillisecond)->UseRealTime();

// The steps of a load before its counts begin, each on its own: reading the
// project file into the list order, the restorable count, and filling the
// list.
void BM_WizardLoadStepReadProject(benchmark::State& state) {
    g_form->state().projectTextChanged(g_project->file.string());
    const std::string path = g_form->state().projectPath();
    for (auto _ : state) benchmark::DoNotOptimize(tulvex::ListOrder(tulvex::ReadProjectMembers(path).entries));
}
BENCHMARK(BM_WizardLoadStepReadProject)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WizardLoadStepRestorableCount(benchmark::State& state) {
    g_form->state().projectTextChanged(g_project->file.string());
    for (auto _ : state) g_form->state().recountRestorable();
}
BENCHMARK(BM_WizardLoadStepRestorableCount)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WizardLoadStepFillList(benchmark::State& state) {
    g_form->state().projectTextChanged(g_project->file.string());
    // The window as the state sees it (a private base: the cast is the only
    // way in from outside).
    auto& view = (tulvex::MainWindowView&)*g_form;
    for (auto _ : state) view.entriesReplaced();
}
BENCHMARK(BM_WizardLoadStepFillList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WizardRecountAfterRunOfOneMember(benchmark::State& state) {
    g_form->state().projectTextChanged(g_project->file.string());
    g_form->state().setTicked(0, true);
    MeasureCounts(state, [] { g_form->state().refreshCountsAfterRun(); });
}
BENCHMARK(BM_WizardRecountAfterRunOfOneMember)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WizardRecountAll1000Members(benchmark::State& state) {
    g_form->state().projectTextChanged(g_project->file.string());
    MeasureCounts(state, [] { g_form->state().refreshCounts(); });
}
BENCHMARK(BM_WizardRecountAll1000Members)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    QApplication app(argc, argv);
    const Project project;
    const Project converted("converted");
    ConvertAll(converted);
    tulvex::Form1 form;
    form.show();
    QElapsedTimer timer;
    timer.start();
    while (!(form.windowHandle() && form.windowHandle()->isExposed()) && timer.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    g_form = &form;
    g_project = &project;
    g_converted = &converted;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

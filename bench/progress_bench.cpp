// Cost per line read of what the rewriter does for the progress display:
// drawing the file bar and pumping events, on the real progress window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <cstdint>

#include "conversion/conversion_windows.h"
#include "qt/picture_box_qt.h"
#include "qt/pump_events.h"
#include "progress/draw_progress.h"
#include "qt/frm_progress.h"

namespace {

using tulvex::PumpPoint;
using tulvex::qt::PumpEvents;

tulvex::frmProgress* g_form = nullptr;

tulvex::qt::PictureBoxQt& FileBar() { return *g_form->picProgress1(); }

// A pump that handles the pending events whatever the time since the last one.
void RealPump() {
    tulvex::qt::MakeNextPumpReal();
    PumpEvents(PumpPoint::Other);
}

// How many repaints a line caused, on average.
void CountRepaints(benchmark::State& state, int paintsBefore) {
    state.counters["repaints_per_line"] =
        benchmark::Counter(FileBar().paintCount() - paintsBefore, benchmark::Counter::kAvgIterations);
}

void PumpAfterLine() { PumpEvents(PumpPoint::AfterLine); }

// A line's drawing of the file bar and its pump. With `changing`, every line
// shows another percentage (the worst case); without, the bar stays at one
// (the common case: a line moves it by less than a percent). RealPump stands
// for a plain processEvents() after each line, for comparison.
void BM_FileBarAndPump(benchmark::State& state, bool changing, void (*pump)()) {
    auto& bar = FileBar();
    tulvex::DrawProgress(bar, 57, 0, 100, true);
    RealPump();
    const int paints = bar.paintCount();
    std::int32_t value = 57;
    for (auto _ : state) {
        if (changing) value = value % 100 + 1;
        tulvex::DrawProgress(bar, value, 0, 100, true);
        pump();
    }
    CountRepaints(state, paints);
}
BENCHMARK_CAPTURE(BM_FileBarAndPump, UnchangedAfterLine, false, &PumpAfterLine);
BENCHMARK_CAPTURE(BM_FileBarAndPump, ChangedAfterLine, true, &PumpAfterLine);
BENCHMARK_CAPTURE(BM_FileBarAndPump, ChangedRealPump, true, &RealPump);
BENCHMARK_CAPTURE(BM_FileBarAndPump, UnchangedRealPump, false, &RealPump);

// The parts on their own.
void BM_DrawProgressUnchanged(benchmark::State& state) {
    auto& bar = FileBar();
    for (auto _ : state) tulvex::DrawProgress(bar, 57, 0, 100, true);
    RealPump();
}
BENCHMARK(BM_DrawProgressUnchanged);

void BM_PumpAfterLine(benchmark::State& state) {
    RealPump();
    for (auto _ : state) PumpEvents(PumpPoint::AfterLine);
}
BENCHMARK(BM_PumpAfterLine);

// The run's other pumps (three for every member) within the interval.
void BM_PumpOther(benchmark::State& state) {
    RealPump();
    for (auto _ : state) PumpEvents(PumpPoint::Other);
}
BENCHMARK(BM_PumpOther);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    QApplication app(argc, argv);
    tulvex::frmProgress form;
    form.showWithOwner(nullptr);
    QElapsedTimer timer;
    timer.start();
    while (!(form.windowHandle() && form.windowHandle()->isExposed()) && timer.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    g_form = &form;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Cost per line read of what the rewriter does for the progress display:
// drawing the file bar and pumping events, on the real progress window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <cstdint>

#include "conversion/conversion_windows.h"
#include "platform/qt/picture_box_qt.h"
#include "platform/qt/pump_events.h"
#include "progress/draw_progress.h"
#include "progress/frm_progress.h"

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

// The common case: a member line moves the file bar by less than a percent.
void BM_FileBarUnchangedAndPumpAfterLine(benchmark::State& state) {
    auto& bar = FileBar();
    tulvex::DrawProgress(bar, 57, 0, 100, true);
    RealPump();
    const int paints = bar.paintCount();
    for (auto _ : state) {
        tulvex::DrawProgress(bar, 57, 0, 100, true);
        PumpEvents(PumpPoint::AfterLine);
    }
    CountRepaints(state, paints);
}
BENCHMARK(BM_FileBarUnchangedAndPumpAfterLine);

// The worst case: every line shows another percentage.
void BM_FileBarChangedAndPumpAfterLine(benchmark::State& state) {
    auto& bar = FileBar();
    RealPump();
    const int paints = bar.paintCount();
    std::int32_t value = 0;
    for (auto _ : state) {
        value = value % 100 + 1;
        tulvex::DrawProgress(bar, value, 0, 100, true);
        PumpEvents(PumpPoint::AfterLine);
    }
    CountRepaints(state, paints);
}
BENCHMARK(BM_FileBarChangedAndPumpAfterLine);

// For comparison: every line with a real pump, as a plain processEvents()
// after each line would do.
void BM_FileBarChangedAndRealPump(benchmark::State& state) {
    auto& bar = FileBar();
    RealPump();
    const int paints = bar.paintCount();
    std::int32_t value = 0;
    for (auto _ : state) {
        value = value % 100 + 1;
        tulvex::DrawProgress(bar, value, 0, 100, true);
        RealPump();
    }
    CountRepaints(state, paints);
}
BENCHMARK(BM_FileBarChangedAndRealPump);

void BM_FileBarUnchangedAndRealPump(benchmark::State& state) {
    auto& bar = FileBar();
    tulvex::DrawProgress(bar, 57, 0, 100, true);
    RealPump();
    const int paints = bar.paintCount();
    for (auto _ : state) {
        tulvex::DrawProgress(bar, 57, 0, 100, true);
        RealPump();
    }
    CountRepaints(state, paints);
}
BENCHMARK(BM_FileBarUnchangedAndRealPump);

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

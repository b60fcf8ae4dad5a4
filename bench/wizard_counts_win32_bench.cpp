// The counts the Windows wizard takes of a project of 1,000 members of about
// 100 KB, in its real main window: reading the project with its counts, the
// recount after a run of one ticked member, the recount of every member, and
// reading a copy converted with backups (whose record names every member).
// The same measurements as wizard_counts_bench makes of the Qt wizard, as a
// plain program (Google Benchmark is not built for Windows) that prints the
// medians over its repetitions; bench/wizard_counts_win32_bench.sh runs it
// under Wine.
//
// "unanswered" is the longest time the window handled no events while the
// counts were taken: a second thread keeps one message waiting for a window
// of ours, posting the next as soon as the last was handled and at most
// every millisecond, and the longest gap between two of them being handled
// (from the start to the first and from the last to the end included) is
// what a user waits for the window to answer. "first answer" is the median
// time from the start to the first of them: for a load, the stretch before
// the counting begins. The steps of that stretch are timed on their own as
// well: reading the project file into the list order, the restorable count,
// and filling the list.
//
// Usage: wizard_counts_win32_bench [REPETITIONS [FOLDER]]: 5 repetitions by
// default; the project is made in a temporary folder below FOLDER (the
// system's temporary folder by default).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/quiet_windows.h"
#include "counts_project.h"
#include "platform/paths.h"
#include "platform/wide_text.h"
#include "project/list_order.h"
#include "project/project_reader.h"
#include "platform/windows_api.h"
#include "support/temp_folder.h"
#include "win32/form1.h"
#include "win32/pump_events.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr UINT kTick = WM_APP + 1;

// The moments a window of ours handles a message the ticker thread posted.
struct Gaps {
    Clock::time_point last;
    Clock::duration longest{};
    // The first moment, which for a load is when the counts begin.
    Clock::time_point first;
    std::atomic<bool> waiting{false};
};
Gaps g_gaps;

LRESULT CALLBACK TickProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kTick) return DefWindowProcW(hwnd, message, wParam, lParam);
    const auto now = Clock::now();
    if (g_gaps.first == Clock::time_point{}) g_gaps.first = now;
    g_gaps.longest = std::max(g_gaps.longest, now - g_gaps.last);
    g_gaps.last = now;
    g_gaps.waiting = false;
    return 0;
}

HWND CreateTickWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = TickProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"TulvexCountsBenchTick";
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           windowClass.hInstance, nullptr);
}

// Handles every message waiting for this thread, as the program's loop does.
void PumpWaiting() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) tulvex::win32::ProcessMessage(message);
}

struct Measurement {
    double ms = 0;
    double unansweredMs = 0;
    double firstAnswerMs = 0;
};

// Runs `counts` and returns its wall-clock time and the longest time, in ms,
// between two moments the window handled events.
Measurement Measure(HWND tickWindow, const std::function<void()>& counts) {
    PumpWaiting();
    std::atomic<bool> done{false};
    g_gaps.longest = {};
    g_gaps.first = {};
    g_gaps.waiting = false;
    const auto start = Clock::now();
    g_gaps.last = start;
    std::thread ticker([&] {
        while (!done) {
            if (!g_gaps.waiting.exchange(true)) PostMessageW(tickWindow, kTick, 0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    counts();
    const auto end = Clock::now();
    g_gaps.longest = std::max(g_gaps.longest, end - g_gaps.last);
    if (g_gaps.first == Clock::time_point{}) g_gaps.first = end;
    done = true;
    ticker.join();
    PumpWaiting();
    return {std::chrono::duration<double, std::milli>(end - start).count(),
            std::chrono::duration<double, std::milli>(g_gaps.longest).count(),
            std::chrono::duration<double, std::milli>(g_gaps.first - start).count()};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Fails loudly when the counts did not happen, so that no figure is printed
// for work that was not done.
void CheckCounted(const tulvex::win32::Form1& form) {
    const auto& state = form.state();
    if (state.entryCount() != tulvex::bench::kCountsMembers || state.entryMark(0).empty() ||
        state.entryMark(tulvex::bench::kCountsMembers - 1).empty() || state.isCounting()) {
        std::fprintf(stderr, "the counts were not taken (%d entries, first mark \"%s\")\n", state.entryCount(),
                     state.entryCount() > 0 ? state.entryMark(0).c_str() : "");
        std::exit(1);
    }
}

void Run(const char* name, int repetitions, HWND tickWindow, tulvex::win32::Form1& form,
         const std::function<void()>& counts) {
    std::vector<double> times;
    std::vector<double> unanswered;
    std::vector<double> firstAnswer;
    for (int i = 0; i < repetitions; ++i) {
        const Measurement m = Measure(tickWindow, counts);
        CheckCounted(form);
        times.push_back(m.ms);
        unanswered.push_back(m.unansweredMs);
        firstAnswer.push_back(m.firstAnswerMs);
    }
    std::printf("%-34s median %7.1f ms (%6.1f to %6.1f), unanswered %6.1f ms (max %6.1f), first answer %6.1f ms\n",
                name, Median(times), *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()), Median(unanswered),
                *std::max_element(unanswered.begin(), unanswered.end()), Median(firstAnswer));
    std::fflush(stdout);
}

// Converts every member with backups, as "Starten" does: the record of the
// run then names every member and its copy.
void ConvertAll(const std::string& path) {
    tulvex::QuietWindows windows;
    windows.setProject(path, tulvex::ProjectFolderOf(path));
    for (const std::string& entry : tulvex::ReadProjectMembers(path).entries) windows.addEntry(entry);
    windows.setBackupChecked(true);
    tulvex::RunConversion(windows);
}

// A step of the load, timed alone: the median of `repetitions` calls.
void RunStep(const char* name, int repetitions, const std::function<void()>& step) {
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = Clock::now();
        step();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::printf("%-34s median %7.1f ms (%6.1f to %6.1f)\n", name, Median(times),
                *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const tulvex::test::TempFolder folder(argc > 2 ? std::filesystem::path(tulvex::Utf8ToWide(argv[2]))
                                                   : tulvex::test::RamBackedBase());
    const std::string project = tulvex::WideToUtf8(tulvex::bench::WriteCountsProject(folder.path()).wstring());

    HWND tickWindow = CreateTickWindow();
    tulvex::win32::Form1 form;
    form.show(SW_SHOWNORMAL);
    SetForegroundWindow(form.hwnd());
    PumpWaiting();
    std::printf("%d members of about %zu KB, %d repetitions\n", tulvex::bench::kCountsMembers,
                tulvex::bench::kCountsMemberBytes / 1024, repetitions);

    auto& state = form.state();
    state.projectTextChanged(project);
    Run("WizardLoad1000Members", repetitions, tickWindow, form, [&] { state.LoadProjectFiles(); });
    RunStep("  step: read the project", repetitions, [&] {
        if (tulvex::ListOrder(tulvex::ReadProjectMembers(state.projectPath()).entries).empty()) std::exit(1);
    });
    RunStep("  step: restorable count", repetitions, [&] { state.recountRestorable(); });
    // The window as the state sees it (a private base: the cast is the only
    // way in from outside).
    auto& view = (tulvex::MainWindowView&)form;
    RunStep("  step: fill the list", repetitions, [&] { view.entriesReplaced(); });

    state.setTicked(0, true);
    Run("WizardRecountAfterRunOfOneMember", repetitions, tickWindow, form, [&] { state.refreshCountsAfterRun(); });

    state.setTicked(0, false);
    Run("WizardRecountAll1000Members", repetitions, tickWindow, form, [&] { state.refreshCounts(); });

    // The same project after a run with backups: the restorable count follows the record.
    const tulvex::test::TempFolder convertedFolder(argc > 2 ? std::filesystem::path(tulvex::Utf8ToWide(argv[2]))
                                                            : tulvex::test::RamBackedBase());
    const std::string converted =
        tulvex::WideToUtf8(tulvex::bench::WriteCountsProject(convertedFolder.path()).wstring());
    ConvertAll(tulvex::InternalPath(converted));
    state.projectTextChanged(converted);
    Run("WizardLoad1000MembersAfterRun", repetitions, tickWindow, form, [&] { state.LoadProjectFiles(); });
    RunStep("  step: restorable count", repetitions, [&] { state.recountRestorable(); });
    if (!state.cmdRestoreEnabled()) {
        std::fprintf(stderr, "the run left nothing to restore\n");
        return 1;
    }

    DestroyWindow(tickWindow);
    return 0;
}

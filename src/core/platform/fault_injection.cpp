#include "platform/fault_injection.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#ifdef _WIN32
#include "platform/windows_api.h"
#else
#include <csignal>
#endif

#include "platform/run_error.h"

namespace tulvex::fault {

namespace {
std::uint64_t g_count = 0;
std::uint64_t g_failAt = 0;
int g_error = 0;
bool g_persistent = false;

std::uint64_t KillAt() {
    static const std::uint64_t value = [] {
        const char* text = std::getenv("TULVEX_KILL_AT_OPERATION");
        return text ? std::strtoull(text, nullptr, 10) : 0ULL;
    }();
    return value;
}
std::uint64_t HoldAt() {
    static const std::uint64_t value = [] {
        const char* text = std::getenv("TULVEX_HOLD_AT_OPERATION");
        return text && std::getenv("TULVEX_HOLD_FILE") ? std::strtoull(text, nullptr, 10) : 0ULL;
    }();
    return value;
}

// Stops the process before an operation until a test lets it go: the file
// named by TULVEX_HOLD_FILE appears while it waits, and removing it releases it.
void Hold() {
    const std::filesystem::path signal(std::getenv("TULVEX_HOLD_FILE"));
    if (std::FILE* file = std::fopen(signal.string().c_str(), "wb")) std::fclose(file);
    std::error_code ec;
    while (std::filesystem::exists(signal, ec)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Ends the process at once, as a crash or a power cut would: no destructors,
// no buffered output, no cleanup.
[[noreturn]] void KillProcess() {
#ifdef _WIN32
    ::TerminateProcess(::GetCurrentProcess(), 137);
#else
    std::raise(SIGKILL);
#endif
    std::abort();
}
}  // namespace

void Arm(std::uint64_t operation, int errorNumber, bool persistent) {
    g_count = 0;
    g_failAt = operation;
    g_error = errorNumber;
    g_persistent = persistent;
}

void Disarm() { Arm(0, 0, false); }

std::uint64_t OperationCount() { return g_count; }

void ResetCount() { g_count = 0; }

void Checkpoint() {
    ++g_count;
    if (const auto kill = KillAt(); kill != 0 && g_count == kill) KillProcess();
    if (const auto hold = HoldAt(); hold != 0 && g_count == hold) Hold();
    if (g_failAt != 0 && (g_count == g_failAt || (g_persistent && g_count > g_failAt))) RaiseError(g_error);
}

}  // namespace tulvex::fault

#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace tulvex::cli {

// The one-line progress display on standard error: "Datei k von N", the
// member's name and the file's percentage, rewritten in place. Terminal
// writes are rate-limited by a ticker thread that marks the line due once
// per interval, so that asking whether to show it after a member's line is
// a single load, with no clock read and no system call.
class ProgressLine {
public:
    static constexpr std::chrono::milliseconds kInterval{100};

    // A disabled line never writes (not a terminal, or --quiet) and starts
    // no thread.
    explicit ProgressLine(bool enabled);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool enabled() const { return m_enabled; }
    // True when the interval since the last showing has passed.
    bool due() const { return m_due.load(std::memory_order_relaxed); }
    void show(const std::string& count, const std::string& file, const std::string& percent);
    // Removes the line, so that the next output starts at a clean line.
    void erase();

private:
    void tick();

    bool m_enabled;
    bool m_visible = false;
    int m_columns = 80;
    std::atomic<bool> m_due{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_ticker;
};

}  // namespace tulvex::cli

#include "cli/progress_line.h"

#include "cli/shown_text.h"
#include "platform/terminal.h"

namespace tulvex::cli {

namespace {

// Cuts a UTF-8 text to at most `columns` characters.
std::string FitColumns(const std::string& text, int columns) {
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (++count > columns) return text.substr(0, i);
    }
    return text;
}

}  // namespace

ProgressLine::ProgressLine(bool enabled) : m_enabled(enabled) {
    if (!m_enabled) return;
    m_columns = TerminalColumns();
    m_ticker = std::thread([this] { tick(); });
}

ProgressLine::~ProgressLine() {
    if (!m_ticker.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_ticker.join();
}

void ProgressLine::tick() {
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, kInterval, [this] { return m_stopping; }))
        m_due.store(true, std::memory_order_relaxed);
}

void ProgressLine::show(const std::string& count, const std::string& file, const std::string& percent) {
    if (!m_enabled) return;
    std::string line = count;
    // The member's name as the project file gives it: it is only ever shown on a terminal.
    if (!file.empty()) line.append("  ").append(EscapeControls(file, KeepControls::None));
    if (!percent.empty()) line.append("  ").append(percent);
    // The last column stays free: writing into it wraps on some terminals.
    std::string shown = "\r";
    shown.append(FitColumns(line, m_columns - 1)).append("\x1b[K");
    Write(Stream::Err, shown);
    m_visible = true;
    m_due.store(false, std::memory_order_relaxed);
}

void ProgressLine::erase() {
    if (!m_visible) return;
    Write(Stream::Err, "\r\x1b[K");
    m_visible = false;
}

}  // namespace tulvex::cli

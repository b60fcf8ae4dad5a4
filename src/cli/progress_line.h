#pragma once

#include <chrono>
#include <string>

namespace tulvex::cli {

// The one-line progress display on standard error: "Datei k von N", the
// member's name and the file's percentage, rewritten in place. Terminal
// writes are rate-limited, so that showing progress costs nothing per line.
class ProgressLine {
public:
    static constexpr std::chrono::milliseconds kInterval{100};

    // A disabled line never writes (not a terminal, or --quiet).
    explicit ProgressLine(bool enabled);

    bool enabled() const { return m_enabled; }
    // True when the interval since the last showing has passed.
    bool due() const { return m_enabled && std::chrono::steady_clock::now() - m_shownAt >= kInterval; }
    void show(const std::string& count, const std::string& file, const std::string& percent);
    // Removes the line, so that the next output starts at a clean line.
    void erase();

private:
    bool m_enabled;
    bool m_visible = false;
    int m_columns = 80;
    std::chrono::steady_clock::time_point m_shownAt{};
};

}  // namespace tulvex::cli

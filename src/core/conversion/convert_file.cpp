#include "conversion/convert_file.h"

#include <cmath>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/abort_requested.h"
#include "conversion/old_name_renamer.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/run_error.h"
#include "platform/sha256.h"
#include "progress/draw_progress.h"

namespace tulvex {

namespace {

// A byte loop: the tag is a few bytes, for which a call to memcmp for every
// line costs more than the comparison itself.
bool SameText(const std::string& a, const std::string& b) {
    const std::size_t size = a.size();
    if (size != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    for (std::size_t i = 0; i < size; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

// The file bar after each line. Its maximum is the number the progress
// window's tag begins with, read for every drawing, since a handler run by
// the pump may change the tag; the tag's text is kept, so that an unchanged
// tag is not parsed again. The value depends on the read position only.
class FileBar {
public:
    FileBar(ConversionWindows& windows, std::uint64_t length) : m_windows(windows), m_values(length) {}

    void draw(std::uint64_t position128) {
        const std::int16_t value = m_values.at(position128);
        const std::int32_t max = maximum();
        // Only this rewriter draws into the file bar, so the same value and
        // maximum as last time would paint the very picture it shows already;
        // that happens for most lines, and painting is what a line costs most.
        if (m_drawn && value == m_drawnValue && max == m_drawnMaximum) return;
        DrawProgress(m_windows.fileBar(), value, 0, max, true);
        m_drawn = true;
        m_drawnValue = value;
        m_drawnMaximum = max;
    }

    std::int32_t maximum() {
        const std::string& tag = m_windows.progressTag();
        if (!m_maximumKnown || !SameText(tag, m_tag)) {
            m_maximum = CLng(Val(tag));
            m_tag = tag;
            m_maximumKnown = true;
        }
        return m_maximum;
    }

private:
    ConversionWindows& m_windows;
    FileBarValues m_values;
    std::string m_tag;
    std::int32_t m_maximum = 0;
    bool m_maximumKnown = false;
    bool m_drawn = false;
    std::int16_t m_drawnValue = 0;
    std::int32_t m_drawnMaximum = 0;
};

// The file caption and the empty file bar, before the member is opened.
void ShowMember(ConversionWindows& windows, const std::string& name) {
    windows.setFileCaption(name);
    DrawProgress(windows.fileBar(), 0, 0, CLng(Val(windows.progressTag())), true);
    windows.pumpEvents(PumpPoint::Other);
}

// One member's rewrite through a temporary file of this run beside the file
// it replaces.
class MemberRewrite {
public:
    MemberRewrite(ConversionWindows& windows, ContentHashes* hashes) : m_windows(windows), m_hashes(hashes) {}

    // The member and the temporary file beside it. A member shared through
    // a link is replaced where it really lies.
    void open(const std::string& member, std::optional<std::string> knownTarget) {
        m_target = knownTarget ? std::move(*knownTarget) : Files().finalTarget(member);
        m_reader.emplace(m_target);
        TemporaryFile created = CreateTemporarySibling(m_target);
        m_temporary = created.path;
        m_writer.emplace(std::move(created.file));
        if (m_hashes) {
            m_reader->hashInto(&m_read.emplace());
            m_writer->hashInto(&m_written.emplace());
        }
    }

    // Line by line, with the file bar and the pump after each, until the
    // end or an abort.
    void rewriteLines() {
        LineReader& reader = *m_reader;
        LineWriter& writer = *m_writer;
        FileBar bar(m_windows, reader.length());
        MemberLineRewriter rewriter;
        bool changed = false;
        while (!reader.atEnd()) {
            const std::string_view line = reader.readLineView();
            bar.draw(reader.position128());
            m_windows.pumpEvents(PumpPoint::AfterLine);
            if (Module1::IsAbortRequested()) break;

            const std::string* renamed = rewriter.rewrite(line);
            if (renamed) changed = true;
            writer.writeLine(renamed ? *renamed : line);
        }
        m_changed = changed;
    }

    // The new text replaces the member only when a line changed and no
    // abort came; otherwise the temporary file goes.
    void putInPlace() {
        m_reader.reset();
        // The temporary file becomes the member by a rename, so it must be on
        // the disk first; a file that is thrown away needs no flush.
        const bool replace = m_changed && !Module1::IsAbortRequested();
        if (replace)
            m_writer->commit();
        else
            m_writer->close();
        m_writer.reset();

        if (replace) {
            // One atomic step: the member is at every moment either its old or
            // its whole new text, and keeps its permission bits. A read-only
            // member is refused (75). The rename consumes the temporary file.
            Files().replaceFile(m_temporary, m_target);
            m_temporary.clear();
            if (m_hashes) *m_hashes = {m_read->hexDigest(), m_written->hexDigest()};
            m_windows.pumpEvents(PumpPoint::Other);
        } else {
            const std::string unused = std::move(m_temporary);
            m_temporary.clear();
            DeleteFile(unused);
        }
    }

    bool changed() const { return m_changed; }

    // After a failure: closes whatever is still open. The member is as it
    // was (it is only ever replaced whole), so this run's temporary file
    // goes: nothing of the run is left in the user's folder.
    void discard() noexcept {
        m_reader.reset();
        m_writer.reset();
        if (m_temporary.empty()) return;
        try {
            DeleteFile(m_temporary);
        } catch (const RunError&) {
            // Left for the next run, which removes it once this one has ended.
        }
    }

private:
    ConversionWindows& m_windows;
    ContentHashes* m_hashes;
    std::string m_target;
    std::string m_temporary;
    // The member as read and as written, taken on the way (with m_hashes);
    // before the files, which write into them until they are closed.
    std::optional<Sha256> m_read;
    std::optional<Sha256> m_written;
    std::optional<LineReader> m_reader;
    std::optional<LineWriter> m_writer;
    bool m_changed = false;
};

// The first read position (in units of 128 bytes) whose byte count no longer
// fits a 32-bit number: the file bar's value raises error 6 from here on.
constexpr std::uint64_t kFirstOverflowing128 = (std::uint64_t{1} << 31) / 128;

}  // namespace

std::int16_t FileBarValue(std::uint64_t position128, std::uint64_t length) {
    // The byte position as a 32-bit number; whole units of 128 bytes need no rounding.
    if (position128 >= kFirstOverflowing128) RaiseError(err::Overflow);
    const auto position = static_cast<std::int32_t>(position128 * 128);
    return IntToInt16(position / static_cast<double>(length) * 100 + 0.5);
}

void FileBarValues::compute(std::uint64_t position128) {
    m_value = FileBarValue(position128, m_length);
    m_from = position128;
    m_validBelow = nextChange(position128);
}

std::uint64_t FileBarValues::nextChange(std::uint64_t from) const {
    // From the first overflowing position on the value is computed every
    // time, so that error 6 comes at the very line it belongs to.
    if (from + 1 >= kFirstOverflowing128) return from + 1;
    try {
        // The value reaches m_value + 1 where position / length * 100 passes
        // m_value + 0.5; rounding may move that by a position or two.
        const double estimate =
            std::ceil((static_cast<double>(m_value) + 0.5) * static_cast<double>(m_length) / 12800.0);
        std::uint64_t next = from + 1;
        if (estimate >= static_cast<double>(kFirstOverflowing128))
            next = kFirstOverflowing128;
        else if (estimate > static_cast<double>(from + 1))
            next = static_cast<std::uint64_t>(estimate);
        for (int step = 0; step < 8; ++step) {
            if (next > from + 1 && FileBarValue(next - 1, m_length) != m_value)
                --next;
            else if (next < kFirstOverflowing128 && FileBarValue(next, m_length) == m_value)
                ++next;
            else
                return next;  // the value grows with the position, so all before `next` share it
        }
    } catch (const RunError&) {
        // An overflow ahead: it is raised when reading gets there.
    }
    return from + 1;
}

std::optional<std::string> ConvertedContent(const std::string& path) {
    LineReader reader(path);
    MemberLineRewriter rewriter;
    std::string out;
    out.reserve(static_cast<std::size_t>(reader.length()) + 64);
    bool changed = false;
    while (!reader.atEnd()) {
        const std::string_view line = reader.readLineView();
        const std::string* renamed = rewriter.rewrite(line);
        if (renamed) changed = true;
        out.append(renamed ? std::string_view(*renamed) : line).append("\r\n");
    }
    if (!changed) return std::nullopt;
    return out;
}

ConvertResult ConvertFile(ConversionWindows& windows, std::string folder, std::string name, ContentHashes* hashes,
                          std::optional<std::string> knownTarget) {
    const std::string member = folder + name;
    MemberRewrite rewrite(windows, hashes);
    try {
        ShowMember(windows, name);
        rewrite.open(member, std::move(knownTarget));
        rewrite.rewriteLines();
        rewrite.putInPlace();
        if (Module1::IsAbortRequested()) return ConvertResult::ConversionStopped;
        return rewrite.changed() ? ConvertResult::MemberChanged : ConvertResult::MemberUnchanged;
    } catch (const RunError& error) {
        windows.reportError({error, member});
    } catch (const std::bad_alloc&) {
        windows.reportError({RunError(err::OutOfMemory), member});
    }
    rewrite.discard();
    return ConvertResult::ConversionStopped;
}

}  // namespace tulvex

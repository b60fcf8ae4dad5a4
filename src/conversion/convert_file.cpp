#include "conversion/convert_file.h"

#include <new>
#include <optional>

#include "conversion/abort_requested.h"
#include "conversion/file_helpers.h"
#include "conversion/old_name_renamer.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/run_error.h"
#include "progress/draw_progress.h"

namespace tulvex {

namespace {

// The file bar's maximum: the number the progress window's tag begins with.
// Read for every drawing, since a handler run by the pump may change the tag.
std::int32_t FileBarMaximum(ConversionWindows& windows) { return CLng(Val(windows.progressTag())); }

std::string ErrorMessage(const RunError& error, const std::string& name) {
    return "Fehler: " + Str(error.number()) + "\r\n" + error.description() + "\r\n\r\nDatei: " + name;
}

}  // namespace

std::int16_t FileBarValue(std::uint64_t position128, std::uint64_t length) {
    const std::int32_t position = CLng(static_cast<double>(position128) * 128.0);
    return IntToInt16(position / static_cast<double>(length) * 100 + 0.5);
}

std::int32_t ConvertFile(ConversionWindows& windows, std::string folder, std::string name) {
    const std::string member = folder + name;
    const std::string temporary = folder + std::string(kTemporaryFileName);
    std::optional<LineReader> reader;
    std::optional<LineWriter> writer;
    bool changed = false;
    bool codePart = false;
    try {
        if (FileExists(temporary)) DeleteFile(temporary);

        windows.setFileCaption(name);
        DrawProgress(windows.fileBar(), 0, 0, FileBarMaximum(windows), true);
        windows.pumpEvents(PumpPoint::Other);

        reader.emplace(member);
        writer.emplace(temporary);
        const std::uint64_t length = reader->length();

        OldNameRenamer renamer;
        while (!reader->atEnd()) {
            const std::string& line = reader->readLine();
            DrawProgress(windows.fileBar(), FileBarValue(reader->position128(), length), 0,
                         FileBarMaximum(windows), true);
            windows.pumpEvents(PumpPoint::AfterLine);
            if (Module1::IsAbortRequested()) break;

            if (!codePart && line.starts_with(kCodePartMarker)) codePart = true;
            const std::string* renamed = codePart ? renamer.rename(line) : nullptr;
            if (renamed) changed = true;
            writer->writeLine(renamed ? *renamed : line);
        }

        reader.reset();
        // The temporary file becomes the member by a rename, so it must be on
        // the disk first; a file that is thrown away needs no flush.
        const bool replace = changed && !Module1::IsAbortRequested();
        if (replace)
            writer->commit();
        else
            writer->close();
        writer.reset();

        if (replace) {
            // One atomic step: the member is at every moment either its old or
            // its whole new text, and keeps its permission bits. A read-only
            // member is refused (75) and the rewritten text stays behind in
            // the temporary file. The rename consumes the temporary file.
            Files().replaceFile(temporary, member);
            windows.pumpEvents(PumpPoint::Other);
        } else {
            DeleteFile(temporary);
        }

        if (Module1::IsAbortRequested()) return kConversionStopped;
        return changed ? kMemberChanged : kMemberUnchanged;
    } catch (const RunError& error) {
        windows.messageBox({ErrorMessage(error, name), std::nullopt, MsgButtons::Ok, MsgIcon::None});
    } catch (const std::bad_alloc&) {
        windows.messageBox({ErrorMessage(RunError(err::OutOfMemory), name), std::nullopt, MsgButtons::Ok,
                            MsgIcon::None});
    }
    // Closes whatever is still open; the temporary file stays as it is.
    reader.reset();
    writer.reset();
    return kConversionStopped;
}

}  // namespace tulvex

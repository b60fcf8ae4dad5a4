#pragma once

#include <optional>
#include <string>
#include <vector>

#include "interfaces/picture_box.h"
#include "wizard/main_window.h"

namespace tulvex {

// One line of a preview's diff, with what it shows, so that a face can colour
// removed and added lines.
struct PreviewLine {
    enum class Kind {
        Note,     // "Zeilenenden in ...", "Keine Änderung ..."
        Header,   // "--- a/PATH", "+++ b/PATH"
        Hunk,     // "@@ -1,5 +1,7 @@"
        Context,  // " text"
        Removed,  // "-text"
        Added,    // "+text"
        Marker,   // "\\ No newline at end of file"
    };
    Kind kind = Kind::Note;
    std::string text;  // UTF-8, without a line end
};

// How a face shows a line of that kind: removed lines red on pink, added
// lines green on light green, hunk headers blue, file headers bold, notes
// grey. Colours are 0x00BBGGRR.
struct PreviewLineStyle {
    bool hasBackground = false;
    Colour background = 0x00FFFFFF;
    bool hasForeground = false;
    Colour foreground = 0x00000000;
    bool bold = false;
};
PreviewLineStyle StyleOf(PreviewLine::Kind kind);

// What the preview window shows for one entry.
struct EntryPreview {
    std::string title;  // the window title: "Vorschau: " and the entry
    // The member's change and then the project file's, as unified diffs;
    // `diff` is the same text whole, `lines` its lines.
    std::string diff;
    std::vector<PreviewLine> lines;
    // The entry's warnings ("Zeile 7: Warnung: ..."), its file's state, the
    // project file's warnings and what the run would report (an error).
    std::vector<std::string> warnings;
};

// The real run's prediction for the entry at `index`, walked over an
// in-memory view of the files (nothing on disk changes): that member
// converted, and the project file's reference as the current ticks, with
// this entry counted as ticked, would leave it ("all ticked" or not).
EntryPreview PreviewEntry(const MainWindowState& state, int index);

// What a face's preview button and double click do: the preview of the entry
// at `index`, made while the view shows the hourglass; nothing for an index
// outside the list or a disabled list. An error is shown through the view
// ("Fehler: n" and its text) instead of a preview.
std::optional<EntryPreview> PreviewForWindow(const MainWindowState& state, MainWindowView& view, int index);

// The lines of unified diffs (as ChangeDiff writes them), each with its kind.
std::vector<PreviewLine> PreviewLines(const std::string& diff);

}  // namespace tulvex

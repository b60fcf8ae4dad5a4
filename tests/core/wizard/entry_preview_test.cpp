/*
 * Checks what the main window tells about an entry before any run: the mark with its count of old
 * names, whether the preview button is enabled, and the preview with its diff and notes. Most
 * tests write a small project to a temporary folder, let MainWindowState read it and then question
 * the state or hand it to PreviewEntry. The central test afterwards runs RunConversion on the same
 * files and requires the diff of the real change to equal the previewed one, so the two paths
 * cannot drift apart unnoticed.
 */
#include "wizard/entry_preview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "platform/paths.h"
#include "preview/predicted_changes.h"
#include "support/fake_windows.h"
#include "support/reference_line.h"
#include "support/temp_folder.h"
#include "wizard/main_window.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using test::FakeWindows;
using test::TempFolder;

// A face that draws nothing and only counts two kinds of notice, so that a test can tell one
// notice for a whole list from one for each entry.
class CountingView : public MainWindowView {
public:
    int countsChangedCalls = 0;
    int previewEnabledCalls = 0;
    void setBusy(bool) override {}
    void entriesReplaced() override {}
    void tickChanged(int) override {}
    void allTicked() override {}
    void showMessage(const MessageBoxRequest&) override {}
    int chooseGroupProject(const GroupChoice&) override { return -1; }
    void countsChanged() override { ++countsChangedCalls; }
    void previewEnabledChanged() override { ++previewEnabledCalls; }
};

const std::string& kOldReference = test::kOldReferenceLine;

// List order: A.frm, B.bas, Gone.bas, Locked.bas, Sub\Lf.bas.
struct Project {
    // The order of these members matters: the state is built on a reference to the view, so the
    // view has to exist before it and outlive it.
    TempFolder dir;
    CountingView view;
    MainWindowState state{view};

    Project() {
        dir.write("A.frm",
                  "VERSION 5.00\r\nAttribute VB_Name = \"A\"\r\nSub A()\r\n  Tulvex.PopUp\r\n"
                  "  x = TULVEX.version ' Tulvex.Hide\r\nEnd Sub\r\n");
        dir.write("B.bas", "Attribute VB_Name = \"B\"\r\nSub B()\r\nEnd Sub\r\n");
        test::MakeReadOnly(dir.write("Locked.bas", "Attribute VB_Name = \"L\"\r\nTulvex.Init\r\n"));
        dir.write("Sub/Lf.bas", "Attribute VB_Name = \"Lf\"\nSub C()\nEnd Sub\n");
        // Gone.bas is listed but not written, which gives the list an entry whose file is missing.
        dir.write("P.vbp", "Type=Exe\r\n" + kOldReference +
                               "\r\nForm=A.frm\r\nModule=B; B.bas\r\nModule=G; Gone.bas\r\nModule=L; Locked.bas\r\n"
                               "Module=Lf; Sub\\Lf.bas\r\n");
        state.projectTextChanged((dir.path() / "P.vbp").string());
    }

    // Maps the path of each file, subfolders included, to its bytes. Comparing two snapshots
    // therefore also finds a file that was added or removed.
    std::map<fs::path, std::string> snapshot() const {
        std::map<fs::path, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            if (e.is_regular_file()) files[e.path()] = test::ReadBytes(e.path());
        return files;
    }
};

TEST(EntryCounts, EachEntryShowsItsOldNamesOrWhyItsFileCannotBeConverted) {
    Project p;
    ASSERT_EQ(p.state.entryCount(), 5);
    std::vector<std::string> marks;
    for (int i = 0; i < p.state.entryCount(); ++i) marks.push_back(p.state.entryMark(i));
    // The read-only file shows its count too: a run would change it.
    EXPECT_EQ(marks, (std::vector<std::string>{"2", "0", "fehlt", "1 · schreibgeschützt", "0"}));
    std::vector<bool> alerts;
    for (int i = 0; i < p.state.entryCount(); ++i) alerts.push_back(p.state.entryMarkAlerts(i));
    EXPECT_EQ(alerts, (std::vector<bool>{false, false, true, true, false}));
    // One notice for the five entries together, not one for each.
    EXPECT_EQ(p.view.countsChangedCalls, 1);
    EXPECT_EQ(p.state.entryText(0), "A.frm") << "the entry's text stays the member path";

    // After a run (or a restore) the face asks again, and the marks follow the disk.
    p.dir.write("B.bas", "Attribute VB_Name = \"B\"\r\nTulvex.Init: Tulvex.Init\r\n");
    fs::remove(p.dir.path() / "A.frm");
    p.state.refreshCounts();
    EXPECT_EQ(p.state.entryMark(0), "fehlt");
    EXPECT_EQ(p.state.entryMark(1), "2");
    EXPECT_EQ(p.view.countsChangedCalls, 2);
}

// A project without members still has one entry, the placeholder. It can be selected without an
// error, but it stands for no file.
TEST(EntryCounts, ThePlaceholderHasNoMark) {
    TempFolder dir;
    dir.write("Empty.vbp", "Type=Exe\r\n");
    CountingView view;
    MainWindowState state(view);
    state.projectTextChanged((dir.path() / "Empty.vbp").string());
    ASSERT_EQ(state.entryCount(), 1);
    EXPECT_EQ(state.entryMark(0), "");
    state.setSelectedIndex(0);
    EXPECT_FALSE(state.cmdPreviewEnabled()) << "the disabled list has nothing to preview";
}

TEST(EntryPreviewButton, EnabledWhileAnEntryIsSelected) {
    Project p;
    EXPECT_FALSE(p.state.cmdPreviewEnabled());
    p.state.setSelectedIndex(2);
    EXPECT_TRUE(p.state.cmdPreviewEnabled());
    p.state.setTicked(2, true);
    EXPECT_TRUE(p.state.cmdPreviewEnabled());
    p.state.setSelectedIndex(-1);
    EXPECT_FALSE(p.state.cmdPreviewEnabled());
    p.state.setSelectedIndex(1);
    p.state.LoadProjectFiles();
    EXPECT_FALSE(p.state.cmdPreviewEnabled()) << "a new list has no selection";
    // The five calls are the read in Project's constructor, the selections 2, -1 and 1, and the
    // second read. The tick in between adds none.
    EXPECT_EQ(p.view.previewEnabledCalls, 5) << "each read and each change of the selection";
}

// The preview is what the real run then does: the member's diff and the
// project file's, for the current ticks with the previewed entry ticked.
TEST(EntryPreview, EqualsTheDiffOfTheRealRunAfterwards) {
    struct Case {
        const char* name;
        int entry;
        std::vector<int> ticked;  // before the preview
        bool memberChanges;
    };
    // The previewed entry counts as ticked, so entry 0 with ticks on 1 to 4 makes all five and the
    // old reference goes; entry 0 alone leaves both. In the last case the member stays as it is,
    // yet the project file still changes.
    const std::vector<Case> cases{
        {"some ticked: the new reference beside the old", 0, {}, true},
        {"all ticked: the old reference replaced", 0, {1, 2, 3, 4}, true},
        {"a member without old names", 1, {0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Project p;
        for (int i : c.ticked) p.state.setTicked(i, true);
        // Serves twice: it shows that the preview wrote nothing, and it supplies the old side of
        // the expected diffs once the run has overwritten the files.
        const auto before = p.snapshot();
        const EntryPreview preview = PreviewEntry(p.state, c.entry);
        EXPECT_EQ(p.snapshot(), before) << "the preview changed the disk";
        EXPECT_EQ(preview.title, "Vorschau: " + p.state.entryText(c.entry));

        // The real run over the entries the preview stood for: the previewed
        // member, and the ticks for the project file's reference. It gets to
        // its end (a run that stops at a member leaves both references): the
        // missing member is there now and the locked one may be written.
        p.dir.write("Gone.bas", "Attribute VB_Name = \"G\"\r\n");
        fs::permissions(p.dir.path() / "Locked.bas", fs::perms::owner_write, fs::perm_options::add);
        FakeWindows windows;
        windows.setProjectPath(p.state.projectPath());
        windows.setProjectFolder(p.state.projectFolder());
        for (int i = 0; i < p.state.entryCount(); ++i)
            windows.addEntry(p.state.entryText(i), i == c.entry || p.state.isTicked(i));
        windows.expectMessage(MsgAnswer::Ok);  // the final report
        RunConversion(windows);

        // This join fits entries 0 and 1, which lie beside the project file. An entry such as
        // Sub\Lf.bas has a backslash, which is no separator on POSIX.
        const fs::path member = p.dir.path() / p.state.entryText(c.entry);
        const fs::path project = p.dir.path() / "P.vbp";
        std::string expected;
        const fs::path name = member.filename();
        const std::string memberAfter = test::ReadBytes(member);
        if (c.memberChanges) {
            ASSERT_NE(memberAfter, before.at(member)) << "the run did not change the member";
            expected += ChangeDiff({member, name.string(), std::make_shared<std::string>(before.at(member)),
                                    std::make_shared<std::string>(memberAfter)});
        } else {
            EXPECT_EQ(memberAfter, before.at(member));
            expected += "Keine Änderung an " + p.state.entryText(c.entry) + ".\n";
        }
        // The project file's part follows the member's, in the order the preview uses.
        expected += ChangeDiff({project, "P.vbp", std::make_shared<std::string>(before.at(project)),
                                std::make_shared<std::string>(test::ReadBytes(project))});
        EXPECT_EQ(preview.diff, expected);
    }
}

// The missing file gives one warning although both the state and the run report it. Sub\Lf.bas has
// three lines ending in LF but gets a single warning, which names the first of them.
TEST(EntryPreview, ShowsTheWarningsAndWhatTheRunWouldReport) {
    Project p;
    const EntryPreview a = PreviewEntry(p.state, 0);
    EXPECT_EQ(a.warnings,
              (std::vector<std::string>{
                  "Zeile 5: Warnung: \"Tulvex.Hide\" ist keiner der vier alten Namen und bleibt unverändert"}));
    const EntryPreview gone = PreviewEntry(p.state, 2);
    // The run's report of the missing file is the state's error once more.
    EXPECT_EQ(gone.warnings, std::vector<std::string>{"Fehler 53: Datei nicht gefunden"}) << "the error once";
    const EntryPreview lf = PreviewEntry(p.state, 4);
    ASSERT_EQ(lf.warnings.size(), 1u);
    EXPECT_TRUE(lf.warnings[0].starts_with("Zeile 1: Warnung: Zeilen enden nicht mit CR LF"));
}

const std::string kRewrittenNote =
    "Warnung: Zeilen enden nicht mit CR LF; die Umstellung schreibt alle Zeilen mit CR LF zurück, wie die "
    "VB6-Entwicklungsumgebung sie braucht";
const std::string kLeftBrokenNote =
    "Warnung: Zeilen enden nicht mit CR LF; die Datei bleibt unverändert, und die VB6-Entwicklungsumgebung lädt "
    "sie so nicht";

// Whether the diff's part for `name` shows a change of line ends: the grey
// line about their kind, or a last line that gains its end.
bool DiffShowsLineEnds(const EntryPreview& preview, const std::string& name) {
    bool inPart = false;
    for (const auto& line : preview.lines) {
        if (line.kind == PreviewLine::Kind::Note && line.text.starts_with("Zeilenenden in " + name + ":")) return true;
        // Both header lines of a part end in the file's name, so the flag holds until the next
        // file's header clears it. A marker line names no file and can only be assigned this way.
        if (line.kind == PreviewLine::Kind::Header) inPart = line.text.ends_with("/" + name);
        if (inPart && line.kind == PreviewLine::Kind::Marker) return true;
    }
    return false;
}

// The preview's notes name every change of line ends its diff shows, and
// the lone ones a run leaves in a member it does not change; nothing where
// every line ends in CR LF.
TEST(EntryPreview, NotesNameTheLineEndsTheDiffChanges) {
    struct Case {
        const char* name;
        std::string memberEnds[4];
        std::string projectEnd;
        std::vector<std::string> convertedNotes;
        std::vector<std::string> leftAloneNotes;
    };
    const std::vector<Case> cases{
        {"CR LF", {"\r\n", "\r\n", "\r\n", "\r\n"}, "\r\n", {}, {}},
        {"LF", {"\n", "\n", "\n", "\n"}, "\r\n", {"Zeile 1: " + kRewrittenNote}, {"Zeile 1: " + kLeftBrokenNote}},
        {"lone CR", {"\r", "\r", "\r", "\r"}, "\r\n", {"Zeile 1: " + kRewrittenNote}, {"Zeile 1: " + kLeftBrokenNote}},
        {"mixed",
         {"\r\n", "\n", "\r\n", "\r\n"},
         "\r\n",
         {"Zeile 2: " + kRewrittenNote},
         {"Zeile 2: " + kLeftBrokenNote}},
        {"the last line without an end", {"\r\n", "\r\n", "\r\n", ""}, "\r\n", {"Zeile 4: " + kRewrittenNote}, {}},
        {"the project file with LF",
         {"\r\n", "\r\n", "\r\n", "\r\n"},
         "\n",
         {"Projektdatei: " + kRewrittenNote},
         {"Projektdatei: " + kRewrittenNote}},
    };
    for (const auto& c : cases) {
        for (const bool oldName : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (oldName ? ", converted" : ", left alone"));
            TempFolder dir;
            const std::string lines[] = {"Attribute VB_Name = \"M\"", "Sub S()",
                                         oldName ? "    Tulvex.Init" : "    x = 1", "End Sub"};
            std::string member;
            for (int i = 0; i < 4; ++i) member += lines[i] + c.memberEnds[i];
            dir.write("M.bas", member);
            const std::string& end = c.projectEnd;
            dir.write("P.vbp", "Type=Exe" + end + kOldReference + end + "Module=M; M.bas" + end);
            CountingView view;
            MainWindowState state(view);
            state.projectTextChanged((dir.path() / "P.vbp").string());
            ASSERT_EQ(state.entryCount(), 1);

            const EntryPreview preview = PreviewEntry(state, 0);
            EXPECT_EQ(preview.warnings, oldName ? c.convertedNotes : c.leftAloneNotes);
            // Only the note about rewriting counts here. The one about a file left as it is goes
            // with line ends that the diff does not show.
            const auto named = [&](const std::string& prefix) {
                for (const auto& w : preview.warnings)
                    if (w.starts_with(prefix) && w.ends_with(kRewrittenNote)) return true;
                return false;
            };
            // Comparing the two answers catches both errors: a change in the diff without a note,
            // and a note without a change.
            EXPECT_EQ(DiffShowsLineEnds(preview, "M.bas"), named("Zeile ")) << preview.diff;
            EXPECT_EQ(DiffShowsLineEnds(preview, "P.vbp"), named("Projektdatei: ")) << preview.diff;
        }
    }
}

TEST(EntryPreview, LinesCarryTheirKind) {
    using Kind = PreviewLine::Kind;
    // The lines "--- y" and "+++ z" look like file headers but stand inside the hunk, so they are
    // a removed "-- y" and an added "++ z". The hunk's counts bear this out: x, "-- y" and w make
    // three old lines, x, "++ z" and w three new ones.
    const std::string diff =
        "Zeilenenden in A.frm: LF -> CR LF\n--- a/A.frm\n+++ b/A.frm\n@@ -1,3 +1,3 @@\n x\n--- y\n+++ z\n w\n"
        "\\ No newline at end of file\n";
    std::vector<Kind> kinds;
    for (const auto& line : PreviewLines(diff)) kinds.push_back(line.kind);
    // Nine kinds for nine lines: the line end that closes the diff does not produce an empty tenth
    // line.
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Note, Kind::Header, Kind::Header, Kind::Hunk, Kind::Context,
                                        Kind::Removed, Kind::Added, Kind::Context, Kind::Marker}));
}

}  // namespace
}  // namespace tulvex

// Power lost at any moment of a run, a restore or a run over two projects
// that share a member: every state the disk may hold afterwards (the model is
// described in support/crash_model_file_system.h) is checked. In each, every
// member and project file is its old or its whole new content, every backup
// copy that exists is the whole original, no file of the user is gone, the
// runs' records name every file that differs from its old content (a line
// the run confirmed with the hash of what is there), running the same again
// finishes the job exactly as a run that was never cut, and (where copies
// are made) a restore gives the originals back. And a finished command
// lasts: once it has returned, or once its final record is on the disk, a
// power cut leaves exactly what an uncut command leaves, and every file its
// records call converted has the recorded hash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/quiet_windows.h"
#include "conversion/restore_run.h"
#include "conversion/run_record.h"
#include "platform/run_error.h"
#include "platform/sha256.h"
#include "support/crash_model_file_system.h"
#include "support/reference_line.h"

namespace tulvex {
namespace {

using test::CrashModelFileSystem;
using test::Tree;

// The runs take the project lock of the paths they are given: each test
// process its own folder, so that two of them at once never meet there.
const std::string kRoot = "\\crash-model\\" + std::to_string(::getpid()) + "\\";
const std::string& kOldReference = test::kOldReferenceLine;

std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

std::string ProjectText(const std::vector<std::string>& entries) {
    std::string text = "Type=Exe\r\n" + kOldReference + "\r\n";
    for (const auto& entry : entries) text += (entry.ends_with(".bas") ? "Module=M; " : "Form=") + entry + "\r\n";
    return text;
}

// Two projects, "p" and "q", beside a member they share through "..\":
// members in the project folder, in a sub-folder and one folder up.
Tree Originals() {
    return {
        {"p\\", ""},
        {"p\\Demo.vbp", ProjectText({"a.frm", "Sub\\b.bas", "..\\shared.bas", "clean.cls"})},
        {"p\\a.frm", Lines({"VERSION 5.00", "Begin VB.Form A", "End", "Attribute VB_Name = \"A\"", "Tulvex.Init"})},
        {"p\\clean.cls", Lines({"Attribute VB_Name = \"Clean\"", "Dim x"})},
        {"p\\Sub\\", ""},
        {"p\\Sub\\b.bas", Lines({"Attribute VB_Name = \"B\"", "Dim s As Tulvex.TulvexMenuStyle"})},
        {"shared.bas", Lines({"Attribute VB_Name = \"Shared\"", "tulvex.popup 1"})},
        {"q\\", ""},
        {"q\\Lager.vbp", ProjectText({"c.bas", "..\\shared.bas"})},
        {"q\\c.bas", Lines({"Attribute VB_Name = \"C\"", "Tulvex.Version"})},
    };
}

const std::vector<std::string> kEntriesOfP = {"a.frm", "Sub\\b.bas", "..\\shared.bas", "clean.cls"};
const std::vector<std::string> kEntriesOfQ = {"c.bas", "..\\shared.bas"};

class ModelWindows final : public QuietWindows {
public:
    ModelWindows(const std::string& project, const std::vector<std::string>& entries,
                 const std::vector<std::string>& ticked, bool backups) {
        for (const auto& entry : entries)
            addEntry(entry, ticked.empty() || std::find(ticked.begin(), ticked.end(), entry) != ticked.end());
        setProject(kRoot + project, kRoot + project.substr(0, project.find('\\') + 1));
        setBackupChecked(backups);
    }
};

// A command as the user gives it; true when it ended as it should.
using Command = std::function<bool()>;

Command Run(std::string project, std::vector<std::string> entries, std::vector<std::string> ticked, bool backups) {
    return [=] {
        ModelWindows windows(project, entries, ticked, backups);
        return RunConversion(windows).ending == RunEnding::Completed;
    };
}

Command Restore(std::string project, std::vector<std::string> entries) {
    return [=] {
        ModelWindows windows(project, entries, {}, true);
        return RunRestore(windows, {}).ending == RestoreEnding::Completed;
    };
}

Command Both(Command first, Command second) {
    return [=] { return first() && second(); };
}

Tree RunOn(const Tree& tree, const Command& command, bool* ok = nullptr) {
    CrashModelFileSystem files(kRoot, tree);
    ScopedFileSystem scope(files);
    const bool ended = command();
    if (ok) *ok = ended;
    return files.liveTree();
}

bool IsBackupCopy(const std::string& path) {
    return path.find("_Backup\\") != std::string::npos && !path.ends_with('\\');
}
bool IsHidden(const std::string& path) {
    const auto slash = path.find_last_of('\\', path.size() - 2);
    return path.compare(slash == std::string::npos ? 0 : slash + 1, 1, ".") == 0;
}
bool InBackupFolder(const std::string& path) { return path.find("_Backup\\") != std::string::npos; }

// The file a backup copy is the copy of: "X\_Backup\n" keeps "X\n".
std::string OriginalOf(const std::string& copy) {
    const auto at = copy.rfind("_Backup\\");
    return copy.substr(0, at) + copy.substr(at + 8);
}
// The user's files and backup copies, without the tool's hidden temporary files.
// The paths of a tree with their sizes, for a failure's message.
std::string Describe(const Tree& tree) {
    std::string text;
    for (const auto& [path, data] : tree) text += "\n  " + path + " (" + std::to_string(data.size()) + ")";
    return text;
}

Tree Visible(const Tree& tree) {
    Tree visible;
    for (const auto& [path, data] : tree)
        if (!IsHidden(path)) visible[path] = data;
    return visible;
}

bool IsRecord(const std::string& path) { return RunRecord::IsRecordName(path.substr(path.rfind('\\') + 1)); }

// A run again after a cut ends as an uncut run: the same files with the same
// bytes, the same copies. The records are checked on their own: a cut run
// and the one after it are two runs, and the record says so. A copy of a member that the cut run made and that
// the uncut run would have let go again (the member had no old names) may
// stay: the run again cannot tell it from a copy an earlier run made, and
// keeps it; it is the whole original, as every copy is checked to be.
bool SameOutcome(const Tree& again, const Tree& uncut) {
    for (const auto& [path, data] : uncut) {
        if (IsRecord(path)) continue;
        const auto it = again.find(path);
        if (it == again.end() || it->second != data) return false;
    }
    for (const auto& [path, data] : again)
        if (!uncut.contains(path) && !IsBackupCopy(path) && !IsRecord(path)) return false;
    return true;
}

// A path without its "folder\\..\\" steps, as the tree names the file.
std::string Collapsed(std::string path) {
    for (std::size_t at; (at = path.find("\\..\\")) != std::string::npos;) {
        const auto start = path.rfind('\\', at == 0 ? 0 : at - 1);
        path.erase(start == std::string::npos ? 0 : start + 1, at + 4 - (start == std::string::npos ? 0 : start + 1));
    }
    return path;
}

// The lines of the records of both projects as a state holds them, by the
// file's path in the tree.
std::map<std::string, RecordedFile> RecordedIn(const Tree& state) {
    CrashModelFileSystem files(kRoot, state);
    ScopedFileSystem scope(files);
    std::map<std::string, RecordedFile> lines;
    for (const std::string project : {"p\\Demo.vbp", "q\\Lager.vbp"}) {
        const std::string folder = kRoot + project.substr(0, project.find('\\') + 1);
        const RunRecord record = RunRecord::Load(RunRecord::PathFor(kRoot + project, folder), folder);
        // Later lines are later runs of the same file.
        for (const auto& line : record.files())
            if (line.active()) lines[Collapsed(line.path.substr(kRoot.size()))] = line;
    }
    return lines;
}

// Every line of both projects' records that says what a run made of its
// file, with the file's path in the tree.
std::vector<std::pair<std::string, RecordedFile>> ConvertedLinesIn(const Tree& state) {
    CrashModelFileSystem files(kRoot, state);
    ScopedFileSystem scope(files);
    std::vector<std::pair<std::string, RecordedFile>> lines;
    for (const std::string project : {"p\\Demo.vbp", "q\\Lager.vbp"}) {
        const std::string folder = kRoot + project.substr(0, project.find('\\') + 1);
        const RunRecord record = RunRecord::Load(RunRecord::PathFor(kRoot + project, folder), folder);
        for (const auto& line : record.files())
            if (line.state == RecordedFile::State::Converted)
                lines.emplace_back(Collapsed(line.path.substr(kRoot.size())), line);
    }
    return lines;
}

// The records (each project's, wherever it lies) as a tree holds them.
Tree RecordsIn(const Tree& tree) {
    Tree records;
    for (const auto& [path, data] : tree)
        if (IsRecord(path)) records[path] = data;
    return records;
}

struct Scenario {
    std::string name;
    std::vector<Command> before;  // run uncut first
    Command command;              // the one whose crash states are checked
    bool restorable;              // copies are made: a restore gives the originals
    Tree extra = {};              // files present from the start besides the projects
};

struct Outcome {
    std::uint64_t states = 0;  // distinct crash states checked
    std::vector<std::string> failures;
};

// For checks that a missing flush is noticed: which flushes the model takes
// and drops.
struct DroppedFlushes {
    bool fileData = false;
    bool folders = false;
    std::set<std::string> ofFolders = {};  // below the root, ending with a backslash
};

// With `untilAFailure` the states are checked only until one fails.
Outcome CheckCrashStates(const Scenario& scenario, const DroppedFlushes& dropped = {}, bool untilAFailure = false) {
    Outcome outcome;
    Tree originals = Originals();
    originals.insert(scenario.extra.begin(), scenario.extra.end());
    Tree start = originals;
    for (const auto& step : scenario.before) start = RunOn(start, step);
    bool uncutOk = false;
    const Tree uncut = RunOn(start, scenario.command, &uncutOk);
    if (!uncutOk) {
        outcome.failures.push_back("the uncut command failed");
        return outcome;
    }
    const Command restore = Both(Restore("p\\Demo.vbp", kEntriesOfP), Restore("q\\Lager.vbp", kEntriesOfQ));
    Tree restoredOriginals;
    for (const auto& [path, data] : originals)
        if (!InBackupFolder(path)) restoredOriginals[path] = data;

    // Gathered while the command runs and checked after it, when its
    // project lock is free again.
    std::set<Tree> states;
    auto fail = [&](const std::string& what) {
        if (outcome.failures.size() < 5) outcome.failures.push_back(what);
    };
    // The records the command leaves, where it changes them: a state that
    // holds all of them has lived past the command's last word.
    const Tree startRecords = RecordsIn(start);
    const Tree finalRecords = RecordsIn(uncut);
    const bool recordsChange = finalRecords != startRecords;
    // A finished command lasts: what an uncut one leaves, and each line its
    // records call converted names a file with the hash they give.
    auto checkFinished = [&](const Tree& state, const std::string& when) {
        if (state != uncut)
            fail(when + ", a power cut may leave a state other than the uncut command's:" + Describe(state) +
                 "\ninstead of:" + Describe(uncut));
        try {
            for (const auto& [path, line] : ConvertedLinesIn(state)) {
                const auto file = state.find(path);
                if (line.convertedHash.empty()) continue;
                if (file == state.end())
                    fail(when + ", " + path + " is recorded as converted and is gone");
                else if (Sha256Hex(file->second) != line.convertedHash)
                    fail(when + ", " + path + " does not have the hash its record gives it as converted");
            }
        } catch (const RunError& error) {
            fail(when + ", a record cannot be read (" + error.description() + ")");
        }
    };
    auto check = [&](const Tree& state) {
        ++outcome.states;
        if (recordsChange && RecordsIn(state) == finalRecords)
            checkFinished(state, "with the final records on the disk");
        for (const auto& [path, old] : start) {
            if (IsHidden(path) || IsBackupCopy(path) || path.ends_with('\\')) continue;
            const auto now = state.find(path);
            if (now == state.end()) {
                fail(path + " is gone");
            } else if (now->second != old && now->second != uncut.at(path)) {
                fail(path + " is neither its old nor its whole new content");
            }
        }
        // What a restore follows: every file the runs changed has its line,
        // and a line that says what the run made of it names what is there.
        std::map<std::string, RecordedFile> recorded;
        try {
            recorded = RecordedIn(state);
        } catch (const RunError& error) {
            fail("a record cannot be read (" + error.description() + "), in:" + Describe(state));
        }
        for (const auto& [path, old] : originals) {
            if (IsHidden(path) || InBackupFolder(path) || path.ends_with('\\')) continue;
            const auto now = state.find(path);
            if (now == state.end() || now->second == old) continue;
            const auto line = recorded.find(path);
            if (line == recorded.end())
                fail(path + " changed, and no record names it, in:" + Describe(state));
            else if (line->second.state == RecordedFile::State::Converted && !line->second.convertedHash.empty() &&
                     Sha256Hex(now->second) != line->second.convertedHash)
                fail(path + " is not what its record says the run made of it");
        }
        for (const auto& [path, data] : state) {
            if (IsBackupCopy(path) && !IsHidden(path) && originals.contains(OriginalOf(path)) &&
                data != originals.at(OriginalOf(path)))
                fail(path + " is not the whole original");
        }
        bool againOk = false;
        const Tree again = RunOn(state, scenario.command, &againOk);
        if (!againOk) fail("running it again did not end as it should, from:" + Describe(state));
        if (!SameOutcome(again, uncut))
            fail("running it again did not give what an uncut run gives:" + Describe(again) +
                 "\nfrom:" + Describe(state));
        if (scenario.restorable) {
            Tree restored;
            for (const auto& [path, data] : Visible(RunOn(state, restore)))
                if (!InBackupFolder(path)) restored[path] = data;
            if (restored != restoredOriginals) fail("a restore did not give the originals");
        }
    };

    CrashModelFileSystem files(kRoot, start);
    files.ignoreFileFlushes = dropped.fileData;
    files.ignoreFolderFlushes = dropped.folders;
    for (const auto& folder : dropped.ofFolders) files.ignoredFolderFlushes.insert(kRoot + folder);
    files.onChange([&] { files.forEachCrashState([&](const Tree& state) { states.insert(state); }); });
    bool ended = false;
    {
        ScopedFileSystem scope(files);
        states.insert(start);
        ended = scenario.command();
    }
    // Every state a power cut may leave once the command has said it is done.
    std::set<Tree> finished;
    if (ended) files.forEachCrashState([&](const Tree& state) { finished.insert(state); });
    const auto goOn = [&] { return !untilAFailure || outcome.failures.empty(); };
    for (const Tree& state : finished)
        if (goOn()) checkFinished(state, "after the command ended");
    for (const Tree& state : states)
        if (goOn()) check(state);
    return outcome;
}

std::vector<Scenario> Scenarios() {
    const Command all = Run("p\\Demo.vbp", kEntriesOfP, {}, true);
    Tree earlierBackup = {{"p\\_Backup\\", ""}, {"p\\_Backup\\Demo.vbp", Originals().at("p\\Demo.vbp")}};
    return {
        {"a run with backups", {}, all, true},
        {"a run without backups", {}, Run("p\\Demo.vbp", kEntriesOfP, {}, false), false},
        {"a subset", {}, Run("p\\Demo.vbp", kEntriesOfP, {"a.frm", "..\\shared.bas"}, true), true},
        {"the rest after a subset",
         {Run("p\\Demo.vbp", kEntriesOfP, {"a.frm", "..\\shared.bas"}, true)},
         Run("p\\Demo.vbp", kEntriesOfP, {"Sub\\b.bas", "clean.cls"}, true),
         true},
        {"a run with an earlier _Backup", {}, all, true, earlierBackup},
        {"a restore", {all}, Restore("p\\Demo.vbp", kEntriesOfP), true},
        {"a group of two projects sharing a member", {}, Both(all, Run("q\\Lager.vbp", kEntriesOfQ, {}, true)), true},
    };
}

TEST(CrashStates, EveryStateAPowerCutMayLeaveIsSafeAndRecoverable) {
    std::uint64_t total = 0;
    for (const auto& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.name);
        const Outcome outcome = CheckCrashStates(scenario);
        EXPECT_EQ(outcome.failures, std::vector<std::string>{});
        EXPECT_GT(outcome.states, 10u);
        std::cout << "[ crash    ] " << scenario.name << ": " << outcome.states << " crash states\n";
        total += outcome.states;
    }
    RecordProperty("crash_states", std::to_string(total));
    std::cout << "[ crash    ] " << total << " crash states checked\n";
}

// The check notices a missing flush: without the flush of the files' data, or
// without the flush of the folders, some state loses a file or its original;
// without the flush of a member's folder at the end (where nothing else
// flushes it), a state after the run ended holds the old member, which its
// record calls converted.
TEST(CrashStates, AMissingFlushIsNoticed) {
    const Scenario scenario = Scenarios().front();
    struct Case {
        const char* what;
        DroppedFlushes dropped;
    };
    const Case cases[] = {
        {"file data", {true, false}},
        {"folders", {false, true}},
        {"the folder of a member in a sub-folder", {false, false, {"p\\Sub\\"}}},
        {"the folder of a member one folder up", {false, false, {""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(CheckCrashStates(scenario, c.dropped, true).failures, std::vector<std::string>{});
    }
}

// Run, the user edits a converted member (new code with an old name), and a
// second run converts it again with "Ja" to overwriting backups, power lost at
// any moment of the second run: the copy of the first original stays as it
// is, the member is its edited or its whole new content, and once it is new,
// the copy of the edited file lies beside the first original (the second
// run's own), as the record names it when it names the run's line.
TEST(CrashStates, ARunAfterAnEditKeepsTheFirstOriginalAndTheEditedFile) {
    const Command all = tulvex::Run("p\\Demo.vbp", kEntriesOfP, {}, true);
    Tree start = RunOn(Originals(), all);
    const std::string edited = start.at("p\\a.frm") + "Sub Later(): Tulvex.Version: End Sub\r\n";
    start["p\\a.frm"] = edited;
    const Tree uncut = RunOn(start, all);
    const std::string ownCopy = "p\\_Backup\\.~tvx-vorher-1-a.frm";
    ASSERT_EQ(uncut.at(ownCopy), edited);
    ASSERT_NE(uncut.at("p\\a.frm"), edited);

    std::set<Tree> states;
    CrashModelFileSystem files(kRoot, start);
    files.onChange([&] { files.forEachCrashState([&](const Tree& state) { states.insert(state); }); });
    {
        ScopedFileSystem scope(files);
        all();
    }
    ASSERT_GT(states.size(), 10u);
    for (const Tree& state : states) {
        ASSERT_TRUE(state.contains("p\\_Backup\\a.frm")) << Describe(state);
        EXPECT_EQ(state.at("p\\_Backup\\a.frm"), Originals().at("p\\a.frm")) << Describe(state);
        const std::string& member = state.at("p\\a.frm");
        EXPECT_TRUE(member == edited || member == uncut.at("p\\a.frm")) << Describe(state);
        if (member != edited) {
            const auto kept = state.find(ownCopy);
            EXPECT_TRUE(kept != state.end() && kept->second == edited) << Describe(state);
        }
        // The record's newest line for the member names a copy that holds
        // what that line calls the member's content before the run.
        const std::map<std::string, RecordedFile> recorded = RecordedIn(state);
        const auto line = recorded.find("p\\a.frm");
        ASSERT_NE(line, recorded.end());
        if (line->second.state != RecordedFile::State::Converted) continue;
        const auto copy = state.find(line->second.copy.substr(kRoot.size()));
        ASSERT_NE(copy, state.end()) << line->second.copy;
        EXPECT_EQ(Sha256Hex(copy->second), line->second.originalHash);
    }
}

}  // namespace
}  // namespace tulvex

/*
 * Checks how a project file's text moves from the old library's reference line to the new one. The
 * first tests work on strings: UpdatedProjectText makes the new text, or no value when there is no
 * work, and WithoutOldReferences takes the old lines out of a text that holds both. The later ones
 * let UpdateProjectReference write the result in a temporary folder, with its file operations
 * recorded or made to fail. Faults are armed through free functions, so a test that arms one has
 * to disarm it again.
 */
#include "project/project_reference.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "platform/run_lock.h"
#include "support/recording_file_system.h"
#include "support/reference_line.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

const std::string& kNew = test::kNewReferenceLine;
// The "#" behind the library's name is what marks a line as an old one: the cases below leave
// "Object=tulvex.dll; x" alone. The first ten characters are "Reference=", which one case cuts off
// with substr(10).
const std::string kOld =
    "Reference=*\\G{11111111-2222-3333-4444-555555555555}#1.0#0#C:\\WINDOWS\\system32\\tulvex.dll#Tulvex 1.0";
const std::string kBom = "\xEF\xBB\xBF";
const std::string kStdole =
    "Reference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#C:\\Windows\\SysWOW64\\stdole2.tlb#OLE Automation";

// Three outcomes are told apart. Without a reference, or with tulvex2.dll named anywhere, there is
// no value. With references but no old line the text keeps its own line ends. Once an old line is
// treated, the text is split at CR LF, LF or CR and each piece is written with CR LF, also the
// empty piece behind a final line end, so a text ending in one CR LF then ends in two.
TEST(UpdatedProjectText, FollowsTheRules) {
    const std::string head = "Type=Exe\r\n" + kStdole + "\r\n";
    const std::string tail = "Form=Form1.frm\r\nName=\"P\"\r\n";
    const struct {
        const char* what;
        std::string text;
        bool allTicked;
        // No value means that the file is left alone. A text equal to the input is something else:
        // it is still written back, as a test on disk shows further down.
        std::optional<std::string> expected;
    } cases[] = {
        {"all ticked: the new line in the old one's place", head + kOld + "\r\n" + tail, true,
         head + kNew + "\r\n" + tail + "\r\n"},
        {"some ticked: the new line directly above the old one", head + kOld + "\r\n" + tail, false,
         head + kNew + "\r\n" + kOld + "\r\n" + tail + "\r\n"},
        {"every matching line is treated", kOld + "\r\nX\r\n" + kOld, true, kNew + "\r\nX\r\n" + kNew + "\r\n"},
        {"every matching line is treated, some ticked", kOld + "\r\n" + kOld, false,
         kNew + "\r\n" + kOld + "\r\n" + kNew + "\r\n" + kOld + "\r\n"},
        {"old library in capitals", "REFERENCE=*\\G{X}#1.0#0#C:\\TULVEX.DLL#T\r\n", true, kNew + "\r\n\r\n"},
        {"version 2 named already", head + kOld + "\r\n" + "Reference=x#TULVEX2.DLL#y\r\n", true, std::nullopt},
        {"version 2 named anywhere", "Reference=" + kOld.substr(10) + "\r\n' tulvex2.dll\r\n", false, std::nullopt},
        {"no reference", "Type=Exe\r\nObject=tulvex.dll#\r\nForm=Form1.frm\r\n", true, std::nullopt},
        {"reference in lower case is enough", "reference=x\\tulvex.dll#1\r\n", true, kNew + "\r\n\r\n"},
        {"empty text", "", true, std::nullopt},
        {"references without the old library: written back as it was", head + tail, true, head + tail},
        {"references without the old library, no line end at the end", head + "Form=F.frm", true, head + "Form=F.frm"},
        {"old library not followed by the separator", head + "Object=tulvex.dll; x\r\n" + tail, true,
         head + "Object=tulvex.dll; x\r\n" + tail},
        {"old library not followed by the separator, no line end at the end", head + "Object=tulvex.dll", false,
         head + "Object=tulvex.dll\r\n"},
        {"old library not followed by the separator, LF line ends", "Reference=x\nObject=tulvex.dll\n", true,
         "Reference=x\nObject=tulvex.dll\n"},
        {"old library not followed by the separator, CR line ends", "Reference=x\rObject=tulvex.dll\r", true,
         "Reference=x\rObject=tulvex.dll\r"},
        {"byte order mark, the old line first", kBom + kOld + "\r\n" + tail, true,
         kBom + kNew + "\r\n" + tail + "\r\n"},
        {"byte order mark, the old line first, some ticked", kBom + kOld + "\r\n" + tail, false,
         kBom + kNew + "\r\n" + kOld + "\r\n" + tail + "\r\n"},
        {"byte order mark before other lines", kBom + head + kOld + "\r\n" + tail, true,
         kBom + head + kNew + "\r\n" + tail + "\r\n"},
        {"byte order mark, no old line", kBom + head + tail, true, kBom + head + tail},
        {"byte order mark, old library without the separator", kBom + head + "X=tulvex.dll", true,
         kBom + head + "X=tulvex.dll\r\n"},
        {"byte order mark, version 2 named already", kBom + kNew + "\r\n", true, std::nullopt},
        {"no line end at the end", kStdole + "\r\n" + kOld, true, kStdole + "\r\n" + kNew + "\r\n"},
        {"LF line ends", "Type=Exe\n" + kOld + "\nForm=F.frm\n", true,
         "Type=Exe\r\n" + kNew + "\r\nForm=F.frm\r\n\r\n"},
        {"CR line ends, every member ticked", "Type=Exe\r" + kOld + "\rForm=F.frm\r", true,
         "Type=Exe\r\n" + kNew + "\r\nForm=F.frm\r\n\r\n"},
        {"mixed line ends keep their empty lines", "A\n\r\n" + kOld + "\r\rB", false,
         "A\r\n\r\n" + kNew + "\r\n" + kOld + "\r\n\r\nB\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UpdatedProjectText(c.text, c.allTicked), c.expected);
    }
}

// The new line names tulvex2.dll, and that name ends the second call whatever is ticked. So an old
// line kept by the first update stays here even when all members are ticked later.
TEST(UpdatedProjectText, ASecondRunChangesNothing) {
    const std::string project = "Type=Exe\r\n" + kStdole + "\r\n" + kOld + "\r\nForm=Form1.frm\r\n";
    for (const bool allTicked : {true, false}) {
        SCOPED_TRACE(allTicked);
        const auto once = UpdatedProjectText(project, allTicked);
        ASSERT_TRUE(once.has_value());
        EXPECT_EQ(UpdatedProjectText(*once, true), std::nullopt);
        EXPECT_EQ(UpdatedProjectText(*once, false), std::nullopt);
    }
}

// The form with both references, its old lines taken out, is what the update
// with every member ticked makes of the same original, whatever the original's
// line ends, byte order mark or number and place of old lines.
TEST(WithoutOldReferences, GivesTheFormOfEveryMemberTicked) {
    // Each original holds an old line and no tulvex2.dll, so both updates give a text. The second
    // one becomes new, old, Form=Form1.frm with some ticked, each line ended by CR LF; without the
    // old line that equals the text for all ticked.
    const std::string cases[] = {
        "Type=Exe\r\n" + kStdole + "\r\n" + kOld + "\r\nForm=Form1.frm\r\n",
        kOld + "\r\nForm=Form1.frm",                                  // old line first, no final line end
        kBom + kOld + "\nForm=Form1.frm\n" + kOld + "\n",             // BOM, LF, the old line twice
        "Type=Exe\rForm=Form1.frm\r" + kOld + "\r",                   // lone CR
        "Type=Exe\r\nObject=C:\\tulvex.dll\r\n" + kOld + "\r\n\r\n",  // the name without the separator stays
    };
    for (const auto& original : cases) {
        SCOPED_TRACE(original);
        const auto both = UpdatedProjectText(original, false);
        const auto allNew = UpdatedProjectText(original, true);
        ASSERT_TRUE(both && allNew);
        // Equal texts would mean that no old line was found, and the last comparison would prove
        // nothing.
        ASSERT_NE(*both, *allNew);
        EXPECT_EQ(WithoutOldReferences(*both), *allNew);
    }
}

// Updating the file again and again: after the first update the size stays.
TEST(UpdateProjectReference, RepeatedUpdatesLeaveTheFileAsTheFirstLeftIt) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"old library not followed by the separator", "Type=Exe\r\n" + kStdole + "\r\nObject=tulvex.dll; x\r\n"},
        {"the same without a final line end", "Type=Exe\r\n" + kStdole + "\r\nObject=tulvex.dll; x"},
        {"an old reference", "Type=Exe\r\n" + kOld + "\r\nForm=F.frm\r\n"},
        {"an old reference after a byte order mark", kBom + kOld + "\r\nForm=F.frm\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        dir.write("P.vbp", c.text);
        std::string first;
        // Run 2 has only some members ticked, runs 1 and 3 have all, so a change of the ticks
        // between runs must not alter the file either.
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE(run);
            const std::string before = dir.read("P.vbp");
            const bool changed =
                UpdateProjectReference(dir.internal("P.vbp"), ReadWholeFile(dir.internal("P.vbp")), run != 2);
            // True exactly when the content changed: only ever the first time.
            EXPECT_EQ(changed, dir.read("P.vbp") != before);
            if (run == 1) first = dir.read("P.vbp");
            EXPECT_EQ(dir.read("P.vbp"), first);
        }
        EXPECT_TRUE(first.starts_with(c.text.substr(0, 3) == kBom ? kBom : "Type=Exe\r\n")) << first;
    }
}

TEST(UpdateProjectReference, ReplacesTheFileInOneStep) {
    TempFolder dir;
    const std::string project = "Type=Exe\r\n" + kOld + "\r\n";
    [[maybe_unused]] const auto file = dir.write("P.vbp", project);
#ifndef _WIN32
    // A newly made file takes the project's place and would bring its own permissions; the mode
    // fixed here shows whether the old file's are carried over.
    fs::permissions(file, fs::perms(0644));
#endif
    test::RecordingFileSystem files;
    UpdateProjectReference(dir.internal("P.vbp"), project, true);
    EXPECT_EQ(dir.read("P.vbp"), "Type=Exe\r\n" + kNew + "\r\n\r\n");
#ifndef _WIN32
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0644));
#endif
    EXPECT_FALSE(files.saw("removeFile:" + dir.internal("P.vbp")));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
    // The new text went to a file of its own, which took the project's place by
    // one rename; the project itself was never opened for writing.
    const std::string temporary = dir.internal(std::string(kTemporaryPrefix) + RunToken() + "-P.vbp");
    // The temporary file lies in the project's own folder, since a rename replaces a file in one
    // step only within one file system.
    EXPECT_TRUE(files.saw("createNew:" + temporary));
    EXPECT_TRUE(files.saw("replaceFile:" + temporary + " -> " + dir.internal("P.vbp")));
    EXPECT_FALSE(files.saw("openWrite:" + dir.internal("P.vbp")));
}

// The new line is there already, so there is no text to write. The old text comes in as an
// argument, so not even a read is recorded.
TEST(UpdateProjectReference, LeavesAFileWithoutWorkUntouched) {
    TempFolder dir;
    const std::string project = "Type=Exe\r\n" + kNew + "\r\n" + kOld + "\r\n";
    dir.write("P.vbp", project);
    test::RecordingFileSystem files;
    UpdateProjectReference(dir.internal("P.vbp"), project, true);
    EXPECT_EQ(dir.read("P.vbp"), project);
    EXPECT_TRUE(files.operations().empty());
}

// The text made equals the one given, LF ends included, and still goes through the temporary file:
// only a missing value spares the file.
TEST(UpdateProjectReference, RewritesAFileWithReferencesButNoOldLibrary) {
    TempFolder dir;
    const std::string project = "Type=Exe\n" + kStdole + "\n";
    dir.write("P.vbp", project);
    test::RecordingFileSystem files;
    UpdateProjectReference(dir.internal("P.vbp"), project, true);
    EXPECT_EQ(dir.read("P.vbp"), project);
    const std::string temporary = dir.internal(std::string(kTemporaryPrefix) + RunToken() + "-P.vbp");
    EXPECT_TRUE(files.saw("createNew:" + temporary));
    EXPECT_TRUE(files.saw("replaceFile:" + temporary + " -> " + dir.internal("P.vbp")));
}

// Disarms on each way out of the test, also when an ASSERT returns early or an unexpected
// exception passes, so that the fault cannot reach a later test.
struct DisarmAfter {
    ~DisarmAfter() { fault::Disarm(); }
};

// A first update without a fault counts its file operations; then the update is repeated once per
// operation with that one failing. With 5 operations there are 5 rounds. After each round the
// project must hold its old text and be alone in the folder.
TEST(UpdateProjectReference, AFailureLeavesTheOldFileWholeAndPassesOn) {
    TempFolder dir;
    const std::string project = "Type=Exe\r\n" + kOld + "\r\nForm=Form1.frm\r\n";
    dir.write("P.vbp", project);
    DisarmAfter guard;
    fault::ResetCount();
    UpdateProjectReference(dir.internal("P.vbp"), project, true);
    const auto operations = fault::OperationCount();
    ASSERT_GT(operations, 2u);
    for (std::uint64_t n = 1; n <= operations; ++n) {
        SCOPED_TRACE(n);
        // Puts the old text back, because the counting update has changed the file.
        dir.write("P.vbp", project);
        fault::Arm(n, err::DiskFull, false);
        try {
            UpdateProjectReference(dir.internal("P.vbp"), project, true);
            ADD_FAILURE() << "no error";
        } catch (const RunError& e) {
            EXPECT_EQ(e.number(), err::DiskFull);
        }
        fault::Disarm();
        EXPECT_EQ(dir.read("P.vbp"), project);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1) << "temporary file left";
    }

    // On POSIX a rename over a read-only file succeeds if the folder can be written, so this
    // refusal has to come from looking at the project file itself.
    test::MakeReadOnly(dir.path() / "P.vbp");
    try {
        UpdateProjectReference(dir.internal("P.vbp"), project, true);
        ADD_FAILURE() << "no error";
    } catch (const RunError& e) {
        EXPECT_EQ(e.number(), err::PathFileAccess);
    }
    EXPECT_EQ(dir.read("P.vbp"), project);
}

}  // namespace
}  // namespace tulvex

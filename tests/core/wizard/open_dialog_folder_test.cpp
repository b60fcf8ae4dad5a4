// Where the main window's open-file dialog starts, and what a name typed into
// it names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "wizard/main_window.h"
#include "wizard/open_dialog_folder.h"

namespace tulvex {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// A native path text in UTF-8, as the dialog gives it, and back.
std::string Native(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
fs::path PathOf(const std::string& native) { return fs::path(std::u8string(native.begin(), native.end())); }

class CurrentFolder {
public:
    explicit CurrentFolder(const fs::path& folder) : m_previous(fs::current_path()) { fs::current_path(folder); }
    ~CurrentFolder() { fs::current_path(m_previous); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    fs::path m_previous;
};

class SilentView : public MainWindowView {
public:
    void setBusy(bool) override {}
    void entriesReplaced() override {}
    void tickChanged(int) override {}
    void allTicked() override {}
    void showMessage(const MessageBoxRequest& request) override { messages.push_back(request.text); }
    int chooseGroupProject(const GroupChoice&) override { return -1; }

    std::vector<std::string> messages;
};

// Three folders, each with a project of its own name: where the program was
// started, a project's, and one the user went to in the dialog.
class OpenDialogFolderTest : public ::testing::Test {
protected:
    OpenDialogFolderTest() {
        for (const char* name : {"Gestartet", "Projekt", "Anderswo"}) {
            m_root.write(std::string(name) + "/P.vbp", std::string("Form=") + name + ".frm\r\n");
        }
    }

    fs::path folder(const std::string& name) const { return m_root.path() / name; }
    std::string entries() const {
        std::string shown;
        for (int i = 0; i < m_state.entryCount(); ++i) shown += m_state.entryText(i);
        return shown;
    }
    // The dialog closed by "Abbrechen" while it showed `name`.
    void cancelledIn(const std::string& name) {
        m_state.openDialogFolder();
        EXPECT_EQ(m_state.openDialogClosed("", Native(folder(name))), MainWindowState::Choice::Nothing);
    }
    // The dialog answered `answer` while it showed `shown`: the text goes
    // into txtProject, whose change reads the project, as a face does it.
    void answered(const std::string& answer, const std::string& shown) {
        if (m_state.openDialogClosed(answer, shown) == MainWindowState::Choice::WriteText) {
            m_state.projectTextChanged(m_state.chosenText());
        }
    }

    TempFolder m_root;
    SilentView m_view;
    MainWindowState m_state{m_view};
};

TEST_F(OpenDialogFolderTest, StartsInTheProjectsFolderOtherwiseTheLastShownOtherwiseTheCurrentOne) {
    const struct {
        const char* name;
        const char* cancelledIn;  // the dialog was left there; nullptr: not used yet
        const char* projectIn;    // a project was read from there, given as txtProject's text
        const char* removed;      // a folder gone since
        const char* expected;     // nullptr: the current folder
    } cases[] = {
        {"nothing yet", nullptr, nullptr, nullptr, "Gestartet"},
        {"left elsewhere", "Anderswo", nullptr, nullptr, "Anderswo"},
        {"a project read", nullptr, "Projekt", nullptr, "Projekt"},
        {"a project read, the dialog left elsewhere after", "Anderswo", "Projekt", nullptr, "Projekt"},
        {"the project's folder gone", "Anderswo", "Projekt", "Projekt", "Anderswo"},
        {"the folder left gone too", "Anderswo", nullptr, "Anderswo", "Gestartet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        for (const char* name : {"Gestartet", "Projekt", "Anderswo"}) root.write(std::string(name) + "/P.vbp", "");
        const CurrentFolder current(root.path() / "Gestartet");
        SilentView view;
        MainWindowState state(view);
        if (c.projectIn) state.projectTextChanged(Native(root.path() / c.projectIn / "P.vbp"));
        if (c.cancelledIn) {
            state.openDialogFolder();
            state.openDialogClosed("", Native(root.path() / c.cancelledIn));
        }
        if (c.removed) fs::remove_all(root.path() / c.removed);
        const std::string start = state.openDialogFolder();
        EXPECT_TRUE(fs::equivalent(PathOf(start), root.path() / c.expected)) << start;
        EXPECT_TRUE(view.messages.empty());
    }
}

TEST_F(OpenDialogFolderTest, AProjectGivenByARelativePathStartsTheDialogInItsFolder) {
    const CurrentFolder current(m_root.path());
    m_state.projectTextChanged(Native(fs::path("Projekt") / "P.vbp"));
    const std::string start = m_state.openDialogFolder();
    EXPECT_TRUE(PathOf(start).is_absolute()) << start;
    EXPECT_TRUE(fs::equivalent(PathOf(start), folder("Projekt"))) << start;
}

// A bare name or a relative path typed into the dialog names a file in the
// folder the dialog showed, not in the program's current folder, which holds
// a project of the same name.
TEST_F(OpenDialogFolderTest, ANameTypedIntoTheDialogLiesInTheFolderItShowed) {
    const struct {
        const char* name;
        std::string answer;
        std::string shown;  // "" when the face cannot tell
        std::string expectedProject;
        std::string expectedEntries;
    } cases[] = {
        {"a bare name", "P.vbp", Native(folder("Anderswo")), Native(folder("Anderswo") / "P.vbp"), "Anderswo.frm"},
        {"a relative path", Native(fs::path("Projekt") / "P.vbp"), Native(m_root.path()),
         Native(folder("Projekt") / "P.vbp"), "Projekt.frm"},
        {"a full path", Native(folder("Projekt") / "P.vbp"), Native(folder("Anderswo")),
         Native(folder("Projekt") / "P.vbp"), "Projekt.frm"},
        // The face cannot tell: the folder it opened in counts.
        {"a bare name, the folder not told", "P.vbp", "", Native(folder("Projekt") / "P.vbp"), "Projekt.frm"},
    };
    const CurrentFolder current(folder("Gestartet"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_state.projectTextChanged(Native(folder("Projekt") / "P.vbp"));
        m_state.openDialogFolder();
        m_state.projectTextChanged(Native(folder("Gestartet") / "P.vbp"));
        answered(c.answer, c.shown);
        EXPECT_TRUE(fs::equivalent(PathOf(m_state.projectText()), PathOf(c.expectedProject))) << m_state.projectText();
        EXPECT_EQ(entries(), c.expectedEntries);
        EXPECT_TRUE(m_view.messages.empty());
    }
}

TEST_F(OpenDialogFolderTest, ACancelledDialogChangesNothingButWhereTheNextStarts) {
    const CurrentFolder current(folder("Gestartet"));
    answered(Native(folder("Projekt") / "P.vbp"), Native(folder("Projekt")));
    ASSERT_EQ(entries(), "Projekt.frm");
    cancelledIn("Anderswo");
    EXPECT_EQ(entries(), "Projekt.frm");
    const std::string start = m_state.openDialogFolder();
    EXPECT_TRUE(fs::equivalent(PathOf(start), folder("Projekt"))) << start;
}

TEST(ResolveInFolder, LeavesFullPathsAndNothingAsTheyAre) {
    TempFolder dir;
    const std::string full = Native(dir.path() / "P.vbp");
    EXPECT_EQ(ResolveInFolder(full, Native(dir.path() / "Sub")), full);
    EXPECT_EQ(ResolveInFolder("", Native(dir.path())), "");
    EXPECT_EQ(ResolveInFolder("P.vbp", ""), "P.vbp") << "no folder to put it in";
    EXPECT_EQ(ResolveInFolder("P.vbp", Native(dir.path())), full);
}

}  // namespace
}  // namespace tulvex

#include "wizard/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "project/project_group.h"
#include "support/error_of.h"
#include "support/platform_skips.h"
#include "support/temp_folder.h"
#include "support/unreadable_project_cases.h"

namespace tulvex {
namespace {

using test::ErrorOf;
using test::TempFolder;
using Entries = std::vector<std::string>;
using Calls = std::vector<std::string>;

const std::string Placeholder = "(keine Dateien vorhanden)";

// The enabled states of List1, cmdAll and cmdStart.
struct Enabled {
    bool list, all, start;
    bool operator==(const Enabled&) const = default;
};

Enabled EnabledOf(const MainWindowState& state) {
    return {state.listEnabled(), state.cmdAllEnabled(), state.cmdStartEnabled()};
}

std::ostream& operator<<(std::ostream& out, const Enabled& e) {
    return out << "{list " << e.list << ", cmdAll " << e.all << ", cmdStart " << e.start << "}";
}

// Records what the state tells its face, in order; and what a face would
// draw at that moment, read back from the state.
class RecordingView : public MainWindowView {
public:
    void attach(const MainWindowState& state) { m_state = &state; }

    Calls calls;
    std::vector<Entries> entriesShown;
    std::vector<Enabled> enabledShown;
    std::vector<MessageBoxRequest> messages;
    bool busy = false;

    void setBusy(bool on) override {
        EXPECT_NE(on, busy) << "the hourglass is switched twice the same way";
        busy = on;
        calls.push_back(on ? "busy" : "idle");
    }
    void entriesReplaced() override {
        calls.push_back("entries");
        Entries shown;
        for (int i = 0; i < m_state->entryCount(); ++i) {
            shown.push_back(m_state->entryText(i));
            EXPECT_FALSE(m_state->isTicked(i)) << "a new entry is ticked";
        }
        entriesShown.push_back(shown);
        enabledShown.push_back(EnabledOf(*m_state));
    }
    void tickChanged(int index) override {
        calls.push_back("tick " + std::to_string(index) + (m_state->isTicked(index) ? " on" : " off"));
    }
    void allTicked() override { calls.push_back("all ticked " + std::to_string(m_state->tickedCount())); }
    void showMessage(const MessageBoxRequest& request) override {
        calls.push_back("message");
        messages.push_back(request);
    }
    // Answers the group choice with `pick`; -1 is "Abbrechen".
    int pick = -1;
    std::vector<GroupChoice> choices;
    int chooseGroupProject(const GroupChoice& choice) override {
        EXPECT_FALSE(busy) << "the hourglass shows over the choice";
        calls.push_back("choice");
        choices.push_back(choice);
        return pick;
    }

private:
    const MainWindowState* m_state = nullptr;
};

class MainWindowStateTest : public ::testing::Test {
protected:
    MainWindowStateTest() { m_view.attach(m_state); }
    void TearDown() override { fault::Disarm(); }

    std::filesystem::path project(const std::string& name, const std::string& content) {
        return m_folder.write(name, content);
    }
    // The project as the face hands it over: txtProject shows the native path.
    void show(const std::filesystem::path& file) { m_state.projectTextChanged(file.string()); }

    Entries entries() const {
        Entries result;
        for (int i = 0; i < m_state.entryCount(); ++i) result.push_back(m_state.entryText(i));
        return result;
    }
    std::vector<bool> ticks() const {
        std::vector<bool> result;
        for (int i = 0; i < m_state.entryCount(); ++i) result.push_back(m_state.isTicked(i));
        return result;
    }

    TempFolder m_folder;
    RecordingView m_view;
    MainWindowState m_state{m_view};
};

TEST_F(MainWindowStateTest, StartsEmptyWithTheListEnabledAndBothButtonsDisabled) {
    EXPECT_EQ(m_state.projectText(), "");
    EXPECT_EQ(m_state.projectPath(), "");
    EXPECT_EQ(m_state.projectFolder(), "");
    EXPECT_EQ(m_state.entryCount(), 0);
    EXPECT_EQ(m_state.tickedCount(), 0);
    EXPECT_EQ(EnabledOf(m_state), (Enabled{true, false, false}));
    EXPECT_TRUE(m_state.canClose());
    EXPECT_TRUE(m_view.calls.empty());
}

// Each step reads another project into the same window, under the hourglass.
TEST_F(MainWindowStateTest, PlaceholderAndEnabledStatesFollowTheMembers) {
    const struct {
        const char* name;
        std::string content;
        Entries entries;
        Enabled enabled;
    } steps[] = {
        {"empty file", "", {Placeholder}, {false, false, false}},
        {"sorted regardless of case",
         "Type=Exe\r\nForm=Zeta.frm\r\nModule=A; alpha.bas\r\nClass=B; Beta.cls\r\n",
         {"alpha.bas", "Beta.cls", "Zeta.frm"},
         {true, true, true}},
        {"no member lines", "Type=Exe\r\nPropertyPage=P.pag\r\nform=x.frm\r\n", {Placeholder}, {false, false, false}},
        {"empty entry only", "Form=\r\n", {""}, {true, true, true}},
        {"no member lines again", "Startup=\"Main\"\r\n", {Placeholder}, {false, false, false}},
        // Equal texts keep the order of the project file, whatever their case.
        {"duplicates",
         "Form=Same.frm\r\nForm=same.frm\r\nClass=C; Same.frm\r\nForm=a.frm\r\n",
         {"a.frm", "Same.frm", "same.frm", "Same.frm"},
         {true, true, true}},
        {"letters of the code page",
         "Form=\xDC"
         "bersicht.frm\nForm=\xFC"
         "ber.frm\nForm=Zoo.frm\nForm=\x8A"
         "b.frm\n",
         {"Zoo.frm", "Šb.frm", "über.frm", "Übersicht.frm"},
         {true, true, true}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        m_view.calls.clear();
        m_view.entriesShown.clear();
        m_view.enabledShown.clear();
        const auto file = project(std::string(s.name) + ".vbp", s.content);
        show(file);

        EXPECT_EQ(entries(), s.entries);
        EXPECT_EQ(EnabledOf(m_state), s.enabled);
        EXPECT_EQ(m_state.tickedCount(), 0);
        EXPECT_EQ(ticks(), std::vector<bool>(s.entries.size(), false));
        EXPECT_EQ(m_state.projectText(), file.string());
        EXPECT_EQ(m_state.projectPath(), m_folder.internal(std::string(s.name) + ".vbp"));
        EXPECT_EQ(m_state.projectFolder(), m_folder.internal());
        // The face is told once, while the hourglass shows, and sees the end state.
        EXPECT_EQ(m_view.calls, Calls({"busy", "entries", "idle"}));
        EXPECT_EQ(m_view.entriesShown, std::vector<Entries>{s.entries});
        EXPECT_EQ(m_view.enabledShown, std::vector<Enabled>{s.enabled});
    }
    EXPECT_TRUE(m_view.messages.empty());
}

TEST_F(MainWindowStateTest, TickAllTicksEveryEntryUnderTheHourglass) {
    show(project("Demo.vbp", "Form=a.frm\r\nForm=b.frm\r\nForm=c.frm\r\nForm=d.frm\r\n"));
    m_state.setTicked(1, true);
    m_state.setTicked(3, true);
    m_view.calls.clear();

    m_state.tickAll();
    EXPECT_EQ(ticks(), std::vector<bool>(4, true));
    EXPECT_EQ(m_state.tickedCount(), 4);
    EXPECT_EQ(m_view.calls, Calls({"busy", "all ticked 4", "idle"}));

    // Ticking all again keeps every tick.
    m_state.tickAll();
    EXPECT_EQ(m_state.tickedCount(), 4);
    EXPECT_EQ(ticks(), std::vector<bool>(4, true));
}

TEST_F(MainWindowStateTest, SetTickedCountsAndTellsOnlyChanges) {
    show(project("Demo.vbp", "Form=b.frm\r\nForm=a.frm\r\nForm=c.frm\r\n"));
    m_view.calls.clear();
    const struct {
        int index;
        bool ticked;
        int count;
        Calls told;
    } steps[] = {
        {1, true, 1, {"tick 1 on"}},   {1, true, 1, {}},
        {0, true, 2, {"tick 0 on"}},   {2, false, 2, {}},
        {1, false, 1, {"tick 1 off"}}, {0, false, 0, {"tick 0 off"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.index) + (s.ticked ? " on" : " off"));
        m_view.calls.clear();
        m_state.setTicked(s.index, s.ticked);
        EXPECT_EQ(m_state.isTicked(s.index), s.ticked);
        EXPECT_EQ(m_state.tickedCount(), s.count);
        EXPECT_EQ(m_view.calls, s.told);
    }
    EXPECT_EQ(m_state.entryText(1), "b.frm");
}

TEST_F(MainWindowStateTest, ReadingAProjectClearsTheTicks) {
    const auto first = project("First.vbp", "Form=X.frm\r\nForm=Y.frm\r\n");
    const auto second = project("Second.vbp", "Form=X.frm\r\nForm=Y.frm\r\n");
    show(first);
    m_state.tickAll();

    // Another project with members of the same names.
    show(second);
    EXPECT_EQ(entries(), Entries({"X.frm", "Y.frm"}));
    EXPECT_EQ(ticks(), std::vector<bool>(2, false));
    EXPECT_EQ(m_state.tickedCount(), 0);

    // The same project chosen again is read again, as it is on disk now.
    m_state.setTicked(0, true);
    m_folder.write("Second.vbp", "Form=X.frm\r\nForm=Y.frm\r\nForm=W.frm\r\n");
    m_view.calls.clear();
    EXPECT_EQ(m_state.projectChosen(second.string()), MainWindowState::Choice::Nothing);
    EXPECT_EQ(m_view.calls, Calls({"busy", "entries", "idle"}));
    EXPECT_EQ(entries(), Entries({"W.frm", "X.frm", "Y.frm"}));
    EXPECT_EQ(ticks(), std::vector<bool>(3, false));
    EXPECT_EQ(m_state.tickedCount(), 0);
}

// Another project or a cancelled dialog changes nothing by itself: the face
// writes a new path into txtProject, whose change reads the project.
TEST_F(MainWindowStateTest, ChoosingLeavesTheProjectUntilTheTextChanges) {
    const auto shown = project("Shown.vbp", "Form=a.frm\r\nForm=b.frm\r\n");
    const auto other = project("Other.vbp", "Form=c.frm\r\n");
    show(shown);
    m_state.setTicked(1, true);
    m_view.calls.clear();

    const struct {
        const char* name;
        std::string chosen;
        MainWindowState::Choice choice;
    } cases[] = {
        {"cancelled", "", MainWindowState::Choice::Nothing},
        {"another project", other.string(), MainWindowState::Choice::WriteText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_state.projectChosen(c.chosen), c.choice);
        EXPECT_TRUE(m_view.calls.empty());
        EXPECT_EQ(m_state.projectText(), shown.string());
        EXPECT_EQ(m_state.projectFolder(), m_folder.internal());
        EXPECT_EQ(entries(), Entries({"a.frm", "b.frm"}));
        EXPECT_EQ(ticks(), std::vector<bool>({false, true}));
    }
}

// A backslash inside a chosen name is part of that name on POSIX; the window
// says it cannot take such a path and keeps the project it shows.
TEST_F(MainWindowStateTest, APathWithABackslashInANameIsRefused) {
    TULVEX_POSIX_ONLY();
    show(project("Demo.vbp", "Form=shown.frm\r\n"));
    project("a/b/Demo.vbp", "Form=decoy.frm\r\n");
    const auto chosen = project("a\\b/Demo.vbp", "Form=chosen.frm\r\n");
    m_view.calls.clear();

    EXPECT_EQ(m_state.projectChosen(chosen.string()), MainWindowState::Choice::Nothing);
    EXPECT_EQ(m_view.calls, Calls({"message"}));
    ASSERT_EQ(m_view.messages.size(), 1u);
    EXPECT_EQ(m_view.messages[0].text,
              "Der Pfad der Projektdatei enthält \"\\\" in einem Datei- oder "
              "Ordnernamen; das wird nicht unterstützt:\r\n" +
                  chosen.string());
    EXPECT_EQ(m_view.messages[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(m_state.projectPath(), m_folder.internal("Demo.vbp"));
    EXPECT_EQ(entries(), Entries({"shown.frm"}));
}

// The project is named and shown without members; the error comes once the
// hourglass is gone, and a run cannot start on the list of the project before.
TEST_F(MainWindowStateTest, ProjectThatCannotBeReadIsReportedAndShownEmpty) {
    for (const auto& c : test::kUnreadableProjectCases) {
        SCOPED_TRACE(c.name);
        show(project("Good.vbp", "Form=a.frm\r\nForm=b.frm\r\n"));
        m_state.setTicked(0, true);
        m_view.calls.clear();
        m_view.messages.clear();

        const auto bad = project(std::string("Bad ") + c.name + ".vbp", "Form=c.frm\r\n");
        if (c.failAtOperation == 0) {
            std::filesystem::remove(bad);
        } else {
            fault::Arm(static_cast<std::uint64_t>(c.failAtOperation), c.error, true);
        }
        show(bad);
        fault::Disarm();

        EXPECT_EQ(m_view.calls, Calls({"busy", "entries", "idle", "message"}));
        ASSERT_EQ(m_view.messages.size(), 1u);
        EXPECT_EQ(m_view.messages[0].text, c.text);
        EXPECT_EQ(m_view.messages[0].title, std::nullopt);
        EXPECT_EQ(m_view.messages[0].buttons, MsgButtons::Ok);
        EXPECT_EQ(m_view.messages[0].icon, MsgIcon::None);

        EXPECT_EQ(m_state.projectPath(), InternalPath(bad.string()));
        EXPECT_EQ(m_state.projectFolder(), m_folder.internal());
        EXPECT_EQ(entries(), Entries({Placeholder}));
        EXPECT_EQ(m_state.tickedCount(), 0);
        EXPECT_EQ(EnabledOf(m_state), (Enabled{false, false, false}));
    }
    // A readable project afterwards is read as usual.
    show(project("Good.vbp", "Form=a.frm\r\n"));
    EXPECT_EQ(entries(), Entries({"a.frm"}));
    EXPECT_EQ(EnabledOf(m_state), (Enabled{true, true, true}));
}

// A project group offers its projects; the one picked is the project chosen,
// and the face writes its path (as it is on disk) into txtProject.
TEST_F(MainWindowStateTest, AGroupOffersItsProjectsAndThePickedOneIsChosen) {
    const auto shown = project("Shown.vbp", "Form=a.frm\r\n");
    project("Shop/Kasse.vbp", "Form=k.frm\r\n");
    project("Lager/Lager.vbp", "Form=l.frm\r\n");
    const auto group = project("Shop/Shop.vbg",
                               "VBGROUP 5.0\r\nProject=Kasse.vbp\r\nProject=Weg.vbp\r\n"
                               "StartupProject=..\\lager\\LAGER.vbp\r\n");
    show(shown);
    m_view.calls.clear();

    m_view.pick = 2;
    ASSERT_EQ(m_state.projectChosen(group.string()), MainWindowState::Choice::WriteText)
        << (m_view.choices.empty() ? std::string("no choice") : m_view.choices[0].items[2]);
    EXPECT_EQ(m_view.calls, Calls({"busy", "idle", "choice"}));
    ASSERT_EQ(m_view.choices.size(), 1u);
    const GroupChoice& choice = m_view.choices[0];
    EXPECT_EQ(choice.prompt, "Die Projektgruppe \"Shop.vbg\" enthält diese Projekte. Welches soll geladen werden?");
    EXPECT_EQ(choice.items, Entries({"Kasse.vbp", "Weg.vbp (nicht gefunden)", "..\\lager\\LAGER.vbp (Startprojekt)"}));
    EXPECT_EQ(choice.initial, 2);
    // Found ignoring letter case; ".." stays as written, as everywhere. On
    // Windows the system itself ignores the case, and the spelling stays too.
#ifdef _WIN32
    EXPECT_EQ(m_state.chosenText(), (m_folder.path() / "Shop" / ".." / "lager" / "LAGER.vbp").string());
#else
    EXPECT_EQ(m_state.chosenText(), (m_folder.path() / "Shop" / ".." / "Lager" / "Lager.vbp").string());
#endif
    // Nothing changes until the face writes the text.
    EXPECT_EQ(m_state.projectText(), shown.string());
    EXPECT_EQ(entries(), Entries({"a.frm"}));
    m_state.projectTextChanged(m_state.chosenText());
    EXPECT_EQ(entries(), Entries({"l.frm"}));
}

// "Abbrechen", or a project that cannot be loaded, leaves the window as it was.
TEST_F(MainWindowStateTest, CancellingTheGroupChoiceLeavesEverything) {
    const auto shown = project("Shown.vbp", "Form=a.frm\r\nForm=b.frm\r\n");
    const auto group = project("G.vbg", "VBGROUP 5.0\r\nProject=Shown2.vbp\r\nProject=Weg.vbp\r\n");
    project("Shown2.vbp", "Form=c.frm\r\n");
    show(shown);
    m_state.setTicked(1, true);
    for (const int pick : {-1, 1, 2, 7}) {
        SCOPED_TRACE(pick);
        m_view.calls.clear();
        m_view.pick = pick;
        EXPECT_EQ(m_state.projectChosen(group.string()), MainWindowState::Choice::Nothing);
        EXPECT_EQ(m_view.calls, Calls({"busy", "idle", "choice"}));
        EXPECT_EQ(m_state.projectText(), shown.string());
        EXPECT_EQ(entries(), Entries({"a.frm", "b.frm"}));
        EXPECT_EQ(ticks(), std::vector<bool>({false, true}));
    }
}

// Picking the project that is shown reads it again, as choosing it directly does.
TEST_F(MainWindowStateTest, PickingTheShownProjectFromAGroupReadsItAgain) {
    const auto shown = project("Shown.vbp", "Form=a.frm\r\n");
    const auto group = project("G.vbg", "VBGROUP 5.0\r\nProject=Shown.vbp\r\n");
    show(shown);
    m_state.setTicked(0, true);
    m_view.calls.clear();
    m_view.pick = 0;
    EXPECT_EQ(m_state.projectChosen(group.string()), MainWindowState::Choice::Nothing);
    EXPECT_EQ(m_view.calls, Calls({"busy", "idle", "choice", "busy", "entries", "idle"}));
    EXPECT_EQ(ticks(), std::vector<bool>({false}));
}

// A group that cannot be read is reported after the hourglass, and nothing changes.
TEST_F(MainWindowStateTest, AGroupThatCannotBeReadIsReported) {
    const auto shown = project("Shown.vbp", "Form=a.frm\r\n");
    const auto notAGroup = project("Falsch.vbg", "Type=Exe\r\n");
    show(shown);
    const struct {
        std::string chosen;
        std::string message;
    } cases[] = {
        {notAGroup.string(),
         "Die Datei ist keine Projektgruppe (erwartet \"VBGROUP\"): " + notAGroup.string() + ", Zeile 1"},
        {(m_folder.path() / "Fehlt.vbg").string(), "Fehler: 53\r\nDatei nicht gefunden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        m_view.calls.clear();
        m_view.messages.clear();
        EXPECT_EQ(m_state.projectChosen(c.chosen), MainWindowState::Choice::Nothing);
        EXPECT_EQ(m_view.calls, Calls({"busy", "idle", "message"}));
        ASSERT_EQ(m_view.messages.size(), 1u);
        EXPECT_EQ(m_view.messages[0].text, c.message);
        EXPECT_EQ(entries(), Entries({"a.frm"}));
    }
}

TEST(GroupChoice, TheStartupProjectIsSelectedAndOnlyFoundOnesCanBeLoaded) {
    TempFolder dir;
    dir.write("A.vbp", "");
    dir.write("B.vbp", "");
    const struct {
        const char* what;
        std::string group;
        int initial;
        std::vector<bool> loadable;
    } cases[] = {
        {"start-up project second", "Project=A.vbp\r\nStartupProject=B.vbp\r\n", 1, {true, true}},
        {"no start-up project", "Project=A.vbp\r\nProject=B.vbp\r\n", 0, {true, true}},
        {"start-up project missing",
         "StartupProject=X.vbp\r\nProject=Y.vbp\r\nProject=B.vbp\r\n",
         2,
         {false, false, true}},
        {"nothing found", "Project=X.vbp\r\n", -1, {false}},
        {"empty group", "", -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("G.vbg", "VBGROUP 5.0\r\n" + c.group);
        const GroupChoice choice = ChoiceOf(ReadProjectGroup(dir.internal("G.vbg"), "G.vbg"), "G.vbg");
        EXPECT_EQ(choice.initial, c.initial);
        ASSERT_EQ(choice.items.size(), c.loadable.size());
        for (std::size_t i = 0; i < c.loadable.size(); ++i)
            EXPECT_EQ(choice.canLoad(static_cast<int>(i)), c.loadable[i]) << i;
        EXPECT_FALSE(choice.canLoad(-1));
        EXPECT_FALSE(choice.canLoad(static_cast<int>(c.loadable.size())));
    }
}

TEST_F(MainWindowStateTest, AnIndexOutsideTheListRaisesError5) {
    const auto members = project("Members.vbp", "Form=b.frm\r\nForm=a.frm\r\n");
    const auto none = project("None.vbp", "Type=Exe\r\n");
    const struct {
        const char* name;
        const std::filesystem::path* file;  // nullptr: no project read yet
        std::vector<int> outside;
    } cases[] = {
        {"at start", nullptr, {-1, 0, 1}},
        {"with members", &members, {-1, 2, 1000}},
        {"with the placeholder", &none, {-1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file) show(*c.file);
        m_view.calls.clear();
        for (const int index : c.outside) {
            SCOPED_TRACE(index);
            EXPECT_EQ(ErrorOf([&] { m_state.entryText(index); }), err::InvalidArgument);
            EXPECT_EQ(ErrorOf([&] { m_state.isTicked(index); }), err::InvalidArgument);
            EXPECT_EQ(ErrorOf([&] { m_state.setTicked(index, true); }), err::InvalidArgument);
        }
        EXPECT_EQ(m_state.tickedCount(), 0);
        EXPECT_TRUE(m_view.calls.empty());
    }
    // The placeholder itself is an entry.
    EXPECT_EQ(ErrorOf([&] { m_state.setTicked(0, true); }), 0);
    EXPECT_EQ(m_state.entryText(0), Placeholder);
}

TEST_F(MainWindowStateTest, TheWindowRefusesToCloseWhileARunIsActive) {
    show(project("Demo.vbp", "Form=a.frm\r\n"));
    const struct {
        bool active;
        bool canClose;
    } steps[] = {{true, false}, {true, false}, {false, true}, {true, false}, {false, true}};
    for (const auto& s : steps) {
        m_state.setRunActive(s.active);
        EXPECT_EQ(m_state.isRunActive(), s.active);
        EXPECT_EQ(m_state.canClose(), s.canClose);
    }
    // The rule leaves the list and its states alone.
    EXPECT_EQ(entries(), Entries({"a.frm"}));
    EXPECT_EQ(EnabledOf(m_state), (Enabled{true, true, true}));
}

// The counts: each member's file is looked at with the view's events pumped
// after it, so that the window stays responsive; the marks show when all are
// there; a recount after a run or a restore reads only the files it wrote.
class CountingView : public MainWindowView {
public:
    void attach(MainWindowState& state) { m_state = &state; }

    bool busy = false;
    std::vector<bool> pumps;  // atStart of each pump, in order
    std::vector<bool> busyAtPump;
    std::vector<std::string> firstMarkAtPump;
    std::function<void(int)> onPump;  // with the number of the pump, from 0

    void setBusy(bool on) override {
        EXPECT_NE(on, busy) << "the hourglass is switched twice the same way";
        busy = on;
    }
    void entriesReplaced() override {}
    void tickChanged(int) override {}
    void allTicked() override {}
    void showMessage(const MessageBoxRequest&) override {}
    int chooseGroupProject(const GroupChoice&) override { return -1; }
    void pumpCounting(bool atStart) override {
        pumps.push_back(atStart);
        busyAtPump.push_back(busy);
        firstMarkAtPump.push_back(m_state->entryMark(0));
        if (onPump) onPump(static_cast<int>(pumps.size()) - 1);
    }
    // The pumps after members: how many files were looked at.
    int membersLookedAt() const { return static_cast<int>(std::count(pumps.begin(), pumps.end(), false)); }
    void reset() {
        pumps.clear();
        busyAtPump.clear();
        firstMarkAtPump.clear();
    }

private:
    MainWindowState* m_state = nullptr;
};

class MainWindowCountsTest : public ::testing::Test {
protected:
    MainWindowCountsTest() {
        m_view.attach(m_state);
        m_folder.write("a.frm", Member(1));
        m_folder.write("b.frm", Member(2));
        m_folder.write("c.bas", Member(3));
        m_folder.write("d.bas", Member(0));
        // b.frm twice: in its own letter case and in another one.
        m_project =
            m_folder.write("P.vbp", "Form=a.frm\r\nForm=b.frm\r\nForm=B.FRM\r\nModule=C; c.bas\r\nModule=D; d.bas\r\n");
    }
    static std::string Member(int oldNames) {
        std::string text = "Attribute VB_Name = \"M\"\r\n";
        for (int i = 0; i < oldNames; ++i) text += "Tulvex.PopUp\r\n";
        return text;
    }
    Entries marks() const {
        Entries result;
        for (int i = 0; i < m_state.entryCount(); ++i) result.push_back(m_state.entryMark(i));
        return result;
    }

    TempFolder m_folder;
    std::filesystem::path m_project;
    CountingView m_view;
    MainWindowState m_state{m_view};
};

TEST_F(MainWindowCountsTest, ReadingAProjectPumpsAfterEveryMemberUnderTheHourglass) {
    m_state.projectTextChanged(m_project.string());
    ASSERT_EQ(m_state.entryCount(), 5);  // a.frm, b.frm, B.FRM, c.bas, d.bas
    EXPECT_EQ(m_view.pumps, std::vector<bool>({true, false, false, false, false, false}))
        << "one pump before any file is read, one after each member";
    EXPECT_EQ(m_view.busyAtPump, std::vector<bool>(6, true));
    EXPECT_EQ(m_view.firstMarkAtPump, Entries(6, "")) << "no marks until every entry was looked at";
    EXPECT_EQ(marks(), Entries({"1", "2", "2", "3", "0"}));
    EXPECT_FALSE(m_view.busy);
    EXPECT_FALSE(m_state.isCounting());
}

TEST_F(MainWindowCountsTest, ARecountReadsOnlyTheFilesARunOrRestoreWrote) {
    m_state.projectTextChanged(m_project.string());
    m_state.setTicked(1, true);  // b.frm, which B.FRM names as well
    // What a run of the ticked member and something outside it leave.
    m_folder.write("b.frm", Member(0));
    m_folder.write("c.bas", Member(5));
    m_view.reset();
    m_state.refreshCountsAfterRun();
    EXPECT_EQ(m_view.membersLookedAt(), 2) << "b.frm in both spellings";
    EXPECT_EQ(marks(), Entries({"1", "0", "0", "3", "0"}));
    EXPECT_EQ(m_view.busyAtPump, std::vector<bool>(3, true));

    const struct {
        const char* name;
        Entries paths;
        int lookedAt;
        Entries marks;
    } cases[] = {
        {"nothing written", {}, 0, {"1", "0", "0", "3", "0"}},
        {"c.bas written", {m_folder.internal("c.bas")}, 1, {"1", "0", "0", "5", "0"}},
        {"in another letter case", {m_folder.internal("C.BAS")}, 1, {"1", "0", "0", "5", "0"}},
        {"a file of no entry", {m_folder.internal("P.vbp")}, 0, {"1", "0", "0", "5", "0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_view.reset();
        m_state.refreshCountsOf(c.paths);
        EXPECT_EQ(m_view.membersLookedAt(), c.lookedAt);
        EXPECT_EQ(marks(), c.marks);
    }
}

// Events handled during the count may read another project or close the
// window: the count then ends at once, and the newer state stands.
TEST_F(MainWindowCountsTest, ACountThatIsOvertakenEndsAndLeavesTheNewerState) {
    const auto other = m_folder.write("Q.vbp", "Form=d.bas\r\nForm=a.frm\r\n");
    m_view.onPump = [&](int pump) {
        if (pump == 2) m_state.projectTextChanged(other.string());
    };
    m_state.projectTextChanged(m_project.string());
    EXPECT_EQ(m_state.entryCount(), 2);
    EXPECT_EQ(marks(), Entries({"1", "0"})) << "the marks of the project read last";
    // Two of the first project's members, then the whole second project.
    EXPECT_EQ(m_view.pumps, std::vector<bool>({true, false, false, true, false, false}));
    EXPECT_FALSE(m_view.busy);

    // A recount without counts of every entry to start from looks at all.
    m_view.onPump = [&](int pump) {
        if (pump == 1) m_state.stopCounting();
    };
    m_view.reset();
    m_state.projectTextChanged(m_project.string());
    EXPECT_EQ(marks(), Entries(5, "")) << "stopped: no marks";
    EXPECT_FALSE(m_state.isCounting());
    m_view.onPump = nullptr;
    m_view.reset();
    m_state.setTicked(0, true);
    m_state.refreshCountsAfterRun();
    EXPECT_EQ(m_view.membersLookedAt(), 5);
    EXPECT_EQ(marks(), Entries({"1", "2", "2", "3", "0"}));
}

// A file a run wrote under another case of a letter beyond A to Z is the
// entry's file all the same, as Windows takes "ÄRGER.FRM" for "ärger.frm".
TEST_F(MainWindowCountsTest, ARecountKnowsEveryLetterCase) {
    m_folder.write("ärger.frm", Member(1));
    const auto project = m_folder.write("R.vbp", "Form=\xE4rger.frm\r\nForm=a.frm\r\n");
    m_state.projectTextChanged(project.string());
    EXPECT_EQ(marks(), Entries({"1", "1"}));
    m_folder.write("ärger.frm", Member(4));
    m_view.reset();
    m_state.refreshCountsOf({m_folder.internal("ÄRGER.FRM")});
    EXPECT_EQ(m_view.membersLookedAt(), 1);
    EXPECT_EQ(marks(), Entries({"1", "4"}));
}

}  // namespace
}  // namespace tulvex

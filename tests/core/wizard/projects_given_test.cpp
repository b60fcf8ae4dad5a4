// Projects that reach the main window from outside its open dialog: named on
// the command line (Explorer's verb, "Öffnen mit", scripts) or dropped on the
// window. Each is taken exactly as the dialog's answer would be.
#include "wizard/main_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace tulvex {
namespace {

using test::TempFolder;
using Strings = std::vector<std::string>;

// A native path as the faces hand it over: UTF-8 with backslashes on
// Windows, bytes on POSIX.
std::string Native(std::filesystem::path path) {
#ifdef _WIN32
    const std::u8string text = path.make_preferred().u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

// What a face shows: the messages and group choices it was asked for.
class ShowingView : public MainWindowView {
public:
    Strings messages;
    std::vector<MsgIcon> icons;
    Strings choiceItems;  // of the last group choice
    int pick = -1;        // the answer to a group choice; -1 is "Abbrechen"

    void setBusy(bool) override {}
    void entriesReplaced() override {}
    void tickChanged(int) override {}
    void allTicked() override {}
    void showMessage(const MessageBoxRequest& request) override {
        messages.push_back(request.text);
        icons.push_back(request.icon);
    }
    int chooseGroupProject(const GroupChoice& choice) override {
        choiceItems = choice.items;
        return pick;
    }
};

// A window's state with its view, and what a face does with the answer.
struct Window {
    ShowingView view;
    MainWindowState state{view};

    void take(MainWindowState::Choice choice) {
        if (choice == MainWindowState::Choice::WriteText) state.projectTextChanged(state.chosenText());
    }
    Strings entries() const {
        Strings result;
        for (int i = 0; i < state.entryCount(); ++i) result.push_back(state.entryText(i));
        return result;
    }
};

// Runs the test's body in another current folder, and goes back.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::filesystem::path& folder) : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(m_previous); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

class ProjectsGiven : public ::testing::Test {
protected:
    ProjectsGiven() {
        m_demo = m_folder.write("Kunden/Demo.vbp", "Type=Exe\r\nForm=b.frm\r\nForm=a.frm\r\n");
        m_other = m_folder.write("Lager/Lager.vbp", "Type=Exe\r\nModule=M; lager.bas\r\n");
        m_group = m_folder.write("Shop.vbg",
                                 "VBGROUP 5.0\r\nStartupProject=Kunden\\Demo.vbp\r\nProject=Lager\\Lager.vbp\r\n");
    }

    // What the open dialog's answer `path` gives in a window of its own: the
    // project's text and entries, and the messages on the way.
    struct Outcome {
        std::string text;
        Strings entries;
        Strings messages;
        bool operator==(const Outcome&) const = default;
    };
    friend std::ostream& operator<<(std::ostream& out, const Outcome& o) {
        out << "{text \"" << o.text << "\", entries";
        for (const auto& e : o.entries) out << " \"" << e << "\"";
        out << ", messages";
        for (const auto& m : o.messages) out << " \"" << m << "\"";
        return out << "}";
    }
    static Outcome OutcomeOf(const Window& window) {
        return {window.state.projectText(), window.entries(), window.view.messages};
    }
    static Outcome ChosenInTheDialog(const std::string& path, int pick = -1) {
        Window window;
        window.view.pick = pick;
        window.take(window.state.projectChosen(path));
        return OutcomeOf(window);
    }

    TempFolder m_folder;
    std::filesystem::path m_demo, m_other, m_group;
};

// The first argument is read as the dialog's answer for the same file would
// be: its absolute path in the text box, its members in the list, and any
// message the dialog's path would give, word for word.
TEST_F(ProjectsGiven, TheFirstArgumentIsTakenAsTheOpenDialogsAnswer) {
    const CurrentFolder here(m_folder.path() / "Kunden");
    // The current folder as the system names it (links resolved).
    const std::filesystem::path current = std::filesystem::current_path();
    const std::string missing = Native(current / "Weg.vbp");
    const std::string notAProject = Native(m_folder.write("Kunden/Liesmich.txt", "Hallo\r\n"));
#ifdef _WIN32
    // Windows makes a path absolute with its ".." steps taken.
    const std::string upAndOver = Native(current.parent_path() / "Lager" / "Lager.vbp");
#else
    // POSIX keeps them, as the dialog's answers may hold them too.
    const std::string upAndOver = Native(current / ".." / "Lager" / "Lager.vbp");
#endif
    const struct {
        const char* name;
        Strings arguments;
        std::string chosen;  // the dialog's answer for the same file
        int pick;
    } cases[] = {
        {"absolute path", {Native(m_demo)}, Native(m_demo), -1},
        {"relative to the current folder", {"Demo.vbp"}, Native(current / "Demo.vbp"), -1},
        {"with .. in it", {Native(std::filesystem::path("..") / "Lager" / "Lager.vbp")}, upAndOver, -1},
        {"missing file", {missing}, missing, -1},
        {"relative missing file", {"Weg.vbp"}, missing, -1},
        {"a file that is no project", {notAProject}, notAProject, -1},
        {"group, second project picked", {Native(m_group)}, Native(m_group), 1},
        {"group, Abbrechen", {Native(m_group)}, Native(m_group), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window window;
        window.view.pick = c.pick;
        window.take(window.state.projectsGiven(c.arguments));
        EXPECT_EQ(OutcomeOf(window), ChosenInTheDialog(c.chosen, c.pick));
    }
}

TEST_F(ProjectsGiven, WhatEachArgumentListDoes) {
    const std::string demo = Native(m_demo);
    const struct {
        const char* name;
        Strings arguments;
        std::string text;
        Strings messages;
        Strings choiceItems;
    } cases[] = {
        {"none", {}, "", {}, {}},
        {"an empty one, as an empty dialog answer", {""}, "", {}, {}},
        {"a project", {demo}, demo, {}, {}},
        {"a group offers its projects",
         {Native(m_group)},
         Native(m_demo),
         {},
         {"Kunden\\Demo.vbp (Startprojekt)", "Lager\\Lager.vbp"}},
        {"several: the first, and a message says so",
         {demo, Native(m_other), Native(m_group)},
         demo,
         {"Es wurden 3 Dateien angegeben. Geöffnet wird nur die erste:\r\n" + demo},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window window;
        window.view.pick = 0;
        window.take(window.state.projectsGiven(c.arguments));
        EXPECT_EQ(window.state.projectText(), c.text);
        EXPECT_EQ(window.view.messages, c.messages);
        EXPECT_EQ(window.view.choiceItems, c.choiceItems);
    }
}

// The text box shows Unicode: a name in another encoding would be shown, and
// read back, as another file's name. It is refused and says why.
TEST_F(ProjectsGiven, ANameThatIsNotUtf8IsRefusedWithAMessage) {
#ifdef _WIN32
    GTEST_SKIP() << "on Windows every argument comes from the wide command line, as UTF-8";
#endif
    const std::string latin1 = Native(m_folder.path()) +
                               "/Gr\xF6\xDF"
                               "e.vbp";
    test::WriteBytes(latin1, "Type=Exe\r\nForm=a.frm\r\n");
    Window window;
    window.take(window.state.projectsGiven({Native(m_demo)}));
    window.take(window.state.projectsGiven({latin1}));
    EXPECT_EQ(window.state.projectText(), Native(m_demo));
    EXPECT_EQ(window.view.messages,
              Strings{"Der Pfad der Projektdatei ist kein UTF-8-Text; das wird nicht unterstützt:\r\n" + latin1});
}

TEST_F(ProjectsGiven, ADropTakesTheFirstProjectOrGroupAmongTheFiles) {
    const std::string demo = Native(m_demo);
    const std::string other = Native(m_other);
    const std::string text = Native(m_folder.write("Liesmich.txt", "Hallo\r\n"));
    const std::string form = Native(m_folder.write("Kunden/a.frm", "VERSION 5.00\r\n"));
    const std::string upper = Native(m_folder.write("GROSS.VBP", "Type=Exe\r\nForm=x.frm\r\n"));
    const std::string missing = Native(m_folder.path() / "Weg.vbp");
    const struct {
        const char* name;
        Strings dropped;
        std::string text;  // of txtProject afterwards (the demo project before)
        Strings messages;
        std::vector<MsgIcon> icons;
    } cases[] = {
        {"one project", {other}, other, {}, {}},
        {"in any letter case", {upper}, upper, {}, {}},
        {"a group offers its projects; the second is picked", {Native(m_group)}, other, {}, {}},
        {"several: the first project or group, and a message names it",
         {text, form, Native(m_group), demo},
         other,
         {"Es wurden 4 Dateien abgelegt. Geöffnet wird nur die erste Projektdatei oder Projektgruppe darunter:\r\n" +
          Native(m_group)},
         {MsgIcon::Information}},
        {"one file that is no project",
         {text},
         demo,
         {"Diese Datei ist weder eine Projektdatei (*.vbp) noch eine Projektgruppe (*.vbg) und wird nicht "
          "geöffnet:\r\n" +
          text},
         {MsgIcon::None}},
        {"several, none a project",
         {form, text},
         demo,
         {"Keine der 2 abgelegten Dateien ist eine Projektdatei (*.vbp) oder eine Projektgruppe (*.vbg); es wird "
          "nichts geöffnet."},
         {MsgIcon::None}},
        {"nothing", {}, demo, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window window;
        window.view.pick = 1;
        window.take(window.state.projectChosen(demo));
        window.take(window.state.filesDropped(c.dropped));
        EXPECT_EQ(window.state.projectText(), c.text);
        EXPECT_EQ(window.view.messages, c.messages);
        EXPECT_EQ(window.view.icons, c.icons);
    }
    // A project that cannot be read says what the dialog's path would say.
    Window window;
    window.take(window.state.filesDropped({missing}));
    EXPECT_EQ(OutcomeOf(window), ChosenInTheDialog(missing));
    EXPECT_EQ(window.view.messages.size(), 1u);
}

// A run has the window disabled and reads its list and path: a drop that
// reaches it all the same changes nothing and asks nothing.
TEST_F(ProjectsGiven, ADropDuringARunIsIgnored) {
    Window window;
    window.take(window.state.projectChosen(Native(m_demo)));
    window.state.setRunActive(true);
    EXPECT_EQ(window.state.filesDropped({Native(m_other)}), MainWindowState::Choice::Nothing);
    EXPECT_EQ(window.state.filesDropped({Native(m_folder.write("x.txt", ""))}), MainWindowState::Choice::Nothing);
    EXPECT_EQ(window.state.projectText(), Native(m_demo));
    EXPECT_TRUE(window.view.messages.empty());
}

}  // namespace
}  // namespace tulvex

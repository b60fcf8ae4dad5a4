// The real tulvex-wizard started with arguments, as the desktop entry's %f
// and scripts start it, on an Xvfb of the test's own: what it shows is read
// from the X server, the windows it maps and their titles.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"
#include "xvfb_server.h"

extern char** environ;

namespace tulvex {
namespace {

using namespace std::chrono_literals;

const std::string kApplicationTitle = "Tulvex 2.0 - Upgrade-Wizard";

// An xcb reply is malloc'd memory that the caller must free, hence std::free as the deleter; a
// failed request gives null, which this pointer holds as empty.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

class XConnection {
public:
    // xcb_connect returns a connection object even when it fails, so failure is read from
    // xcb_connection_has_error. After the early return the root and the atoms keep their defaults,
    // and the destructor still disconnects, which xcb asks for on failed connections too.
    explicit XConnection(const std::string& display) : m_connection(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(m_connection) != 0) return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_netWmName = atom("_NET_WM_NAME");
        m_utf8 = atom("UTF8_STRING");
    }
    ~XConnection() { xcb_disconnect(m_connection); }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    bool ok() const { return xcb_connection_has_error(m_connection) == 0; }

    // The titles of the top-level windows shown on the screen (Xvfb has no
    // window manager: they are the root window's children).
    std::vector<std::string> shownTitles() {
        // Windows can come and go between the requests: a child that vanished after the tree query
        // yields no attributes or no name and is passed over.
        std::vector<std::string> titles;
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr), &std::free);
        if (!tree) return titles;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, children[i]),
                                                nullptr),
                &std::free);
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            // The length 1024 counts 32-bit units, so up to 4096 bytes of a title are read.
            Reply<xcb_get_property_reply_t> name(
                xcb_get_property_reply(m_connection,
                                       xcb_get_property(m_connection, 0, children[i], m_netWmName, m_utf8, 0, 1024),
                                       nullptr),
                &std::free);
            // A window without the property is left out rather than listed with an empty title, so
            // untitled helper windows do not disturb the comparison.
            if (!name || name->type == XCB_ATOM_NONE) continue;
            titles.emplace_back(static_cast<const char*>(xcb_get_property_value(name.get())),
                                static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
        }
        return titles;
    }

private:
    xcb_atom_t atom(const char* name) {
        // The 0 is only_if_exists: the atom is created when no client has named it yet, so this
        // works before the wizard first runs.
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(m_connection,
                                  xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_netWmName = XCB_ATOM_NONE;
    xcb_atom_t m_utf8 = XCB_ATOM_NONE;
};

// The wizard on the display, with the arguments; killed when the object goes.
class Wizard {
public:
    // Builds the child's environment and argument list as arrays of pointers into local strings,
    // which must stay alive and unmoved until posix_spawn has returned.
    Wizard(const std::string& display, const std::vector<std::string>& arguments) {
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            // The inherited values are dropped, so that each of the two variables appears once,
            // with the test's value.
            if (!entry.starts_with("DISPLAY=") && !entry.starts_with("QT_QPA_PLATFORM=")) environment.push_back(entry);
        }
        environment.push_back("DISPLAY=" + display);
        environment.push_back("QT_QPA_PLATFORM=xcb");
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> words{TULVEX_WIZARD_BINARY};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // posix_spawn searches no PATH, so argv[0] must be a usable path. After a failure m_pid
        // may hold anything; -1 makes started() false and keeps the destructor from signalling.
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Wizard() {
        // kill with -1 would signal every process the user may reach, so only a real pid passes.
        // The wait reaps the child and leaves no zombie.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Wizard(const Wizard&) = delete;
    Wizard& operator=(const Wizard&) = delete;

    bool started() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

// Tests the condition first, then about every 20 ms. Past the deadline it is tested once more, so
// a change at the last moment still counts.
bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return condition();
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::string Joined(const std::vector<std::string>& titles) {
    std::string all;
    for (const auto& t : titles) all += "\"" + t + "\" ";
    return all;
}

// The arguments reach the window: a group opens its choice window over the
// main window, and several projects bring the message that names the one
// opened (a box with the program's title); without arguments the main
// window stands alone.
TEST(WizardStartX11, TheArgumentsReachTheMainWindow) {
    // Declared before the connection and the wizards, so it is destroyed after them and outlives
    // its clients.
    test::XvfbServer server;
    // A machine without Xvfb skips the test, while an Xvfb that is there but does not start fails
    // it.
    if (!server.installed()) GTEST_SKIP() << server.problem() << ", so no real window can be seen; skipped";
    ASSERT_TRUE(server.running()) << server.problem();
    XConnection x(server.display());
    ASSERT_TRUE(x.ok());

    test::TempFolder folder;
    const auto demo = folder.write("Demo.vbp", "Type=Exe\r\nForm=a.frm\r\n");
    folder.write("Lager.vbp", "Type=Exe\r\nForm=l.frm\r\n");
    const auto group = folder.write("Shop.vbg", "VBGROUP 5.0\r\nProject=Demo.vbp\r\nProject=Lager.vbp\r\n");

    // The found titles are sorted by bytes before the comparison, so each row must be written in
    // that order: P comes before T. The two equal titles in the second row demand two windows; the
    // main window alone does not pass.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> titles;  // sorted
    } cases[] = {
        {"a group", {group.string()}, {"Projekt auswählen", kApplicationTitle}},
        {"two projects", {demo.string(), group.string()}, {kApplicationTitle, kApplicationTitle}},
        {"none", {}, {kApplicationTitle}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard wizard(server.display(), c.arguments);
        ASSERT_TRUE(wizard.started()) << "could not start " << TULVEX_WIZARD_BINARY;
        std::vector<std::string> titles;
        // Refreshes titles on each call, so a failure message lists what the last look found.
        const auto shown = [&] {
            titles = x.shownTitles();
            std::sort(titles.begin(), titles.end());
            return titles == c.titles;
        };
        EXPECT_TRUE(PollUntil(shown, 30s)) << "shown: " << Joined(titles);
        // What shows stays so: no further window comes a moment later.
        std::this_thread::sleep_for(500ms);
        EXPECT_TRUE(shown()) << "shown later: " << Joined(titles);
    }
}

}  // namespace
}  // namespace tulvex

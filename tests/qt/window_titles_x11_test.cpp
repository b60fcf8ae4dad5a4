// The titles of the wizard's windows as the window system shows them: read
// from a real X server (an Xvfb of the test's own), not from windowTitle(),
// since Qt's X11 layer may add to a title on its way to the server.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>

#include "qt/form1.h"
#include "qt/wizard_application.h"
#include "qt/message_box_qt.h"
#include "qt/frm_progress.h"
#include "xvfb_server.h"

namespace tulvex {
namespace {

const std::string kApplicationTitle = "Tulvex 2.0 - Upgrade-Wizard";

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const auto length = static_cast<std::uint16_t>(std::strlen(name));
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, length, name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

class WindowTitlesX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_server = new test::XvfbServer;
        if (!s_server->running()) return;
        // The test runner asks for the offscreen platform; these tests need X.
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", QByteArray::fromStdString(s_server->display()));
        static int argc = 1;
        static char name[] = "wizard_x11_tests";
        static char* argv[] = {name, nullptr};
        s_app = new QApplication(argc, argv);
        SetUpWizardApplication(*s_app);
    }
    static void TearDownTestSuite() {
        delete s_app;
        s_app = nullptr;
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override {
        if (!s_server->installed())
            GTEST_SKIP() << s_server->problem() << ", so the titles the window system shows cannot be read; skipped";
        ASSERT_TRUE(s_server->running()) << s_server->problem();
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        ASSERT_NE(x11, nullptr) << "the application does not run on X11";
        m_connection = x11->connection();
        m_netWmName = Atom(m_connection, "_NET_WM_NAME");
        m_utf8String = Atom(m_connection, "UTF8_STRING");
    }

    // The title the window system shows for the window: its _NET_WM_NAME,
    // which Qt sets when it creates the window and whenever the title
    // changes. Asked on Qt's own connection, so the answer comes after
    // everything Qt has sent for the window.
    std::string ShownTitle(QWidget* window) {
        const auto id = static_cast<xcb_window_t>(window->winId());
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(m_connection, 0, id, m_netWmName, m_utf8String, 0, 1024);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(m_connection, cookie, nullptr), &std::free);
        if (!reply || reply->type == XCB_ATOM_NONE) return "(no _NET_WM_NAME)";
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    }

    // Runs `open`, which shows a modal dialog and waits for it; reads the
    // dialog's shown title and closes it as Esc would.
    std::string ShownTitleOfModal(const std::function<void()>& open) {
        std::optional<std::string> title;
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (modal == nullptr || !modal->isVisible()) {
                if (clock.elapsed() > 10000) poll.stop();
                return;
            }
            poll.stop();
            title = ShownTitle(modal);
            modal->reject();
        });
        poll.start(10);
        open();
        poll.stop();
        return title.value_or("(no modal window appeared)");
    }

    static inline test::XvfbServer* s_server = nullptr;
    static inline QApplication* s_app = nullptr;
    xcb_connection_t* m_connection = nullptr;
    xcb_atom_t m_netWmName = XCB_ATOM_NONE;
    xcb_atom_t m_utf8String = XCB_ATOM_NONE;
};

TEST_F(WindowTitlesX11, MainAndProgressWindowShowTheirCaptions) {
    Form1 form;
    form.show();
    EXPECT_EQ(ShownTitle(&form), kApplicationTitle);

    frmProgress progress;
    progress.showWithOwner(&form);
    EXPECT_EQ(ShownTitle(&progress), "Fortschritt...");
}

TEST_F(WindowTitlesX11, MessageBoxesShowTheirTitleOrTheApplicationsTitle) {
    Form1 form;
    form.show();
    const struct {
        std::optional<std::string> title;
        std::string shown;
    } cases[] = {
        {"ACHTUNG!", "ACHTUNG!"},
        {"Konvertierung erfolgreich", "Konvertierung erfolgreich"},
        {"Konverierung", "Konverierung"},
        {std::nullopt, kApplicationTitle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const MessageBoxRequest request{"Text", c.title, MsgButtons::YesNo, MsgIcon::Question};
        EXPECT_EQ(ShownTitleOfModal([&] { qt::ShowMessageBox(&form, request); }), c.shown);
    }
}

TEST_F(WindowTitlesX11, OpenDialogShowsItsTitle) {
    Form1 form;
    form.show();
    auto* cmdOpen = form.findChild<QPushButton*>(QStringLiteral("cmdOpen"));
    ASSERT_NE(cmdOpen, nullptr);
    EXPECT_EQ(ShownTitleOfModal([&] { cmdOpen->click(); }), "Projektdatei auswählen");
}

}  // namespace
}  // namespace tulvex

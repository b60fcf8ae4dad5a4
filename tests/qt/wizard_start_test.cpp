// The Qt wizard takes a project the way desktop programs do: named on its
// command line (the desktop entry's %f, scripts) or dropped on its window
// from a file manager. Either is read exactly as the open dialog's answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QWindow>

#include "qt/form1.h"
#include "qt/message_box_qt.h"
#include "qt/open_dialog.h"
#include "support/qt_test_app.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

using test::TempFolder;
using Strings = std::vector<std::string>;

// What a window shows of its project: the text box, the list and the
// message boxes it showed on the way.
struct Shown {
    std::string text;
    Strings entries;
    Strings messages;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& s) {
    out << "{text \"" << s.text << "\", entries";
    for (const auto& e : s.entries) out << " \"" << e << "\"";
    out << ", messages";
    for (const auto& m : s.messages) out << " \"" << m << "\"";
    return out << "}";
}

// A main window, shown, whose message boxes are answered and recorded.
class Window {
public:
    Window() {
        qt::SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            m_messages.push_back(request.text);
            return MsgAnswer::Ok;
        });
        m_form.show();
    }
    ~Window() {
        qt::SetMessageBoxHandler({});
        SetOpenDialogHandler({});
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Form1& form() { return m_form; }
    template <class T>
    T* control(const char* name) {
        return m_form.findChild<T*>(QString::fromLatin1(name));
    }

    // Picks the file in the open dialog, through cmdOpen.
    void choose(const std::string& path) {
        SetOpenDialogHandler([path](QWidget*, const OpenDialogRequest&) {
            return OpenDialogAnswer{true, QString::fromStdString(path), 0};
        });
        control<QPushButton>("cmdOpen")->click();
    }

    // Drags the files over `over` and drops them there, as a file manager
    // does, through the window's own handling of the system's drag events;
    // whether the drag was taken.
    bool drop(QWidget* over, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QWindow* window = m_form.windowHandle();
        const QPoint at = over->mapTo(&m_form, over->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        if (!enter.isAccepted()) {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(window, &leave);
            return false;
        }
        QDropEvent dropped(QPointF(at), enter.dropAction(), &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &dropped);
        // The file manager gets its answer first; the project is read after.
        test::ProcessEventsFor(50);
        return dropped.isAccepted();
    }

    Shown shown() {
        Shown result{control<QLineEdit>("txtProject")->text().toStdString(), {}, m_messages};
        auto* list = control<QListWidget>("List1");
        for (int i = 0; i < list->count(); ++i) result.entries.push_back(list->item(i)->text().toStdString());
        return result;
    }
    void forgetMessages() { m_messages.clear(); }

private:
    Form1 m_form;
    Strings m_messages;
};

QUrl Url(const std::filesystem::path& file) { return QUrl::fromLocalFile(QString::fromStdString(file.string())); }

class WizardStart : public ::testing::Test {
protected:
    void SetUp() override {
        m_demo = m_folder.write("Demo.vbp", "Type=Exe\r\nForm=b.frm\r\nForm=a.frm\r\n");
        m_lager = m_folder.write("Lager.vbp", "Type=Exe\r\nModule=M; lager.bas\r\n");
        m_group = m_folder.write("Shop.vbg", "VBGROUP 5.0\r\nStartupProject=Demo.vbp\r\nProject=Lager.vbp\r\n");
        m_text = m_folder.write("Liesmich.txt", "Hallo\r\n");
    }

    TempFolder m_folder;
    std::filesystem::path m_demo, m_lager, m_group, m_text;
};

// Given on the command line, a path shows what choosing it in the open
// dialog shows: text box, list, and the message of a file that cannot be read.
TEST_F(WizardStart, TheCommandLinesProjectIsReadAsIfChosenInTheOpenDialog) {
    const std::string missing = (m_folder.path() / "Weg.vbp").string();
    const struct {
        const char* name;
        std::string path;
        bool group;
    } cases[] = {
        {"a project", m_demo.string(), false},
        {"a missing project", missing, false},
        {"a group: its second project picked", m_group.string(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The choice window's second project, with "OK".
        const auto pickSecond = [](QWidget* modal) {
            modal->findChild<QListWidget*>(QStringLiteral("lstProjects"))->setCurrentRow(1);
            modal->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        };
        Window given;
        if (c.group) test::WhenModalShows(pickSecond);
        given.form().projectsGiven({c.path});
        const Shown byArgument = given.shown();

        Window chosen;
        if (c.group) test::WhenModalShows(pickSecond);
        chosen.choose(c.path);
        EXPECT_EQ(byArgument, chosen.shown());
        EXPECT_NE(byArgument.text, "");
    }
}

// A drop anywhere on the window, the read-only text box and the list
// included, reads the first project or group among the files.
TEST_F(WizardStart, AProjectDroppedOnTheWindowIsRead) {
    for (const char* over : {"txtProject", "List1", "cmdStart", "picTop"}) {
        SCOPED_TRACE(over);
        Window window;
        EXPECT_TRUE(window.drop(window.control<QWidget>(over), {Url(m_demo)}));
        EXPECT_EQ(window.shown(), (Shown{m_demo.string(), {"a.frm", "b.frm"}, {}}));
    }
}

TEST_F(WizardStart, WhatADropOfSeveralOrOtherFilesDoes) {
    const struct {
        const char* name;
        QList<QUrl> urls;
        Shown shown;  // Demo.vbp was loaded before
    } cases[] = {
        {"several: the first project, and a message names it",
         {Url(m_text), Url(m_lager), Url(m_demo)},
         {m_lager.string(),
          {"lager.bas"},
          {"Es wurden 3 Dateien abgelegt. Geöffnet wird nur die erste Projektdatei oder Projektgruppe darunter:\r\n" +
           m_lager.string()}}},
        {"a file that is no project",
         {Url(m_text)},
         {m_demo.string(),
          {"a.frm", "b.frm"},
          {"Diese Datei ist weder eine Projektdatei (*.vbp) noch eine Projektgruppe (*.vbg) und wird nicht "
           "geöffnet:\r\n" +
           m_text.string()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window window;
        window.choose(m_demo.string());
        EXPECT_TRUE(window.drop(window.control<QWidget>("List1"), c.urls));
        EXPECT_EQ(window.shown(), c.shown);
    }
}

// A group dropped offers its projects, as when chosen in the dialog.
TEST_F(WizardStart, ADroppedGroupOffersItsProjects) {
    Window window;
    QString title;
    test::WhenModalShows([&](QWidget* modal) {
        title = modal->windowTitle();
        modal->findChild<QListWidget*>(QStringLiteral("lstProjects"))->setCurrentRow(1);
        modal->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    EXPECT_TRUE(window.drop(window.control<QWidget>("List1"), {Url(m_group)}));
    test::ProcessEventsUntil([&] { return !title.isEmpty() && QApplication::activeModalWidget() == nullptr; });
    EXPECT_EQ(title, QStringLiteral("Projekt auswählen"));
    EXPECT_EQ(window.shown(), (Shown{m_lager.string(), {"lager.bas"}, {}}));
}

// A drag without local files (a web link) is not taken; nor is one while a
// modal window is open, which would otherwise read a project under it.
TEST_F(WizardStart, DragsThatAreNotTaken) {
    Window window;
    window.choose(m_demo.string());
    EXPECT_FALSE(window.drop(window.control<QWidget>("List1"), {QUrl(QStringLiteral("https://example.org/x.vbp"))}));

    bool takenUnderModal = true;
    test::WhenModalShows([&](QWidget* modal) {
        takenUnderModal = window.drop(window.control<QWidget>("List1"), {Url(m_lager)});
        modal->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    });
    window.choose(m_group.string());
    EXPECT_FALSE(takenUnderModal);
    EXPECT_EQ(window.shown(), (Shown{m_demo.string(), {"a.frm", "b.frm"}, {}}));
}

}  // namespace
}  // namespace tulvex

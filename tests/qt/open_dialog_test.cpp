/*
 * Checks the open dialog at three depths: the filter string in its NUL-separated form, the request
 * and answer exchanged with a replaceable handler, and the real QFileDialog. In the handler tests
 * answer() installs a lambda that records the request and returns a canned answer, so no window
 * opens. In the real-dialog tests no handler is set, and WhenModalShows is armed before
 * ShowOpenDialog, which returns only after the callback has closed the dialog. Filter positions
 * are one-based in ShowOpenDialog's index but zero-based in requests and answers.
 */
#include "qt/open_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

#include "wizard/open_dialog_filter.h"
#include "support/qt_test_app.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

using namespace std::string_literals;
using test::TempFolder;
using test::WhenModalShows;

TEST(PrepareFilter, BarsBecomeNulsAndTheListEndsInTwoNuls) {
    // The expected strings carry the s suffix because a std::string made from a plain literal
    // would stop at the first NUL. Each bar becomes a NUL, and one NUL is added when the text does
    // not end in a bar: "A|*.a||" gets none, "A|*.a " gets one after the space.
    const struct {
        std::string filter;
        std::string prepared;
    } cases[] = {
        {"Projektdatei (*.vbp)|*.vbp", "Projektdatei (*.vbp)\0*.vbp\0"s},
        // Already ends with "|": no second one.
        {"Projektdatei (*.vbp)|*.vbp|", "Projektdatei (*.vbp)\0*.vbp\0"s},
        // Empty: a single NUL, an empty list.
        {"", "\0"s},
        {"|", "\0"s},
        {"Formulare|*.frm|Module|*.bas;*.cls", "Formulare\0*.frm\0Module\0*.bas;*.cls\0"s},
        // Only the last character is looked at, exactly.
        {"A|*.a||", "A\0*.a\0\0"s},
        {"A|*.a ", "A\0*.a \0"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        const std::string prepared = PrepareFilter(c.filter);
        EXPECT_EQ(prepared, c.prepared);
        // With the string's terminator the list ends in two NULs.
        ASSERT_FALSE(prepared.empty());
        EXPECT_EQ(prepared.back(), '\0');
        EXPECT_EQ(prepared.c_str()[prepared.size()], '\0');
    }
}

// Qt reads the patterns from the parentheses at the end of a name filter, separated by spaces. So
// "Quellen" with "*.frm;*.bas; *.cls" becomes "Quellen (*.frm *.bas *.cls)", while a display text
// that already ends in its pattern, such as "Projektdatei (*.vbp)", is taken as it stands.
TEST(PrepareFilter, PairsBecomeQtNameFilters) {
    const struct {
        std::string filter;
        std::vector<std::string> nameFilters;
    } cases[] = {
        {"Projektdatei (*.vbp)|*.vbp", {"Projektdatei (*.vbp)"}},
        {"Projekte|*.vbp|", {"Projekte (*.vbp)"}},
        {"Quellen|*.frm;*.bas; *.cls|Alle Dateien (*.*)|*.*", {"Quellen (*.frm *.bas *.cls)", "Alle Dateien (*.*)"}},
        {"", {}},
        // A display text without its pattern is no pair.
        {"Projekte", {}},
        {"Projekte|*.vbp|Rest", {"Projekte (*.vbp)"}},
        // The empty part ends the list, as in the common dialog.
        {"A|*.a||B|*.b", {"A (*.a)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        std::vector<std::string> names;
        // The prepared string is a temporary that, before C++23, is gone once the loop body runs,
        // so the pairs have to hold their own text.
        for (const FilterPair& pair : FilterPairs(PrepareFilter(c.filter))) names.push_back(NameFilterOf(pair));
        EXPECT_EQ(names, c.nameFilters);
    }
}

// Our layer on Qt's dialog, answered by a handler in place of the user.
class OpenDialogTest : public ::testing::Test {
protected:
    // The lambda set by answer() captures this, so it must be taken out before the fixture dies.
    void TearDown() override { SetOpenDialogHandler({}); }

    void answer(bool accepted, const QString& path, int selectedFilter = 0) {
        SetOpenDialogHandler([=, this](QWidget*, const OpenDialogRequest& request) {
            m_requests.push_back(request);
            return OpenDialogAnswer{accepted, path, selectedFilter};
        });
    }

    std::vector<OpenDialogRequest> m_requests;
};

TEST_F(OpenDialogTest, RequestCarriesTitleFolderFiltersAndIndex) {
    const struct {
        std::int32_t filterIndex;
        // The one-based index minus one: 2 selects position 1, 3 selects position 2. With three
        // pairs, 0, 4 and -1 are out of range and fall back to the first pair.
        int selected;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filterIndex);
        m_requests.clear();
        answer(false, {});
        std::int32_t index = c.filterIndex;
        ShowOpenDialog(nullptr, "A|*.a|B|*.b|C|*.c", "Projektdatei auswählen", "/tmp", index);
        ASSERT_EQ(m_requests.size(), 1u);
        EXPECT_EQ(m_requests[0].title, QStringLiteral("Projektdatei auswählen"));
        EXPECT_EQ(m_requests[0].initialFolder, QStringLiteral("/tmp"));
        EXPECT_EQ(m_requests[0].nameFilters,
                  QStringList({QStringLiteral("A (*.a)"), QStringLiteral("B (*.b)"), QStringLiteral("C (*.c)")}));
        EXPECT_EQ(m_requests[0].selectedFilter, c.selected);
    }
}

TEST_F(OpenDialogTest, ResultAndFilterIndex) {
    const QString shortPath = QStringLiteral("/work/Demo/Demo.vbp");
    // Exactly 254 characters, some of them outside ASCII: characters count,
    // not bytes or UTF-16 units.
    QString path254 = QStringLiteral("/") + QString(240, QLatin1Char('a')) + QStringLiteral("/äöü𝄞.vbp");
    // The draft has 250 characters, so four "b" go in after the leading slash. The result has 254
    // characters but 255 UTF-16 units and 260 UTF-8 bytes, so a limit counted in either of those
    // would reject it.
    path254 = path254.left(1) + QString(254 - path254.toUcs4().size(), QLatin1Char('b')) + path254.mid(1);
    ASSERT_EQ(path254.toUcs4().size(), 254);
    const QString path255 = QStringLiteral("/c") + path254.mid(1);
    ASSERT_EQ(path255.toUcs4().size(), 255);

    const struct {
        const char* name;
        bool accepted;
        QString path;
        int selected;
        std::string result;
        // Position plus one when a file was chosen, so 1 gives 2; otherwise the 7 passed in, which
        // is no valid index for two pairs and so shows up an unwanted write.
        std::int32_t indexAfter;
    } cases[] = {
        {"chosen, second pair", true, shortPath, 1, "/work/Demo/Demo.vbp", 2},
        {"chosen, first pair", true, shortPath, 0, "/work/Demo/Demo.vbp", 1},
        {"cancelled: index unchanged", false, QString(), 0, "", 7},
        {"254 characters: whole", true, path254, 0, path254.toStdString(), 1},
        {"255 characters: the dialog fails", true, path255, 1, "", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.accepted, c.path, c.selected);
        std::int32_t index = 7;
        EXPECT_EQ(ShowOpenDialog(nullptr, "A|*.a|B|*.b", "T", "", index), c.result);
        EXPECT_EQ(index, c.indexAfter);
    }
}

// The real Qt dialog, driven from inside its event loop.
TEST_F(OpenDialogTest, RealDialogTakesTheSettingsAndGivesTheChosenFile) {
    TempFolder folder;
    folder.write("Projekt.vbp", "Form=Main.frm\r\n");
    folder.write("Liesmich.txt", "");
    const QString chosen = QString::fromStdString((folder.path() / "Projekt.vbp").string());

    // An ASSERT inside the callback leaves only the callback, and a callback that never ran would
    // report nothing, so the flag is checked after the call.
    bool seen = false;
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Projektdatei auswählen"));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->nameFilters(),
                  QStringList({QStringLiteral("Projektdatei (*.vbp)"), QStringLiteral("Alle (*.*)")}));
        EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("Alle (*.*)"));
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link.
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(),
                  QDir(QString::fromStdString(folder.path().string())).canonicalPath());
        // Moves from the second filter to the first, so the index must come back as 1 and not as
        // the 2 passed in.
        dialog->selectNameFilter(QStringLiteral("Projektdatei (*.vbp)"));
        dialog->selectFile(chosen);
        // QFileDialog::accept is protected, so the call goes through the public QDialog::accept;
        // being virtual, it still runs QFileDialog's override.
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept checks the file
    });
    std::int32_t index = 2;
    const std::string result = ShowOpenDialog(nullptr, "Projektdatei (*.vbp)|*.vbp|Alle|*.*", "Projektdatei auswählen",
                                              folder.path().string(), index);
    EXPECT_TRUE(seen);
    EXPECT_EQ(result, chosen.toStdString());
    EXPECT_EQ(index, 1);
}

// A bare name typed into the real dialog names the file in the folder it
// shows, not in the program's current folder; the folder it showed at the end
// is told, after "Abbrechen" too.
TEST_F(OpenDialogTest, RealDialogTakesABareNameFromTheFolderItShowsAndTellsThatFolder) {
    TempFolder folder;
    folder.write("Projekt.vbp", "Form=Main.frm\r\n");
    folder.write("Anderswo/Leer.txt", "");
    // The current folder holds a file of the same name, so resolving the typed name there would
    // also find one; only the returned path tells the two apart.
    TempFolder current;
    current.write("Projekt.vbp", "");
    // The current folder belongs to the whole process, so it is saved here and put back at the end
    // for the tests that follow.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(current.path());
    const QString shown = QString::fromStdString(folder.path().string());
    const QString elsewhere = QString::fromStdString((folder.path() / "Anderswo").string());

    const struct {
        const char* name;
        bool accept;
        std::string result;
        QString folderAtEnd;
    } cases[] = {
        {"a bare name typed", true, (folder.path() / "Projekt.vbp").string(), shown},
        {"cancelled in another folder", false, "", elsewhere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        WhenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            seen = true;
            if (c.accept) {
                // The object name of the line edit inside Qt's own dialog; a native platform
                // dialog has no such child.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                name->setText(QStringLiteral("Projekt.vbp"));
                static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept looks the name up
            } else {
                // The folder is changed before the cancel, so the reported one must be the folder
                // last shown, not the one passed in.
                dialog->setDirectory(elsewhere);
                dialog->reject();
            }
        });
        std::int32_t index = 0;
        std::string folderAtEnd;
        EXPECT_EQ(
            ShowOpenDialog(nullptr, "Projektdatei (*.vbp)|*.vbp", "T", folder.path().string(), index, &folderAtEnd),
            c.result);
        EXPECT_TRUE(seen);
        EXPECT_EQ(QDir(QString::fromStdString(folderAtEnd)).canonicalPath(), QDir(c.folderAtEnd).canonicalPath());
    }
    std::filesystem::current_path(previous);
}

TEST_F(OpenDialogTest, RealDialogCancelAndOverlongPathGiveNothing) {
    TempFolder folder;
    // A file whose full path is longer than the dialog's buffer.
    std::string relative;
    while ((folder.path().string() + "/" + relative).size() < 270) relative += std::string(40, 'x') + "/";
    // The loop adds folders of 40 characters, each far below the usual limit of 255 for a single
    // name, until the path reaches 270; with this name it has at least 278.
    relative += "Lang.vbp";
    folder.write(relative, "");
    const QString longPath = QString::fromStdString((folder.path() / relative).string());
    ASSERT_GT(longPath.size(), MaxOpenDialogPath);

    const struct {
        const char* name;
        bool accept;
    } cases[] = {{"cancel", false}, {"path longer than 254 characters", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        WhenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            seen = true;
            if (c.accept) {
                dialog->selectFile(longPath);
                // Closed as accepted without QFileDialog's own check, which
                // waits for its file model to have read the deep folder.
                dialog->QDialog::accept();
            } else {
                dialog->reject();
            }
        });
        std::int32_t index = 5;
        EXPECT_EQ(ShowOpenDialog(nullptr, "Projektdatei (*.vbp)|*.vbp", "T", "", index), "");
        EXPECT_TRUE(seen);
        EXPECT_EQ(index, 5);
    }
}

}  // namespace
}  // namespace tulvex

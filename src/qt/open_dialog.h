#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QString>
#include <QStringList>

class QWidget;

namespace tulvex {

// The longest path the dialog hands back: its file buffer holds 254
// characters. A longer choice counts as a failure of the dialog.
inline constexpr int MaxOpenDialogPath = 254;

// Shows the open-file dialog modally over `owner` and returns the native path
// of the existing file the user chose, or "" when the user cancelled or the
// dialog failed; no message either way. `filter` is pairs of display text and
// pattern separated by "|"; `initialFolder` is a native path, "" leaves the
// choice to the dialog. `filterIndex` (1 is the first pair, 0 selects it too)
// gets the pair selected at confirmation, and keeps its value without a file.
// `shownFolder`, when given, gets the native folder the dialog showed when it
// closed, whether a file was chosen or not ("" when that is not known).
std::string ShowOpenDialog(QWidget* owner, std::string filter, std::string title, std::string initialFolder,
                           std::int32_t& filterIndex, std::string* shownFolder = nullptr);

// What the dialog is asked to show, after the filter has been prepared.
struct OpenDialogRequest {
    QString title;
    QString initialFolder;
    QStringList nameFilters;  // one per filter pair, in order
    int selectedFilter = 0;   // index into nameFilters
};

// What the dialog gave back.
struct OpenDialogAnswer {
    bool accepted = false;
    QString path;            // native path of the chosen file
    int selectedFilter = 0;  // index into the request's nameFilters
    QString folder{};        // native path of the folder shown at the end; "" when not known
};

// The real dialog: Qt's own file dialog, one existing file.
OpenDialogAnswer RunOpenDialog(QWidget* owner, const OpenDialogRequest& request);

// For tests: while a handler is set it answers instead of the real dialog.
// An empty handler restores the real dialog.
using OpenDialogHandler = std::function<OpenDialogAnswer(QWidget* owner, const OpenDialogRequest&)>;
void SetOpenDialogHandler(OpenDialogHandler handler);

}  // namespace tulvex

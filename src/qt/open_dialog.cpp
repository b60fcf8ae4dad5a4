#include "qt/open_dialog.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QDir>
#include <QFileDialog>

#include "wizard/open_dialog_filter.h"

namespace tulvex {

namespace {

OpenDialogHandler& Handler() {
    static OpenDialogHandler handler;
    return handler;
}

}  // namespace

void SetOpenDialogHandler(OpenDialogHandler handler) { Handler() = std::move(handler); }

OpenDialogAnswer RunOpenDialog(QWidget* owner, const OpenDialogRequest& request) {
    QFileDialog dialog(owner, request.title, request.initialFolder);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog speaks German with the program's translation and keeps
    // to "existing files only" the same way on every desktop; a portal dialog
    // could hand back a path into a document store instead of the project's
    // real folder, where the member files are.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!request.nameFilters.isEmpty()) {
        dialog.setNameFilters(request.nameFilters);
        dialog.selectNameFilter(request.nameFilters.value(request.selectedFilter));
    }
    const bool accepted = dialog.exec() == QDialog::Accepted;
    OpenDialogAnswer answer;
    // Where the user left the dialog, also after "Abbrechen": the next one
    // starts there while no project is loaded.
    answer.folder = QDir::toNativeSeparators(dialog.directory().absolutePath());
    const QStringList files = dialog.selectedFiles();
    if (!accepted || files.size() != 1) return answer;

    answer.accepted = true;
    answer.path = QDir::toNativeSeparators(files.front());
    answer.selectedFilter = std::max<int>(0, request.nameFilters.indexOf(dialog.selectedNameFilter()));
    return answer;
}

std::string ShowOpenDialog(QWidget* owner, std::string filter, std::string title, std::string initialFolder,
                           std::int32_t& filterIndex, std::string* shownFolder) {
    if (shownFolder) shownFolder->clear();
    const std::vector<FilterPair> pairs = FilterPairs(PrepareFilter(std::move(filter)));

    OpenDialogRequest request;
    request.title = QString::fromStdString(title);
    request.initialFolder = QString::fromStdString(initialFolder);
    for (const FilterPair& pair : pairs) request.nameFilters << QString::fromStdString(NameFilterOf(pair));
    // 0 and every index outside the list select the first pair.
    if (filterIndex >= 1 && filterIndex <= static_cast<std::int32_t>(pairs.size())) {
        request.selectedFilter = filterIndex - 1;
    }

    const OpenDialogAnswer answer = Handler() ? Handler()(owner, request) : RunOpenDialog(owner, request);
    if (shownFolder) *shownFolder = answer.folder.toStdString();
    if (!answer.accepted || answer.path.isEmpty()) return {};
    // Counted in characters, not UTF-16 units.
    if (answer.path.toUcs4().size() > MaxOpenDialogPath) return {};

    if (!pairs.empty()) filterIndex = answer.selectedFilter + 1;
    return answer.path.toStdString();
}

}  // namespace tulvex

#pragma once

#include <string>

// Where the open-file dialog starts, and what a name typed into it names: the
// same in every face. Paths here are native path texts in UTF-8, as the
// dialog takes and gives them.
namespace tulvex {

class OpenDialogFolder {
public:
    // The folder the dialog is to start in, noted as the one it shows until
    // it closes: the loaded project's folder (`projectFolder`, an internal
    // path text, relative to the current folder or empty for it) while it
    // exists, when `projectLoaded`; otherwise the last folder the dialog
    // showed, while it exists; otherwise the current folder. Absolute, never
    // empty: a dialog left to choose for itself may show one folder and look
    // up a bare name typed into it in another.
    std::string opening(bool projectLoaded, const std::string& projectFolder);

    // The dialog closed with `answer` ("" when cancelled), showing
    // `shownFolder` then ("" when the face cannot tell: the folder it opened
    // in counts). Returns the answer as a full path (see ResolveInFolder)
    // and remembers the folder for the next opening.
    std::string closed(const std::string& answer, const std::string& shownFolder);

    // The last folder the dialog showed; "" before it first closed.
    const std::string& lastShown() const { return m_lastShown; }

private:
    std::string m_opened;
    std::string m_lastShown;
};

// What a name typed into the dialog names: a name without a folder, or a path
// relative to one, lies in `shownFolder` (never in the program's current
// folder); a full path stays as it is, and so does "".
std::string ResolveInFolder(const std::string& answer, const std::string& shownFolder);

// Whether a native path text names a folder that exists.
bool IsExistingFolder(const std::string& native);

// The program's current folder, as a native path text.
std::string CurrentFolderText();

}  // namespace tulvex

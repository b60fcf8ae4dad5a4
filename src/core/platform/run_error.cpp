/*
 * Gives failures one form, a number with a German text, and throws them. RaiseError needs only the
 * number, from which RunError looks up its text. After a failed system call, the errno is first
 * mapped to such a number.
 */
#include "platform/run_error.h"

#include <cerrno>
#include <string>

namespace tulvex {

RunError::RunError(int number) : RunError(number, ErrorDescription(number)) {}

// The base class is initialised first and copies the text, so the move into m_description can't
// empty what() returns.
RunError::RunError(int number, std::string description)
    : std::runtime_error(description), m_number(number), m_description(std::move(description)) {}

std::string ErrorReportText(const RunError& error) {
    return "Fehler: " + std::to_string(error.number()) + "\r\n" + error.description();
}

std::string ErrorDescription(int number) {
    switch (number) {
    case 5: return "Unzulässiger Prozeduraufruf oder ungültiges Argument";
    case 6: return "Überlauf";
    case 7: return "Nicht genügend Speicher";
    case 52: return "Dateiname oder -nummer falsch";
    case 53: return "Datei nicht gefunden";
    case 57: return "Fehler beim Lesen oder Schreiben auf dem Gerät";
    case 58: return "Datei existiert bereits";
    case 61: return "Datenträger voll";
    case 70: return "Zugriff verweigert";
    case 75: return "Fehler beim Zugriff auf Pfad/Datei";
    case 76: return "Pfad nicht gefunden";
    // A number without its own text still gets this one, and the error keeps the number.
    default: return "Anwendungs- oder objektdefinierter Fehler";
    }
}

void RaiseError(int number) { throw RunError(number); }

int ErrorNumberFromErrno(int e) {
    switch (e) {
    // The system also sets ENOENT when a folder on the way is missing, so that gives 53, not 76.
    case ENOENT: return err::FileNotFound;
    case ENOTDIR: return err::PathNotFound;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG: return err::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return err::PermissionDenied;
    case EEXIST: return err::FileAlreadyExists;
    case EISDIR:
    case ENOTEMPTY:
    case EBUSY: return err::PathFileAccess;
    case ENAMETOOLONG:
    case EINVAL: return err::BadFileNameOrNumber;
    case ENOMEM: return err::OutOfMemory;
    default: return err::DeviceIo;
    }
}

}  // namespace tulvex

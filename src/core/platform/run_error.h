#pragma once

#include <stdexcept>
#include <string>

namespace tulvex {

// Error numbers of the classic VB runtime, the numbers users of VB6 tools know.
namespace err {
inline constexpr int InvalidArgument = 5;
inline constexpr int Overflow = 6;
inline constexpr int OutOfMemory = 7;
inline constexpr int BadFileNameOrNumber = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int DeviceIo = 57;
inline constexpr int FileAlreadyExists = 58;
inline constexpr int DiskFull = 61;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathFileAccess = 75;
inline constexpr int PathNotFound = 76;
}  // namespace err

// A run-time error: a non-zero number and a German description, as the
// message boxes show them ("Fehler: 53" / "Datei nicht gefunden").
class RunError : public std::runtime_error {
public:
    explicit RunError(int number);
    RunError(int number, std::string description);

    int number() const { return m_number; }
    const std::string& description() const { return m_description; }

private:
    int m_number;
    std::string m_description;
};

// The error as the wizard reports it: "Fehler: " and the number, a line
// break (CR LF), then the description.
std::string ErrorReportText(const RunError& error);

// The German description of a run-time error number.
std::string ErrorDescription(int number);

[[noreturn]] void RaiseError(int number);

// Maps an errno value of a failed file operation to a run-time error number.
int ErrorNumberFromErrno(int errnoValue);

}  // namespace tulvex

#pragma once

#include "platform/run_error.h"

namespace tulvex::test {

// The ways a chosen project file cannot be read, which the wizard's window
// state and its faces report alike: the file layer's operation that fails,
// the error it raises, and the message the user sees.
struct UnreadableProjectCase {
    const char* name;
    int failAtOperation;  // 0: the file is gone
    int error;
    const char* text;
};

inline constexpr UnreadableProjectCase kUnreadableProjectCases[] = {
    {"open refused", 1, err::PermissionDenied, "Fehler: 70\r\nZugriff verweigert"},
    {"read fails", 2, err::DeviceIo, "Fehler: 57\r\nFehler beim Lesen oder Schreiben auf dem Gerät"},
    {"file vanished", 0, err::FileNotFound, "Fehler: 53\r\nDatei nicht gefunden"},
};

}  // namespace tulvex::test

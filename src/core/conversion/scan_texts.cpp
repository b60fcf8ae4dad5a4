/*
 * Turns the findings of a scan into German lines: one for an old name and its replacement, one for
 * each kind of warning, and one for a member's state. Names taken from the scanned files pass
 * through Quoted, which decodes them, before Concat joins them with the fixed texts. An empty
 * result means there is nothing to tell.
 */
#include "conversion/scan_texts.h"

#include <initializer_list>
#include <string_view>

#include "conversion/convert_file.h"
#include "platform/codepage.h"
#include "platform/numbers.h"
#include "platform/run_error.h"

namespace tulvex {

namespace {

// Pieces appended one by one: GCC 12 takes "literal" + std::string chains in
// optimised builds for overlapping copies (a false -Wrestrict).
std::string Concat(std::initializer_list<std::string_view> pieces) {
    std::string out;
    // The pieces are views that own nothing. Temporaries such as Quoted's result live until the
    // caller's full expression ends, so they may be passed directly but not kept.
    for (const std::string_view piece : pieces) out.append(piece);
    return out;
}

std::string Quoted(const std::string& bytes) { return Concat({"\"", DecodeText(bytes), "\""}); }

}  // namespace

std::string OldNameText(const OldNameFound& found) {
    // found.entry indexes NewNames unchecked and must be a valid position in it.
    return Concat({Quoted(found.written), " wird zu \"", NewNames[found.entry], "\""});
}

std::string WarningText(const ScanWarning& warning) {
    switch (warning.kind) {
    case WarningKind::UnknownName:
        return Concat(
            {"Warnung: ", Quoted(warning.written), " ist keiner der vier alten Namen und bleibt unverändert"});
    case WarningKind::DesignerPart:
        return Concat({"Warnung: ", Quoted(warning.written),
                       " steht vor \"Attribute VB_Name\" (Designer-Teil) und bleibt unverändert"});
    case WarningKind::InsideIdentifier:
        return Concat({"Warnung: alter Name in einem längeren Bezeichner ", Quoted(warning.written),
                       "; er wird trotzdem ersetzt"});
    case WarningKind::LineEnds:
        return "Warnung: Zeilen enden nicht mit CR LF; die Datei bleibt unverändert, und die "
               "VB6-Entwicklungsumgebung lädt sie so nicht";
    case WarningKind::LineEndsRewritten:
        return "Warnung: Zeilen enden nicht mit CR LF; die Umstellung schreibt alle Zeilen mit CR LF zurück, "
               "wie die VB6-Entwicklungsumgebung sie braucht";
    case WarningKind::NoOldReference: return "Warnung: kein Verweis auf Tulvex 1.0 (tulvex.dll)";
    case WarningKind::AlreadyVersion2:
        return "Warnung: verweist schon auf Tulvex 2.0 (Tulvex2.dll) und bleibt unverändert";
    }
    // Reached only by a value outside the listed kinds; without a default the compiler can point
    // out a kind added later.
    return std::string();
}

std::string MemberStateText(const MemberScan& scan) {
    switch (scan.state) {
    case MemberState::Found: break;
    case MemberState::Missing:
    case MemberState::Unreadable:
        // Both states take number and description from the error the scan stored, so 53 starts the
        // text with "Fehler 53: ".
        return Concat({"Fehler ", Str(scan.errorNumber), ": ", ErrorDescription(scan.errorNumber)});
    case MemberState::ReadOnly:
        return "schreibgeschützt: eine Umstellung, die die Datei ändert, bricht mit Fehler 75 ab";
    }
    return std::string();
}

}  // namespace tulvex

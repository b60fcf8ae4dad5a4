/*
 * Builds the message box for a run-time error, adding the file's bare name and the closing note
 * only where they are not empty.
 */
#include "conversion/run_error_report.h"

#include <optional>

#include "platform/paths.h"

namespace tulvex {

MessageBoxRequest ErrorReportBox(const RunErrorReport& report) {
    std::string text = ErrorReportText(report.error);
    if (!report.file.empty()) text.append("\r\n\r\nDatei: ").append(NameOf(report.file));
    if (!report.note.empty()) text.append("\r\n\r\n").append(report.note);
    return {text, std::nullopt, MsgButtons::Ok, MsgIcon::None};
}

}  // namespace tulvex

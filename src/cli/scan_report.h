#pragma once

#include <string>

#include "conversion/project_scan.h"

namespace tulvex::cli {

// The text of --scan: one line per finding in the form compilers use,
// "PATH:LINE: text" ("PATH: text" for a whole file), the project file's
// first, then the members in list order (a file named twice once), then a
// summary line. Paths are native, relative to the current folder when the
// file lies below it.
std::string ScanReport(const ProjectScan& scan);

// The same text piece by piece, as the scan goes: the project file's lines,
// then each member's as it is scanned, then the summary. ScanReport is
// these pieces one after another.
class ScanReportWriter {
public:
    std::string projectFile(const ProjectScan& scan);
    std::string member(const MemberScan& member);
    std::string summary() const;

private:
    std::size_t m_names = 0;
    std::size_t m_warnings = 0;
    std::size_t m_withNames = 0;
    std::size_t m_missing = 0;
    std::size_t m_readOnly = 0;
};

// A path as --scan shows it (see ScanReport).
std::string ShownFilePath(const std::string& internal);

}  // namespace tulvex::cli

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

// A path as --scan shows it (see ScanReport).
std::string ShownFilePath(const std::string& internal);

}  // namespace tulvex::cli

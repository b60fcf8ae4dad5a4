#pragma once

#include <string>

#include "conversion/project_scan.h"

// The German texts that show what a scan found, the same in every face. The
// names and identifiers are decoded from Windows-1252; the results are UTF-8.
namespace tulvex {

// "\"Tulvex.PopUp\" wird zu \"Tulvex2.PopUp\"".
std::string OldNameText(const OldNameFound& found);

// "Warnung: ..." for one warning.
std::string WarningText(const ScanWarning& warning);

// Why the member cannot be looked into or would stop a run; empty when found
// and writable.
std::string MemberStateText(const MemberScan& scan);

}  // namespace tulvex

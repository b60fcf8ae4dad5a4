#pragma once

#include <string>

namespace tulvex::test {

// The reference line an upgraded project file gets, written out once for all
// tests (and the fuzz targets) instead of taken from the engine, so that a
// slip in the engine's literal shows.
inline const std::string kNewReferenceLine =
    "Reference=*\\G{5B8E1D27-3C94-4A6F-9D02-E7A15C68B3F0}#1.0#0#C:\\Windows\\System32\\Tulvex2.dll#Kornmark Tulvex 2.0";

// A reference to the version 1 library, as projects hold it.
inline const std::string kOldReferenceLine =
    "Reference=*\\G{6A0C4B11-0D2F-4B7E-9A51-3E8C2D7F1A40}#1.0#0#C:\\Programme\\Tulvex\\tulvex.dll#Tulvex 1.0";

}  // namespace tulvex::test

#pragma once

#include "conversion/quiet_windows.h"

namespace tulvex::test {

using tulvex::QuietWindows;

}  // namespace tulvex::test

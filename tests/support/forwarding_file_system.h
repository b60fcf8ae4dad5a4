#pragma once

#include "platform/forwarding_file_system.h"

namespace tulvex::test {

using tulvex::ForwardingFileSystem;

}  // namespace tulvex::test

#pragma once

#include "platform/null_picture_box.h"

namespace tulvex::test {

using tulvex::NullPictureBox;

}  // namespace tulvex::test

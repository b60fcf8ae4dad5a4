#pragma once

#include "interfaces/null_picture_box.h"

namespace tulvex::test {

using tulvex::NullPictureBox;

}  // namespace tulvex::test

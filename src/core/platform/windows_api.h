#pragma once

// <windows.h> for the Windows bodies of the platform layer. Its macros
// DeleteFile and CopyFile would rename our own functions of those names.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#undef DeleteFile
#undef CopyFile

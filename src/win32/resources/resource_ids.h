#pragma once

// The wizard's resources, shared by the resource script and the code.
#define IDI_TULVEX 101
#define IDI_OPEN_FOLDER 102
#define IDB_BANNER 103

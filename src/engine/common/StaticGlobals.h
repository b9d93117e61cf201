#pragma once
// The engine core's static service objects: the common object and the command system. The
// console-variable system, the file system and the other services keep theirs beside their
// own code.

#include "engine/common/CmdSystemLocal.h"
#include "engine/common/CommonLocal.h"

extern nuCommonLocal commonLocal;
extern nuCmdSystemLocal cmdSystemLocal;

#pragma once
// The command system's own commands: the command lists, exec and exec_savepath, vstr, echo,
// parse, wait, waitMsec and flashlight.

class nuCmdSystemLocal;

// Registers them with the system; their handlers then act on it.
void CmdSystem_RegisterBuiltins(nuCmdSystemLocal& system);

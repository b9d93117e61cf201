// The command buffer, as configuration files, key bindings, the console and the start-up
// command line fill it: lines split at unquoted ";" and line breaks, waits, exec of files
// that exec others, vstr of variables that hold commands, the fall-through to variables
// and impulses, and the multiplayer restriction.
//
// Input: one mode byte (bit 0 multiplayer, bit 1 cheats allowed, bit 2 the text arrives as
// a file run by exec instead of buffered text, bits 3-4 the number of extra passes), then
// the text. "inc.cfg" holds the text too, so it can exec itself; the variable "loop" holds
// "vstr loop" and "macro" holds the text. An input that buffers itself runs the pass to its
// line limit, which is slow: the tests' short pass keeps few executions.
//
// Beyond surviving: the buffer never holds more than 65,536 bytes, the bytes behind its
// content are zero after every pass, and a pass always ends.

#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "corelib/CmdArgs.h"
#include "engine/common/CmdSystemLocal.h"

namespace {

void Nothing_f(const nuCmdArgs&) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.Byte();
    const std::string text(in.Rest(), in.Left());

    TestHost host;
    host.session.multiplayer = (mode & 1) != 0;
    if ((mode & 2) != 0) {
        host.cvars.values["sv_cheats"] = "1";
    }
    host.cvars.values["loop"] = "vstr loop";
    host.cvars.values["macro"] = text;
    host.fileSystem.AddFile("inc.cfg", text);
    host.fileSystem.AddFile("fuzz.cfg", text);

    static nuCmdSystemLocal* system = new nuCmdSystemLocal;
    cmdSystem = system;
    system->Init();
    system->AddCommand("noclip", Nothing_f, CMD_FL_CHEAT, "a cheat");
    system->AddCommand("dmap", Nothing_f, CMD_FL_TOOL, "a tool");

    FuzzGuard([&] {
        if ((mode & 4) != 0) {
            system->BufferCommandText(CMD_EXEC_APPEND, "exec fuzz\n");
        } else {
            system->BufferCommandText(CMD_EXEC_APPEND, std::string(text.c_str()).c_str());
        }
        const int passes = 1 + ((mode >> 3) & 3);
        for (int i = 0; i < passes; i++) {
            system->ExecuteCommandBuffer();
            const int length = system->BufferLength();
            FUZZ_CHECK(length >= 0 && length <= nuCmdSystemLocal::MAX_CMD_BUFFER, std::to_string(length));
            const char* buffer = system->BufferData();
            for (int j = length; j < nuCmdSystemLocal::MAX_CMD_BUFFER; j++) {
                FUZZ_CHECK(buffer[j] == '\0', "byte " + std::to_string(j) + " behind the content");
            }
        }
    });
    system->Shutdown();
    return 0;
}

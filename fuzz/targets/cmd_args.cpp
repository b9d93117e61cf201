// Splitting a command line into arguments, as the console, config files and the network
// hand them over, and joining them again.
//
// Input: one mode byte (bit 0 keep every argument as a string, bits 1-7 drive the joins
// and appends), two bytes for the first and last argument to join, then the line. Up to
// its first zero byte the line is what TokenizeString sees; "$secret" names a private
// variable and "$a" and "$b" ordinary ones.
//
// Beyond surviving: at most 64 arguments, all inside the object's block; an index outside
// the arguments reads as ""; the private value never appears; copies hold the same
// arguments; and a line joined with escapes reads back as the same arguments.

#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "corelib/CmdArgs.h"
#include "engine/CVar.h"

namespace {

nuCVar secretVar("secret", "hunter2-private", CVAR_PRIVATE, "a private value");
constexpr char SECRET[] = "hunter2-private";

std::vector<std::string> Arguments(const nuCmdArgs& args) {
    std::vector<std::string> out;
    for (int i = 0; i < args.Argc(); i++) {
        out.emplace_back(args.Argv(i));
    }
    return out;
}

std::string Describe(const std::vector<std::string>& args) {
    std::string out;
    for (const std::string& a : args) {
        out += FuzzQuote(a) + " ";
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.Byte();
    const int start = static_cast<int8_t>(in.Byte());
    const int end = static_cast<int8_t>(in.Byte());
    const bool keepAsStrings = (mode & 1) != 0;
    // A terminated copy in a block of its own length.
    std::vector<char> line(in.Rest(), in.Rest() + in.Left());
    line.push_back('\0');

    TestHost host;
    host.cvars.variables["secret"] = &secretVar;
    host.cvars.values["a"] = "alpha";
    host.cvars.values["b"] = "two words";

    nuCmdArgs args;
    FuzzGuard([&] { args.TokenizeString(line.data(), keepAsStrings); });
    FUZZ_CHECK(args.Argc() >= 0 && args.Argc() <= nuCmdArgs::MAX_COMMAND_ARGS, "argument count");
    int count = -1;
    const char* const* argv = args.GetArgs(&count);
    FUZZ_CHECK(count == args.Argc(), "GetArgs count");
    const char* block = reinterpret_cast<const char*>(&args);
    for (int i = 0; i < count; i++) {
        FUZZ_CHECK(argv[i] >= block && argv[i] + std::strlen(argv[i]) < block + sizeof(args),
                   "argument " + std::to_string(i) + " outside the object");
        FUZZ_CHECK(std::strstr(argv[i], SECRET) == nullptr || std::strstr(line.data(), SECRET) != nullptr,
                   "the private value entered an argument");
    }
    FUZZ_CHECK(*args.Argv(-1) == '\0' && *args.Argv(count) == '\0' && *args.Argv(1000) == '\0',
               "an index outside the arguments");

    const std::vector<std::string> original = Arguments(args);
    {
        nuCmdArgs copy(args);
        FUZZ_CHECK(Arguments(copy) == original, "the copy differs");
        nuCmdArgs assigned;
        assigned = copy;
        FUZZ_CHECK(Arguments(assigned) == original, "the assigned copy differs");
    }

    args.Args(start, end, (mode & 2) != 0);
    if (count > 0) {
        // A line joined with escapes reads back as the same arguments.
        const std::string joined = args.Args(0, -1, true);
        nuCmdArgs again;
        again.TokenizeString(joined.c_str(), true);
        FUZZ_CHECK(Arguments(again) == original, "joined " + FuzzQuote(joined) + "\nfrom " +
                                                     Describe(original) + "\nread back as " +
                                                     Describe(Arguments(again)));
    }

    if (mode & 4) {
        // Appends fill the block and stop at its end or at 64 arguments.
        const std::string piece(line.data(), std::strlen(line.data()) % 300);
        for (int i = 0; i < 70; i++) {
            args.AppendArg((mode & 8) ? nullptr : piece.c_str());
        }
        FUZZ_CHECK(args.Argc() <= nuCmdArgs::MAX_COMMAND_ARGS, "append passed the argument limit");
        for (int i = 0; i < args.Argc(); i++) {
            FUZZ_CHECK(args.Argv(i) >= block &&
                           args.Argv(i) + std::strlen(args.Argv(i)) < block + sizeof(args),
                       "appended argument outside the object");
        }
        args.Args(start, end, (mode & 16) != 0);
    }
    if (mode & 32) {
        args.Clear();
        FUZZ_CHECK(args.Argc() == 0, "Clear left arguments");
    }
    nuCmdArgs::WipeArgs();
    return 0;
}

// Path editing on names that come from packs, mods, maps and console commands: joining,
// extensions, and taking a path apart into folder, file name, base name and extension.
//
// Input: one byte choosing where a piece of the path itself is appended, then the path and
// a second text (an extension or a path to append) separated by the first zero byte.
//
// Beyond surviving: the parts a path is taken apart into are its own prefix or suffix (the
// folder ends with a separator, an extension follows a dot); stripping never lengthens a
// path and keeps its start or its end; a set extension ends the path; appending keeps the
// path in front; the file-name hash stays within its 10 bits.

#include <string>

#include "FuzzSupport.h"
#include "corelib/Str.h"

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0 && prefix.size() <= text.size();
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    return suffix.size() <= text.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string S(const nuStr& s) {
    return std::string(s.c_str(), static_cast<size_t>(s.Length()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const int at = in.Byte();
    const std::string path = in.Until('\0');
    std::string other = in.Bytes(in.Left());
    other = other.substr(0, other.find('\0'));
    const nuStr original(path.c_str());
    const std::string quoted = FuzzQuote(path);
    TestHost host;

    nuStr part;
    original.ExtractFilePath(part);
    FUZZ_CHECK(StartsWith(path, S(part)) &&
                   (part.IsEmpty() || S(part).find_last_of("/\\") == S(part).size() - 1),
               "folder " + FuzzQuote(S(part)) + " of " + quoted);
    original.ExtractFileName(part);
    FUZZ_CHECK(EndsWith(path, S(part)), "file name " + FuzzQuote(S(part)) + " of " + quoted);
    original.ExtractFileBase(part);
    FUZZ_CHECK(path.find(S(part)) != std::string::npos, "base " + FuzzQuote(S(part)) + " of " + quoted);
    original.ExtractFileExtension(part);
    FUZZ_CHECK(EndsWith(path, S(part)) && (part.IsEmpty() || path[path.size() - part.Length() - 1] == '.'),
               "extension " + FuzzQuote(S(part)) + " of " + quoted);

    struct Strip {
        void (nuStr::*strip)();
        bool keepsStart;
    };
    const Strip strips[] = {{&nuStr::StripFileExtension, true},
                            {&nuStr::StripAbsoluteFileExtension, true},
                            {&nuStr::StripFilename, true},
                            {&nuStr::StripPath, false},
                            {&nuStr::LowerPathStripExtension, false}};
    for (const Strip& s : strips) {
        nuStr edited(original);
        (edited.*s.strip)();
        FUZZ_CHECK(edited.Length() <= original.Length(), "a strip lengthened " + quoted);
        if (s.strip != &nuStr::LowerPathStripExtension) {
            FUZZ_CHECK(s.keepsStart ? StartsWith(path, S(edited)) : EndsWith(path, S(edited)),
                       "stripped " + quoted + " to " + FuzzQuote(S(edited)));
        }
    }

    nuStr withExtension(original);
    withExtension.SetFileExtension(other.c_str());
    FUZZ_CHECK(EndsWith(S(withExtension), other) && withExtension.HasChar('.'),
               "extension " + FuzzQuote(other) + " set on " + quoted);
    nuStr withDefault(original);
    withDefault.SetDefaultExtension(other.c_str());
    FUZZ_CHECK(StartsWith(S(withDefault), path), "default extension on " + quoted);

    nuStr joined(original);
    joined.AppendPath(other.c_str());
    FUZZ_CHECK(StartsWith(S(joined), path) &&
                   joined.Length() <= original.Length() + 1 + static_cast<int>(other.size()),
               "appended " + FuzzQuote(other) + " to " + quoted);
    // A piece of the path itself, which the append may move while it reads it.
    nuStr self(original);
    self.AppendPath(self.c_str() + (self.Length() > 0 ? at % (self.Length() + 1) : 0));
    nuStr prefixed(original);
    prefixed.PrefixIfRelative(other.c_str());
    FUZZ_CHECK(EndsWith(S(prefixed), path), "prefixed " + quoted);

    const int hash = original.FileNameHash();
    FUZZ_CHECK(hash >= 0 && hash < 1024, "file-name hash " + std::to_string(hash));
    nuStr lower("left over");
    nuStr::CopyLowerPathBeforeDot(path.c_str(), lower);
    FUZZ_CHECK(static_cast<size_t>(lower.Length()) == path.find('.') ||
                   (path.find('.') == std::string::npos && lower.Length() == original.Length()),
               "lower path before the dot of " + quoted);
    nuStr::CopyLowerPathBeforeDot(lower.c_str() + lower.Length() / 2, lower);
    return 0;
}

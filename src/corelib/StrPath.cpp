// Path editing on nuStr: joining, separators, extensions, and taking a path apart into
// folder, file name, base name and extension. The engine's relative paths use '/', and
// '\' is accepted wherever a separator is looked for.

#include <cstdint>
#include <cstring>

#include "corelib/Lib.h"
#include "corelib/Str.h"

namespace {

inline bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Last separator in positions 0..last, or -1.
int LastSeparator(const char* text, int last) {
    for (int i = last; i >= 0; i--) {
        if (IsSeparator(text[i])) {
            return i;
        }
    }
    return -1;
}

// Last '.' in positions 0..last, or -1.
int LastDot(const char* text, int last) {
    for (int i = last; i >= 0; i--) {
        if (text[i] == '.') {
            return i;
        }
    }
    return -1;
}

// The path form of a byte: lower-cased by the case table, '\' written as '/'.
inline char LowerPathChar(char c) {
    if (c == '\\') {
        return '/';
    }
    const byte folded = nuStr::LowerCaseTable[static_cast<byte>(c)];
    return folded != 0 ? static_cast<char>(folded) : c;
}

} // namespace

//
// Editing
//

void nuStr::AppendPath(const char* text) {
    if (text == nullptr || text[0] == '\0') {
        return;
    }
    // Adding the separator may move our buffer, so a piece of ourselves is copied first.
    if (OffsetOf(text) >= 0) {
        const nuStr copy(text);
        AppendPath(copy.c_str());
        return;
    }
    if (length > 0 && data[length - 1] != '/') {
        Append('/');
    }
    const int start = length;
    Append(text[0] == '/' ? text + 1 : text);
    for (int i = start; i < length; i++) {
        if (data[i] == '\\') {
            data[i] = '/';
        }
    }
}

void nuStr::BackSlashesToSlashes() {
    ReplaceChar('\\', '/');
}

void nuStr::SlashesToBackSlashes() {
    ReplaceChar('/', '\\');
}

void nuStr::PrefixIfRelative(const char* prefix) {
    if (prefix == nullptr || IsSeparator(Text()[0])) {
        return;
    }
    Insert(prefix, 0);
}

void nuStr::SetFileExtension(const char* ext) {
    // Cutting the old extension could cut an extension taken from our own text.
    nuStr copy;
    if (ext == nullptr) {
        ext = "";
    } else if (OffsetOf(ext) >= 0) {
        copy = ext;
        ext = copy.c_str();
    }
    StripFileExtension();
    if (ext[0] != '.') {
        Append('.');
    }
    Append(ext);
}

void nuStr::SetDefaultExtension(const char* ext) {
    if (HasChar('.')) {
        return;
    }
    nuStr copy;
    if (ext == nullptr) {
        ext = "";
    } else if (OffsetOf(ext) >= 0) {
        copy = ext;
        ext = copy.c_str();
    }
    if (ext[0] != '.') {
        Append('.');
    }
    Append(ext);
}

void nuStr::StripFileExtension() {
    const int dot = LastDot(data, length - 1);
    if (dot >= 0) {
        length = dot;
        data[length] = '\0';
    }
}

void nuStr::StripAbsoluteFileExtension() {
    const void* dot = length > 0 ? std::memchr(data, '.', static_cast<size_t>(length)) : nullptr;
    if (dot != nullptr) {
        length = static_cast<int>(static_cast<const char*>(dot) - data);
        data[length] = '\0';
    }
}

void nuStr::StripFilename() {
    if (length == 0) {
        return;
    }
    // A separator at position 0 is not looked at: "/name" has no folder to keep.
    int cut = length - 1;
    while (cut > 0 && !IsSeparator(data[cut])) {
        cut--;
    }
    length = cut;
    data[length] = '\0';
}

void nuStr::StripPath() {
    const int separator = LastSeparator(data, length - 1);
    if (separator >= 0) {
        *this = data + separator + 1;
    }
}

//
// Taking apart
//

void nuStr::ExtractFilePath(nuStr& dest) const {
    const int separator = LastSeparator(data, length - 1);
    if (separator < 0) {
        dest.Empty();
        return;
    }
    Left(separator + 1, dest);
}

void nuStr::ExtractFileName(nuStr& dest) const {
    // The last byte is not looked at, so "a/b/" gives "b/".
    const int separator = LastSeparator(data, length - 2);
    Right(length - separator - 1, dest);
}

void nuStr::ExtractFileBase(nuStr& dest) const {
    const int start = LastSeparator(data, length - 2) + 1;
    int end = start;
    while (end < length && data[end] != '.' && data[end] != ',') {
        end++;
    }
    Mid(start, end - start, dest);
}

void nuStr::ExtractFileExtension(nuStr& dest) const {
    const int dot = LastDot(data, length - 2);
    if (dot < 0) {
        dest.Empty();
        return;
    }
    Right(length - dot - 1, dest);
}

//
// Lower-cased path forms for lookups
//

void nuStr::LowerPathStripExtension() {
    for (int i = 0; i < length; i++) {
        data[i] = LowerPathChar(data[i]);
    }
    StripFileExtension();
}

int nuStr::FileNameHash() const {
    // Unsigned, so long names wrap rather than overflow; only the low 10 bits are kept.
    uint32_t hash = 0;
    for (int i = 0; i < length && data[i] != '.'; i++) {
        hash += static_cast<uint32_t>(static_cast<byte>(LowerPathChar(data[i]))) *
                (119u + static_cast<uint32_t>(i));
    }
    return static_cast<int>(hash & 0x3ff);
}

void nuStr::CopyLowerPathBeforeDot(const char* text, nuStr& result) {
    if (text == nullptr) {
        result.Empty();
        return;
    }
    if (result.OffsetOf(text) >= 0) {
        const nuStr copy(text);
        CopyLowerPathBeforeDot(copy.c_str(), result);
        return;
    }
    const char* dot = std::strchr(text, '.');
    const size_t count = dot != nullptr ? static_cast<size_t>(dot - text) : std::strlen(text);
    const int checked = nuLib::SizeToInt(count, "nuStr::CopyLowerPathBeforeDot");
    result.EnsureCapacity(count + 1, false);
    for (int i = 0; i < checked; i++) {
        result.data[i] = LowerPathChar(text[i]);
    }
    result.data[checked] = '\0';
    result.length = checked;
}

// Base64 encoding and decoding. Each group of three bytes is split into four six-bit
// values through the byte-order table, so the library's byte-order set-up (nuLib::Init)
// must have run first.

#include "corelib/Base64.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "corelib/Heap.h"
#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "engine/FileSystem.h"

namespace {

const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool IsSkippedWhiteSpace(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Joins `count` (2 to 4) six-bit values and writes the count - 1 bytes they carry.
void WriteGroup(const byte* values, int count, byte* to) {
    byte group[4] = {0, 0, 0, 0};
    std::memcpy(group, values, static_cast<size_t>(count));
    const int joined = Swap_IntFromSixtets(group);
    byte bytes[4];
    std::memcpy(bytes, &joined, sizeof(bytes));
    std::memcpy(to, bytes, static_cast<size_t>(count - 1));
}

} // namespace

nuBase64::nuBase64(const nuBase64& other) {
    if (other.data != nullptr) {
        SetText(other.c_str(), other.len);
    }
}

nuBase64& nuBase64::operator=(const nuBase64& other) {
    if (this != &other) {
        if (other.data != nullptr) {
            SetText(other.c_str(), other.len);
        } else {
            Release();
        }
    }
    return *this;
}

nuBase64& nuBase64::operator=(const nuStr& text) {
    SetText(text);
    return *this;
}

nuBase64& nuBase64::operator=(const char* text) {
    if (text == nullptr) {
        StoreEmpty();
    } else {
        SetText(text, nuLib::SizeToInt(std::strlen(text), "nuBase64::operator="));
    }
    return *this;
}

void nuBase64::SetText(const nuStr& text) {
    SetText(text.c_str(), text.Length());
}

void nuBase64::SetText(const char* text, int length) {
    // A fresh block first: the text may be this object's own.
    byte* block = static_cast<byte*>(Mem_Alloc(static_cast<size_t>(length) + 1));
    std::memcpy(block, text, static_cast<size_t>(length));
    block[length] = 0;
    Release();
    data = block;
    len = length;
    alloced = length + 1;
}

void nuBase64::StoreEmpty() {
    EnsureAlloced(1);
    data[0] = 0;
    len = 0;
}

void nuBase64::EnsureAlloced(int size) {
    if (size > alloced) {
        Release();
        data = static_cast<byte*>(Mem_Alloc(static_cast<size_t>(size)));
        alloced = size;
    }
}

void nuBase64::Release() {
    if (data != nullptr) {
        Mem_Free(data);
    }
    data = nullptr;
    len = 0;
    alloced = 0;
}

void nuBase64::Encode(const byte* from, int size) {
    if (from == nullptr || size <= 0) {
        StoreEmpty();
        return;
    }
    const int64_t out = (static_cast<int64_t>(size) + 2) / 3 * 4;
    if (out + 1 > INT32_MAX) {
        StoreEmpty();
        return;
    }
    // Bytes inside our own buffer would be freed by the reallocation below.
    std::vector<byte> copy;
    if (data != nullptr && from >= data && from < data + alloced) {
        copy.assign(from, from + size);
        from = copy.data();
    }
    EnsureAlloced(static_cast<int>(out + 1));

    byte* p = data;
    for (int done = 0; done < size; done += 3) {
        const int take = size - done < 3 ? size - done : 3;
        byte group[4] = {0, 0, 0, 0};
        std::memcpy(group, from + done, static_cast<size_t>(take));
        int value;
        std::memcpy(&value, group, sizeof(value));
        byte values[4];
        Swap_SixtetsFromInt(values, value);
        p[0] = static_cast<byte>(alphabet[values[0]]);
        p[1] = static_cast<byte>(alphabet[values[1]]);
        p[2] = static_cast<byte>(take > 1 ? alphabet[values[2]] : '=');
        p[3] = static_cast<byte>(take > 2 ? alphabet[values[3]] : '=');
        p += 4;
    }
    *p = 0;
    len = static_cast<int>(p - data);
}

void nuBase64::Encode(const nuStr& src) {
    Encode(reinterpret_cast<const byte*>(src.c_str()), src.Length());
}

int nuBase64::DecodeChar(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

int nuBase64::Decode(byte* to) const {
    if (to == nullptr || data == nullptr || len <= 0) {
        return 0;
    }
    int64_t written = 0;
    byte values[4];
    int pending = 0;
    for (int i = 0; i < len; i++) {
        const char c = static_cast<char>(data[i]);
        if (IsSkippedWhiteSpace(c)) {
            continue;
        }
        if (c == '=') {
            break;
        }
        const int value = DecodeChar(c);
        if (value < 0) {
            // A broken text: keep the whole groups, drop the one in progress.
            return nuLib::SizeToInt(static_cast<uint64_t>(written), "nuBase64::Decode");
        }
        values[pending++] = static_cast<byte>(value);
        if (pending == 4) {
            WriteGroup(values, 4, to + written);
            written += 3;
            pending = 0;
        }
    }
    // A short last group: two values carry one byte, three carry two, one carries none.
    if (pending >= 2) {
        WriteGroup(values, pending, to + written);
        written += pending - 1;
    }
    return nuLib::SizeToInt(static_cast<uint64_t>(written), "nuBase64::Decode");
}

int nuBase64::DecodeLength() const {
    if (data == nullptr || len <= 0) {
        return 0;
    }
    int64_t count = 0;
    for (int i = 0; i < len; i++) {
        const char c = static_cast<char>(data[i]);
        if (IsSkippedWhiteSpace(c)) {
            continue;
        }
        if (DecodeChar(c) < 0) {
            break;
        }
        count++;
    }
    const int64_t bytes = count * 3 / 4;
    return bytes > INT32_MAX ? INT32_MAX : static_cast<int>(bytes);
}

void nuBase64::DecodeToString(nuStr& dest) const {
    const int size = DecodeLength();
    byte* buffer = static_cast<byte*>(Mem_Alloc(static_cast<size_t>(size) + 1));
    const int written = Decode(buffer);
    buffer[written] = 0;
    dest = reinterpret_cast<const char*>(buffer);
    Mem_Free(buffer);
}

void nuBase64::DecodeToFile(nuFile* file) const {
    if (file == nullptr) {
        return;
    }
    const int size = DecodeLength();
    byte* buffer = static_cast<byte*>(Mem_Alloc(static_cast<size_t>(size) + 1));
    const int written = Decode(buffer);
    if (written > 0) {
        file->Write(buffer, written);
    }
    Mem_Free(buffer);
}

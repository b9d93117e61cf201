#pragma once
// Helpers of the file-system tests: a temporary folder removed with its contents, and
// small writers and readers of whole files.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/files/File.h"

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvanor-files-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
        }
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string operator/(const std::string& name) const { return path + "/" + name; }

    std::string path;
};

// Writes the bytes, creating the parent folders.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The file's bytes; empty when it cannot be read.
inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A pattern that shows misplaced bytes: byte i is i * 7 + i / 251, so no period divides
// the block sizes of the readers.
inline std::string PatternBytes(size_t count) {
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; i++) {
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    }
    return bytes;
}

// A pack member held in memory: "inflates" in pieces no larger than `piece`, counts what
// it handed out, and can be told to fail.
class MemoryMemberReader : public nuPackMemberSource {
public:
    explicit MemoryMemberReader(std::string bytes, int32_t piece = 1 << 30)
        : bytes(std::move(bytes)), piece(piece) {}

    int32_t ReadCurrent(void* buffer, int32_t length) override {
        if (failCode != 0) {
            return failCode;
        }
        const int32_t left = static_cast<int32_t>(bytes.size()) - position;
        const int32_t count = std::min({length, left, piece});
        std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(std::max(count, 0)));
        position += std::max(count, 0);
        return std::max(count, 0);
    }
    int32_t TellCurrent() override { return position; }
    bool Reopen() override {
        reopens++;
        if (reopenFails) {
            return false;
        }
        position = 0;
        return true;
    }

    std::string bytes;
    int32_t piece;
    int32_t position = 0;
    int32_t failCode = 0;
    bool reopenFails = false;
    int reopens = 0;
};

// Writing test packs with minizip's zip writer, and finding their records again.

#include "PackFixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <zip.h>

bool WritePackFile(const std::string& path, const std::vector<packEntry_t>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        return false;
    }
    bool ok = true;
    for (const packEntry_t& entry : entries) {
        zip_fileinfo info = {};
        const int method = entry.stored ? 0 : Z_DEFLATED;
        const int level = entry.stored ? 0 : Z_DEFAULT_COMPRESSION;
        ok =
            ok &&
            zipOpenNewFileInZip64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                  level, 0) == ZIP_OK &&
            zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) == ZIP_OK &&
            zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

std::string ReadWholeFile(const std::string& path) {
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char block[65536];
        size_t read;
        while ((read = std::fread(block, 1, sizeof(block), file)) > 0) {
            bytes.append(block, read);
        }
        std::fclose(file);
    }
    return bytes;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

namespace {

uint32_t Little(const std::string& bytes, size_t offset, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    }
    return value;
}

} // namespace

zipLayout_t ReadZipLayout(const std::string& bytes) {
    zipLayout_t layout;
    if (bytes.size() < 22) {
        return layout;
    }
    for (size_t at = bytes.size() - 22;; --at) {
        if (bytes.compare(at, 4, "PK\x05\x06") == 0) {
            layout.endRecord = at;
            break;
        }
        if (at == 0) {
            return layout;
        }
    }
    const size_t count = Little(bytes, layout.endRecord + 10, 2);
    size_t entry = Little(bytes, layout.endRecord + 16, 4);
    for (size_t i = 0; i < count && entry + 46 <= bytes.size(); ++i) {
        layout.centralEntries.push_back(entry);
        layout.localHeaders.push_back(Little(bytes, entry + 42, 4));
        entry +=
            46 + Little(bytes, entry + 28, 2) + Little(bytes, entry + 30, 2) + Little(bytes, entry + 32, 2);
    }
    return layout;
}

void PutLittle16(std::string& bytes, size_t offset, uint16_t value) {
    bytes[offset] = static_cast<char>(value & 0xff);
    bytes[offset + 1] = static_cast<char>(value >> 8);
}

void PutLittle32(std::string& bytes, size_t offset, uint32_t value) {
    PutLittle16(bytes, offset, static_cast<uint16_t>(value & 0xffff));
    PutLittle16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvanor-packs-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
        path = pattern;
    }
}

TempFolder::~TempFolder() {
    if (!path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

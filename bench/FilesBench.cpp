// Reading large files whole through the file system, from a loose folder and from pack
// members (stored and deflated), beside plain fread of the same bytes. The packs here are
// members on disk read through the pack-member file with zlib, as the pack code reads
// them; the archive's own directory is not part of what is timed.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/FileSystemLocal.h"

namespace {

constexpr size_t FILE_SIZE = 64u << 20;

// Reads one member stored at an offset of a file on disk, stored or raw-deflated.
class DiskMemberReader : public nuPackMemberSource {
public:
    DiskMemberReader(const std::string& path, long offset, long compressedSize, bool deflated)
        : offset(offset), compressedSize(compressedSize), deflated(deflated) {
        stream = std::fopen(path.c_str(), "rb");
        Reopen();
    }
    ~DiskMemberReader() override {
        if (deflated) {
            inflateEnd(&z);
        }
        if (stream != nullptr) {
            std::fclose(stream);
        }
    }

    int32_t ReadCurrent(void* buffer, int32_t length) override {
        if (!deflated) {
            const long left = compressedSize - consumed;
            const size_t want = static_cast<size_t>(std::min<long>(length, left));
            const size_t got = std::fread(buffer, 1, want, stream);
            consumed += static_cast<long>(got);
            inflated += static_cast<int32_t>(got);
            return static_cast<int32_t>(got);
        }
        z.next_out = static_cast<Bytef*>(buffer);
        z.avail_out = static_cast<uInt>(length);
        while (z.avail_out > 0) {
            if (z.avail_in == 0 && consumed < compressedSize) {
                const size_t want =
                    static_cast<size_t>(std::min<long>(sizeof(input), compressedSize - consumed));
                z.avail_in = static_cast<uInt>(std::fread(input, 1, want, stream));
                z.next_in = input;
                consumed += static_cast<long>(z.avail_in);
            }
            const int result = inflate(&z, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                break;
            }
            if (result != Z_OK) {
                return -3;
            }
        }
        const int32_t got = length - static_cast<int32_t>(z.avail_out);
        inflated += got;
        return got;
    }
    int32_t TellCurrent() override { return inflated; }
    bool Reopen() override {
        if (stream == nullptr || std::fseek(stream, offset, SEEK_SET) != 0) {
            return false;
        }
        consumed = 0;
        inflated = 0;
        if (deflated) {
            if (started) {
                inflateEnd(&z);
            }
            z = z_stream{};
            started = inflateInit2(&z, -MAX_WBITS) == Z_OK;
            return started;
        }
        return true;
    }

private:
    FILE* stream = nullptr;
    long offset;
    long compressedSize;
    bool deflated;
    long consumed = 0;
    int32_t inflated = 0;
    bool started = false;
    z_stream z{};
    Bytef input[65536];
};

struct member_t {
    long offset;
    long compressedSize;
    int32_t size;
    bool deflated;
};

class DiskPack : public fsSearchPack {
public:
    DiskPack(std::string path, std::map<std::string, member_t> members)
        : path(std::move(path)), members(std::move(members)) {}
    const char* GetOSPath() const override { return path.c_str(); }
    uint32_t GetChecksum() const override { return 1; }
    bool FindMember(const char* relativePath, int32_t& size, int32_t& crc) override {
        auto it = members.find(relativePath);
        if (it == members.end()) {
            return false;
        }
        size = it->second.size;
        crc = 0;
        return true;
    }
    nuFile* OpenMember(const char* relativePath) override {
        const member_t& m = members.at(relativePath);
        return new nuFile_InZip(
            relativePath, (path + "/" + relativePath).c_str(),
            std::make_unique<DiskMemberReader>(path, m.offset, m.compressedSize, m.deflated), 0, m.size, 1,
            0);
    }

private:
    std::string path;
    std::map<std::string, member_t> members;
};

// One folder with the same content as a loose file and as two pack members.
struct Fixture {
    Fixture() {
        root = std::filesystem::temp_directory_path() / ("kelvanor-files-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "basevy");
        // Text-like bytes that deflate about as well as game content does.
        bytes.resize(FILE_SIZE);
        uint32_t seed = 12345;
        for (size_t i = 0; i < bytes.size(); i++) {
            seed = seed * 1103515245u + 12345u;
            bytes[i] = "abcdefghij0123456789 {}\n"[(seed >> 16) % 24];
        }
        loosePath = (root / "basevy" / "big.bin").string();
        std::ofstream(loosePath, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::ofstream(root / "basevy" / "default.cfg") << "\n";

        // The pack: the stored member, then the deflated one.
        std::vector<Bytef> packed(compressBound(static_cast<uLong>(bytes.size())));
        z_stream z{};
        deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        z.next_in = reinterpret_cast<Bytef*>(bytes.data());
        z.avail_in = static_cast<uInt>(bytes.size());
        z.next_out = packed.data();
        z.avail_out = static_cast<uInt>(packed.size());
        deflate(&z, Z_FINISH);
        const long deflatedSize = static_cast<long>(z.total_out);
        deflateEnd(&z);
        packPath = (root / "basevy" / "pak0.pk4").string();
        std::ofstream pack(packPath, std::ios::binary);
        pack.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        pack.write(reinterpret_cast<const char*>(packed.data()), deflatedSize);
        members["stored.bin"] = {0, static_cast<long>(bytes.size()), static_cast<int32_t>(bytes.size()),
                                 false};
        members["deflated.bin"] = {static_cast<long>(bytes.size()), deflatedSize,
                                   static_cast<int32_t>(bytes.size()), true};
        compressionRatio = static_cast<double>(deflatedSize) / static_cast<double>(bytes.size());

        fs_basepath.SetString(root.string().c_str());
        fs_savepath.SetString(root.string().c_str());
        fs_game.SetString("basevy");
        fileSystem.SetPackMounter([this](const char*, const char* folder, const char*) {
            std::vector<std::unique_ptr<fsSearchPack>> packs;
            if (std::string(folder) == "basevy") {
                packs.push_back(std::make_unique<DiskPack>(packPath, members));
            }
            return packs;
        });
        fileSystem.Init();
    }
    ~Fixture() {
        fileSystem.Shutdown(false);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::filesystem::path root;
    std::string bytes;
    std::string loosePath;
    std::string packPath;
    std::map<std::string, member_t> members;
    double compressionRatio = 0;
    nuFileSystemLocal fileSystem;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_PlainFread(benchmark::State& state) {
    Fixture& f = Shared();
    std::vector<char> buffer(FILE_SIZE + 1);
    for (auto _ : state) {
        FILE* stream = std::fopen(f.loosePath.c_str(), "rb");
        const size_t got = std::fread(buffer.data(), 1, FILE_SIZE, stream);
        std::fclose(stream);
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FILE_SIZE));
}
BENCHMARK(BM_PlainFread)->Unit(benchmark::kMillisecond);

// ReadFile hands out a new buffer each time; its first touch costs page faults that a
// reused buffer does not pay, so fread gets the same fresh buffer here.
void BM_PlainFreadFreshBuffer(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        char* buffer = static_cast<char*>(std::malloc(FILE_SIZE + 1));
        FILE* stream = std::fopen(f.loosePath.c_str(), "rb");
        const size_t got = std::fread(buffer, 1, FILE_SIZE, stream);
        std::fclose(stream);
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FILE_SIZE));
}
BENCHMARK(BM_PlainFreadFreshBuffer)->Unit(benchmark::kMillisecond);

void ReadThroughFileSystem(benchmark::State& state, const char* path) {
    Fixture& f = Shared();
    for (auto _ : state) {
        void* buffer = nullptr;
        const int32_t length = f.fileSystem.ReadFile(path, &buffer);
        if (length != static_cast<int32_t>(FILE_SIZE)) {
            state.SkipWithError("short read");
        }
        benchmark::DoNotOptimize(buffer);
        f.fileSystem.FreeFile(buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FILE_SIZE));
    state.counters["deflated/size"] = f.compressionRatio;
}

// Opened through the search path and read into a reused buffer: the file system's own cost.
void ReadIntoReusedBuffer(benchmark::State& state, const char* path) {
    Fixture& f = Shared();
    std::vector<char> buffer(FILE_SIZE + 1);
    for (auto _ : state) {
        nuFile* file = f.fileSystem.OpenFileReadSearch3(path, 0, nullptr);
        if (file == nullptr ||
            file->Read(buffer.data(), static_cast<int32_t>(FILE_SIZE)) != static_cast<int32_t>(FILE_SIZE)) {
            state.SkipWithError("short read");
        }
        f.fileSystem.CloseFile(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FILE_SIZE));
}

void BM_FolderRead(benchmark::State& state) {
    ReadIntoReusedBuffer(state, "big.bin");
}
BENCHMARK(BM_FolderRead)->Unit(benchmark::kMillisecond);

void BM_PackStoredRead(benchmark::State& state) {
    ReadIntoReusedBuffer(state, "stored.bin");
}
BENCHMARK(BM_PackStoredRead)->Unit(benchmark::kMillisecond);

void BM_PackDeflatedRead(benchmark::State& state) {
    ReadIntoReusedBuffer(state, "deflated.bin");
}
BENCHMARK(BM_PackDeflatedRead)->Unit(benchmark::kMillisecond);

void BM_FolderReadFile(benchmark::State& state) {
    ReadThroughFileSystem(state, "big.bin");
}
BENCHMARK(BM_FolderReadFile)->Unit(benchmark::kMillisecond);

void BM_PackStoredReadFile(benchmark::State& state) {
    ReadThroughFileSystem(state, "stored.bin");
}
BENCHMARK(BM_PackStoredReadFile)->Unit(benchmark::kMillisecond);

void BM_PackDeflatedReadFile(benchmark::State& state) {
    ReadThroughFileSystem(state, "deflated.bin");
}
BENCHMARK(BM_PackDeflatedReadFile)->Unit(benchmark::kMillisecond);

} // namespace

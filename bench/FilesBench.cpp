// Reading large files whole through the file system, from a loose folder and from the
// members (stored and deflated) of a pk4 pack it mounted, beside plain fread of the same
// bytes. Mounting the pack is not part of what is timed.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PackFixture.h"
#include "engine/files/FileSystemLocal.h"

namespace {

constexpr size_t FILE_SIZE = 64u << 20;

// One folder with the same content as a loose file and as two members of a real pk4 pack,
// which the file system mounts itself.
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

        const std::string packPath = (root / "basevy" / "pak0.pk4").string();
        if (!WritePackFile(packPath, {{"stored.bin", bytes, true}, {"deflated.bin", bytes}})) {
            std::fprintf(stderr, "files_bench: could not write %s\n", packPath.c_str());
            std::exit(1);
        }
        compressionRatio = static_cast<double>(std::filesystem::file_size(packPath) - bytes.size()) /
                           static_cast<double>(bytes.size());

        fs_basepath.SetString(root.string().c_str());
        fs_savepath.SetString(root.string().c_str());
        fs_game.SetString("basevy");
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
    // The deflated member's share of its size (the pack less the stored copy).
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

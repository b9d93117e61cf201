// Mounting and reading pk4 packs: a search path of 20 packs of 5,000 members each, written
// once at start-up into a temporary folder. Each of our operations runs beside the same
// work done with minizip's own calls, the reference:
//   - mounting: OpenPack (directory read, names normalized and checked, hashed, checksum)
//     against a plain unzGoToFirstFile/unzGoToNextFile walk that reads each entry's name;
//   - finding: FindPackMember against unzLocateFile, which walks the directory;
//   - opening and reading one small member: OpenPackMember against unzLocateFile on an
//     open archive followed by unzOpenCurrentFile.

#include <benchmark/benchmark.h>

#include <unzip.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PackFixture.h"
#include "engine/files/Pack.h"
#include "engine/files/PackMemberReader.h"

namespace {

constexpr int PACKS = 20;
constexpr int MEMBERS = 5000;

std::string MemberName(int pack, int member) {
    char name[96];
    std::snprintf(name, sizeof(name), "textures/set%02d/area%03d/Surface_%05d.tga", pack, member / 50,
                  member);
    return name;
}

struct searchPath_t {
    TempFolder folder;
    std::vector<std::string> paths;

    searchPath_t() {
        for (int p = 0; p < PACKS; ++p) {
            std::vector<packEntry_t> entries;
            entries.reserve(MEMBERS);
            for (int m = 0; m < MEMBERS; ++m) {
                // Small members, every eighth deflated, as texture packs mix both.
                entries.push_back({MemberName(p, m),
                                   std::string(48 + m % 64, static_cast<char>('a' + m % 26)), m % 8 != 0});
            }
            char name[32];
            std::snprintf(name, sizeof(name), "pak%03d.pk4", p);
            paths.push_back(folder / name);
            if (!WritePackFile(paths.back(), entries)) {
                std::fprintf(stderr, "could not write %s\n", paths.back().c_str());
            }
        }
    }
};

const searchPath_t& SearchPath() {
    static const searchPath_t searchPath;
    return searchPath;
}

// The names looked up: spread over every pack, the same for both sides.
std::vector<std::pair<int, std::string>> LookupNames() {
    std::vector<std::pair<int, std::string>> names;
    uint32_t seed = 12345;
    for (int i = 0; i < 256; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int pack = static_cast<int>((seed >> 8) % PACKS);
        names.emplace_back(pack, MemberName(pack, static_cast<int>((seed >> 16) % MEMBERS)));
    }
    return names;
}

void BM_MountPacks(benchmark::State& state) {
    const searchPath_t& search = SearchPath();
    for (auto _ : state) {
        int members = 0;
        for (const std::string& path : search.paths) {
            pk4Pack_t* pack = OpenPack(path.c_str());
            members += pack != nullptr ? static_cast<int>(pack->members.size()) : 0;
            ClosePack(pack);
        }
        if (members != PACKS * MEMBERS) {
            state.SkipWithError("a pack did not mount whole");
        }
    }
    state.SetItemsProcessed(state.iterations() * PACKS * MEMBERS);
}
BENCHMARK(BM_MountPacks)->Unit(benchmark::kMillisecond);

void BM_MountPacks_MinizipWalk(benchmark::State& state) {
    const searchPath_t& search = SearchPath();
    for (auto _ : state) {
        int members = 0;
        for (const std::string& path : search.paths) {
            unzFile archive = unzOpen64(path.c_str());
            char name[2048];
            unz_file_info64 info;
            for (int err = unzGoToFirstFile(archive); err == UNZ_OK; err = unzGoToNextFile(archive)) {
                unzGetCurrentFileInfo64(archive, &info, name, sizeof(name), nullptr, 0, nullptr, 0);
                benchmark::DoNotOptimize(name[0]);
                ++members;
            }
            unzClose(archive);
        }
        if (members != PACKS * MEMBERS) {
            state.SkipWithError("a pack did not read whole");
        }
    }
    state.SetItemsProcessed(state.iterations() * PACKS * MEMBERS);
}
BENCHMARK(BM_MountPacks_MinizipWalk)->Unit(benchmark::kMillisecond);

// Look-ups in mounted packs (opened once, outside the timing).
void BM_FindMember(benchmark::State& state) {
    const searchPath_t& search = SearchPath();
    std::vector<pk4Pack_t*> packs;
    for (const std::string& path : search.paths) {
        packs.push_back(OpenPack(path.c_str()));
    }
    const auto names = LookupNames();
    for (auto _ : state) {
        for (const auto& [pack, name] : names) {
            benchmark::DoNotOptimize(FindPackMember(packs[pack], name.c_str()));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
    for (pk4Pack_t* pack : packs) {
        ClosePack(pack);
    }
}
BENCHMARK(BM_FindMember);

void BM_FindMember_MinizipLocate(benchmark::State& state) {
    const searchPath_t& search = SearchPath();
    std::vector<unzFile> archives;
    for (const std::string& path : search.paths) {
        archives.push_back(unzOpen64(path.c_str()));
    }
    const auto names = LookupNames();
    for (auto _ : state) {
        for (const auto& [pack, name] : names) {
            benchmark::DoNotOptimize(unzLocateFile(archives[pack], name.c_str(), 2));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
    for (unzFile archive : archives) {
        unzClose(archive);
    }
}
BENCHMARK(BM_FindMember_MinizipLocate)->Unit(benchmark::kMicrosecond);

// Opening a member by name and reading it whole.
void BM_OpenAndReadMember(benchmark::State& state) {
    const searchPath_t& search = SearchPath();
    std::vector<pk4Pack_t*> packs;
    for (const std::string& path : search.paths) {
        packs.push_back(OpenPack(path.c_str()));
    }
    const auto names = LookupNames();
    char buffer[256];
    for (auto _ : state) {
        for (const auto& [pack, name] : names) {
            auto reader =
                OpenPackMember(packs[pack], FindPackMember(packs[pack], name.c_str()), name.c_str());
            benchmark::DoNotOptimize(reader->Read(buffer, sizeof(buffer)));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
    for (pk4Pack_t* pack : packs) {
        ClosePack(pack);
    }
}
BENCHMARK(BM_OpenAndReadMember)->Unit(benchmark::kMicrosecond);

void BM_OpenAndReadMember_MinizipLocate(benchmark::State& state) {
    const searchPath_t& search = SearchPath();
    std::vector<unzFile> archives;
    for (const std::string& path : search.paths) {
        archives.push_back(unzOpen64(path.c_str()));
    }
    const auto names = LookupNames();
    char buffer[256];
    for (auto _ : state) {
        for (const auto& [pack, name] : names) {
            unzFile archive = archives[pack];
            if (unzLocateFile(archive, name.c_str(), 2) == UNZ_OK && unzOpenCurrentFile(archive) == UNZ_OK) {
                benchmark::DoNotOptimize(unzReadCurrentFile(archive, buffer, sizeof(buffer)));
                unzCloseCurrentFile(archive);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
    for (unzFile archive : archives) {
        unzClose(archive);
    }
}
BENCHMARK(BM_OpenAndReadMember_MinizipLocate)->Unit(benchmark::kMicrosecond);

} // namespace

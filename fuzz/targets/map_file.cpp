// Map source files, as level designers and mods ship them: entities of key/value pairs
// with brushes in the plane, three-point and oldest forms and patches in both forms.
//
// Input: one mode byte, then the map text; from the first zero byte on, the rest is an
// export file beside the map. Mode bits: 0 read through the file system ("maps/fuzz.map",
// with the export file as "maps/fuzz.export") rather than from memory; 1 fold the
// func_groups (Resolve); 2 write the map back and read the written file again; 3 remove
// the primitives, 4 the func_groups, then the entity named by the first "name".
//
// A malformed map ends in the engine's error. Whatever loads must hold together: every
// primitive of a known kind, every patch within its grid, the checksum repeatable; and a
// map written by the engine must load again with the same entities and primitives.

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "corelib/text/MapFile.h"

namespace {

// The shape of a map: entities, their pairs and primitives, the sides of each brush and
// the grid of each patch.
std::string Shape(const nuMapFile& map) {
    std::string out;
    for (int e = 0; e < map.GetNumEntities(); e++) {
        const nuMapEntity* entity = map.GetEntity(e);
        out += "e" + std::to_string(entity->keyValues.NumEntries());
        for (int p = 0; p < entity->GetNumPrimitives(); p++) {
            const nuMapPrimitive* primitive = entity->GetPrimitive(p);
            if (primitive->GetType() == nuMapPrimitive::PRIMITIVE_BRUSH) {
                out += " b" + std::to_string(static_cast<const nuMapBrush*>(primitive)->GetNumSides());
            } else {
                const nuMapPatch* patch = static_cast<const nuMapPatch*>(primitive);
                out += " p" + std::to_string(patch->GetWidth()) + "x" + std::to_string(patch->GetHeight());
            }
        }
        out += "\n";
    }
    return out;
}

void CheckModel(const nuMapFile& map) {
    for (int e = 0; e < map.GetNumEntities(); e++) {
        const nuMapEntity* entity = map.GetEntity(e);
        FUZZ_CHECK(entity != nullptr, "a null entity");
        for (int p = 0; p < entity->GetNumPrimitives(); p++) {
            const nuMapPrimitive* primitive = entity->GetPrimitive(p);
            FUZZ_CHECK(primitive != nullptr, "a null primitive");
            if (primitive->GetType() == nuMapPrimitive::PRIMITIVE_BRUSH) {
                const nuMapBrush* brush = static_cast<const nuMapBrush*>(primitive);
                for (int s = 0; s < brush->GetNumSides(); s++) {
                    nuVec4 v[2];
                    brush->GetSide(s)->GetTextureVectors(v);
                }
                brush->GetGeometryCRC();
            } else {
                FUZZ_CHECK(primitive->GetType() == nuMapPrimitive::PRIMITIVE_PATCH, "a primitive of no kind");
                const nuMapPatch* patch = static_cast<const nuMapPatch*>(primitive);
                FUZZ_CHECK(patch->GetWidth() >= 0 && patch->GetHeight() >= 0 &&
                               patch->GetNumVertices() >= patch->GetWidth() * patch->GetHeight(),
                           "a patch grid larger than its vertices");
                for (int v = 0; v < patch->GetWidth() * patch->GetHeight(); v++) {
                    (void)(*patch)[v].position;
                }
                patch->GetGeometryCRC();
            }
        }
        entity->GetGeometryCRC();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.Byte();
    const std::string mapText = in.Until('\0');
    const std::string exportText = in.Bytes(in.Left());

    TestHost host;
    nuMapFile map;
    bool loaded = false;
    // The text in a block of its own length, so a read past it is caught.
    const std::vector<char> text(mapText.begin(), mapText.end());
    FuzzGuard([&] {
        if (mode & 1) {
            host.fileSystem.AddFile("maps/fuzz.map", mapText);
            if (!exportText.empty()) {
                host.fileSystem.AddFile("maps/fuzz.export", exportText);
            }
            loaded = map.Parse("maps/fuzz.map");
        } else {
            loaded = map.ParseMemory(text.data(), static_cast<int>(text.size()), "maps/fuzz.map");
        }
    });
    if (!loaded) {
        return 0;
    }
    CheckModel(map);
    const uint32_t crc = map.GetGeometryCRC();
    map.ComputeGeometryCRC();
    FUZZ_CHECK(map.GetGeometryCRC() == crc, "the geometry checksum is not repeatable");

    if (mode & 2) {
        FuzzGuard([&] { map.Resolve(); });
        CheckModel(map);
    }
    if (mode & 4) {
        const std::string shape = Shape(map);
        host.common.Clear();
        bool written = false;
        FuzzGuard([&] { written = map.Write("maps/written", ".map"); });
        if (written) {
            const std::string file = host.fileSystem.Contents("maps/written.map");
            nuMapFile again;
            bool reloaded = false;
            const bool clean = FuzzGuard([&] {
                reloaded = again.ParseMemory(file.data(), static_cast<int>(file.size()), "maps/written.map");
            });
            FUZZ_CHECK(clean && reloaded,
                       "the written map did not load: " +
                           (host.common.errors.empty() ? std::string() : host.common.errors.back()) + "\n" +
                           file);
            FUZZ_CHECK(Shape(again) == shape, "the written map has another shape:\n" + shape + "became\n" +
                                                  Shape(again) + "from\n" + file);
        }
    }
    if (mode & 8) {
        map.RemovePrimitiveData();
        CheckModel(map);
    }
    if (mode & 16) {
        FuzzGuard([&] {
            map.RemoveEntities("func_group");
            const char* name = map.GetNumEntities() > 0 ? map.GetEntity(0)->keyValues.GetString("name") : "";
            const nuStr copy = name;
            if (nuMapEntity* entity = map.FindEntity(copy.c_str())) {
                map.RemoveEntity(entity);
            }
        });
        CheckModel(map);
    }
    return 0;
}

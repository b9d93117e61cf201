// Entity-string files, the ".ent" replacement and ".entx" extender that a server or a mod
// puts beside a map to change its entities.
//
// Input: one mode byte, then the file. Mode bit 0: a replacement rather than an
// extender. Bit 1: put the file beside a small map and apply it there (ApplyEntityStrings)
// rather than checking the text alone (ParseEntityStrings); bit 2 puts both kinds beside
// the map, the file's first half as the replacement and its second half as the extender.
//
// A file is accepted whole or refused with the reader's report: refused, nothing changes
// (no entities come back, the map stays as it was read); accepted, every entity has a
// non-empty classname and a replacement begins with the world.

#include <string>

#include "FuzzSupport.h"
#include "corelib/text/MapFile.h"

namespace {

constexpr const char* MAP_TEXT =
    "Version 3\n"
    "{\n\"classname\" \"worldspawn\"\n"
    "{\n brushDef3\n {\n  ( 0 0 1 -8 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"floor\"\n }\n}\n}\n"
    "{\n\"classname\" \"func_door\"\n\"name\" \"door1\"\n}\n"
    "{\n\"classname\" \"func_group\"\n}\n";

// The entities with their pairs, one line each.
std::string Warnings(const TestHost& host) {
    std::string out;
    for (const std::string& w : host.common.warnings) {
        out += "\n  " + w;
    }
    return out;
}

// A refusal ends in the reader's own report (after the lexer's, when it found the fault).
// A report quoting a long token is cut at the engine's message length, so only its start
// is certain.
bool Refusal(const TestHost& host) {
    if (host.common.warnings.empty()) {
        return false;
    }
    const std::string& last = host.common.warnings.back();
    return last.rfind("Invalid entity-string ", 0) == 0 || last.rfind("Entity-string file", 0) == 0 ||
           last.rfind("Could not read", 0) == 0;
}

std::string Entities(const nuMapFile& map) {
    std::string out;
    for (int e = 0; e < map.GetNumEntities(); e++) {
        const nuDict& pairs = map.GetEntity(e)->keyValues;
        for (int i = 0; i < pairs.NumEntries(); i++) {
            out += FuzzQuote(pairs.EntryAt(i)->GetKey().c_str()) + "=" +
                   FuzzQuote(pairs.EntryAt(i)->GetValue().c_str()) + " ";
        }
        out += std::to_string(map.GetEntity(e)->GetNumPrimitives()) + "\n";
    }
    return out;
}

void CheckEntity(const nuMapEntity* entity) {
    FUZZ_CHECK(entity != nullptr, "a null entity");
    FUZZ_CHECK(entity->keyValues.GetString("classname")[0] != '\0', "an entity without a classname");
    FUZZ_CHECK(entity->GetNumPrimitives() == 0 || !entity->IsFromEntityString(),
               "an entity-string entity with primitives");
}

void ParseAlone(TestHost& host, bool replacement, const char* text, int length) {
    nuList<nuMapEntity*> entities;
    const bool ok = nuMapFile::ParseEntityStrings(
        text, length, replacement ? "maps/fuzz.ent" : "maps/fuzz.entx", replacement, entities);
    if (!ok) {
        FUZZ_CHECK(entities.Num() == 0, "a refused file gave entities");
        FUZZ_CHECK(Refusal(host), "a refused file was not reported:" + Warnings(host));
    } else {
        FUZZ_CHECK(!Refusal(host), "an accepted file was reported as refused:" + Warnings(host));
        FUZZ_CHECK(entities.Num() <= nuMapFile::MAX_ENTITY_STRING_ENTITIES, "too many entities");
        for (const nuMapEntity* entity : entities) {
            CheckEntity(entity);
        }
        if (replacement) {
            FUZZ_CHECK(entities.Num() > 0 &&
                           nuStr::Icmp(entities[0]->keyValues.GetString("classname"), "worldspawn") == 0,
                       "a replacement that does not begin with the world");
        }
    }
    entities.DeleteContents(true);
}

void ApplyToMap(TestHost& host, uint8_t mode, const std::string& file) {
    host.fileSystem.AddFile("maps/t.map", MAP_TEXT, 10);
    nuMapFile map;
    FUZZ_CHECK(map.Parse("maps/t"), "the map did not load");
    if (mode & 4) {
        const size_t half = file.size() / 2;
        host.fileSystem.AddFile("maps/t.ent", file.substr(0, half), 20);
        host.fileSystem.AddFile("maps/t.entx", file.substr(half), 20);
    } else {
        host.fileSystem.AddFile((mode & 1) ? "maps/t.ent" : "maps/t.entx", file, 20);
    }
    const std::string before = Entities(map);
    host.common.Clear();
    bool applied = false;
    FUZZ_CHECK(FuzzGuard([&] { applied = map.ApplyEntityStrings(); }), "applying ended in an error");
    FUZZ_CHECK(host.fileSystem.openFiles == 0, "a file was left open");
    if (!applied) {
        FUZZ_CHECK(Refusal(host), "a refused file was not reported:" + Warnings(host));
        FUZZ_CHECK(Entities(map) == before, "a refused file changed the map");
        FUZZ_CHECK(!map.EntityStringsApplied(), "a refused file counts as applied");
        return;
    }
    FUZZ_CHECK(!Refusal(host), "an accepted file was reported as refused:" + Warnings(host));
    for (int e = 0; e < map.GetNumEntities(); e++) {
        CheckEntity(map.GetEntity(e));
    }
    // Applied once; asking again changes nothing.
    const std::string after = Entities(map);
    FUZZ_CHECK(map.ApplyEntityStrings() && Entities(map) == after, "applying twice changed the map");
    FUZZ_CHECK(!map.NeedsReload(), "a reload asked for with nothing changed");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.Byte();

    TestHost host;
    if (mode & 2) {
        ApplyToMap(host, mode, std::string(in.Rest(), in.Left()));
    } else {
        ParseAlone(host, (mode & 1) != 0, in.Rest(), in.RestLength());
    }
    return 0;
}

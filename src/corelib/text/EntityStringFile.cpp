// Entity-string files: a replacement (".ent") that takes the place of a map's entity list
// and an extender (".entx") that adds entities to it, both beside the map and both holding
// entities only. They let a server or a mod change a level's entities without touching the
// map file. Each file is checked whole before anything changes: an invalid file is
// reported once (file, line, the rule broken) and neither file is applied.

#include <cstdarg>
#include <cstring>
#include <memory>

#include "corelib/Dict.h"
#include "corelib/HashIndex.h"
#include "corelib/Heap.h"
#include "corelib/Lib.h"
#include "corelib/text/Lexer.h"
#include "corelib/text/MapFile.h"
#include "engine/FileSystem.h"

namespace {

// Lexer errors become warnings and set the lexer's error flag, which the reader turns
// into its own report; backslashes are ordinary characters, kept as '/'.
constexpr int ENTITY_STRING_LEXER_FLAGS =
    LEXF_NO_FATAL_ERRORS | LEXF_NO_STRING_CONCAT | LEXF_NO_STRING_ESCAPES | LEXF_ALLOW_PATH_NAMES;

// Entities that the caller does not take are deleted.
class EntityListGuard {
public:
    explicit EntityListGuard(nuList<nuMapEntity*>& list) : list(list) {}
    ~EntityListGuard() { list.DeleteContents(true); }

    EntityListGuard(const EntityListGuard&) = delete;
    EntityListGuard& operator=(const EntityListGuard&) = delete;

private:
    nuList<nuMapEntity*>& list;
};

// Entity names compared ignoring case, filed under the dictionary's key hash.
class NameSet {
public:
    bool Contains(const char* name) const {
        const int hash = nuDict::KeyPool().Hash(name);
        for (int i = hash_.First(hash); i != -1; i = hash_.Next(i)) {
            if (names[i].Icmp(name) == 0) {
                return true;
            }
        }
        return false;
    }

    void Add(const char* name) { hash_.Add(nuDict::KeyPool().Hash(name), names.Append(nuStr(name))); }

private:
    nuList<nuStr> names;
    nuHashIndex hash_;
};

nuFile* OpenForReading(const char* path, bool osPath) {
    nuFileSystem* fileSystem = nuLib::hostFileSystem;
    if (fileSystem == nullptr) {
        return nullptr;
    }
    return osPath ? fileSystem->OpenExplicitFileRead(path)
                  : fileSystem->OpenFileReadSearch3(path, 1, nullptr);
}

// Whether the file exists, and its time stamp when it does.
bool FileTime(const char* path, bool osPath, int& time) {
    nuFile* fp = OpenForReading(path, osPath);
    if (fp == nullptr) {
        return false;
    }
    time = static_cast<int>(fp->Timestamp());
    nuLib::hostFileSystem->CloseFile(fp);
    return true;
}

nuStr FormatText(const char* fmt, ...) NU_PRINTF_FORMAT(1, 2);
nuStr FormatText(const char* fmt, ...) {
    nuStr text;
    va_list args;
    va_start(args, fmt);
    nuStr::VFormat(text, fmt, args);
    va_end(args);
    return text;
}

struct HeapFree {
    void operator()(char* p) const { Mem_Free(p); }
};

} // namespace

bool nuMapFile::ParseEntityStrings(const char* text, int length, const char* path, bool replacement,
                                   nuList<nuMapEntity*>& out) {
    if (path == nullptr) {
        path = "";
    }
    if (text == nullptr || length < 0) {
        text = "";
        length = 0;
    }
    if (length > MAX_ENTITY_STRING_FILE_SIZE) {
        nuLib::Warning("Entity-string file '%s' is %d bytes; the supported limit is %d bytes", path, length,
                       MAX_ENTITY_STRING_FILE_SIZE);
        return false;
    }
    if (const void* nul = std::memchr(text, '\0', static_cast<size_t>(length))) {
        nuLib::Warning("Entity-string file '%s' contains an embedded NUL byte at offset %d", path,
                       static_cast<int>(static_cast<const char*>(nul) - text));
        return false;
    }
    if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
        text += 3;
        length -= 3;
    }

    nuLexer lexer(text, length, path, ENTITY_STRING_LEXER_FLAGS);
    nuList<nuMapEntity*> entities;
    EntityListGuard guard(entities);
    NameSet names;
    nuStr error;
    int errorLine = 1;
    // The first rule broken, and the line where the lexer stood then.
    auto fail = [&](const nuStr& text) {
        error = text;
        errorLine = lexer.GetLineNum() > 0 ? lexer.GetLineNum() : 1;
    };

    nuToken token;
    bool first = true;
    while (error.IsEmpty() && lexer.ReadToken(&token)) {
        if (first && token.Icmp("Version") == 0) {
            first = false;
            if (!lexer.ReadToken(&token) || token != "1") {
                fail("the optional header must be 'Version 1'");
            }
            continue;
        }
        first = false;
        if (token != "{") {
            fail(FormatText("expected '{', found '%s'", token.c_str()));
            break;
        }
        if (entities.Num() >= MAX_ENTITY_STRING_ENTITIES) {
            fail(FormatText("contains more than %d entities", MAX_ENTITY_STRING_ENTITIES));
            break;
        }

        std::unique_ptr<nuMapEntity> entity(new nuMapEntity);
        nuDict& keys = entity->keyValues;
        for (;;) {
            if (!lexer.ReadToken(&token)) {
                if (lexer.HadError()) {
                    fail("lexer error");
                } else {
                    fail("unexpected end of file before the entity's closing '}'");
                }
                break;
            }
            if (token == "}") {
                if (lexer.HadError()) {
                    fail("lexer error");
                }
                break;
            }
            if (token == "{") {
                fail("brushes and patches are not supported in entity-string files");
                break;
            }
            nuStr key = token;
            if (!lexer.ReadToken(&token) || token == "{" || token == "}") {
                fail(lexer.HadError() ? nuStr("lexer error")
                                      : FormatText("missing value for key '%s'", key.c_str()));
                break;
            }
            nuStr value = token;
            key.StripTrailingWhitespace();
            value.StripTrailingWhitespace();
            if (key.IsEmpty()) {
                fail("entity keys may not be empty");
                break;
            }
            if (keys.FindKey(key) != nullptr) {
                fail(FormatText("duplicate key '%s'", key.c_str()));
                break;
            }
            keys.Set(key, value);
            if (keys.NumEntries() > MAX_ENTITY_STRING_KEYS) {
                fail(FormatText("an entity contains more than %d keys", MAX_ENTITY_STRING_KEYS));
                break;
            }
        }
        if (!error.IsEmpty()) {
            break;
        }

        const char* classname = keys.GetString("classname");
        const bool isWorld = nuStr::Icmp(classname, "worldspawn") == 0;
        const bool firstOfReplacement = replacement && entities.Num() == 0;
        const char* entityName = keys.GetString("name");
        if (classname[0] == '\0') {
            fail("every entity requires a non-empty 'classname'");
        } else if (firstOfReplacement && !isWorld) {
            fail("a .ent replacement must begin with worldspawn");
        } else if (isWorld && !firstOfReplacement) {
            fail(replacement ? "a .ent replacement may contain only one worldspawn, as its first entity"
                             : "worldspawn cannot be added by an .entx extender");
        } else if (keys.FindKey("spawn_entnum") != nullptr) {
            fail("'spawn_entnum' is engine-owned and cannot be set by an entity-string file");
        } else if (entityName[0] != '\0' && names.Contains(entityName)) {
            fail(FormatText("duplicate entity name '%s'", entityName));
        }
        if (!error.IsEmpty()) {
            break;
        }
        if (entityName[0] != '\0') {
            names.Add(entityName);
        }
        entity->fromEntityString = true;
        entities.Append(entity.release());
    }
    if (error.IsEmpty() && lexer.HadError()) {
        fail("lexer error");
    }
    if (error.IsEmpty() && replacement && entities.Num() == 0) {
        error = "a .ent replacement must contain a worldspawn entity";
        errorLine = 1;
    }
    if (!error.IsEmpty()) {
        nuLib::Warning(
            "Invalid entity-string file '%s' at line %d: %s; no entity-string changes were applied", path,
            errorLine, error.c_str());
        return false;
    }
    for (nuMapEntity* entity : entities) {
        out.Append(entity);
    }
    entities.Clear();
    return true;
}

bool nuMapFile::ReadEntityStringFile(const char* extension, bool replacement, bool osPathArg,
                                     nuList<nuMapEntity*>& out, int& fileTimeOut, bool& found) {
    const nuStr path = name + "." + extension;
    found = false;
    fileTimeOut = 0;
    nuFile* fp = OpenForReading(path, osPathArg);
    if (fp == nullptr) {
        return true;
    }
    found = true;
    const int32_t length = fp->Length();
    const uint32_t timestamp = fp->Timestamp();
    // Taken unsigned, so a broken negative length is refused too.
    if (static_cast<uint32_t>(length) > static_cast<uint32_t>(MAX_ENTITY_STRING_FILE_SIZE)) {
        nuLib::hostFileSystem->CloseFile(fp);
        nuLib::Warning("Entity-string file '%s' is %d bytes; the supported limit is %d bytes", path.c_str(),
                       length, MAX_ENTITY_STRING_FILE_SIZE);
        return false;
    }
    std::unique_ptr<char, HeapFree> buffer(static_cast<char*>(Mem_Alloc(static_cast<size_t>(length) + 1)));
    const int32_t read = buffer != nullptr ? fp->Read(buffer.get(), length) : -1;
    nuLib::hostFileSystem->CloseFile(fp);
    if (read != length) {
        nuLib::Warning("Could not read complete entity-string file '%s' (%d of %d bytes)", path.c_str(), read,
                       length);
        return false;
    }
    buffer.get()[length] = '\0';
    if (!ParseEntityStrings(buffer.get(), length, path, replacement, out)) {
        return false;
    }
    fileTimeOut = static_cast<int>(timestamp);
    return true;
}

bool nuMapFile::ApplyEntityStrings() {
    if (entityStringsApplied) {
        return true;
    }
    nuList<nuMapEntity*> replacementEntities;
    nuList<nuMapEntity*> extenderEntities;
    EntityListGuard replacementGuard(replacementEntities);
    EntityListGuard extenderGuard(extenderEntities);
    int entTime = 0;
    int entxTime = 0;
    bool entFound = false;
    bool entxFound = false;
    if (!ReadEntityStringFile("ent", true, osPath, replacementEntities, entTime, entFound) ||
        !ReadEntityStringFile("entx", false, osPath, extenderEntities, entxTime, entxFound)) {
        return false;
    }

    // An extender's names must be new to the entities it joins.
    NameSet names;
    for (const nuMapEntity* entity : entFound ? replacementEntities : entities) {
        const char* entityName = entity->keyValues.GetString("name");
        if (entityName[0] != '\0') {
            names.Add(entityName);
        }
    }
    for (const nuMapEntity* entity : extenderEntities) {
        const char* entityName = entity->keyValues.GetString("name");
        if (entityName[0] == '\0') {
            continue;
        }
        if (names.Contains(entityName)) {
            nuLib::Warning("Invalid entity-string extender '%s.entx': duplicate entity name '%s'; no "
                           "entity-string changes were applied",
                           name.c_str(), entityName);
            return false;
        }
        names.Add(entityName);
    }

    if (entFound) {
        DeleteEntities();
        for (nuMapEntity* entity : replacementEntities) {
            entities.Append(entity);
        }
        replacementEntities.Clear();
        hasFuncGroups = false;
        nuLib::Printf("Entity string: replaced with %d entities from %s.ent\n", entities.Num(), name.c_str());
    }
    for (nuMapEntity* entity : extenderEntities) {
        entities.Append(entity);
    }
    if (entxFound) {
        nuLib::Printf("Entity string: appended %d entities from %s.entx\n", extenderEntities.Num(),
                      name.c_str());
    }
    extenderEntities.Clear();

    entReplacementActive = entFound;
    entFileTime = entTime;
    entxExtenderApplied = entxFound;
    entxFileTime = entxTime;
    entityStringsApplied = true;
    if (entFound || entxFound) {
        Resolve();
        // The replaced entities carried the brushes and patches; the new ones have none.
        if (entFound) {
            hasPrimitiveData = false;
        }
    }
    return true;
}

bool nuMapFile::NeedsReload() {
    if (fileName.IsEmpty()) {
        return true;
    }
    // The map file as the lexer opened it, under its base folder when one is set.
    nuStr mapPath;
    if (!osPath && nuLexer::GetBaseFolder()[0] != '\0') {
        mapPath = nuLexer::GetBaseFolder();
        mapPath += "/";
    }
    mapPath += fileName;
    int time = 0;
    if (!FileTime(mapPath, osPath, time) || time != fileTime) {
        return true;
    }
    if (!entityStringsApplied) {
        return false;
    }
    const bool entExists = FileTime(name + ".ent", osPath, time);
    if (entExists != entReplacementActive || (entExists && time != entFileTime)) {
        return true;
    }
    const bool entxExists = FileTime(name + ".entx", osPath, time);
    if (entxExists != entxExtenderApplied || (entxExists && time != entxFileTime)) {
        return true;
    }
    return false;
}

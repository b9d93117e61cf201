// Writing a map back as text, and the export workflow: selected entities go to a
// companion ".export" file with snapshot keys ("export_" + key) of their values, are edited
// elsewhere, and are merged back the next time the map is parsed. A merge takes a value
// from the export file only where the export changed it and the map did not.
//
// Everything is written in the newest form (version 3, brushes in plane form), which the
// reader takes back unchanged. A map is a designer's work: it is written under a staged
// name and takes the map's name only once every byte is out and committed, so a failed
// save (full disk, a number the text cannot hold) leaves the file that was there whole.

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "corelib/FileFormat.h"
#include "corelib/Lib.h"
#include "corelib/text/BinaryLexer.h"
#include "corelib/text/MapFile.h"
#include "engine/CVarSystem.h"
#include "engine/FileSystem.h"

namespace {

// Bytes of the composed snapshot key, its terminator included.
constexpr int MAX_EXPORT_KEY = 1024;
constexpr const char* EXPORT_PREFIX = "export_";
constexpr int EXPORT_PREFIX_LENGTH = 7;
// Where the map writer creates files relative to.
constexpr const char* MAP_WRITE_ROOT = "fs_cdpath";

bool DeveloperMode() {
    return nuLib::hostCVarSystem != nullptr && nuLib::hostCVarSystem->GetCVarBool("developer");
}

// Map text written through an open file, remembering whether every byte went out.
class MapTextOut {
public:
    // The context and primitive number name the primitive in reports.
    MapTextOut(nuFile* fp, const char* context, int primitiveNum = 0)
        : fp(fp), context(context), primitiveNum(primitiveNum) {}

    // The file's formatted write (a bare "%f" without its trailing zeros), formatted here
    // so that the count written can be checked.
    void Format(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3) {
        char text[4096];
        va_list args;
        va_start(args, fmt);
        const int length = FS_WriteFloatString(text, sizeof(text), fmt, args);
        va_end(args);
        Raw(text, length);
    }

    void Raw(const char* text, int length) {
        if (length > 0 && fp->Write(text, length) != length) {
            ok = false;
        }
    }

    // A text inside quotes. The format has no escapes, so a quote or a line break would
    // end the text early and make the whole file unreadable: they are written as ' and a
    // space, with a warning. Texts go out whole, however long.
    void Quoted(const char* text) {
        const char* out = text;
        nuStr cleaned;
        if (std::strpbrk(text, "\"\n") != nullptr) {
            cleaned = text;
            cleaned.ReplaceChar('"', '\'');
            cleaned.ReplaceChar('\n', ' ');
            nuLib::Warning("%s: \"%s\" holds a quote or a line break, written as ' and a space", context,
                           cleaned.c_str());
            out = cleaned.c_str();
        }
        Raw("\"", 1);
        Raw(out, nuLib::SizeToInt(std::strlen(out), context));
        Raw("\"", 1);
    }

    void Pair(const char* indent, const nuKeyValue& kv) {
        Raw(indent, nuLib::SizeToInt(std::strlen(indent), context));
        Quoted(kv.GetKey());
        Raw(" ", 1);
        Quoted(kv.GetValue());
        Raw("\n", 1);
    }

    // Numbers apart by spaces between a prefix and a suffix, each as a bare "%f" prints it.
    // Integral values past the 32-bit range keep a decimal point: the reader takes a
    // number without one for a 32-bit integer and would wrap them. Infinities and NaN print
    // as words that the reader cannot take for numbers, so they fail the write instead of
    // making the whole map unreadable.
    bool Numbers(const char* prefix, std::initializer_list<float> values, const char* suffix) {
        for (float f : values) {
            if (!std::isfinite(f)) {
                nuLib::Warning("%s: primitive %d holds a number that is not finite", context, primitiveNum);
                ok = false;
                return false;
            }
        }
        Format("%s", prefix);
        bool first = true;
        for (float f : values) {
            if (!first) {
                Raw(" ", 1);
            }
            first = false;
            if (std::fabs(f) >= 4294967296.0f) {
                Format("%.1f", f);
            } else {
                Format("%f", f);
            }
        }
        Format("%s", suffix);
        return true;
    }

    bool Ok() const { return ok; }

private:
    nuFile* fp;
    const char* context;
    int primitiveNum;
    bool ok = true;
};

// A file written under a staged name beside its final one ("<final>.tmp"). Commit writes
// out and commits the data, closes the file and moves it onto the final name in one step;
// a staged file that is not committed is closed and removed.
class StagedFile {
public:
    StagedFile(const nuStr& finalPath, bool fromBasePath)
        : fileSystem(nuLib::hostFileSystem), finalPath(finalPath), stagedPath(finalPath + ".tmp"),
          fromBasePath(fromBasePath) {
        if (fileSystem != nullptr) {
            fp = fromBasePath ? fileSystem->OpenFileWrite(stagedPath, MAP_WRITE_ROOT)
                              : fileSystem->OpenExplicitFileWrite(stagedPath);
        }
    }

    ~StagedFile() {
        if (fp == nullptr) {
            return;
        }
        fileSystem->CloseFile(fp);
        Remove();
    }

    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    nuFile* Get() const { return fp; }

    // False, with the staged file removed and the final one untouched, when the data
    // cannot be committed or the file cannot be put in place.
    bool Commit() {
        const bool flushed = fp->FlushDurable();
        fileSystem->CloseFile(fp);
        fp = nullptr;
        if (!flushed) {
            nuLib::Warning("Couldn't write %s\n", finalPath.c_str());
            Remove();
            return false;
        }
        const bool promoted = fromBasePath ? fileSystem->PromoteFile(stagedPath, finalPath, MAP_WRITE_ROOT)
                                           : fileSystem->PromoteExplicitFile(stagedPath, finalPath);
        if (!promoted) {
            nuLib::Warning("Couldn't replace %s\n", finalPath.c_str());
            Remove();
            return false;
        }
        return true;
    }

private:
    void Remove() {
        if (fromBasePath) {
            fileSystem->RemoveFileChecked(stagedPath, MAP_WRITE_ROOT);
        } else {
            fileSystem->RemoveOSFile(stagedPath);
        }
    }

    nuFileSystem* fileSystem;
    nuStr finalPath;
    nuStr stagedPath;
    bool fromBasePath;
    nuFile* fp = nullptr;
};

} // namespace

bool nuMapBrush::Write(nuFile* fp, int primitiveNum, const nuVec3& origin) const {
    // Planes are stored relative to the entity origin, as the plane form reads them.
    (void)origin;
    MapTextOut out(fp, "nuMapBrush::Write", primitiveNum);
    out.Format("// primitive %d\n{\n brushDef3\n {\n", primitiveNum);
    for (int i = 0; i < keyValues.NumEntries(); i++) {
        out.Pair("  ", *keyValues.EntryAt(i));
    }
    for (const nuMapBrushSide* side : sides) {
        const nuPlane& p = side->plane;
        const nuVec3* m = side->textureMatrix;
        if (!out.Numbers("  ( ", {p.a, p.b, p.c, p.d}, " ) ") ||
            !out.Numbers("( ( ", {m[0].x, m[0].y, m[0].z}, " ) ") ||
            !out.Numbers("( ", {m[1].x, m[1].y, m[1].z}, " ) ) ")) {
            return false;
        }
        out.Quoted(side->material);
        out.Raw("\n", 1);
    }
    out.Format(" }\n}\n");
    return out.Ok();
}

bool nuMapPatch::Write(nuFile* fp, int primitiveNum, const nuVec3& origin) const {
    MapTextOut out(fp, "nuMapPatch::Write", primitiveNum);
    if (explicitSubdivision) {
        out.Format("// primitive %d\n{\n patchDef3\n {\n  ", primitiveNum);
        out.Quoted(material);
        out.Format("\n  ( %d %d %d %d 0 0 0 )\n", width, height, horizontalSubdivisions,
                   verticalSubdivisions);
    } else {
        out.Format("// primitive %d\n{\n patchDef2\n {\n  ", primitiveNum);
        out.Quoted(material);
        out.Format("\n  ( %d %d 0 0 0 )\n", width, height);
    }
    out.Format("  (\n");
    for (int i = 0; i < width; i++) {
        out.Format("   ( ");
        for (int j = 0; j < height; j++) {
            const nuDrawVert& v = vertices[j * width + i];
            const nuVec3 p = v.position + origin;
            if (!out.Numbers(" ( ", {p.x, p.y, p.z, v.texCoord.x, v.texCoord.y}, " )")) {
                return false;
            }
        }
        out.Format(" )\n");
    }
    out.Format("  )\n }\n}\n");
    return out.Ok();
}

bool nuMapEntity::Write(nuFile* fp, int entityNum) const {
    MapTextOut out(fp, "nuMapEntity::Write");
    out.Format("// entity %d\n{\n", entityNum);
    for (int i = 0; i < keyValues.NumEntries(); i++) {
        out.Pair("", *keyValues.EntryAt(i));
    }
    // Patch points go out with the origin that the reader takes off them again. The reader
    // never applies an origin to a world entity's primitives (the classname is written
    // before them), so adding the world's origin would move its patches on every save.
    nuVec3 origin(0.0f, 0.0f, 0.0f);
    if (nuStr::Icmp(keyValues.GetString("classname"), "worldspawn") != 0) {
        keyValues.GetVector("origin", "0 0 0", origin);
    }
    bool ok = true;
    for (int i = 0; i < primitives.Num() && ok; i++) {
        const nuMapPrimitive* primitive = primitives[i];
        switch (primitive->GetType()) {
        case nuMapPrimitive::PRIMITIVE_BRUSH:
            ok = static_cast<const nuMapBrush*>(primitive)->Write(fp, i, origin);
            break;
        case nuMapPrimitive::PRIMITIVE_PATCH:
            ok = static_cast<const nuMapPatch*>(primitive)->Write(fp, i, origin);
            break;
        default:
            break;
        }
    }
    out.Format("}\n");
    return ok && out.Ok();
}

bool nuMapFile::Write(const char* path, const char* ext, bool fromBasePath, bool exportOnly) {
    const nuStr qpath = WithExtension(path, ext);
    if (entReplacementActive) {
        nuLib::Warning(
            "Refusing to write %s while a .ent replacement is active; reload the original .map for "
            "editing first",
            qpath.c_str());
        return false;
    }
    nuLib::Printf("writing %s...\n", qpath.c_str());

    StagedFile file(qpath, fromBasePath);
    if (file.Get() == nullptr) {
        nuLib::Warning("Couldn't open %s\n", qpath.c_str());
        return false;
    }

    MapTextOut out(file.Get(), "nuMapFile::Write");
    out.Format("Version %d\n", CURRENT_MAP_VERSION);
    bool ok = true;
    int entityNum = 0;
    bool wroteFuncGroup = false;
    for (int i = 0; i < entities.Num() && ok; i++) {
        const nuMapEntity* entity = entities[i];
        if (entity->fromEntityString) {
            continue;
        }
        if (exportOnly) {
            if (entity->keyValues.GetInt("export", "0") == 0) {
                continue;
            }
        } else if (nuStr::Icmp(entity->keyValues.GetString("classname"), "func_group") == 0) {
            wroteFuncGroup = true;
        }
        ok = entity->Write(file.Get(), entityNum++);
    }
    if (!ok || !out.Ok()) {
        nuLib::Warning("Couldn't write %s\n", qpath.c_str());
        return false;
    }
    if (hasFuncGroups && !wroteFuncGroup && DeveloperMode()) {
        nuLib::Warning("^5Did not find any ^2func_groups^0 during save, but there were ^2func_groups^0 found "
                       "during loading.  Was this intended?\n");
    }
    return file.Commit();
}

bool nuMapFile::WriteExport(const char* path, bool fromBasePath) {
    // The snapshots stamped now, taken back when no export file comes of them: a snapshot
    // without its export would make a later merge drop the edits of the next export.
    std::vector<std::pair<nuMapEntity*, nuStr>> stamped;
    for (nuMapEntity* entity : entities) {
        if (entity->fromEntityString || entity->keyValues.GetInt("export", "0") != 1) {
            continue;
        }
        // Snapshots are taken once: a key that has one keeps it.
        nuDict& keys = entity->keyValues;
        nuDict snapshots;
        for (int i = 0; i < keys.NumEntries(); i++) {
            const nuKeyValue* kv = keys.EntryAt(i);
            if (nuStr::Cmpn(kv->GetKey(), EXPORT_PREFIX, EXPORT_PREFIX_LENGTH) == 0) {
                continue;
            }
            // A key too long for a snapshot gets none; it then only fills gaps when merged.
            if (EXPORT_PREFIX_LENGTH + kv->GetKey().Length() >= MAX_EXPORT_KEY) {
                continue;
            }
            const nuStr snapshotKey = nuStr(EXPORT_PREFIX) + kv->GetKey();
            if (keys.FindKey(snapshotKey) == nullptr) {
                snapshots.Set(snapshotKey, kv->GetValue());
                stamped.emplace_back(entity, snapshotKey);
            }
        }
        keys.Merge(snapshots);
    }
    if (Write(path, "export", fromBasePath, true)) {
        return true;
    }
    for (const auto& [entity, key] : stamped) {
        entity->keyValues.Delete(key);
    }
    return false;
}

bool nuMapFile::MergeExport(const char* path, bool osPathArg) {
    hasExportEntities = false;
    const nuStr exportPath = WithExtension(path, "export");
    std::unique_ptr<Lexer> src(Lexer_Alloc(MAP_LEXER_FLAGS));
    if (src == nullptr || !src->LoadFile(exportPath, osPathArg)) {
        return false;
    }

    version = 1;
    exportEntities.DeleteContents(true);
    if (src->CheckTokenString("Version")) {
        nuToken token;
        version = src->ReadTokenOnLine(&token) && token.type == TOKEN_NUMBER ? token.GetIntValue() : 0;
    }
    while (nuMapEntity* entity = nuMapEntity::Parse(*src, false, version)) {
        exportEntities.Append(entity);
    }
    hasExportEntities = exportEntities.Num() > 0;

    int added = 0;
    int merged = 0;
    int notMerged = 0;
    int removed = 0;
    for (int i = 0; i < exportEntities.Num();) {
        nuMapEntity* exported = exportEntities[i];
        const nuDict& from = exported->keyValues;
        nuMapEntity* target = FindEntity(from.GetString("name"));
        if (target == nullptr) {
            const nuKeyValue* exportName = from.FindKey("export_name");
            if (exportName != nullptr && from.GetInt("original", "0") == 0) {
                target = FindEntity(exportName->GetValue());
                if (target == nullptr) {
                    notMerged++;
                    i++;
                    continue;
                }
            } else {
                // A new entity of the export file: it joins the map as merged and exported.
                exported->keyValues.Set("export", "2");
                exported->keyValues.Set("merged", "1");
                exported->keyValues.Set("original", "0");
                entities.Append(exported);
                exportEntities.RemoveIndex(i);
                added++;
                continue;
            }
        }

        nuDict& to = target->keyValues;
        to.Set("export", "2");
        to.Set("merged", "1");
        for (int k = 0; k < from.NumEntries(); k++) {
            const nuKeyValue* kv = from.EntryAt(k);
            const char* key = kv->GetKey();
            const char* value = kv->GetValue();
            if (nuStr::Cmpn(key, EXPORT_PREFIX, EXPORT_PREFIX_LENGTH) == 0) {
                to.Set(key, value);
                continue;
            }
            const nuKeyValue* snapshot = from.FindKey(nuStr(EXPORT_PREFIX) + key);
            const nuKeyValue* current = to.FindKey(key);
            if (snapshot == nullptr) {
                // Without a snapshot the export only fills gaps.
                if (current == nullptr) {
                    to.Set(key, value);
                }
            } else if (current != nullptr && nuStr::Cmp(value, snapshot->GetValue()) != 0 &&
                       nuStr::Cmp(current->GetValue(), snapshot->GetValue()) == 0) {
                // Changed in the export since the snapshot, and untouched in the map.
                to.Set(key, value);
            }
        }
        merged++;
        i++;
    }

    // Exported entities that the export file no longer holds were deleted there.
    for (int i = 0; i < entities.Num();) {
        nuMapEntity* entity = entities[i];
        if (entity->keyValues.GetInt("export", "0") != 0) {
            if (entity->keyValues.GetInt("merged", "0") == 0) {
                entities.RemoveIndex(i);
                delete entity;
                removed++;
                continue;
            }
            entity->keyValues.Delete("merged");
        }
        i++;
    }

    nuLib::Printf("Export Merge: %d added, %d merged, %d not merged, %d removed\n", added, merged, notMerged,
                  removed);
    exportEntities.DeleteContents(true);
    return true;
}

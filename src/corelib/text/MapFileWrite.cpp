// Writing a map back as text, and the export workflow: selected entities go to a
// companion ".export" file with snapshot keys ("export_" + key) of their values, are edited
// elsewhere, and are merged back the next time the map is parsed. A merge takes a value
// from the export file only where the export changed it and the map did not.
//
// Everything is written in the newest form (version 3, brushes in plane form), which the
// reader takes back unchanged.

#include <cstring>
#include <memory>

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

bool DeveloperMode() {
    return nuLib::hostCVarSystem != nullptr && nuLib::hostCVarSystem->GetCVarBool("developer");
}

// Writes a text inside quotes. The format has no escapes, so a quote or a line break would
// end the text early and make the whole file unreadable: they are written as ' and a
// space, with a warning. The text goes out with Write rather than through the formatted
// write, which holds at most 4095 characters.
void WriteQuoted(nuFile* fp, const char* text, const char* context) {
    const int length = nuLib::SizeToInt(std::strlen(text), context);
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
    fp->Write("\"", 1);
    fp->Write(out, length);
    fp->Write("\"", 1);
}

void WritePair(nuFile* fp, const char* indent, const nuKeyValue& kv, const char* context) {
    fp->WriteFloatString("%s", indent);
    WriteQuoted(fp, kv.GetKey(), context);
    fp->Write(" ", 1);
    WriteQuoted(fp, kv.GetValue(), context);
    fp->Write("\n", 1);
}

// Closes the file however the write ends.
struct FileCloser {
    void operator()(nuFile* fp) const {
        if (nuLib::hostFileSystem != nullptr) {
            nuLib::hostFileSystem->CloseFile(fp);
        }
    }
};

} // namespace

bool nuMapBrush::Write(nuFile* fp, int primitiveNum, const nuVec3& origin) const {
    // Planes are stored relative to the entity origin, as the plane form reads them.
    (void)origin;
    fp->WriteFloatString("// primitive %d\n{\n brushDef3\n {\n", primitiveNum);
    for (int i = 0; i < keyValues.NumEntries(); i++) {
        WritePair(fp, "  ", *keyValues.EntryAt(i), "nuMapBrush::Write");
    }
    for (const nuMapBrushSide* side : sides) {
        const nuPlane& p = side->plane;
        const nuVec3* m = side->textureMatrix;
        fp->WriteFloatString("  ( %f %f %f %f ) ", p.a, p.b, p.c, p.d);
        fp->WriteFloatString("( ( %f %f %f ) ( %f %f %f ) ) ", m[0].x, m[0].y, m[0].z, m[1].x, m[1].y,
                             m[1].z);
        WriteQuoted(fp, side->material, "nuMapBrush::Write");
        fp->Write("\n", 1);
    }
    fp->WriteFloatString(" }\n}\n");
    return true;
}

bool nuMapPatch::Write(nuFile* fp, int primitiveNum, const nuVec3& origin) const {
    if (explicitSubdivision) {
        fp->WriteFloatString("// primitive %d\n{\n patchDef3\n {\n  ", primitiveNum);
        WriteQuoted(fp, material, "nuMapPatch::Write");
        fp->WriteFloatString("\n  ( %d %d %d %d 0 0 0 )\n", width, height, horizontalSubdivisions,
                             verticalSubdivisions);
    } else {
        fp->WriteFloatString("// primitive %d\n{\n patchDef2\n {\n  ", primitiveNum);
        WriteQuoted(fp, material, "nuMapPatch::Write");
        fp->WriteFloatString("\n  ( %d %d 0 0 0 )\n", width, height);
    }
    fp->WriteFloatString("  (\n");
    for (int i = 0; i < width; i++) {
        fp->WriteFloatString("   ( ");
        for (int j = 0; j < height; j++) {
            const nuDrawVert& v = vertices[j * width + i];
            fp->WriteFloatString(" ( %f %f %f %f %f )", v.position.x + origin.x, v.position.y + origin.y,
                                 v.position.z + origin.z, v.texCoord.x, v.texCoord.y);
        }
        fp->WriteFloatString(" )\n");
    }
    fp->WriteFloatString("  )\n }\n}\n");
    return true;
}

bool nuMapEntity::Write(nuFile* fp, int entityNum) const {
    fp->WriteFloatString("// entity %d\n{\n", entityNum);
    for (int i = 0; i < keyValues.NumEntries(); i++) {
        WritePair(fp, "", *keyValues.EntryAt(i), "nuMapEntity::Write");
    }
    nuVec3 origin;
    keyValues.GetVector("origin", "0 0 0", origin);
    for (int i = 0; i < primitives.Num(); i++) {
        const nuMapPrimitive* primitive = primitives[i];
        switch (primitive->GetType()) {
        case nuMapPrimitive::PRIMITIVE_BRUSH:
            static_cast<const nuMapBrush*>(primitive)->Write(fp, i, origin);
            break;
        case nuMapPrimitive::PRIMITIVE_PATCH:
            static_cast<const nuMapPatch*>(primitive)->Write(fp, i, origin);
            break;
        default:
            break;
        }
    }
    fp->WriteFloatString("}\n");
    return true;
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

    nuFileSystem* fileSystem = nuLib::hostFileSystem;
    std::unique_ptr<nuFile, FileCloser> fp;
    if (fileSystem != nullptr) {
        fp.reset(fromBasePath ? fileSystem->OpenFileWrite(qpath, "fs_cdpath")
                              : fileSystem->OpenExplicitFileWrite(qpath));
    }
    if (fp == nullptr) {
        nuLib::Warning("Couldn't open %s\n", qpath.c_str());
        return false;
    }

    fp->WriteFloatString("Version %d\n", CURRENT_MAP_VERSION);
    int entityNum = 0;
    bool wroteFuncGroup = false;
    for (const nuMapEntity* entity : entities) {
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
        entity->Write(fp.get(), entityNum++);
    }
    if (hasFuncGroups && !wroteFuncGroup && DeveloperMode()) {
        nuLib::Warning("^5Did not find any ^2func_groups^0 during save, but there were ^2func_groups^0 found "
                       "during loading.  Was this intended?\n");
    }
    return true;
}

bool nuMapFile::WriteExport(const char* path, bool fromBasePath) {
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
            }
        }
        keys.Merge(snapshots);
    }
    return Write(path, "export", fromBasePath, true);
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

#pragma once
// nuMapFile: the in-memory model of a map source file (a level's editable text) and its
// reader, writer and edits. A map is a list of entities; each entity is a dictionary of
// key/value pairs that may own brushes (convex solids bounded by planes) and patches
// (bezier control grids). The compilers, the level editor and the game module read a
// map with Parse, usually fold its func_groups with Resolve, and walk the entities.
//
// Maps come from level designers and mods. Malformed text is reported through the map's
// lexer, as "file %s, line %d: ..." with the engine's error, which unwinds the load; what
// was built so far is released on the way.
//
// The reader is in MapFile.cpp, the writer and the export merge in MapFileWrite.cpp, the
// entity-string replacement and extender files ("ent", "entx") in EntityStringFile.cpp.

#include <cstdint>

#include "corelib/Dict.h"
#include "corelib/List.h"
#include "corelib/Str.h"
#include "corelib/geometry/Surface_Patch.h"
#include "corelib/math/Plane.h"
#include "corelib/math/Vector.h"
#include "corelib/text/Lexer.h"

class Lexer;
class nuFile;

// The parts of the geometry checksum: a float's bit pattern, and the XOR of a text's bytes
// each shifted left by its index modulo 4.
uint32_t FloatCRC(float f);
uint32_t StringCRC(const char* text);
// The texture axes S and T of a plane facing `normal`.
void TextureAxesForNormal(const nuVec3& normal, nuVec3 texAxis[2]);

class nuMapPrimitive {
public:
    enum { PRIMITIVE_INVALID = -1, PRIMITIVE_BRUSH, PRIMITIVE_PATCH };

    nuMapPrimitive() : type(PRIMITIVE_INVALID) {}
    virtual ~nuMapPrimitive() = default;

    nuMapPrimitive(const nuMapPrimitive&) = delete;
    nuMapPrimitive& operator=(const nuMapPrimitive&) = delete;

    // Moves the primitive by the offset; the base has nothing to move.
    virtual void Translate(const nuVec3& offset) { (void)offset; }

    int GetType() const { return type; }
    nuDict& GetEpairs() { return keyValues; }
    const nuDict& GetEpairs() const { return keyValues; }

    nuDict keyValues;

protected:
    int type;
};

class nuMapBrushSide {
public:
    nuMapBrushSide();

    const char* GetMaterial() const { return material.c_str(); }
    const nuPlane& GetPlane() const { return plane; }
    void GetTextureMatrix(nuVec3& row0, nuVec3& row1) const {
        row0 = textureMatrix[0];
        row1 = textureMatrix[1];
    }
    // The texture projection as two plane equations in world space: s and t of a point p
    // are v[0].xyz · p + v[0].w and v[1].xyz · p + v[1].w.
    void GetTextureVectors(nuVec4 v[2]) const;
    const nuVec3& GetOrigin() const { return origin; }

    void SetMaterial(const char* text) { material = text; }
    void SetPlane(const nuPlane& newPlane) { plane = newPlane; }
    void SetTextureMatrix(const nuVec3 rows[2]) {
        textureMatrix[0] = rows[0];
        textureMatrix[1] = rows[1];
    }

    nuStr material;
    nuPlane plane;
    nuVec3 textureMatrix[2];
    nuVec3 origin; // the owning entity's origin when the side was read
};

class nuMapBrush : public nuMapPrimitive {
public:
    nuMapBrush();
    ~nuMapBrush() override;

    // The plane form (brushDef2, brushDef3; newFormat) and the three-point form of the
    // body after the keyword; null when a report returned instead of unwinding.
    static nuMapBrush* Parse(Lexer& src, const nuVec3& origin, bool newFormat = true, int version = 3);
    // The oldest form, which has no keyword.
    static nuMapBrush* ParseK7(Lexer& src, const nuVec3& origin);

    bool Write(nuFile* fp, int primitiveNum, const nuVec3& origin) const;
    void Translate(const nuVec3& offset) override;
    uint32_t GetGeometryCRC() const;

    int GetNumSides() const { return sides.Num(); }
    nuMapBrushSide* GetSide(int index) const { return sides[index]; }
    // Takes ownership.
    int AddSide(nuMapBrushSide* side) { return sides.Append(side); }

    nuList<nuMapBrushSide*> sides;
};

class nuMapPatch : public nuMapPrimitive, public nuSurface_Patch {
public:
    nuMapPatch();
    nuMapPatch(int maxPatchWidth, int maxPatchHeight);
    ~nuMapPatch() override = default;

    // The body after the keyword: patchDef2, or patchDef3 with its subdivision counts.
    static nuMapPatch* Parse(Lexer& src, const nuVec3& origin, bool patchDef3 = true, int version = 3);

    bool Write(nuFile* fp, int primitiveNum, const nuVec3& origin) const;
    void Translate(const nuVec3& offset) override;
    uint32_t GetGeometryCRC() const;

    const char* GetMaterial() const { return material.c_str(); }
    void SetMaterial(const char* name) { material = name; }
    int GetHorzSubdivisions() const { return horizontalSubdivisions; }
    int GetVertSubdivisions() const { return verticalSubdivisions; }
    bool GetExplicitlySubdivided() const { return explicitSubdivision; }
    void SetHorzSubdivisions(int n) { horizontalSubdivisions = n; }
    void SetVertSubdivisions(int n) { verticalSubdivisions = n; }
    void SetExplicitlySubdivided(bool b) { explicitSubdivision = b; }

    nuStr material;
    int horizontalSubdivisions;
    int verticalSubdivisions;
    bool explicitSubdivision;
};

class nuMapEntity {
public:
    nuMapEntity();
    ~nuMapEntity();

    nuMapEntity(const nuMapEntity&) = delete;
    nuMapEntity& operator=(const nuMapEntity&) = delete;

    // The next entity of the source; null at its end, or when a report returned instead of
    // unwinding.
    static nuMapEntity* Parse(Lexer& src, bool worldSpawn = false, int version = 3);

    bool Write(nuFile* fp, int entityNum) const;
    uint32_t GetGeometryCRC() const;
    void RemovePrimitiveData();

    int GetNumPrimitives() const { return primitives.Num(); }
    nuMapPrimitive* GetPrimitive(int index) const { return primitives[index]; }
    // Takes ownership.
    void AddPrimitive(nuMapPrimitive* primitive) { primitives.Append(primitive); }
    bool IsFromEntityString() const { return fromEntityString; }

    nuDict keyValues;
    nuList<nuMapPrimitive*> primitives;
    bool fromEntityString;
};

class nuMapFile {
public:
    static constexpr int CURRENT_MAP_VERSION = 3;
    // Lexer flags of map and export files: adjacent quoted texts stay apart, backslashes are
    // ordinary characters (kept as '/'), names may be paths.
    static constexpr int MAP_LEXER_FLAGS =
        LEXF_NO_STRING_CONCAT | LEXF_NO_STRING_ESCAPES | LEXF_ALLOW_PATH_NAMES;

    // The limits of an entity-string file.
    static constexpr int MAX_ENTITY_STRING_FILE_SIZE = 16777216;
    static constexpr int MAX_ENTITY_STRING_ENTITIES = 4096;
    static constexpr int MAX_ENTITY_STRING_KEYS = 4096;

    nuMapFile();
    ~nuMapFile();

    nuMapFile(const nuMapFile&) = delete;
    nuMapFile& operator=(const nuMapFile&) = delete;

    // Reads "<path>.reg" (unless ignoreRegion) or else "<path>.map", whatever extension the
    // path had, and merges a "<path>.export" beside it. False, without a message, when
    // neither file loads.
    bool Parse(const char* filename, bool ignoreRegion = false, bool osPath = false);
    // Reads a map held in memory under `name` (used for messages and as the map's name);
    // no region or export file is looked for. False when the text cannot be loaded.
    bool ParseMemory(const char* text, int length, const char* name);

    // Folds func_groups into the world entity and applies the world entity's editing keys.
    void Resolve();
    void Clear();

    bool Write(const char* fileName, const char* ext, bool fromBasePath = true, bool exportOnly = false);
    bool WriteExport(const char* fileName, bool fromBasePath = true);
    bool MergeExport(const char* fileName, bool osPath = false);

    // The entity-string files beside the map: true when applied, applied before, or absent.
    bool ApplyEntityStrings();
    // Whether the map file or an entity-string file changed on disk since it was read.
    bool NeedsReload();
    // Reads "<name>.<extension>" into `entities` (which it owns then). False, with one
    // warning, when the file exists and is invalid; true with an empty list when it does
    // not exist.
    bool ReadEntityStringFile(const char* extension, bool replacement, bool osPath,
                              nuList<nuMapEntity*>& entities, int& fileTimeOut, bool& found);
    // Checks and reads the text of an entity-string file named `path`, appending its
    // entities to `entities`. False, with the one warning, when the text is invalid; the
    // entities read are then deleted.
    static bool ParseEntityStrings(const char* text, int length, const char* path, bool replacement,
                                   nuList<nuMapEntity*>& entities);

    int GetNumEntities() const { return entities.Num(); }
    nuMapEntity* GetEntity(int index) const { return entities[index]; }
    int AddEntity(nuMapEntity* entity) { return entities.Append(entity); }
    nuMapEntity* FindEntity(const char* name) const;
    void RemoveEntity(nuMapEntity* entity);
    void RemoveEntities(const char* classname);
    void RemovePrimitiveData();
    void ComputeGeometryCRC();

    const char* GetName() const { return name.c_str(); }
    const char* GetFileName() const { return fileName.c_str(); }
    int GetFileVersion() const { return version; }
    int GetFileTime() const { return fileTime; }
    uint32_t GetGeometryCRC() const { return geometryCRC; }
    bool HasPrimitiveData() const { return hasPrimitiveData; }
    bool HasExportEntities() const { return hasExportEntities; }
    bool HasFuncGroups() const { return hasFuncGroups; }
    bool IsResolved() const { return resolved; }
    bool EntityStringsApplied() const { return entityStringsApplied; }
    bool EntReplacementActive() const { return entReplacementActive; }
    bool EntxExtenderApplied() const { return entxExtenderApplied; }

    int version;
    int fileTime;
    uint32_t geometryCRC;
    nuList<nuMapEntity*> entities;
    nuStr name;
    bool hasPrimitiveData;
    nuList<nuMapEntity*> exportEntities;
    bool hasExportEntities;
    bool hasFuncGroups;
    bool resolved;
    nuStr fileName;
    int entFileTime;
    int entxFileTime;
    bool osPath;
    bool entityStringsApplied;
    bool entReplacementActive;
    bool entxExtenderApplied;

private:
    // The path without the extension of its last component (dots in folder names stay),
    // and with another extension in its place.
    static nuStr StripExtension(const char* path);
    static nuStr WithExtension(const char* path, const char* ext);

    // Steps of Parse after the source is loaded: the version line and the entities.
    void ParseEntities(Lexer& src);
    // Deletes the entities from index `start` on whose classname matches.
    void RemoveEntitiesFrom(const char* classname, int start);
    void DeleteEntities();
};

// The map model and its reader: entities with their key/value pairs, brushes in the plane,
// three-point and oldest forms, patches (patchDef2, patchDef3), the geometry checksum, the
// texture axes of a brush side, moving primitives, and Resolve, which folds func_groups
// into the world entity.
//
// Map text comes from designers and mods, so the readers take nothing on trust: every
// token is checked before use, sizes are bounded before anything is allocated, and a
// malformed file is reported with the map's file and line through the lexer.

#include "corelib/text/MapFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "corelib/Lib.h"
#include "corelib/text/BinaryLexer.h"
#include "corelib/text/LexerOps.h"
#include "engine/CVarSystem.h"
#include "engine/DeclManager.h"

namespace {

constexpr float MAX_PATCH_SIZE = 1024.0f;

bool DeveloperMode() {
    return nuLib::hostCVarSystem != nullptr && nuLib::hostCVarSystem->GetCVarBool("developer");
}

// Reads one number, with an optional leading minus, without the lexer's own reports: the
// caller reports what it was reading instead. A number beyond the float range reads as an
// infinity; the geometry readers refuse those.
bool ReadNumber(Lexer& src, float& out) {
    nuToken token;
    if (!src.ReadToken(&token)) {
        return false;
    }
    bool negative = false;
    if (LexerOps::IsPunctuation(token, "-")) {
        negative = true;
        if (!src.ReadToken(&token)) {
            return false;
        }
    }
    if (token.type != TOKEN_NUMBER) {
        return false;
    }
    const float value = Lexer_DoubleToFloat(token.GetDoubleValue());
    out = negative ? -value : value;
    return true;
}

// Geometry must stay finite: an infinity would poison the planes and checksums, and it
// would be written back as a word that no reader takes for a number.
bool IsFinite(const nuVec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFinite(const nuPlane& p) {
    return std::isfinite(p.a) && std::isfinite(p.b) && std::isfinite(p.c) && std::isfinite(p.d);
}

bool ReadString(Lexer& src, const char* expected) {
    nuToken token;
    return src.ReadToken(&token) && token == expected;
}

// "(", count numbers, ")".
bool ReadTuple(Lexer& src, int count, float* out) {
    if (!ReadString(src, "(")) {
        return false;
    }
    for (int i = 0; i < count; i++) {
        if (!ReadNumber(src, out[i])) {
            return false;
        }
    }
    return ReadString(src, ")");
}

// "( ( a b c ) ( d e f ) )".
bool ReadTextureMatrix(Lexer& src, nuVec3 rows[2]) {
    if (!ReadString(src, "(")) {
        return false;
    }
    for (int i = 0; i < 2; i++) {
        float r[3];
        if (!ReadTuple(src, 3, r)) {
            return false;
        }
        rows[i].Set(r[0], r[1], r[2]);
        if (!IsFinite(rows[i])) {
            return false;
        }
    }
    return ReadString(src, ")");
}

// Older files end a side's line with texture parameters that nothing reads any more.
void SkipTrailingTokens(Lexer& src) {
    nuToken token;
    for (int i = 0; i < 3 && src.ReadTokenOnLine(&token); i++) {
    }
}

// Before version 2 materials were written without their folder.
nuStr MaterialForVersion(const char* token, int version) {
    nuStr material;
    if (version < 2) {
        material = "textures/";
    }
    material += token;
    return material;
}

// The plane through three points, with normals that are nearly axial made exact so that
// the compilers see the same plane whichever three points of a face were written.
nuPlane PlaneFromPoints(const nuVec3 points[3]) {
    nuVec3 normal = (points[0] - points[1]).Cross(points[2] - points[1]);
    const float length = normal.Length();
    if (length != 0.0f) {
        normal *= 1.0f / length;
    }
    const int nonZero = (normal.x != 0.0f) + (normal.y != 0.0f) + (normal.z != 0.0f);
    if (nonZero <= 1) {
        if (normal.x != 0.0f) {
            normal.x = normal.x > 0.0f ? 1.0f : -1.0f;
        } else if (normal.y != 0.0f) {
            normal.y = normal.y > 0.0f ? 1.0f : -1.0f;
        } else {
            normal.z = normal.z > 0.0f ? 1.0f : -1.0f;
        }
    } else {
        for (int axis = 0; axis < 3; axis++) {
            if (std::fabs(normal[axis]) == 1.0f) {
                for (int other = 0; other < 3; other++) {
                    if (other != axis) {
                        normal[other] = 0.0f;
                    }
                }
                break;
            }
        }
    }
    nuPlane plane(0.0f, 0.0f, 0.0f, 0.0f);
    plane.SetNormal(normal);
    if (length != 0.0f) {
        plane.d = -(points[1] * normal);
    }
    return plane;
}

// Three points "( x y z )", moved into the entity's frame, and the plane through them; false
// when they cannot be read or give no plane that floats can hold (points so far apart that
// the cross product overflows, or an origin beyond the float range).
bool ReadPlaneFromPoints(Lexer& src, const nuVec3& origin, nuPlane& plane) {
    nuVec3 points[3];
    for (int i = 0; i < 3; i++) {
        float p[3];
        if (!ReadTuple(src, 3, p)) {
            return false;
        }
        points[i] = nuVec3(p[0], p[1], p[2]) - origin;
    }
    plane = PlaneFromPoints(points);
    return IsFinite(plane);
}

void LookUpMaterial(const char* name) {
    if (nuLib::hostDeclManager != nullptr) {
        nuLib::hostDeclManager->FindMaterial(name, true);
    }
}

// Float to int by truncation; values no int holds (and NaN) give INT_MIN rather than
// undefined behaviour.
int TruncateToInt(float f) {
    return static_cast<int32_t>(Lexer_FloatToIntBits(f));
}

} // namespace

//
// Checksums and texture axes
//

uint32_t FloatCRC(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

uint32_t StringCRC(const char* text) {
    uint32_t crc = 0;
    if (text == nullptr) {
        return 0;
    }
    for (uint32_t i = 0; text[i] != '\0'; i++) {
        crc ^= static_cast<uint32_t>(static_cast<byte>(text[i])) << (i & 3);
    }
    return crc;
}

void TextureAxesForNormal(const nuVec3& normal, nuVec3 texAxis[2]) {
    nuVec3 n = normal;
    for (int i = 0; i < 3; i++) {
        if (std::fabs(n[i]) < 1e-6f) {
            n[i] = 0.0f;
        }
    }
    const float rotY = -std::atan2(n.z, std::sqrt(n.x * n.x + n.y * n.y));
    const float rotZ = std::atan2(n.y, n.x);
    const float sinY = std::sin(rotY);
    const float cosY = std::cos(rotY);
    const float sinZ = std::sin(rotZ);
    const float cosZ = std::cos(rotZ);
    texAxis[0].Set(-sinZ, cosZ, 0.0f);
    texAxis[1].Set(-sinY * cosZ, -sinY * sinZ, -cosY);
}

//
// Brush sides
//

nuMapBrushSide::nuMapBrushSide() : plane(0.0f, 0.0f, 0.0f, 0.0f), origin(0.0f, 0.0f, 0.0f) {
    textureMatrix[0].Zero();
    textureMatrix[1].Zero();
}

void nuMapBrushSide::GetTextureVectors(nuVec4 v[2]) const {
    nuVec3 texAxis[2];
    TextureAxesForNormal(plane.Normal(), texAxis);
    for (int k = 0; k < 2; k++) {
        const nuVec3 xyz = texAxis[0] * textureMatrix[k][0] + texAxis[1] * textureMatrix[k][1];
        v[k].Set(xyz.x, xyz.y, xyz.z, xyz * origin + textureMatrix[k][2]);
    }
}

//
// Brushes
//

nuMapBrush::nuMapBrush() : sides(4) {
    type = PRIMITIVE_BRUSH;
    sides.Resize(8);
}

nuMapBrush::~nuMapBrush() {
    sides.DeleteContents(true);
}

nuMapBrush* nuMapBrush::Parse(Lexer& src, const nuVec3& origin, bool newFormat, int version) {
    if (!src.ExpectTokenString("{")) {
        return nullptr;
    }
    std::unique_ptr<nuMapBrush> brush(new nuMapBrush);
    nuToken token;
    if (!src.ReadToken(&token)) {
        src.Error("nuMapBrush::Parse: unexpected EOF");
        return nullptr;
    }
    // Only punctuation opens a side or closes the brush: a quoted "(" or "}" is a key.
    while (!LexerOps::IsPunctuation(token, "}")) {
        // Pairs of the brush itself, before a side.
        while (!LexerOps::IsPunctuation(token, "(")) {
            if (token.type != TOKEN_STRING) {
                src.Error("nuMapBrush::Parse: unexpected %s, expected ( or epair key string", token.c_str());
                return nullptr;
            }
            const nuStr key = token;
            if (!src.ReadTokenOnLine(&token) || token.type != TOKEN_STRING) {
                src.Error("nuMapBrush::Parse: expected epair value string not found");
                return nullptr;
            }
            brush->keyValues.Set(key, token);
            if (!src.ReadToken(&token)) {
                src.Error("nuMapBrush::Parse: unexpected EOF");
                return nullptr;
            }
        }

        src.unreadToken(&token);
        std::unique_ptr<nuMapBrushSide> side(new nuMapBrushSide);
        bool planeRead;
        if (newFormat) {
            float p[4];
            planeRead = ReadTuple(src, 4, p);
            side->plane = planeRead ? nuPlane(p[0], p[1], p[2], p[3]) : nuPlane(0.0f, 0.0f, 0.0f, 0.0f);
            planeRead = planeRead && IsFinite(side->plane);
        } else {
            planeRead = ReadPlaneFromPoints(src, origin, side->plane);
        }
        if (!planeRead) {
            src.Error("nuMapBrush::Parse: unable to read brush side plane definition");
            return nullptr;
        }
        if (!ReadTextureMatrix(src, side->textureMatrix)) {
            src.Error("nuMapBrush::Parse: unable to read brush side texture matrix");
            return nullptr;
        }
        side->origin = origin;
        if (!src.ReadTokenOnLine(&token)) {
            src.Error("nuMapBrush::Parse: unable to read brush side material");
            return nullptr;
        }
        side->material = MaterialForVersion(token, version);
        LookUpMaterial(token);
        if (version < 3) {
            SkipTrailingTokens(src);
        }
        brush->sides.Append(side.release());

        if (!src.ReadToken(&token)) {
            src.Error("nuMapBrush::Parse: unexpected EOF");
            return nullptr;
        }
    }
    // The primitive's own brace.
    if (!src.ExpectTokenString("}")) {
        return nullptr;
    }
    return brush.release();
}

nuMapBrush* nuMapBrush::ParseK7(Lexer& src, const nuVec3& origin) {
    std::unique_ptr<nuMapBrush> brush(new nuMapBrush);
    if (src.CheckTokenString("}")) {
        return brush.release();
    }
    do {
        std::unique_ptr<nuMapBrushSide> side(new nuMapBrushSide);
        if (!ReadPlaneFromPoints(src, origin, side->plane)) {
            src.Error("nuMapBrush::ParseK7: unable to read brush side plane definition");
            return nullptr;
        }
        nuToken token;
        if (!src.ReadTokenOnLine(&token)) {
            src.Error("nuMapBrush::ParseK7: unable to read brush side material");
            return nullptr;
        }
        side->material = MaterialForVersion(token, 1);
        // Shift, rotation and scale of the old texture projection: read and dropped.
        for (int i = 0; i < 3; i++) {
            src.ParseInt();
        }
        for (int i = 0; i < 2; i++) {
            src.ParseFloat();
        }
        side->textureMatrix[0].Set(0.03125f, 0.0f, 0.0f);
        side->textureMatrix[1].Set(0.0f, 0.03125f, 0.0f);
        side->origin = origin;
        SkipTrailingTokens(src);
        brush->sides.Append(side.release());
    } while (!src.CheckTokenString("}"));
    return brush.release();
}

uint32_t nuMapBrush::GetGeometryCRC() const {
    uint32_t crc = 0;
    for (const nuMapBrushSide* side : sides) {
        crc ^= FloatCRC(side->plane.a) ^ FloatCRC(side->plane.b) ^ FloatCRC(side->plane.c) ^
               FloatCRC(side->plane.d) ^ StringCRC(side->material);
    }
    return crc;
}

void nuMapBrush::Translate(const nuVec3& offset) {
    for (nuMapBrushSide* side : sides) {
        nuVec3 texAxis[2];
        TextureAxesForNormal(side->plane.Normal(), texAxis);
        const double s = texAxis[0] * offset;
        const double t = texAxis[1] * offset;
        for (nuVec3& row : side->textureMatrix) {
            row[2] = static_cast<float>(row[2] - row[0] * s - row[1] * t);
        }
        side->plane.d -= side->plane.Normal() * offset;
    }
}

//
// Patches
//

nuMapPatch::nuMapPatch() : horizontalSubdivisions(0), verticalSubdivisions(0), explicitSubdivision(false) {
    type = PRIMITIVE_PATCH;
}

nuMapPatch::nuMapPatch(int maxPatchWidth, int maxPatchHeight)
    : nuSurface_Patch(maxPatchWidth, maxPatchHeight), horizontalSubdivisions(0), verticalSubdivisions(0),
      explicitSubdivision(false) {
    type = PRIMITIVE_PATCH;
}

nuMapPatch* nuMapPatch::Parse(Lexer& src, const nuVec3& origin, bool patchDef3, int version) {
    if (!src.ExpectTokenString("{")) {
        return nullptr;
    }
    nuToken materialToken;
    if (!src.ReadToken(&materialToken)) {
        src.Error("nuMapPatch::Parse: unexpected EOF");
        return nullptr;
    }
    float info[7];
    if (patchDef3) {
        if (!ReadTuple(src, 7, info)) {
            src.Error("nuMapPatch::Parse: unable to Parse patchDef3 info");
            return nullptr;
        }
    } else if (!ReadTuple(src, 5, info)) {
        src.Error("nuMapPatch::Parse: unable to parse patchDef2 info");
        return nullptr;
    }
    // Written so that NaN fails too.
    if (!(info[0] >= 1.0f && info[0] <= MAX_PATCH_SIZE) || !(info[1] >= 1.0f && info[1] <= MAX_PATCH_SIZE)) {
        src.Error("nuMapPatch::Parse: bad size");
        return nullptr;
    }
    // A subdivision count is stored as an int32: a negative one, or one no int32 holds
    // (infinities and NaN among them), would come out as INT_MIN or a negative count.
    if (patchDef3 &&
        (!(info[2] >= 0.0f && info[2] < 2147483648.0f) || !(info[3] >= 0.0f && info[3] < 2147483648.0f))) {
        src.Error("nuMapPatch::Parse: bad subdivisions");
        return nullptr;
    }
    const int width = static_cast<int>(info[0]);
    const int height = static_cast<int>(info[1]);
    std::unique_ptr<nuMapPatch> patch(new nuMapPatch(width, height));
    patch->SetSize(width, height);
    patch->material = MaterialForVersion(materialToken, version);
    if (patchDef3) {
        patch->horizontalSubdivisions = TruncateToInt(info[2]);
        patch->verticalSubdivisions = TruncateToInt(info[3]);
        patch->explicitSubdivision = true;
    }

    if (!ReadString(src, "(")) {
        src.Error("nuMapPatch::Parse: bad patch vertex data");
        return nullptr;
    }
    for (int i = 0; i < width; i++) {
        if (!ReadString(src, "(")) {
            src.Error("nuMapPatch::Parse: bad vertex row data");
            return nullptr;
        }
        for (int j = 0; j < height; j++) {
            float v[5];
            const bool read = ReadTuple(src, 5, v);
            const nuVec3 position = read ? nuVec3(v[0], v[1], v[2]) - origin : nuVec3(0.0f, 0.0f, 0.0f);
            if (!read || !IsFinite(position) || !std::isfinite(v[3]) || !std::isfinite(v[4])) {
                src.Error("nuMapPatch::Parse: bad vertex column data");
                return nullptr;
            }
            nuDrawVert& vert = patch->vertices[j * width + i];
            vert.position = position;
            vert.SetTexCoord(v[3], v[4]);
        }
        if (!ReadString(src, ")")) {
            src.Error("nuMapPatch::Parse: unable to parse patch control points");
            return nullptr;
        }
    }
    if (!ReadString(src, ")") || !ReadString(src, "}") || !ReadString(src, "}")) {
        src.Error("nuMapPatch::Parse: unable to parse patch control points, no closure");
        return nullptr;
    }
    return patch.release();
}

uint32_t nuMapPatch::GetGeometryCRC() const {
    uint32_t crc =
        static_cast<uint32_t>(horizontalSubdivisions) ^ static_cast<uint32_t>(verticalSubdivisions);
    for (int i = 0; i < width; i++) {
        for (int j = 0; j < height; j++) {
            const nuVec3& p = vertices[j * width + i].position;
            crc ^= FloatCRC(p.x) ^ FloatCRC(p.y) ^ FloatCRC(p.z);
        }
    }
    return crc ^ StringCRC(material);
}

void nuMapPatch::Translate(const nuVec3& offset) {
    for (nuDrawVert& vert : vertices) {
        vert.position += offset;
    }
}

//
// Entities
//

nuMapEntity::nuMapEntity() : primitives(16), fromEntityString(false) {
    keyValues.SetHashSize(64);
}

nuMapEntity::~nuMapEntity() {
    primitives.DeleteContents(true);
}

void nuMapEntity::RemovePrimitiveData() {
    primitives.DeleteContents(true);
}

uint32_t nuMapEntity::GetGeometryCRC() const {
    uint32_t crc = 0;
    for (const nuMapPrimitive* primitive : primitives) {
        switch (primitive->GetType()) {
        case nuMapPrimitive::PRIMITIVE_BRUSH:
            crc ^= static_cast<const nuMapBrush*>(primitive)->GetGeometryCRC();
            break;
        case nuMapPrimitive::PRIMITIVE_PATCH:
            crc ^= static_cast<const nuMapPatch*>(primitive)->GetGeometryCRC();
            break;
        default:
            break;
        }
    }
    return crc;
}

nuMapEntity* nuMapEntity::Parse(Lexer& src, bool worldSpawn, int version) {
    nuToken token;
    if (!src.ReadToken(&token)) {
        return nullptr;
    }
    if (!LexerOps::IsPunctuation(token, "{")) {
        src.Error("nuMapEntity::Parse: { not found, found %s", token.c_str());
        return nullptr;
    }
    std::unique_ptr<nuMapEntity> entity(new nuMapEntity);
    if (worldSpawn) {
        entity->primitives.Resize(1024, 256);
    }

    // The origin moves the primitives that follow it; the world's primitives never move.
    nuVec3 origin(0.0f, 0.0f, 0.0f);
    bool worldEntity = false;
    for (;;) {
        if (!src.ReadToken(&token)) {
            src.Error("nuMapEntity::Parse: EOF without closing brace");
            return nullptr;
        }
        // Only punctuation closes the entity or opens a primitive: a quoted "{" or "}" is a
        // key, as the writer puts it.
        if (LexerOps::IsPunctuation(token, "}")) {
            break;
        }
        if (LexerOps::IsPunctuation(token, "{")) {
            if (!src.ReadToken(&token)) {
                src.Error("nuMapEntity::Parse: unexpected EOF");
                return nullptr;
            }
            if (worldEntity) {
                origin.Zero();
            }
            nuMapPrimitive* primitive;
            if (nuStr::Icmpn(token, "brush", 5) == 0) {
                const bool planeForm = token.Icmp("brushDef2") == 0 || token.Icmp("brushDef3") == 0;
                primitive = nuMapBrush::Parse(src, origin, planeForm, version);
            } else if (nuStr::Icmpn(token, "patch", 5) == 0) {
                primitive = nuMapPatch::Parse(src, origin, token.Icmp("patchDef3") == 0, version);
            } else {
                src.unreadToken(&token);
                primitive = nuMapBrush::ParseK7(src, origin);
            }
            if (primitive == nullptr) {
                return nullptr;
            }
            entity->primitives.Append(primitive);
            continue;
        }

        nuStr key = token;
        nuStr value;
        if (src.ReadTokenOnLine(&token)) {
            value = token;
        }
        key.StripTrailingWhitespace();
        value.StripTrailingWhitespace();
        entity->keyValues.Set(key, value);
        if (key.Icmp("origin") == 0) {
            double v[3] = {0.0, 0.0, 0.0};
            std::sscanf(value, "%lf %lf %lf", &v[0], &v[1], &v[2]);
            origin.Set(Lexer_DoubleToFloat(v[0]), Lexer_DoubleToFloat(v[1]), Lexer_DoubleToFloat(v[2]));
        } else if (key.Icmp("classname") == 0 && value.Icmp("worldspawn") == 0) {
            worldEntity = true;
        }
    }
    return entity.release();
}

//
// The map
//

nuStr nuMapFile::StripExtension(const char* path) {
    nuStr stripped = path != nullptr ? path : "";
    for (int i = stripped.Length() - 1; i >= 0 && stripped[i] != '/' && stripped[i] != '\\'; i--) {
        if (stripped[i] == '.') {
            nuStr left;
            stripped.Left(i, left);
            return left;
        }
    }
    return stripped;
}

nuStr nuMapFile::WithExtension(const char* path, const char* ext) {
    nuStr result = StripExtension(path);
    if (ext == nullptr) {
        ext = "";
    }
    if (ext[0] != '.') {
        result += '.';
    }
    result += ext;
    return result;
}

nuMapFile::nuMapFile()
    : version(CURRENT_MAP_VERSION), fileTime(0), geometryCRC(0), entities(256), hasPrimitiveData(false),
      hasExportEntities(false), hasFuncGroups(false), resolved(false), entFileTime(0), entxFileTime(0),
      osPath(false), entityStringsApplied(false), entReplacementActive(false), entxExtenderApplied(false) {
    entities.Resize(1024);
}

nuMapFile::~nuMapFile() {
    DeleteEntities();
    exportEntities.DeleteContents(true);
    if (DeveloperMode()) {
        nuLib::Printf("^2done with .map file ^0%s\n", name.c_str());
    }
}

void nuMapFile::DeleteEntities() {
    for (nuMapEntity*& entity : entities) {
        delete entity;
        entity = nullptr;
    }
    entities.SetNum(0, false);
}

bool nuMapFile::Parse(const char* filename, bool ignoreRegion, bool osPathArg) {
    std::unique_ptr<Lexer> src(Lexer_Alloc(MAP_LEXER_FLAGS));
    if (src == nullptr) {
        return false;
    }
    name = StripExtension(filename);
    fileName.Empty();
    osPath = osPathArg;
    entityStringsApplied = false;
    entReplacementActive = false;
    entxExtenderApplied = false;
    entFileTime = 0;
    entxFileTime = 0;
    hasPrimitiveData = false;

    // A region file, saved by the editor from part of the map, takes the map's place.
    nuStr fullName;
    bool loaded = false;
    if (!ignoreRegion) {
        fullName = name + ".reg";
        loaded = src->LoadFile(fullName, osPath) != 0;
    }
    if (!loaded) {
        fullName = name + ".map";
        loaded = src->LoadFile(fullName, osPath) != 0;
    }
    if (!loaded) {
        return false;
    }
    fileTime = static_cast<int>(src->GetFileTime());
    fileName = fullName;

    ParseEntities(*src);
    src.reset();
    MergeExport(filename, osPath);
    ComputeGeometryCRC();
    if (DeveloperMode()) {
        nuLib::Printf("^2loaded .map file ^0%s\n", filename);
    }
    resolved = false;
    hasPrimitiveData = true;
    return true;
}

bool nuMapFile::ParseMemory(const char* text, int length, const char* memoryName) {
    if (text == nullptr || length < 0) {
        return false;
    }
    if (memoryName == nullptr) {
        memoryName = "";
    }
    std::unique_ptr<Lexer> src(Lexer_AllocMemory(text, length, memoryName, MAP_LEXER_FLAGS));
    if (src == nullptr || !src->IsLoaded()) {
        return false;
    }
    name = StripExtension(memoryName);
    fileName = memoryName;
    osPath = false;
    entityStringsApplied = false;
    entReplacementActive = false;
    entxExtenderApplied = false;
    entFileTime = 0;
    entxFileTime = 0;
    hasPrimitiveData = false;
    fileTime = 0;

    ParseEntities(*src);
    ComputeGeometryCRC();
    resolved = false;
    hasPrimitiveData = true;
    return true;
}

void nuMapFile::ParseEntities(Lexer& src) {
    version = 1;
    DeleteEntities();
    hasFuncGroups = false;

    if (src.CheckTokenString("Version")) {
        nuToken token;
        version = src.ReadTokenOnLine(&token) && token.type == TOKEN_NUMBER ? token.GetIntValue() : 0;
    }
    for (bool worldSpawn = true;; worldSpawn = false) {
        nuMapEntity* entity = nuMapEntity::Parse(src, worldSpawn, version);
        if (entity == nullptr) {
            break;
        }
        if (!hasFuncGroups && nuStr::Icmp(entity->keyValues.GetString("classname"), "func_group") == 0) {
            hasFuncGroups = true;
        }
        entities.Append(entity);
    }
}

void nuMapFile::Clear() {
    entities.DeleteContents(true);
    hasPrimitiveData = false;
}

nuMapEntity* nuMapFile::FindEntity(const char* entityName) const {
    for (nuMapEntity* entity : entities) {
        if (nuStr::Icmp(entity->keyValues.GetString("name"), entityName != nullptr ? entityName : "") == 0) {
            return entity;
        }
    }
    return nullptr;
}

void nuMapFile::RemoveEntity(nuMapEntity* entity) {
    entities.Remove(entity);
    delete entity;
}

void nuMapFile::RemoveEntities(const char* classname) {
    RemoveEntitiesFrom(classname, 0);
}

void nuMapFile::RemoveEntitiesFrom(const char* classname, int start) {
    if (classname == nullptr) {
        classname = "";
    }
    // One pass that closes the gaps as it goes; the survivors keep their order.
    int kept = start;
    for (int i = start; i < entities.Num(); i++) {
        nuMapEntity* entity = entities[i];
        if (nuStr::Icmp(entity->keyValues.GetString("classname"), classname) == 0) {
            delete entity;
        } else {
            entities[kept++] = entity;
        }
    }
    entities.SetNum(kept, false);
}

void nuMapFile::RemovePrimitiveData() {
    for (nuMapEntity* entity : entities) {
        entity->RemovePrimitiveData();
    }
    hasPrimitiveData = false;
    if (DeveloperMode()) {
        nuLib::Printf("^2Removed all primitive data from ^0%s\n", name.c_str());
    }
}

void nuMapFile::ComputeGeometryCRC() {
    geometryCRC = 0;
    for (const nuMapEntity* entity : entities) {
        geometryCRC ^= entity->GetGeometryCRC();
    }
}

void nuMapFile::Resolve() {
    if (!hasPrimitiveData) {
        return;
    }
    if (entities.Num() > 0) {
        nuMapEntity* world = entities[0];
        nuDict& worldKeys = world->keyValues;

        // The world entity's own keys must outlive the removals, so it is never removed
        // here, whatever the keys name.
        for (int i = 0; i < worldKeys.NumEntries(); i++) {
            const nuKeyValue* kv = worldKeys.EntryAt(i);
            if (nuStr::Icmpn(kv->GetKey(), "removeEntities", 14) == 0) {
                const nuStr classname = kv->GetValue();
                RemoveEntitiesFrom(classname, 1);
            }
        }

        if (const nuKeyValue* kv = worldKeys.FindKey("overrideMaterial")) {
            const nuStr material = kv->GetValue();
            for (nuMapEntity* entity : entities) {
                for (nuMapPrimitive* primitive : entity->primitives) {
                    if (primitive->GetType() == nuMapPrimitive::PRIMITIVE_BRUSH) {
                        for (nuMapBrushSide* side : static_cast<nuMapBrush*>(primitive)->sides) {
                            side->material = material;
                        }
                    } else if (primitive->GetType() == nuMapPrimitive::PRIMITIVE_PATCH) {
                        static_cast<nuMapPatch*>(primitive)->material = material;
                    }
                }
            }
        }

        if (worldKeys.GetInt("forceEntityNames", "0") != 0) {
            for (int i = 1; i < entities.Num(); i++) {
                nuDict& keys = entities[i]->keyValues;
                if (keys.FindKey("name") != nullptr) {
                    continue;
                }
                nuStr forcedName;
                nuStr::Format(forcedName, "%s%d", keys.GetString("classname", "forcedName"), i);
                keys.Set("name", forcedName);
            }
        }

        for (int i = 1; i < entities.Num(); i++) {
            nuMapEntity* group = entities[i];
            if (nuStr::Icmp(group->keyValues.GetString("classname"), "func_group") != 0) {
                continue;
            }
            nuVec3 offset;
            group->keyValues.GetVector("origin", "0 0 0", offset);
            for (nuMapPrimitive* primitive : group->primitives) {
                primitive->Translate(offset);
                world->primitives.Append(primitive);
            }
            // The world owns them now.
            group->primitives.Clear();
        }
        RemoveEntitiesFrom("func_group", 1);
    }
    resolved = true;
    if (DeveloperMode()) {
        nuLib::Printf("^2nuMapFile::Resolve has been run on ^0%s^2 so no func_groups exist.\n", name.c_str());
    }
}

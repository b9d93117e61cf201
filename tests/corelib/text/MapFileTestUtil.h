#pragma once
// Helpers shared by the map-file tests: a sample map with every primitive form, and a
// text dump of a whole map model, so two maps can be compared field by field.

#include <iomanip>
#include <sstream>
#include <string>

#include "corelib/text/MapFile.h"

// A world entity with brushes in plane and three-point form, a brush pair, trailing
// tokens (allowed before version 3), a backslashed material and a patchDef2; an entity
// with an origin holding a three-point brush and a patchDef3; and a point entity.
inline const char* SampleMapText() {
    return "Version 2\n"
           "// entity 0\n"
           "{\n"
           "\"classname\" \"worldspawn\"\n"
           "\"message\" \"round trip\"\n"
           "{\n"
           " brushDef3\n"
           " {\n"
           "  \"editorGroup\" \"walls\"\n"
           "  ( 0 0 -1 0 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/base/floor\" 0 0 0\n"
           "  ( 0 0 1 -64 ) ( ( 0.0625 0 16 ) ( 0 0.0625 -8 ) ) \"textures/base/ceil\"\n"
           "  ( 0.6 0.8 0 -32 ) ( ( 0.5 0.25 0 ) ( -0.25 0.5 0 ) ) \"textures\\base\\wall\"\n"
           " }\n"
           "}\n"
           "{\n"
           " brushDef\n"
           " {\n"
           "  ( 0 0 8 ) ( 0 1 8 ) ( 1 0 8 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/base/top\"\n"
           "  ( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/base/bottom\" 1 2 "
           "3\n"
           " }\n"
           "}\n"
           "{\n"
           " patchDef2\n"
           " {\n"
           "  \"textures/base/curve\"\n"
           "  ( 3 3 0 0 0 )\n"
           "  (\n"
           "   ( ( 0 0 0 0 0 ) ( 0 64 0 0 0.5 ) ( 0 128 0 0 1 ) )\n"
           "   ( ( 64 0 16 0.5 0 ) ( 64 64 16 0.5 0.5 ) ( 64 128 16 0.5 1 ) )\n"
           "   ( ( 128 0 0 1 0 ) ( 128 64 0 1 0.5 ) ( 128 128 0 1 1 ) )\n"
           "  )\n"
           " }\n"
           "}\n"
           "}\n"
           "// entity 1\n"
           "{\n"
           "\"classname\" \"func_static\"\n"
           "\"name\" \"door1\"\n"
           "\"origin\" \"256 -32 8\"\n"
           "{\n"
           " brushDef\n"
           " {\n"
           "  ( -16 -16 8 ) ( -16 16 8 ) ( 16 -16 8 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/door\"\n"
           " }\n"
           "}\n"
           "{\n"
           " patchDef3\n"
           " {\n"
           "  \"textures/door/trim\"\n"
           "  ( 3 5 4 2 0 0 0 )\n"
           "  (\n"
           "   ( ( 256 -32 8 0 0 ) ( 256 -16 8 0 0.25 ) ( 256 0 8 0 0.5 ) ( 256 16 8 0 0.75 ) ( 256 32 8 0 1 "
           ") )\n"
           "   ( ( 264 -32 16 0.5 0 ) ( 264 -16 16 0.5 0.25 ) ( 264 0 16 0.5 0.5 ) ( 264 16 16 0.5 0.75 ) "
           "( 264 32 16 0.5 1 ) )\n"
           "   ( ( 272 -32 8 1 0 ) ( 272 -16 8 1 0.25 ) ( 272 0 8 1 0.5 ) ( 272 16 8 1 0.75 ) ( 272 32 8 1 1 "
           ") )\n"
           "  )\n"
           " }\n"
           "}\n"
           "}\n"
           "// entity 2\n"
           "{\n"
           "\"classname\" \"light\"\n"
           "\"name\" \"light1\"\n"
           "\"origin\" \"0 0 96\"\n"
           "}\n";
}

// Every field of the model that the map text carries, one line each.
inline std::string DumpMap(const nuMapFile& map) {
    std::ostringstream out;
    out << std::setprecision(9);
    auto vec = [&out](const nuVec3& v) { out << v.x << ' ' << v.y << ' ' << v.z; };
    auto pairs = [&out](const nuDict& dict, const char* indent) {
        for (int i = 0; i < dict.NumEntries(); i++) {
            out << indent << dict.EntryAt(i)->GetKey().c_str() << " = " << dict.EntryAt(i)->GetValue().c_str()
                << '\n';
        }
    };
    for (int e = 0; e < map.GetNumEntities(); e++) {
        const nuMapEntity* entity = map.GetEntity(e);
        out << "entity " << e << (entity->IsFromEntityString() ? " (entity string)" : "") << '\n';
        pairs(entity->keyValues, " ");
        for (int p = 0; p < entity->GetNumPrimitives(); p++) {
            const nuMapPrimitive* primitive = entity->GetPrimitive(p);
            if (primitive->GetType() == nuMapPrimitive::PRIMITIVE_BRUSH) {
                const nuMapBrush* brush = static_cast<const nuMapBrush*>(primitive);
                out << " brush\n";
                pairs(brush->keyValues, "  ");
                for (int s = 0; s < brush->GetNumSides(); s++) {
                    const nuMapBrushSide* side = brush->GetSide(s);
                    const nuPlane& plane = side->GetPlane();
                    out << "  side " << side->GetMaterial() << " plane " << plane.a << ' ' << plane.b << ' '
                        << plane.c << ' ' << plane.d << " matrix ";
                    vec(side->textureMatrix[0]);
                    out << " / ";
                    vec(side->textureMatrix[1]);
                    out << " origin ";
                    vec(side->GetOrigin());
                    out << '\n';
                }
            } else if (primitive->GetType() == nuMapPrimitive::PRIMITIVE_PATCH) {
                const nuMapPatch* patch = static_cast<const nuMapPatch*>(primitive);
                out << " patch " << patch->GetMaterial() << ' ' << patch->GetWidth() << 'x'
                    << patch->GetHeight() << " subdivisions " << patch->GetHorzSubdivisions() << ' '
                    << patch->GetVertSubdivisions() << (patch->GetExplicitlySubdivided() ? " explicit" : "")
                    << '\n';
                for (int v = 0; v < patch->GetWidth() * patch->GetHeight(); v++) {
                    out << "  ";
                    vec((*patch)[v].position);
                    out << " st " << (*patch)[v].texCoord.x << ' ' << (*patch)[v].texCoord.y << '\n';
                }
            }
        }
    }
    return out.str();
}

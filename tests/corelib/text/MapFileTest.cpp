// The map model and its reader: every primitive form, the version rules, origins, the
// plane from three points, the geometry checksum, Resolve and the edits on a loaded map,
// and malformed maps, which fail with the reader's message, file and line.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MapFileTestUtil.h"
#include "TestHost.h"
#include "corelib/text/MapFile.h"

namespace {

class MapFileTest : public ::testing::Test {
protected:
    // Reads `text` as the map maps/t.
    void Read(nuMapFile& map, const std::string& text) {
        host.fileSystem.AddFile("maps/t.map", text);
        ASSERT_TRUE(map.Parse("maps/t"));
    }

    // The engine error that reading `text` as a map gives; every file opened is closed.
    std::string ReadError(const std::string& text) {
        nuMapFile map;
        host.fileSystem.AddFile("maps/t.map", text);
        host.common.Clear();
        EXPECT_THROW(map.Parse("maps/t"), nuException);
        EXPECT_EQ(host.fileSystem.openFiles, 0);
        return host.common.errors.empty() ? std::string() : host.common.errors.back();
    }

    static const nuMapBrush* Brush(const nuMapFile& map, int entity, int primitive) {
        const nuMapPrimitive* p = map.GetEntity(entity)->GetPrimitive(primitive);
        EXPECT_EQ(p->GetType(), nuMapPrimitive::PRIMITIVE_BRUSH);
        return static_cast<const nuMapBrush*>(p);
    }

    static const nuMapPatch* Patch(const nuMapFile& map, int entity, int primitive) {
        const nuMapPrimitive* p = map.GetEntity(entity)->GetPrimitive(primitive);
        EXPECT_EQ(p->GetType(), nuMapPrimitive::PRIMITIVE_PATCH);
        return static_cast<const nuMapPatch*>(p);
    }

    static void ExpectPlane(const nuPlane& plane, float a, float b, float c, float d) {
        EXPECT_EQ(plane.a, a);
        EXPECT_EQ(plane.b, b);
        EXPECT_EQ(plane.c, c);
        EXPECT_EQ(plane.d, d);
    }

    TestHost host;
};

// A map of one world entity holding one plane-form side with this material line.
std::string OneSideMap(const std::string& version, const std::string& sideTail) {
    return version +
           "{\n\"classname\" \"worldspawn\"\n{\n brushDef3\n {\n  ( 0 0 1 -8 ) ( ( 1 0 0 ) ( 0 1 0 ) ) " +
           sideTail + "\n }\n}\n}\n";
}

TEST_F(MapFileTest, NewMapIsEmptyVersion3) {
    nuMapFile map;
    EXPECT_EQ(map.GetFileVersion(), 3);
    EXPECT_EQ(map.GetFileTime(), 0);
    EXPECT_EQ(map.GetGeometryCRC(), 0u);
    EXPECT_EQ(map.GetNumEntities(), 0);
    EXPECT_STREQ(map.GetName(), "");
    EXPECT_FALSE(map.HasPrimitiveData());
    EXPECT_FALSE(map.IsResolved());
    EXPECT_FALSE(map.HasFuncGroups());
}

TEST_F(MapFileTest, ReadsEveryPrimitiveForm) {
    host.fileSystem.AddFile("maps/t.map", SampleMapText(), 77);
    nuMapFile map;
    ASSERT_TRUE(map.Parse("maps/t.map"));
    EXPECT_EQ(map.GetFileVersion(), 2);
    EXPECT_EQ(map.GetFileTime(), 77);
    EXPECT_STREQ(map.GetName(), "maps/t");
    EXPECT_STREQ(map.GetFileName(), "maps/t.map");
    EXPECT_TRUE(map.HasPrimitiveData());
    EXPECT_FALSE(map.IsResolved());
    ASSERT_EQ(map.GetNumEntities(), 3);

    const nuMapEntity* world = map.GetEntity(0);
    EXPECT_STREQ(world->keyValues.GetString("message"), "round trip");
    ASSERT_EQ(world->GetNumPrimitives(), 3);

    const nuMapBrush* planes = Brush(map, 0, 0);
    EXPECT_STREQ(planes->keyValues.GetString("editorGroup"), "walls");
    ASSERT_EQ(planes->GetNumSides(), 3);
    ExpectPlane(planes->GetSide(1)->GetPlane(), 0, 0, 1, -64);
    nuVec3 row0, row1;
    planes->GetSide(1)->GetTextureMatrix(row0, row1);
    EXPECT_EQ(row0, nuVec3(0.0625f, 0, 16));
    EXPECT_EQ(row1, nuVec3(0, 0.0625f, -8));
    // Backslashes in quoted texts are read as forward slashes.
    EXPECT_STREQ(planes->GetSide(2)->GetMaterial(), "textures/base/wall");

    const nuMapBrush* points = Brush(map, 0, 1);
    ASSERT_EQ(points->GetNumSides(), 2);
    ExpectPlane(points->GetSide(0)->GetPlane(), 0, 0, 1, -8);
    ExpectPlane(points->GetSide(1)->GetPlane(), 0, 0, -1, 0);

    const nuMapPatch* curve = Patch(map, 0, 2);
    EXPECT_STREQ(curve->GetMaterial(), "textures/base/curve");
    EXPECT_EQ(curve->GetWidth(), 3);
    EXPECT_EQ(curve->GetHeight(), 3);
    EXPECT_FALSE(curve->GetExplicitlySubdivided());
    // Control point j of column i is vertex j * width + i.
    EXPECT_EQ((*curve)[1].position, nuVec3(64, 0, 16));
    EXPECT_EQ((*curve)[3].position, nuVec3(0, 64, 0));
    EXPECT_EQ((*curve)[3].texCoord, nuVec2(0, 0.5f));

    // The entity origin moves its primitives into the entity's frame.
    const nuMapBrush* door = Brush(map, 1, 0);
    ExpectPlane(door->GetSide(0)->GetPlane(), 0, 0, 1, 0);
    EXPECT_EQ(door->GetSide(0)->GetOrigin(), nuVec3(256, -32, 8));
    const nuMapPatch* trim = Patch(map, 1, 1);
    EXPECT_EQ(trim->GetWidth(), 3);
    EXPECT_EQ(trim->GetHeight(), 5);
    EXPECT_EQ(trim->GetHorzSubdivisions(), 4);
    EXPECT_EQ(trim->GetVertSubdivisions(), 2);
    EXPECT_TRUE(trim->GetExplicitlySubdivided());
    EXPECT_EQ((*trim)[0].position, nuVec3(0, 0, 0));
    EXPECT_EQ((*trim)[3 * 4 + 1].position, nuVec3(8, 64, 8));

    EXPECT_EQ(map.GetEntity(2)->GetNumPrimitives(), 0);
}

// The round trip: read, write, read again, and compare everything, checksum too.
TEST_F(MapFileTest, WrittenMapReadsBackTheSame) {
    nuMapFile first;
    Read(first, SampleMapText());
    ASSERT_TRUE(first.Write("maps/copy", ".map"));
    ASSERT_TRUE(host.fileSystem.HasFile("maps/copy.map"));

    nuMapFile second;
    ASSERT_TRUE(second.Parse("maps/copy"));
    EXPECT_EQ(second.GetFileVersion(), 3);
    EXPECT_EQ(DumpMap(second), DumpMap(first));
    EXPECT_NE(first.GetGeometryCRC(), 0u);
    EXPECT_EQ(second.GetGeometryCRC(), first.GetGeometryCRC());

    // A second generation is byte for byte the first.
    ASSERT_TRUE(second.Write("maps/copy2", ".map"));
    EXPECT_EQ(host.fileSystem.Contents("maps/copy2.map"), host.fileSystem.Contents("maps/copy.map"));
}

// With the token-stream settings on, the first read writes "maps/t.mapc" beside the map
// and a later read replays it: the same model either way.
TEST_F(MapFileTest, BinaryTokenStreamReadsTheSameMap) {
    nuMapFile text;
    Read(text, SampleMapText());
    ASSERT_TRUE(text.Write("maps/v3", ".map"));

    host.cvars.values["com_binaryWrite"] = "1";
    nuMapFile writing;
    ASSERT_TRUE(writing.Parse("maps/v3"));
    ASSERT_TRUE(host.fileSystem.HasFile("maps/v3.mapc"));
    host.cvars.values["com_binaryWrite"] = "0";

    host.cvars.values["com_binaryRead"] = "1";
    host.fileSystem.AddFile("maps/v3.map", "not read");
    nuMapFile replayed;
    ASSERT_TRUE(replayed.Parse("maps/v3", true));
    EXPECT_EQ(DumpMap(replayed), DumpMap(text));
    EXPECT_EQ(replayed.GetGeometryCRC(), text.GetGeometryCRC());
}

TEST_F(MapFileTest, VersionDecidesPrefixAndTrailingTokens) {
    struct Case {
        const char* version;
        const char* tail;
        const char* material;
    };
    const Case cases[] = {
        {"", "\"base/floor\" 0 0 0", "textures/base/floor"},
        {"Version 1\n", "base/floor", "textures/base/floor"},
        {"Version 2\n", "\"textures/floor\" 0 0 0", "textures/floor"},
        {"Version 3\n", "\"textures/floor\"", "textures/floor"},
    };
    for (const Case& c : cases) {
        nuMapFile map;
        Read(map, OneSideMap(c.version, c.tail));
        ASSERT_EQ(map.GetNumEntities(), 1) << c.version;
        EXPECT_STREQ(Brush(map, 0, 0)->GetSide(0)->GetMaterial(), c.material) << c.version;
    }

    // Version 3 allows nothing after the material: the number is read as the next element.
    EXPECT_EQ(ReadError(OneSideMap("Version 3\n", "\"textures/floor\" 0")),
              "file /fake/base/maps/t.map, line 7: nuMapBrush::Parse: unexpected 0, expected ( or epair key "
              "string");
    // A version number on the next line gives version 0, and the number is where an entity
    // should begin.
    EXPECT_EQ(ReadError("Version\n3\n{\n}\n"),
              "file /fake/base/maps/t.map, line 2: nuMapEntity::Parse: { not "
              "found, found 3");
    nuMapFile map;
    Read(map, "Version x\n{\n\"classname\" \"worldspawn\"\n}\n");
    EXPECT_EQ(map.GetFileVersion(), 0);
}

TEST_F(MapFileTest, RegionFileTakesThePlaceOfTheMap) {
    host.fileSystem.AddFile("maps/a.map", "{\n\"classname\" \"worldspawn\"\n\"from\" \"map\"\n}\n");
    host.fileSystem.AddFile("maps/a.reg", "{\n\"classname\" \"worldspawn\"\n\"from\" \"region\"\n}\n");
    nuMapFile map;
    ASSERT_TRUE(map.Parse("maps/a.map"));
    EXPECT_STREQ(map.GetFileName(), "maps/a.reg");
    EXPECT_STREQ(map.GetName(), "maps/a");
    EXPECT_STREQ(map.GetEntity(0)->keyValues.GetString("from"), "region");

    ASSERT_TRUE(map.Parse("maps/a", true));
    EXPECT_STREQ(map.GetFileName(), "maps/a.map");
    EXPECT_STREQ(map.GetEntity(0)->keyValues.GetString("from"), "map");

    // Neither file: false without a message, and the entities that were there stay.
    host.common.Clear();
    EXPECT_FALSE(map.Parse("maps/missing"));
    EXPECT_EQ(map.GetNumEntities(), 1);
    EXPECT_STREQ(map.GetName(), "maps/missing");
    EXPECT_STREQ(map.GetFileName(), "");
    EXPECT_FALSE(map.HasPrimitiveData());
    EXPECT_TRUE(host.common.warnings.empty());
    EXPECT_TRUE(host.common.errors.empty());
}

TEST_F(MapFileTest, OnlyTheLastExtensionIsReplaced) {
    host.fileSystem.AddFile("mods/v1.2/maps/a.map", "{\n\"classname\" \"worldspawn\"\n}\n");
    nuMapFile map;
    ASSERT_TRUE(map.Parse("mods/v1.2/maps/a"));
    EXPECT_STREQ(map.GetName(), "mods/v1.2/maps/a");
    EXPECT_STREQ(map.GetFileName(), "mods/v1.2/maps/a.map");
}

TEST_F(MapFileTest, OsPathsAreOpenedAsTheyStand) {
    host.fileSystem.AddFile("/home/me/maps/a.map", "{\n\"classname\" \"worldspawn\"\n}\n");
    nuMapFile map;
    ASSERT_TRUE(map.Parse("/home/me/maps/a", false, true));
    EXPECT_STREQ(map.GetFileName(), "/home/me/maps/a.map");
}

TEST_F(MapFileTest, OriginMovesOnlyThePrimitivesAfterIt) {
    const char* text = "{\n\"classname\" \"func_static\"\n"
                       "{\n ( 0 0 8 ) ( 0 1 8 ) ( 1 0 8 ) base/a 0 0 0 1 1\n}\n"
                       "\"origin\" \"0 0 8\"\n"
                       "{\n ( 0 0 8 ) ( 0 1 8 ) ( 1 0 8 ) base/a 0 0 0 1 1\n}\n"
                       "}\n"
                       "{\n\"origin\" \"0 0 8\"\n\"classname\" \"worldspawn\"\n"
                       "{\n ( 0 0 8 ) ( 0 1 8 ) ( 1 0 8 ) base/a 0 0 0 1 1\n}\n"
                       "}\n";
    nuMapFile map;
    Read(map, text);
    ExpectPlane(Brush(map, 0, 0)->GetSide(0)->GetPlane(), 0, 0, 1, -8);
    ExpectPlane(Brush(map, 0, 1)->GetSide(0)->GetPlane(), 0, 0, 1, 0);
    // The world's primitives never move, even after an origin key.
    ExpectPlane(Brush(map, 1, 0)->GetSide(0)->GetPlane(), 0, 0, 1, -8);
    EXPECT_EQ(Brush(map, 1, 0)->GetSide(0)->GetOrigin(), nuVec3(0, 0, 0));
}

TEST_F(MapFileTest, PlaneFromThreePoints) {
    struct Case {
        const char* points;
        nuPlane plane;
    };
    const Case cases[] = {
        {"( 0 0 8 ) ( 0 1 8 ) ( 1 0 8 )", nuPlane(0, 0, 1, -8)},
        {"( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 )", nuPlane(0, -1, 0, 0)},
        {"( 0 16 0 ) ( 0 16 1 ) ( 0 17 0 )", nuPlane(1, 0, 0, 0)},
        // Collinear points: no plane, and the normal made exact.
        {"( 0 0 0 ) ( 1 1 1 ) ( 2 2 2 )", nuPlane(0, 0, -1, 0)},
        {"( 4 4 4 ) ( 4 4 4 ) ( 4 4 4 )", nuPlane(0, 0, -1, 0)},
        {"( 0 0 0 ) ( 3 0 0 ) ( 3 4 5 )", nuPlane(0, 0.78086877f, -0.62469506f, 0)},
    };
    for (const Case& c : cases) {
        nuMapFile map;
        Read(map, std::string("{\n{\n brushDef\n {\n  ") + c.points +
                      " ( ( 1 0 0 ) ( 0 1 0 ) ) \"m\"\n }\n}\n}\n");
        const nuPlane& plane = Brush(map, 0, 0)->GetSide(0)->GetPlane();
        EXPECT_TRUE(plane.Compare(c.plane, 1e-6f))
            << c.points << " gave " << plane.a << ' ' << plane.b << ' ' << plane.c << ' ' << plane.d;
    }
}

TEST_F(MapFileTest, KeywordsIgnoreCase) {
    const char* text =
        "Version 3\n{\n"
        "{\n BRUSHDEF3\n {\n  ( 1 0 0 -8 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"a\"\n }\n}\n"
        "{\n brushDef\n {\n  ( 0 0 8 ) ( 0 1 8 ) ( 1 0 8 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"b\"\n }\n}\n"
        "{\n PatchDef3\n {\n  \"c\"\n  ( 1 1 7 9 0 0 0 )\n  (\n   ( ( 1 2 3 0 0 ) )\n  )\n }\n}\n"
        "{\n PATCHDEF2\n {\n  \"d\"\n  ( 1 1 0 0 0 )\n  (\n   ( ( 1 2 3 0 0 ) )\n  )\n }\n}\n"
        "}\n";
    nuMapFile map;
    Read(map, text);
    ExpectPlane(Brush(map, 0, 0)->GetSide(0)->GetPlane(), 1, 0, 0, -8);
    ExpectPlane(Brush(map, 0, 1)->GetSide(0)->GetPlane(), 0, 0, 1, -8);
    EXPECT_TRUE(Patch(map, 0, 2)->GetExplicitlySubdivided());
    EXPECT_EQ(Patch(map, 0, 2)->GetHorzSubdivisions(), 7);
    EXPECT_FALSE(Patch(map, 0, 3)->GetExplicitlySubdivided());
}

TEST_F(MapFileTest, OldestBrushForm) {
    const char* text = "{\n\"classname\" \"worldspawn\"\n"
                       "{\n"
                       "( 0 0 8 ) ( 0 1 8 ) ( 1 0 8 ) base/floor 0 0 0 0.5 0.5 1 2 3\n"
                       "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) base/floor -16 8 90 1 1\n"
                       "}\n"
                       "{\n}\n"
                       "}\n";
    nuMapFile map;
    Read(map, text);
    const nuMapBrush* brush = Brush(map, 0, 0);
    ASSERT_EQ(brush->GetNumSides(), 2);
    EXPECT_STREQ(brush->GetSide(0)->GetMaterial(), "textures/base/floor");
    nuVec3 row0, row1;
    brush->GetSide(1)->GetTextureMatrix(row0, row1);
    EXPECT_EQ(row0, nuVec3(0.03125f, 0, 0));
    EXPECT_EQ(row1, nuVec3(0, 0.03125f, 0));
    EXPECT_EQ(Brush(map, 0, 1)->GetNumSides(), 0);
    // This form never asks for its materials.
    EXPECT_TRUE(host.declManager.materialLookups.empty());
}

TEST_F(MapFileTest, BrushSidesLookTheirMaterialsUp) {
    nuMapFile map;
    Read(map, OneSideMap("", "base/floor 0 0 0") + OneSideMap("", "\"base/wall\""));
    ASSERT_EQ(host.declManager.materialLookups.size(), 2u);
    // The name as written, without the prefix that the reader adds, and with a default.
    EXPECT_EQ(host.declManager.materialLookups[0].name, "base/floor");
    EXPECT_TRUE(host.declManager.materialLookups[0].makeDefault);
    EXPECT_EQ(host.declManager.materialLookups[1].name, "base/wall");

    // A host without declarations reads maps all the same.
    nuLib::hostDeclManager = nullptr;
    nuMapFile again;
    Read(again, OneSideMap("", "base/floor"));
    EXPECT_EQ(again.GetNumEntities(), 1);
}

TEST_F(MapFileTest, PatchSizeLimits) {
    auto patchMap = [](const std::string& size, int columns, int rows) {
        std::string text = "{\n{\n patchDef2\n {\n  \"m\"\n  ( " + size + " 0 0 0 )\n  (\n";
        for (int i = 0; i < columns; i++) {
            text += "   (";
            for (int j = 0; j < rows; j++) {
                text += " ( " + std::to_string(i) + " " + std::to_string(j) + " 0 0 0 )";
            }
            text += " )\n";
        }
        return text + "  )\n }\n}\n}\n";
    };
    nuMapFile map;
    Read(map, patchMap("1024 1", 1024, 1));
    EXPECT_EQ(Patch(map, 0, 0)->GetWidth(), 1024);
    EXPECT_EQ((*Patch(map, 0, 0))[1023].position, nuVec3(1023, 0, 0));
    // Sizes are truncated.
    Read(map, patchMap("2.9 3", 2, 3));
    EXPECT_EQ(Patch(map, 0, 0)->GetWidth(), 2);
    EXPECT_EQ((*Patch(map, 0, 0))[5].position, nuVec3(1, 2, 0));

    for (const char* size : {"0 3", "1025 3", "3 0", "3 1025", "-3 3", "1e40 3"}) {
        EXPECT_EQ(ReadError(patchMap(size, 3, 3)),
                  "file /fake/base/maps/t.map, line 6: nuMapPatch::Parse: bad size")
            << size;
    }
}

// Subdivision counts are whole numbers from 0 up to what an int32 holds; anything else is
// refused where it stands rather than stored as INT_MIN or a negative count.
TEST_F(MapFileTest, PatchSubdivisionLimits) {
    auto patchMap = [](const std::string& subdivisions) {
        return "{\n{\n patchDef3\n {\n  \"m\"\n  ( 3 3 " + subdivisions +
               " 0 0 0 )\n  (\n"
               "   ( ( 0 0 0 0 0 ) ( 0 1 0 0 0 ) ( 0 2 0 0 0 ) )\n"
               "   ( ( 1 0 0 0 0 ) ( 1 1 0 0 0 ) ( 1 2 0 0 0 ) )\n"
               "   ( ( 2 0 0 0 0 ) ( 2 1 0 0 0 ) ( 2 2 0 0 0 ) )\n"
               "  )\n }\n}\n}\n";
    };
    const struct {
        const char* subdivisions;
        int horizontal;
        int vertical;
    } accepted[] = {{"0 0", 0, 0}, {"4 2", 4, 2}, {"3.9 1", 3, 1}, {"2147483520 7", 2147483520, 7}};
    for (const auto& c : accepted) {
        nuMapFile map;
        Read(map, patchMap(c.subdivisions));
        EXPECT_EQ(Patch(map, 0, 0)->GetHorzSubdivisions(), c.horizontal) << c.subdivisions;
        EXPECT_EQ(Patch(map, 0, 0)->GetVertSubdivisions(), c.vertical) << c.subdivisions;
    }
    for (const char* bad :
         {"-1 4", "4 -1", "-0.5 4", "2147483647 4", "4 2147483648", "1e309 4", "4 -1e309", "-2147483648 4"}) {
        EXPECT_EQ(ReadError(patchMap(bad)),
                  "file /fake/base/maps/t.map, line 6: nuMapPatch::Parse: bad subdivisions")
            << bad;
    }
}

TEST_F(MapFileTest, MalformedMapsFailWithFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // At the end of the text the lexer stands on the line after the last line break.
    const Case cases[] = {
        {"}", "line 1: nuMapEntity::Parse: { not found, found }"},
        {"{\n\"classname\" \"worldspawn\"\n", "line 3: nuMapEntity::Parse: EOF without closing brace"},
        {"{\n{", "line 2: nuMapEntity::Parse: unexpected EOF"},
        {"{\n{\n brushDef3\n {", "line 4: nuMapBrush::Parse: unexpected EOF"},
        {"{\n{\n brushDef3\n {\n  ( 0 0 1 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"m\"\n }\n}\n}\n",
         "line 5: nuMapBrush::Parse: unable to read brush side plane definition"},
        {"{\n{\n brushDef\n {\n  ( 0 0 1 ) ( 0 x 0 ) ( 1 0 0 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"m\"\n }\n}\n}\n",
         "line 5: nuMapBrush::Parse: unable to read brush side plane definition"},
        {"{\n{\n brushDef3\n {\n  ( 0 0 1 0 ) ( ( 1 0 0 ) ( 0 1 ) ) \"m\"\n }\n}\n}\n",
         "line 5: nuMapBrush::Parse: unable to read brush side texture matrix"},
        {"{\n{\n brushDef3\n {\n  ( 0 0 1 0 ) ( ( 1 0 0 ) ( 0 1 0 ) )\n\"m\"\n }\n}\n}\n",
         "line 5: nuMapBrush::Parse: unable to read brush side material"},
        {"{\n{\n brushDef3\n {\n  key \"value\"\n",
         "line 5: nuMapBrush::Parse: unexpected key, expected ( or "
         "epair key string"},
        {"{\n{\n brushDef3\n {\n  \"key\"\n \"value\"\n",
         "line 5: nuMapBrush::Parse: expected epair value string not found"},
        {"{\n{\n brushDef3\n {\n  \"key\" \"value\"\n }\n}\n}\n",
         "line 6: nuMapBrush::Parse: unexpected }, expected ( or epair key string"},
        {"{\n{\n brushDef3\n {\n }\n", "line 6: couldn't find expected '}'"},
        {"{\n{\n brushDef\n {\n  ( 0 0 8 ) ( 0 1 8 ) ( 1 0 8 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"m\"\n }\n x\n}\n",
         "line 7: expected '}' but found 'x'"},
        {"{\n{\n ( 0 0 8 ) ( 0 1 8 )\n}\n}\n", "line 4: nuMapBrush::ParseK7: unable to read brush side plane "
                                               "definition"},
        {"{\n{\n ( 0 0 8 ) ( 0 1 8 ) ( 1 0 8 )\n m 0 0 0 1 1\n}\n}\n",
         "line 3: nuMapBrush::ParseK7: unable to read brush side material"},
        {"{\n{\n patchDef2\n {\n", "line 5: nuMapPatch::Parse: unexpected EOF"},
        {"{\n{\n patchDef2\n {\n  \"m\"\n  ( 3 3 0 0 )\n", "line 6: nuMapPatch::Parse: unable to parse "
                                                           "patchDef2 info"},
        {"{\n{\n patchDef3\n {\n  \"m\"\n  ( 3 3 0 0 0 )\n", "line 6: nuMapPatch::Parse: unable to Parse "
                                                             "patchDef3 info"},
        {"{\n{\n patchDef2\n {\n  \"m\"\n  ( 1 1 0 0 0 )\n  x\n",
         "line 7: nuMapPatch::Parse: bad patch vertex data"},
        {"{\n{\n patchDef2\n {\n  \"m\"\n  ( 1 1 0 0 0 )\n  (\n  x\n",
         "line 8: nuMapPatch::Parse: bad vertex row data"},
        {"{\n{\n patchDef2\n {\n  \"m\"\n  ( 1 1 0 0 0 )\n  (\n  ( ( 0 0 0 0 )\n",
         "line 8: nuMapPatch::Parse: bad vertex column data"},
        {"{\n{\n patchDef2\n {\n  \"m\"\n  ( 1 2 0 0 0 )\n  (\n  ( ( 0 0 0 0 0 ) )\n",
         "line 8: nuMapPatch::Parse: bad vertex column data"},
        {"{\n{\n patchDef2\n {\n  \"m\"\n  ( 1 1 0 0 0 )\n  (\n  ( ( 0 0 0 0 0 ) ( 1 1 1 1 1 ) )\n",
         "line 8: nuMapPatch::Parse: unable to parse patch control points"},
        {"{\n{\n patchDef2\n {\n  \"m\"\n  ( 1 1 0 0 0 )\n  (\n  ( ( 0 0 0 0 0 ) )\n  )\n }\n",
         "line 11: nuMapPatch::Parse: unable to parse patch control points, no closure"},
        // Lexer errors inside a map are fatal too.
        {"{\n\"classname\" \"world\n", "line 2: newline inside string"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadError(c.text), std::string("file /fake/base/maps/t.map, ") + c.error) << c.text;
    }
}

// Geometry past the float range reads as infinities, which no plane, checksum or saved map
// can use: it fails like any unreadable number, with the reader's message, file and line.
TEST_F(MapFileTest, GeometryBeyondTheFloatRangeFails) {
    const std::string inf = "1e39";
    const std::string far = "3e38";
    const std::string matrix = " ( ( 1 0 0 ) ( 0 1 0 ) ) \"m\"\n }\n}\n}\n";
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"{\n{\n brushDef3\n {\n  ( 0 0 1 -" + inf + " )" + matrix,
         "line 5: nuMapBrush::Parse: unable to read brush side plane definition"},
        {"{\n{\n brushDef3\n {\n  ( 0 0 1 0 ) ( ( " + inf + " 0 0 ) ( 0 1 0 ) ) \"m\"\n }\n}\n}\n",
         "line 5: nuMapBrush::Parse: unable to read brush side texture matrix"},
        // Finite points so far apart that the plane through them overflows.
        {"{\n{\n brushDef\n {\n  ( -" + far + " 0 0 ) ( " + far + " 0 0 ) ( 0 " + far + " 0 )" + matrix,
         "line 5: nuMapBrush::Parse: unable to read brush side plane definition"},
        // An origin past the range moves the points of the primitives after it there.
        {"{\n\"origin\" \"" + inf + " 0 0\"\n{\n brushDef\n {\n  ( 0 0 8 ) ( 0 1 8 ) ( 1 0 8 )" + matrix,
         "line 6: nuMapBrush::Parse: unable to read brush side plane definition"},
        {"{\n{\n ( " + inf + " 0 0 ) ( 0 1 0 ) ( 1 0 0 ) m 0 0 0 1 1\n}\n}\n",
         "line 3: nuMapBrush::ParseK7: unable to read brush side plane definition"},
        {"{\n{\n ( -" + far + " 0 0 ) ( " + far + " 1 0 ) ( 0 -" + far + " 0 ) m 0 0 0 1 1\n}\n}\n",
         "line 3: nuMapBrush::ParseK7: unable to read brush side plane definition"},
        // A finite point minus a finite origin that overflows.
        {"{\n\"origin\" \"" + far + " 0 0\"\n{\n patchDef2\n {\n  \"m\"\n  ( 1 1 0 0 0 )\n  (\n  ( ( -" +
             far + " 0 0 0 0 ) )\n",
         "line 9: nuMapPatch::Parse: bad vertex column data"},
        {"{\n{\n patchDef2\n {\n  \"m\"\n  ( 1 1 0 0 0 )\n  (\n  ( ( 0 " + inf + " 0 0 0 ) )\n",
         "line 8: nuMapPatch::Parse: bad vertex column data"},
        {"{\n{\n patchDef2\n {\n  \"m\"\n  ( 1 1 0 0 0 )\n  (\n  ( ( 0 0 0 -" + inf + " 0 ) )\n",
         "line 8: nuMapPatch::Parse: bad vertex column data"},
        {"{\n\"origin\" \"0 0 -" + inf +
             "\"\n{\n patchDef2\n {\n  \"m\"\n  ( 1 1 0 0 0 )\n  (\n"
             "  ( ( 0 0 0 0 0 ) )\n",
         "line 9: nuMapPatch::Parse: bad vertex column data"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadError(c.text), std::string("file /fake/base/maps/t.map, ") + c.error) << c.text;
    }

    // The largest floats themselves are fine.
    nuMapFile map;
    Read(map, "{\n{\n brushDef3\n {\n  ( 0 0 1 -" + far + " ) ( ( 1 0 0 ) ( 0 1 " + far +
                  " ) ) \"m\"\n }\n}\n}\n");
    EXPECT_EQ(Brush(map, 0, 0)->GetSide(0)->GetPlane().d, -3e38f);
}

// Where the host's error returns instead of unwinding, the readers stop at the report,
// keep the entities read before it and release the rest.
TEST_F(MapFileTest, ReportThatReturnsEndsTheEntityList) {
    host.common.errorReturns = true;
    nuMapFile map;
    Read(map, "{\n\"classname\" \"worldspawn\"\n}\n"
              "{\n\"classname\" \"light\"\n{\n patchDef2\n {\n  \"m\"\n  ( 0 1 0 0 0 )\n }\n}\n}\n"
              "{\n\"classname\" \"after\"\n}\n");
    EXPECT_EQ(map.GetNumEntities(), 1);
    EXPECT_TRUE(map.HasPrimitiveData());
    ASSERT_EQ(host.common.errors.size(), 1u);
    EXPECT_EQ(host.common.errors[0], "file /fake/base/maps/t.map, line 10: nuMapPatch::Parse: bad size");
}

// Every cut of a valid map either reads or fails with the engine's error; none crashes,
// reads past its text or leaks (the sanitizers watch the last two).
TEST_F(MapFileTest, EveryTruncationFailsCleanly) {
    const std::string text = SampleMapText();
    for (size_t length = 0; length <= text.size(); length++) {
        nuMapFile map;
        try {
            EXPECT_TRUE(map.ParseMemory(text.data(), static_cast<int>(length), "maps/cut.map"));
        } catch (const nuException&) {
        }
    }
    nuMapFile whole;
    ASSERT_TRUE(whole.ParseMemory(text.data(), static_cast<int>(text.size()), "maps/whole.map"));
    EXPECT_STREQ(whole.GetName(), "maps/whole");
    EXPECT_EQ(whole.GetNumEntities(), 3);

    nuMapFile fromFile;
    Read(fromFile, text);
    EXPECT_EQ(whole.GetGeometryCRC(), fromFile.GetGeometryCRC());
    EXPECT_EQ(DumpMap(whole), DumpMap(fromFile));
}

TEST_F(MapFileTest, GeometryChecksum) {
    EXPECT_EQ(StringCRC("abc"), 0x129u);
    EXPECT_EQ(StringCRC(""), 0u);
    EXPECT_EQ(StringCRC("\xff"), 0xffu);
    EXPECT_EQ(FloatCRC(1.0f), 0x3F800000u);
    EXPECT_EQ(FloatCRC(-0.0f), 0x80000000u);

    nuMapFile map;
    Read(map, SampleMapText());
    EXPECT_EQ(map.GetEntity(2)->GetGeometryCRC(), 0u);

    const nuMapBrush* brush = Brush(map, 0, 0);
    uint32_t expected = 0;
    for (int i = 0; i < brush->GetNumSides(); i++) {
        const nuMapBrushSide* side = brush->GetSide(i);
        expected ^= FloatCRC(side->plane.a) ^ FloatCRC(side->plane.b) ^ FloatCRC(side->plane.c) ^
                    FloatCRC(side->plane.d) ^ StringCRC(side->GetMaterial());
    }
    EXPECT_EQ(brush->GetGeometryCRC(), expected);

    const nuMapPatch* patch = Patch(map, 1, 1);
    expected = 4u ^ 2u ^ StringCRC("textures/door/trim");
    for (int i = 0; i < patch->GetWidth() * patch->GetHeight(); i++) {
        const nuVec3& p = (*patch)[i].position;
        expected ^= FloatCRC(p.x) ^ FloatCRC(p.y) ^ FloatCRC(p.z);
    }
    EXPECT_EQ(patch->GetGeometryCRC(), expected);

    uint32_t all = 0;
    for (int i = 0; i < map.GetNumEntities(); i++) {
        all ^= map.GetEntity(i)->GetGeometryCRC();
    }
    EXPECT_EQ(map.GetGeometryCRC(), all);

    // Resolve keeps the checksum until it is asked for again.
    map.GetEntity(0)->keyValues.Set("overrideMaterial", "textures/other");
    map.Resolve();
    EXPECT_EQ(map.GetGeometryCRC(), all);
    map.ComputeGeometryCRC();
    EXPECT_NE(map.GetGeometryCRC(), all);
}

TEST_F(MapFileTest, TextureAxesAndVectors) {
    nuVec3 axes[2];
    TextureAxesForNormal(nuVec3(0, 0, 1), axes);
    EXPECT_NEAR(axes[0].x, 0, 1e-6f);
    EXPECT_NEAR(axes[0].y, 1, 1e-6f);
    EXPECT_NEAR(axes[0].z, 0, 1e-6f);
    EXPECT_NEAR(axes[1].x, 1, 1e-6f);
    EXPECT_NEAR(axes[1].y, 0, 1e-6f);
    EXPECT_NEAR(axes[1].z, 0, 1e-6f);
    // Tiny components count as zero.
    nuVec3 nearly[2];
    TextureAxesForNormal(nuVec3(1e-7f, 0, 1), nearly);
    EXPECT_EQ(nearly[0], axes[0]);

    nuMapBrushSide side;
    side.SetPlane(nuPlane(0, 0, 1, -8));
    const nuVec3 rows[2] = {nuVec3(0.5f, 0, 4), nuVec3(0, 0.25f, -2)};
    side.SetTextureMatrix(rows);
    side.origin.Set(16, 32, 0);
    nuVec4 v[2];
    side.GetTextureVectors(v);
    // s = 0.5 * (S . p) + 4 with S = y; t = 0.25 * (T . p) - 2 with T = x; both at p + origin.
    EXPECT_NEAR(v[0].x, 0, 1e-6f);
    EXPECT_NEAR(v[0].y, 0.5f, 1e-6f);
    EXPECT_NEAR(v[0].w, 0.5f * 32 + 4, 1e-5f);
    EXPECT_NEAR(v[1].x, 0.25f, 1e-6f);
    EXPECT_NEAR(v[1].w, 0.25f * 16 - 2, 1e-5f);
}

// Moving a brush keeps its texture where it was on the faces.
TEST_F(MapFileTest, TranslateMovesPlanesAndKeepsTextures) {
    nuMapFile map;
    Read(map, SampleMapText());
    nuMapBrush* brush = static_cast<nuMapBrush*>(map.GetEntity(0)->GetPrimitive(0));
    const nuVec3 offset(16, -8, 4);
    for (int i = 0; i < brush->GetNumSides(); i++) {
        nuMapBrushSide* side = brush->GetSide(i);
        const nuPlane before = side->GetPlane();
        nuVec4 tvBefore[2];
        side->GetTextureVectors(tvBefore);
        const nuVec3 point = before.Normal() * -before.d + nuVec3(3, 5, 7);

        brush->Translate(offset);
        nuVec4 tvAfter[2];
        side->GetTextureVectors(tvAfter);
        EXPECT_NEAR(side->GetPlane().d, before.d - before.Normal() * offset, 1e-4f);
        for (int k = 0; k < 2; k++) {
            const float sBefore = tvBefore[k].ToVec3() * point + tvBefore[k].w;
            const float sAfter = tvAfter[k].ToVec3() * (point + offset) + tvAfter[k].w;
            EXPECT_NEAR(sAfter, sBefore, 1e-3f) << "side " << i << " row " << k;
        }
        brush->Translate(-offset);
    }

    nuMapPatch* patch = static_cast<nuMapPatch*>(map.GetEntity(0)->GetPrimitive(2));
    patch->Translate(offset);
    EXPECT_EQ((*patch)[1].position, nuVec3(80, -8, 20));
}

TEST_F(MapFileTest, ResolveFoldsFuncGroupsIntoTheWorld) {
    const char* text = "Version 3\n"
                       "{\n\"classname\" \"worldspawn\"\n}\n"
                       "{\n\"classname\" \"func_group\"\n\"origin\" \"16 0 0\"\n"
                       "{\n brushDef3\n {\n  ( 1 0 0 -8 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"a\"\n }\n}\n"
                       "{\n patchDef2\n {\n  \"p\"\n  ( 1 1 0 0 0 )\n  (\n   ( ( 17 0 0 0 0 ) )\n  )\n }\n}\n"
                       "}\n"
                       "{\n\"classname\" \"light\"\n}\n"
                       "{\n\"classname\" \"FUNC_GROUP\"\n}\n"
                       "{\n\"classname\" \"func_group\"\n}\n";
    nuMapFile map;
    Read(map, text);
    EXPECT_TRUE(map.HasFuncGroups());
    // The plane form is stored as written, relative to the group's origin; patch points
    // are moved into that frame when read.
    ExpectPlane(Brush(map, 1, 0)->GetSide(0)->GetPlane(), 1, 0, 0, -8);
    EXPECT_EQ((*Patch(map, 1, 1))[0].position.x, 1);

    host.cvars.values["developer"] = "1";
    map.Resolve();
    EXPECT_TRUE(map.IsResolved());
    ASSERT_EQ(map.GetNumEntities(), 2);
    EXPECT_STREQ(map.GetEntity(1)->keyValues.GetString("classname"), "light");
    ASSERT_EQ(map.GetEntity(0)->GetNumPrimitives(), 2);
    ExpectPlane(Brush(map, 0, 0)->GetSide(0)->GetPlane(), 1, 0, 0, -24);
    EXPECT_EQ((*Patch(map, 0, 1))[0].position.x, 17);
    EXPECT_NE(host.common.printed.find("^2nuMapFile::Resolve has been run on ^0maps/t^2 so no func_groups "
                                       "exist.\n"),
              std::string::npos);
}

TEST_F(MapFileTest, ResolveAppliesTheWorldsEditingKeys) {
    const char* text =
        "{\n\"classname\" \"worldspawn\"\n\"forceEntityNames\" \"1\"\n"
        "\"removeEntities\" \"info_null\"\n\"RemoveEntities2\" \"target_null\"\n"
        "\"overrideMaterial\" \"textures/common/caulk\"\n"
        "{\n brushDef3\n {\n  ( 1 0 0 -8 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"a\"\n }\n}\n}\n"
        "{\n\"classname\" \"info_null\"\n}\n"
        "{\n\"classname\" \"info_null\"\n}\n"
        "{\n\"classname\" \"target_null\"\n}\n"
        "{\n\"classname\" \"light\"\n\"name\" \"lamp\"\n}\n"
        "{\n\"classname\" \"info_null\"\n}\n"
        "{\n\"classname\" \"speaker\"\n}\n"
        "{\n\"target\" \"x\"\n"
        "{\n patchDef2\n {\n  \"p\"\n  ( 1 1 0 0 0 )\n  (\n   ( ( 0 0 0 0 0 ) )\n  )\n }\n}\n}\n"
        "{\n\"classname\" \"light\"\n}\n";
    nuMapFile map;
    Read(map, text);
    map.Resolve();
    ASSERT_EQ(map.GetNumEntities(), 5);
    EXPECT_STREQ(map.GetEntity(1)->keyValues.GetString("name"), "lamp");
    EXPECT_STREQ(map.GetEntity(2)->keyValues.GetString("name"), "speaker2");
    EXPECT_STREQ(map.GetEntity(3)->keyValues.GetString("name"), "forcedName3");
    EXPECT_STREQ(map.GetEntity(4)->keyValues.GetString("name"), "light4");
    EXPECT_STREQ(Brush(map, 0, 0)->GetSide(0)->GetMaterial(), "textures/common/caulk");
    EXPECT_STREQ(Patch(map, 3, 0)->GetMaterial(), "textures/common/caulk");
}

// A world entity that asks to remove its own class keeps itself and its keys.
TEST_F(MapFileTest, ResolveNeverRemovesTheWorldEntity) {
    nuMapFile map;
    Read(map, "{\n\"classname\" \"worldspawn\"\n\"removeEntities\" \"worldspawn\"\n"
              "\"overrideMaterial\" \"textures/x\"\n}\n"
              "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"light\"\n}\n");
    map.Resolve();
    ASSERT_EQ(map.GetNumEntities(), 2);
    EXPECT_STREQ(map.GetEntity(0)->keyValues.GetString("overrideMaterial"), "textures/x");
    EXPECT_STREQ(map.GetEntity(1)->keyValues.GetString("classname"), "light");
}

TEST_F(MapFileTest, ResolveDoesNothingWithoutPrimitiveData) {
    nuMapFile map;
    Read(map, "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"func_group\"\n}\n");
    host.cvars.values["developer"] = "1";
    map.RemovePrimitiveData();
    EXPECT_FALSE(map.HasPrimitiveData());
    EXPECT_NE(host.common.printed.find("^2Removed all primitive data from ^0maps/t\n"), std::string::npos);
    map.Resolve();
    EXPECT_FALSE(map.IsResolved());
    EXPECT_EQ(map.GetNumEntities(), 2);

    nuMapFile empty;
    empty.Resolve();
    EXPECT_FALSE(empty.IsResolved());
}

TEST_F(MapFileTest, FindAndRemoveEntities) {
    nuMapFile map;
    Read(map, "{\n\"classname\" \"worldspawn\"\n}\n"
              "{\n\"classname\" \"light\"\n\"name\" \"Lamp\"\n}\n"
              "{\n\"classname\" \"LIGHT\"\n}\n"
              "{\n\"classname\" \"light\"\n}\n"
              "{\n\"classname\" \"speaker\"\n\"name\" \"s1\"\n}\n"
              "{\n\"classname\" \"light\"\n}\n");
    EXPECT_EQ(map.FindEntity("lamp"), map.GetEntity(1));
    // An entity without a name has the empty one.
    EXPECT_EQ(map.FindEntity(""), map.GetEntity(0));
    EXPECT_EQ(map.FindEntity("nobody"), nullptr);

    map.RemoveEntities("light");
    ASSERT_EQ(map.GetNumEntities(), 2);
    EXPECT_STREQ(map.GetEntity(1)->keyValues.GetString("name"), "s1");

    map.RemoveEntity(map.GetEntity(1));
    EXPECT_EQ(map.GetNumEntities(), 1);

    map.Clear();
    EXPECT_EQ(map.GetNumEntities(), 0);
    EXPECT_FALSE(map.HasPrimitiveData());
}

TEST_F(MapFileTest, ValuesEndAtTheLine) {
    nuMapFile map;
    Read(map, "{\n\"classname\" \"worldspawn\"\n\"empty\"\n\"bare\" 42\n\"spaced  \" \"value \t\"\n}\n");
    const nuDict& keys = map.GetEntity(0)->keyValues;
    EXPECT_TRUE(keys.FindKey("empty") != nullptr);
    EXPECT_STREQ(keys.GetString("empty", "absent"), "");
    EXPECT_STREQ(keys.GetString("bare"), "42");
    EXPECT_STREQ(keys.GetString("spaced"), "value");
}

TEST_F(MapFileTest, DeveloperPrints) {
    host.cvars.values["developer"] = "1";
    {
        nuMapFile map;
        Read(map, "{\n}\n");
        EXPECT_NE(host.common.printed.find("^2loaded .map file ^0maps/t\n"), std::string::npos);
    }
    EXPECT_NE(host.common.printed.find("^2done with .map file ^0maps/t\n"), std::string::npos);
}

} // namespace

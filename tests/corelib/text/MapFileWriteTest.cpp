// Writing maps and the export workflow: the exact text written, the number format, what
// is skipped or refused, texts the format cannot hold, snapshot keys, and the merge rules
// that decide which side of an export wins.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "MapFileTestUtil.h"
#include "TestHost.h"
#include "corelib/text/MapFile.h"

namespace {

class MapFileWriteTest : public ::testing::Test {
protected:
    static nuMapEntity* NewEntity(nuMapFile& map,
                                  std::initializer_list<std::pair<const char*, const char*>> keys) {
        nuMapEntity* entity = new nuMapEntity;
        for (const auto& [key, value] : keys) {
            entity->keyValues.Set(key, value);
        }
        map.AddEntity(entity);
        return entity;
    }

    static nuMapBrushSide* NewSide(nuMapBrush* brush, const nuPlane& plane, nuVec3 row0, nuVec3 row1,
                                   const char* material) {
        nuMapBrushSide* side = new nuMapBrushSide;
        side->SetPlane(plane);
        const nuVec3 rows[2] = {row0, row1};
        side->SetTextureMatrix(rows);
        side->SetMaterial(material);
        brush->AddSide(side);
        return side;
    }

    // Reads maps/t, with the export file beside it when one is given.
    void Read(nuMapFile& map, const std::string& text, const std::string& exportText = "") {
        host.fileSystem.AddFile("maps/t.map", text);
        if (!exportText.empty()) {
            host.fileSystem.AddFile("maps/t.export", exportText);
        }
        ASSERT_TRUE(map.Parse("maps/t"));
    }

    TestHost host;
};

TEST_F(MapFileWriteTest, WritesTheTextFormat) {
    nuMapFile map;
    nuMapEntity* world = NewEntity(map, {{"classname", "worldspawn"}, {"origin", "8 0 0"}});
    nuMapBrush* brush = new nuMapBrush;
    brush->keyValues.Set("editorGroup", "walls");
    NewSide(brush, nuPlane(0, 0, 1, -64), nuVec3(0.03125f, 0, 2.5f), nuVec3(0, 1.0f / 3.0f, 100),
            "textures/a");
    NewSide(brush, nuPlane(-0.25f, 1e-11f, 0, -0.0f), nuVec3(1, 0, 0), nuVec3(0, 1, 0), "textures/b");
    world->AddPrimitive(brush);
    nuMapPatch* flat = new nuMapPatch(2, 1);
    flat->SetSize(2, 1);
    flat->SetMaterial("textures/p");
    (*flat)[0].position.Set(1, 2, 3);
    (*flat)[0].SetTexCoord(0.5f, 0);
    (*flat)[1].position.Set(4, 5, 6);
    (*flat)[1].SetTexCoord(1, 1);
    world->AddPrimitive(flat);
    nuMapPatch* explicitPatch = new nuMapPatch(1, 1);
    explicitPatch->SetSize(1, 1);
    explicitPatch->SetMaterial("textures/q");
    explicitPatch->SetHorzSubdivisions(4);
    explicitPatch->SetVertSubdivisions(2);
    explicitPatch->SetExplicitlySubdivided(true);
    world->AddPrimitive(explicitPatch);
    // Entities from entity-string files are never written and use up no number.
    NewEntity(map, {{"classname", "info_player_start"}})->fromEntityString = true;
    nuMapEntity* mover = NewEntity(map, {{"classname", "func_static"}, {"origin", "0 16 0"}});
    nuMapPatch* moved = new nuMapPatch(1, 1);
    moved->SetSize(1, 1);
    moved->SetMaterial("textures/m");
    (*moved)[0].position.Set(1, 2, 3);
    (*moved)[0].SetTexCoord(0, 0);
    mover->AddPrimitive(moved);

    ASSERT_TRUE(map.Write("maps/out", ".map"));
    EXPECT_EQ(host.common.printed, "writing maps/out.map...\n");
    EXPECT_EQ(host.fileSystem.openFiles, 0);
    EXPECT_FALSE(host.fileSystem.HasFile("maps/out.map.tmp"));
    const std::string expected =
        "Version 3\n"
        "// entity 0\n{\n"
        "\"classname\" \"worldspawn\"\n"
        "\"origin\" \"8 0 0\"\n"
        "// primitive 0\n{\n brushDef3\n {\n"
        "  \"editorGroup\" \"walls\"\n"
        "  ( 0 0 1 -64 ) ( ( 0.03125 0 2.5 ) ( 0 0.3333333433 100 ) ) \"textures/a\"\n"
        "  ( -0.25 0 0 -0 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/b\"\n"
        " }\n}\n"
        // The world's origin is not added to its patch points: reading never takes it off.
        "// primitive 1\n{\n patchDef2\n {\n  \"textures/p\"\n  ( 2 1 0 0 0 )\n  (\n"
        "   (  ( 1 2 3 0.5 0 ) )\n"
        "   (  ( 4 5 6 1 1 ) )\n"
        "  )\n }\n}\n"
        "// primitive 2\n{\n patchDef3\n {\n  \"textures/q\"\n  ( 1 1 4 2 0 0 0 )\n  (\n"
        "   (  ( 0 0 0 0 0 ) )\n"
        "  )\n }\n}\n"
        "}\n"
        // Another entity's patch points go out with its origin added.
        "// entity 1\n{\n"
        "\"classname\" \"func_static\"\n"
        "\"origin\" \"0 16 0\"\n"
        "// primitive 0\n{\n patchDef2\n {\n  \"textures/m\"\n  ( 1 1 0 0 0 )\n  (\n"
        "   (  ( 1 18 3 0 0 ) )\n"
        "  )\n }\n}\n"
        "}\n";
    EXPECT_EQ(host.fileSystem.Contents("maps/out.map"), expected);
}

TEST_F(MapFileWriteTest, VersionOneMapsComeBackAsVersion3WithTheirMaterials) {
    nuMapFile first;
    Read(first, "{\n\"classname\" \"worldspawn\"\n{\n ( 0 0 8 ) ( 0 1 8 ) ( 1 0 8 ) base/floor 0 0 0 1 1\n}\n"
                "{\n brushDef\n {\n  ( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) ( ( 1 0 0 ) ( 0 1 0 ) ) base/wall 1 2 3\n "
                "}\n}\n}\n");
    ASSERT_TRUE(first.Write("maps/v3", "map"));
    const std::string written = host.fileSystem.Contents("maps/v3.map");
    EXPECT_EQ(written.rfind("Version 3\n", 0), 0u);
    EXPECT_NE(written.find("brushDef3"), std::string::npos);
    EXPECT_EQ(written.find("brushDef\n"), std::string::npos);

    nuMapFile second;
    ASSERT_TRUE(second.Parse("maps/v3"));
    EXPECT_EQ(DumpMap(second), DumpMap(first));
    EXPECT_EQ(second.GetGeometryCRC(), first.GetGeometryCRC());
}

// Saving and reading again moves nothing, wherever the origin key stands: the world's
// origin never applies to its primitives, and another entity's applies from the key on.
TEST_F(MapFileWriteTest, OriginsMoveNothingThroughSaves) {
    const std::string patch =
        "{\n patchDef2\n {\n  \"p\"\n  ( 1 1 0 0 0 )\n  (\n   ( ( 1 2 3 0 0 ) )\n  )\n }\n}\n";
    nuMapFile first;
    Read(first, "Version 3\n{\n\"origin\" \"64 0 0\"\n" + patch + "\"classname\" \"worldspawn\"\n" + patch +
                    "}\n{\n\"classname\" \"func_static\"\n" + patch + "\"origin\" \"0 32 0\"\n" + patch +
                    "}\n");
    ASSERT_TRUE(first.Write("maps/once", ".map"));
    nuMapFile second;
    ASSERT_TRUE(second.Parse("maps/once"));
    EXPECT_EQ(DumpMap(second), DumpMap(first));
    EXPECT_EQ(second.GetGeometryCRC(), first.GetGeometryCRC());
    ASSERT_TRUE(second.Write("maps/twice", ".map"));
    EXPECT_EQ(host.fileSystem.Contents("maps/twice.map"), host.fileSystem.Contents("maps/once.map"));
}

TEST_F(MapFileWriteTest, QuotedBracesAndParenthesesAreKeysAndComeBackAsKeys) {
    nuMapFile first;
    nuMapEntity* world = NewEntity(first, {{"classname", "worldspawn"}, {"{", ""}, {"}", "x"}});
    nuMapBrush* brush = new nuMapBrush;
    brush->keyValues.Set("(", "open");
    brush->keyValues.Set("}", "close");
    NewSide(brush, nuPlane(0, 0, 1, -64), nuVec3(1, 0, 0), nuVec3(0, 1, 0), "textures/a");
    world->AddPrimitive(brush);
    NewEntity(first, {{"classname", "light"}});
    ASSERT_TRUE(first.Write("maps/quoted", "map"));

    nuMapFile second;
    ASSERT_TRUE(second.Parse("maps/quoted"));
    EXPECT_EQ(DumpMap(second), DumpMap(first));
    ASSERT_EQ(second.GetNumEntities(), 2);
    EXPECT_STREQ(second.GetEntity(0)->keyValues.GetString("}"), "x");
    const nuMapPrimitive* read = second.GetEntity(0)->GetPrimitive(0);
    ASSERT_EQ(read->GetType(), nuMapPrimitive::PRIMITIVE_BRUSH);
    EXPECT_STREQ(read->keyValues.GetString("("), "open");
    EXPECT_EQ(static_cast<const nuMapBrush*>(read)->GetNumSides(), 1);
}

TEST_F(MapFileWriteTest, RefusedAndFailedWrites) {
    nuMapFile map;
    NewEntity(map, {{"classname", "worldspawn"}});

    map.entReplacementActive = true;
    EXPECT_FALSE(map.Write("maps/t", ".map"));
    ASSERT_EQ(host.common.warnings.size(), 1u);
    EXPECT_EQ(host.common.warnings[0],
              "Refusing to write maps/t.map while a .ent replacement is active; reload "
              "the original .map for editing first");
    EXPECT_FALSE(host.fileSystem.HasFile("maps/t.map"));
    map.entReplacementActive = false;

    host.common.Clear();
    EXPECT_FALSE(map.Write("../outside", ".map"));
    ASSERT_EQ(host.common.warnings.size(), 1u);
    EXPECT_EQ(host.common.warnings[0], "Couldn't open ../outside.map\n");

    // Without the base path the name is an operating-system path.
    EXPECT_TRUE(map.Write("/home/me/t", ".map", false));
    EXPECT_TRUE(host.fileSystem.HasFile("/home/me/t.map"));
}

// A save that fails part-way leaves the map that was there as it was: the text goes to a
// staged file beside it, which takes the map's name only once all of it is committed.
TEST_F(MapFileWriteTest, FailedSavesKeepTheOldMap) {
    enum class Fault { DiskFull, CommitFails, CannotReplace };
    struct Case {
        const char* path;
        bool fromBasePath;
        Fault fault;
        const char* warning;
    };
    const Case cases[] = {
        {"maps/keep", true, Fault::DiskFull, "Couldn't write maps/keep.map\n"},
        {"maps/keep", true, Fault::CommitFails, "Couldn't write maps/keep.map\n"},
        {"maps/keep", true, Fault::CannotReplace, "Couldn't replace maps/keep.map\n"},
        {"/home/me/keep", false, Fault::DiskFull, "Couldn't write /home/me/keep.map\n"},
        {"/home/me/keep", false, Fault::CommitFails, "Couldn't write /home/me/keep.map\n"},
        {"/home/me/keep", false, Fault::CannotReplace, "Couldn't replace /home/me/keep.map\n"},
    };
    const std::string before = "Version 3\n// entity 0\n{\n\"classname\" \"worldspawn\"\n}\n";
    nuMapFile map;
    nuMapEntity* world = NewEntity(map, {{"classname", "worldspawn"}, {"message", "the new text"}});
    nuMapBrush* brush = new nuMapBrush;
    NewSide(brush, nuPlane(0, 0, 1, -64), nuVec3(1, 0, 0), nuVec3(0, 1, 0), "textures/a");
    world->AddPrimitive(brush);

    for (const Case& c : cases) {
        const std::string finalPath = std::string(c.path) + ".map";
        const std::string staged = finalPath + ".tmp";
        host.fileSystem.AddFile(finalPath, before);
        switch (c.fault) {
        case Fault::DiskFull:
            host.fileSystem.AddFile(staged, "").writeLimit = 60;
            break;
        case Fault::CommitFails:
            host.fileSystem.AddFile(staged, "").flushFails = true;
            break;
        case Fault::CannotReplace:
            host.fileSystem.promoteFails = true;
            break;
        }
        host.common.Clear();
        EXPECT_FALSE(map.Write(c.path, ".map", c.fromBasePath)) << staged;
        EXPECT_EQ(host.common.warnings, std::vector<std::string>{c.warning}) << staged;
        EXPECT_EQ(host.fileSystem.Contents(finalPath), before) << staged;
        EXPECT_FALSE(host.fileSystem.HasFile(staged)) << staged;
        EXPECT_EQ(host.fileSystem.openFiles, 0);

        // Once the fault is gone the same save goes through and leaves nothing beside it.
        host.fileSystem.promoteFails = false;
        ASSERT_TRUE(map.Write(c.path, ".map", c.fromBasePath)) << staged;
        EXPECT_NE(host.fileSystem.Contents(finalPath).find("\"message\" \"the new text\""),
                  std::string::npos);
        EXPECT_FALSE(host.fileSystem.HasFile(staged));
    }
}

// Infinities and NaN would be written as words that no reader takes for numbers: such a
// map is not saved, and the file that was there stays.
TEST_F(MapFileWriteTest, NumbersTheTextCannotHoldFailTheSave) {
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    nuMapFile map;
    nuMapEntity* world = NewEntity(map, {{"classname", "worldspawn"}});
    nuMapBrush* brush = new nuMapBrush;
    nuMapBrushSide* side = NewSide(brush, nuPlane(0, 0, 1, -64), nuVec3(1, 0, 0), nuVec3(0, 1, 0), "a");
    world->AddPrimitive(brush);
    nuMapPatch* patch = new nuMapPatch(1, 1);
    patch->SetSize(1, 1);
    (*patch)[0].position.Set(0, 0, 0);
    (*patch)[0].SetTexCoord(0, 0);
    world->AddPrimitive(patch);
    host.fileSystem.AddFile("maps/n.map", "kept");

    side->SetPlane(nuPlane(0, 0, 1, -infinity));
    EXPECT_FALSE(map.Write("maps/n", ".map"));
    EXPECT_EQ(host.common.warnings,
              (std::vector<std::string>{"nuMapBrush::Write: primitive 0 holds a number that is not finite",
                                        "Couldn't write maps/n.map\n"}));
    side->SetPlane(nuPlane(0, 0, 1, -64));
    const nuVec3 rows[2] = {nuVec3(1, nan, 0), nuVec3(0, 1, 0)};
    side->SetTextureMatrix(rows);
    host.common.Clear();
    EXPECT_FALSE(map.Write("maps/n", ".map"));
    ASSERT_FALSE(host.common.warnings.empty());
    EXPECT_EQ(host.common.warnings[0], "nuMapBrush::Write: primitive 0 holds a number that is not finite");
    const nuVec3 goodRows[2] = {nuVec3(1, 0, 0), nuVec3(0, 1, 0)};
    side->SetTextureMatrix(goodRows);

    (*patch)[0].SetTexCoord(nan, 0);
    host.common.Clear();
    EXPECT_FALSE(map.Write("maps/n", ".map"));
    ASSERT_FALSE(host.common.warnings.empty());
    EXPECT_EQ(host.common.warnings[0], "nuMapPatch::Write: primitive 1 holds a number that is not finite");
    EXPECT_EQ(host.fileSystem.Contents("maps/n.map"), "kept");
    EXPECT_FALSE(host.fileSystem.HasFile("maps/n.map.tmp"));

    // A finite point that the entity origin pushes past the float range fails the same way.
    (*patch)[0].SetTexCoord(0, 0);
    nuMapEntity* mover = NewEntity(map, {{"classname", "func_static"}, {"origin", "3e38 0 0"}});
    nuMapPatch* far = new nuMapPatch(1, 1);
    far->SetSize(1, 1);
    (*far)[0].position.Set(3e38f, 0, 0);
    (*far)[0].SetTexCoord(0, 0);
    mover->AddPrimitive(far);
    host.common.Clear();
    EXPECT_FALSE(map.Write("maps/n", ".map"));
    ASSERT_FALSE(host.common.warnings.empty());
    EXPECT_EQ(host.common.warnings[0], "nuMapPatch::Write: primitive 0 holds a number that is not finite");
    EXPECT_EQ(host.fileSystem.Contents("maps/n.map"), "kept");
}

// Numbers far beyond any level's size still come back as written: integral values past
// the 32-bit range keep a decimal point, since the reader takes a number without one for
// a 32-bit integer.
TEST_F(MapFileWriteTest, LargeNumbersReadBackTheSame) {
    nuMapFile map;
    nuMapEntity* world = NewEntity(map, {{"classname", "worldspawn"}});
    nuMapBrush* brush = new nuMapBrush;
    NewSide(brush, nuPlane(0, 0, 1, -5e9f), nuVec3(4294967296.0f, 0, 1e20f), nuVec3(0, 4294967040.0f, -3e38f),
            "textures/far");
    world->AddPrimitive(brush);
    nuMapPatch* patch = new nuMapPatch(1, 1);
    patch->SetSize(1, 1);
    (*patch)[0].position.Set(std::numeric_limits<float>::max(), -1e12f, 65536);
    (*patch)[0].SetTexCoord(1e10f, 0.5f);
    world->AddPrimitive(patch);
    map.ComputeGeometryCRC();

    ASSERT_TRUE(map.Write("maps/far", ".map"));
    const std::string written = host.fileSystem.Contents("maps/far.map");
    EXPECT_NE(written.find("  ( 0 0 1 -5000000000.0 ) ( ( 4294967296.0 0 100000002004087734272.0 ) "
                           "( 0 4294967040 -300000000549775575777803994281145270272.0 ) ) "),
              std::string::npos)
        << written;
    nuMapFile back;
    ASSERT_TRUE(back.Parse("maps/far"));
    EXPECT_EQ(DumpMap(back), DumpMap(map));
    EXPECT_EQ(back.GetGeometryCRC(), map.GetGeometryCRC());
}

// The format has no escapes: a quote or a line break inside a text would end it early and
// make the whole file unreadable, so they are written as ' and a space, with a warning.
TEST_F(MapFileWriteTest, TextsTheFormatCannotHoldAreReplaced) {
    nuMapFile map;
    nuMapEntity* world = NewEntity(map, {{"classname", "worldspawn"}, {"message", "say \"hi\"\nbye"}});
    nuMapBrush* brush = new nuMapBrush;
    NewSide(brush, nuPlane(0, 0, 1, 0), nuVec3(1, 0, 0), nuVec3(0, 1, 0), "textures/\"odd\"");
    world->AddPrimitive(brush);
    ASSERT_TRUE(map.Write("maps/q", ".map"));
    ASSERT_EQ(host.common.warnings.size(), 2u);
    EXPECT_EQ(host.common.warnings[0],
              "nuMapEntity::Write: \"say 'hi' bye\" holds a quote or a line break, written as ' and a space");
    EXPECT_EQ(
        host.common.warnings[1],
        "nuMapBrush::Write: \"textures/'odd'\" holds a quote or a line break, written as ' and a space");

    nuMapFile back;
    ASSERT_TRUE(back.Parse("maps/q"));
    EXPECT_STREQ(back.GetEntity(0)->keyValues.GetString("message"), "say 'hi' bye");
    EXPECT_STREQ(static_cast<nuMapBrush*>(back.GetEntity(0)->GetPrimitive(0))->GetSide(0)->GetMaterial(),
                 "textures/'odd'");
}

// Texts longer than one formatted write (4095 characters) are written whole.
TEST_F(MapFileWriteTest, LongValuesAreWrittenWhole) {
    const std::string longValue(10000, 'x');
    nuMapFile map;
    NewEntity(map, {{"classname", "worldspawn"}, {"script", longValue.c_str()}});
    ASSERT_TRUE(map.Write("maps/long", ".map"));
    nuMapFile back;
    ASSERT_TRUE(back.Parse("maps/long"));
    EXPECT_EQ(back.GetEntity(0)->keyValues.GetString("script"), longValue);
}

TEST_F(MapFileWriteTest, FuncGroupWarningAndExportOnly) {
    nuMapFile map;
    Read(map, "{\n\"classname\" \"worldspawn\"\n}\n"
              "{\n\"classname\" \"func_group\"\n}\n"
              "{\n\"classname\" \"light\"\n\"export\" \"1\"\n}\n"
              "{\n\"classname\" \"speaker\"\n\"export\" \"2\"\n}\n");
    ASSERT_TRUE(map.HasFuncGroups());
    host.cvars.values["developer"] = "1";
    const std::string warning =
        "^5Did not find any ^2func_groups^0 during save, but there were ^2func_groups^0 "
        "found during loading.  Was this intended?\n";

    ASSERT_TRUE(map.Write("maps/all", ".map"));
    EXPECT_TRUE(host.common.warnings.empty());

    ASSERT_TRUE(map.Write("maps/some", ".map", true, true));
    ASSERT_EQ(host.common.warnings.size(), 1u);
    EXPECT_EQ(host.common.warnings[0], warning);
    const std::string some = host.fileSystem.Contents("maps/some.map");
    EXPECT_EQ(some, "Version 3\n"
                    "// entity 0\n{\n\"classname\" \"light\"\n\"export\" \"1\"\n}\n"
                    "// entity 1\n{\n\"classname\" \"speaker\"\n\"export\" \"2\"\n}\n");

    map.RemoveEntities("func_group");
    host.common.Clear();
    ASSERT_TRUE(map.Write("maps/all", ".map"));
    EXPECT_EQ(host.common.warnings, std::vector<std::string>{warning});

    host.cvars.values["developer"] = "0";
    host.common.Clear();
    ASSERT_TRUE(map.Write("maps/all", ".map"));
    EXPECT_TRUE(host.common.warnings.empty());
}

TEST_F(MapFileWriteTest, WriteExportTakesSnapshotsOnce) {
    nuMapFile map;
    NewEntity(map, {{"classname", "worldspawn"}});
    nuMapEntity* door = NewEntity(map, {{"classname", "func_door"},
                                        {"name", "door1"},
                                        {"export", "1"},
                                        {"speed", "100"},
                                        {"export_name", "d"}});
    NewEntity(map, {{"classname", "light"}, {"export", "2"}, {"color", "1 1 1"}});
    nuMapEntity* fromString = NewEntity(map, {{"classname", "light"}, {"export", "1"}});
    fromString->fromEntityString = true;
    // A key too long for a snapshot gets none.
    const std::string longKey(1017, 'k');
    door->keyValues.Set(longKey.c_str(), "v");

    ASSERT_TRUE(map.WriteExport("maps/t.map"));
    const nuDict& keys = door->keyValues;
    EXPECT_STREQ(keys.GetString("export_classname"), "func_door");
    EXPECT_STREQ(keys.GetString("export_name"), "d");
    EXPECT_STREQ(keys.GetString("export_speed"), "100");
    EXPECT_STREQ(keys.GetString("export_export"), "1");
    EXPECT_EQ(keys.FindKey(("export_" + longKey).c_str()), nullptr);
    EXPECT_EQ(keys.FindKey("export_export_name"), nullptr);
    EXPECT_EQ(map.GetEntity(2)->keyValues.FindKey("export_color"), nullptr);
    EXPECT_EQ(fromString->keyValues.FindKey("export_classname"), nullptr);

    // The export file holds the entities marked for export, as a map.
    const std::string written = host.fileSystem.Contents("maps/t.export");
    EXPECT_EQ(written.rfind("Version 3\n// entity 0\n{\n\"classname\" \"func_door\"\n", 0), 0u);
    EXPECT_NE(written.find("// entity 1\n{\n\"classname\" \"light\"\n\"export\" \"2\"\n"), std::string::npos);
    EXPECT_EQ(written.find("// entity 2"), std::string::npos);

    door->keyValues.Set("speed", "300");
    ASSERT_TRUE(map.WriteExport("maps/t"));
    EXPECT_STREQ(door->keyValues.GetString("export_speed"), "100");
}

// Snapshots belong to an export file: when none is written, they are taken back, so the
// next export takes them afresh.
TEST_F(MapFileWriteTest, FailedExportTakesItsSnapshotsBack) {
    nuMapFile map;
    NewEntity(map, {{"classname", "worldspawn"}});
    nuMapEntity* door = NewEntity(
        map, {{"classname", "func_door"}, {"export", "1"}, {"speed", "100"}, {"export_name", "door1"}});
    host.fileSystem.promoteFails = true;
    EXPECT_FALSE(map.WriteExport("maps/t"));
    EXPECT_EQ(door->keyValues.FindKey("export_speed"), nullptr);
    EXPECT_EQ(door->keyValues.FindKey("export_classname"), nullptr);
    // A snapshot that was there before the export stays.
    EXPECT_STREQ(door->keyValues.GetString("export_name"), "door1");
    EXPECT_FALSE(host.fileSystem.HasFile("maps/t.export"));

    host.fileSystem.promoteFails = false;
    door->keyValues.Set("speed", "300");
    ASSERT_TRUE(map.WriteExport("maps/t"));
    EXPECT_STREQ(door->keyValues.GetString("export_speed"), "300");
}

// The merge takes a value from the export only when the export changed it since the
// snapshot and the map did not; keys without a snapshot only fill gaps.
TEST_F(MapFileWriteTest, MergeRules) {
    struct Case {
        const char* mapKeys;
        const char* exportKeys;
        const char* speed;
    };
    const Case cases[] = {
        {"\"speed\" \"100\"\n", "\"speed\" \"200\"\n", "100"},
        {"\"speed\" \"100\"\n", "\"speed\" \"200\"\n\"export_speed\" \"100\"\n", "200"},
        {"\"speed\" \"150\"\n", "\"speed\" \"200\"\n\"export_speed\" \"100\"\n", "150"},
        {"\"speed\" \"100\"\n", "\"speed\" \"100\"\n\"export_speed\" \"100\"\n", "100"},
        // Values compare with case.
        {"\"speed\" \"fast\"\n", "\"speed\" \"Fast\"\n\"export_speed\" \"fast\"\n", "Fast"},
        {"", "\"speed\" \"200\"\n", "200"},
        {"", "\"speed\" \"200\"\n\"export_speed\" \"100\"\n", ""},
    };
    for (const Case& c : cases) {
        nuMapFile map;
        Read(map,
             std::string(
                 "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"func_door\"\n\"name\" \"door1\"\n") +
                 c.mapKeys + "}\n",
             std::string("{\n\"name\" \"DOOR1\"\n") + c.exportKeys + "}\n");
        ASSERT_EQ(map.GetNumEntities(), 2);
        const nuDict& door = map.GetEntity(1)->keyValues;
        EXPECT_STREQ(door.GetString("speed"), c.speed) << c.mapKeys << c.exportKeys;
        EXPECT_STREQ(door.GetString("export"), "2");
        EXPECT_EQ(door.FindKey("merged"), nullptr);
    }
}

TEST_F(MapFileWriteTest, MergeAddsRemovesAndCounts) {
    const char* mapText = "Version 3\n"
                          "{\n\"classname\" \"worldspawn\"\n}\n"
                          "{\n\"classname\" \"func_door\"\n\"name\" \"door1\"\n\"export\" \"1\"\n}\n"
                          "{\n\"classname\" \"func_door\"\n\"name\" \"door2\"\n\"export\" \"1\"\n}\n"
                          "{\n\"classname\" \"light\"\n\"name\" \"lamp\"\n}\n";
    const char* exportText =
        "Version 2\n"
        // Found by name, whatever "original" says.
        "{\n\"name\" \"door1\"\n\"original\" \"1\"\n\"spawnflags\" \"4\"\n}\n"
        // Renamed in the export: found through its export_name.
        "{\n\"name\" \"lamp_renamed\"\n\"export_name\" \"lamp\"\n\"color\" \"1 0 0\"\n}\n"
        // Its export_name finds nothing.
        "{\n\"name\" \"ghost\"\n\"export_name\" \"nobody\"\n}\n"
        // New in the export: added, even with an export_name.
        "{\n\"classname\" \"func_static\"\n\"name\" \"crate\"\n\"original\" \"1\"\n\"export_name\" "
        "\"door1\"\n"
        "{\n brushDef3\n {\n  ( 0 0 1 -8 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"crate\"\n }\n}\n}\n";
    nuMapFile map;
    Read(map, mapText, exportText);
    EXPECT_NE(host.common.printed.find("Export Merge: 1 added, 2 merged, 1 not merged, 1 removed\n"),
              std::string::npos);
    EXPECT_TRUE(map.HasExportEntities());
    // The map reports the export file's version after a merge.
    EXPECT_EQ(map.GetFileVersion(), 2);

    ASSERT_EQ(map.GetNumEntities(), 4);
    const nuDict& door1 = map.GetEntity(1)->keyValues;
    EXPECT_STREQ(door1.GetString("name"), "door1");
    EXPECT_STREQ(door1.GetString("spawnflags"), "4");
    EXPECT_STREQ(door1.GetString("export"), "2");
    const nuDict& lamp = map.GetEntity(2)->keyValues;
    // export_name is also the snapshot of "name": the rename in the export comes in.
    EXPECT_STREQ(lamp.GetString("name"), "lamp_renamed");
    EXPECT_STREQ(lamp.GetString("color"), "1 0 0");
    EXPECT_STREQ(lamp.GetString("export_name"), "lamp");
    const nuMapEntity* crate = map.GetEntity(3);
    EXPECT_STREQ(crate->keyValues.GetString("name"), "crate");
    EXPECT_STREQ(crate->keyValues.GetString("export"), "2");
    EXPECT_STREQ(crate->keyValues.GetString("original"), "0");
    EXPECT_EQ(crate->keyValues.FindKey("merged"), nullptr);
    // Entities the merge adds count in the geometry checksum.
    EXPECT_EQ(crate->GetNumPrimitives(), 1);
    EXPECT_NE(crate->GetGeometryCRC(), 0u);
    uint32_t all = 0;
    for (int i = 0; i < map.GetNumEntities(); i++) {
        all ^= map.GetEntity(i)->GetGeometryCRC();
    }
    EXPECT_EQ(map.GetGeometryCRC(), all);
}

TEST_F(MapFileWriteTest, MissingExportFileChangesNothing) {
    nuMapFile map;
    Read(map, "Version 3\n{\n\"classname\" \"worldspawn\"\n\"export\" \"1\"\n}\n");
    EXPECT_FALSE(map.MergeExport("maps/t"));
    EXPECT_EQ(map.GetNumEntities(), 1);
    EXPECT_EQ(map.GetFileVersion(), 3);
    EXPECT_FALSE(map.HasExportEntities());
    EXPECT_EQ(host.common.printed.find("Export Merge"), std::string::npos);
}

TEST_F(MapFileWriteTest, MalformedExportFileFailsLikeAMap) {
    host.fileSystem.AddFile("maps/t.map", "{\n\"classname\" \"worldspawn\"\n}\n");
    host.fileSystem.AddFile("maps/t.export", "{\n\"name\" \"door1\"\n");
    nuMapFile map;
    EXPECT_THROW(map.Parse("maps/t"), nuException);
    ASSERT_FALSE(host.common.errors.empty());
    EXPECT_EQ(host.common.errors.back(),
              "file /fake/base/maps/t.export, line 3: nuMapEntity::Parse: EOF without closing brace");
    EXPECT_EQ(host.fileSystem.openFiles, 0);
}

// Export, edit the export elsewhere, read the map again: the edit comes in.
TEST_F(MapFileWriteTest, ExportEditAndMergeBack) {
    nuMapFile map;
    Read(map, "Version 3\n{\n\"classname\" \"worldspawn\"\n}\n"
              "{\n\"classname\" \"func_door\"\n\"name\" \"door1\"\n\"export\" \"1\"\n\"speed\" \"100\"\n}\n");
    ASSERT_TRUE(map.WriteExport("maps/t"));
    ASSERT_TRUE(map.Write("maps/t", ".map"));

    std::string exported = host.fileSystem.Contents("maps/t.export");
    const std::string from = "\"speed\" \"100\"";
    ASSERT_NE(exported.find(from), std::string::npos);
    exported.replace(exported.find(from), from.size(), "\"speed\" \"250\"");
    host.fileSystem.AddFile("maps/t.export", exported);

    nuMapFile again;
    ASSERT_TRUE(again.Parse("maps/t"));
    ASSERT_EQ(again.GetNumEntities(), 2);
    EXPECT_STREQ(again.GetEntity(1)->keyValues.GetString("speed"), "250");
    EXPECT_STREQ(again.GetEntity(1)->keyValues.GetString("export_speed"), "100");
}

} // namespace

// Entity-string replacement (".ent") and extender (".entx") files: applying them, every
// rule that makes a file invalid (one warning, nothing changed), the size and content
// limits, and the reload check that watches the map and both files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapFileTestUtil.h"
#include "TestHost.h"
#include "corelib/text/MapFile.h"

namespace {

constexpr const char* MAP_TEXT =
    "Version 3\n"
    "{\n\"classname\" \"worldspawn\"\n"
    "{\n brushDef3\n {\n  ( 0 0 1 -8 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"floor\"\n }\n}\n}\n"
    "{\n\"classname\" \"func_door\"\n\"name\" \"door1\"\n}\n"
    "{\n\"classname\" \"func_group\"\n}\n";

class EntityStringFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.fileSystem.AddFile("maps/t.map", MAP_TEXT, 10);
        ASSERT_TRUE(map.Parse("maps/t"));
        host.common.Clear();
    }

    // Applying fails with one warning, which is returned; the map is as it was read.
    std::string ApplyFailure() {
        const std::string before = DumpMap(map);
        host.common.Clear();
        EXPECT_FALSE(map.ApplyEntityStrings());
        EXPECT_FALSE(map.EntityStringsApplied());
        EXPECT_EQ(DumpMap(map), before);
        EXPECT_EQ(host.fileSystem.openFiles, 0);
        return host.common.warnings.empty() ? std::string() : host.common.warnings.back();
    }

    static std::string Invalid(const char* file, int line, const std::string& error) {
        return "Invalid entity-string file '" + std::string(file) + "' at line " + std::to_string(line) +
               ": " + error + "; no entity-string changes were applied";
    }

    TestHost host;
    nuMapFile map;
};

TEST_F(EntityStringFileTest, NoFilesIsNotAnError) {
    EXPECT_TRUE(map.ApplyEntityStrings());
    EXPECT_TRUE(map.EntityStringsApplied());
    EXPECT_FALSE(map.EntReplacementActive());
    EXPECT_FALSE(map.EntxExtenderApplied());
    EXPECT_EQ(host.common.printed, "");
    // Resolve runs only when a file was applied.
    EXPECT_FALSE(map.IsResolved());
    EXPECT_EQ(map.GetNumEntities(), 3);
}

TEST_F(EntityStringFileTest, ReplacementTakesThePlaceOfTheEntities) {
    host.fileSystem.AddFile("maps/t.ent",
                            "\xEF\xBB\xBF"
                            "Version 1\n"
                            "{\n\"classname\" \"worldspawn\"\n\"forceEntityNames\" \"1\"\n}\n"
                            "{\n\"classname\" \"light\"\n\"texture\" \"lights\\round\"\n}\n"
                            "{ classname info_player_start origin \"0 0 32\" }\n",
                            20);
    EXPECT_TRUE(map.ApplyEntityStrings());
    EXPECT_EQ(host.common.printed, "Entity string: replaced with 3 entities from maps/t.ent\n");
    EXPECT_TRUE(host.common.warnings.empty());
    ASSERT_EQ(map.GetNumEntities(), 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_TRUE(map.GetEntity(i)->IsFromEntityString());
    }
    const nuDict& light = map.GetEntity(1)->keyValues;
    EXPECT_STREQ(light.GetString("texture"), "lights/round");
    // Resolve ran on the new list, and the brushes went with the old one.
    EXPECT_TRUE(map.IsResolved());
    EXPECT_STREQ(light.GetString("name"), "light1");
    EXPECT_STREQ(map.GetEntity(2)->keyValues.GetString("origin"), "0 0 32");
    EXPECT_FALSE(map.HasPrimitiveData());
    EXPECT_FALSE(map.HasFuncGroups());
    EXPECT_TRUE(map.EntReplacementActive());
    EXPECT_EQ(map.entFileTime, 20);

    // Saving would lose the map's geometry and write entity-string entities: refused.
    host.common.Clear();
    EXPECT_FALSE(map.Write("maps/t", ".map"));
    ASSERT_EQ(host.common.warnings.size(), 1u);
    EXPECT_EQ(host.common.warnings[0].rfind("Refusing to write maps/t.map", 0), 0u);

    // Applied once until the next Parse.
    host.fileSystem.files.erase("maps/t.ent");
    EXPECT_TRUE(map.ApplyEntityStrings());
    EXPECT_EQ(map.GetNumEntities(), 3);
}

TEST_F(EntityStringFileTest, ExtenderAddsEntities) {
    host.fileSystem.AddFile("maps/t.entx",
                            "{\n\"classname\" \"light\"\n\"name\" \"lamp\"\n}\n"
                            "{\n\"classname\" \"func_group\"\n}\n",
                            30);
    EXPECT_TRUE(map.ApplyEntityStrings());
    EXPECT_EQ(host.common.printed, "Entity string: appended 2 entities from maps/t.entx\n");
    // Resolve folded both func_groups away; the map keeps its geometry.
    ASSERT_EQ(map.GetNumEntities(), 3);
    EXPECT_STREQ(map.GetEntity(2)->keyValues.GetString("name"), "lamp");
    EXPECT_TRUE(map.GetEntity(2)->IsFromEntityString());
    EXPECT_FALSE(map.GetEntity(1)->IsFromEntityString());
    EXPECT_TRUE(map.HasPrimitiveData());
    EXPECT_TRUE(map.IsResolved());
    EXPECT_TRUE(map.EntxExtenderApplied());
    EXPECT_EQ(map.entxFileTime, 30);

    // Writing keeps the map's own entities only.
    ASSERT_TRUE(map.Write("maps/saved", ".map"));
    EXPECT_EQ(host.fileSystem.Contents("maps/saved.map").find("lamp"), std::string::npos);
}

TEST_F(EntityStringFileTest, EmptyExtenderAppliesNothing) {
    host.fileSystem.AddFile("maps/t.entx", "");
    EXPECT_TRUE(map.ApplyEntityStrings());
    EXPECT_EQ(host.common.printed, "Entity string: appended 0 entities from maps/t.entx\n");
    EXPECT_EQ(map.GetNumEntities(), 2);
}

TEST_F(EntityStringFileTest, InvalidFilesChangeNothing) {
    struct Case {
        const char* file;
        const char* text;
        int line;
        const char* error;
    };
    const Case cases[] = {
        {"maps/t.ent", "", 1, "a .ent replacement must contain a worldspawn entity"},
        {"maps/t.ent", "Version 1\n", 1, "a .ent replacement must contain a worldspawn entity"},
        {"maps/t.ent", "{\n\"classname\" \"light\"\n}\n", 3, "a .ent replacement must begin with worldspawn"},
        {"maps/t.ent", "{ \"classname\" \"worldspawn\" }\n{\n\"classname\" \"WorldSpawn\"\n}\n", 4,
         "a .ent replacement may contain only one worldspawn, as its first entity"},
        {"maps/t.entx", "{\n\"classname\" \"worldspawn\"\n}\n", 3,
         "worldspawn cannot be added by an .entx extender"},
        {"maps/t.entx", "Version 2\n", 1, "the optional header must be 'Version 1'"},
        {"maps/t.entx", "version", 1, "the optional header must be 'Version 1'"},
        {"maps/t.entx", "{ \"classname\" \"a\" }\nVersion 1\n", 2, "expected '{', found 'Version'"},
        {"maps/t.entx", "x", 1, "expected '{', found 'x'"},
        {"maps/t.entx", "{\n\"classname\" \"light\"\n{\n", 3,
         "brushes and patches are not supported in entity-string files"},
        {"maps/t.entx", "{\n\"classname\"\n}\n", 3, "missing value for key 'classname'"},
        {"maps/t.entx", "{\n\"classname\" {\n", 2, "missing value for key 'classname'"},
        {"maps/t.entx", "{\n\"classname\"", 2, "missing value for key 'classname'"},
        {"maps/t.entx", "{\n\"classname\" \"light\"\n\"ClassName \" \"x\"\n}\n", 3,
         "duplicate key 'ClassName'"},
        {"maps/t.entx", "{\n\" \t\" \"x\"\n}\n", 2, "entity keys may not be empty"},
        {"maps/t.entx", "{\n\"name\" \"x\"\n}\n", 3, "every entity requires a non-empty 'classname'"},
        {"maps/t.entx", "{\n\"classname\" \"\"\n}\n", 3, "every entity requires a non-empty 'classname'"},
        {"maps/t.entx", "{\n\"classname\" \"light\"\n\"spawn_entnum\" \"4\"\n}\n", 4,
         "'spawn_entnum' is engine-owned and cannot be set by an entity-string file"},
        {"maps/t.entx", "{ \"classname\" \"a\" \"name\" \"n1\" }\n{ \"classname\" \"b\" \"name\" \"N1\" }\n",
         2, "duplicate entity name 'N1'"},
        {"maps/t.entx", "{", 1, "unexpected end of file before the entity's closing '}'"},
        {"maps/t.entx", "{\n\"classname\" \"light\"", 2,
         "unexpected end of file before the entity's closing '}'"},
        {"maps/t.entx", "{\n\"classname\" \"light\n}\n", 2, "lexer error"},
    };
    for (const Case& c : cases) {
        host.fileSystem.AddFile(c.file, c.text);
        EXPECT_EQ(ApplyFailure(), Invalid(c.file, c.line, c.error)) << c.text;
        host.fileSystem.files.erase(c.file);
    }
}

// A valid file beside an invalid one is not applied either.
TEST_F(EntityStringFileTest, BothFilesOrNeither) {
    host.fileSystem.AddFile("maps/t.ent", "{ \"classname\" \"worldspawn\" }\n");
    host.fileSystem.AddFile("maps/t.entx", "{ \"name\" \"x\" }\n");
    EXPECT_EQ(ApplyFailure(), Invalid("maps/t.entx", 1, "every entity requires a non-empty 'classname'"));
    EXPECT_FALSE(map.EntReplacementActive());

    // A later call tries again.
    host.fileSystem.AddFile("maps/t.entx", "{ \"classname\" \"light\" }\n");
    EXPECT_TRUE(map.ApplyEntityStrings());
    EXPECT_EQ(map.GetNumEntities(), 2);
    EXPECT_TRUE(map.EntReplacementActive());
    EXPECT_TRUE(map.EntxExtenderApplied());
}

TEST_F(EntityStringFileTest, ExtenderNamesMustBeNewToTheEntitiesTheyJoin) {
    host.fileSystem.AddFile("maps/t.entx", "{ \"classname\" \"func_door\" \"name\" \"DOOR1\" }\n");
    EXPECT_EQ(ApplyFailure(),
              "Invalid entity-string extender 'maps/t.entx': duplicate entity name 'DOOR1'; no "
              "entity-string changes were applied");

    // A replacement without door1 takes the map's entities away, and the name is free.
    host.fileSystem.AddFile("maps/t.ent", "{ \"classname\" \"worldspawn\" }\n");
    EXPECT_TRUE(map.ApplyEntityStrings());
    ASSERT_EQ(map.GetNumEntities(), 2);
    EXPECT_STREQ(map.GetEntity(1)->keyValues.GetString("name"), "DOOR1");
}

TEST_F(EntityStringFileTest, SizeLimit) {
    const std::string world = "{ \"classname\" \"worldspawn\" }";
    std::string largest(nuMapFile::MAX_ENTITY_STRING_FILE_SIZE - world.size(), ' ');
    largest += world;
    host.fileSystem.AddFile("maps/t.ent", largest);
    EXPECT_TRUE(map.ApplyEntityStrings());
    EXPECT_EQ(map.GetNumEntities(), 1);

    // One byte more is refused before anything is read; so is a broken length.
    for (int32_t length : {nuMapFile::MAX_ENTITY_STRING_FILE_SIZE + 1, -1}) {
        ASSERT_TRUE(map.Parse("maps/t"));
        host.fileSystem.AddFile("maps/t.ent", world).reportedLength = length;
        EXPECT_EQ(ApplyFailure(), "Entity-string file 'maps/t.ent' is " + std::to_string(length) +
                                      " bytes; the supported limit is 16777216 bytes");
    }
}

TEST_F(EntityStringFileTest, UnreadableContents) {
    host.fileSystem.AddFile("maps/t.entx", "{ }").reportedLength = 10;
    EXPECT_EQ(ApplyFailure(), "Could not read complete entity-string file 'maps/t.entx' (3 of 10 bytes)");

    host.fileSystem.AddFile("maps/t.entx", std::string("{ \"a\"\0 }", 8));
    EXPECT_EQ(ApplyFailure(), "Entity-string file 'maps/t.entx' contains an embedded NUL byte at offset 5");
}

TEST_F(EntityStringFileTest, KeyAndEntityLimits) {
    auto entity = [](int keys) {
        std::string text = "{ \"classname\" \"light\"";
        for (int i = 1; i < keys; i++) {
            text += " k" + std::to_string(i) + " v";
        }
        return text + " }\n";
    };
    host.fileSystem.AddFile("maps/t.entx", entity(4096));
    EXPECT_TRUE(map.ApplyEntityStrings());
    EXPECT_EQ(map.GetEntity(2)->keyValues.NumEntries(), 4096);

    ASSERT_TRUE(map.Parse("maps/t"));
    host.fileSystem.AddFile("maps/t.entx", entity(4097));
    EXPECT_EQ(ApplyFailure(), Invalid("maps/t.entx", 1, "an entity contains more than 4096 keys"));

    std::string many;
    for (int i = 0; i < 4096; i++) {
        many += "{ classname light }\n";
    }
    host.fileSystem.AddFile("maps/t.entx", many);
    EXPECT_TRUE(map.ApplyEntityStrings());
    EXPECT_EQ(map.GetNumEntities(), 2 + 4096);

    ASSERT_TRUE(map.Parse("maps/t"));
    host.fileSystem.AddFile("maps/t.entx", many + "{ classname light }\n");
    EXPECT_EQ(ApplyFailure(), Invalid("maps/t.entx", 4097, "contains more than 4096 entities"));
}

TEST_F(EntityStringFileTest, ParseStartsOver) {
    host.fileSystem.AddFile("maps/t.ent", "{ \"classname\" \"worldspawn\" }\n", 5);
    ASSERT_TRUE(map.ApplyEntityStrings());
    ASSERT_TRUE(map.Parse("maps/t"));
    EXPECT_FALSE(map.EntityStringsApplied());
    EXPECT_FALSE(map.EntReplacementActive());
    EXPECT_EQ(map.entFileTime, 0);
    EXPECT_TRUE(map.HasPrimitiveData());
    EXPECT_EQ(map.GetNumEntities(), 3);
}

TEST_F(EntityStringFileTest, OsPathMapsOpenTheirFilesAsOsPaths) {
    host.fileSystem.AddFile("/home/me/maps/a.map", "{ \"classname\" \"worldspawn\" }\n");
    host.fileSystem.AddFile("/home/me/maps/a.entx", "{ \"classname\" \"light\" }\n");
    nuMapFile osMap;
    ASSERT_TRUE(osMap.Parse("/home/me/maps/a.map", false, true));
    EXPECT_TRUE(osMap.ApplyEntityStrings());
    EXPECT_EQ(osMap.GetNumEntities(), 2);
    EXPECT_FALSE(osMap.NeedsReload());
}

TEST_F(EntityStringFileTest, NeedsReload) {
    nuMapFile unread;
    EXPECT_TRUE(unread.NeedsReload());

    EXPECT_FALSE(map.NeedsReload());
    host.fileSystem.AddFile("maps/t.map", MAP_TEXT, 11);
    EXPECT_TRUE(map.NeedsReload());
    host.fileSystem.AddFile("maps/t.map", MAP_TEXT, 10);
    EXPECT_FALSE(map.NeedsReload());

    // Applied without files: one that appears asks for a reload.
    ASSERT_TRUE(map.ApplyEntityStrings());
    EXPECT_FALSE(map.NeedsReload());
    host.fileSystem.AddFile("maps/t.entx", "{ \"classname\" \"light\" }\n");
    EXPECT_TRUE(map.NeedsReload());
    host.fileSystem.files.erase("maps/t.entx");

    // Applied with a replacement: deleting or touching it asks for a reload.
    ASSERT_TRUE(map.Parse("maps/t"));
    host.fileSystem.AddFile("maps/t.ent", "{ \"classname\" \"worldspawn\" }\n", 40);
    ASSERT_TRUE(map.ApplyEntityStrings());
    EXPECT_FALSE(map.NeedsReload());
    host.fileSystem.AddFile("maps/t.ent", "{ \"classname\" \"worldspawn\" }\n", 41);
    EXPECT_TRUE(map.NeedsReload());
    host.fileSystem.files.erase("maps/t.ent");
    EXPECT_TRUE(map.NeedsReload());

    host.fileSystem.files.erase("maps/t.map");
    EXPECT_TRUE(map.NeedsReload());
    EXPECT_EQ(host.fileSystem.openFiles, 0);
}

// Every cut of a valid entity-string text is either read or refused with the one warning;
// nothing crashes, reads outside the text or leaks.
TEST_F(EntityStringFileTest, EveryTruncationIsReadOrRefused) {
    const std::string text = "Version 1\n{\n\"classname\" \"worldspawn\"\n\"message\" \"a b\"\n}\n"
                             "{ classname light 'x' y \"name\" \"lamp\" }\n";
    for (size_t length = 0; length <= text.size(); length++) {
        nuList<nuMapEntity*> entities;
        host.common.Clear();
        const bool ok =
            nuMapFile::ParseEntityStrings(text.data(), static_cast<int>(length), "cut.ent", true, entities);
        if (length == text.size()) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(entities.Num(), 2);
        }
        if (ok) {
            EXPECT_GE(entities.Num(), 1);
        } else {
            EXPECT_EQ(entities.Num(), 0);
            ASSERT_FALSE(host.common.warnings.empty());
            EXPECT_EQ(host.common.warnings.back().rfind("Invalid entity-string file 'cut.ent' at line ", 0),
                      0u);
        }
        entities.DeleteContents(true);
    }
}

} // namespace

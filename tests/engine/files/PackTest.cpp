// Pk4 packs: indexing, finding and reading members, the checksum, and the refusal of
// damaged or hostile archives. Every pack is written here at run time with minizip's
// writer; the damaged ones are those packs with a few bytes changed on purpose.

#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "PackFixture.h"
#include "TestHost.h"
#include "corelib/hash/Checksum.h"
#include "engine/files/Pack.h"
#include "engine/files/PackMemberReader.h"

namespace {

// zlib's CRC-32, the reference the pack's recorded values must agree with.
uint32_t Crc(const std::string& data) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// The pack checksum computed independently: MD4 over the little-endian CRCs of the
// non-empty entries, in directory order.
uint32_t ExpectedChecksum(const std::vector<packEntry_t>& entries) {
    std::string input;
    for (const packEntry_t& entry : entries) {
        if (!entry.data.empty()) {
            const uint32_t crc = Crc(entry.data);
            for (int shift = 0; shift < 32; shift += 8) {
                input.push_back(static_cast<char>(crc >> shift));
            }
        }
    }
    return MD4_Checksum(input.data(), static_cast<int>(input.size()));
}

std::string Pattern(size_t length, unsigned seed) {
    std::string data(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        data[i] = static_cast<char>((seed >> 16) % 7 == 0 ? seed >> 8 : 'a' + (i % 26));
    }
    return data;
}

std::string ReadAll(nuPackMemberReader& reader) {
    std::string data(static_cast<size_t>(reader.Length()) + 16, '\0');
    const int32_t read = reader.Read(data.data(), static_cast<int32_t>(data.size()));
    data.resize(read > 0 ? static_cast<size_t>(read) : 0);
    return data;
}

class PackTest : public ::testing::Test {
protected:
    pk4Pack_t* Open(const std::string& name) {
        pk4Pack_t* pack = OpenPack((folder / name).c_str());
        if (pack != nullptr) {
            opened.push_back(pack);
        }
        return pack;
    }
    std::string Write(const std::string& name, const std::vector<packEntry_t>& entries) {
        EXPECT_TRUE(WritePackFile(folder / name, entries));
        return ReadWholeFile(folder / name);
    }
    void TearDown() override {
        for (pk4Pack_t* pack : opened) {
            ClosePack(pack);
        }
    }

    TestHost host;
    TempFolder folder;
    std::vector<pk4Pack_t*> opened;
};

TEST_F(PackTest, IndexesMembersAndServesTheirBytes) {
    const std::vector<packEntry_t> entries = {
        {"maps/", ""},
        {"maps/E1M1.map", Pattern(70000, 1)},
        {"Sound\\Door.OGG", Pattern(300, 2), true},
        {"empty.txt", ""},
        {"strings/english.lang", "\"#str_1\" \"hello\"\n"},
    };
    Write("pak0.pk4", entries);
    pk4Pack_t* pack = Open("pak0.pk4");
    ASSERT_NE(pack, nullptr) << testing::PrintToString(host.common.developerWarnings);
    EXPECT_TRUE(host.common.developerWarnings.empty());

    EXPECT_EQ(pack->osPath, (folder / "pak0.pk4").c_str());
    EXPECT_EQ(pack->memberCount, 5);
    EXPECT_EQ(pack->fileLength, static_cast<int32_t>(std::filesystem::file_size(folder / "pak0.pk4")));
    EXPECT_EQ(pack->checksum, ExpectedChecksum(entries));
    EXPECT_FALSE(pack->isAddon);
    ASSERT_EQ(pack->members.size(), 5u);
    // Names lowered, backslashes turned, in directory order.
    EXPECT_STREQ(pack->members[1].name.c_str(), "maps/e1m1.map");
    EXPECT_STREQ(pack->members[2].name.c_str(), "sound/door.ogg");

    for (const packEntry_t& entry : entries) {
        const packMember_t* member = FindPackMember(pack, entry.name.c_str());
        ASSERT_NE(member, nullptr) << entry.name;
        EXPECT_EQ(member->size, static_cast<int32_t>(entry.data.size()));
        EXPECT_EQ(static_cast<uint32_t>(member->crc), Crc(entry.data));
        auto reader = OpenPackMember(pack, member, entry.name.c_str());
        ASSERT_NE(reader, nullptr) << entry.name;
        EXPECT_EQ(ReadAll(*reader), entry.data) << entry.name;
        EXPECT_EQ(reader->GetPackValue(), pack->checksum);
    }
    // Look-ups ignore the case of a-z and take '\' and ':' for '/'.
    EXPECT_NE(FindPackMember(pack, "MAPS\\e1m1.MAP"), nullptr);
    EXPECT_NE(FindPackMember(pack, "sound\\DOOR.ogg"), nullptr);
    EXPECT_EQ(FindPackMember(pack, "maps/e1m1.ma"), nullptr);
    EXPECT_EQ(FindPackMember(pack, "maps/e1m2.map"), nullptr);
    EXPECT_EQ(FindPackMember(nullptr, "maps/e1m1.map"), nullptr);
}

TEST_F(PackTest, ReaderSeeksByInflatingAgain) {
    const std::string data = Pattern(200000, 7);
    Write("seek.pk4", {{"big.bin", data}});
    pk4Pack_t* pack = Open("seek.pk4");
    ASSERT_NE(pack, nullptr);
    int hookCalls = 0;
    static int* hookCounter;
    hookCounter = &hookCalls;
    auto reader = OpenPackMember(pack, FindPackMember(pack, "big.bin"), "big.bin");
    ASSERT_NE(reader, nullptr);
    reader->seekBlockHook = [] { ++*hookCounter; };
    EXPECT_STREQ(reader->GetName(), "big.bin");
    EXPECT_EQ(std::string(reader->GetFullPath()), folder / "seek.pk4" + "/big.bin");
    EXPECT_EQ(reader->Length(), 200000);

    char buffer[100];
    const struct {
        long offset;
        fsOrigin_t origin;
        int32_t result;
        int32_t position; // where the next read starts, when the seek succeeded
    } seeks[] = {
        {150000, FS_SEEK_SET, 0, 150000}, // forward over several blocks
        {10, FS_SEEK_SET, 0, 10},         // backward: from the start again
        {5000, FS_SEEK_CUR, 0, 5110},     // after the 100 bytes read at 10
        {100, FS_SEEK_END, 0, 199900},    {0, FS_SEEK_SET, 0, 0},       {-1, FS_SEEK_CUR, -1, 0},
        {-1, FS_SEEK_SET, -1, 0},         {200001, FS_SEEK_SET, -1, 0}, // past the end
        {-5, FS_SEEK_END, -1, 0},
    };
    for (const auto& s : seeks) {
        EXPECT_EQ(reader->Seek(s.offset, s.origin), s.result) << s.offset << " " << s.origin;
        if (s.result == 0) {
            EXPECT_EQ(reader->Tell(), s.position);
            ASSERT_EQ(reader->Read(buffer, 100), 100);
            EXPECT_EQ(std::string(buffer, 100), data.substr(static_cast<size_t>(s.position), 100));
        }
    }
    EXPECT_GT(hookCalls, 0);
    // Reading at the end gives what is left, then nothing.
    ASSERT_EQ(reader->Seek(30, FS_SEEK_END), 0);
    EXPECT_EQ(reader->Read(buffer, 100), 30);
    EXPECT_EQ(reader->Read(buffer, 100), 0);
    EXPECT_EQ(reader->Read(nullptr, 100), 0);
    EXPECT_THROW(reader->Seek(0, static_cast<fsOrigin_t>(7)), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(), "nuFile_InZip::Seek: bad origin for big.bin\n");
}

TEST_F(PackTest, ReadersOfOnePackAreIndependent) {
    const std::string a = Pattern(90000, 3);
    const std::string b = Pattern(90000, 4);
    Write("two.pk4", {{"a.bin", a}, {"b.bin", b}});
    pk4Pack_t* pack = Open("two.pk4");
    ASSERT_NE(pack, nullptr);
    auto readerA = OpenPackMember(pack, FindPackMember(pack, "a.bin"), "a.bin");
    auto readerB = OpenPackMember(pack, FindPackMember(pack, "b.bin"), "b.bin");
    ASSERT_TRUE(readerA && readerB);
    std::string gotA;
    std::string gotB;
    char block[7000];
    for (int32_t n; (n = readerA->Read(block, sizeof(block))) > 0;) {
        gotA.append(block, static_cast<size_t>(n));
        if ((n = readerB->Read(block, sizeof(block))) > 0) {
            gotB.append(block, static_cast<size_t>(n));
        }
    }
    EXPECT_EQ(gotA, a);
    EXPECT_EQ(gotB, b);
    // The content stamp: negative, below -1, and made of the size and the CRC.
    const int64_t expected =
        -2 - static_cast<int64_t>(((uint64_t{90000} << 32) | Crc(a)) & 0x3FFFFFFFFFFFFFFFull);
    EXPECT_EQ(readerA->ContentStamp(), expected);
    EXPECT_LT(readerB->ContentStamp(), -1);
    EXPECT_NE(readerA->ContentStamp(), readerB->ContentStamp());
}

TEST_F(PackTest, LaterOfTwoEqualNamesWins) {
    Write("dup.pk4", {{"def/a.def", "first"}, {"other.txt", "x"}, {"DEF\\A.def", "second"}});
    pk4Pack_t* pack = Open("dup.pk4");
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->memberCount, 3);
    auto reader = OpenPackMember(pack, FindPackMember(pack, "def/a.def"), "def/a.def");
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(ReadAll(*reader), "second");
}

TEST_F(PackTest, EmptyPacksHaveTheChecksumOfNothing) {
    const uint32_t empty = MD4_Checksum("", 0);
    // (An archive of no entries at all never opens: minizip does not find an end record
    // at the very start of a file.)
    Write("hollow.pk4", {{"maps/", ""}, {"maps/empty.map", ""}});
    pk4Pack_t* pack = Open("hollow.pk4");
    ASSERT_NE(pack, nullptr) << testing::PrintToString(host.common.developerWarnings);
    EXPECT_EQ(pack->memberCount, 2);
    EXPECT_EQ(pack->checksum, empty);
}

TEST_F(PackTest, AddonAndOwnContentPacksAreRecognized) {
    Write("addon.pk4", {{"addon.conf", "addonDef x {}"}});
    Write("own.pk4", {{"brannoc_defaults.cfg", "set a 1"}, {"strings/english_brannoc.lang", "{}"}});
    pk4Pack_t* addon = Open("addon.pk4");
    pk4Pack_t* own = Open("own.pk4");
    ASSERT_TRUE(addon != nullptr && own != nullptr);
    EXPECT_TRUE(addon->isAddon);
    EXPECT_FALSE(own->isAddon);
    EXPECT_TRUE(IsOwnContentPack(own));
    EXPECT_FALSE(IsOwnContentPack(addon));
    EXPECT_FALSE(IsOwnContentPack(nullptr));
}

// Names that would reach out of the game folder, or that the directory does not hold
// whole, never enter the table; the rest of the pack is served and the checksum still
// covers every entry.
TEST_F(PackTest, UnsafeMemberNamesAreLeftOut) {
    const std::string overlong = std::string(1100, 'n') + ".txt";
    // The X of entry 5 becomes a zero byte below; the name is long enough that treating
    // the part after the zero as text would be caught.
    std::vector<packEntry_t> entries = {
        {"../escape.cfg", "a"}, {"..\\..\\escape.cfg", "b"},
        {"/etc/passwd", "c"},   {"c:/windows/win.ini", "d"},
        {"maps/./x.map", "e"},  {"nulXbyte-and-a-name-long-enough-for-the-heap.txt", "f"},
        {overlong, "g"},        {"maps/ok.map", "fine"},
    };
    std::string bytes = Write("hostile.pk4", entries);
    const zipLayout_t layout = ReadZipLayout(bytes);
    ASSERT_EQ(layout.centralEntries.size(), entries.size());
    bytes[layout.centralEntries[5] + 46 + 3] = '\0';
    ASSERT_TRUE(WriteWholeFile(folder / "hostile.pk4", bytes));

    pk4Pack_t* pack = Open("hostile.pk4");
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->memberCount, 8);
    EXPECT_EQ(pack->skippedMembers, 7);
    ASSERT_EQ(pack->members.size(), 1u);
    EXPECT_STREQ(pack->members[0].name.c_str(), "maps/ok.map");
    EXPECT_EQ(pack->checksum, ExpectedChecksum(entries));

    const std::string path = folder / "hostile.pk4";
    const std::vector<std::string> expected = {
        "Ignoring file 0 '../escape.cfg' in pk4 '" + path + "': path contains a dot directory segment",
        "Ignoring file 1 '../../escape.cfg' in pk4 '" + path + "': path contains a dot directory segment",
        "Ignoring file 2 '/etc/passwd' in pk4 '" + path + "': path is rooted",
        "Ignoring file 3 'c:/windows/win.ini' in pk4 '" + path +
            "': path contains an OS path separator or volume marker",
        "Ignoring file 4 'maps/./x.map' in pk4 '" + path + "': path contains a dot directory segment",
        "Ignoring file 5 'nul' in pk4 '" + path + "': path contains a non-portable filename character",
        "Ignoring file 6 '" + overlong + "' in pk4 '" + path + "': path is too long",
    };
    EXPECT_EQ(host.common.developerWarnings, expected);
    EXPECT_EQ(FindPackMember(pack, "../escape.cfg"), nullptr);
    EXPECT_EQ(FindPackMember(pack, "nul"), nullptr);
}

// Damaged archives: each is refused with the warning that names what was wrong.
TEST_F(PackTest, DamagedArchivesAreRefused) {
    const std::vector<packEntry_t> entries = {{"a.txt", Pattern(500, 5)}, {"b.txt", "bb"}, {"c.txt", "ccc"}};
    const std::string good = Write("good.pk4", entries);
    const zipLayout_t layout = ReadZipLayout(good);
    ASSERT_EQ(layout.centralEntries.size(), 3u);

    struct damage_t {
        const char* what;
        std::string bytes;
        const char* warning; // %s is the pack's path
    };
    std::vector<damage_t> cases;
    cases.push_back({"not a zip", "just some text, no archive here", "Could not open pk4 zip '%s'"});
    cases.push_back({"empty file", "", "Could not open pk4 zip '%s'"});
    cases.push_back(
        {"cut before its end record", good.substr(0, good.size() / 2), "Could not open pk4 zip '%s'"});
    cases.push_back(
        {"cut inside its end record", good.substr(0, good.size() - 4), "Could not open pk4 zip '%s'"});
    std::string damaged = good;
    damaged[layout.centralEntries[0]] = 'X';
    cases.push_back(
        {"bad first directory entry", damaged, "Could not read file 0 from pk4 central directory '%s'"});
    damaged = good;
    damaged[layout.centralEntries[1]] = 'X';
    cases.push_back({"bad second directory entry", damaged, "Could not advance pk4 central directory '%s'"});
    damaged = good;
    PutLittle32(damaged, layout.centralEntries[2] + 24, 0x80000000u);
    cases.push_back(
        {"member over 2 GB", damaged, "File 2 in pk4 '%s' is too large for the legacy file interface"});
    // More entries announced than the directory holds: refused when the directory runs
    // out, without reserving room for the count first.
    damaged = good;
    PutLittle16(damaged, layout.endRecord + 8, 0xfff0);
    PutLittle16(damaged, layout.endRecord + 10, 0xfff0);
    cases.push_back({"count beyond the directory", damaged, "Could not advance pk4 central directory '%s'"});
    damaged = good;
    PutLittle32(damaged, layout.endRecord + 16, static_cast<uint32_t>(good.size()));
    cases.push_back({"directory offset past the end", damaged, "Could not open pk4 zip '%s'"});

    for (const damage_t& c : cases) {
        const std::string path = folder / "damaged.pk4";
        ASSERT_TRUE(WriteWholeFile(path, c.bytes));
        host.common.developerWarnings.clear();
        EXPECT_EQ(OpenPack(path.c_str()), nullptr) << c.what;
        char expected[512];
        std::snprintf(expected, sizeof(expected), c.warning, path.c_str());
        EXPECT_EQ(host.common.developerWarnings, std::vector<std::string>{expected}) << c.what;
    }
}

TEST_F(PackTest, FilesThatCannotBePacksAreRefused) {
    const std::string missing = folder / "missing.pk4";
    EXPECT_EQ(OpenPack(missing.c_str()), nullptr);
    EXPECT_EQ(host.common.developerWarnings.back(),
              "Could not open pk4 '" + missing + "': No such file or directory");

    // A sparse file past 4 GB: its length cut to 32 bits would look small and valid.
    const std::string huge = folder / "huge.pk4";
    ASSERT_TRUE(WriteWholeFile(huge, ""));
    ASSERT_EQ(truncate(huge.c_str(), (int64_t{1} << 32) + 100), 0);
    EXPECT_EQ(OpenPack(huge.c_str()), nullptr);
    EXPECT_EQ(host.common.developerWarnings.back(),
              "PK4 '" + huge + "' is too large for the legacy file interface");
}

TEST_F(PackTest, MembersThatCannotBeOpened) {
    const std::vector<packEntry_t> entries = {{"a.txt", Pattern(4000, 8)}, {"b.txt", Pattern(4000, 9)}};
    std::string bytes = Write("m.pk4", entries);
    const zipLayout_t layout = ReadZipLayout(bytes);
    // a.txt: its local header damaged; b.txt: its deflated bytes damaged.
    bytes[layout.localHeaders[0]] = 'X';
    const size_t bData = layout.localHeaders[1] + 30 + 5;
    for (size_t i = bData; i < bData + 40; ++i) {
        bytes[i] = static_cast<char>(0xff);
    }
    const std::string path = folder / "m.pk4";
    ASSERT_TRUE(WriteWholeFile(path, bytes));
    pk4Pack_t* pack = Open("m.pk4");
    ASSERT_NE(pack, nullptr);

    EXPECT_EQ(OpenPackMember(pack, FindPackMember(pack, "a.txt"), "a.txt"), nullptr);
    EXPECT_EQ(host.common.developerWarnings.back(), "Could not open 'a.txt' in pk4 '" + path + "'");
    auto reader = OpenPackMember(pack, FindPackMember(pack, "b.txt"), "b.txt");
    ASSERT_NE(reader, nullptr);
    char buffer[8000];
    EXPECT_LT(reader->Read(buffer, sizeof(buffer)), 0); // zlib's data error, not bytes
    EXPECT_EQ(OpenPackMember(pack, nullptr, "x"), nullptr);
}

// A mounted pack keeps its file: members opened after the file's name was replaced or
// removed still read the bytes the pack was indexed from.
TEST_F(PackTest, MembersReadTheFileThePackIndexed) {
    const std::string data = Pattern(5000, 11);
    Write("kept.pk4", {{"a.txt", data}});
    pk4Pack_t* pack = Open("kept.pk4");
    ASSERT_NE(pack, nullptr);
    auto early = OpenPackMember(pack, FindPackMember(pack, "a.txt"), "a.txt");
    ASSERT_NE(early, nullptr);

    const std::string path = folder / "kept.pk4";
    ASSERT_TRUE(WritePackFile(folder / "new.pk4", {{"a.txt", "replacement"}}));
    std::filesystem::rename(folder / "new.pk4", path);
    auto afterRename = OpenPackMember(pack, FindPackMember(pack, "a.txt"), "a.txt");
    ASSERT_NE(afterRename, nullptr);
    EXPECT_EQ(ReadAll(*afterRename), data);

    std::filesystem::remove(path);
    auto afterRemoval = OpenPackMember(pack, FindPackMember(pack, "a.txt"), "a.txt");
    ASSERT_NE(afterRemoval, nullptr);
    EXPECT_EQ(ReadAll(*afterRemoval), data);

    // Members opened before the pack closes stay readable after it.
    ClosePack(pack);
    opened.clear();
    EXPECT_EQ(ReadAll(*early), data);
    EXPECT_TRUE(host.common.fatalErrors.empty());
}

// Which packs of a game folder stay off the search path, and what is printed for each.
TEST_F(PackTest, PacksSkippedWhenAFolderIsMounted) {
    const struct {
        const char* folder;
        const char* name;
        bool skipped;
        const char* printed; // %s is the pack's path
        const char* warning; // %s is the pack's path
    } byName[] = {
        {"base", "game100.pk4", true, "Ignoring unneeded game binary pk4 %s\n", nullptr},
        {"base", "gameX86.PK4", true, "Ignoring unneeded game binary pk4 %s\n", nullptr},
        {"k9xbase", "game100.pk4", false, nullptr, nullptr},
        {"basevy", "gamex86.pk4", false, nullptr, nullptr},
        {"basevy", "pak3.pk4", true, nullptr,
         "Ignoring %s: this version of Kelvanor does not use it. It was left by another release and can be "
         "deleted."},
        {"basevy", "PAK2.pk4", false, nullptr, nullptr},
        {"basevy", "pak03.pk4", false, nullptr, nullptr},
        {"base", "pak3.pk4", false, nullptr, nullptr},
    };
    for (const auto& c : byName) {
        const std::string path = std::string("/games/") + c.folder + "/" + c.name;
        host.common.Clear();
        EXPECT_EQ(PackIsSkippedByName(c.folder, c.name, path.c_str()), c.skipped)
            << c.folder << " " << c.name;
        char expected[512] = "";
        if (c.printed != nullptr) {
            std::snprintf(expected, sizeof(expected), c.printed, path.c_str());
        }
        EXPECT_EQ(host.common.printed, expected) << c.name;
        std::vector<std::string> warnings;
        if (c.warning != nullptr) {
            std::snprintf(expected, sizeof(expected), c.warning, path.c_str());
            warnings.emplace_back(expected);
        }
        EXPECT_EQ(host.common.developerWarnings, warnings) << c.name;
    }

    // A copy of the engine's own content pack belongs only in "basevy".
    const std::vector<packEntry_t> own = {{"brannoc_defaults.cfg", "set a 1"},
                                          {"strings/english_brannoc.lang", "{}"}};
    std::filesystem::create_directories(folder / "mymod");
    std::filesystem::create_directories(folder / "basevy");
    ASSERT_TRUE(WritePackFile(folder / "mymod/pak1.pk4", own));
    ASSERT_TRUE(WritePackFile(folder / "mymod/pak10.pk4", own));
    ASSERT_TRUE(WritePackFile(folder / "basevy/pak1.pk4", own));
    host.common.Clear();
    pk4Pack_t* copy = Open("mymod/pak1.pk4");
    pk4Pack_t* twoDigits = Open("mymod/pak10.pk4");
    pk4Pack_t* home = Open("basevy/pak1.pk4");
    ASSERT_TRUE(copy != nullptr && twoDigits != nullptr && home != nullptr);
    EXPECT_TRUE(PackIsSkippedByContent(copy, "mymod"));
    EXPECT_FALSE(PackIsSkippedByContent(twoDigits, "mymod"));
    EXPECT_FALSE(PackIsSkippedByContent(home, "basevy"));
    EXPECT_EQ(
        host.common.developerWarnings,
        std::vector<std::string>{"Ignoring " + folder / "mymod/pak1.pk4" +
                                 ": it is a copy of Brannoc's own content pack, which belongs only in the "
                                 "basevy folder. It can be deleted."});
}

TEST(PackNames, SortOrder) {
    std::vector<std::string> names = {"zz.pk4",     "pak1.pk4", "pak10.pk4", "aaa.pk4", "pak0.pk4",
                                      "PAK000.pk4", "pak.pk4",  "Pak2.pk4",  "pak8.pk4"};
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return ComparePackNames(a.c_str(), b.c_str()) < 0;
    });
    EXPECT_EQ(names, (std::vector<std::string>{"aaa.pk4", "PAK000.pk4", "pak10.pk4", "pak0.pk4", "pak1.pk4",
                                               "Pak2.pk4", "pak8.pk4", "pak.pk4", "zz.pk4"}));
    // A total order: every pair answers both ways round consistently.
    for (const std::string& a : names) {
        for (const std::string& b : names) {
            const int ab = ComparePackNames(a.c_str(), b.c_str());
            const int ba = ComparePackNames(b.c_str(), a.c_str());
            EXPECT_EQ(ab<0, ba> 0) << a << " " << b;
            EXPECT_EQ(ab == 0, a == b) << a << " " << b;
        }
    }
}

TEST(PackNames, HashFoldsCaseSeparatorsAndExtension) {
    EXPECT_EQ(HashPackPath("Maps\\E1M1.map"), HashPackPath("maps/e1m1.tga"));
    EXPECT_EQ(HashPackPath("\xC9T\xC9.txt"), HashPackPath("\xE9t\xE9")); // the engine's case table
    EXPECT_EQ(HashPackPath(".hidden"), 0);
    for (const char* path : {"a", "maps/game/e1m1.map", "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"}) {
        const int hash = HashPackPath(path);
        EXPECT_TRUE(hash >= 0 && hash < PACK_HASH_SIZE) << path;
    }
}

TEST(PackNames, GameFolderOfAPack) {
    pk4Pack_t pack;
    const struct {
        const char* osPath;
        const char* folder;
        bool inFolder;
    } cases[] = {
        {"/games/kel/basevy/pak0.pk4", "basevy", true},
        {"C:\\Games\\BASEVY\\pak0.pk4", "basevy", true},
        {"basevy/pak0.pk4", "BaseVY", true},
        {"basevy\\pak0.pk4", "basevy", true},
        {"/games/database/pak0.pk4", "base", false},
        {"/games/basevy2/pak0.pk4", "basevy", false},
        {"/games/base/pak0.pk4", "", false},
    };
    for (const auto& c : cases) {
        pack.osPath = c.osPath;
        EXPECT_EQ(PackIsInGameFolder(&pack, c.folder), c.inFolder) << c.osPath << " " << c.folder;
    }
    EXPECT_FALSE(PackIsInGameFolder(nullptr, "base"));
}

} // namespace

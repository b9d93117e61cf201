// Pk4 packs on the search path: members opened as pack-member files, and packs found,
// ordered and refused when the file-system service mounts its game folders. Every pack is
// written here at run time.

#include <gtest/gtest.h>

#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "PackFixture.h"
#include "TestHost.h"
#include "engine/files/File.h"
#include "engine/files/Pack.h"
#include "engine/files/PackMount.h"

namespace {

std::string Pattern(size_t length, unsigned seed) {
    std::string data(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        data[i] = static_cast<char>((seed >> 16) % 5 == 0 ? seed >> 8 : 'a' + (i % 26));
    }
    return data;
}

int32_t Crc(const std::string& data) {
    return static_cast<int32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

TEST(PackMemberFile, ReadsAndSeeksThroughThePackReader) {
    TestHost host;
    TempFolder folder;
    const std::string data = Pattern(150000, 11);
    ASSERT_TRUE(
        WritePackFile(folder / "pak0.pk4", {{"maps/deflated.bin", data}, {"maps/stored.bin", data, true}}));
    pk4Pack_t* pack = OpenPack((folder / "pak0.pk4").c_str());
    ASSERT_NE(pack, nullptr);

    for (const char* name : {"maps/deflated.bin", "Maps\\Stored.bin"}) {
        SCOPED_TRACE(name);
        const packMember_t* member = FindPackMember(pack, name);
        ASSERT_NE(member, nullptr);
        std::unique_ptr<nuFile> file(OpenPackMemberFile(pack, member, name));
        ASSERT_NE(file, nullptr);
        EXPECT_STREQ(file->GetName(), name);
        EXPECT_EQ(std::string(file->GetFullPath()), folder / "pak0.pk4" + "/" + name);
        EXPECT_EQ(file->Length(), 150000);
        EXPECT_EQ(file->GetPackValue(), static_cast<int32_t>(pack->checksum));
        EXPECT_EQ(file->ContentStamp(), nuFile_InZip::MemberContentStamp(150000, Crc(data)));
        EXPECT_EQ(static_cast<nuFile_InZip*>(file.get())->GetCentralPosition(), member->centralPos);

        std::string whole(200000, '\0');
        ASSERT_EQ(file->Read(whole.data(), 200000), 150000);
        whole.resize(150000);
        EXPECT_EQ(whole, data);
        EXPECT_EQ(file->Tell(), 150000);

        // Back to the start and forward again over several skip blocks, from the end, and
        // past the end.
        const struct {
            long offset;
            fsOrigin_t origin;
            int32_t result;
            int32_t position;
        } seeks[] = {
            {120000, FS_SEEK_SET, 0, 120000}, {7, FS_SEEK_SET, 0, 7},       {40000, FS_SEEK_CUR, 0, 40107},
            {100, FS_SEEK_END, 0, 149900},    {150001, FS_SEEK_SET, -1, 0}, {-1, FS_SEEK_CUR, -1, 0},
        };
        char buffer[100];
        for (const auto& s : seeks) {
            EXPECT_EQ(file->Seek(s.offset, s.origin), s.result) << s.offset << " " << s.origin;
            if (s.result == 0) {
                EXPECT_EQ(file->Tell(), s.position);
                ASSERT_EQ(file->Read(buffer, 100), 100);
                EXPECT_EQ(std::string(buffer, 100), data.substr(static_cast<size_t>(s.position), 100));
            }
        }
    }
    EXPECT_EQ(OpenPackMemberFile(pack, nullptr, "maps/missing.bin"), nullptr);
    ClosePack(pack);
}

} // namespace

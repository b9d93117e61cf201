// Typed values, strings and seeks read from files whose bytes say anything: saves,
// caches and pack members reach their readers this way.
//
// Input: a count of operations (1-64), that many pairs of an operation byte and an
// argument byte, then the file bytes. The same operations run over a memory file viewing
// the bytes and over a pack-member file inflating them, and both must give the same
// counts, values and positions: the memory file is the reference of the member file. Every read stays inside
// the file, and a string never takes more bytes than the file has left.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "engine/files/File.h"

namespace {

// A member whose "inflated" bytes are the input's.
class ViewReader : public nuPackMemberSource {
public:
    ViewReader(const char* bytes, int32_t size) : bytes(bytes), size(size) {}
    int32_t ReadCurrent(void* buffer, int32_t length) override {
        const int32_t count = std::min(length, size - position);
        if (count <= 0) {
            return 0;
        }
        std::memcpy(buffer, bytes + position, static_cast<size_t>(count));
        position += count;
        return count;
    }
    int32_t TellCurrent() override { return position; }
    bool Reopen() override {
        position = 0;
        return true;
    }

private:
    const char* bytes;
    int32_t size;
    int32_t position = 0;
};

std::string Where(int op, int arg) {
    return "op " + std::to_string(op) + " arg " + std::to_string(arg);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TestHost host;
    FuzzInput in(data, size);
    const int count = 1 + in.Pick(64);
    std::string ops = in.Bytes(static_cast<size_t>(count) * 2);
    const char* bytes = in.Rest();
    const int32_t length = in.RestLength();

    nuFile_Memory memory("fuzz", bytes, length);
    nuFile_InZip member("fuzz", "fuzz.pk4/fuzz", std::make_unique<ViewReader>(bytes, length), 0, length, 0,
                        0);

    for (size_t i = 0; i + 1 < ops.size(); i += 2) {
        const int op = static_cast<uint8_t>(ops[i]) % 8;
        const int arg = static_cast<uint8_t>(ops[i + 1]);
        const std::string where = Where(op, arg);
        switch (op) {
        case 0: {
            int32_t a = 0;
            int32_t b = 0;
            const int32_t ra = memory.ReadInt(a);
            const int32_t rb = member.ReadInt(b);
            FUZZ_CHECK(ra == rb, where + ": counts differ");
            FUZZ_CHECK(ra != 4 || a == b, where + ": values differ");
            break;
        }
        case 1: {
            nuStr a;
            nuStr b;
            const int32_t before = memory.Tell();
            const int32_t ra = memory.ReadString(a);
            const int32_t rb = member.ReadString(b);
            FUZZ_CHECK(ra == rb && a == b, where + ": strings differ");
            FUZZ_CHECK(a.Length() == ra, where + ": string length is not the count");
            FUZZ_CHECK(ra <= length - before, where + ": string longer than the file");
            break;
        }
        case 2: {
            nuVec3 a;
            nuVec3 b;
            FUZZ_CHECK(memory.ReadVec3(a) == member.ReadVec3(b), where + ": vector counts differ");
            break;
        }
        case 3: {
            std::string a(static_cast<size_t>(arg) * 37, '\0');
            std::string b(a.size(), '\0');
            const int32_t ra = memory.Read(a.data(), static_cast<int32_t>(a.size()));
            const int32_t rb = member.Read(b.data(), static_cast<int32_t>(b.size()));
            FUZZ_CHECK(ra == rb && a == b, where + ": reads differ");
            FUZZ_CHECK(ra >= 0 && ra <= static_cast<int32_t>(a.size()), where + ": read more than asked");
            break;
        }
        case 4:
        case 5: {
            const long offset = (arg * 131) % (length + 2);
            const fsOrigin_t origin = op == 4 ? FS_SEEK_SET : FS_SEEK_END;
            const int32_t rm = memory.Seek(offset, origin);
            const int32_t rz = member.Seek(offset, origin);
            FUZZ_CHECK(rm == rz, where + ": seek results differ");
            if (rm != 0) {
                memory.Seek(0, FS_SEEK_SET);
                member.Seek(0, FS_SEEK_SET);
            }
            break;
        }
        case 6: {
            const long offset = arg;
            const int32_t before = memory.Tell();
            const int32_t rm = memory.Seek(offset, FS_SEEK_CUR);
            const int32_t rz = member.Seek(offset, FS_SEEK_CUR);
            FUZZ_CHECK(rm == rz, where + ": forward seek results differ");
            FUZZ_CHECK(rm != 0 || memory.Tell() == before + offset, where + ": forward seek went elsewhere");
            if (rm != 0) {
                memory.Seek(0, FS_SEEK_SET);
                member.Seek(0, FS_SEEK_SET);
            }
            break;
        }
        default: {
            bool a = false;
            bool b = false;
            FUZZ_CHECK(memory.ReadBool(a) == member.ReadBool(b) && a == b, where + ": flags differ");
            break;
        }
        }
        FUZZ_CHECK(memory.Tell() == member.Tell(), where + ": positions differ");
        FUZZ_CHECK(memory.Tell() >= 0 && memory.Tell() <= length, where + ": position outside the file");
    }
    return 0;
}

// The file classes: memory, bit-message, operating-system and pack-member files, their
// typed values, strings and formatted text, and how they report reads past the end,
// short writes, bad origins and misuse.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FilesTestUtil.h"
#include "TestHost.h"
#include "corelib/msg/BitMsg.h"
#include "engine/files/File.h"

namespace {

std::string Content(nuFile& file) {
    return std::string(file.GetDataPtr(), static_cast<size_t>(file.Length()));
}

std::unique_ptr<nuFile_InZip> MakeMember(MemoryMemberReader*& reader, const std::string& bytes,
                                         int32_t crc = 0x1234, int32_t piece = 1 << 30) {
    auto owned = std::make_unique<MemoryMemberReader>(bytes, piece);
    reader = owned.get();
    return std::make_unique<nuFile_InZip>("maps/a.map", "/packs/pak0.pk4/maps/a.map", std::move(owned), 77,
                                          static_cast<int32_t>(bytes.size()), 0x5eed, crc);
}

//
// Memory files
//

TEST(MemoryFile, WrittenContentIsFollowedByAZeroAndGrowsInPlaceOfTheCaller) {
    TestHost host;
    nuFile_Memory file("notes");
    EXPECT_EQ(file.Write("0123456789", 10), 10);
    EXPECT_EQ(file.Length(), 10);
    EXPECT_EQ(file.Tell(), 10);
    EXPECT_EQ(Content(file), "0123456789");
    EXPECT_EQ(file.GetDataPtr()[10], '\0');

    // Many writes across the growth steps keep every byte in place.
    const std::string big = PatternBytes(100000);
    for (size_t done = 0; done < big.size(); done += 999) {
        const int32_t count = static_cast<int32_t>(std::min<size_t>(999, big.size() - done));
        ASSERT_EQ(file.Write(big.data() + done, count), count);
    }
    EXPECT_EQ(Content(file), "0123456789" + big);
    EXPECT_EQ(file.GetDataPtr()[file.Length()], '\0');

    // Null and empty writes change nothing.
    EXPECT_EQ(file.Write(nullptr, 5), 0);
    EXPECT_EQ(file.Write("x", 0), 0);
    EXPECT_EQ(file.Length(), 100010);
}

TEST(MemoryFile, CallerBufferHoldsOneByteLessThanItsSize) {
    TestHost host;
    char buffer[16];
    nuFile_Memory file("fixed", buffer, sizeof(buffer));
    EXPECT_EQ(file.Write("abcdefghijklmno", 15), 15);
    EXPECT_EQ(std::string(buffer), "abcdefghijklmno");
    EXPECT_THROW(file.Write("p", 1), nuException);
    EXPECT_EQ(host.common.errors.back(), "nuFile_Memory::Write: exceeded maximum size 16");
    EXPECT_EQ(file.Length(), 15);
}

TEST(MemoryFile, SliceOfItsOwnBufferCanBeWrittenWhileTheBufferGrows) {
    TestHost host;
    nuFile_Memory file;
    const std::string first = PatternBytes(nuFile_Memory::GRANULARITY - 100);
    ASSERT_EQ(file.Write(first.data(), static_cast<int32_t>(first.size())),
              static_cast<int32_t>(first.size()));
    // The second copy does not fit: the buffer moves while the source lies inside it.
    const int32_t size = file.Length();
    ASSERT_EQ(file.Write(file.GetDataPtr(), size), size);
    EXPECT_EQ(Content(file), first + first);

    // Overwriting inside the buffer with an overlapping slice moves the bytes, too.
    ASSERT_EQ(file.Seek(0, FS_SEEK_SET), 0);
    ASSERT_EQ(file.Write(file.GetDataPtr() + 1, 10), 10);
    EXPECT_EQ(Content(file).substr(0, 11), first.substr(1, 10) + first.substr(10, 1));
}

TEST(MemoryFile, SeekClampsOutOfRangeOffsetsAndReportsThem) {
    TestHost host;
    struct seekCase_t {
        long start;
        long offset;
        fsOrigin_t origin;
        int32_t result;
        int32_t position;
    };
    const seekCase_t cases[] = {
        {0, 4, FS_SEEK_SET, 0, 4},    {0, 20, FS_SEEK_SET, -1, 10}, {5, -8, FS_SEEK_SET, -1, 0},
        {0, 3, FS_SEEK_END, 0, 7},    {0, 0, FS_SEEK_END, 0, 10},   {0, 11, FS_SEEK_END, -1, 0},
        {0, -1, FS_SEEK_END, -1, 10}, {6, 2, FS_SEEK_CUR, 0, 8},    {6, -6, FS_SEEK_CUR, 0, 0},
        {6, 5, FS_SEEK_CUR, -1, 10},  {6, -7, FS_SEEK_CUR, -1, 0},
    };
    for (const seekCase_t& c : cases) {
        nuFile_Memory file("ten", "0123456789", 10);
        file.Seek(c.start, FS_SEEK_SET);
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.result) << c.offset << " from " << c.origin;
        EXPECT_EQ(file.Tell(), c.position) << c.offset << " from " << c.origin;
    }

    nuFile_Memory file("ten", "0123456789", 10);
    EXPECT_THROW(file.Seek(0, static_cast<fsOrigin_t>(7)), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(), "nuFile_Memory::Seek: bad origin for ten\n");
}

TEST(MemoryFile, ReadsStopAtTheEndOfTheContent) {
    TestHost host;
    nuFile_Memory file("view", "abcdef", 6);
    char out[8] = {};
    EXPECT_EQ(file.Read(out, 4), 4);
    EXPECT_EQ(file.Read(out, 8), 2);
    EXPECT_EQ(std::string(out, 2), "ef");
    EXPECT_EQ(file.Read(out, 8), 0);

    // A view of nothing is an empty file with a valid pointer.
    nuFile_Memory empty("none", static_cast<const char*>(nullptr), 5);
    EXPECT_EQ(empty.Length(), 0);
    ASSERT_NE(empty.GetDataPtr(), nullptr);
    EXPECT_EQ(empty.Read(out, 1), 0);
}

TEST(MemoryFile, SetDataMakesAViewAndMovesSlicesOfItsOwnBuffer) {
    TestHost host;
    const char caller[] = "caller data";
    nuFile_Memory file("data");
    file.Write("0123456789", 10);
    file.SetData(caller, 6);
    EXPECT_EQ(file.GetDataPtr(), caller); // a view, not a copy
    EXPECT_EQ(Content(file), "caller");

    nuFile_Memory own("own");
    own.Write("0123456789", 10);
    own.SetData(own.GetDataPtr() + 4, 3);
    EXPECT_EQ(Content(own), "456");
    char out[4] = {};
    EXPECT_EQ(own.Read(out, 4), 3);

    nuFile_Memory past("past");
    past.Write("0123456789", 10);
    EXPECT_THROW(past.SetData(past.GetDataPtr() + 5, nuFile_Memory::GRANULARITY), nuException);
    EXPECT_EQ(host.common.errors.back(), "nuFile_Memory::SetData: source exceeds buffer for past");
}

TEST(MemoryFile, ClearKeepsOrFreesTheBufferAndMakeReadOnlyRewinds) {
    TestHost host;
    nuFile_Memory file("reuse");
    file.Write("abc", 3);
    const char* buffer = file.GetDataPtr();
    file.Clear(false);
    EXPECT_EQ(file.Length(), 0);
    EXPECT_EQ(file.GetDataPtr(), buffer);
    EXPECT_EQ(file.GetDataPtr()[0], '\0');
    file.Write("xy", 2);
    EXPECT_EQ(file.GetDataPtr(), buffer);
    file.MakeReadOnly();
    char out[2];
    EXPECT_EQ(file.Read(out, 2), 2);
    EXPECT_EQ(std::string(out, 2), "xy");
    file.Clear(true);
    EXPECT_EQ(file.GetDataPtr(), nullptr);
    EXPECT_EQ(file.Tell(), 0);
}

//
// Misuse of modes, common to the classes
//

TEST(FileModes, ReadingAWriterOrWritingAReaderIsFatalAndNamesTheFile) {
    TestHost host;
    nuBitMsg message;
    byte data[16];
    message.SetBuffer(data, sizeof(data));
    const nuBitMsg& readMessage = message;
    MemoryMemberReader* reader = nullptr;
    auto member = MakeMember(reader, "abc");

    struct misuse_t {
        std::function<void()> call;
        std::string fatal;
    };
    nuFile_Memory writer("w.txt");
    nuFile_Memory view("r.txt", "abc", 3);
    nuFile_BitMsg messageWriter(message);
    nuFile_BitMsg messageReader(readMessage);
    nuFile_Permanent unopened;
    nuFile base;
    char out[4];
    const misuse_t cases[] = {
        {[&] { writer.Read(out, 1); }, "nuFile_Memory::Read: w.txt not opened in read mode"},
        {[&] { view.Write("x", 1); }, "nuFile_Memory::Write: r.txt not opened in write mode"},
        {[&] { messageWriter.Read(out, 1); }, "nuFile_BitMsg::Read: *unknown* not opened in read mode"},
        {[&] { messageReader.Write("x", 1); }, "nuFile_BitMsg::Write: *unknown* not opened in write mode"},
        {[&] { unopened.Read(out, 1); }, "nuFile_Permanent::Read: invalid not opened in read mode"},
        {[&] { unopened.Write("x", 1); }, "nuFile_Permanent::Write: invalid not opened in write mode"},
        {[&] { unopened.Seek(0, static_cast<fsOrigin_t>(3)); },
         "nuFile_Permanent::Seek: bad origin for invalid\n"},
        {[&] { member->Write("x", 1); }, "nuFile_InZip::Write: cannot write to the zipped file maps/a.map"},
        {[&] { member->Flush(); }, "nuFile_InZip::Flush: cannot flush the zipped file maps/a.map"},
        {[&] { member->ForceFlush(); }, "nuFile_InZip::ForceFlush: cannot flush the zipped file maps/a.map"},
        {[&] { member->Seek(0, static_cast<fsOrigin_t>(9)); },
         "nuFile_InZip::Seek: bad origin for maps/a.map\n"},
        {[&] { base.Read(out, 1); }, "nuFile::Read: cannot read from nuFile"},
        {[&] { base.Write("x", 1); }, "nuFile::Write: cannot write to nuFile"},
    };
    for (const misuse_t& c : cases) {
        EXPECT_THROW(c.call(), TestFatalError) << c.fatal;
        EXPECT_EQ(host.common.fatalErrors.back(), c.fatal);
    }
}

//
// Typed values, strings and text (the base behaviour, through a memory file)
//

TEST(TypedValues, RoundTripLittleEndianWithTheirSizes) {
    TestHost host;
    nuFile_Memory file;
    EXPECT_EQ(file.WriteInt(0x01020304), 4);
    EXPECT_EQ(file.WriteUnsignedInt(0xfffffffeu), 4);
    EXPECT_EQ(file.WriteShort(-2), 2);
    EXPECT_EQ(file.WriteUnsignedShort(0xabcd), 2);
    EXPECT_EQ(file.WriteChar('q'), 1);
    EXPECT_EQ(file.WriteUnsignedChar(200), 1);
    EXPECT_EQ(file.WriteFloat(1.5f), 4);
    EXPECT_EQ(file.WriteBool(true), 1);
    EXPECT_EQ(file.WriteVec3(nuVec3(1.0f, 2.0f, 3.0f)), 12);
    nuMat3 axis(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(file.WriteMat3(axis), 36);
    EXPECT_EQ(file.WriteVec6(nuVec6(1, 2, 3, 4, 5, 6)), 24);
    EXPECT_EQ(file.Length(), 4 + 4 + 2 + 2 + 1 + 1 + 4 + 1 + 12 + 36 + 24);
    // The stored form, whatever the host.
    EXPECT_EQ(Content(file).substr(0, 4), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(Content(file).substr(14, 4), std::string("\x00\x00\xc0\x3f", 4));

    file.MakeReadOnly();
    int32_t i = 0;
    uint32_t u = 0;
    int16_t s = 0;
    uint16_t us = 0;
    char c = 0;
    unsigned char uc = 0;
    float f = 0;
    bool b = false;
    nuVec3 v;
    nuMat3 m;
    nuVec6 v6;
    EXPECT_EQ(file.ReadInt(i), 4);
    EXPECT_EQ(file.ReadUnsignedInt(u), 4);
    EXPECT_EQ(file.ReadShort(s), 2);
    EXPECT_EQ(file.ReadUnsignedShort(us), 2);
    EXPECT_EQ(file.ReadChar(c), 1);
    EXPECT_EQ(file.ReadUnsignedChar(uc), 1);
    EXPECT_EQ(file.ReadFloat(f), 4);
    EXPECT_EQ(file.ReadBool(b), 1);
    EXPECT_EQ(file.ReadVec3(v), 12);
    EXPECT_EQ(file.ReadMat3(m), 36);
    EXPECT_EQ(file.ReadVec6(v6), 24);
    EXPECT_EQ(i, 0x01020304);
    EXPECT_EQ(u, 0xfffffffeu);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(us, 0xabcd);
    EXPECT_EQ(c, 'q');
    EXPECT_EQ(uc, 200);
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(b);
    EXPECT_EQ(v, nuVec3(1, 2, 3));
    EXPECT_EQ(m[2][1], 8.0f);
    EXPECT_EQ(v6[5], 6.0f);

    // Past the end a reader returns what came.
    EXPECT_EQ(file.ReadInt(i), 0);
    nuFile_Memory two("two", "\x01\x02", 2);
    EXPECT_EQ(two.ReadInt(i), 2);
    // Any nonzero byte is true.
    nuFile_Memory flag("flag", "\x7f", 1);
    b = false;
    EXPECT_EQ(flag.ReadBool(b), 1);
    EXPECT_TRUE(b);
}

TEST(TypedValues, StringsAreALengthAndTheirBytes) {
    TestHost host;
    nuFile_Memory file;
    EXPECT_EQ(file.WriteString("hello"), 5);
    EXPECT_EQ(file.WriteString(nullptr), 0);
    EXPECT_EQ(Content(file), std::string("\x05\x00\x00\x00hello\x00\x00\x00\x00", 13));

    file.MakeReadOnly();
    nuStr text = "old";
    EXPECT_EQ(file.ReadString(text), 5);
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(file.ReadString(text), 0);
    EXPECT_EQ(text, "");
}

TEST(TypedValues, ImpossibleStringLengthsReadNothing) {
    TestHost host;
    struct stringCase_t {
        std::string bytes;
        int32_t tell; // where the file stands afterwards
    };
    const stringCase_t cases[] = {
        {std::string("\x09\x00\x00\x00"
                     "abc",
                     7),
         4}, // longer than what is left
        {std::string("\xff\xff\xff\xff"
                     "abc",
                     7),
         4},                             // negative
        {std::string("\x01\x00", 2), 2}, // the length itself is cut
        {std::string("\x00\x00\x00\x7f"
                     "abc",
                     7),
         4}, // far beyond the file
    };
    for (const stringCase_t& c : cases) {
        nuFile_Memory file("s", c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        nuStr text = "kept?";
        EXPECT_EQ(file.ReadString(text), 0);
        EXPECT_EQ(text, "");
        EXPECT_EQ(file.Tell(), c.tell);
    }
}

TEST(FormattedText, PrintfEndsLinesWithCarriageReturnsAndCutsLongText) {
    TestHost host;
    nuFile_Memory file;
    EXPECT_EQ(file.Printf("a\nb"), 4);
    EXPECT_EQ(Content(file), "a\r\nb");

    nuFile_Memory longFile;
    const std::string longText(5000, 'x');
    EXPECT_EQ(longFile.Printf("%s", longText.c_str()), 4094);

    // VPrintf writes exactly the text, and nothing at all when it does not fit.
    struct writer_t {
        static int32_t V(nuFile& f, const char* fmt, ...) {
            va_list args;
            va_start(args, fmt);
            const int32_t result = f.VPrintf(fmt, args);
            va_end(args);
            return result;
        }
    };
    nuFile_Memory plain;
    EXPECT_EQ(writer_t::V(plain, "%d\n", 42), 3);
    EXPECT_EQ(Content(plain), "42\n");
    EXPECT_EQ(writer_t::V(plain, "%s", longText.c_str()), 0);
    EXPECT_EQ(plain.Length(), 3);
}

TEST(FormattedText, WriteFloatStringUsesTheFileFormat) {
    TestHost host;
    struct floatCase_t {
        const char* format;
        double value;
        std::string written;
    };
    const floatCase_t cases[] = {
        {"%f", 2.5, "2.5"},
        {"%5.2f", 2.5, " 2.50"},
        {"%f", 100.0, "100"},
        {"\\t%f\\n", 0.0, "\t0\n"},
    };
    for (const floatCase_t& c : cases) {
        nuFile_Memory file;
        EXPECT_EQ(file.WriteFloatString(c.format, c.value), static_cast<int32_t>(c.written.size()))
            << c.format;
        EXPECT_EQ(Content(file), c.written) << c.format;
    }
}

//
// Bit-message files
//

TEST(BitMsgFile, WritesAppendAndReadsFollowTheMessage) {
    TestHost host;
    byte data[64];
    nuBitMsg message;
    message.SetBuffer(data, sizeof(data));
    nuFile_BitMsg writer(message);
    EXPECT_EQ(writer.WriteInt(7), 4);
    EXPECT_EQ(writer.WriteString("msg"), 3);
    EXPECT_EQ(writer.Tell(), 11);
    EXPECT_EQ(writer.Length(), 11);
    EXPECT_EQ(writer.Seek(0, FS_SEEK_SET), -1);

    const nuBitMsg& readable = message;
    nuFile_BitMsg reader(readable);
    int32_t value = 0;
    nuStr text;
    EXPECT_EQ(reader.ReadInt(value), 4);
    EXPECT_EQ(reader.ReadString(text), 3);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(text, "msg");
    EXPECT_EQ(reader.Tell(), 11);
    EXPECT_EQ(reader.ReadInt(value), 0);
    EXPECT_EQ(reader.Seek(0, FS_SEEK_SET), -1);
}

//
// Operating-system files
//

class PermanentFileTest : public ::testing::Test {
protected:
    // Opens a path with the runtime library into a file with the given mode.
    std::unique_ptr<nuFile_Permanent> Open(const std::string& path, const char* how, int32_t mode) {
        FILE* stream = std::fopen(path.c_str(), how);
        if (stream == nullptr) {
            return nullptr;
        }
        std::fseek(stream, 0, SEEK_END);
        const int32_t size = static_cast<int32_t>(std::ftell(stream));
        std::fseek(stream, 0, SEEK_SET);
        auto file = std::make_unique<nuFile_Permanent>();
        file->Attach("rel/name.bin", path.c_str(), mode, stream, (mode & FS_WRITE) != 0 ? 0 : size, false);
        return file;
    }

    TestHost host;
    ScratchFolder folder;
};

TEST_F(PermanentFileTest, LargeFilesRoundTripAndEveryByteReadIsCounted) {
    const std::string bytes = PatternBytes(3 * nuFile_Permanent::READ_BLOCK + 123);
    const std::string path = folder / "big.bin";
    {
        auto writer = Open(path, "wb", FS_WRITE);
        ASSERT_NE(writer, nullptr);
        EXPECT_EQ(writer->Write(bytes.data(), static_cast<int32_t>(bytes.size())),
                  static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(writer->Length(), static_cast<int32_t>(bytes.size()));
        EXPECT_TRUE(writer->FlushDurable());
        EXPECT_STREQ(writer->GetName(), "rel/name.bin");
        EXPECT_EQ(writer->GetFullPath(), path);
    }
    EXPECT_EQ(ReadBytes(path), bytes);

    auto reader = Open(path, "rb", FS_READ);
    ASSERT_NE(reader, nullptr);
    std::string back(bytes.size() + 100, '\0');
    host.fileSystem.ResetReadCount();
    // Asking for more than there is gives what there is.
    EXPECT_EQ(reader->Read(back.data(), static_cast<int32_t>(back.size())),
              static_cast<int32_t>(bytes.size()));
    back.resize(bytes.size());
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(host.fileSystem.GetReadCount(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(reader->Read(back.data(), 10), 0);

    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(reader->Timestamp(), static_cast<int64_t>(info.st_mtime));
    EXPECT_TRUE(reader->FlushDurable()); // nothing to commit for a reader
}

TEST_F(PermanentFileTest, SeekAndTellFollowTheRuntimeLibrary) {
    const std::string path = folder / "ten.bin";
    WriteBytes(path, "0123456789");
    auto file = Open(path, "rb", FS_READ);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Seek(3, FS_SEEK_SET), 0);
    EXPECT_EQ(file->Tell(), 3);
    EXPECT_EQ(file->Seek(2, FS_SEEK_CUR), 0);
    EXPECT_EQ(file->Tell(), 5);
    EXPECT_EQ(file->Seek(-4, FS_SEEK_END), 0); // from the end, passed unchanged
    EXPECT_EQ(file->Tell(), 6);
    EXPECT_EQ(file->Seek(-1, FS_SEEK_SET), -1);
    file->Rewind();
    EXPECT_EQ(file->Tell(), 0);
}

TEST_F(PermanentFileTest, AFullDiskGivesAFailedWriteWithAMessageAndAFailedCommit) {
    // Larger than the stream's buffer, so the runtime library writes at once and fails.
    // Once failed, the stream would take a retry into its buffer and call it written: the
    // failure must still be reported, not the full count.
    const std::string bytes = PatternBytes(1 << 20);
    auto file = Open("/dev/full", "wb", FS_WRITE);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Write(bytes.data(), static_cast<int32_t>(bytes.size())), 0);
    EXPECT_NE(host.common.printed.find("nuFile_Permanent::Write: -1 bytes written to rel/name.bin\n"),
              std::string::npos);
    EXPECT_EQ(file->Length(), 0);
    EXPECT_FALSE(file->FlushDurable());

    // A small write sits in the stream's buffer and succeeds; the commit tells the truth.
    auto buffered = Open("/dev/full", "wb", FS_WRITE);
    ASSERT_NE(buffered, nullptr);
    EXPECT_EQ(buffered->Write("abc", 3), 3);
    EXPECT_FALSE(buffered->FlushDurable());
}

TEST_F(PermanentFileTest, AnUnopenedFileReadsNothingAndHasNoTime) {
    nuFile_Permanent file;
    file.Attach("none", "none", FS_READ | FS_WRITE, nullptr, 0, false);
    char out[4];
    EXPECT_EQ(file.Read(out, 4), 0);
    EXPECT_EQ(file.Write("abc", 3), 0);
    EXPECT_EQ(file.Timestamp(), -1);
    EXPECT_EQ(file.Seek(0, FS_SEEK_SET), -1);
    EXPECT_FALSE(file.FlushDurable());
}

//
// Pack members
//

TEST(PackMemberFile, ReadsInBlocksAndCountsThem) {
    TestHost host;
    MemoryMemberReader* reader = nullptr;
    const std::string bytes = PatternBytes(200000);
    auto member = MakeMember(reader, bytes);
    std::string back(bytes.size(), '\0');
    EXPECT_EQ(member->Read(back.data(), static_cast<int32_t>(back.size())),
              static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(host.fileSystem.GetReadCount(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(member->Tell(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(member->Length(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(member->GetPackValue(), 0x5eed);
    EXPECT_EQ(member->Timestamp(), 0);
    EXPECT_STREQ(member->GetFullPath(), "/packs/pak0.pk4/maps/a.map");
    // At the end the reader's 0 comes back as it is.
    EXPECT_EQ(member->Read(back.data(), 10), 0);

    // A short block ends the read; a failure code on the first block is returned as it came.
    MemoryMemberReader* pieces = nullptr;
    auto chopped = MakeMember(pieces, bytes, 1, 1000);
    EXPECT_EQ(chopped->Read(back.data(), 5000), 1000);
    pieces->failCode = -3;
    EXPECT_EQ(chopped->Read(back.data(), 5000), -3);
}

TEST(PackMemberFile, SeekingInflatesAgainFromTheStart) {
    TestHost host;
    MemoryMemberReader* reader = nullptr;
    const std::string bytes = PatternBytes(100);
    auto member = MakeMember(reader, bytes);
    char out[4];

    ASSERT_EQ(member->Read(out, 4), 4);
    EXPECT_EQ(member->Seek(0, FS_SEEK_SET), 0);
    EXPECT_EQ(member->Tell(), 0);
    EXPECT_EQ(member->Seek(5, FS_SEEK_END), 0);
    EXPECT_EQ(member->Tell(), 95);
    ASSERT_EQ(member->Read(out, 1), 1);
    EXPECT_EQ(out[0], bytes[95]);
    EXPECT_EQ(member->Seek(2, FS_SEEK_CUR), 0);
    EXPECT_EQ(member->Tell(), 98);

    struct failure_t {
        long offset;
        fsOrigin_t origin;
    };
    const failure_t failures[] = {
        {-1, FS_SEEK_CUR}, {101, FS_SEEK_END}, {-1, FS_SEEK_SET}, {101, FS_SEEK_SET}, {95, FS_SEEK_CUR},
    };
    for (const failure_t& f : failures) {
        member->Seek(10, FS_SEEK_SET);
        EXPECT_EQ(member->Seek(f.offset, f.origin), -1) << f.offset << " from " << f.origin;
    }
    reader->reopenFails = true;
    EXPECT_EQ(member->Seek(0, FS_SEEK_SET), -1);
}

TEST(PackMemberFile, LongSkipsKeepTheMainThreadAliveAndAreNotCounted) {
    TestHost host;
    MemoryMemberReader* reader = nullptr;
    const std::string bytes = PatternBytes(10 * nuFile_InZip::SKIP_BLOCK + 5);
    auto member = MakeMember(reader, bytes);
    EXPECT_EQ(member->Seek(static_cast<long>(bytes.size()) - 1, FS_SEEK_SET), 0);
    EXPECT_EQ(member->Tell(), static_cast<int32_t>(bytes.size()) - 1);
    EXPECT_GE(host.common.mainThreadHooks, 9);
    EXPECT_EQ(host.fileSystem.GetReadCount(), 0);
}

TEST(PackMemberFile, ContentStampIsNegativeAndFollowsSizeAndCRC) {
    TestHost host;
    MemoryMemberReader* reader = nullptr;
    auto a = MakeMember(reader, "same size", 0x1111);
    auto b = MakeMember(reader, "same size", 0x2222);
    auto c = MakeMember(reader, "same size", 0x1111);
    auto d = MakeMember(reader, "other size!", 0x1111);
    EXPECT_LT(a->ContentStamp(), -1);
    EXPECT_NE(a->ContentStamp(), b->ContentStamp());
    EXPECT_EQ(a->ContentStamp(), c->ContentStamp());
    EXPECT_NE(a->ContentStamp(), d->ContentStamp());
    // The extremes stay below -1 as well.
    EXPECT_LT(nuFile_InZip::MemberContentStamp(0x7fffffff, -1), -1);
    EXPECT_EQ(nuFile_InZip::MemberContentStamp(0, 0), -2);

    // Without a reader the position is the zip library's parameter error.
    nuFile_InZip orphan("x", "p/x", nullptr, 0, 0, 0, 0);
    EXPECT_EQ(orphan.Tell(), nuFile_InZip::NO_MEMBER);
}

} // namespace

// Streams over one open pack file for minizip's file functions. minizip reads the central
// directory a few bytes at a time, seeking before each entry; a read window that survives
// seeks inside it keeps that walk in memory instead of going back to the system for every
// entry.

#include "engine/files/PackStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <unzip.h>

struct packFile_t {
    int fd = -1;
    int64_t length = 0;
    // The last bytes of the file, where the end records are searched for.
    std::vector<unsigned char> tail;
    int64_t tailStart = 0;

    ~packFile_t() {
        if (fd >= 0) {
            close(fd);
        }
    }
};

namespace {

// minizip looks for its end records in at most the last 65535 bytes, then reads the
// records themselves.
constexpr int64_t TAIL_SIZE = 0xffff + 128;

struct packStream_t {
    std::shared_ptr<packFile_t> file;
    int64_t position = 0;
    std::vector<unsigned char> window;
    int64_t windowStart = 0;
    int64_t windowLength = 0;
    bool failed = false;
};

// Copies what [position, position + size) shares with a block of the file held at start.
size_t CopyFrom(const unsigned char* block, int64_t start, int64_t length, int64_t position, void* out,
                size_t size) {
    if (position < start || position >= start + length) {
        return 0;
    }
    const size_t count =
        static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), start + length - position));
    std::memcpy(out, block + (position - start), count);
    return count;
}

// Reads at most size bytes at position straight from the file; -1 on failure.
int64_t ReadAt(const packFile_t& file, int64_t position, void* out, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t read = pread(file.fd, static_cast<char*>(out) + done, size - done, position + done);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            return -1;
        }
        if (read == 0) {
            break;
        }
        done += static_cast<size_t>(read);
    }
    return static_cast<int64_t>(done);
}

// What PackFile_OpenArchive hands the stream's opening through minizip.
struct openRequest_t {
    const std::shared_ptr<packFile_t>* file;
    int windowSize;
};

voidpf ZCALLBACK StreamOpen(voidpf opaque, const void*, int mode) {
    if ((mode & ZLIB_FILEFUNC_MODE_WRITE) != 0) {
        return nullptr;
    }
    const auto* request = static_cast<const openRequest_t*>(opaque);
    packStream_t* stream = new packStream_t;
    stream->file = *request->file;
    stream->window.resize(static_cast<size_t>(std::max(request->windowSize, 1)));
    return stream;
}

uLong ZCALLBACK StreamRead(voidpf, voidpf opaque, void* buffer, uLong size) {
    packStream_t* stream = static_cast<packStream_t*>(opaque);
    const packFile_t& file = *stream->file;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < size && stream->position < file.length) {
        size_t copied = CopyFrom(file.tail.data(), file.tailStart, static_cast<int64_t>(file.tail.size()),
                                 stream->position, out + done, size - done);
        if (copied == 0) {
            copied = CopyFrom(stream->window.data(), stream->windowStart, stream->windowLength,
                              stream->position, out + done, size - done);
        }
        if (copied == 0) {
            const size_t left = size - done;
            if (left >= stream->window.size()) {
                // A large read goes straight to the caller's buffer.
                const int64_t read = ReadAt(file, stream->position, out + done, left);
                if (read <= 0) {
                    stream->failed = read < 0;
                    break;
                }
                copied = static_cast<size_t>(read);
            } else {
                const int64_t read =
                    ReadAt(file, stream->position, stream->window.data(), stream->window.size());
                if (read <= 0) {
                    stream->failed = read < 0;
                    break;
                }
                stream->windowStart = stream->position;
                stream->windowLength = read;
                continue;
            }
        }
        done += copied;
        stream->position += static_cast<int64_t>(copied);
    }
    return static_cast<uLong>(done);
}

uLong ZCALLBACK StreamWrite(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T ZCALLBACK StreamTell(voidpf, voidpf opaque) {
    return static_cast<ZPOS64_T>(static_cast<packStream_t*>(opaque)->position);
}

long ZCALLBACK StreamSeek(voidpf, voidpf opaque, ZPOS64_T offset, int origin) {
    packStream_t* stream = static_cast<packStream_t*>(opaque);
    int64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = stream->position;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = stream->file->length;
        break;
    default:
        return -1;
    }
    // Offsets arrive unsigned; past the end of the file or before its start is an error,
    // as a seek on a plain stream would fail its next read.
    const int64_t target = base + static_cast<int64_t>(offset);
    if (offset > static_cast<ZPOS64_T>(INT64_MAX / 2) || target < 0 || target > stream->file->length) {
        return -1;
    }
    stream->position = target;
    return 0;
}

int ZCALLBACK StreamClose(voidpf, voidpf opaque) {
    delete static_cast<packStream_t*>(opaque);
    return 0;
}

int ZCALLBACK StreamError(voidpf, voidpf opaque) {
    return static_cast<packStream_t*>(opaque)->failed ? 1 : 0;
}

} // namespace

std::shared_ptr<packFile_t> PackFile_Open(const char* osPath) {
    const int fd = open(osPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    auto file = std::make_shared<packFile_t>();
    file->fd = fd;
    return file;
}

int64_t PackFile_Length(const packFile_t& file) {
    return lseek(file.fd, 0, SEEK_END);
}

void PackFile_CacheTail(packFile_t& file) {
    file.length = std::max<int64_t>(PackFile_Length(file), 0);
    const int64_t size = std::min(file.length, TAIL_SIZE);
    file.tail.resize(static_cast<size_t>(size));
    const int64_t read = ReadAt(file, file.length - size, file.tail.data(), file.tail.size());
    // Without the copy every read goes to the file, which is slower but the same.
    file.tail.resize(read > 0 ? static_cast<size_t>(read) : 0);
    file.tailStart = file.length - size;
}

packArchive_t PackFile_OpenArchive(const std::shared_ptr<packFile_t>& file, int windowSize) {
    zlib_filefunc64_def functions;
    functions.zopen64_file = StreamOpen;
    functions.zread_file = StreamRead;
    functions.zwrite_file = StreamWrite;
    functions.ztell64_file = StreamTell;
    functions.zseek64_file = StreamSeek;
    functions.zclose_file = StreamClose;
    functions.zerror_file = StreamError;
    // Read only while minizip opens the stream.
    openRequest_t request = {&file, windowSize};
    functions.opaque = &request;
    return unzOpen2_64("", &functions);
}

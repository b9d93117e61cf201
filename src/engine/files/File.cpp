// Memory files and bit-message files. A memory file grows its buffer by half each time,
// rounded up to 16 KB, and never copies the caller data it only views.

#include "engine/files/File.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "corelib/Heap.h"
#include "corelib/msg/BitMsg.h"

//
// nuFile_Memory
//

nuFile_Memory::nuFile_Memory() : name("*unknown*") {}

nuFile_Memory::nuFile_Memory(const char* name) : name(name != nullptr ? name : "") {}

nuFile_Memory::nuFile_Memory(const char* name, char* buffer, int32_t size)
    : name(name != nullptr ? name : "") {
    if (buffer != nullptr && size > 0) {
        maxSize = size;
        allocated = size;
        start = buffer;
        position = buffer;
    }
}

nuFile_Memory::nuFile_Memory(const char* name, const char* data, int32_t length)
    : name(name != nullptr ? name : ""), mode(FS_READ) {
    if (data == nullptr || length < 0) {
        data = "";
        length = 0;
    }
    // A view of caller data: the buffer is never written while the mode is read.
    start = const_cast<char*>(data);
    position = start;
    fileSize = length;
}

nuFile_Memory::~nuFile_Memory() {
    if (OwnsBuffer()) {
        Mem_Free(start);
    }
}

int32_t nuFile_Memory::Tell() {
    return Offset();
}

int32_t nuFile_Memory::Read(void* buffer, int32_t length) {
    if ((mode & FS_READ) == 0) {
        nuLib::FatalError("nuFile_Memory::Read: %s not opened in read mode", name.c_str());
        return 0;
    }
    if (length <= 0 || buffer == nullptr || start == nullptr || position == nullptr) {
        return 0;
    }
    const int32_t count = std::min(length, fileSize - Offset());
    if (count <= 0) {
        return 0;
    }
    std::memcpy(buffer, position, static_cast<size_t>(count));
    position += count;
    return count;
}

int32_t nuFile_Memory::Write(const void* buffer, int32_t length) {
    if ((mode & FS_WRITE) == 0) {
        nuLib::FatalError("nuFile_Memory::Write: %s not opened in write mode", name.c_str());
        return 0;
    }
    if (length <= 0 || buffer == nullptr) {
        return 0;
    }
    const int32_t offset = Offset();
    if (length > INT_MAX - offset - 1) {
        nuLib::Error("nuFile_Memory::Write: file size overflow for %s", name.c_str());
        return 0;
    }
    const int32_t needed = offset + length + 1; // the content and its terminating zero
    if (maxSize != 0 && maxSize < needed) {
        nuLib::Error("nuFile_Memory::Write: exceeded maximum size %d", maxSize);
        return 0;
    }

    // A slice of this file's own buffer may be written into it; remember where it lies, as
    // growing moves it.
    const char* source = static_cast<const char*>(buffer);
    const uintptr_t sourceAddress = reinterpret_cast<uintptr_t>(source);
    const uintptr_t startAddress = reinterpret_cast<uintptr_t>(start);
    const bool sourceInside = start != nullptr && sourceAddress >= startAddress &&
                              sourceAddress < startAddress + static_cast<uintptr_t>(allocated);
    int32_t sourceOffset = 0;
    if (sourceInside) {
        sourceOffset = static_cast<int32_t>(sourceAddress - startAddress);
        if (allocated - sourceOffset < length) {
            nuLib::Error("nuFile_Memory::Write: source exceeds buffer for %s", name.c_str());
            return 0;
        }
    }

    if (allocated < needed) {
        int64_t grown = static_cast<int64_t>(allocated) + std::min(allocated / 2, INT_MAX - allocated);
        grown = std::max<int64_t>(grown, needed);
        const int64_t step = std::max(granularity, 1);
        const int64_t rounded = (grown + step - 1) / step * step;
        if (rounded <= INT_MAX) {
            grown = rounded;
        }
        char* newBuffer = static_cast<char*>(Mem_Alloc(static_cast<size_t>(grown)));
        int32_t keep = fileSize;
        if (sourceInside) {
            keep = std::max(keep, sourceOffset + length);
        }
        if (start != nullptr && keep > 0) {
            std::memcpy(newBuffer, start, static_cast<size_t>(keep));
        }
        if (OwnsBuffer()) {
            Mem_Free(start);
        }
        start = newBuffer;
        position = newBuffer + offset;
        allocated = static_cast<int32_t>(grown);
        if (sourceInside) {
            source = newBuffer + sourceOffset;
        }
    }

    std::memmove(position, source, static_cast<size_t>(length));
    position += length;
    fileSize = std::max(fileSize, offset + length);
    start[fileSize] = '\0';
    return length;
}

int32_t nuFile_Memory::Seek(long offset, fsOrigin_t origin) {
    const int64_t current = Offset();
    int64_t low;
    int64_t high;
    int64_t base;
    int64_t sign = 1;
    switch (origin) {
    case FS_SEEK_CUR:
        low = -current;
        high = fileSize - current;
        base = current;
        break;
    case FS_SEEK_END:
        low = 0;
        high = fileSize;
        base = fileSize;
        sign = -1; // counts backwards from the end
        break;
    case FS_SEEK_SET:
        low = 0;
        high = fileSize;
        base = 0;
        break;
    default:
        nuLib::FatalError("nuFile_Memory::Seek: bad origin for %s\n", name.c_str());
        return -1;
    }
    const int64_t clamped = std::clamp<int64_t>(offset, low, high);
    if (start != nullptr) {
        position = start + (base + sign * clamped);
    }
    return clamped == offset ? 0 : -1;
}

void nuFile_Memory::MakeReadOnly() {
    mode = FS_READ;
    Rewind();
}

void nuFile_Memory::Clear(bool freeMemory) {
    fileSize = 0;
    granularity = GRANULARITY;
    if (freeMemory) {
        if (OwnsBuffer()) {
            Mem_Free(start);
        }
        allocated = 0;
        maxSize = 0;
        start = nullptr;
        position = nullptr;
        return;
    }
    position = start;
    if (start != nullptr && (mode & FS_WRITE) != 0) {
        start[0] = '\0';
    }
}

void nuFile_Memory::SetData(const char* data, int32_t length) {
    if (data == nullptr || length < 0) {
        data = "";
        length = 0;
    }
    const uintptr_t dataAddress = reinterpret_cast<uintptr_t>(data);
    const uintptr_t startAddress = reinterpret_cast<uintptr_t>(start);
    if (OwnsBuffer() && dataAddress >= startAddress &&
        dataAddress < startAddress + static_cast<uintptr_t>(allocated)) {
        if (dataAddress - startAddress + static_cast<uintptr_t>(length) > static_cast<uintptr_t>(allocated)) {
            nuLib::Error("nuFile_Memory::SetData: source exceeds buffer for %s", name.c_str());
            return;
        }
        std::memmove(start, data, static_cast<size_t>(length));
        position = start;
        mode = FS_READ;
        fileSize = length;
        granularity = GRANULARITY;
        return;
    }
    if (OwnsBuffer()) {
        Mem_Free(start);
    }
    mode = FS_READ;
    maxSize = 0;
    allocated = 0;
    start = const_cast<char*>(data);
    position = start;
    fileSize = length;
    granularity = GRANULARITY;
}

//
// nuFile_BitMsg
//

nuFile_BitMsg::nuFile_BitMsg(nuBitMsg& message) : mode(FS_WRITE), writeMessage(&message) {}

nuFile_BitMsg::nuFile_BitMsg(const nuBitMsg& message) : mode(FS_READ), readMessage(&message) {}

int32_t nuFile_BitMsg::Read(void* buffer, int32_t length) {
    if ((mode & FS_READ) == 0) {
        nuLib::FatalError("nuFile_BitMsg::Read: %s not opened in read mode", name.c_str());
        return 0;
    }
    if (length <= 0 || buffer == nullptr) {
        return 0;
    }
    return readMessage->ReadData(buffer, length);
}

int32_t nuFile_BitMsg::Write(const void* buffer, int32_t length) {
    if ((mode & FS_WRITE) == 0) {
        nuLib::FatalError("nuFile_BitMsg::Write: %s not opened in write mode", name.c_str());
        return 0;
    }
    if (length <= 0 || buffer == nullptr) {
        return 0;
    }
    writeMessage->WriteData(buffer, length);
    return length;
}

int32_t nuFile_BitMsg::Length() {
    return (mode & FS_WRITE) != 0 ? writeMessage->GetSize() : readMessage->GetSize();
}

int32_t nuFile_BitMsg::Tell() {
    return (mode & FS_READ) != 0 ? readMessage->GetReadCount() : writeMessage->GetSize();
}

int32_t nuFile_BitMsg::Seek(long, fsOrigin_t) {
    return -1;
}

// The image source capture and the reads that pass through it.

#include "render/image/ImageSourceCapture.h"

#include <cstring>

#include "corelib/Heap.h"
#include "corelib/Lib.h"
#include "engine/FileSystem.h"

namespace {

thread_local imageSourceCapture_t* activeCapture = nullptr;
thread_local int activeMode = IMAGE_CAPTURE_NONE;

capturedImageFile_t* FindFile(imageSourceCapture_t& capture, const char* name) {
    for (capturedImageFile_t& file : capture.files) {
        if (file.fileName == name) {
            return &file;
        }
    }
    return nullptr;
}

int32_t ReadFromFileSystem(const char* fileName, uint8_t** buffer, int64_t* contentStamp) {
    nuFileSystem* fs = nuLib::hostFileSystem;
    void* data = nullptr;
    // A loose file's stamp is its modification time, a pack member's its content stamp.
    int64_t timestamp = 0;
    const int32_t length =
        fs != nullptr ? fs->ReadFileContentStamp(fileName, buffer != nullptr ? &data : nullptr, &timestamp) : -1;
    if (buffer != nullptr) {
        *buffer = static_cast<uint8_t*>(data);
    }
    if (contentStamp != nullptr) {
        *contentStamp = length < 0 ? -1 : timestamp;
    }
    return length;
}

} // namespace

imageSourceCaptureScope_t::imageSourceCaptureScope_t(imageSourceCapture_t* capture, int mode)
    : savedCapture(activeCapture), savedMode(activeMode) {
    activeCapture = capture;
    activeMode = capture != nullptr ? mode : IMAGE_CAPTURE_NONE;
}

imageSourceCaptureScope_t::~imageSourceCaptureScope_t() {
    activeCapture = savedCapture;
    activeMode = savedMode;
}

bool R_IsRecordingImageSources() {
    return activeCapture != nullptr && activeMode == IMAGE_CAPTURE_RECORD;
}

bool R_IsReplayingImageSources() {
    return activeCapture != nullptr && activeMode == IMAGE_CAPTURE_REPLAY;
}

imageSourceCapture_t* R_ActiveImageSourceCapture() {
    return activeCapture;
}

int32_t R_ReadImageFile(const char* fileName, uint8_t** buffer, int64_t* contentStamp) {
    if (buffer != nullptr) {
        *buffer = nullptr;
    }
    if (fileName == nullptr) {
        fileName = "";
    }
    if (R_IsReplayingImageSources()) {
        const capturedImageFile_t* file = FindFile(*activeCapture, fileName);
        if (file == nullptr) {
            activeCapture->missed = true;
            if (contentStamp != nullptr) {
                *contentStamp = -1;
            }
            return -1;
        }
        if (contentStamp != nullptr) {
            *contentStamp = file->contentStamp;
        }
        if (file->length < 0) {
            return -1;
        }
        if (buffer != nullptr) {
            uint8_t* copy = static_cast<uint8_t*>(Mem_Alloc(size_t(file->length) + 1));
            if (copy == nullptr) {
                nuLib::FatalError("R_ReadImageFile: out of memory for %d bytes", file->length);
                return -1;
            }
            if (file->length > 0) {
                std::memcpy(copy, file->bytes.data(), size_t(file->length));
            }
            copy[file->length] = 0;
            *buffer = copy;
        }
        return file->length;
    }
    if (!R_IsRecordingImageSources()) {
        return ReadFromFileSystem(fileName, buffer, contentStamp);
    }

    // Recording: always read the bytes, so a stamp-only read can be replayed as a full one.
    uint8_t* data = nullptr;
    int64_t stamp = -1;
    const int32_t length = ReadFromFileSystem(fileName, &data, &stamp);
    if (FindFile(*activeCapture, fileName) == nullptr) {
        capturedImageFile_t record;
        record.fileName = fileName;
        record.contentStamp = stamp;
        record.length = data != nullptr ? length : -1;
        if (data != nullptr && length > 0) {
            record.bytes.assign(data, data + length);
            activeCapture->recordedBytes += length;
        }
        activeCapture->files.push_back(std::move(record));
    }
    if (contentStamp != nullptr) {
        *contentStamp = stamp;
    }
    if (buffer != nullptr) {
        *buffer = data;
    } else if (data != nullptr) {
        nuLib::hostFileSystem->FreeFile(data);
    }
    return data == nullptr ? -1 : length;
}

void R_FreeImageFileBuffer(uint8_t* buffer) {
    if (buffer == nullptr) {
        return;
    }
    if (R_IsReplayingImageSources()) {
        Mem_Free(buffer);
    } else if (nuLib::hostFileSystem != nullptr) {
        nuLib::hostFileSystem->FreeFile(buffer);
    }
}

bool R_ImageLoadSucceeded(uint8_t* const* pixels, const int64_t* contentStamp) {
    if (pixels != nullptr) {
        return *pixels != nullptr;
    }
    return contentStamp != nullptr && *contentStamp != -1;
}

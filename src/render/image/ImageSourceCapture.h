#pragma once

// The image source capture: a per-thread journal through which every image file read (and
// every precompressed-replacement lookup) passes. A load recorded on one thread can be
// replayed on another from the journal alone, without the file system; the replay notes when
// it needed something that was not recorded, so the owner knows the result cannot be trusted.

#include <cstdint>
#include <string>
#include <vector>

struct capturedImageFile_t {
    std::string fileName;      // exactly as asked for
    int64_t contentStamp = -1; // -1 when missing
    int32_t length = -1;       // -1 when missing or unreadable
    std::vector<uint8_t> bytes;
};

struct capturedDDSLookup_t {
    std::string imageName; // an absent name is stored as ""
    uint8_t directUploadWanted = 0;
    bool result = false;
    std::string replacementPath;
    int64_t contentStamp = -1;
    uint8_t directUpload = 0;
    uint8_t refusedForOutsideInput = 0;
};

struct imageSourceCapture_t {
    std::vector<capturedImageFile_t> files;
    std::vector<capturedDDSLookup_t> lookups;
    bool missed = false;
    int64_t recordedBytes = 0;
};

enum imageCaptureMode_t : int {
    IMAGE_CAPTURE_NONE = 0,
    IMAGE_CAPTURE_RECORD = 1,
    IMAGE_CAPTURE_REPLAY = 2,
};

// Makes a capture the calling thread's active one for the scope's lifetime; scopes nest.
class imageSourceCaptureScope_t {
public:
    imageSourceCaptureScope_t(imageSourceCapture_t* capture, int mode);
    ~imageSourceCaptureScope_t();
    imageSourceCaptureScope_t(const imageSourceCaptureScope_t&) = delete;
    imageSourceCaptureScope_t& operator=(const imageSourceCaptureScope_t&) = delete;

private:
    imageSourceCapture_t* savedCapture;
    int savedMode;
};

bool R_IsRecordingImageSources();
bool R_IsReplayingImageSources();
// The calling thread's active capture, or null.
imageSourceCapture_t* R_ActiveImageSourceCapture();

// Reads an image file through the thread's capture (or straight from the file system when
// there is none). Returns the length, or -1 when the file is missing; the buffer (when
// asked for) is released with R_FreeImageFileBuffer only. The stamp is -1 for a missing file,
// else the file's modification time (0 for files inside packs).
int32_t R_ReadImageFile(const char* fileName, uint8_t** buffer, int64_t* contentStamp);
void R_FreeImageFileBuffer(uint8_t* buffer);

// With a pixel-buffer pointer: whether the buffer is set; else whether a stamp was given and
// is not -1.
bool R_ImageLoadSucceeded(uint8_t* const* pixels, const int64_t* contentStamp);

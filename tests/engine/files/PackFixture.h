#pragma once
// Packs made at run time for the pack tests, the pack fuzz target and the mount benchmark:
// zip archives written with minizip's writer, and the offsets of their records so a test
// can damage exactly the byte it means to.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct packEntry_t {
    std::string name;
    std::string data;
    // Stored as it is rather than deflated.
    bool stored = false;
};

// Writes the archive; false when minizip refuses.
bool WritePackFile(const std::string& path, const std::vector<packEntry_t>& entries);

std::string ReadWholeFile(const std::string& path);
bool WriteWholeFile(const std::string& path, const std::string& bytes);

// Where the records of an archive's bytes lie; npos/empty when they cannot be found.
struct zipLayout_t {
    size_t endRecord = std::string::npos; // the end-of-central-directory record
    std::vector<size_t> centralEntries;   // each central-directory entry, in order
    std::vector<size_t> localHeaders;     // each entry's local header, as recorded
};
zipLayout_t ReadZipLayout(const std::string& bytes);

void PutLittle16(std::string& bytes, size_t offset, uint16_t value);
void PutLittle32(std::string& bytes, size_t offset, uint32_t value);

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path; }
    std::string operator/(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
};

#pragma once
// The byte streams minizip reads packs through. A mounted pack keeps its file open once;
// every minizip handle on it (the pack's own, and one per opened member) reads that file
// through a stream of its own position and read window. So opening a member costs no new
// open of the file, and the search for the archive's end records, which reads up to the
// last 64 KB of the file, is served from a copy taken when the pack was mounted. Reading
// the one open file also keeps every handle on the bytes the pack was indexed from, even
// when the file's name is later replaced or removed.

#include <cstdint>
#include <memory>

struct packFile_t;

// minizip's handle, kept opaque so its header stays out of ours.
typedef void* packArchive_t;

// Opens the file for reading. Null with errno set when it cannot be opened.
std::shared_ptr<packFile_t> PackFile_Open(const char* osPath);
// The file's length, -1 with errno set when it cannot be found.
int64_t PackFile_Length(const packFile_t& file);
// Copies the file's tail for the end-record search; call once the length is accepted.
void PackFile_CacheTail(packFile_t& file);

// A minizip handle reading the file: its end records parsed and its first entry current.
// Null when minizip does not accept the archive. windowSize is the read window of the
// handle's stream: large for the walk over the directory, small for a member.
packArchive_t PackFile_OpenArchive(const std::shared_ptr<packFile_t>& file, int windowSize);

#pragma once
// The file system as library code sees it. Its file operations arrive with the file
// system itself; until then the library only carries the host's pointer.

class nuFileSystem {
public:
    virtual ~nuFileSystem() = default;
};

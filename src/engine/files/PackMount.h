#pragma once
// Packs on the search path: an opened pk4 pack as the search path sees it, its members
// opened as pack-member files, and the mounter that lists, orders, filters and opens the
// packs of one game folder. The file-system service installs the mounter when it is made.

#include <memory>
#include <vector>

#include "engine/files/PackSeam.h"

class nuFile;
struct pk4Pack_t;
struct packMember_t;

// Opens a member of an opened pack as a pack-member file read through the pack's member
// reader; null, with the pack code's warning, when it cannot be opened.
nuFile* OpenPackMemberFile(const pk4Pack_t* pack, const packMember_t* member, const char* relativePath);

// The search-path face of an opened pack; it owns the pack and closes it when destroyed.
std::unique_ptr<fsSearchPack> MakeSearchPack(pk4Pack_t* pack);

// The packs (".pk4" files) of the game folder `folder` whose OS path is `folderOSPath`,
// opened in name order with the skip rules applied, and handed back in search order: the
// last in name order first, so "pak2.pk4" overrides "pak1.pk4". A pack that does not open
// is left out with the pack code's warning and the others still mount.
std::vector<std::unique_ptr<fsSearchPack>> MountFolderPacks(const char* root, const char* folder,
                                                            const char* folderOSPath);

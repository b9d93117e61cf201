// The hash index: bucket heads and per-index chains over an array owned elsewhere.

#include "corelib/HashIndex.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "corelib/Lib.h"

namespace {

// The one -1 every unallocated index reads. Constant: a stray write would fault at once
// rather than corrupt every empty index in the module.
const int emptyTable[1] = {-1};

} // namespace

int* nuHashIndex::EmptyTable() const {
    return const_cast<int*>(emptyTable);
}

void nuHashIndex::FreeTable(int*& table) {
    if (table != EmptyTable()) {
        delete[] table;
        table = EmptyTable();
    }
}

nuHashIndex::nuHashIndex() : hash(EmptyTable()), indexChain(EmptyTable()) {
    Init(DEFAULT_HASH_SIZE, DEFAULT_HASH_SIZE);
}

nuHashIndex::nuHashIndex(int initialHashSize, int initialIndexSize)
    : hash(EmptyTable()), indexChain(EmptyTable()) {
    Init(initialHashSize, initialIndexSize);
}

nuHashIndex::nuHashIndex(const nuHashIndex& other) : hash(EmptyTable()), indexChain(EmptyTable()) {
    Init(DEFAULT_HASH_SIZE, DEFAULT_HASH_SIZE);
    *this = other;
}

nuHashIndex::~nuHashIndex() {
    Free();
}

nuHashIndex& nuHashIndex::operator=(const nuHashIndex& other) {
    if (&other == this) {
        return *this;
    }
    granularity = other.granularity;
    hashMask = other.hashMask;
    lookupMask = other.lookupMask;
    if (other.lookupMask == 0) {
        hashSize = other.hashSize;
        indexSize = other.indexSize;
        Free();
        return *this;
    }
    if (other.hashSize != hashSize || hash == EmptyTable()) {
        FreeTable(hash);
        hashSize = other.hashSize;
        hash = new int[static_cast<size_t>(hashSize)];
    }
    if (other.indexSize != indexSize || indexChain == EmptyTable()) {
        FreeTable(indexChain);
        indexSize = other.indexSize;
        indexChain = new int[static_cast<size_t>(indexSize)];
    }
    std::memcpy(hash, other.hash, static_cast<size_t>(hashSize) * sizeof(int));
    std::memcpy(indexChain, other.indexChain, static_cast<size_t>(indexSize) * sizeof(int));
    return *this;
}

void nuHashIndex::Init(int initialHashSize, int initialIndexSize) {
    // Init may meet an index that holds tables already: free them rather than leak.
    FreeTable(hash);
    FreeTable(indexChain);
    hashSize = RoundHashSize(initialHashSize);
    indexSize = ClampIndexSize(initialIndexSize);
    granularity = DEFAULT_GRANULARITY;
    hashMask = hashSize - 1;
    lookupMask = 0;
}

void nuHashIndex::Clear(int newHashSize, int newIndexSize) {
    Free();
    hashSize = RoundHashSize(newHashSize);
    indexSize = ClampIndexSize(newIndexSize);
    hashMask = hashSize - 1;
}

void nuHashIndex::Free() {
    FreeTable(hash);
    FreeTable(indexChain);
    lookupMask = 0;
}

void nuHashIndex::Reset(int newHashSize, int newIndexSize) {
    FreeTable(hash);
    FreeTable(indexChain);
    hashSize = RoundHashSize(newHashSize);
    indexSize = newIndexSize <= 0 ? 1 : newIndexSize;
    hash = new int[static_cast<size_t>(hashSize)];
    std::memset(hash, 0xff, static_cast<size_t>(hashSize) * sizeof(int));
    indexChain = new int[static_cast<size_t>(indexSize)];
    std::memset(indexChain, 0xff, static_cast<size_t>(indexSize) * sizeof(int));
    hashMask = hashSize - 1;
    lookupMask = -1;
}

void nuHashIndex::ResizeIndex(int newSize) {
    if (newSize <= indexSize) {
        return;
    }
    if (granularity <= 0) {
        granularity = 1;
    }
    const int remainder = newSize % granularity;
    if (remainder != 0) {
        const int64_t rounded = static_cast<int64_t>(newSize) + granularity - remainder;
        if (rounded <= INT_MAX) {
            newSize = static_cast<int>(rounded);
        }
    }
    if (lookupMask == 0) {
        indexSize = newSize;
        return;
    }
    int* newChain = new int[static_cast<size_t>(newSize)];
    std::memcpy(newChain, indexChain, static_cast<size_t>(indexSize) * sizeof(int));
    std::memset(newChain + indexSize, 0xff, static_cast<size_t>(newSize - indexSize) * sizeof(int));
    FreeTable(indexChain);
    indexChain = newChain;
    indexSize = newSize;
}

void nuHashIndex::Add(int key, int index) {
    if (index < 0) {
        return;
    }
    // The chain needs index + 1 slots, which int32 cannot count for the largest index.
    if (index == INT_MAX) {
        nuLib::FatalError("nuHashIndex::Add: index %d out of range", index);
        return;
    }
    if (lookupMask == 0) {
        Reset(hashSize, index >= indexSize ? index + 1 : indexSize);
    } else if (index >= indexSize) {
        // Owners mostly add their indices in order, each the one just past the chain. Growing
        // then by half the chain (rounded to the granularity) keeps filling linear, where
        // granularity steps alone copy the whole chain again every few adds.
        const int64_t grown = static_cast<int64_t>(indexSize) + indexSize / 2;
        ResizeIndex(index == indexSize && grown > index && grown <= INT_MAX ? static_cast<int>(grown)
                                                                            : index + 1);
    }
    const int h = key & hashMask;
    indexChain[index] = hash[h];
    hash[h] = index;
}

void nuHashIndex::Remove(int key, int index) {
    if (lookupMask == 0 || index < 0 || index >= indexSize) {
        return;
    }
    const int h = key & hashMask;
    if (hash[h] == index) {
        hash[h] = indexChain[index];
    } else {
        for (int i = hash[h]; i >= 0 && i < indexSize; i = indexChain[i]) {
            if (indexChain[i] == index) {
                indexChain[i] = indexChain[index];
                break;
            }
        }
    }
    indexChain[index] = -1;
}

void nuHashIndex::RemoveAndRenumber(int key, int index) {
    if (index < 0 || index >= indexSize) {
        return;
    }
    Remove(key, index);
    if (lookupMask == 0) {
        return;
    }
    int highest = index;
    for (int i = 0; i < hashSize; i++) {
        if (hash[i] >= index) {
            if (hash[i] > highest) {
                highest = hash[i];
            }
            hash[i]--;
        }
    }
    for (int i = 0; i < indexSize; i++) {
        if (indexChain[i] >= index) {
            if (indexChain[i] > highest) {
                highest = indexChain[i];
            }
            indexChain[i]--;
        }
    }
    // Only a damaged chain holds values past its end; never shift beyond the table.
    if (highest >= indexSize) {
        highest = indexSize - 1;
    }
    for (int i = index; i < highest; i++) {
        indexChain[i] = indexChain[i + 1];
    }
    indexChain[highest] = -1;
}

int nuHashIndex::SpreadPercent() const {
    if (lookupMask == 0 || hashSize <= 0 || indexSize <= 0) {
        return 100;
    }
    // Chains are walked at most indexSize steps, so a damaged chain cannot hang the report.
    auto bucketLength = [this](int bucket) {
        int length = 0;
        for (int i = hash[bucket]; i >= 0 && i < indexSize && length < indexSize; i = indexChain[i]) {
            length++;
        }
        return length;
    };
    int64_t total = 0;
    for (int bucket = 0; bucket < hashSize; bucket++) {
        total += bucketLength(bucket);
    }
    if (total <= 1) {
        return 100;
    }
    const int64_t average = total / hashSize;
    int64_t error = 0;
    for (int bucket = 0; bucket < hashSize; bucket++) {
        const int64_t deviation = std::llabs(bucketLength(bucket) - average);
        if (deviation >= 2) {
            error += deviation - 1;
        }
    }
    const int64_t percent = 100 - error * 100 / total;
    return percent < 0 ? 0 : static_cast<int>(percent);
}

size_t nuHashIndex::Allocated() const {
    size_t bytes = 0;
    if (hash != EmptyTable()) {
        bytes += static_cast<size_t>(hashSize) * sizeof(int);
    }
    if (indexChain != EmptyTable()) {
        bytes += static_cast<size_t>(indexSize) * sizeof(int);
    }
    return bytes;
}

int nuHashIndex::RoundHashSize(int n) {
    if (n <= 0) {
        return DEFAULT_HASH_SIZE;
    }
    if (n > MAX_HASH_SIZE) {
        return MAX_HASH_SIZE;
    }
    return NextPowerOfTwo(n);
}

int nuHashIndex::NextPowerOfTwo(int n) {
    if (n <= 1) {
        return 1;
    }
    if (n > MAX_HASH_SIZE) {
        return MAX_HASH_SIZE;
    }
    int power = 1;
    while (power < n) {
        power <<= 1;
    }
    return power;
}

#pragma once
// nuHashIndex: maps integer hash keys to indices of an array its owner keeps elsewhere.
// It stores no keys and no elements, only the first index of every bucket and, per index,
// the next index of the same bucket. The owner computes keys, adds and removes indices as
// its array changes and walks a bucket comparing its own elements:
//
//   for (int i = hash.First(key); i != -1; i = hash.Next(i)) { ... element i ... }
//
// Nothing is allocated until the first Add. Until then both tables point at one shared
// -1 and the lookup mask is 0, so every lookup answers -1 on the same code path.

#include <cstddef>

class nuHashIndex {
public:
    static constexpr int DEFAULT_HASH_SIZE = 1024;
    static constexpr int DEFAULT_GRANULARITY = 1024;
    static constexpr int MAX_HASH_SIZE = 1 << 30;

    nuHashIndex();
    nuHashIndex(int initialHashSize, int initialIndexSize);
    nuHashIndex(const nuHashIndex& other);
    ~nuHashIndex();

    nuHashIndex& operator=(const nuHashIndex& other);

    // Sets up an unallocated index (freeing any tables it holds); the granularity
    // returns to its default.
    void Init(int initialHashSize, int initialIndexSize);
    // Frees the tables and takes new sizes; the granularity stays.
    void Clear(int newHashSize, int newIndexSize);
    // Frees the tables; sizes and granularity stay.
    void Free();
    // Allocates both tables at once, every entry -1.
    void Reset(int newHashSize, int newIndexSize);
    // Grows the chain to at least newSize slots, in granularity steps; never shrinks.
    void ResizeIndex(int newSize);

    void Add(int key, int index);
    void Remove(int key, int index);
    // Remove, then every stored index above `index` drops by one, for owners that close
    // the gap in their array.
    void RemoveAndRenumber(int key, int index);

    int First(int key) const { return hash[key & hashMask & lookupMask]; }
    int Next(int index) const { return indexChain[index & lookupMask]; }

    int GetHashSize() const { return hashSize; }
    int GetIndexSize() const { return indexSize; }
    int GetGranularity() const { return granularity; }
    void SetGranularity(int newGranularity) { granularity = newGranularity; }
    bool IsAllocated() const { return lookupMask != 0; }

    // Distribution quality, 100 for an even spread.
    int SpreadPercent() const;
    // Bytes held by the tables, and by the tables and the object together.
    size_t Allocated() const;
    size_t Size() const { return sizeof(*this) + Allocated(); }

    static int RoundHashSize(int n);
    static int ClampIndexSize(int n) { return n < 0 ? 0 : n; }
    static int NextPowerOfTwo(int n);
    static bool IsPowerOfTwo(int n) { return n >= 1 && (n & (n - 1)) == 0; }

private:
    int* EmptyTable() const;
    void FreeTable(int*& table);

    int hashSize;
    int* hash;
    int indexSize;
    int* indexChain;
    int granularity;
    int hashMask;
    int lookupMask;
};

#pragma once
// nuList: the engine's growable array. Elements live in one block that grows in whole
// granularity steps (16 unless the owner sets another), by half its size once that is the
// larger step, and nothing is allocated until the first element arrives. The block comes
// from new[]: element types with constructors (nuStr) have every slot constructed, plain
// values and pointers are raw slots. A list of pointers does not own what they point at
// unless its owner calls DeleteContents.
//
// Indexing is unchecked; the operations are small and meant to be inlined.

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "corelib/Lib.h"
#include "corelib/Str.h"

template <typename type>
class nuList {
public:
    // The comparison Sort hands to the C library's quicksort.
    typedef int cmp_t(const type*, const type*);

    static constexpr int DEFAULT_GRANULARITY = 16;

    constexpr explicit nuList(int newGranularity = DEFAULT_GRANULARITY)
        : num(0), size(0), granularity(newGranularity), list(nullptr) {}
    nuList(const nuList& other) : num(0), size(0), granularity(DEFAULT_GRANULARITY), list(nullptr) {
        CopyFrom(other);
    }
    ~nuList() { Clear(); }

    nuList& operator=(const nuList& other) {
        if (&other != this) {
            Clear();
            CopyFrom(other);
        }
        return *this;
    }

    // Accessors.
    int Num() const { return num; }
    int NumAllocated() const { return size; }
    int GetGranularity() const { return granularity; }
    void SetGranularity(int newGranularity) { granularity = newGranularity; }
    const type& operator[](int index) const { return list[index]; }
    type& operator[](int index) { return list[index]; }
    type* Ptr() { return list; }
    const type* Ptr() const { return list; }
    type* begin() { return list; }
    type* end() { return list + num; }
    const type* begin() const { return list; }
    const type* end() const { return list + num; }

    // Bytes held by the block, and by the block and the list object together.
    size_t Allocated() const { return static_cast<size_t>(size) * sizeof(type); }
    size_t Size() const { return sizeof(*this) + Allocated(); }

    // Frees the block and its slots; the granularity stays.
    void Clear() {
        delete[] list;
        list = nullptr;
        num = 0;
        size = 0;
    }

    // Sets the number of slots: 0 or less frees the block, the current size changes
    // nothing, anything else moves the elements that fit into a block of exactly that size.
    void Resize(int newSize) {
        if (newSize <= 0) {
            Clear();
            return;
        }
        if (newSize == size) {
            return;
        }
        type* old = list;
        size = newSize;
        if (num > newSize) {
            num = newSize;
        }
        list = new type[static_cast<size_t>(newSize)];
        for (int i = 0; i < num; i++) {
            list[i] = old[i];
        }
        delete[] old;
    }

    void Resize(int newSize, int newGranularity) {
        granularity = newGranularity;
        Resize(newSize);
    }

    // Sets the element count, reallocating to exactly that count when asked to or when the
    // block is too small. New elements are not initialised beyond their construction.
    void SetNum(int newNum, bool resize = true) {
        if (newNum < 0) {
            newNum = 0;
        }
        if (resize || newNum > size) {
            Resize(newNum);
        }
        num = newNum;
    }
    void SetCount(int newCount, bool resize = true) { SetNum(newCount, resize); }

    // Adds a copy at the end; returns its index.
    int Append(const type& element) {
        if (num == size) {
            // The element may live in this list; keep a copy across the reallocation.
            const type copy(element);
            if (!Grow()) {
                return -1;
            }
            list[num] = copy;
        } else {
            list[num] = element;
        }
        num++;
        return num - 1;
    }

    // Adds copies of every element of `other` (which may be this list); returns the new count.
    int Append(const nuList& other) {
        const int count = other.num;
        if (count == 0) {
            return num;
        }
        FixGranularity();
        const int64_t needed = static_cast<int64_t>(num) + count;
        if (needed > INT_MAX) {
            nuLib::FatalError("nuList::Append: cannot hold more than %d elements", INT_MAX);
            return num;
        }
        if (needed > size) {
            int64_t newSize = needed + granularity - 1;
            newSize -= newSize % granularity;
            // Appending short lists one after another grows the block as single appends do.
            const int64_t grown = list == nullptr ? 0 : GrownSize();
            if (grown > newSize) {
                newSize = grown;
            }
            Resize(static_cast<int>(newSize > INT_MAX ? needed : newSize));
        }
        for (int i = 0; i < count; i++) {
            list[num + i] = other.list[i];
        }
        num += count;
        return num;
    }

    // Stores a copy at `index`, clamped into 0..num, moving the later elements up by one;
    // returns the index used.
    int Insert(const type& element, int index = 0) {
        // The element may live in this list, where the move or a reallocation would change it.
        const type copy(element);
        if (num == size && !Grow()) {
            return -1;
        }
        if (index < 0) {
            index = 0;
        } else if (index > num) {
            index = num;
        }
        for (int i = num; i > index; i--) {
            list[i] = list[i - 1];
        }
        list[index] = copy;
        num++;
        return index;
    }

    int FindIndex(const type& element) const {
        for (int i = 0; i < num; i++) {
            if (list[i] == element) {
                return i;
            }
        }
        return -1;
    }

    // Removes the element at `index`, keeping the order of the others.
    bool RemoveIndex(int index) {
        if (index < 0 || index >= num) {
            return false;
        }
        num--;
        for (int i = index; i < num; i++) {
            list[i] = list[i + 1];
        }
        return true;
    }

    bool Remove(const type& element) { return RemoveIndex(FindIndex(element)); }

    // Exchanges the contents of two lists; nothing is copied or freed.
    void Swap(nuList& other) {
        const int tempNum = num;
        const int tempSize = size;
        const int tempGranularity = granularity;
        type* const tempList = list;
        num = other.num;
        size = other.size;
        granularity = other.granularity;
        list = other.list;
        other.num = tempNum;
        other.size = tempSize;
        other.granularity = tempGranularity;
        other.list = tempList;
    }

    // For lists of pointers: deletes every pointed object and nulls the slots; with `clear`
    // the block is freed too, otherwise the count and the block stay.
    void DeleteContents(bool clear) requires std::is_pointer_v<type> {
        for (int i = 0; i < num; i++) {
            delete list[i];
            list[i] = nullptr;
        }
        if (clear) {
            Clear();
        } else {
            for (int i = 0; i < size; i++) {
                list[i] = nullptr;
            }
        }
    }

    // Sorts with the C library's quicksort. Elements that keep pointers into themselves
    // (nuStr's inline buffer) must not be moved byte-wise, so those are sorted through an
    // array of pointers and copied back in order.
    void Sort(cmp_t* compare) {
        if (list == nullptr || num < 2) {
            return;
        }
        SortCompare saved(compare);
        if constexpr (std::is_trivially_copyable_v<type>) {
            std::qsort(list, static_cast<size_t>(num), sizeof(type), CompareElements);
        } else {
            const type** order = new const type*[static_cast<size_t>(num)];
            for (int i = 0; i < num; i++) {
                order[i] = &list[i];
            }
            std::qsort(order, static_cast<size_t>(num), sizeof(const type*), CompareThroughPointers);
            type* sorted = new type[static_cast<size_t>(size)];
            for (int i = 0; i < num; i++) {
                sorted[i] = *order[i];
            }
            delete[] order;
            delete[] list;
            list = sorted;
        }
    }

private:
    // The comparison of the sort in progress on this thread; qsort passes no context.
    static inline thread_local cmp_t* activeCompare = nullptr;

    class SortCompare {
    public:
        explicit SortCompare(cmp_t* compare) : previous(activeCompare) { activeCompare = compare; }
        ~SortCompare() { activeCompare = previous; }

    private:
        cmp_t* previous;
    };

    static int CompareElements(const void* a, const void* b) {
        return activeCompare(static_cast<const type*>(a), static_cast<const type*>(b));
    }

    static int CompareThroughPointers(const void* a, const void* b) {
        return activeCompare(*static_cast<const type* const*>(a), *static_cast<const type* const*>(b));
    }

    // A granularity of 0 or less would never grow the block: take the default instead.
    void FixGranularity() {
        if (granularity <= 0) {
            granularity = DEFAULT_GRANULARITY;
        }
    }

    // The block size after one growth step: by the granularity while the block is small,
    // by half the block once that is more, rounded down to a multiple of the granularity.
    // Steps of a fixed size would copy the whole list again every few appends and make
    // filling a long list cost the square of its length; half-block steps keep it linear
    // and still give 16, 32, 48 for the default granularity. May pass INT_MAX.
    int64_t GrownSize() const {
        const int64_t half = size / 2;
        int64_t newSize = static_cast<int64_t>(size) + (half > granularity ? half : granularity);
        return newSize - newSize % granularity;
    }

    // Room for one more element: the first block holds `granularity` slots, later blocks
    // grow by GrownSize. Counts stay within int32.
    bool Grow() {
        FixGranularity();
        if (list == nullptr) {
            Resize(granularity);
            return true;
        }
        int64_t newSize = GrownSize();
        if (newSize > INT_MAX) {
            if (size == INT_MAX) {
                nuLib::FatalError("nuList::Append: cannot hold more than %d elements", INT_MAX);
                return false;
            }
            newSize = INT_MAX;
        }
        Resize(static_cast<int>(newSize));
        return true;
    }

    void CopyFrom(const nuList& other) {
        num = other.num;
        size = other.size;
        granularity = other.granularity;
        list = nullptr;
        if (size > 0) {
            list = new type[static_cast<size_t>(size)];
            for (int i = 0; i < num; i++) {
                list[i] = other.list[i];
            }
        }
    }

    int num;
    int size;
    int granularity;
    type* list;
};

typedef nuList<nuStr> nuStrList;

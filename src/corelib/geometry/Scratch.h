#pragma once
// Working storage of one geometry call: per-point tables and transformed points that live
// only while the call runs. Ordinary polygons fit in the inline part on the stack; a
// heap winding may hold any number of points, so a larger count takes a heap block rather
// than risking the stack.

#include <cstddef>

template <typename type, int INLINE_COUNT>
class nuScratchArray {
public:
    explicit nuScratchArray(int count)
        : data(count > INLINE_COUNT ? new type[static_cast<size_t>(count)] : inlineData) {}
    ~nuScratchArray() {
        if (data != inlineData) {
            delete[] data;
        }
    }
    nuScratchArray(const nuScratchArray&) = delete;
    nuScratchArray& operator=(const nuScratchArray&) = delete;

    type& operator[](int index) { return data[index]; }
    const type& operator[](int index) const { return data[index]; }
    type* Ptr() { return data; }
    const type* Ptr() const { return data; }

private:
    type inlineData[INLINE_COUNT];
    type* data;
};

// The growable list: growth in granularity steps, resizing, insertion and removal, the
// copy rules, pointer contents, sorting, and lists of strings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestHost.h"
#include "corelib/List.h"
#include "corelib/Str.h"

namespace {

template <typename type>
std::vector<type> Contents(const nuList<type>& list) {
    return std::vector<type>(list.begin(), list.end());
}

std::vector<std::string> Texts(const nuStrList& list) {
    std::vector<std::string> texts;
    for (const nuStr& s : list) {
        EXPECT_EQ(s.Length(), static_cast<int>(std::string(s.c_str()).size())) << s.c_str();
        texts.emplace_back(s.c_str());
    }
    return texts;
}

nuStrList MakeStrList(std::initializer_list<const char*> texts) {
    nuStrList list;
    for (const char* text : texts) {
        list.Append(nuStr(text));
    }
    return list;
}

// Counts live objects, for the pointer-list contents.
struct Tracked {
    static int live;
    Tracked() { live++; }
    ~Tracked() { live--; }
};
int Tracked::live = 0;

struct Record {
    int id;
    float weight;
    bool operator==(const Record& other) const { return id == other.id && weight == other.weight; }
};

int CompareInts(const int* a, const int* b) {
    return *a - *b;
}

int CompareStrs(const nuStr* a, const nuStr* b) {
    return nuStr::Cmp(a->c_str(), b->c_str());
}

} // namespace

TEST(ListTest, NewListAllocatesNothing) {
    nuList<int> list;
    EXPECT_EQ(list.Num(), 0);
    EXPECT_EQ(list.NumAllocated(), 0);
    EXPECT_EQ(list.GetGranularity(), 16);
    EXPECT_EQ(list.Ptr(), nullptr);
    EXPECT_EQ(list.Allocated(), 0u);
    EXPECT_EQ(list.Size(), sizeof(list));
}

TEST(ListTest, GrowsInGranularitySteps) {
    const struct {
        int granularity;
        int appends;
        int expectedSize;
    } cases[] = {
        {16, 1, 16}, {16, 16, 16}, {16, 17, 32}, {16, 33, 48}, {5, 1, 5},   {5, 6, 10},
        {5, 11, 15}, {1, 3, 3},    {0, 1, 16},   {0, 17, 32},  {-4, 1, 16}, {-4, 17, 32},
    };
    for (const auto& c : cases) {
        nuList<int> list(c.granularity);
        for (int i = 0; i < c.appends; i++) {
            ASSERT_EQ(list.Append(i * 10), i) << "Append returns the new element's index";
        }
        EXPECT_EQ(list.Num(), c.appends);
        EXPECT_EQ(list.NumAllocated(), c.expectedSize)
            << "granularity " << c.granularity << ", " << c.appends << " appends";
        EXPECT_EQ(list.Allocated(), static_cast<size_t>(c.expectedSize) * sizeof(int));
        for (int i = 0; i < c.appends; i++) {
            ASSERT_EQ(list[i], i * 10);
        }
    }
}

// Past a few granularity steps the block grows by half its size, so a long list is filled
// in a few dozen reallocations rather than one every `granularity` appends (which made
// reading a million brush sides take the square of that). The first steps stay as above.
TEST(ListTest, LongListsGrowGeometrically) {
    const struct {
        int granularity;
        bool insert;
    } cases[] = {{16, false}, {4, false}, {1, false}, {1024, false}, {16, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "granularity " << c.granularity << (c.insert ? ", inserting" : ""));
        const int count = c.insert ? 20000 : 1000000;
        nuList<int> list(c.granularity);
        std::vector<int> sizes;
        for (int i = 0; i < count; i++) {
            if (c.insert) {
                list.Insert(i, list.Num());
            } else {
                list.Append(i);
            }
            if (sizes.empty() || sizes.back() != list.NumAllocated()) {
                sizes.push_back(list.NumAllocated());
            }
        }
        EXPECT_LT(sizes.size(), 45u) << "reallocations";
        for (const int size : sizes) {
            EXPECT_EQ(size % c.granularity, 0) << size;
        }
        EXPECT_LE(list.NumAllocated(), count + count / 2 + c.granularity)
            << "at most half the block is spare";
        EXPECT_EQ(list[count - 1], count - 1);
        EXPECT_EQ(list[count / 2], count / 2);
    }

    // Appending short lists one after another grows the same way.
    nuList<int> list;
    nuList<int> piece;
    piece.Append(1);
    piece.Append(2);
    piece.Append(3);
    int reallocations = 0;
    for (int i = 0; i < 100000; i++) {
        const int before = list.NumAllocated();
        list.Append(piece);
        reallocations += list.NumAllocated() != before;
    }
    EXPECT_LT(reallocations, 45);
    EXPECT_EQ(list.Num(), 300000);
}

TEST(ListTest, GrowthAfterResizeRoundsToTheGranularity) {
    nuList<int> list(16);
    list.Resize(20);
    for (int i = 0; i < 21; i++) {
        list.Append(i);
    }
    EXPECT_EQ(list.NumAllocated(), 32) << "20 + 16 rounded down to a multiple of 16";
}

TEST(ListTest, Resize) {
    nuList<int> list;
    for (int i = 0; i < 10; i++) {
        list.Append(i);
    }
    const int* block = list.Ptr();
    list.Resize(16);
    EXPECT_EQ(list.Ptr(), block) << "resizing to the current size changes nothing";

    list.Resize(4);
    EXPECT_EQ(list.Num(), 4);
    EXPECT_EQ(list.NumAllocated(), 4);
    EXPECT_EQ(Contents(list), (std::vector<int>{0, 1, 2, 3}));

    list.Resize(40, 8);
    EXPECT_EQ(list.NumAllocated(), 40);
    EXPECT_EQ(list.GetGranularity(), 8);
    EXPECT_EQ(Contents(list), (std::vector<int>{0, 1, 2, 3}));

    list.Resize(0);
    EXPECT_EQ(list.Num(), 0);
    EXPECT_EQ(list.NumAllocated(), 0);
    EXPECT_EQ(list.Ptr(), nullptr);
    EXPECT_EQ(list.GetGranularity(), 8) << "the granularity survives freeing";
}

TEST(ListTest, SetNum) {
    nuList<int> list;
    for (int i = 0; i < 5; i++) {
        list.Append(i);
    }
    list.SetNum(3, false);
    EXPECT_EQ(list.Num(), 3);
    EXPECT_EQ(list.NumAllocated(), 16) << "no reallocation unless asked";

    list.SetNum(2);
    EXPECT_EQ(list.Num(), 2);
    EXPECT_EQ(list.NumAllocated(), 2);

    list.SetNum(7, false);
    EXPECT_EQ(list.Num(), 7);
    EXPECT_EQ(list.NumAllocated(), 7) << "a count beyond the block reallocates anyway";
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(list[1], 1);

    list.SetCount(-3, false);
    EXPECT_EQ(list.Num(), 0) << "a negative count is taken as 0";
    list.SetCount(0);
    EXPECT_EQ(list.Ptr(), nullptr);
}

TEST(ListTest, Insert) {
    const struct {
        int index;
        int expectedIndex;
        std::vector<int> expected;
    } cases[] = {
        {0, 0, {9, 1, 2}}, {1, 1, {1, 9, 2}}, {2, 2, {1, 2, 9}}, {10, 2, {1, 2, 9}}, {-4, 0, {9, 1, 2}},
    };
    for (const auto& c : cases) {
        nuList<int> list;
        list.Append(1);
        list.Append(2);
        EXPECT_EQ(list.Insert(9, c.index), c.expectedIndex) << c.index;
        EXPECT_EQ(Contents(list), c.expected) << c.index;
    }

    nuList<int> empty(4);
    EXPECT_EQ(empty.Insert(5, 3), 0);
    EXPECT_EQ(empty.NumAllocated(), 4);
}

TEST(ListTest, AppendAndInsertOwnElementWhileGrowing) {
    nuStrList list(2);
    list.Append(nuStr("first, long enough for the heap"));
    list.Append(nuStr("second"));
    list.Append(list[0]);
    list.Insert(list[2], 0);
    list.Insert(list[3], 2);
    EXPECT_EQ(Texts(list),
              (std::vector<std::string>{"first, long enough for the heap", "first, long enough for the heap",
                                        "first, long enough for the heap", "second",
                                        "first, long enough for the heap"}));
    nuList<int> ints(1);
    ints.Append(1);
    ints.Append(2);
    ints.Insert(ints[1], 0);
    EXPECT_EQ(Contents(ints), (std::vector<int>{2, 1, 2}));
}

TEST(ListTest, AppendList) {
    nuList<int> a(8);
    for (int i = 0; i < 5; i++) {
        a.Append(i);
    }
    nuList<int> b;
    for (int i = 5; i < 12; i++) {
        b.Append(i);
    }
    EXPECT_EQ(a.Append(b), 12);
    EXPECT_EQ(a.NumAllocated(), 16) << "12 rounded up to a multiple of 8";
    EXPECT_EQ(Contents(a), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

    EXPECT_EQ(a.Append(nuList<int>()), 12);
    EXPECT_EQ(a.Append(a), 24) << "a list may append itself";
    EXPECT_EQ(a.NumAllocated(), 24);
    EXPECT_EQ(a[12], 0);
    EXPECT_EQ(a[23], 11);

    nuList<int> empty;
    EXPECT_EQ(empty.Append(b), 7);
    EXPECT_EQ(empty.NumAllocated(), 16);
}

TEST(ListTest, FindAndRemove) {
    nuStrList list = MakeStrList({"a", "b", "c", "b"});
    EXPECT_EQ(list.FindIndex(nuStr("b")), 1);
    EXPECT_EQ(list.FindIndex(nuStr("z")), -1);

    EXPECT_TRUE(list.RemoveIndex(0));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"b", "c", "b"}));
    EXPECT_FALSE(list.RemoveIndex(3));
    EXPECT_FALSE(list.RemoveIndex(-1));
    EXPECT_TRUE(list.Remove(nuStr("b")));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"c", "b"}));
    EXPECT_FALSE(list.Remove(nuStr("z")));
    EXPECT_EQ(list.Num(), 2);

    nuList<Record> records;
    records.Append({1, 0.5f});
    records.Append({1, 2.0f});
    EXPECT_EQ(records.FindIndex({1, 2.0f}), 1) << "records match on every field";
    EXPECT_EQ(records.FindIndex({2, 0.5f}), -1);
}

TEST(ListTest, CopiesAreDeepAndKeepTheShape) {
    nuStrList source(5);
    source.Append(nuStr("a text that lives on the heap"));
    source.Append(nuStr("short"));
    source.Resize(12);

    nuStrList copy(source);
    EXPECT_EQ(copy.Num(), 2);
    EXPECT_EQ(copy.NumAllocated(), 12);
    EXPECT_EQ(copy.GetGranularity(), 5);
    EXPECT_NE(copy.Ptr(), source.Ptr());
    copy[0] = "changed";
    EXPECT_STREQ(source[0].c_str(), "a text that lives on the heap");

    nuStrList assigned = MakeStrList({"x", "y", "z"});
    assigned = source;
    EXPECT_EQ(Texts(assigned), Texts(source));
    EXPECT_EQ(assigned.NumAllocated(), 12);

    assigned = assigned;
    EXPECT_EQ(Texts(assigned), Texts(source)) << "assigning a list to itself keeps it";

    const nuStrList empty;
    assigned = empty;
    EXPECT_EQ(assigned.Num(), 0);
    EXPECT_EQ(assigned.Ptr(), nullptr) << "copying an empty list allocates nothing";
}

TEST(ListTest, ResizeKeepsStrings) {
    nuStrList list;
    list.Append(nuStr("inline"));
    list.Append(nuStr(std::string(100, 'h').c_str()));
    list.Resize(40);
    list.Resize(2);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"inline", std::string(100, 'h')}));
}

TEST(ListTest, Swap) {
    nuList<int> a(4);
    a.Append(1);
    nuList<int> b(7);
    b.Append(2);
    b.Append(3);
    const int* aBlock = a.Ptr();
    a.Swap(b);
    EXPECT_EQ(Contents(a), (std::vector<int>{2, 3}));
    EXPECT_EQ(a.GetGranularity(), 7);
    EXPECT_EQ(b.Ptr(), aBlock);
    EXPECT_EQ(b.GetGranularity(), 4);
    EXPECT_EQ(b.NumAllocated(), 4);
}

TEST(ListTest, DeleteContents) {
    Tracked::live = 0;
    nuList<Tracked*> list;
    for (int i = 0; i < 3; i++) {
        list.Append(new Tracked);
    }
    ASSERT_EQ(Tracked::live, 3);
    list.DeleteContents(false);
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_EQ(list.Num(), 3) << "without clear the count stays";
    EXPECT_EQ(list.NumAllocated(), 16);
    for (int i = 0; i < list.NumAllocated(); i++) {
        EXPECT_EQ(list.Ptr()[i], nullptr);
    }

    list.SetNum(0, false);
    list.Append(new Tracked);
    list.DeleteContents(true);
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_EQ(list.Num(), 0);
    EXPECT_EQ(list.Ptr(), nullptr);
}

TEST(ListTest, Clear) {
    nuList<int> list(3);
    list.Append(1);
    list.Clear();
    EXPECT_EQ(list.Num(), 0);
    EXPECT_EQ(list.NumAllocated(), 0);
    EXPECT_EQ(list.GetGranularity(), 3);
    list.Append(2);
    EXPECT_EQ(list.NumAllocated(), 3);
}

TEST(ListTest, Sort) {
    nuList<int> ints;
    for (int value : {5, -2, 9, 0, 5, 3}) {
        ints.Append(value);
    }
    ints.Sort(CompareInts);
    EXPECT_EQ(Contents(ints), (std::vector<int>{-2, 0, 3, 5, 5, 9}));

    nuList<int> unallocated;
    unallocated.Sort(CompareInts);
    EXPECT_EQ(unallocated.Ptr(), nullptr);

    // Strings keep their text in a buffer inside the object; sorting must not leave them
    // pointing into another element.
    nuStrList strs =
        MakeStrList({"delta", "alpha", "a heap text that sorts first of all", "charlie", "bravo"});
    strs.Sort(CompareStrs);
    EXPECT_EQ(Texts(strs), (std::vector<std::string>{"a heap text that sorts first of all", "alpha", "bravo",
                                                     "charlie", "delta"}));
    strs[1] = "changed";
    EXPECT_STREQ(strs[2].c_str(), "bravo");
    EXPECT_EQ(strs.NumAllocated(), 16);
}

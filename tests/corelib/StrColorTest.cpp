// Colour escapes: the palette, parsing, removing and measuring escapes, the last colour of
// a text, and the icon-code registry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "corelib/Str.h"
#include "corelib/math/Vector.h"

namespace {

void ExpectColor(const nuVec4& actual, float r, float g, float b, const std::string& what) {
    EXPECT_FLOAT_EQ(actual.x, r) << what;
    EXPECT_FLOAT_EQ(actual.y, g) << what;
    EXPECT_FLOAT_EQ(actual.z, b) << what;
    EXPECT_FLOAT_EQ(actual.w, 1.0f) << what;
}

std::string InPlace(char* (*edit)(char*), const char* text) {
    char buffer[128];
    std::strcpy(buffer, text);
    return edit(buffer);
}

} // namespace

TEST(StrColorTest, Palette) {
    const struct {
        int index;
        float r, g, b;
    } cases[] = {
        {0, 0, 0, 0},           {1, 1, 0, 0},         {2, 0, 1, 0},          {3, 1, 1, 0},
        {4, 0.2f, 0.6f, 1},     {5, 0, 1, 1},         {6, 1, 0, 1},          {7, 1, 1, 1},
        {8, 0.5f, 0.5f, 0.5f},  {9, 0, 0, 0},         {10, 0.64f, 0.98f, 1}, {11, 1, 0, 0},
        {12, 1, 0.26795f, 0},   {16, 0.73205f, 1, 0}, {19, 0, 1, 0},         {22, 0, 1, 0.73205f},
        {26, 0, 0.26795f, 1},   {29, 0.5f, 0, 1},     {34, 1, 0, 0.26795f},  {35, 1, 1, 1},
        {36, 0.5f, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        ExpectColor(nuStr::ColorForIndex(c.index), c.r, c.g, c.b, "entry " + std::to_string(c.index));
    }
    EXPECT_EQ(nuStr::ColorForIndex(12).y, 0.267949998f);
    EXPECT_EQ(nuStr::ColorForIndex(14).y, 0.732050002f);

    // Entries 11-34 go round the hue circle: every colour has one component at 1 and one at 0.
    for (int i = 11; i <= 34; i++) {
        const nuVec4& c = nuStr::ColorForIndex(i);
        const float high = std::max({c.x, c.y, c.z});
        const float low = std::min({c.x, c.y, c.z});
        EXPECT_EQ(high, 1.0f) << i;
        EXPECT_EQ(low, 0.0f) << i;
    }
}

TEST(StrColorTest, ColorForIndexByEscapeByte) {
    const struct {
        int index;
        int entry;
    } cases[] = {
        {'0', 0}, {'7', 7}, {'9', 9}, {':', 10}, {'a', 11}, {'A', 11}, {'z', 36}, {'Z', 36}, {'m', 23},
        {37, 7},  {-1, 7},  {47, 7},  {';', 7},  {'@', 7},  {'[', 7},  {'`', 7},  {'{', 7},  {300, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(&nuStr::ColorForIndex(c.index), &nuStr::ColorForIndex(c.entry)) << c.index;
    }
}

TEST(StrColorTest, ParseColorEscape) {
    const struct {
        const char* text;
        int length;
        bool reset;
        bool colored;
        float r, g, b;
    } cases[] = {
        {"^0", 2, true, false, 0, 0, 0},
        {"^r", 2, true, false, 0, 0, 0},
        {"^R", 2, true, false, 0, 0, 0},
        {"^1x", 2, false, true, 1, 0, 0},
        {"^4", 2, false, true, 0.2f, 0.6f, 1},
        {"^:", 2, false, true, 0.64f, 0.98f, 1},
        {"^c909", 5, false, true, 1, 0, 1},
        {"^C345", 5, false, true, 3 / 9.0f, 4 / 9.0f, 5 / 9.0f},
        {"^c9:/", 5, false, true, 1, 10 / 9.0f, -1 / 9.0f}, // the bytes are not checked to be digits
        {"^c90", 0, false, false, 0, 0, 0},
        {"^+", 0, false, false, 0, 0, 0},
        {"^-", 0, false, false, 0, 0, 0},
        {"^iABC", 0, false, false, 0, 0, 0},
        {"^nX", 0, false, false, 0, 0, 0},
        {"^^1", 0, false, false, 0, 0, 0},
        {"x^1", 0, false, false, 0, 0, 0},
        {"^", 0, false, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const nuVec4 untouched(-5, -5, -5, -5);
        nuVec4 color = untouched;
        bool reset = !c.reset;
        EXPECT_EQ(nuStr::ParseColorEscape(c.text, &color, &reset), c.length) << c.text;
        EXPECT_EQ(reset, c.reset) << c.text;
        if (c.colored) {
            EXPECT_NEAR(color.x, c.r, 1e-6f) << c.text;
            EXPECT_NEAR(color.y, c.g, 1e-6f) << c.text;
            EXPECT_NEAR(color.z, c.b, 1e-6f) << c.text;
            EXPECT_EQ(color.w, 1.0f) << c.text;
        } else {
            EXPECT_EQ(color.x, untouched.x) << "colour left alone for " << c.text;
        }
        EXPECT_EQ(nuStr::ParseColorEscape(c.text), c.length) << "no outputs asked for: " << c.text;
    }
    bool reset = true;
    EXPECT_EQ(nuStr::ParseColorEscape(nullptr, nullptr, &reset), 0);
    EXPECT_FALSE(reset);
}

TEST(StrColorTest, RemoveColors) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"^1Hi^r!", "Hi!"},
        {"^+x^iABCy", "^+x^iABCy"},
        {"^c123rgb^0 plain", "rgb plain"},
        {"^^1", "^"}, // the '^1' after a lone '^' is an escape
        {"a^nXb^-", "a^nXb^-"},
        {"end^", "end^"},
        {"^c12", "^c12"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InPlace(nuStr::RemoveColors, c.text), c.expected) << c.text;
    }
    EXPECT_EQ(nuStr::RemoveColors(nullptr), nullptr);
}

TEST(StrColorTest, LengthWithoutColors) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"^1ab^c123c", 3}, {"^^1", 1}, {"plain", 5}, {"^iABCx^nYz", 2}, {"^r^+^-", 0},
        {"^c12", 4},       {"^n", 2},  {"^", 1},     {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nuStr::LengthWithoutColors(c.text), c.expected) << c.text;
    }
    EXPECT_EQ(nuStr::LengthWithoutColors(nullptr), 0);
}

TEST(StrColorTest, LastColorEscape) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"a^1b^2c", "^2"},   {"a^1b^r", ""},     {"a^c123b^iXYZ", "^c123"},
        {"^+bold^nX", "^+"}, {"^3a^Rb^-", "^-"}, {"no colour", ""},
        {"a^1^", "^1"}, // a caret in the last position is no escape
        {"^1^c12", "^1"},    {"^^5", "^5"},      {"", ""},
    };
    for (const auto& c : cases) {
        const nuStr last = nuStr(c.text).LastColorEscape();
        EXPECT_STREQ(last.c_str(), c.expected) << c.text;
        EXPECT_EQ(last.Length(), static_cast<int>(std::strlen(c.expected)));
    }
}

class StrIconCodeTest : public ::testing::Test {
protected:
    void SetUp() override { nuStr::ClearIconCodes(); }
    void TearDown() override { nuStr::ClearIconCodes(); }
};

TEST_F(StrIconCodeTest, RegisterAndQuery) {
    nuStr::RegisterIconCode("abcdef");
    nuStr::RegisterIconCode("abcxyz");
    nuStr::RegisterIconCode("ab");
    nuStr::RegisterIconCode(nullptr);
    EXPECT_TRUE(nuStr::IsIconCode("abc"));
    EXPECT_TRUE(nuStr::IsIconCode("abcQQQ"));
    EXPECT_FALSE(nuStr::IsIconCode("abz"));
    EXPECT_FALSE(nuStr::IsIconCode("ab"));
    EXPECT_FALSE(nuStr::IsIconCode(""));
    EXPECT_FALSE(nuStr::IsIconCode(nullptr));
    EXPECT_FALSE(nuStr::IsIconCode("ABC")) << "codes are compared byte for byte";

    nuStr::ClearIconCodes();
    EXPECT_FALSE(nuStr::IsIconCode("abc"));
}

TEST_F(StrIconCodeTest, ManyCodes) {
    // More than one block of the registry's list.
    for (int i = 0; i < 40; i++) {
        const char code[] = {'k', static_cast<char>('A' + i / 10), static_cast<char>('0' + i % 10), '\0'};
        nuStr::RegisterIconCode(code);
    }
    EXPECT_TRUE(nuStr::IsIconCode("kA0"));
    EXPECT_TRUE(nuStr::IsIconCode("kD9"));
    EXPECT_FALSE(nuStr::IsIconCode("kE0"));
}

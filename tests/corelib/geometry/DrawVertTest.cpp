// The render vertex: its fixed layout and the blend used by clipping and splitting.

#include <gtest/gtest.h>

#include <cstring>

#include "corelib/geometry/DrawVert.h"

namespace {

nuDrawVert MakeVert(float base, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    nuDrawVert v;
    v.position.Set(base, base + 1.0f, base + 2.0f);
    v.color[0] = r;
    v.color[1] = g;
    v.color[2] = b;
    v.color[3] = a;
    v.normal.Set(base * 2.0f, base * 3.0f, -base);
    v.tangent.Set(0.1f * base, 0.2f, -0.3f * base);
    v.bitangent.Set(-base, 7.0f, 0.5f);
    v.texCoord.Set(base * 0.25f, 1.0f - base);
    return v;
}

} // namespace

TEST(DrawVertTest, LayoutIsTheVertexBufferFormat) {
    EXPECT_EQ(sizeof(nuDrawVert), 64u);
    nuDrawVert verts[2];
    const auto offset = [&](const void* field) {
        return static_cast<const char*>(field) - reinterpret_cast<const char*>(&verts[0]);
    };
    EXPECT_EQ(offset(&verts[0].position), 0);
    EXPECT_EQ(offset(&verts[0].color), 12);
    EXPECT_EQ(offset(&verts[0].normal), 16);
    EXPECT_EQ(offset(&verts[0].reserved), 28);
    EXPECT_EQ(offset(&verts[0].tangent), 32);
    EXPECT_EQ(offset(&verts[0].bitangent), 44);
    EXPECT_EQ(offset(&verts[0].texCoord), 56);
    // Arrays read as points with a 64-byte stride.
    EXPECT_EQ(offset(&verts[1].position), 64);
}

TEST(DrawVertTest, NewVerticesAreZero) {
    nuDrawVert v;
    unsigned char zero[sizeof(nuDrawVert)] = {};
    EXPECT_EQ(std::memcmp(&v, zero, sizeof(v)), 0);

    v = MakeVert(3.0f, 1, 2, 3, 4);
    v.reserved[2] = 9;
    v.Clear();
    EXPECT_EQ(std::memcmp(&v, zero, sizeof(v)), 0);
}

TEST(DrawVertTest, LerpEndsReproduceTheInputs) {
    const nuDrawVert a = MakeVert(1.5f, 10, 200, 0, 255);
    const nuDrawVert b = MakeVert(-4.25f, 250, 3, 128, 0);

    nuDrawVert v;
    v.Lerp(a, b, 0.0f);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(v.position[i], a.position[i]);
        EXPECT_EQ(v.normal[i], a.normal[i]);
        EXPECT_EQ(v.tangent[i], a.tangent[i]);
        EXPECT_EQ(v.bitangent[i], a.bitangent[i]);
    }
    EXPECT_EQ(v.texCoord, a.texCoord);
    EXPECT_EQ(std::memcmp(v.color, a.color, 4), 0);

    v.Lerp(a, b, 1.0f);
    for (int i = 0; i < 3; i++) {
        // b is reached as a + (b − a), which may differ from b in the last bit.
        EXPECT_EQ(v.position[i], a.position[i] + (b.position[i] - a.position[i]));
        EXPECT_EQ(v.normal[i], a.normal[i] + (b.normal[i] - a.normal[i]));
        EXPECT_EQ(v.tangent[i], a.tangent[i] + (b.tangent[i] - a.tangent[i]));
        EXPECT_EQ(v.bitangent[i], a.bitangent[i] + (b.bitangent[i] - a.bitangent[i]));
    }
    EXPECT_EQ(std::memcmp(v.color, b.color, 4), 0);

    v.Lerp(a, b, 0.25f);
    EXPECT_FLOAT_EQ(v.position.x, 1.5f + (-4.25f - 1.5f) * 0.25f);
    EXPECT_FLOAT_EQ(v.texCoord.y, (1.0f - 1.5f) + ((1.0f + 4.25f) - (1.0f - 1.5f)) * 0.25f);
}

TEST(DrawVertTest, LerpTruncatesColourBytes) {
    struct colorCase_t {
        uint8_t a, b;
        float f;
        uint8_t expected;
    };
    const colorCase_t cases[] = {
        {200, 100, 0.5f, 150}, {0, 255, 0.5f, 127}, // truncation, not rounding
        {255, 0, 0.5f, 127},   {10, 11, 0.99f, 10}, {100, 100, 0.7f, 100},
        {0, 255, 1.0f, 255},   {255, 0, 1.0f, 0},   {3, 250, 0.0f, 3},
    };
    for (const auto& c : cases) {
        nuDrawVert a;
        nuDrawVert b;
        a.color[1] = c.a;
        b.color[1] = c.b;
        nuDrawVert v;
        v.Lerp(a, b, c.f);
        EXPECT_EQ(v.color[1], c.expected) << int(c.a) << " -> " << int(c.b) << " at " << c.f;
    }
}

TEST(DrawVertTest, LerpKeepsTheReservedBytes) {
    nuDrawVert a = MakeVert(1.0f, 1, 2, 3, 4);
    nuDrawVert b = MakeVert(2.0f, 5, 6, 7, 8);
    std::memset(a.reserved, 0x11, 4);
    std::memset(b.reserved, 0x22, 4);
    nuDrawVert v;
    std::memset(v.reserved, 0x5a, 4);
    v.Lerp(a, b, 0.5f);
    for (uint8_t byte : v.reserved) {
        EXPECT_EQ(byte, 0x5a);
    }
    // The target may be one of the inputs.
    a.Lerp(a, b, 0.5f);
    EXPECT_EQ(a.position, v.position);
    EXPECT_EQ(a.reserved[0], 0x11);
}

TEST(DrawVertTest, PackedColourHasRedLowest) {
    nuDrawVert v;
    v.SetColor(0x44332211u);
    EXPECT_EQ(v.color[0], 0x11);
    EXPECT_EQ(v.color[1], 0x22);
    EXPECT_EQ(v.color[2], 0x33);
    EXPECT_EQ(v.color[3], 0x44);
    EXPECT_EQ(v.GetColor(), 0x44332211u);
}

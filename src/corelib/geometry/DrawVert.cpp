// The render vertex: clearing and blending.

#include "corelib/geometry/DrawVert.h"

#include <cstring>

namespace {

// One colour channel: the signed difference scaled, plus the start, truncated toward zero;
// the low 8 bits are kept. A value beyond the int range (a fraction far outside 0..1) has
// no defined conversion, so it stores 0 instead.
uint8_t LerpByte(uint8_t a, uint8_t b, float f) {
    const float value =
        static_cast<float>(static_cast<int>(b) - static_cast<int>(a)) * f + static_cast<float>(a);
    if (!(value > -2147483648.0f && value < 2147483648.0f)) {
        return 0;
    }
    return static_cast<uint8_t>(static_cast<int>(value) & 0xff);
}

} // namespace

void nuDrawVert::Clear() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

void nuDrawVert::Lerp(const nuDrawVert& a, const nuDrawVert& b, float f) {
    position = a.position + (b.position - a.position) * f;
    normal = a.normal + (b.normal - a.normal) * f;
    tangent = a.tangent + (b.tangent - a.tangent) * f;
    bitangent = a.bitangent + (b.bitangent - a.bitangent) * f;
    texCoord = a.texCoord + (b.texCoord - a.texCoord) * f;
    for (int i = 0; i < 4; i++) {
        color[i] = LerpByte(a.color[i], b.color[i], f);
    }
}

void nuDrawVert::SetColor(uint32_t packed) {
    for (int i = 0; i < 4; i++) {
        color[i] = static_cast<uint8_t>(packed >> (8 * i));
    }
}

uint32_t nuDrawVert::GetColor() const {
    return static_cast<uint32_t>(color[0]) | static_cast<uint32_t>(color[1]) << 8 |
           static_cast<uint32_t>(color[2]) << 16 | static_cast<uint32_t>(color[3]) << 24;
}

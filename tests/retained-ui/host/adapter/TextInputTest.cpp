// The transport rule for text: length first, then one walk that stops at the first byte
// that is not part of a well-formed scalar.

#include <gtest/gtest.h>

#include <string>

#include "retained-ui/host/adapter/TextInput.h"

namespace {

constexpr const char* TOO_LONG = "Text exceeds the UTF-8 transport limit";
constexpr const char* MALFORMED = "Text is not NUL-free scalar UTF-8";

TEST(TransportTextTest, AcceptsScalarUTF8AndEmptiesTheError) {
    const std::string cases[] = {
        "",
        "plain ASCII \x7f",
        "\xc2\x80 \xdf\xbf",                                   // the ends of the two-byte range
        "\xe0\xa0\x80 \xed\x9f\xbf \xee\x80\x80 \xef\xbf\xbf", // around the surrogates
        "\xf0\x90\x80\x80 \xf4\x8f\xbf\xbf",                   // U+10000 and U+10FFFF
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
    };
    for (const std::string& text : cases) {
        std::string error = "stale";
        EXPECT_TRUE(UI_ValidateTransportText(text, error)) << text;
        EXPECT_EQ(error, "") << text;
    }
}

TEST(TransportTextTest, RefusesEveryMalformedForm) {
    const std::string cases[] = {
        std::string("a\0b", 3), // NUL
        "\x80",                 // continuation without a lead
        "\xc0\xaf",
        "\xc1\xbf",         // overlong two-byte leads
        "\xe0\x9f\xbf",     // overlong three-byte form
        "\xf0\x8f\xbf\xbf", // overlong four-byte form
        "\xed\xa0\x80",
        "\xed\xbf\xbf",     // surrogates
        "\xf4\x90\x80\x80", // above U+10FFFF
        "\xf5\x80\x80\x80",
        "\xff",
        "\xc3",
        "ab\xe2\x82",
        "\xf0\x9f\x98", // cut short at the end
        "\xc3(",
        "\xe2\x28\xa1",
        "\xf0\x9f\x98(", // bad continuation
    };
    for (const std::string& text : cases) {
        std::string error;
        EXPECT_FALSE(UI_ValidateTransportText(text, error)) << testing::PrintToString(text);
        EXPECT_EQ(error, MALFORMED) << testing::PrintToString(text);
    }
}

TEST(TransportTextTest, TheLimitIs65536BytesAndIsTestedFirst) {
    std::string error;
    std::string text(UI_TRANSPORT_TEXT_LIMIT, 'x');
    EXPECT_TRUE(UI_ValidateTransportText(text, error));
    // A sequence that ends exactly on the limit is whole.
    text.replace(text.size() - 4, 4, "\xf0\x9f\x98\x80");
    EXPECT_TRUE(UI_ValidateTransportText(text, error));

    text.push_back('x');
    EXPECT_FALSE(UI_ValidateTransportText(text, error));
    EXPECT_EQ(error, TOO_LONG);
    text[0] = '\0';
    EXPECT_FALSE(UI_ValidateTransportText(text, error));
    EXPECT_EQ(error, TOO_LONG);
}

TEST(TransportTextTest, PointerFormReadsExactlyTheLength) {
    std::string error;
    const char text[] = "ok\xc3\xa9";
    EXPECT_TRUE(UI_ValidateTransportText(text, 2, error));
    EXPECT_FALSE(UI_ValidateTransportText(text, 3, error)) << "ends inside the sequence";
    EXPECT_EQ(error, MALFORMED);
    EXPECT_TRUE(UI_ValidateTransportText(text, 4, error));
    EXPECT_FALSE(UI_ValidateTransportText(text, 5, error)) << "takes in the terminator";

    EXPECT_TRUE(UI_ValidateTransportText(nullptr, 0, error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(UI_ValidateTransportText(nullptr, 1, error));
    EXPECT_EQ(error, MALFORMED);
    EXPECT_FALSE(UI_ValidateTransportText(nullptr, UI_TRANSPORT_TEXT_LIMIT + 1, error));
    EXPECT_EQ(error, TOO_LONG);
}

} // namespace

#pragma once
// What the fuzz targets share. A target is one file under fuzz/targets/ defining
// LLVMFuzzerTestOneInput; this adds the library's start-up (once per process), a reader
// for the control bytes at the front of an input, the guard that turns the engine's
// error exceptions into ordinary returns, and FUZZ_CHECK for what a reader promises
// beyond not crashing.
//
// Inputs put their control bytes first and the text or bytes under test last, so the
// text runs to the end of libFuzzer's own buffer and any read past it is caught.

#include <cstddef>
#include <cstdint>
#include <string>

#include "TestHost.h"
#include "corelib/Dict.h"
#include "engine/Common.h"

// Reads control values from the front of an input; past the end every value is 0.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data(data), size(size) {}

    uint8_t Byte() { return offset < size ? data[offset++] : 0; }
    uint16_t U16() {
        const uint16_t low = Byte();
        return static_cast<uint16_t>(low | (Byte() << 8));
    }
    uint32_t U32() {
        const uint32_t low = U16();
        return low | (static_cast<uint32_t>(U16()) << 16);
    }
    bool Bool() { return (Byte() & 1) != 0; }
    // A value in [0, count), count > 0.
    int Pick(int count) { return static_cast<int>(Byte() % static_cast<unsigned>(count)); }
    // Up to `count` bytes, fewer at the end of the input.
    std::string Bytes(size_t count) {
        const size_t n = count < Left() ? count : Left();
        std::string out(reinterpret_cast<const char*>(data + offset), n);
        offset += n;
        return out;
    }
    // The bytes up to the next `separator` (dropped) or the end of the input.
    std::string Until(char separator);

    // The rest of the input, in place: it ends where libFuzzer's buffer ends.
    const char* Rest() const { return reinterpret_cast<const char*>(data + offset); }
    int RestLength() const { return static_cast<int>(Left()); }
    size_t Left() const { return size - offset; }

private:
    const uint8_t* data;
    size_t size;
    size_t offset = 0;
};

// Runs fn and reports whether it returned: the engine's Error (nuException) and
// FatalError (TestFatalError under the test host) are how readers give up, so both are
// ordinary outcomes here; anything else escapes and crashes the target.
template <typename Fn>
bool FuzzGuard(Fn&& fn) {
    try {
        fn();
        return true;
    } catch (const nuException&) {
    } catch (const TestFatalError&) {
    }
    return false;
}

// Reports a broken promise of a reader and stops the process, so libFuzzer keeps the input.
[[noreturn]] void FuzzFail(const char* file, int line, const char* condition, const std::string& detail);

#define FUZZ_CHECK(condition, detail)                                                                        \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            FuzzFail(__FILE__, __LINE__, #condition, (detail));                                              \
        }                                                                                                    \
    } while (0)

// Printable form of bytes for failure messages: escapes for anything outside ASCII.
std::string FuzzQuote(const std::string& bytes);

// A dictionary's pairs in order, quoted, for failure messages.
std::string FuzzDescribe(const nuDict& dict);
// Whether two dictionaries hold the same pairs, in whatever order.
bool FuzzSameEntries(const nuDict& a, const nuDict& b);

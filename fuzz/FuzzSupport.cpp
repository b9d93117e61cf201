// The shared harness of the fuzz targets: the library's start-up and failure reports.

#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

#include "corelib/Lib.h"

// libFuzzer calls this once before the first input. Every target sets up its own
// TestHost per input, so no recording outlives the input that made it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TestHost host;
    nuLib::Init();
    return 0;
}

std::string FuzzInput::Until(char separator) {
    std::string out;
    while (Left() > 0) {
        const char c = static_cast<char>(Byte());
        if (c == separator) {
            break;
        }
        out += c;
    }
    return out;
}

void FuzzFail(const char* file, int line, const char* condition, const std::string& detail) {
    std::fprintf(stderr, "\n%s:%d: FUZZ_CHECK failed: %s\n%s\n", file, line, condition, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

std::string FuzzQuote(const std::string& bytes) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u == '"' || u == '\\') {
            out += '\\';
            out += c;
        } else if (u >= 0x20 && u < 0x7f) {
            out += c;
        } else {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out + "\"";
}

std::string FuzzDescribe(const nuDict& dict) {
    std::string out;
    for (int i = 0; i < dict.NumEntries(); i++) {
        out += FuzzQuote(dict.EntryAt(i)->GetKey().c_str()) + "=" +
               FuzzQuote(dict.EntryAt(i)->GetValue().c_str()) + " ";
    }
    return out;
}

bool FuzzSameEntries(const nuDict& a, const nuDict& b) {
    if (a.NumEntries() != b.NumEntries()) {
        return false;
    }
    for (int i = 0; i < a.NumEntries(); i++) {
        const nuKeyValue* kv = b.FindKey(a.EntryAt(i)->GetKey().c_str());
        if (kv == nullptr || kv->GetValue() != a.EntryAt(i)->GetValue()) {
            return false;
        }
    }
    return true;
}

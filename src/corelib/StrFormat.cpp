// Formatting: bounded copies and printf into fixed buffers, the rotating temporary
// buffers that short-lived texts are built in every frame, printf into nuStr, and the
// number formatters. All of it sits on the C library's bounded formatting, whose format
// language is used unchanged.

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "platform/system/ErrorText.h"

namespace {

constexpr int TEMP_FORMAT_BUFFERS = 8;
constexpr int TEMP_FORMAT_SIZE = 16384;
char tempFormatBuffers[TEMP_FORMAT_BUFFERS][TEMP_FORMAT_SIZE];
int tempFormatIndex = 0;

constexpr int FLOAT_ARRAY_BUFFERS = 4;
constexpr int FLOAT_ARRAY_SIZE = 16384;
char floatArrayBuffers[FLOAT_ARRAY_BUFFERS][FLOAT_ARRAY_SIZE];
int floatArrayIndex = 0;

constexpr int ERROR_TEXT_BUFFERS = 4;
constexpr int ERROR_TEXT_SIZE = 256;
char errorTextBuffers[ERROR_TEXT_BUFFERS][ERROR_TEXT_SIZE];
int errorTextIndex = 0;

constexpr int FORMAT_BUFFER_SIZE = 32000;

// Group sizes of FormatNumber, largest first, and how many of each the last call took.
constexpr int numberGroupSizes[3] = {1000000000, 1000000, 1000};
int numberGroupCounts[3];

constexpr const char* unitNames[2][4] = {
    {"B", "KB", "MB", "GB"},
    {"B/s", "KB/s", "MB/s", "GB/s"},
};

// Cuts trailing zeros and then a trailing '.' from the first n bytes of s.
int TrimFraction(char* s, int n) {
    while (n > 0 && s[n - 1] == '0') {
        s[--n] = '\0';
    }
    while (n > 0 && s[n - 1] == '.') {
        s[--n] = '\0';
    }
    return n;
}

const char* UnitName(int measure, int unit) {
    if (measure < 0 || measure > 1 || unit < 0 || unit > 3) {
        return nullptr;
    }
    return unitNames[measure][unit];
}

// value / 1024^unit in single precision, as the unit names promise.
float ScaleToUnit(float value, int unit) {
    float scaled = value;
    for (int i = 0; i < unit; i++) {
        scaled /= 1024.0f;
    }
    return scaled;
}

} // namespace

//
// Fixed buffers
//

void nuStr::Copynz(char* dest, const char* src, int destSize) {
    if (src == nullptr) {
        nuLib::Warning("nuStr::Copynz: NULL src");
        return;
    }
    if (destSize < 1) {
        nuLib::Warning("nuStr::Copynz: destsize < 1");
        return;
    }
    std::strncpy(dest, src, static_cast<size_t>(destSize) - 1);
    dest[destSize - 1] = '\0';
}

void nuStr::Append(char* dest, int size, const char* src) {
    // The length is looked for inside the buffer only: a buffer that holds no terminator
    // has already overflowed, and reading on past it would leave the buffer.
    const size_t measured = size > 0 ? strnlen(dest, static_cast<size_t>(size)) : 0;
    const int l = nuLib::SizeToInt(measured, "nuStr::Append");
    if (l >= size) {
        nuLib::Warning("nuStr::Append: already overflowed");
    }
    Copynz(dest + l, src, size - l);
}

int Str_VFormatRaw(char* dest, size_t count, const char* fmt, va_list args) {
    const int result = std::vsnprintf(dest, count, fmt, args);
    return result < 0 ? -1 : result;
}

int nuStr::vsnPrintf(char* dest, int size, const char* fmt, va_list args) {
    if (dest == nullptr || size < 1) {
        return -1;
    }
    const int result = Str_VFormatRaw(dest, static_cast<size_t>(size), fmt, args);
    dest[size - 1] = '\0';
    if (result < 0) {
        // The C library leaves a failed text half written; leave none.
        dest[0] = '\0';
        return -1;
    }
    return result < size ? result : -1;
}

int nuStr::snPrintf(char* dest, int size, const char* fmt, ...) {
    if (dest == nullptr || size < 1) {
        return -1;
    }
    va_list args;
    va_start(args, fmt);
    const int result = Str_VFormatRaw(dest, static_cast<size_t>(size), fmt, args);
    va_end(args);
    dest[size - 1] = '\0';
    if (result < 0) {
        dest[0] = '\0';
        return 0;
    }
    if (result < size) {
        return result;
    }
    if (nuLib::hostCommon != nullptr) {
        nuLib::Warning("nuStr::snPrintf: overflow in %i byte buffer\n", size);
    }
    return size - 1;
}

char* Str_TempFormat(const char* fmt, ...) {
    char* buffer = tempFormatBuffers[tempFormatIndex];
    tempFormatIndex = (tempFormatIndex + 1) % TEMP_FORMAT_BUFFERS;
    va_list args;
    va_start(args, fmt);
    const int result = Str_VFormatRaw(buffer, TEMP_FORMAT_SIZE, fmt, args);
    va_end(args);
    if (result < 0) {
        buffer[0] = '\0';
    }
    buffer[TEMP_FORMAT_SIZE - 1] = '\0';
    return buffer;
}

//
// Strings
//

int nuStr::VFormat(nuStr& string, const char* fmt, va_list args) {
    char buffer[FORMAT_BUFFER_SIZE];
    const int result = vsnPrintf(buffer, FORMAT_BUFFER_SIZE - 1, fmt, args);
    buffer[FORMAT_BUFFER_SIZE - 2] = '\0';
    buffer[FORMAT_BUFFER_SIZE - 1] = '\0';
    string = buffer;
    return result;
}

int nuStr::Format(nuStr& string, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int result = VFormat(string, fmt, args);
    va_end(args);
    return result;
}

//
// Numbers
//

const char* nuStr::FloatArrayToString(const float* values, int count, int precision) {
    char* s = floatArrayBuffers[floatArrayIndex];
    floatArrayIndex = (floatArrayIndex + 1) % FLOAT_ARRAY_BUFFERS;
    s[0] = '\0';
    if (values == nullptr) {
        return s;
    }

    // A negative precision would make a broken format; it prints as no decimals.
    if (precision < 0) {
        precision = 0;
    }
    char format[16];
    snPrintf(format, sizeof(format), "%%.%df", precision);
    int n = snPrintf(s, FLOAT_ARRAY_SIZE, format, static_cast<double>(values[0]));
    if (precision > 0) {
        n = TrimFraction(s, n);
    }
    snPrintf(format, sizeof(format), " %%.%df", precision);
    for (int i = 1; i < count; i++) {
        n += snPrintf(s + n, FLOAT_ARRAY_SIZE - n, format, static_cast<double>(values[i]));
        if (precision > 0) {
            n = TrimFraction(s, n);
        }
    }
    return s;
}

nuStr nuStr::FormatNumber(int value) {
    for (int& groupCount : numberGroupCounts) {
        groupCount = 0;
    }
    // Take the largest group that fits until none does.
    for (;;) {
        int group = 0;
        while (group < 3 && value < numberGroupSizes[group]) {
            group++;
        }
        if (group == 3) {
            break;
        }
        value -= numberGroupSizes[group];
        numberGroupCounts[group]++;
    }

    nuStr text;
    bool written = false;
    for (int group = 0; group < 3; group++) {
        if (numberGroupCounts[group] != 0) {
            text += Str_TempFormat(written ? "%3.3i," : "%i,", numberGroupCounts[group]);
            written = true;
        } else if (written) {
            text += Str_TempFormat("%3.3i,", 0);
        }
    }
    text += Str_TempFormat(written ? "%3.3i" : "%i", value);
    while (text.Length() < 11) {
        text.Insert(" ", 0);
    }
    return text;
}

int nuStr::FormatBestUnit(const char* format, float value, int measure) {
    int unit = 3;
    if (std::isnan(value) || value <= 1024.0f) {
        unit = 0;
    } else if (value <= 1048576.0f) {
        unit = 1;
    } else if (value <= 1073741824.0f) {
        unit = 2;
    }
    return FormatUnit(format, value, unit, measure);
}

int nuStr::FormatUnit(const char* format, float value, int unit, int measure) {
    const char* name = UnitName(measure, unit);
    const float scaled = name != nullptr ? ScaleToUnit(value, unit) : value;
    Format(*this, format, static_cast<double>(scaled));
    if (name != nullptr) {
        Append(' ');
        Append(name);
    }
    return unit;
}

bool nuStr::RoundAllocationSize(size_t amount, size_t granularity, int& out) {
    if (amount == 0 || granularity == 0 || amount > 0x7fffffffu) {
        return false;
    }
    const size_t remainder = amount % granularity;
    const size_t rounding = remainder != 0 ? granularity - remainder : 0;
    if (rounding > 0x7fffffffu - amount) {
        return false;
    }
    out = static_cast<int>(amount + rounding);
    return true;
}

//
// System texts
//

const char* Str_SystemErrorText(int code) {
    char* buffer = errorTextBuffers[errorTextIndex];
    errorTextIndex = (errorTextIndex + 1) % ERROR_TEXT_BUFFERS;
    Sys_ErrorCodeText(code, buffer, ERROR_TEXT_SIZE);
    return buffer;
}

// Formatting of the text that the engine writes into files.

#include "corelib/FileFormat.h"

#include <cstring>

#include "corelib/Lib.h"
#include "corelib/Str.h"

namespace {

// The characters that may stand between '%' and the conversion letter.
bool IsConversionFlag(char c) {
    return c == '#' || c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9');
}

// Appends formatted pieces to the output, one bounded step each.
class FloatStringWriter {
public:
    FloatStringWriter(char* buffer, int size) : buffer(buffer), size(size) { buffer[0] = '\0'; }

    bool Append(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3) {
        if (index < 0 || index >= size) {
            nuLib::Error("FS_WriteFloatString: output overflow");
            return false;
        }
        va_list args;
        va_start(args, fmt);
        const int written = nuStr::vsnPrintf(buffer + index, size - index, fmt, args);
        va_end(args);
        if (written < 0) {
            buffer[index] = '\0';
            nuLib::Error("FS_WriteFloatString: output overflow");
            return false;
        }
        index += written;
        return true;
    }

    int Index() const { return index; }

private:
    char* buffer;
    int size;
    int index = 0;
};

} // namespace

int FS_WriteFloatString(char* buffer, int size, const char* fmt, va_list args) {
    if (buffer == nullptr || size < 1) {
        nuLib::Error("FS_WriteFloatString: invalid output buffer");
        return 0;
    }
    if (fmt == nullptr) {
        buffer[0] = '\0';
        nuLib::Error("FS_WriteFloatString: invalid format string");
        return 0;
    }
    FloatStringWriter out(buffer, size);
    // Longer conversions than this are no real format; they are refused as invalid.
    constexpr int MAX_CONVERSION = 64;
    for (const char* p = fmt; *p != '\0';) {
        if (*p == '%') {
            char conversion[MAX_CONVERSION];
            int length = 0;
            conversion[length++] = *p++;
            while (IsConversionFlag(*p) && length < MAX_CONVERSION - 2) {
                conversion[length++] = *p++;
            }
            const char letter = *p;
            if (letter != '\0') {
                conversion[length++] = *p++;
            }
            conversion[length] = '\0';
            bool ok = true;
            switch (letter) {
            case '%':
                ok = out.Append("%%");
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'g':
            case 'G': {
                const double value = va_arg(args, double);
                if (length > 2) {
                    ok = out.Append(conversion, value);
                    break;
                }
                char number[512];
                nuStr::snPrintf(number, sizeof(number), "%1.10f", value);
                int end = static_cast<int>(std::strlen(number));
                while (end > 0 && number[end - 1] == '0') {
                    end--;
                }
                while (end > 0 && number[end - 1] == '.') {
                    end--;
                }
                number[end] = '\0';
                ok = out.Append("%s", number);
                break;
            }
            case 'd':
            case 'i':
            case 'o':
            case 'u':
            case 'x':
            case 'X':
                ok = out.Append(conversion, va_arg(args, int));
                break;
            case 'c':
                ok = out.Append(conversion, static_cast<int>(static_cast<byte>(va_arg(args, int))));
                break;
            case 's': {
                const char* text = va_arg(args, const char*);
                ok = out.Append(conversion, text != nullptr ? text : "");
                break;
            }
            default:
                nuLib::Error("FS_WriteFloatString: invalid format %s", conversion);
                ok = false;
                break;
            }
            if (!ok) {
                return out.Index();
            }
            continue;
        }
        if (*p == '\\') {
            const char escape = p[1];
            char c;
            switch (escape) {
            case '\\':
                c = '\\';
                break;
            case 'n':
                c = '\n';
                break;
            case 't':
                c = '\t';
                break;
            case 'v':
                c = '\v';
                break;
            default:
                nuLib::Error("FS_WriteFloatString: unknown escape character '%c'", escape);
                return out.Index();
            }
            if (!out.Append("%c", c)) {
                return out.Index();
            }
            p += 2;
            continue;
        }
        if (!out.Append("%c", *p)) {
            return out.Index();
        }
        p++;
    }
    return out.Index();
}

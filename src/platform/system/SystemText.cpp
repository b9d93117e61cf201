#include "platform/system/SystemText.h"

#include <cstring>
#include <ctime>

#include "corelib/Lib.h"
#include "engine/CVarSystem.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char* Plural(int count) {
    return count == 1 ? "" : "s";
}

} // namespace

void Sys_CollapseWhitespace(const char* source, nuStr& output) {
    output = "";
    if (source == nullptr) {
        return;
    }
    bool pendingSpace = false;
    for (const char* p = source; *p != '\0'; p++) {
        if (IsBlank(*p)) {
            pendingSpace = !output.IsEmpty();
            continue;
        }
        if (pendingSpace) {
            output.Append(' ');
            pendingSpace = false;
        }
        output.Append(*p);
    }
}

void Sys_AppendDetail(nuStr& list, bool& first, const char* detail) {
    if (detail == nullptr || detail[0] == '\0') {
        return;
    }
    if (!first) {
        list.Append(", ");
    }
    list.Append(detail);
    first = false;
}

const char* Sys_FormatScaledValue(nuStr& output, double value, const char* unit, int precision) {
    nuStr::Format(output, "%.*f", precision, value);
    if (output.Find('.') >= 0) {
        output.StripTrailingChar('0');
        output.StripTrailingChar('.');
    }
    output.Append(' ');
    output.Append(unit != nullptr ? unit : "");
    return output.c_str();
}

const char* Sys_FormatFrequency(nuStr& output, double hz) {
    if (hz >= 1e9) {
        return Sys_FormatScaledValue(output, hz / 1e9, "GHz", 2);
    }
    if (hz >= 1e6) {
        return Sys_FormatScaledValue(output, hz / 1e6, "MHz", 2);
    }
    if (hz >= 1e3) {
        return Sys_FormatScaledValue(output, hz / 1e3, "kHz", 2);
    }
    return Sys_FormatScaledValue(output, hz, "Hz", 0);
}

const char* Sys_FormatMemorySize(nuStr& output, int64_t sizeMB) {
    if (sizeMB < 1024) {
        return Sys_FormatScaledValue(output, static_cast<double>(sizeMB), "MB", 0);
    }
    if (sizeMB < 0x100000) {
        return Sys_FormatScaledValue(output, static_cast<double>(sizeMB) / 1024.0, "GB", 2);
    }
    return Sys_FormatScaledValue(output, static_cast<double>(sizeMB) / 1048576.0, "TB", 2);
}

const char* Sys_BuildCpuDescription(nuStr& output, const char* brand, const char* arch, int cores,
                                    int threads, int packages, double frequencyHz) {
    if (arch == nullptr || arch[0] == '\0') {
        arch = "x64";
    }
    Sys_CollapseWhitespace(brand, output);

    nuStr details;
    bool first = true;
    if (output.IsEmpty()) {
        output = arch;
        output.Append(" CPU");
    } else {
        Sys_AppendDetail(details, first, arch);
    }
    char detail[128];
    if (packages > 1) {
        nuStr::snPrintf(detail, sizeof(detail), "%d package%s", packages, "s");
        Sys_AppendDetail(details, first, detail);
    }
    if (cores > 0) {
        if (threads > cores) {
            nuStr::snPrintf(detail, sizeof(detail), "%d core%s / %d thread%s", cores, Plural(cores), threads,
                            Plural(threads));
        } else {
            nuStr::snPrintf(detail, sizeof(detail), "%d core%s", cores, Plural(cores));
        }
        Sys_AppendDetail(details, first, detail);
    } else if (threads > 0) {
        nuStr::snPrintf(detail, sizeof(detail), "%d thread%s", threads, Plural(threads));
        Sys_AppendDetail(details, first, detail);
    }
    if (!first) {
        output.Append(" (");
        output.Append(details);
        output.Append(")");
    }
    if (frequencyHz > 0.0) {
        nuStr frequency;
        output.Append(" @ ");
        output.Append(Sys_FormatFrequency(frequency, frequencyHz));
    }
    return output.c_str();
}

void Sys_FormatAddress(const void* pointer, nuStr& output) {
    char text[32];
    nuStr::snPrintf(text, sizeof(text), "0x%llx",
                    static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)));
    output = text;
}

void Sys_FormatAddressPair(const void* pointer, nuStr& first, nuStr& second) {
    first = "";
    Sys_FormatAddress(pointer, second);
}

const char* Sys_TimeStampToStr(int64_t timeStamp) {
    static char buffer[1024];
    buffer[0] = '\0';
    const time_t t = static_cast<time_t>(timeStamp);
    tm local;
    if (localtime_r(&t, &local) == nullptr) {
        return buffer;
    }
    const char* language =
        nuLib::hostCVarSystem != nullptr ? nuLib::hostCVarSystem->GetCVarString("sys_lang") : "";
    if (nuStr::Icmp(language, "english") == 0) {
        char hour[8];
        if (local.tm_hour == 0) {
            nuStr::snPrintf(hour, sizeof(hour), "12");
        } else {
            nuStr::snPrintf(hour, sizeof(hour), "%02d",
                            local.tm_hour > 12 ? local.tm_hour - 12 : local.tm_hour);
        }
        nuStr::snPrintf(buffer, sizeof(buffer), "%02d/%02d/%d\t%s:%02d%s", local.tm_mon + 1, local.tm_mday,
                        local.tm_year + 1900, hour, local.tm_min, local.tm_hour < 12 ? "am" : "pm");
    } else {
        nuStr::snPrintf(buffer, sizeof(buffer), "%02d/%02d/%d\t%02d:%02d", local.tm_mday, local.tm_mon + 1,
                        local.tm_year + 1900, local.tm_hour, local.tm_min);
    }
    return buffer;
}

#include "TestHost.h"

#include <cstdio>
#include <cstdlib>

#include "corelib/Lib.h"

std::string FormatString(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (length <= 0) {
        return std::string();
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), fmt, args);
    text.resize(static_cast<size_t>(length));
    return text;
}

#define FORMAT_ARGS(fmt, out)                                                                                \
    va_list args_;                                                                                           \
    va_start(args_, fmt);                                                                                    \
    std::string out = FormatString(fmt, args_);                                                              \
    va_end(args_)

void RecordingCommon::Printf(const char* fmt, ...) {
    FORMAT_ARGS(fmt, text);
    printed += text;
}

void RecordingCommon::VPrintf(const char* fmt, va_list args) {
    printed += FormatString(fmt, args);
}

void RecordingCommon::DPrintf(const char* fmt, ...) {
    if (!developer) {
        return;
    }
    FORMAT_ARGS(fmt, text);
    printed += "^1" + text;
}

void RecordingCommon::Warning(const char* fmt, ...) {
    FORMAT_ARGS(fmt, text);
    warnings.push_back(text);
    printed += "^3WARNING: ^1" + text + "\n";
}

void RecordingCommon::DWarning(const char* fmt, ...) {
    FORMAT_ARGS(fmt, text);
    developerWarnings.push_back(text);
    if (developer) {
        printed += "^3WARNING: " + text + "\n";
    }
}

void RecordingCommon::Error(const char* fmt, ...) {
    FORMAT_ARGS(fmt, text);
    errors.push_back(text);
    if (!errorReturns) {
        throw nuException(text.c_str());
    }
}

void RecordingCommon::FatalError(const char* fmt, ...) {
    FORMAT_ARGS(fmt, text);
    fatalErrors.push_back(text);
    if (!fatalErrorReturns) {
        throw TestFatalError(text);
    }
}

void RecordingCommon::Clear() {
    printed.clear();
    warnings.clear();
    developerWarnings.clear();
    errors.clear();
    fatalErrors.clear();
}

void RecordingSys::DebugPrintf(const char* fmt, ...) {
    FORMAT_ARGS(fmt, text);
    debugOutput += text;
}

void RecordingSys::DebugVPrintf(const char* fmt, va_list args) {
    debugOutput += FormatString(fmt, args);
}

int RecordingSys::DLL_GetFileName(const char*, char* buffer, int bufferSize) {
    if (buffer == nullptr || bufferSize < 1) {
        return -1;
    }
    buffer[0] = '\0';
    return 0;
}

bool RecordingSys::QueryFalse29(int* value) {
    if (value != nullptr) {
        *value = 0;
    }
    return false;
}

const char* FakeCVarSystem::GetCVarString(const char* name) const {
    auto it = values.find(name);
    return it == values.end() ? "" : it->second.c_str();
}

bool FakeCVarSystem::GetCVarBool(const char* name) const {
    return GetCVarInteger(name) != 0;
}

int32_t FakeCVarSystem::GetCVarInteger(const char* name) const {
    auto it = values.find(name);
    return it == values.end() ? 0 : static_cast<int32_t>(std::strtol(it->second.c_str(), nullptr, 10));
}

TestHost::TestHost()
    : savedSys(nuLib::hostSys), savedCommon(nuLib::hostCommon), savedCVars(nuLib::hostCVarSystem),
      savedFileSystem(nuLib::hostFileSystem), savedCmdSystem(cmdSystem) {
    nuLib::hostSys = &sys;
    nuLib::hostCommon = &common;
    nuLib::hostCVarSystem = &cvars;
    nuLib::hostFileSystem = &fileSystem;
    cmdSystem = &cmds;
}

TestHost::~TestHost() {
    nuLib::hostSys = savedSys;
    nuLib::hostCommon = savedCommon;
    nuLib::hostCVarSystem = savedCVars;
    nuLib::hostFileSystem = savedFileSystem;
    cmdSystem = savedCmdSystem;
}

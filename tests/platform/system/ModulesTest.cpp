// Module file names, and a real module built beside the tests loaded, called and unloaded.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TestHost.h"
#include "platform/system/Modules.h"

TEST(Modules, FileNamesKeepGameAndRendererNames) {
    const struct {
        const char* base;
        const char* file;
    } cases[] = {
        {"game_x64", "game_x64.so"},     {"GAME_x64", "GAME_x64.so"},     {"game-test", "game-test.so"},
        {"drawvk_x64", "drawvk_x64.so"}, {"DrawGL_x64", "DrawGL_x64.so"}, {"game", "gamex64.so"},
        {"gamex64", "gamex64x64.so"},    {"editor", "editorx64.so"},      {"", "x64.so"},
    };
    for (const auto& c : cases) {
        char buffer[64];
        EXPECT_EQ(Sys_DLL_GetFileName(c.base, buffer, sizeof(buffer)), static_cast<int>(std::strlen(c.file)));
        EXPECT_STREQ(buffer, c.file);
    }
}

TEST(Modules, FileNameThatDoesNotFitIsCutWithAWarning) {
    TestHost host;
    char buffer[8];
    EXPECT_EQ(Sys_DLL_GetFileName("game_x64", buffer, sizeof(buffer)), 7);
    EXPECT_STREQ(buffer, "game_x6");
    ASSERT_EQ(host.common.warnings.size(), 1u);
    EXPECT_EQ(host.common.warnings[0], "nuStr::snPrintf: overflow in 8 byte buffer\n");
    EXPECT_EQ(Sys_DLL_GetFileName("game_x64", nullptr, 8), -1);
    EXPECT_EQ(Sys_DLL_GetFileName("game_x64", buffer, 0), -1);
}

TEST(Modules, LoadCallAndUnloadARealModule) {
    char fileName[64];
    Sys_DLL_GetFileName("platformmodule_", fileName, sizeof(fileName));
    const std::string path = std::string(KELVANOR_PLATFORM_MODULE_DIR) + "/" + fileName;

    void* module = Sys_DLL_Load(path.c_str());
    ASSERT_NE(module, nullptr) << path;
    auto answer = reinterpret_cast<int (*)()>(Sys_DLL_GetProcAddress(module, "PlatformModule_Answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 4242);
    // Only the marked entry points leave a module.
    EXPECT_EQ(Sys_DLL_GetProcAddress(module, "NoSuchExport"), nullptr);
    EXPECT_EQ(Sys_DLL_GetProcAddress(nullptr, "PlatformModule_Answer"), nullptr);
    Sys_DLL_Unload(module);

    EXPECT_EQ(Sys_DLL_Load((std::string(KELVANOR_PLATFORM_MODULE_DIR) + "/missing.so").c_str()), nullptr);
    EXPECT_EQ(Sys_DLL_Load(nullptr), nullptr);
    Sys_DLL_Unload(nullptr);

    char folder[16] = "unchanged";
    EXPECT_FALSE(Sys_FirstExtraModuleFolder(folder, sizeof(folder)));
    EXPECT_STREQ(folder, "");
    std::strcpy(folder, "unchanged");
    EXPECT_FALSE(Sys_SecondExtraModuleFolder(folder, sizeof(folder)));
    EXPECT_STREQ(folder, "");
    EXPECT_FALSE(Sys_FirstExtraModuleFolder(nullptr, 0));
}

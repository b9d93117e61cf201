// The language setting: its list of values and the console's completion of them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestHost.h"
#include "corelib/CmdArgs.h"
#include "platform/system/SysCVars.h"

namespace {

std::vector<std::string> offered;

void Offer(const char* text) {
    offered.emplace_back(text);
}

const std::vector<std::string> LANGUAGES = {"english",   "spanish", "italian",   "german",   "french",
                                            "russian",   "polish",  "korean",    "japanese", "chinese",
                                            "brazilian", "czech",   "hungarian", "turkish",  "ukrainian"};

TEST(SysCVars, TheLanguageSettingListsItsValuesAndCompletesThem) {
    EXPECT_STREQ(sys_lang.GetName(), "sys_lang");
    EXPECT_STREQ(sys_lang.GetResetString(), "english");
    EXPECT_EQ(sys_lang.GetFlags() & (CVAR_SYSTEM | CVAR_ARCHIVE | CVAR_BOOL | CVAR_INTEGER | CVAR_FLOAT),
              CVAR_SYSTEM | CVAR_ARCHIVE);
    std::vector<std::string> values;
    for (const char* const* value = sys_lang.GetValueStrings(); *value != nullptr; value++) {
        values.emplace_back(*value);
    }
    EXPECT_EQ(values, LANGUAGES);
    EXPECT_EQ(sys_lang.GetValueCompletion(), &Sys_LanguageArgCompletion);
}

TEST(SysCVars, LanguageCompletionOffersTheCommandWithEachLanguageInOrder) {
    TestHost host;
    const struct {
        const char* line;
        const char* command;
    } cases[] = {
        {"sys_lang ger", "sys_lang"},
        {"seta   sys_lang", "seta"}, // only the first argument is kept
        {"", ""},                    // no argument: the names alone, after a space
    };
    for (const auto& c : cases) {
        offered.clear();
        const nuCmdArgs args(c.line, true);
        Sys_LanguageArgCompletion(args, Offer);
        std::vector<std::string> expected;
        for (const std::string& language : LANGUAGES) {
            expected.push_back(std::string(c.command) + " " + language);
        }
        EXPECT_EQ(offered, expected) << c.line;
    }
    Sys_LanguageArgCompletion(nuCmdArgs("sys_lang", true), nullptr); // nothing to call: nothing happens
}

} // namespace

// The console-variable commands, run through the handlers they register with the command
// system: toggle, the set family, reset, listCvars and cvar_restart.

#include "engine/cvar/CVarSystemLocal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestHost.h"
#include "corelib/CmdArgs.h"

namespace {

class CVarCommandsTest : public ::testing::Test {
protected:
    CVarCommandsTest() { system.Init(); }

    void Run(const char* line) {
        const nuCmdArgs args(line, false);
        auto command = host.cmds.commands.find(args.Argv(0));
        ASSERT_NE(command, host.cmds.commands.end()) << line;
        command->second.function(args);
    }

    // The text printed by running the line.
    std::string Printed(const char* line) {
        host.common.printed.clear();
        Run(line);
        return host.common.printed;
    }

    TestHost host;
    nuCVarSystemLocal system;
};

const std::string usageBlock = "listCvar [search string]          = list cvar values\n"
                               "listCvar -help [search string]    = list cvar descriptions\n"
                               "listCvar -type [search string]    = list cvar types\n"
                               "listCvar -flags [search string]   = list cvar flags\n";

// The name padded as the listings pad it.
std::string Padded(const std::string& name) {
    return name + std::string(32 - name.size(), ' ');
}

TEST_F(CVarCommandsTest, InitRegistersTheNineSystemCommands) {
    struct Case {
        const char* name;
        const char* description;
        bool completesNames;
    };
    const Case cases[] = {
        {"toggle", "toggles a cvar", true},
        {"set", "sets a cvar", true},
        {"sets", "sets a cvar and flags it as server info", true},
        {"setu", "sets a cvar and flags it as user info", true},
        {"sett", "sets a cvar and flags it as tool", true},
        {"seta", "sets a cvar and flags it as archive", true},
        {"reset", "resets a cvar", true},
        {"listCvars", "lists cvars", false},
        {"cvar_restart", "restart the cvar system", false},
    };
    ASSERT_EQ(host.cmds.order.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); i++) {
        EXPECT_EQ(host.cmds.order[i], cases[i].name);
        const RecordingCmdSystem::command_t& command = host.cmds.commands[cases[i].name];
        EXPECT_EQ(command.description, cases[i].description);
        EXPECT_EQ(command.flags, CMD_FL_SYSTEM);
        EXPECT_EQ(command.completion != nullptr, cases[i].completesNames) << cases[i].name;
    }
    EXPECT_TRUE(system.IsInitialized());
}

std::vector<std::string> completed;
void Complete(const char* text) {
    completed.emplace_back(text);
}

TEST_F(CVarCommandsTest, TheSetCommandsCompleteVariableNames) {
    system.SetCVarString("alpha", "1");
    system.SetCVarString("beta", "1");
    const argCompletion_t completion = host.cmds.commands["seta"].completion;
    completed.clear();
    completion(nuCmdArgs("seta al", false), Complete);
    EXPECT_EQ(completed, (std::vector<std::string>{"seta alpha", "seta beta"}));
    completed.clear();
    completion(nuCmdArgs("seta alpha 1", false), Complete);
    completion(nuCmdArgs("seta", false), nullptr);
    EXPECT_TRUE(completed.empty());
}

TEST_F(CVarCommandsTest, ToggleFlipsOrCyclesTheValue) {
    struct Case {
        const char* before;
        const char* line;
        const char* after;
        const char* printed;
    };
    const Case cases[] = {
        {"0.5", "toggle v", "0", "set v = 0.000000\n"}, {"0", "toggle v", "1", "set v = 1.000000\n"},
        {"0", "toggle v 7", "7", "set v = 7.000000\n"}, {"7", "toggle v 7", "0", "set v = 0.000000\n"},
        {"c", "toggle v a b c", "a", "set v = a\n"},    {"zzz", "toggle v a b c", "a", "set v = a\n"},
        {"A", "toggle v a b c", "b", "set v = b\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " / " + c.line);
        system.SetCVarString("v", c.before);
        EXPECT_EQ(Printed(c.line), c.printed);
        EXPECT_STREQ(system.GetCVarString("v"), c.after);
    }
}

TEST_F(CVarCommandsTest, ToggleRefusesWhatItCannotChange) {
    nuCVar secret("secret", "0", CVAR_PRIVATE, "");
    nuCVar fixed("fixed", "0", CVAR_ROM, "");
    system.Register(&secret);
    system.Register(&fixed);

    EXPECT_EQ(Printed("toggle"),
              "usage:\n"
              "   toggle <variable>  - toggles between 0 and 1\n"
              "   toggle <variable> <value> - toggles between 0 and <value>\n"
              "   toggle <variable> [string 1] [string 2]...[string n] - cycles through all "
              "strings\n");
    EXPECT_EQ(Printed("toggle nope"), "^3WARNING: ^1Toggle_f: cvar \"nope\" not found\n");
    EXPECT_EQ(host.common.warnings, std::vector<std::string>{"Toggle_f: cvar \"nope\" not found"});
    EXPECT_EQ(Printed("toggle secret"), "toggle is unavailable for private CVar secret\n");
    EXPECT_STREQ(secret.GetString(), "0");
    EXPECT_EQ(Printed("toggle fixed"), "set fixed = 1.000000\nfixed is read only.\n");
    EXPECT_STREQ(fixed.GetString(), "0");
}

TEST_F(CVarCommandsTest, TheSetFamilySetsAndFlags) {
    struct Case {
        const char* line;
        const char* name;
        const char* value;
        int32_t flags; // expected among those below
    };
    const int32_t watched = CVAR_SERVERINFO | CVAR_USERINFO | CVAR_ARCHIVE | CVAR_TOOL;
    const Case cases[] = {
        {"set n1 a b", "n1", "a b", 0},
        {"sets n2 1", "n2", "1", CVAR_SERVERINFO | CVAR_ARCHIVE},
        {"setu n3 1", "n3", "1", CVAR_USERINFO | CVAR_ARCHIVE},
        {"sett n4 1", "n4", "1", CVAR_TOOL},
        // The configuration writes seta lines; a new name does not become archived by it.
        {"seta n5 1", "n5", "1", 0},
        {"set n6", "n6", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Run(c.line);
        const nuCVar* cvar = system.Find(c.name);
        ASSERT_NE(cvar, nullptr);
        EXPECT_STREQ(cvar->GetString(), c.value);
        EXPECT_EQ(cvar->GetFlags() & watched, c.flags);
    }
    const int count = system.NumVariables();
    Run("set");
    EXPECT_EQ(system.NumVariables(), count) << "a line without a name sets nothing";
}

TEST_F(CVarCommandsTest, ResetRestoresTheDefaultQuietly) {
    nuCVar record("com_level", "2", CVAR_INTEGER, "");
    system.Register(&record);
    record.SetInteger(5);
    record.ClearModified();
    system.ClearModifiedFlags(-1);

    EXPECT_EQ(Printed("reset"), "usage: reset <variable>\n");
    EXPECT_EQ(Printed("reset com_level extra"), "usage: reset <variable>\n");
    EXPECT_EQ(Printed("reset nope"), "");
    EXPECT_EQ(Printed("reset COM_LEVEL"), "");
    EXPECT_EQ(record.GetInteger(), 2);
    EXPECT_FALSE(record.IsModified());
    EXPECT_EQ(system.GetModifiedFlags(), 0);
}

TEST_F(CVarCommandsTest, ListCvarsListsSortedMatchesInEachMode) {
    nuCVar second("r_b", "1", CVAR_BOOL | CVAR_RENDERER, "second");
    nuCVar first("R_a", "2", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE, "first", 0.0f, 8.0f);
    nuCVar secret("s_pw", "hidden", CVAR_PRIVATE, "");
    const char* const apis[] = {"best", "gl", nullptr};
    nuCVar api("r_api", "best", 0, "", apis, nullptr);
    nuCVar scale("r_scale", "1", CVAR_FLOAT, "", 0.5f, 2.0f);
    system.Register(&second);
    system.Register(&first);
    system.Register(&secret);
    system.Register(&api);
    system.Register(&scale);

    EXPECT_EQ(Printed("listCvars"), Padded("R_a") + " ^7\"2\"\n" + Padded("r_api") + " ^7\"best\"\n" +
                                        Padded("r_b") + " ^7\"1\"\n" + Padded("r_scale") + " ^7\"1\"\n" +
                                        Padded("s_pw") + " ^7\"<redacted>\"\n" + "\n5 cvars listed\n\n" +
                                        usageBlock);
    EXPECT_EQ(Printed("listCvars r_*"), Padded("R_a") + " ^7\"2\"\n" + Padded("r_api") + " ^7\"best\"\n" +
                                            Padded("r_b") + " ^7\"1\"\n" + Padded("r_scale") + " ^7\"1\"\n" +
                                            "\n4 cvars listed\n\n" + usageBlock);
    // Columns: type, category, then UI SI ST CH IN RO AR MO.
    const std::string none = "   ";
    const std::string cheatRow = none + none + "ST " + "CH " + none + none + none + "MO \n";
    EXPECT_EQ(Printed("listCvars -flags r_"), Padded("R_a") + " ^2I " + "^7SYS  " + none + none + "ST " +
                                                  none + none + none + "AR " + "MO \n" + Padded("r_api") +
                                                  " ^7S " + "^7     " + cheatRow + Padded("r_b") + " ^5B " +
                                                  "^7RNDR " + cheatRow + Padded("r_scale") + " ^1F " +
                                                  "^7     " + cheatRow + "\n4 cvars listed\n\n" + usageBlock);
    EXPECT_EQ(Printed("listCvars -type r_*"), Padded("R_a") + " ^2int ^7[0, 8]\n" + Padded("r_api") +
                                                  " ^7string ^7[^7best^7, gl^7]\n" + Padded("r_b") +
                                                  " ^5bool\n" + Padded("r_scale") + " ^1float ^7[0.5, 2]\n" +
                                                  "\n4 cvars listed\n\n" + usageBlock);
    EXPECT_EQ(Printed("listCvars -help r_b"),
              Padded("r_b") + " ^7second\n" + "\n1 cvars listed\n\n" + usageBlock);
}

TEST_F(CVarCommandsTest, DescriptionsWrapAtTheColumn) {
    const std::string indent = "\n" + std::string(33, ' ');
    struct Case {
        const char* description;
        std::string wrapped;
    };
    const Case cases[] = {
        {"short", "short"},
        {"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk",
         "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii" + indent + "jjjj kkkk"},
        {"one\ntwo", "one" + indent + "two"},
        {"path/to/a/rather/long/folder/name/that/keeps/on/going",
         "path/to/a/rather/long/folder/name/that/keeps" + indent + "on/going"},
        // A run longer than the column breaks hard.
        {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx" + indent + "xxxxxx"},
    };
    for (const Case& c : cases) {
        nuCVarSystemLocal fresh;
        nuCVar record("v", "0", 0, c.description);
        fresh.Register(&record);
        host.common.printed.clear();
        fresh.ListByFlags(nuCmdArgs("listCvars - help", false), CVAR_ALL);
        EXPECT_EQ(host.common.printed,
                  Padded("v") + " ^7" + c.wrapped + "\n" + "\n1 cvars listed\n\n" + usageBlock)
            << c.description;
    }
}

TEST_F(CVarCommandsTest, CvarRestartDropsCreatedVariablesAndResetsDeclaredOnes) {
    nuCVar fixed("k_rom", "1", CVAR_ROM, "");
    nuCVar startup("k_init", "1", CVAR_INIT, "");
    nuCVar declared("k_declared", "1", 0, "");
    system.SetCVarString("k_early", "x");
    system.Register(&fixed);
    system.Register(&startup);
    system.Register(&declared);
    system.SetCVarString("k_late", "y");
    system.SetCVarString("k_rom", "5");
    system.SetCVarString("k_init", "5");
    system.SetCVarString("k_declared", "5");

    Run("cvar_restart");
    EXPECT_EQ(system.Find("k_early"), nullptr);
    EXPECT_EQ(system.Find("k_late"), nullptr);
    EXPECT_STREQ(fixed.GetString(), "5");
    EXPECT_STREQ(startup.GetString(), "5");
    EXPECT_STREQ(declared.GetString(), "1");
    ASSERT_EQ(system.NumVariables(), 3);
    // The hash still finds every variable after the renumbering.
    EXPECT_EQ(system.Find("K_ROM"), fixed.GetTarget());
    EXPECT_EQ(system.Find("k_declared"), declared.GetTarget());
    system.SetCVarString("k_new", "1");
    EXPECT_EQ(system.GetCVarInteger("k_new"), 1);
}

} // namespace

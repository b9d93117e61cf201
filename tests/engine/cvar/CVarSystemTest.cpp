// The console-variable system: values normalised by type, bounds and value list, the
// refusals, merging of declarations, private variables, the dictionary and configuration
// forms, change recorders, completion and the hooks a change must reach.

#include "engine/cvar/CVarSystemLocal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "TestHost.h"
#include "corelib/CmdArgs.h"
#include "engine/NativeRoute.h"
#include "platform/system/MainThread.h"

namespace {

class CVarSystemTest : public ::testing::Test {
protected:
    ~CVarSystemTest() override {
        cvarSystem = nullptr;
        cvarAsyncClientActiveHook = nullptr;
        cvarSyncRenderThreadHook = nullptr;
    }

    bool RunCommand(const char* line) {
        const nuCmdArgs args(line, false);
        return system.Command(args);
    }

    TestHost host;
    nuCVarSystemLocal system;
};

const char* const levels[] = {"low", "high", nullptr};

TEST_F(CVarSystemTest, ValuesAreNormalisedByTypeBoundsAndList) {
    struct Case {
        int32_t flags;
        float min;
        float max;
        const char* const* list;
        const char* input;
        const char* text;
        int32_t integer;
        float number;
    };
    const Case cases[] = {
        {CVAR_INTEGER, 0, 10, nullptr, "15", "10", 10, 10.0f},
        {CVAR_INTEGER, 0, 10, nullptr, "3.7", "3", 3, 3.0f},
        {CVAR_INTEGER, 0, 10, nullptr, "abc", "0", 0, 0.0f},
        {CVAR_INTEGER, 1, -1, nullptr, "-42", "-42", -42, -42.0f},
        // Saturates instead of overflowing.
        {CVAR_INTEGER, 1, -1, nullptr, "99999999999", "99999999999", INT32_MAX,
         static_cast<float>(INT32_MAX)},
        {CVAR_FLOAT, 1, -1, nullptr, "2.50", "2.50", 2, 2.5f},
        {CVAR_FLOAT, 1, -1, nullptr, "x", "0", 0, 0.0f},
        {CVAR_FLOAT, 0, 1, nullptr, "1.5", "1", 1, 1.0f},
        {CVAR_FLOAT, 0, 1, nullptr, "0.250", "0.25", 0, 0.25f},
        // A NaN would pass both bound checks; a bounded variable takes its minimum.
        {CVAR_FLOAT, 0.5f, 1, nullptr, "nan", "0.5", 0, 0.5f},
        {CVAR_BOOL, 1, -1, nullptr, "2", "1", 1, 1.0f},
        {CVAR_BOOL, 1, -1, nullptr, "abc", "0", 0, 0.0f},
        {0, 1, -1, levels, "HIGH", "high", 1, 1.0f},
        {0, 1, -1, levels, "medium", "low", 0, 0.0f},
        {0, 1, -1, nullptr, "2.5", "2.5", 2, 2.5f},
        {0, 1, -1, nullptr, "12345678901234567890123456789012", "12345678901234567890123456789012", 0, 0.0f},
        // Bounds only guide completion on a string variable.
        {0, 0, 2, nullptr, "7", "7", 7, 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " flags " + std::to_string(c.flags));
        nuCVarSystemLocal fresh;
        nuCVar record = c.list != nullptr ? nuCVar("v", c.list[0], c.flags, "", c.list, nullptr)
                                          : nuCVar("v", "0", c.flags, "", c.min, c.max);
        fresh.Register(&record);
        record.SetString(c.input);
        EXPECT_STREQ(record.GetString(), c.text);
        EXPECT_EQ(record.GetInteger(), c.integer);
        EXPECT_FLOAT_EQ(record.GetFloat(), c.number);
    }
}

TEST_F(CVarSystemTest, AVariableCreatedByNameTakesItsDeclarationLater) {
    system.SetCVarString("myVar", "5");
    nuCVar* created = system.Find("MYVAR");
    ASSERT_NE(created, nullptr);
    EXPECT_STREQ(created->GetName(), "myVar");
    EXPECT_STREQ(created->GetString(), "5");
    EXPECT_STREQ(created->GetResetString(), "5");
    EXPECT_STREQ(created->GetDescription(), "");
    EXPECT_EQ(created->GetFlags() & (CVAR_CHEAT | CVAR_MODIFIED | CVAR_STATIC), CVAR_CHEAT | CVAR_MODIFIED);
    EXPECT_EQ(system.GetCVarInteger("myvar"), 5);

    nuCVar record("myvar", "2", CVAR_INTEGER, "declared", 0.0f, 3.0f);
    system.Register(&record);
    EXPECT_EQ(record.GetTarget(), created);
    EXPECT_STREQ(record.GetString(), "5") << "the value set earlier survives";
    EXPECT_STREQ(record.GetResetString(), "2");
    EXPECT_STREQ(record.GetDescription(), "declared");
    EXPECT_NE(record.GetFlags() & CVAR_STATIC, 0);
    EXPECT_EQ(system.NumVariables(), 1);
    record.SetString("9");
    EXPECT_STREQ(record.GetString(), "3") << "the bounds apply at the next change";
    EXPECT_TRUE(host.common.warnings.empty());
}

TEST_F(CVarSystemTest, ADifferentCaseIsNoChangeUnlessTheValueIsCaseSensitive) {
    for (const bool caseSensitive : {false, true}) {
        nuCVarSystemLocal fresh;
        nuCVar record("v", "abc", caseSensitive ? CVAR_CASE_SENSITIVE : 0, "");
        fresh.Register(&record);
        record.ClearModified();
        fresh.ClearModifiedFlags(-1);
        record.SetString("ABC");
        EXPECT_EQ(record.IsModified(), caseSensitive);
        EXPECT_STREQ(record.GetString(), caseSensitive ? "ABC" : "abc");
        EXPECT_EQ(fresh.GetModifiedFlags() != 0, caseSensitive);
    }
}

TEST_F(CVarSystemTest, ConsoleChangesAreRefusedAsTheFlagsAndTheGameSay) {
    struct Case {
        int32_t flags;
        bool multiplayer;
        bool cheatsAllowed;
        bool clientActive;
        const char* printed; // "" when the change goes through
    };
    const Case cases[] = {
        {CVAR_ROM, false, false, false, "v is read only.\n"},
        {CVAR_INIT, false, false, false, "v is write protected.\n"},
        {0, true, false, false, "v cannot be changed in multiplayer.\n"},
        {0, true, true, false, ""},
        {CVAR_NOCHEAT, true, false, false, ""},
        {CVAR_NETWORKSYNC, true, false, true,
         "v is a synced over the network and cannot be changed on a multiplayer client.\n"},
        {CVAR_NETWORKSYNC, true, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        nuCVarSystemLocal fresh;
        nuCVar record("v", "0", c.flags, "");
        fresh.Register(&record);
        fresh.SetCVarString("sv_cheats", c.cheatsAllowed ? "1" : "0");
        host.session.multiplayer = c.multiplayer;
        static bool clientActive;
        clientActive = c.clientActive;
        cvarAsyncClientActiveHook = [] { return clientActive; };
        host.common.printed.clear();

        const nuCmdArgs args("v 1", false);
        EXPECT_TRUE(fresh.Command(args));
        EXPECT_EQ(host.common.printed, c.printed);
        EXPECT_STREQ(record.GetString(), c.printed[0] == '\0' ? "1" : "0");

        // The program's own sets are forced past read-only and init.
        if ((c.flags & (CVAR_ROM | CVAR_INIT)) != 0) {
            fresh.SetCVarString("v", "2");
            EXPECT_STREQ(record.GetString(), "2");
        }
    }
    host.session.multiplayer = false;
}

TEST_F(CVarSystemTest, ASecondDeclarationWarnsOfWhatDiffersAndWins) {
    struct Case {
        const char* value;
        int32_t flags;
        float max;
        const char* warning; // "" for none
    };
    const Case cases[] = {
        {"1", CVAR_INTEGER, 10.0f, ""},
        {"2", CVAR_INTEGER, 10.0f, "CVar 'v' declared multiple times with different initial value"},
        {"1", CVAR_FLOAT, 10.0f, "CVar 'v' declared multiple times with different type"},
        {"1", CVAR_INTEGER, 5.0f, "CVar 'v' declared multiple times with different minimum/maximum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        nuCVarSystemLocal fresh;
        nuCVar first("v", "1", CVAR_INTEGER, "first", 0.0f, 10.0f);
        nuCVar second("V", c.value, c.flags, "second", 0.0f, c.max);
        fresh.Register(&first);
        host.common.warnings.clear();
        fresh.Register(&second);
        if (c.warning[0] == '\0') {
            EXPECT_TRUE(host.common.warnings.empty());
        } else {
            EXPECT_EQ(host.common.warnings, std::vector<std::string>{c.warning});
        }
        EXPECT_EQ(first.GetTarget(), second.GetTarget());
        EXPECT_STREQ(first.GetResetString(), c.value);
        EXPECT_STREQ(first.GetDescription(), "second");
        EXPECT_EQ(first.GetMaxValue(), c.max);
    }
}

TEST_F(CVarSystemTest, APrivateValueNeverLeavesTheSystem) {
    nuCVar secret("net_pw", "",
                  CVAR_SYSTEM | CVAR_NOCHEAT | CVAR_CASE_SENSITIVE | CVAR_PRIVATE | CVAR_ARCHIVE |
                      CVAR_SERVERINFO,
                  "the password");
    nuCVar plain("net_port", "27666", CVAR_ARCHIVE | CVAR_SERVERINFO, "");
    system.Register(&secret);
    system.Register(&plain);
    cvarSystem = &system;
    secret.SetString("hunter2");

    EXPECT_TRUE(RunCommand("net_pw"));
    EXPECT_EQ(host.common.printed, "\"net_pw\" is:\"<redacted>\"^7 default:\"<redacted>\"\n^7the password\n");

    nuFile* file = host.fileSystem.OpenFileWrite("config.cfg", "fs_savepath");
    ASSERT_NE(file, nullptr);
    system.WriteFlaggedVariables(CVAR_ARCHIVE, "seta", file);
    host.fileSystem.CloseFile(file);
    EXPECT_EQ(host.fileSystem.Contents("config.cfg"), "seta net_port \"27666\"\r\n");

    const nuDict* moved = system.MoveCVarsToDict(CVAR_SERVERINFO);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->NumEntries(), 1);
    EXPECT_EQ(moved->FindKey("net_pw"), nullptr);

    nuDict remote;
    remote.Set("net_pw", "stolen");
    remote.Set("net_port", "1");
    system.SetCVarsFromDict(remote);
    EXPECT_STREQ(secret.GetString(), "hunter2");
    EXPECT_STREQ(plain.GetString(), "1");

    nuStr value;
    EXPECT_FALSE(CVar_GetDefaultValue("net_pw", value));
    EXPECT_TRUE(CVar_GetDefaultValue("NET_PORT", value));
    EXPECT_STREQ(value.c_str(), "27666");
    EXPECT_FALSE(CVar_GetDefaultValue("missing", value));

    EXPECT_TRUE(system.TextHoldsPrivateValue("say hunter2"));
    EXPECT_TRUE(system.TextHoldsPrivateValue("\"xhunter2y\""));
    EXPECT_FALSE(system.TextHoldsPrivateValue("say hunter"));
    EXPECT_FALSE(system.TextHoldsPrivateValue(nullptr));
}

TEST_F(CVarSystemTest, APrivateNameIsFoundAsAWordAnywhereInALine) {
    nuCVar secret("net_pw", "", CVAR_PRIVATE, "");
    EXPECT_FALSE(system.MentionsPrivateCVar("set net_pw x")) << "nothing private is registered yet";
    system.Register(&secret);
    struct Case {
        const char* text;
        bool mentions;
    };
    const Case cases[] = {
        {"set net_pw hunter2", true}, {"vstr NET_PW", true},      {"echo \"net_pw\"", true},
        {"a;net_pw 1", true},         {"net_pw", true},           {"set net_pwExtra 1", false},
        {"set my_net_pw 1", false},   {"echo net_pw.old", false}, {"", false},
        {"say hello", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(system.MentionsPrivateCVar(c.text), c.mentions) << c.text;
        EXPECT_EQ(system.IsPrivateCommandText(c.text), c.mentions) << c.text;
    }
    EXPECT_FALSE(system.MentionsPrivateCVar(nullptr));
    // An empty private value is part of every text; it must not make every text private.
    EXPECT_FALSE(system.TextHoldsPrivateValue("say hello"));
}

TEST_F(CVarSystemTest, RemoteValuesNeedExactlyOneAuthority) {
    nuCVar server("si_name", "a", CVAR_SERVERINFO, "");
    nuCVar serverRom("si_version", "a", CVAR_SERVERINFO | CVAR_ROM, "");
    nuCVar user("ui_name", "a", CVAR_USERINFO, "");
    system.Register(&server);
    system.Register(&serverRom);
    system.Register(&user);
    nuDict dict;
    dict.Set("si_name", "b");
    dict.Set("si_version", "b");
    dict.Set("ui_name", "b");
    dict.Set("unknown", "b");

    for (const int32_t authority : {CVAR_SERVERINFO | CVAR_USERINFO, 0}) {
        host.common.warnings.clear();
        EXPECT_FALSE(system.SetCVarsFromDictByFlags(dict, authority));
        char expected[80];
        std::snprintf(expected, sizeof(expected),
                      "SetCVarsFromDictByFlags: invalid remote CVar authority 0x%x",
                      static_cast<unsigned>(authority));
        EXPECT_EQ(host.common.warnings, std::vector<std::string>{expected});
    }
    EXPECT_STREQ(server.GetString(), "a");

    EXPECT_TRUE(system.SetCVarsFromDictByFlags(dict, CVAR_SERVERINFO));
    EXPECT_STREQ(server.GetString(), "b");
    EXPECT_STREQ(serverRom.GetString(), "b");
    EXPECT_STREQ(user.GetString(), "a");
    EXPECT_EQ(system.Find("unknown"), nullptr);
}

TEST_F(CVarSystemTest, TheConfigurationHoldsFlaggedVariablesInRegistrationOrder) {
    nuCVar second("b_second", "2", CVAR_ARCHIVE, "");
    nuCVar first("a_first", "1", CVAR_ARCHIVE, "");
    nuCVar unflagged("c_unflagged", "3", 0, "");
    system.Register(&second);
    system.Register(&first);
    system.Register(&unflagged);
    // Values can come from a server: a quote or a line break must not end the line's
    // quoted text and leave commands of its own behind it.
    system.SetCVarString("d_remote", "x\"; quit; \"\nbind a quit", CVAR_ARCHIVE);

    nuFile* file = host.fileSystem.OpenFileWrite("KelvanorConfig.cfg", "fs_savepath");
    ASSERT_NE(file, nullptr);
    system.WriteFlaggedVariables(CVAR_ARCHIVE, "seta", file);
    system.WriteFlaggedVariables(CVAR_ARCHIVE, "seta", nullptr);
    host.fileSystem.CloseFile(file);
    EXPECT_EQ(host.fileSystem.Contents("KelvanorConfig.cfg"),
              "seta b_second \"2\"\r\n"
              "seta a_first \"1\"\r\n"
              "seta d_remote \"x'; quit; ' bind a quit\"\r\n");
}

TEST_F(CVarSystemTest, ResettingFlaggedVariablesCountsAsAChange) {
    nuCVar archived("a", "1", CVAR_ARCHIVE | CVAR_INTEGER, "");
    nuCVar other("b", "1", CVAR_INTEGER, "");
    system.Register(&archived);
    system.Register(&other);
    archived.SetInteger(5);
    other.SetInteger(5);
    archived.ClearModified();
    system.ClearModifiedFlags(-1);

    system.ResetFlaggedVariables(CVAR_ARCHIVE);
    EXPECT_EQ(archived.GetInteger(), 1);
    EXPECT_TRUE(archived.IsModified());
    EXPECT_NE(system.GetModifiedFlags() & CVAR_ARCHIVE, 0);
    EXPECT_EQ(other.GetInteger(), 5);
}

TEST_F(CVarSystemTest, ChangeRecordersSeeEverySetOfTheirOwnThread) {
    nuCVar watched("r_watched", "1", 0, "");
    nuCVar elsewhere("r_elsewhere", "1", 0, "");
    system.Register(&watched);
    system.Register(&elsewhere);
    const char* const names[] = {"R_WATCHED", "r_elsewhere", "r_watchedx"};
    bool touched[3] = {};
    cvarChangeRecorder_t recorder{nullptr, names, touched, 3};
    CVar_PushChangeRecorder(&recorder);
    system.SetCVarString("r_watched", "1"); // the same value still counts
    std::thread other([&] { system.SetCVarString("r_elsewhere", "2"); });
    other.join();
    CVar_PopChangeRecorder(&recorder);
    system.SetCVarString("r_watchedx", "1");

    EXPECT_TRUE(touched[0]);
    EXPECT_FALSE(touched[1]);
    EXPECT_FALSE(touched[2]);
    EXPECT_EQ(cvarChangeRecorders, nullptr);
}

void Collect(const char* text);
std::vector<std::string> collected;
void Collect(const char* text) {
    collected.emplace_back(text);
}

void OtherCompletion(const nuCmdArgs&, void (*)(const char*)) {}

const char* const renderApis[] = {"best", "vulkan", "gl", nullptr};

TEST_F(CVarSystemTest, CompletionsOfferValuesAndOutliveNoModule) {
    nuCVar flag("com_flag", "0", CVAR_BOOL | CVAR_GAME, "");
    nuCVar level("com_level", "0", CVAR_INTEGER, "", 0.0f, 2.0f, CVar_IntegerRangeCompletion<0, 2>);
    nuCVar api("r_api", "best", 0, "", renderApis, CVar_ListCompletion<renderApis>);
    system.Register(&flag);
    system.Register(&level);
    system.Register(&api);

    collected.clear();
    system.ArgCompletion("/COM_FLAG", Collect);
    system.ArgCompletion("com_level 1", Collect);
    system.ArgCompletion("r_api", Collect);
    system.ArgCompletion("unknown", Collect);
    // The completer builds on the line as it was typed.
    EXPECT_EQ(collected, (std::vector<std::string>{"/COM_FLAG 0", "/COM_FLAG 1", "com_level 0", "com_level 1",
                                                   "com_level 2", "r_api best", "r_api vulkan", "r_api gl"}));
    collected.clear();
    system.CommandCompletion(Collect);
    EXPECT_EQ(collected, (std::vector<std::string>{"com_flag", "com_level", "r_api"}));

    nuCVarCompletionSnapshot snapshot(&system);
    EXPECT_EQ(snapshot.Restore(), 0) << "nothing captured";
    snapshot.Capture();
    system.RemoveFlaggedAutoCompletion(CVAR_GAME);
    EXPECT_EQ(flag.GetValueCompletion(), nullptr);
    nuCVar late("com_late", "0", 0, "", 1.0f, -1.0f, OtherCompletion);
    system.Register(&late);
    EXPECT_EQ(snapshot.Restore(), 2) << "one given back, one dropped";
    EXPECT_EQ(api.GetValueCompletion(), CVar_ListCompletion<renderApis>);
    EXPECT_EQ(flag.GetValueCompletion(), CVar_BoolCompletion);
    EXPECT_EQ(late.GetValueCompletion(), nullptr);
    snapshot.Clear();
    EXPECT_FALSE(snapshot.IsCaptured());
}

TEST_F(CVarSystemTest, TheValueListIsTheSystemsOwnCopy) {
    const char* table[] = {"best", "vulkan", "gl", nullptr};
    nuCVar api("r_api", "best", 0, "", table, nullptr);
    system.Register(&api);
    ASSERT_NE(api.GetValueStrings(), nullptr);
    EXPECT_NE(api.GetValueStrings(), table);
    table[1] = "changed";
    EXPECT_STREQ(api.GetValueStrings()[1], "vulkan");
    EXPECT_EQ(api.GetValueStrings()[3], nullptr);
    api.SetString("GL");
    EXPECT_STREQ(api.GetString(), "gl");
    EXPECT_EQ(api.GetInteger(), 2);
}

TEST_F(CVarSystemTest, ACommandLineShowsOrSetsTheVariableItNames) {
    nuCVar record("com_speed", "3", CVAR_INTEGER, "how fast");
    system.Register(&record);

    EXPECT_TRUE(RunCommand("/com_speed"));
    EXPECT_EQ(host.common.printed, "\"com_speed\" is:\"3\"^7 default:\"3\"\n^7how fast\n");
    EXPECT_TRUE(RunCommand("COM_SPEED 7 8"));
    EXPECT_STREQ(record.GetString(), "7") << "the joined text \"7 8\" reads as 7";
    EXPECT_FALSE(RunCommand("com_unknown 1"));
}

TEST_F(CVarSystemTest, ChangesReachTheRenderThreadAndTheTextRoute) {
    ASSERT_NE(Sys_ClaimMainThread(), 0u);
    nuCVar renderer("r_thing", "0", CVAR_RENDERER, "");
    system.Register(&renderer);
    static int syncs;
    syncs = 0;
    cvarSyncRenderThreadHook = [] { syncs++; };
    renderer.SetString("1");
    renderer.SetString("1");
    EXPECT_EQ(syncs, 1);
    system.Restart();
    EXPECT_EQ(syncs, 2) << "the reset changed the value";

    system.SetCVarString("com_asyncInput", "0");
    const uint64_t generation = NativeRoute_Generation();
    ASSERT_NE(generation, 0u);
    system.SetCVarString("com_asyncInput", "1");
    EXPECT_EQ(NativeRoute_Generation(), generation + 1);
    system.SetCVarString("com_asyncInput", "1");
    EXPECT_EQ(NativeRoute_Generation(), generation + 1) << "no change, no invalidation";
    nuCVar declared("com_asyncInput", "0", CVAR_BOOL, "");
    system.Register(&declared);
    EXPECT_EQ(NativeRoute_Generation(), generation + 2) << "a declaration merged into it";
    Sys_ReleaseMainThreadToken();
}

TEST_F(CVarSystemTest, ShutdownDropsEveryVariable) {
    system.Init();
    EXPECT_TRUE(system.IsInitialized());
    system.SetCVarString("a", "1");
    system.SetModifiedFlags(CVAR_ARCHIVE);
    system.Shutdown();
    EXPECT_FALSE(system.IsInitialized());
    EXPECT_EQ(system.NumVariables(), 0);
    EXPECT_EQ(system.Find("a"), nullptr);
    EXPECT_STREQ(system.GetCVarString("a"), "");
    system.Init();
    EXPECT_EQ(system.GetModifiedFlags(), 0);
}

} // namespace

// The command system: registration, the buffer's lines and waits, the fall-through to
// console variables and impulses, the multiplayer restriction and the built-in commands.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestHost.h"
#include "corelib/CmdArgs.h"
#include "engine/CVar.h"
#include "engine/UsercmdGen.h"
#include "engine/common/CmdSystemLocal.h"

namespace {

std::vector<std::string> ran;

void Rec_f(const nuCmdArgs& args) {
    std::string line;
    for (int i = 0; i < args.Argc(); i++) {
        line += (i > 0 ? "|" : "") + std::string(args.Argv(i));
    }
    ran.push_back(line);
}

void Other_f(const nuCmdArgs&) {
    ran.push_back("other");
}

class RecordingUsercmdGen : public nuUsercmdGen {
public:
    int ImpulseForName(const char* name) override {
        return nuStr::Icmpn(name, "_impulse", 8) == 0 ? std::atoi(name + 8) : -1;
    }
    void QueueImpulse(int impulse) override { impulses.push_back(impulse); }
    std::vector<int> impulses;
};

class CmdSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        cmdSystem = &system;
        system.Init();
        system.AddCommand("rec", Rec_f, CMD_FL_SYSTEM, "records its arguments");
        ran.clear();
    }
    void TearDown() override {
        usercmdGen = nullptr;
        system.Shutdown();
    }

    // Buffers the text and runs the buffer once.
    void Run(const char* text) {
        system.BufferCommandText(CMD_EXEC_APPEND, text);
        system.ExecuteCommandBuffer();
    }

    TestHost host;
    nuCmdSystemLocal system;
};

TEST_F(CmdSystemTest, LinesSplitAtUnquotedSemicolonsAndAtEveryLineBreak) {
    struct lineCase_t {
        const char* text;
        std::vector<std::string> expected;
    };
    const lineCase_t cases[] = {
        {"rec a;rec b\n", {"rec|a", "rec|b"}},
        {"rec \"x;y\" z\n", {"rec|x;y|z"}},
        {"rec \"open\nrec b\n", {"rec", "rec|b"}},
        {"rec a\r\nrec b", {"rec|a", "rec|b"}},
        {"/rec slash;\\rec back;REC upper\n", {"/rec|slash", "/rec|back", "REC|upper"}},
        {";;\n\n", {}},
    };
    for (const lineCase_t& c : cases) {
        ran.clear();
        Run(c.text);
        EXPECT_EQ(ran, c.expected) << c.text;
        EXPECT_EQ(system.BufferLength(), 0) << c.text;
    }
}

TEST_F(CmdSystemTest, WaitDelaysTheLinesBehindItByCalls) {
    Run("rec 1; wait; rec 2\n");
    EXPECT_EQ(ran, std::vector<std::string>{"rec|1"});
    system.ExecuteCommandBuffer();
    EXPECT_EQ(ran, (std::vector<std::string>{"rec|1", "rec|2"}));

    struct waitCase_t {
        const char* wait;
        int callsBeforeRun;
    };
    // A negative count would stop the buffer for good; it delays nothing, like 0.
    const waitCase_t cases[] = {
        {"wait 3", 3}, {"wait 0", 0}, {"wait -5", 0}, {"waitMsec -20", 0}, {"waitMsec 0", 0}};
    for (const waitCase_t& c : cases) {
        ran.clear();
        Run((std::string(c.wait) + ";rec after\n").c_str());
        int calls = 0;
        while (ran.empty() && calls < 10) {
            calls++;
            system.ExecuteCommandBuffer();
        }
        EXPECT_EQ(calls, c.callsBeforeRun) << c.wait;
    }
}

TEST_F(CmdSystemTest, LongMillisecondWaitHoldsTheBufferWithoutOverflowing) {
    // The deadline is far in the future: the sum must not wrap into the past.
    Run("waitMsec 2147483000;rec later\n");
    system.ExecuteCommandBuffer();
    EXPECT_TRUE(ran.empty());
    EXPECT_GT(system.BufferLength(), 0);
}

TEST_F(CmdSystemTest, UnknownNamesFallThroughToVariablesThenImpulses) {
    RecordingUsercmdGen generator;
    usercmdGen = &generator;
    host.cvars.values["g_speed"] = "320";

    Run("g_speed 400 fast\n_impulse12\n_impulse13 extra\nnoSuchThing 1\n/\n");

    EXPECT_EQ(host.cvars.values["g_speed"], "400 fast");
    EXPECT_EQ(generator.impulses, std::vector<int>{12});
    EXPECT_NE(host.common.printed.find("Command '_impulse13' does not take arguments.\n"), std::string::npos);
    EXPECT_NE(host.common.printed.find("Unknown command 'noSuchThing'\n"), std::string::npos);
    EXPECT_NE(host.common.printed.find("Unknown command '/'\n"), std::string::npos);
}

TEST_F(CmdSystemTest, CommandWithoutHandlerShowsOrSetsTheVariableOfItsName) {
    host.cvars.values["r_mode"] = "3";
    system.AddCommand("r_mode", nullptr, CMD_FL_SYSTEM, "a name shared with a variable");
    Run("r_mode 5\n");
    EXPECT_EQ(host.cvars.values["r_mode"], "5");
}

TEST_F(CmdSystemTest, CheatAndToolCommandsNeedCheatsInMultiplayer) {
    system.AddCommand("noclip", Rec_f, CMD_FL_GAME | CMD_FL_CHEAT, "cheat");
    system.AddCommand("dmap", Rec_f, CMD_FL_TOOL, "tool");
    host.session.multiplayer = true;

    Run("NOCLIP\ndmap m\n");
    EXPECT_TRUE(ran.empty());
    // The message names the command as registered.
    EXPECT_NE(host.common.printed.find("Command 'noclip' not valid in multiplayer mode.\n"),
              std::string::npos);
    EXPECT_NE(host.common.printed.find("Command 'dmap' not valid in multiplayer mode.\n"), std::string::npos);

    for (const char* cheatSwitch : {"sv_cheats", "net_allowCheats"}) {
        ran.clear();
        host.cvars.values = {{cheatSwitch, "1"}};
        Run("noclip\n");
        EXPECT_EQ(ran, std::vector<std::string>{"noclip"}) << cheatSwitch;
    }

    ran.clear();
    host.cvars.values.clear();
    host.session.multiplayer = false;
    Run("noclip\n");
    EXPECT_EQ(ran, std::vector<std::string>{"noclip"});
}

TEST_F(CmdSystemTest, RegisteringANameTwice) {
    system.AddCommand("rec", Other_f, CMD_FL_SYSTEM, "another handler");
    EXPECT_NE(host.common.printed.find("nuCmdSystemLocal::AddCommand: rec already defined\n"),
              std::string::npos);
    host.common.Clear();
    system.AddCommand("rec", Rec_f, CMD_FL_GAME, "the same handler again");
    EXPECT_EQ(host.common.printed, "");
    EXPECT_EQ(system.CommandFlags("rec"), CMD_FL_SYSTEM);

    // The duplicate test is case-sensitive; lookups are not, and find the most recent one.
    system.AddCommand("REC", Other_f, CMD_FL_SYSTEM, "other case");
    EXPECT_TRUE(system.HasCommand("REC"));
    Run("rec\n");
    EXPECT_EQ(ran, std::vector<std::string>{"other"});

    system.RemoveCommand("REC");
    system.RemoveFlaggedCommands(CMD_FL_SYSTEM);
    EXPECT_FALSE(system.HasCommand("rec"));
    EXPECT_FALSE(system.HasCommand("echo"));
}

TEST_F(CmdSystemTest, BufferLimitsAreExactAndAFullBufferRuns) {
    const int limit = nuCmdSystemLocal::MAX_CMD_BUFFER;
    // An append may bring the buffer to 65,535 bytes, never 65,536.
    std::string text(static_cast<size_t>(limit - 1), ' ');
    system.AppendCommandText(text.c_str());
    EXPECT_EQ(system.BufferLength(), limit - 1);
    system.AppendCommandText(" ");
    EXPECT_EQ(system.BufferLength(), limit - 1);
    EXPECT_NE(host.common.printed.find("nuCmdSystemLocal::AppendText: buffer overflow\n"), std::string::npos);
    system.ExecuteCommandBuffer();
    EXPECT_EQ(system.BufferLength(), 0);

    // An insert may fill it to the last byte with its newline; such a buffer runs, and the
    // line that ends at the very end still runs whole.
    std::string lines(static_cast<size_t>(limit - 1 - 8), ' ');
    lines += "rec last";
    system.InsertCommandText(lines.c_str());
    EXPECT_EQ(system.BufferLength(), limit);
    system.InsertCommandText("");
    EXPECT_NE(host.common.printed.find("nuCmdSystemLocal::InsertText: buffer overflow\n"), std::string::npos);
    system.ExecuteCommandBuffer();
    EXPECT_EQ(ran, std::vector<std::string>{"rec|last"});
    EXPECT_EQ(system.BufferLength(), 0);
}

TEST_F(CmdSystemTest, FreedBufferEndIsZeroAfterEveryLine) {
    system.BufferCommandText(CMD_EXEC_APPEND, "rec secret;wait;rec next\n");
    system.ExecuteCommandBuffer();
    const int length = system.BufferLength();
    const char* data = system.BufferData();
    for (int i = length; i < nuCmdSystemLocal::MAX_CMD_BUFFER; i++) {
        ASSERT_EQ(data[i], '\0') << i;
    }
}

TEST_F(CmdSystemTest, ARestartEmptiesTheBufferToZeros) {
    // Text held back by a wait survives until the system starts again.
    Run("waitMsec 2147483000;rec secret\n");
    ASSERT_GT(system.BufferLength(), 0);
    for (int restart = 0; restart < 2; restart++) {
        if (restart == 0) {
            system.Init();
        } else {
            Run("waitMsec 2147483000;rec secret\n");
            system.Shutdown();
        }
        EXPECT_EQ(system.BufferLength(), 0);
        const char* data = system.BufferData();
        EXPECT_EQ(std::count(data, data + nuCmdSystemLocal::MAX_CMD_BUFFER, '\0'),
                  nuCmdSystemLocal::MAX_CMD_BUFFER);
    }
}

TEST_F(CmdSystemTest, TokenizedCommandsKeepTheirArgumentsWhole) {
    nuCmdArgs args;
    args.AppendArg("rec");
    args.AppendArg("a;b \"quoted\"");
    args.AppendArg("");
    system.BufferCommandText(CMD_EXEC_APPEND, "rec before\n");
    system.BufferCommandArgs(CMD_EXEC_APPEND, args);
    system.BufferCommandText(CMD_EXEC_APPEND, "rec after\n");
    system.ExecuteCommandBuffer();
    EXPECT_EQ(ran, (std::vector<std::string>{"rec|before", "rec|a;b \"quoted\"|", "rec|after"}));

    // A marker line without a queued command runs nothing.
    ran.clear();
    Run("_execTokenized\n");
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(host.common.warnings,
              std::vector<std::string>{"ignored unmatched internal tokenized-command marker"});
}

TEST_F(CmdSystemTest, BadExecutionKindsAreFatal) {
    EXPECT_THROW(system.BufferCommandText(static_cast<cmdExecution_t>(7), "rec\n"), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(), "nuCmdSystemLocal::BufferCommandText: bad exec type");
    nuCmdArgs args("rec", false);
    EXPECT_THROW(system.BufferCommandArgs(CMD_EXEC_INSERT, args), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(), "nuCmdSystemLocal::BufferCommandArgs: bad exec type");
}

TEST_F(CmdSystemTest, ExecInsertsAFileBeforeWhatIsBuffered) {
    host.fileSystem.AddFile("autoexec.cfg", "rec from file;rec second\n");
    Run("exec autoexec;rec buffered\nexec missing.cfg\nexec\n");
    EXPECT_EQ(ran, (std::vector<std::string>{"rec|from|file", "rec|second", "rec|buffered"}));
    EXPECT_NE(host.common.printed.find("execing autoexec\n"), std::string::npos);
    EXPECT_NE(host.common.printed.find("couldn't exec missing.cfg\n"), std::string::npos);
    EXPECT_NE(host.common.printed.find("exec <filename> : execute a script file\n"), std::string::npos);
    EXPECT_EQ(host.fileSystem.readBuffers, 0);
}

TEST_F(CmdSystemTest, ExecSavePathReadsTheSaveFolderDirectly) {
    host.fileSystem.AddFile("savepath/user.cfg", "rec saved\n");
    Run("exec_savepath user\nexec_savepath absent\n");
    EXPECT_EQ(ran, std::vector<std::string>{"rec|saved"});
    EXPECT_NE(host.common.printed.find("execing user from fs_savepath\n"), std::string::npos);
    EXPECT_NE(host.common.printed.find("couldn't exec absent from fs_savepath\n"), std::string::npos);
    EXPECT_EQ(host.fileSystem.openFiles, 0);
}

TEST_F(CmdSystemTest, ACommandThatBuffersItselfDoesNotHangTheClient) {
    host.fileSystem.AddFile("loop.cfg", "exec loop\n");
    Run("exec loop\n");
    EXPECT_EQ(system.BufferLength(), 0);
    EXPECT_NE(host.common.printed.find("more than 100000 lines in one pass"), std::string::npos);

    // The next pass starts afresh.
    Run("rec fine\n");
    EXPECT_EQ(ran, std::vector<std::string>{"rec|fine"});
}

TEST_F(CmdSystemTest, VstrRunsAVariableButNeverAPrivateOne) {
    static nuCVar secret("test_vstrSecret", "rec leaked", CVAR_SYSTEM | CVAR_PRIVATE, "");
    host.cvars.variables["test_vstrSecret"] = &secret;
    host.cvars.values["macro"] = "rec one;rec two";

    Run("vstr macro\nvstr test_vstrSecret\nvstr unknown\nvstr\n");
    EXPECT_EQ(ran, (std::vector<std::string>{"rec|one", "rec|two"}));
    EXPECT_NE(host.common.printed.find("vstr is unavailable for private CVar test_vstrSecret\n"),
              std::string::npos);
    EXPECT_NE(host.common.printed.find("vstr <variablename> : execute a variable command\n"),
              std::string::npos);
}

TEST_F(CmdSystemTest, EchoParseAndFlashlight) {
    RecordingUsercmdGen generator;
    usercmdGen = &generator;
    Run("echo\necho a \"b c\"\nparse x \"y z\"\nflashlight\nflashlight now\n");
    EXPECT_EQ(host.common.printed, "\na b c \n0: parse\n1: x\n2: y z\nusage: flashlight\n");
    EXPECT_EQ(generator.impulses, std::vector<int>{50});
}

TEST_F(CmdSystemTest, ListsFilterByFlagsAndWildcardWithoutSpaces) {
    system.AddCommand("sv_kick", Rec_f, CMD_FL_GAME, "kicks");
    system.AddCommand("SV_ban", Rec_f, CMD_FL_GAME, "bans");
    system.AddCommand("snd_test", Rec_f, CMD_FL_SOUND, "sound");

    auto line = [](const char* name, const char* description) {
        char text[128];
        std::snprintf(text, sizeof(text), "  %-21s %s\n", name, description);
        return std::string(text);
    };
    const std::string expected = line("SV_ban", "bans") + line("sv_kick", "kicks") + "2 commands\n";
    for (const char* command : {"listCmds sv*", "listCmds s v*", "listGameCmds"}) {
        host.common.Clear();
        Run((std::string(command) + "\n").c_str());
        EXPECT_EQ(host.common.printed, expected) << command;
    }
    host.common.Clear();
    Run("listSoundCmds\n");
    EXPECT_EQ(host.common.printed, line("snd_test", "sound") + "1 commands\n");
}

TEST_F(CmdSystemTest, CompletionOffersNamesAndArguments) {
    std::vector<std::string> offered;
    static std::vector<std::string>* sink = nullptr;
    sink = &offered;
    auto collect = [](const char* text) { sink->push_back(text); };

    system.CommandCompletion(collect);
    EXPECT_NE(std::find(offered.begin(), offered.end(), "waitMsec"), offered.end());
    EXPECT_NE(std::find(offered.begin(), offered.end(), "rec"), offered.end());

    offered.clear();
    host.cvars.values = {{"com_a", "1"}, {"com_b", "2"}};
    system.ArgCompletion("VSTR co", collect);
    EXPECT_EQ(offered, (std::vector<std::string>{"VSTR com_a", "VSTR com_b"}));
}

TEST_F(CmdSystemTest, ExecCompletesConfigFilesAndFoldersAndReusesItsList) {
    host.fileSystem.AddFile("autoexec.cfg", "");
    host.fileSystem.AddFile("default.cfg", "");
    host.fileSystem.AddFile("readme.txt", "");
    host.fileSystem.AddFile("configs/extra.cfg", "");
    std::vector<std::string> offered;
    static std::vector<std::string>* sink = nullptr;
    sink = &offered;
    auto collect = [](const char* text) { sink->push_back(text); };

    system.ArgCompletion("exec a", collect);
    EXPECT_EQ(offered, (std::vector<std::string>{"exec configs/", "exec autoexec.cfg", "exec default.cfg"}));

    offered.clear();
    system.ArgCompletion("exec configs/e", collect);
    EXPECT_EQ(offered, (std::vector<std::string>{"exec configs/extra.cfg"}));

    // The same key again answers from the stored list, even after the files changed.
    offered.clear();
    host.fileSystem.AddFile("configs/more.cfg", "");
    system.ArgCompletion("exec configs/e", collect);
    EXPECT_EQ(offered, (std::vector<std::string>{"exec configs/extra.cfg"}));
}

TEST_F(CmdSystemTest, QueuedReloadRunsOnce) {
    EXPECT_FALSE(system.TakeQueuedReload());
    system.QueueReloadGameModule(nuCmdArgs("rec map m", false));
    EXPECT_STREQ(system.BufferData(), "reloadGameModule\n");
    EXPECT_TRUE(system.TakeQueuedReload());
    EXPECT_EQ(ran, std::vector<std::string>{"rec|map|m"});
    EXPECT_FALSE(system.TakeQueuedReload());
}

} // namespace

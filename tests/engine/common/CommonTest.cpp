// The common object with the real command system: the start-up command line, prints that
// reach the console, the system output and the log, the warning list, the two error paths
// (the fatal ones in a child process) and the static variables handed over at start-up.

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestHost.h"
#include "corelib/CmdArgs.h"
#include "corelib/Lib.h"
#include "corelib/simd/SIMD.h"
#include "engine/CVar.h"
#include "engine/common/CmdSystemLocal.h"
#include "engine/common/CommonCVars.h"
#include "engine/common/CommonLocal.h"
#include "engine/common/StaticGlobals.h"
#include "platform/system/Output.h"
#include "platform/system/SysCVars.h"
#include "render/RenderSystem.h"

namespace {

std::string debugOutput;
std::vector<std::string> ran;

void CaptureDebug(const char* text) {
    debugOutput += text;
}

void Rec_f(const nuCmdArgs& args) {
    std::string line;
    for (int i = 0; i < args.Argc(); i++) {
        line += (i > 0 ? "|" : "") + std::string(args.Argv(i));
    }
    ran.push_back(line);
}

void Fail_f(const nuCmdArgs& args) {
    nuLib::Error("%s failed", args.Argv(0));
}

class FakeRenderSystem : public nuRenderSystem {
public:
    bool IsDeviceRunning() override { return running; }
    bool running = true;
};

class CommonTest : public ::testing::Test {
protected:
    void SetUp() override {
        Common_ResetProcessState();
        nuLib::hostCommon = common.get();
        cmdSystem = &commands;
        // No single-instance guard: test processes run side by side.
        com_skipRenderer.SetBool(true);
        Sys_SetDebugOutputSink(CaptureDebug);
        debugOutput.clear();
        ran.clear();
        for (const char* name : {"rec", "map", "a", "set"}) {
            commands.AddCommand(name, Rec_f, CMD_FL_SYSTEM, "records its arguments");
        }
        commands.AddCommand("fail", Fail_f, CMD_FL_SYSTEM, "raises an error");
    }

    void TearDown() override {
        Sys_SetDebugOutputSink(nullptr);
        commands.Shutdown();
        com_skipRenderer.SetString("0");
        com_developer.SetString("0");
        com_logFile.SetString("0");
        com_logFileName.SetString("vconsole.log");
        com_timestampPrints.SetString("0");
        win_outputDebugString.SetString("1");
        renderSystem = nullptr;
        Session_RestoreRecord = nullptr;
        Common_ResetProcessState();
        // Each test starts the library again; a process starts it once.
        nuSIMD::Shutdown();
    }

    void Init(std::vector<const char*> args) {
        common->Init(static_cast<int>(args.size()), args.data(), nullptr);
    }

    // Runs frames until the buffer is empty.
    void RunFrames() {
        for (int i = 0; i < 8 && commands.BufferLength() > 0; i++) {
            common->Frame();
        }
    }

    // Child processes report on standard error only.
    void PrepareChild() { Sys_SetDebugOutputSink(nullptr); }

    TestHost host;
    std::unique_ptr<nuCommonLocal> common = std::make_unique<nuCommonLocal>();
    nuCmdSystemLocal commands;
};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Whether the text has the pattern's shape: "#" stands for a digit, "?" for any character.
bool HasShape(const std::string& text, const std::string& pattern) {
    if (text.size() != pattern.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); i++) {
        const char p = pattern[i];
        if (p == '#' ? !std::isdigit(static_cast<unsigned char>(text[i])) : p != '?' && p != text[i]) {
            return false;
        }
    }
    return true;
}

TEST_F(CommonTest, CommandLineSplitsIntoStartupCommandsAtEachPlus) {
    Init({"a", "b", "+set", "x", "1", "c", "+map", "m", "+set", "onlyname", "+set"});
    // "set" commands apply before the engine comes up; one with only a name empties it and
    // one without a name applies nothing.
    EXPECT_EQ(host.cvars.values["x"], "1 c");
    EXPECT_EQ(host.cvars.values["onlyname"], "");
    EXPECT_EQ(host.cvars.values.count(""), 0u);
    EXPECT_TRUE(ran.empty());

    RunFrames();
    EXPECT_EQ(ran, (std::vector<std::string>{"a|b", "set|x|1|c", "map|m", "set|onlyname", "set"}));
    EXPECT_TRUE(common->IsInitialized());
    EXPECT_EQ(Common_GetStartupCommandCount(), 0);
}

TEST_F(CommonTest, CommandTextKeepsQuotedWordsAndSemicolonsWhole) {
    host.fileSystem.AddFile("autoexec.cfg", "rec from config\n");
    common->Init(0, nullptr, "+set name \"two words\" +rec ; \"not split\" +exec autoexec.cfg");
    EXPECT_EQ(host.cvars.values["name"], "two words");
    RunFrames();
    EXPECT_EQ(ran, (std::vector<std::string>{"set|name|two words", "rec|;|not split", "rec|from|config"}));
}

TEST_F(CommonTest, MoreThanSixtyFourCommandsDropTheRestWithAWarning) {
    std::vector<std::string> words;
    for (int i = 0; i < 65; i++) {
        words.push_back("+rec");
        words.push_back(std::to_string(i));
    }
    std::vector<const char*> args;
    for (const std::string& word : words) {
        args.push_back(word.c_str());
    }
    Init(args);
    RunFrames();
    ASSERT_EQ(ran.size(), 64u);
    EXPECT_EQ(ran.back(), "rec|63");
    ASSERT_EQ(common->NumWarnings(), 1);
    EXPECT_STREQ(common->GetWarning(0),
                 "command line contains more than 64 startup commands; extra commands were ignored");
    EXPECT_TRUE(Contains(host.console.printed, "--- Common Initialization Complete ---\n"));
    EXPECT_TRUE(Contains(host.console.printed, "during Kelvanor initialization...\n"));
}

TEST_F(CommonTest, MainMenuOpensOnlyWhenNoRealCommandRuns) {
    struct menuCase_t {
        std::vector<const char*> args;
        bool menu;
    };
    const menuCase_t cases[] = {
        {{}, true},
        {{"+set", "a", "1"}, true},
        {{"+seta", "a", "1"}, true},
        {{"+map", "m"}, false},
        {{"+set", "a", "1", "+rec"}, false},
    };
    for (const menuCase_t& c : cases) {
        Common_ResetProcessState();
        nuSIMD::Shutdown();
        host.session.menuStarts.clear();
        common = std::make_unique<nuCommonLocal>();
        nuLib::hostCommon = common.get();
        Init(c.args);
        EXPECT_EQ(host.session.menuStarts, c.menu ? std::vector<bool>{true} : std::vector<bool>{})
            << c.args.size();
        RunFrames();
    }
}

TEST_F(CommonTest, StaticVariablesAreRegisteredWithTheirFlagsBeforeStartupCommandsApply) {
    Init({"+set", "win_outputDebugString", "0", "+set", "developer", "1"});

    EXPECT_EQ(host.cvars.initCalls, 1);
    auto registered = [&](const nuCVar* var) {
        return std::find(host.cvars.registered.begin(), host.cvars.registered.end(), var) !=
               host.cvars.registered.end();
    };
    for (const nuCVar* var : {&com_developer, &com_logFile, &jobs_queueCapacity, &win_outputDebugString}) {
        EXPECT_TRUE(registered(var)) << var->GetName();
        EXPECT_NE(var->GetFlags() & CVAR_STATIC, 0) << var->GetName();
    }
    EXPECT_NE(jobs_enable.GetFlags() & (CVAR_INIT | CVAR_ARCHIVE), 0);
    // The command line's value reached the variable although it was set before the record
    // was registered; the later one was applied to the registered record.
    EXPECT_FALSE(win_outputDebugString.GetBool());
    EXPECT_TRUE(com_developer.GetBool());
    EXPECT_TRUE(host.cvars.values.empty());
}

TEST_F(CommonTest, PrintsReachTheConsoleTheSystemOutputAndTheLog) {
    Init({"+set", "logFile", "1"});
    common->Printf("hello %d\n", 5);

    EXPECT_TRUE(Contains(host.console.printed, "hello 5\n"));
    EXPECT_TRUE(Contains(debugOutput, "hello 5\n"));
    const std::string log = host.fileSystem.Contents("vconsole.log");
    EXPECT_EQ(log.rfind("Kelvanor 0.15.0\n", 0), 0u);
    EXPECT_TRUE(Contains(log, "log file 'vconsole.log' opened on "));
    EXPECT_TRUE(Contains(log, "hello 5\n"));
    EXPECT_TRUE(Contains(log, "--- Common Initialization Complete ---\n"));
    EXPECT_EQ(host.fileSystem.openFiles, 1);

    common->CloseLogFile(false);
    EXPECT_EQ(host.fileSystem.openFiles, 0);
    EXPECT_EQ(com_logFile.GetInteger(), 0);
}

TEST_F(CommonTest, LogNamesAreExpandedFromLogFileName) {
    struct nameCase_t {
        const char* setting;
        const char* pattern;
    };
    const nameCase_t cases[] = {
        {"", "vconsole.log"},
        {"mine.txt", "mine.txt"},
        {"AUTO", "logs/kelvanor_########_######.log"},
        {"run_%Y.log", "run_####.log"},
    };
    for (const nameCase_t& c : cases) {
        Common_ResetProcessState();
        host.fileSystem.files.clear();
        common = std::make_unique<nuCommonLocal>();
        nuLib::hostCommon = common.get();
        com_logFile.SetString("1");
        com_logFileName.SetString(c.setting);
        common->Printf("line\n");
        ASSERT_EQ(host.fileSystem.files.size(), 1u) << c.setting;
        const std::string name = host.fileSystem.files.begin()->first;
        EXPECT_TRUE(HasShape(name, c.pattern)) << c.setting << " -> " << name;
        common->CloseLogFile(false);
    }
}

TEST_F(CommonTest, ReloadedLogContinuesTheSameFile) {
    com_logFile.SetString("2");
    common->Printf("before\n");
    common->CloseLogFile(true);
    EXPECT_EQ(com_logFile.GetInteger(), 2);
    common->Printf("after\n");
    const std::string log = host.fileSystem.Contents("vconsole.log");
    EXPECT_TRUE(Contains(log, "before\n"));
    EXPECT_TRUE(Contains(log, "after\n"));
    EXPECT_EQ(host.fileSystem.opened, (std::vector<std::string>{"w:vconsole.log", "a:vconsole.log"}));
    common->CloseLogFile(false);
}

TEST_F(CommonTest, ShortLogWriteStopsLoggingButNotPrinting) {
    host.fileSystem.AddFile("vconsole.log", "").writeLimit = 40;
    com_logFile.SetString("1");
    common->Printf("first\n");
    common->Printf("second\n");

    EXPECT_TRUE(Contains(host.console.printed, "Log file write failed; logging stopped for this session\n"));
    EXPECT_TRUE(Contains(host.console.printed, "second\n"));
    EXPECT_FALSE(Contains(host.fileSystem.Contents("vconsole.log"), "second"));
    EXPECT_EQ(host.fileSystem.openFiles, 0);
    // Logging stays off even when the setting asks again.
    com_logFile.SetString("2");
    common->Printf("third\n");
    EXPECT_EQ(host.fileSystem.opened.size(), 1u);
}

TEST_F(CommonTest, LogThatCannotBeOpenedIsFatal) {
    com_logFile.SetString("1");
    com_logFileName.SetString("../outside.log");
    EXPECT_EXIT(
        {
            PrepareChild();
            common->Printf("x\n");
        },
        ::testing::ExitedWithCode(1), "failed to open log file '\\.\\./outside\\.log'\n$");
}

TEST_F(CommonTest, LongPrintsAreCutWithANewlineAndStampsLeadTheLine) {
    const std::string longText(5000, 'a');
    common->Printf("%s", longText.c_str());
    EXPECT_EQ(host.console.printed, std::string(4094, 'a') + "\n");
    EXPECT_TRUE(Contains(debugOutput, "nuCommon::VPrintf: truncated to 4094 characters\n"));

    for (const char* stamp : {"1", "2"}) {
        host.console.printed.clear();
        com_timestampPrints.SetString(stamp);
        common->Printf("%s", longText.c_str());
        const std::string& line = host.console.printed;
        ASSERT_EQ(line.size(), 4095u) << stamp;
        const size_t close = line.find(']');
        ASSERT_NE(close, std::string::npos) << stamp;
        EXPECT_TRUE(HasShape(line.substr(0, close + 1), "[" + std::string(close - 1, '#') + "]")) << stamp;
        EXPECT_EQ(line.substr(close + 1), std::string(4095 - close - 2, 'a') + "\n") << stamp;
    }
}

TEST_F(CommonTest, RedirectTakesPrintsInBufferSizedPieces) {
    static std::vector<std::string> flushed;
    struct redirectCase_t {
        int size;
        size_t length;
        std::vector<size_t> pieces;
    };
    // A buffer of one character takes nothing: the print is dropped after one flush.
    const redirectCase_t cases[] = {{16, 40, {15, 15, 10}}, {1, 3, {0}}, {64, 10, {10}}};
    for (const redirectCase_t& c : cases) {
        flushed.clear();
        host.console.printed.clear();
        std::vector<char> buffer(static_cast<size_t>(c.size));
        common->BeginRedirect(buffer.data(), c.size, [](const char* text) { flushed.emplace_back(text); });
        common->Printf("%s", std::string(c.length, 'r').c_str());
        common->EndRedirect();
        std::vector<size_t> pieces;
        for (const std::string& piece : flushed) {
            pieces.push_back(piece.size());
        }
        EXPECT_EQ(pieces, c.pieces) << c.size;
        EXPECT_EQ(host.console.printed, "") << c.size;
    }
    common->Printf("back\n");
    EXPECT_EQ(host.console.printed, "back\n");
}

TEST_F(CommonTest, WarningListKeepsDistinctTextsUpToItsCap) {
    common->ClearWarnings("loading map");
    common->Warning("same");
    common->Warning("same");
    common->Warning("Zeta");
    common->Warning("zeta");
    common->Warning("alpha");
    EXPECT_EQ(common->NumWarnings(), 4);
    host.console.printed.clear();
    common->PrintWarnings();
    EXPECT_EQ(host.console.printed, "------------- Warnings ---------------\nduring loading map...\n"
                                    "^3WARNING: ^1alpha\n^3WARNING: ^1same\n^3WARNING: ^1Zeta\n"
                                    "^3WARNING: ^1zeta\n4 warnings\n");

    common->ClearWarnings("many");
    for (int i = 0; i < 300; i++) {
        common->Warning("warning %03d", i);
    }
    EXPECT_EQ(common->NumWarnings(), 256);
    host.console.printed.clear();
    common->PrintWarnings();
    EXPECT_TRUE(Contains(host.console.printed, "^3WARNING: ^1warning 255\nmore than 256 warnings\n"));
    EXPECT_FALSE(Contains(host.console.printed, "warning 256"));
}

TEST_F(CommonTest, PrintsBeforeTheVariablesExistAreLostButWarningsAreKept) {
    host.cvars.initialized = false;
    common->Printf("lost\n");
    common->Warning("kept");
    EXPECT_EQ(host.console.printed, "");
    ASSERT_EQ(common->NumWarnings(), 1);
    EXPECT_STREQ(common->GetWarning(0), "kept");
}

TEST_F(CommonTest, OtherThreadsPrintThroughTheMainThread) {
    Init({});
    host.console.printed.clear();
    std::string caught;
    std::thread worker([&] {
        common->Printf("from worker\n");
        common->Warning("worker warning");
        try {
            common->Error("bad %d", 1);
        } catch (const nuException& error) {
            caught = error.GetText();
        }
    });
    worker.join();
    EXPECT_EQ(caught, "bad 1");
    EXPECT_EQ(host.console.printed, "");
    EXPECT_EQ(common->GetErrorState(), nuCommonLocal::ERP_NONE);

    common->Printf("main\n");
    EXPECT_EQ(host.console.printed, "from worker\n^3WARNING: ^1worker warning\n"
                                    "^3WARNING: ^1error off the main thread: bad 1\nmain\n");
    EXPECT_EQ(common->NumWarnings(), 2);
}

TEST_F(CommonTest, RecoverableErrorDropsBackAndTheEngineRunsOn) {
    FakeRenderSystem renderer;
    renderSystem = &renderer;
    Init({});
    host.console.printed.clear();

    try {
        common->Error("map %s missing", "x");
        FAIL() << "Error returned";
    } catch (const nuException& error) {
        EXPECT_STREQ(error.GetText(), "map x missing");
    }
    EXPECT_TRUE(
        Contains(host.console.printed, "********************\nERROR: map x missing\n********************\n"));
    EXPECT_EQ(host.session.stops, 1);
    EXPECT_EQ(common->GetErrorState(), nuCommonLocal::ERP_NONE);
    EXPECT_STREQ(common->GetStatePointer(), "map x missing");

    // A command that fails unwinds its frame; the lines behind it run in the next one.
    commands.BufferCommandText(CMD_EXEC_APPEND, "fail;rec after\n");
    common->Frame();
    EXPECT_TRUE(ran.empty());
    common->Frame();
    EXPECT_EQ(ran, std::vector<std::string>{"rec|after"});
}

TEST_F(CommonTest, ErrorDuringARestoreThrowsWithoutReporting) {
    FakeRenderSystem renderer;
    renderSystem = &renderer;
    static const int restoreRecord = 0;
    Session_RestoreRecord = &restoreRecord;
    EXPECT_THROW(common->Error("bad save"), nuException);
    EXPECT_EQ(host.console.printed, "");
    EXPECT_EQ(host.session.stops, 0);
    EXPECT_EQ(common->GetErrorState(), nuCommonLocal::ERP_NONE);
}

TEST_F(CommonTest, FatalErrorsEndTheProgramWithTheirMessage) {
    EXPECT_EXIT(
        {
            PrepareChild();
            Init({});
            common->FatalError("disk %s gone", "C");
        },
        ::testing::ExitedWithCode(1), "disk C gone$");

    // Without a running render device there is nothing to drop back to.
    EXPECT_EXIT(
        {
            PrepareChild();
            Init({});
            common->Error("no renderer");
        },
        ::testing::ExitedWithCode(1), "ERROR: no renderer\n\\*+\n(.|\n)*no renderer$");
}

TEST_F(CommonTest, ErrorsWhileShuttingDownAfterAFatalOneEndAtOnce) {
    struct secondaryCase_t {
        void (*tearDown)(bool);
        const char* lastWords;
    };
    const secondaryCase_t cases[] = {
        {[](bool) { nuLib::Error("teardown broke"); },
         "first \\(secondary error while shutting down: teardown broke\\)$"},
        {[](bool) { nuLib::FatalError("teardown broke"); },
         "FATAL: recursed fatal error:\nfirst\n(.|\n)*teardown broke$"},
    };
    for (const secondaryCase_t& c : cases) {
        EXPECT_EXIT(
            {
                PrepareChild();
                Init({});
                commonEngineHooks_t hooks;
                hooks.tearDownEngine = c.tearDown;
                Common_SetEngineHooks(hooks);
                common->FatalError("first");
            },
            ::testing::ExitedWithCode(1), c.lastWords);
    }
}

TEST_F(CommonTest, QuitCommandEndsTheProgramCleanly) {
    EXPECT_EXIT(
        {
            PrepareChild();
            Init({"+quit"});
            RunFrames();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(CommonTest, PrivateStartupCommandsAreRedactedInTheCommandLineReport) {
    host.cvars.privateNames = {"net_serverRemoteConsolePassword"};
    Init({"+set", "developer", "1", "+set", "logFile", "1", "+set", "net_serverRemoteConsolePassword",
          "hunter2"});
    const std::string log = host.fileSystem.Contents("vconsole.log");
    EXPECT_TRUE(Contains(log, "Command line (parsed):\n  0: set developer 1\n  1: set logFile 1\n"
                              "  2: <private command redacted>\n"));
    EXPECT_FALSE(Contains(log, "hunter2"));
    EXPECT_FALSE(Contains(host.console.printed, "hunter2"));
    common->CloseLogFile(false);
}

TEST(StaticGlobalsTest, ServicesExistBeforeStartupWithTheVersionTexts) {
    EXPECT_EQ(nuLib::hostCommon, &commonLocal);
    EXPECT_EQ(cmdSystem, &cmdSystemLocal);
    EXPECT_FALSE(commonLocal.IsInitialized());
    EXPECT_STREQ(Common_ShortVersion(), "Kelvanor 0.15.0");
    // The build's date and time in the compiler's forms, "Nov 22 2026" and "16:36:50".
    std::string version = Common_LongVersion();
    ASSERT_EQ(version.size(), std::string("Kelvanor 0.15.0 (win-x64, Nov 22 2026 16:36:50)").size());
    version[30] = version[30] == ' ' ? '0' : version[30];
    EXPECT_TRUE(HasShape(version, "Kelvanor 0.15.0 (win-x64, ??? ## #### ##:##:##)")) << version;
}

} // namespace

// Static console-variable records: what they read before registration, the pending list and
// its hand-over to the system, and records made after it.

#include "engine/cvar/CVarSystemLocal.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "TestHost.h"

namespace {

// Linked in this order during static initialization, so registered the other way round.
nuCVar recordFirst("test_recordFirst", "1", CVAR_BOOL | CVAR_ARCHIVE, "linked first");
nuCVar recordSecond("test_recordSecond", "4", CVAR_INTEGER, "linked second", 0.0f, 10.0f);
nuCVar recordFromCommandLine("test_recordFromCommandLine", "default", 0, "set on the command line");

TEST(CVarRecordTest, AnUnregisteredRecordKeepsItsOwnValue) {
    TestHost host;
    nuCVar integer("test_localInteger", "7", CVAR_INTEGER, "", 0.0f, 5.0f);
    nuCVar number("test_localFloat", "0.5", CVAR_FLOAT, "");
    ASSERT_FALSE(integer.IsRegistered());

    EXPECT_STREQ(number.GetString(), "0.5");
    EXPECT_FLOAT_EQ(number.GetFloat(), 0.5f);
    EXPECT_EQ(number.GetInteger(), 0);
    EXPECT_STREQ(integer.GetString(), "5") << "the declared default is held to the bounds too";
    EXPECT_STREQ(integer.GetResetString(), "7");
    EXPECT_FALSE(integer.IsModified());

    integer.SetInteger(3);
    EXPECT_STREQ(integer.GetString(), "3");
    EXPECT_EQ(integer.GetInteger(), 3);
    EXPECT_TRUE(integer.IsModified());
    integer.ClearModified();
    integer.SetString("3");
    EXPECT_FALSE(integer.IsModified());
    number.SetFloat(2.0f);
    EXPECT_STREQ(number.GetString(), "2");
    EXPECT_EQ(number.GetFlags() & CVAR_STATIC, CVAR_STATIC);
    EXPECT_EQ(number.GetValueCompletion(), nullptr);
    nuCVar flag("test_localBool", "1", CVAR_BOOL, "");
    EXPECT_EQ(flag.GetValueCompletion(), CVar_BoolCompletion) << "every bool variable completes 0 and 1";
}

// The hand-over happens once in a process: the checks run in a fresh child process, so
// that they see the pending list as the program's start sees it, whatever ran before.
void HandOverChecks() {
    TestHost host;
    // A process-wide system: the records stay registered with it until the program ends.
    static nuCVarSystemLocal processSystem;
    cvarSystem = &processSystem;
    ASSERT_FALSE(nuCVar::PendingHandedOver());

    // A record that dies before the hand-over leaves the list as it was.
    nuCVar* const head = nuCVar::pendingHead;
    {
        nuCVar shortLived("test_shortLived", "1", 0, "");
        EXPECT_EQ(nuCVar::pendingHead, &shortLived);
    }
    EXPECT_EQ(nuCVar::pendingHead, head);
    recordSecond.SetInteger(6); // written before registration: carried over

    // The command line sets a variable before its record is registered.
    processSystem.SetCVarString("test_recordFromCommandLine", "typed");
    nuCVar::RegisterPending();

    EXPECT_TRUE(nuCVar::PendingHandedOver());
    for (const nuCVar* record : {&recordFirst, &recordSecond, &recordFromCommandLine}) {
        EXPECT_TRUE(record->IsRegistered()) << record->GetName();
        EXPECT_EQ(record->GetTarget(), processSystem.Find(record->GetName()));
    }
    EXPECT_STREQ(recordFromCommandLine.GetString(), "typed");
    EXPECT_STREQ(recordFromCommandLine.GetResetString(), "default");
    EXPECT_STREQ(recordFromCommandLine.GetDescription(), "set on the command line");
    EXPECT_EQ(recordSecond.GetInteger(), 6);
    EXPECT_STREQ(recordSecond.GetResetString(), "4");
    EXPECT_TRUE(recordFirst.GetBool());

    int firstIndex = -1;
    int secondIndex = -1;
    for (int i = 0; i < processSystem.NumVariables(); i++) {
        if (processSystem.Variable(i) == recordFirst.GetTarget()) {
            firstIndex = i;
        }
        if (processSystem.Variable(i) == recordSecond.GetTarget()) {
            secondIndex = i;
        }
    }
    EXPECT_LT(secondIndex, firstIndex) << "the record linked later is registered first";

    // Writes now land in the system's variable.
    recordSecond.SetString("99");
    EXPECT_STREQ(processSystem.GetCVarString("TEST_RECORDSECOND"), "10");

    const int count = processSystem.NumVariables();
    nuCVar::RegisterPending();
    EXPECT_EQ(processSystem.NumVariables(), count) << "a second hand-over registers nothing";

    {
        nuCVar late("test_late", "2", CVAR_INTEGER, "made after the hand-over");
        EXPECT_TRUE(late.IsRegistered());
        EXPECT_EQ(processSystem.GetCVarInteger("test_late"), 2);
    }
}

TEST(CVarRecordTest, ThePendingListIsHandedOverOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HandOverChecks();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

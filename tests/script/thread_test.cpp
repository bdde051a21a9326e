// Script threads seen from the host: many threads at once, and freeing an
// environment while its threads still run.

#include "script/lang/zephel.h"
#include "script/core/ur_string.h"

#include <gtest/gtest.h>
#include <string>

static std::string evalText(UThread* ut, const char* text)
{
    UCell* res = zephel_evalUtf8(ut, text, -1);
    UDataBuffer str;
    ur_strInit(&str, UR_ENC_UTF8, 0);
    ur_toText(ut, res ? res : ut->stack.ptr.cell, &str);
    std::string s(str.ptr.v ? str.ptr.c : "", str.used);
    ur_arrFree(&str);
    if (!res)
        zephel_reset(ut);
    return s;
}

TEST(Threads, SeveralThreadsEchoInParallel)
{
    UEnvironmentParams par;
    UThread* ut = zephel_makeEnv(zephel_envParam(&par));
    ASSERT_TRUE(ut);
    const char* script =
        "ports: []\n"
        "loop 4 [append ports thread/port [forever [\n"
        "    v: read thread-port\n"
        "    if all [word? :v eq? :v 'quit] [break]\n"
        "    write thread-port add v 1]]]\n"
        "sum: 0\n"
        "loop 50 [foreach p ports [write p 10]]\n"
        "loop 50 [foreach p ports [sum: add sum read p]]\n"
        "sum";
    EXPECT_EQ(evalText(ut, script), "2200");
    zephel_freeEnv(ut);     // asks the threads to quit and waits for them
}

TEST(Threads, FreeingTheEnvironmentWaitsForRunningThreads)
{
    UEnvironmentParams par;
    UThread* ut = zephel_makeEnv(zephel_envParam(&par));
    ASSERT_TRUE(ut);
    EXPECT_EQ(evalText(ut, "thread [n: 0 loop 20000 [n: add n 1]] 1"), "1");
    EXPECT_EQ(evalText(ut, "p: thread/port [read thread-port] 2"), "2");
    zephel_freeEnv(ut);
}

TEST(Threads, NewThreadsHaveTheNativesAndTheAccessCallback)
{
    UEnvironmentParams par;
    UThread* ut = zephel_makeEnv(zephel_envParam(&par));
    ASSERT_TRUE(ut);
    zephel_setAccessFunc(ut, [](UThread*, const char*) { return 0; });
    const char* script =
        "p: thread/port [write thread-port type? :add\n"
        "    write thread-port type? try [write %denied.txt {x}]]\n"
        "reduce [read p read p]";
    EXPECT_EQ(evalText(ut, script), "cfunc! error!");
    // The other end has closed: a read gives none at once.
    EXPECT_EQ(evalText(ut, "read p"), "none");
    zephel_freeEnv(ut);
}

// The user's error reports: a fatal error ends the program with status 1
// and its text cut to 999 characters; a warning is written and returns.

#include "platform/error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ErrorReports, FatalEndsWithOneAndCutsTheText)
{
    const std::string longText(1500, 'x');
    EXPECT_EXIT(errorFatal("%s", longText.c_str()), testing::ExitedWithCode(1),
                testing::Truly([](const std::string& err) {
                    return err == "QEL Error: " + std::string(999, 'x') + "\n";
                }));
    EXPECT_EXIT(errorFatal("Cannot find module %s", "Nonesuch"), testing::ExitedWithCode(1),
                "^QEL Error: Cannot find module Nonesuch\n$");
}

TEST(ErrorReports, WarningIsWrittenAndReturns)
{
    testing::internal::CaptureStderr();
    errorWarning("Tromel: %s", "no sound device");
    errorWarning("%d%%", 50);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "QEL Warning: Tromel: no sound device\nQEL Warning: 50%\n");
}

TEST(ErrorReports, StackTraceIsNotAvailable)
{
    testing::internal::CaptureStdout();
    print_trace(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Stack trace not available\n");
}

} // namespace

/*
 * Makes an environment from the unchanged ur_envParam() settings and frees it again.
 */
#include "script/ur.h"
#include <gtest/gtest.h>
TEST(Smoke, MakeEnv) {
    UEnvironmentParams par;
    UThread* ut = ur_makeEnv(ur_envParam(&par));
    ASSERT_TRUE(ut);
    ur_freeEnv(ut);
}

// A script environment for the text tests, and small helpers to build and
// read string buffers.
#ifndef TEXT_ENV_H
#define TEXT_ENV_H

#include "script/core/ur.h"
#include "script/core/ur_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// A fresh environment whose data stack has room and its cell 0 (which
// receives thrown errors).
class TextEnv : public ::testing::Test {
protected:
    UThread* ut = nullptr;

    void SetUp() override
    {
        UEnvironmentParams par;
        ut = ur_makeEnv(ur_envParam(&par));
        ASSERT_TRUE(ut);
        ASSERT_TRUE(ur_arrReserve(&ut->stack, 512));
        ur_push(ut, UT_UNSET);
    }
    void TearDown() override { ur_freeEnv(ut); }
};

using Units = std::vector<uint32_t>;

// The elements of a string buffer as numbers (bytes, or units for UCS-2).
inline std::vector<uint32_t> units(const UDataBuffer* buf)
{
    std::vector<uint32_t> v;
    for (int32_t i = 0; i < buf->used; ++i)
        v.push_back(buf->form == UR_ENC_UCS2 ? buf->ptr.u16[i] : buf->ptr.b[i]);
    return v;
}

inline std::vector<uint8_t> bytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

// A local string buffer freed at the end of its scope.
struct LocalStr {
    UDataBuffer buf;
    explicit LocalStr(int enc, int cap = 0) { ur_strInit(&buf, enc, cap); }
    ~LocalStr() { ur_arrFree(&buf); }
    LocalStr(const LocalStr&) = delete;
    LocalStr& operator=(const LocalStr&) = delete;
    UDataBuffer* operator->() { return &buf; }
    UDataBuffer* get() { return &buf; }
    // The contents as bytes (Latin-1, UTF-8) for comparing with text.
    std::string text() const { return std::string(buf.ptr.c ? buf.ptr.c : "", buf.used); }
};

#endif

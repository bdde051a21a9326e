// zephel: runs Zephel scripts.
//
//   zephel FILE [ARG...]   evaluates the script in FILE; the words args holds
//                          the ARGs as a block of strings
//   zephel -e TEXT         evaluates TEXT
//
// Output of print, prin and probe goes to standard output.  A thrown error
// that nothing catches is written to standard error and the exit status is
// 1; quit/return n exits with n; otherwise the status is 0.

#include "script/lang/zephel.h"
#include "script/core/ur_string.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

static int usage()
{
    std::fputs("usage: zephel FILE [ARG...]\n"
               "       zephel -e TEXT\n", stderr);
    return 2;
}

// Every file access the script asks for is allowed.
static int allowAll(UThread*, const char*)
{
    return ZEPHEL_ACCESS_ALLOW;
}

// The script's arguments as the block args.
static bool defineArgs(UThread* ut, int argc, char** argv)
{
    std::string text = "args: [";
    for (int i = 0; i < argc; ++i) {
        text += " {";
        for (const char* p = argv[i]; *p; ++p) {
            if (*p == '{' || *p == '}' || *p == '^')
                text += '^';
            text += *p;
        }
        text += "}";
    }
    text += "]";
    return zephel_evalUtf8(ut, text.data(), (int) text.size()) != nullptr;
}

// Reports what the failed evaluation left in cell 0; the exit status.
static int reportThrow(UThread* ut)
{
    const UCell* thrown = ut->stack.ptr.cell;
    if (zephel_catchWord(ut, UR_ATOM_QUIT)) {
        const UCell* val = ur_wordCell(ut, thrown);
        return (val && ur_is(val, UT_INT)) ? (int) ur_int(val) : 0;
    }
    if (zephel_catchWord(ut, UR_ATOM_HALT))
        return 0;
    UDataBuffer str;
    ur_strInit(&str, UR_ENC_UTF8, 0);
    if (ur_is(thrown, UT_ERROR)) {
        ur_toText(ut, thrown, &str);
    } else {
        ur_strAppendCStr(&str, "Uncaught throw: ");
        ur_toStr(ut, thrown, &str, 0);
    }
    std::fflush(stdout);
    std::fwrite(str.ptr.v ? str.ptr.c : "", 1, str.used, stderr);
    std::fputc('\n', stderr);
    ur_arrFree(&str);
    return 1;
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();

    std::string text;
    int argStart;
    if (std::strcmp(argv[1], "-e") == 0) {
        if (argc != 3)
            return usage();
        text = argv[2];
        argStart = argc;
    } else {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "zephel: cannot read %s\n", argv[1]);
            return 1;
        }
        text.assign(std::istreambuf_iterator<char>(in),
                    std::istreambuf_iterator<char>());
        // A first line starting with #! names the interpreter.
        if (text.compare(0, 2, "#!") == 0) {
            size_t nl = text.find('\n');
            text.erase(0, nl == std::string::npos ? text.size() : nl);
        }
        argStart = 2;
    }

    UEnvironmentParams par;
    UThread* ut = zephel_makeEnv(zephel_envParam(&par));
    if (!ut) {
        std::fputs("zephel: zephel_makeEnv failed\n", stderr);
        return 1;
    }
    zephel_setAccessFunc(ut, allowAll);

    int status = 0;
    if (!defineArgs(ut, argc - argStart, argv + argStart) ||
        !zephel_evalUtf8(ut, text.data(), (int) text.size()))
        status = reportThrow(ut);
    std::fflush(stdout);
    zephel_freeEnv(ut);
    return status;
}

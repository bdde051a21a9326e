// Runs a built tool as a program, for the tests of the tools: its exit
// status and what it wrote on its standard output and error.
#ifndef TESTS_DATA_TOOL_RUN_H
#define TESTS_DATA_TOOL_RUN_H

#include "tests/data/temp_dir.h"

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

struct ToolOutcome {
    int status;
    std::string out;
    std::string err;
};

inline std::string shellQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs tool with args; its output goes through files in dir.
inline ToolOutcome runTool(const std::string& tool, const std::vector<std::string>& args,
                           const TempDir& dir, const std::string& prefix = "")
{
    std::string cmd = prefix + shellQuote(tool);
    for (const std::string& a : args)
        cmd += " " + shellQuote(a);
    cmd += " >" + shellQuote(dir / "stdout") + " 2>" + shellQuote(dir / "stderr");
    int st = std::system(cmd.c_str());
    Bytes out = readFile(dir / "stdout"), err = readFile(dir / "stderr");
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, std::string(out.begin(), out.end()),
            std::string(err.begin(), err.end())};
}

#endif

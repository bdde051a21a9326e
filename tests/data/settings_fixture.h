// Helpers for the settings and save-record tests: environment variables
// and the current directory set for one test, settings text applied from
// memory, and the services record's settings.
#ifndef TESTS_DATA_SETTINGS_FIXTURE_H
#define TESTS_DATA_SETTINGS_FIXTURE_H

#include "data/settings.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <unistd.h>

// Sets (or with null unsets) an environment variable until the end of the
// scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Makes a directory current until the end of the scope.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::string& dir)
    {
        char buf[4096];
        if (getcwd(buf, sizeof buf))
            old_ = buf;
        if (chdir(dir.c_str()) != 0)
            std::abort();
    }
    ~ScopedCwd()
    {
        if (!old_.empty() && chdir(old_.c_str()) != 0)
            std::abort();
    }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    std::string old_;
};

// Applies the lines of a settings text, as a file holding it would.
inline void applySettingsText(Settings& s, const std::string& text)
{
    if (text.empty())
        return;
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    s.readFrom(f);
    std::fclose(f);
}

#endif

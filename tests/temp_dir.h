// A fresh directory for one test, removed with everything in it at the end,
// and a scope that works inside a directory.
#ifndef TESTS_TEMP_DIR_H
#define TESTS_TEMP_DIR_H

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

class TempDir {
public:
    // Scope: removed with its owner.  Process: for an owner that is kept
    // for the whole test program and never destroyed (a module loaded
    // once); removed when the program exits.
    enum Lifetime { Scope, Process };

    explicit TempDir(Lifetime lifetime = Scope)
    {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "qel-test-XXXXXX").string();
        path_ = mkdtemp(tmpl.data()) ? tmpl : std::string();
        if (lifetime == Process && !path_.empty())
            removeAtExit(path_);
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Empty when the directory could not be made.
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    static void removeAtExit(const std::string& path)
    {
        static std::mutex lock;
        static std::vector<std::string>* paths = nullptr;
        std::lock_guard<std::mutex> hold(lock);
        if (!paths) {
            paths = new std::vector<std::string>();
            std::atexit([] {
                std::error_code ec;
                for (const std::string& p : *paths)
                    std::filesystem::remove_all(p, ec);
            });
        }
        paths->push_back(path);
    }

    std::string path_;
};

// Makes dir the working directory for the life of the scope.
class WorkingDir {
public:
    explicit WorkingDir(const std::string& dir)
    {
        std::error_code ec;
        old_ = std::filesystem::current_path(ec);
        entered_ = !ec && !dir.empty() && chdir(dir.c_str()) == 0;
    }
    ~WorkingDir()
    {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
    }
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;

    bool entered() const { return entered_; }

private:
    std::filesystem::path old_;
    bool entered_ = false;
};

#endif

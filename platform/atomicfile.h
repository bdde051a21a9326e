// Files replaced whole or not at all.
//
// The data goes to a temporary file beside the target (the target's name
// followed by ".tmp"), which is flushed, synced to the disk, closed and
// only then renamed over the target.  A failure at any step, or a crash
// part-way, leaves the old file as it was.
#ifndef PLATFORM_ATOMICFILE_H
#define PLATFORM_ATOMICFILE_H

#include <cstdio>
#include <string>

namespace plat {

class AtomicFile {
public:
    // Opens the temporary file for binary writing; stream() is null when
    // it cannot be made.
    explicit AtomicFile(const std::string& path);
    // Removes the temporary file unless commit() replaced the target.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    FILE* stream() const { return stream_; }

    // Flushes, syncs and closes the temporary file and renames it over the
    // target.  False when the file could not be opened, any write failed or
    // any step here fails; the target is then untouched.
    bool commit();

    // Fault injection for tests: the next temporary file opened takes only
    // `bytes` bytes, and every write after them fails as on a full disk.
    // A negative value turns it off.
    static void injectWriteLimit(long bytes);

private:
    void abandon();

    std::string path_;
    std::string temp_;
    FILE* stream_ = nullptr;
    int fd_ = -1;       // the stream's descriptor, kept for the sync
};

} // namespace plat

#endif

#include "platform/atomicfile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace plat {

static long injectedLimit = -1;

void AtomicFile::injectWriteLimit(long bytes)
{
    injectedLimit = bytes;
}

// ---- The fault-injecting stream ------------------------------------------

namespace {

struct LimitedFd {
    int fd;
    long remaining;
};

ssize_t limitedWrite(void* cookie, const char* buf, size_t size)
{
    LimitedFd* c = static_cast<LimitedFd*>(cookie);
    size_t n = size < size_t(c->remaining) ? size : size_t(c->remaining);
    if (n == 0) {
        errno = ENOSPC;
        return 0;   // a cookie writer reports an error by 0
    }
    ssize_t w = ::write(c->fd, buf, n);
    if (w <= 0)
        return 0;
    c->remaining -= long(w);
    return w;
}

int limitedClose(void* cookie)
{
    LimitedFd* c = static_cast<LimitedFd*>(cookie);
    int r = ::close(c->fd);
    delete c;
    return r;
}

// Unbuffered, so that the writer sees the failure at the byte it happens.
FILE* openLimited(int fd, long limit)
{
    cookie_io_functions_t io = {nullptr, limitedWrite, nullptr, limitedClose};
    LimitedFd* c = new LimitedFd{fd, limit};
    FILE* f = fopencookie(c, "wb", io);
    if (!f) {
        delete c;
        return nullptr;
    }
    setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

// Makes the rename itself lasting; a failure here cannot undo the
// replacement, so it is not reported.
void syncDirectoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

// ---- AtomicFile -----------------------------------------------------------

AtomicFile::AtomicFile(const std::string& path) : path_(path), temp_(path + ".tmp")
{
    long limit = injectedLimit;
    injectedLimit = -1;
    // A temporary file left by a crash, or anything else of that name, is
    // replaced; O_EXCL then makes sure the file written is our own.
    ::unlink(temp_.c_str());
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0)
        return;
    stream_ = limit >= 0 ? openLimited(fd_, limit) : ::fdopen(fd_, "wb");
    if (!stream_) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(temp_.c_str());
    }
}

AtomicFile::~AtomicFile()
{
    abandon();
}

void AtomicFile::abandon()
{
    if (!stream_)
        return;
    std::fclose(stream_);
    stream_ = nullptr;
    fd_ = -1;
    ::unlink(temp_.c_str());
}

bool AtomicFile::commit()
{
    if (!stream_)
        return false;
    bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_) && ::fsync(fd_) == 0;
    FILE* f = stream_;
    stream_ = nullptr;
    fd_ = -1;
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(temp_.c_str(), path_.c_str()) == 0) {
        syncDirectoryOf(path_);
        return true;
    }
    ::unlink(temp_.c_str());
    return false;
}

} // namespace plat

/*
 * Wraps the POSIX calls for files, directories, the environment, time and sleeping in functions
 * that report failure by return value. Opening, reading, writing and seeking give a negated errno,
 * while closing, removing and renaming give errno itself. Opening, reading, writing, polling and
 * sleeping carry on after a signal interrupts them. The environment functions share one lock;
 * apart from that, the only state kept here is the error text of each thread.
 */
#include "platform/osfile.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace plat {

// strerror_r comes in two forms; these take the text from either.
[[maybe_unused]] static inline const char* strerrorText(int r, const char* buf)
{
    // The int form writes its text into buf and returns 0 on success.
    return r == 0 ? buf : "Unknown error";
}
[[maybe_unused]] static inline const char* strerrorText(const char* r, const char*)
{
    // The pointer form may return a fixed string and leave buf untouched, so only the returned
    // pointer counts.
    return r;
}

const char* errorText(int err)
{
    static thread_local char buf[128];
    return strerrorText(strerror_r(err, buf, sizeof buf), buf);
}

//----------------------------------------------------------------------------
// File status

static double milliseconds(const struct timespec& t)
{
    // The result is in seconds, cut to whole milliseconds: 5 s and 1,999,999 ns make 5001 ms,
    // returned as 5.001.
    int64_t ms = (int64_t) t.tv_sec * 1000 + t.tv_nsec / 1000000;
    return (double) ms / 1000.0;
}

static FileType typeOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileType::File;
    if (S_ISDIR(mode))
        return FileType::Directory;
    if (S_ISSOCK(mode))
        return FileType::Socket;
    if (S_ISLNK(mode))
        return FileType::Link;
    return FileType::Other;
}

bool fileStatus(const char* path, FileStatus* out)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return false;
    out->size = (int64_t) st.st_size;
    out->accessed = milliseconds(st.st_atim);
    out->modified = milliseconds(st.st_mtim);
    out->readOnly = !(st.st_mode & S_IWUSR);
    out->type = typeOf(st.st_mode);
    return true;
}

//----------------------------------------------------------------------------
// Descriptors

int openFile(const char* path, int flags)
{
    int mode = O_CLOEXEC;
    bool rd = flags & kOpenRead, wr = flags & kOpenWrite;
    // With neither access flag given, the file is opened for reading.
    mode |= (rd && wr) ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
    if (flags & kOpenCreate)
        mode |= O_CREAT;
    if (flags & kOpenTruncate)
        mode |= O_TRUNC;
    if (flags & kOpenAppend)
        mode |= O_APPEND;
    int fd;
    do {
        fd = open(path, mode, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? -errno : fd;
}

int64_t readFile(int fd, void* data, size_t n)
{
    ssize_t got;
    do {
        got = read(fd, data, n);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? -errno : (int64_t) got;
}

int writeAll(int fd, const void* data, size_t n)
{
    const char* p = (const char*) data;
    while (n) {
        ssize_t put = write(fd, p, n);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return -errno;
        }
        // A write that takes nothing would leave n unchanged and loop forever, so it ends as an
        // error.
        if (put == 0)
            return -EIO;
        p += put;
        n -= (size_t) put;
    }
    return 0;
}

int64_t seekFile(int fd, int64_t offset, SeekFrom from)
{
    int whence = (from == kSeekStart) ? SEEK_SET
               : (from == kSeekEnd) ? SEEK_END : SEEK_CUR;
    off_t pos = lseek(fd, (off_t) offset, whence);
    return pos < 0 ? -errno : (int64_t) pos;
}

int closeFile(int fd)
{
    // A close interrupted by a signal has still released the descriptor on
    // Linux; trying again could close one that another thread just opened.
    return (close(fd) != 0 && errno != EINTR) ? errno : 0;
}

int waitReadable(const int* fds, int count, int timeoutMs)
{
    std::vector<struct pollfd> polls((size_t) count);
    for (int i = 0; i < count; ++i) {
        polls[i].fd = fds[i];
        polls[i].events = POLLIN;
        polls[i].revents = 0;
    }
    int r;
    do {
        r = poll(polls.data(), (nfds_t) count, timeoutMs < 0 ? -1 : timeoutMs);
    } while (r < 0 && errno == EINTR);
    // The offset of 2 keeps errors apart from the time-out's -1: an errno of 9 is returned as -11.
    if (r < 0)
        return -2 - errno;
    // Poll reports hang-ups and errors in revents without being asked, so any bit counts as ready.
    // When several descriptors are ready, the lowest index wins.
    for (int i = 0; i < count; ++i)
        if (polls[i].revents)
            return i;
    return -1;
}

//----------------------------------------------------------------------------
// Names in the file system

int listDirectory(const char* path, void (*each)(void*, const char*), void* user)
{
    DIR* dir = opendir(path);
    if (!dir)
        return errno;
    // readdir returns null both at the end and on failure; only errno tells them apart, so it must
    // be 0 before each call.
    errno = 0;
    while (struct dirent* ent = readdir(dir)) {
        const char* name = ent->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
            each(user, name);
        // The callback may have changed errno, which would make a normal end look like a failure.
        errno = 0;
    }
    // Saved before closedir, which may overwrite it.
    int err = errno;
    closedir(dir);
    return err;
}

int createDirectory(const char* path)
{
    // The umask narrows the mode as the user wants it.
    if (mkdir(path, 0777) == 0)
        return 0;
    // The stat below may change errno, and the caller needs the reason mkdir failed.
    int err = errno;
    struct stat st;
    if (err == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode))
        return 0;
    return err;
}

int changeDirectory(const char* path)
{
    return chdir(path) == 0 ? 0 : errno;
}

int currentDirectory(std::string* out)
{
    std::vector<char> buf(256);
    // ERANGE means the path did not fit; the buffer doubles from 256 to 512, 1024 and so on until
    // it does.
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE)
            return errno;
        buf.resize(buf.size() * 2);
    }
    out->assign(buf.data());
    return 0;
}

int removeFile(const char* path)
{
    return unlink(path) == 0 ? 0 : errno;
}

int renameFile(const char* a, const char* b)
{
    return rename(a, b) == 0 ? 0 : errno;
}

//----------------------------------------------------------------------------
// Environment variables
//
// The C library's environment is one process-wide table that setenv may
// reallocate under a concurrent getenv; every access takes this lock.

static std::mutex envLock;

bool getEnv(const char* name, std::string* value)
{
    std::lock_guard<std::mutex> guard(envLock);
    const char* v = getenv(name);
    if (!v)
        return false;
    // Copied while the lock is held, since a later setEnv or unsetEnv may invalidate the pointer.
    // When the variable is missing, *value keeps its old content.
    value->assign(v);
    return true;
}

int setEnv(const char* name, const char* value)
{
    std::lock_guard<std::mutex> guard(envLock);
    return setenv(name, value, 1) == 0 ? 0 : errno;
}

int unsetEnv(const char* name)
{
    std::lock_guard<std::mutex> guard(envLock);
    return unsetenv(name) == 0 ? 0 : errno;
}

//----------------------------------------------------------------------------
// Clock

double nowSeconds()
{
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return milliseconds(t);
}

uint64_t cycleCount()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t) t.tv_sec * 1000000000u + (uint64_t) t.tv_nsec;
#endif
}

void sleepMs(int64_t ms)
{
    if (ms <= 0)
        return;
    struct timespec t;
    t.tv_sec = (time_t) (ms / 1000);
    // 1500 ms becomes 1 s and 500,000,000 ns; the remainder keeps tv_nsec below one second, as
    // nanosleep requires.
    t.tv_nsec = (long) (ms % 1000) * 1000000L;
    // An interrupted nanosleep stores the time left in t, so the next round sleeps only the
    // remainder.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

//----------------------------------------------------------------------------
// Calendar

bool localCalendar(int64_t t, CalendarTime* out)
{
    time_t tt = (time_t) t;
    struct tm tm;
    // localtime_r is not required to read TZ itself, so this picks up a changed zone.
    tzset();
    if (!localtime_r(&tt, &tm))
        return false;
    // struct tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    out->year = (long) tm.tm_year + 1900;
    out->month = tm.tm_mon + 1;
    out->day = tm.tm_mday;
    out->hour = tm.tm_hour;
    out->minute = tm.tm_min;
    out->second = tm.tm_sec;
    out->utcOffset = tm.tm_gmtoff;
    return true;
}

double calendarSeconds(const CalendarTime& c, bool utc)
{
    struct tm tm = {};
    tm.tm_year = (int) (c.year - 1900);
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    if (utc)
        return (double) timegm(&tm);
    // A negative value makes mktime work out whether daylight saving applies on that date; 0 would
    // force standard time.
    tm.tm_isdst = -1;
    return (double) mktime(&tm);
}

} // namespace plat

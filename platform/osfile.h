// The operating-system calls of the script run time: file descriptors,
// whole files, file status, directories, the environment, the clock and
// sleeping.  The script core reaches the system only through these.
//
// Failures are reported as a negative errno value (or, for the calls that
// return no count, the errno value itself); errorText turns one into text.
#ifndef PLATFORM_OSFILE_H
#define PLATFORM_OSFILE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// The system's text for an errno value (a positive number).  The text lives
// in a buffer of the calling thread until its next call.
const char* errorText(int err);

//----------------------------------------------------------------------------
// File status

enum class FileType : uint8_t { File = 0, Link, Directory, Socket, Other };

struct FileStatus {
    int64_t  size;
    double   accessed;      // seconds since 1970-01-01 UTC, whole milliseconds
    double   modified;
    bool     readOnly;      // the owner may not write
    FileType type;
};

// The status of what the path names (symbolic links are followed); false
// when nothing can be found there.
bool fileStatus(const char* path, FileStatus* out);

//----------------------------------------------------------------------------
// Descriptors

enum OpenFlag {
    kOpenRead = 1,
    kOpenWrite = 2,         // both: read and write
    kOpenCreate = 4,        // create a missing file, permission bits 0644
    kOpenTruncate = 8,
    kOpenAppend = 16
};

// A new descriptor (closed on exec), or -errno.
int openFile(const char* path, int flags);

// Reads up to n bytes; the count (0 at the end of the file), or -errno.
int64_t readFile(int fd, void* data, size_t n);

// Writes all n bytes, going on after partial writes; 0, or -errno (EIO when
// the system took no more bytes without saying why).
int writeAll(int fd, const void* data, size_t n);

enum SeekFrom { kSeekStart = 0, kSeekEnd = 1, kSeekCurrent = 2 };

// The new position, or -errno.
int64_t seekFile(int fd, int64_t offset, SeekFrom from);

// 0, or the errno value of a failed close.
int closeFile(int fd);

// Waits until one of the descriptors can be read (or has hung up or
// failed) or the time-out passes; timeoutMs below 0 waits without end.  The
// index of a ready descriptor, -1 after the time-out, or -2 - errno.
int waitReadable(const int* fds, int count, int timeoutMs);

//----------------------------------------------------------------------------
// Names in the file system (each returns 0 or an errno value)

// Calls each(user, name) for every entry but "." and "..", in the order the
// system lists them.
int listDirectory(const char* path, void (*each)(void* user, const char* name),
                  void* user);

// Creates one directory; one that exists already counts as made.
int createDirectory(const char* path);

int changeDirectory(const char* path);
int currentDirectory(std::string* out);
int removeFile(const char* path);

// Gives a the name b, replacing a file b in one step.
int renameFile(const char* a, const char* b);

//----------------------------------------------------------------------------
// Environment variables (safe to call from several threads)

// false when the variable is not set.
bool getEnv(const char* name, std::string* value);
int  setEnv(const char* name, const char* value);
int  unsetEnv(const char* name);

//----------------------------------------------------------------------------
// Clock

// Seconds since 1970-01-01 UTC, in whole milliseconds.
double nowSeconds();

// A counter that grows at a fixed high rate: the processor's time-stamp
// counter where there is one, else nanoseconds of a monotonic clock.
uint64_t cycleCount();

// Sleeps for ms milliseconds (nothing for 0 or less).
void sleepMs(int64_t ms);

//----------------------------------------------------------------------------
// Calendar of the local time zone (the process's TZ, daylight saving
// included)

struct CalendarTime {
    long year;          // in full
    int month;          // 1-12
    int day;            // 1-31
    int hour, minute, second;
    long utcOffset;     // seconds east of UTC
};

// The local calendar time of t seconds since 1970-01-01 UTC; false when the
// system cannot express it.
bool localCalendar(int64_t t, CalendarTime* out);

// Seconds since 1970-01-01 UTC of a calendar time: with utc the fields are
// UTC (utcOffset ignored), else local time with the zone's daylight saving
// of that date.  Fields out of range carry over (day 32 is the next
// month's first); -1 when the local time cannot be expressed.
double calendarSeconds(const CalendarTime& c, bool utc);

} // namespace plat

#endif

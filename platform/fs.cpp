#include "platform/fs.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace plat {

FileKind fileKind(const char* path)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return FileKind::Missing;
    return S_ISDIR(st.st_mode) ? FileKind::Directory : FileKind::File;
}

bool makeDirectory(const char* path)
{
    // The umask narrows the mode as the user wants it.
    return mkdir(path, 0777) == 0;
}

} // namespace plat

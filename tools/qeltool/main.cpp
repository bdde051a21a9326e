// qeltool: entry and usage.

#include "tools/qeltool/qeltool.h"

#include <cstdio>

// Also the error text for wrong arguments. The commands and their argument counts are repeated in
// the tests of main, so a new command needs both.
static const char kUsage[] =
    "usage: qeltool COMMAND ARGS\n"
    "\n"
    "  pack OUT MANIFEST        write a package from a manifest\n"
    "  list PKG                 one line per table-of-contents entry:\n"
    "                           id, offset, size and file name\n"
    "  extract PKG ID-OR-NAME OUT\n"
    "                           write the bytes of one chunk\n"
    "  decode lzw|vzlzw|rle IN OUT\n"
    "                           decompress a file\n"
    "  info PKG                 the module information that the module\n"
    "                           browser reads, and the package's kind\n"
    "  find NAME                which of the played game's files NAME\n"
    "                           opens, under the search roots\n"
    "  --help                   show this text\n"
    "\n"
    "Manifest lines (blank lines and lines starting with # are skipped):\n"
    "  chunk ID PATH            a chunk with this id\n"
    "  file NAME PATH           a named file, listed in the file-name table\n"
    "PATH is the rest of the line, relative to the manifest's folder.\n"
    "\n"
    "Search roots: the current directory, then the qel folder of the\n"
    "local application-data folder (LOCALAPPDATA, else the XDG data home).\n"
    "\n"
    "Chunk ids: four characters (MODI), two letters and a number (MA:1,\n"
    "the number stored big-endian in bytes 2 and 3), or 0x and eight hex\n"
    "digits of the 32-bit word.\n";

// Picks the command by its word and its exact argument count together, and returns the command's
// result as the exit status.
int main(int argc, char** argv)
{
    std::vector<std::string> a(argv + 1, argv + argc);
    // Help is recognised only as the sole argument; "list --help" would look for a package called
    // "--help".
    if (a.size() == 1 && (a[0] == "--help" || a[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The counts include the command word, so pack with OUT and MANIFEST makes three.
    if (a.size() == 3 && a[0] == "pack")
        return cmdPack(a[1], a[2]);
    if (a.size() == 2 && a[0] == "list")
        return cmdList(a[1]);
    if (a.size() == 4 && a[0] == "extract")
        return cmdExtract(a[1], a[2], a[3]);
    if (a.size() == 4 && a[0] == "decode")
        return cmdDecode(a[1], a[2], a[3]);
    if (a.size() == 2 && a[0] == "info")
        return cmdInfo(a[1]);
    if (a.size() == 2 && a[0] == "find")
        return cmdFind(a[1]);
    // Reached by an unknown word and also by a known command with the wrong count, such as "list"
    // alone, which is why the message covers both cases.
    if (a.empty())
        refuse("no command given");
    else
        refuse("unknown command or wrong arguments: %s", a[0].c_str());
    // Goes to stderr, so that output piped from a failed call does not carry the usage text.
    std::fputs(kUsage, stderr);
    return 1;
}

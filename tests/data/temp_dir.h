// The test directory of the data tests, and whole-file reads and writes
// in it.
#ifndef TESTS_DATA_TEMP_DIR_H
#define TESTS_DATA_TEMP_DIR_H

#include "tests/data/bytes.h"
#include "tests/temp_dir.h"

#include <fstream>
#include <iterator>
#include <string>

inline void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void writeFile(const std::string& path, const std::string& text)
{
    writeFile(path, Bytes(text.begin(), text.end()));
}

inline Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

#endif

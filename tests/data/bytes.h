// Byte strings for the data tests.
#ifndef TESTS_DATA_BYTES_H
#define TESTS_DATA_BYTES_H

#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

#endif

// The encoders of the compressed forms, for the tests and benchmarks; they
// live with mkvndata, which writes our pictures with them.
#ifndef TESTS_DATA_ENCODERS_H
#define TESTS_DATA_ENCODERS_H

#include "tests/data/bytes.h"
#include "tools/mkvndata/encoders.h"

#endif

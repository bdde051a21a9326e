// The dialogue text files (content/vn/text/*.txt): records of text, the
// same records for the screen and for speech.
//
// A file is plain ASCII.  A line that begins with '#' is a comment; one or
// more blank lines end a record; the other lines of a record are its
// text, joined by line breaks where it is shown and by spaces where it is
// spoken.  Records are numbered from 0 in the order they stand.
#ifndef TOOLS_MKVOICE_RECORDS_H
#define TOOLS_MKVOICE_RECORDS_H

#include <string>
#include <vector>

struct TextRecord {
    std::vector<std::string> lines;
    int line = 0;               // of the file, where the record begins

    std::string shown() const;  // lines joined by '\n'
    std::string spoken() const; // lines joined by ' '
};

// The records of a file; false with a message in *error when it cannot be
// read or holds something other than printable ASCII.
bool records_read(const std::string& path, std::vector<TextRecord>* out, std::string* error);

#endif

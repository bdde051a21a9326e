// Source lines of tokenized cells, so that a refusal can name the line of
// the record it refuses.
//
// The tokenizer keeps no positions in its cells.  This scanner walks the
// source text as the tokenizer does, finding where each value begins, and
// pairs the starts with the cells of the tokenized blocks in source order.
// When the two counts disagree (a form the scanner does not follow), no
// line is known at all rather than a wrong one.
#ifndef TOOLS_QELMOD_LINES_H
#define TOOLS_QELMOD_LINES_H

#include "script/core/ur.h"

#include <string>
#include <unordered_map>
#include <vector>

class SourceLines {
public:
    // Pairs the text with the block tree tokenized from it (rootN).
    void build(UThread* ut, UIndex rootN, const std::string& text);
    // The line of cell index of block buffer blkN; 0 when unknown.
    int line(UIndex blkN, int32_t index) const;

private:
    std::unordered_map<UIndex, std::vector<int>> lines_;
};

// The line of each value start in the text, in order (exposed for tests).
std::vector<int> sourceValueLines(const std::string& text);

#endif

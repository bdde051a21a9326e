// The checks of a module's configuration before it is packed: the traps of
// writing CONF data as script source, where text that looks right means
// something else to the loader, and the names, ids and bytes that the
// engine's code fixes.  Each refusal names its trap (T1 to T21) and the line
// of the record.
#ifndef TOOLS_QELMOD_LINT_H
#define TOOLS_QELMOD_LINT_H

#include "script/core/ur.h"
#include "tools/qelmod/lines.h"

#include <cstdint>
#include <string>
#include <vector>

// Replaces every word none in the values of the context, and in the blocks
// and parens they hold, by a none! value: source text has no literal for
// none!.  The vendors' script (position 13) is code and stays as it is.
void confNoneFixup(UThread* ut, UIndex ctxN);

struct LintInput {
    UThread* ut;
    UIndex ctxN;                // the CONF context
    const SourceLines* lines;
    std::string source;         // the source file's name, for the messages
    bool base;                  // a base game module (not an extension)
};

// "" when the context passes, else the first refusal.
std::string confLint(const LintInput& in);

// T6: a module whose chunks are only MODI, CONF and MU is taken for a
// soundtrack.  ids are the chunk ids of the package; "" or the refusal.
std::string confLintChunks(const std::vector<uint32_t>& ids, bool soundtrack);

#endif

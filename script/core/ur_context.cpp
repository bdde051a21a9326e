// Contexts, word values and binding.
//
// A context buffer holds, after an 8-byte header (capacity in its second 4
// bytes), capacity value cells followed by capacity (atom, index) word
// entries.  Entries at the front, up to the sorted count, are sorted by atom.
//
// The walkers over nested blocks (bind, unbind, infuse, deep copy) use
// explicit stacks and remember what they visited, so cyclic or very deeply
// nested data neither loops nor exhausts the C stack.

#include "script/core/ur.h"

#include <cstring>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

//----------------------------------------------------------------------------
// Storage

static const size_t ctxHeader = 8;

// The value cells and the word entries share one allocation, and both parts are sized by capacity
// rather than by the words in use.
static size_t ctxBytes(int32_t cap)
{
    return ctxHeader + (size_t) cap * (sizeof(UCell) + sizeof(UWordEntry));
}

// Moves the context to storage for cap words, where cap must be at least the words in use. The two
// parts are copied separately because the entries start after cap cells, so their offset changes
// with the capacity. On failure the old storage stays as it was and 0 is returned. On success,
// pointers into the old cells or entries are dead.
static int ctxRealloc(UDataBuffer* buf, int32_t cap)
{
    uint8_t* mem = (uint8_t*) ur_memAlloc(ctxBytes(cap));
    if (!mem)
        return 0;
    UCell* cells = (UCell*) (mem + ctxHeader);
    ((int32_t*) cells)[-1] = cap;
    UWordEntry* ent = (UWordEntry*) (cells + cap);
    // The old entries are found through the old capacity, so this has to happen before buf is
    // pointed at the new cells.
    if (buf->ptr.v) {
        std::memcpy(cells, buf->ptr.cell, buf->used * sizeof(UCell));
        std::memcpy(ent, ur_ctxEntries(buf), buf->used * sizeof(UWordEntry));
        ur_memFree(buf->ptr.b - ctxHeader);
    }
    buf->ptr.cell = cells;
    return 1;
}

// With a capacity of 0 nothing is allocated until the first word is added. Nothing is returned
// when the allocation fails: the data pointer then stays null, which is what callers test.
void ur_ctxInit(UDataBuffer* buf, int32_t capacity)
{
    buf->type = UT_CONTEXT;
    buf->elemSize = 0;
    ur_ctxSorted(buf) = 0;
    buf->used = 0;
    buf->ptr.v = nullptr;
    if (capacity > 0)
        ctxRealloc(buf, capacity < UR_CTX_MIN_CAPACITY ? UR_CTX_MIN_CAPACITY
                                                       : capacity);
}

void ur_ctxFree(UDataBuffer* buf)
{
    if (buf->ptr.v)
        ur_memFree(buf->ptr.b - ctxHeader);
    buf->ptr.v = nullptr;
    buf->used = 0;
    ur_ctxSorted(buf) = 0;
}

// Word indexes are 16 bits wide.
static const int32_t maxContextWords = 0xffff;

// Here n is the total number of words wanted, not the number to add. Growth doubles the capacity
// unless that is too little: from 8, asking for 9 gives 16, while asking for 40 gives 40.
int ur_ctxReserve(UDataBuffer* buf, int32_t n)
{
    int32_t avail = ur_testAvail(buf);
    if (avail >= n)
        return 1;
    if (n > maxContextWords)
        return 0;
    int32_t cap = avail * 2;
    if (cap < n)
        cap = (n < UR_CTX_MIN_CAPACITY) ? UR_CTX_MIN_CAPACITY : n;
    return ctxRealloc(buf, cap);
}

// Returns the new buffer's id, or -1 when no buffer record could be made. A failed allocation of
// the word storage does not show in the id, so code that fills the context must check its data
// pointer.
UIndex ur_makeContext(UThread* ut, int32_t capacity)
{
    UIndex n;
    UDataBuffer* buf = ur_genBuffers(ut, 1, &n);
    if (!buf)
        return -1;
    ur_ctxInit(buf, capacity);
    return n;
}

// The returned record pointer is good only until another buffer is made, since that can move the
// store; the id kept in cell remains usable.
UDataBuffer* ur_makeContextCell(UThread* ut, int32_t capacity, UCell* cell)
{
    UIndex n = ur_makeContext(ut, capacity);
    if (n < 0)
        return nullptr;
    ur_initSeries(cell, UT_CONTEXT, n);
    return ur_buffer(n);
}

//----------------------------------------------------------------------------
// Words

int ur_ctxAppendWord(UDataBuffer* buf, UAtom atom)
{
    // Nothing here looks for an existing entry; callers that must not create duplicates do a
    // lookup first.
    int32_t used = buf->used;
    if (ur_testAvail(buf) < used + 1) {
        if (used + 1 > maxContextWords)
            return -1;
        int32_t avail = ur_testAvail(buf);
        int32_t cap = avail * 2;
        if (cap < used + 1)
            cap = (used + 1 < UR_CTX_MIN_CAPACITY) ? UR_CTX_MIN_CAPACITY
                                                   : used + 1;
        if (!ctxRealloc(buf, cap))
            return -1;
    }
    ur_setId(buf->ptr.cell + used, UT_UNSET);
    UWordEntry* ent = ur_ctxEntries(buf) + used;
    ent->atom = atom;
    // The entry records which cell belongs to the word. Sorting later moves entries but not cells,
    // so an index handed out once stays right. The sorted count is left alone, which puts the new
    // entry in the part that is searched linearly.
    ent->index = (uint16_t) used;
    buf->used = used + 1;
    return used;
}

int ur_ctxAddWordI(UDataBuffer* buf, UAtom atom)
{
    int i = ur_ctxLookup(buf, atom);
    return (i >= 0) ? i : ur_ctxAppendWord(buf, atom);
}

// The pointer goes into the context's storage and is lost when a later word makes that storage
// grow.
UCell* ur_ctxAddWord(UDataBuffer* buf, UAtom atom)
{
    int i = ur_ctxAddWordI(buf, atom);
    return (i >= 0) ? buf->ptr.cell + i : nullptr;
}

// Collects the set-words of this range only and does not enter nested blocks. A word that occurs
// twice gets one cell.
void ur_ctxSetWords(UDataBuffer* buf, const UCell* it, const UCell* end)
{
    for (; it != end; ++it) {
        if (ur_is(it, UT_SETWORD) && ur_ctxLookup(buf, ur_atom(it)) < 0)
            ur_ctxAppendWord(buf, ur_atom(it));
    }
}

// Binary search, so the count entries must be in ascending atom order. The result is the index of
// the word's value cell, not the place of the entry: with entries (5,2), (9,0), (12,1), looking
// for atom 9 hits the middle entry and returns 0. A count of 0 gives -1.
int ur_atomsSearch(const UWordEntry* ent, int count, UAtom atom)
{
    int lo = 0;
    int hi = count - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        UAtom a = ent[mid].atom;
        if (a == atom)
            return ent[mid].index;
        if (a < atom)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// Searches the sorted front part by halves and then the rest one by one, so the answer is right
// whether or not the context was sorted after its last word was added.
int ur_ctxLookup(const UDataBuffer* buf, UAtom atom)
{
    int used = buf->used;
    if (!used || !buf->ptr.v)
        return -1;
    const UWordEntry* ent = ur_ctxEntries(buf);
    int sorted = ur_ctxSorted(buf);
    if (sorted > used)
        sorted = used;
    int i = ur_atomsSearch(ent, sorted, atom);
    if (i >= 0)
        return i;
    for (int n = sorted; n < used; ++n)
        if (ent[n].atom == atom)
            return ent[n].index;
    return -1;
}

// Insertion sort up to and including last. The inner loop may move an entry in front of first, all
// the way to 0, so the entries before first must be in order already. With atoms 3, 7, 9 sorted
// and 5 appended, first 2 and last 3 lead to 3, 5, 7, 9.
void ur_atomsSort(UWordEntry* ent, int first, int last)
{
    for (int i = first + 1; i <= last; ++i) {
        UWordEntry tmp = ent[i];
        int j = i - 1;
        while (j >= 0 && ent[j].atom > tmp.atom) {
            ent[j + 1] = ent[j];
            --j;
        }
        ent[j + 1] = tmp;
    }
}

UDataBuffer* ur_ctxSort(UDataBuffer* buf)
{
    int used = buf->used;
    int sorted = ur_ctxSorted(buf);
    if (used > 2 && sorted < used) {
        // Starting from the last sorted entry makes the first one inserted the first unsorted one,
        // so words sorted earlier cost no new pass.
        ur_atomsSort(ur_ctxEntries(buf), sorted ? sorted - 1 : 0, used - 1);
        ur_ctxSorted(buf) = (uint16_t) used;
    }
    return buf;
}

// Lets up to limit unsorted words stay, so that adding a few words does not cause a sort each
// time. With limit 4 and 6 words sorted, 10 words are left alone and 11 are sorted.
UDataBuffer* ur_ctxSortU(UDataBuffer* buf, int limit)
{
    if (buf->used - ur_ctxSorted(buf) > limit)
        ur_ctxSort(buf);
    return buf;
}

// A context needs sorting when it has more than 2 words and not all of them
// are sorted: contexts of 1 or 2 words are always searched linearly.
static inline bool ctxUnsorted(const UDataBuffer* buf)
{
    return buf->used > 2 && ur_ctxSorted(buf) < buf->used;
}

// A context in the thread's own store is sorted in place. A shared one is never changed here: if
// it still needs sorting, that is an error and the result is null.
const UDataBuffer* ur_sortedContext(UThread* ut, const UCell* cell)
{
    UIndex n = cell->series.buf;
    if (ur_isShared(n)) {
        const UDataBuffer* buf = ur_bufferEnv(ut, n);
        if (ctxUnsorted(buf)) {
            ur_error(ut, UR_ERR_INTERNAL, "Shared context %d is not sorted",
                     (int) n);
            return nullptr;
        }
        return buf;
    }
    return ur_ctxSort(ur_buffer(n));
}

// The array needs room for one atom per word in use. It is filled in the order of the value cells,
// whatever order sorting gave the entries.
void ur_ctxWordAtoms(const UDataBuffer* buf, UAtom* atoms)
{
    const UWordEntry* ent = ur_ctxEntries(buf);
    for (int i = 0; i < buf->used; ++i)
        atoms[ent[i].index] = ent[i].atom;
}

//----------------------------------------------------------------------------
// Copying

UDataBuffer* ur_ctxMirror(UThread* ut, const UDataBuffer* src, UCell* res)
{
    // Making the new context can move the thread's store and leave src dangling. Its id is
    // therefore worked out first, and src is found again from it afterwards.
    UIndex srcN = (UIndex) (src - ut->store.ptr.buf);
    bool local = src >= ut->store.ptr.buf &&
                 src < ut->store.ptr.buf + ut->store.used;
    UIndex sharedN = (UIndex) -(src - ut->sharedStoreBuf);
    int32_t used = src->used;
    UDataBuffer* buf = ur_makeContextCell(ut, used, res);
    if (!buf)
        return nullptr;
    src = local ? ur_buffer(srcN) : ur_bufferEnv(ut, sharedN);
    if (used) {
        if (!buf->ptr.v) {
            ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
            return nullptr;
        }
        // This is a shallow copy: blocks and other buffers that the values refer to are shared
        // with the source, unlike in ur_ctxClone.
        std::memcpy(buf->ptr.cell, src->ptr.cell, used * sizeof(UCell));
        std::memcpy(ur_ctxEntries(buf), ur_ctxEntries(src),
                    used * sizeof(UWordEntry));
        buf->used = used;
        ur_ctxSorted(buf) = ur_ctxSorted(src);
    }
    return buf;
}

// Identifies a buffer record by id whether it lies in the thread's store or
// the shared store.
static UIndex bufferId(UThread* ut, const UDataBuffer* buf)
{
    if (buf >= ut->store.ptr.buf && buf < ut->store.ptr.buf + ut->store.used)
        return (UIndex) (buf - ut->store.ptr.buf);
    // Shared buffers have negative ids that count down from the base: the third record after it
    // has id -3.
    return (UIndex) -(buf - ut->sharedStoreBuf);
}

static int deepCopy(UThread* ut, UCell* dest, const UCell* src, int32_t n,
                    UIndex rootOrig, UIndex rootCopy);

// Wraps the source in a temporary context cell and deep-copies that one cell. A context whose
// values lead back to itself thus ends up with references to the clone.
UDataBuffer* ur_ctxClone(UThread* ut, const UDataBuffer* src, UCell* res)
{
    UIndex srcN = bufferId(ut, src);
    UCell tmp;
    ur_initSeries(&tmp, UT_CONTEXT, srcN);
    if (!deepCopy(ut, res, &tmp, 1, 0, 0))
        return nullptr;
    return ur_buffer(res->series.buf);
}

UIndex ur_blkClone(UThread* ut, UIndex blkN)
{
    int32_t used = ur_bufferEnv(ut, blkN)->used;
    UIndex n = ur_makeBlock(ut, used);
    if (n < 0)
        return -1;
    UDataBuffer* copy = ur_buffer(n);
    if (!used)
        return n;
    if (!copy->ptr.v)
        return ur_error(ut, UR_ERR_INTERNAL, "Out of memory"), -1;
    copy->used = used;
    // No cell refers to the new block yet, so it is held until the walk has filled it.
    int hold = ur_holdBuffer(ut, n);
    // A reference back to the source block becomes one to the copy.
    int ok = deepCopy(ut, copy->ptr.cell, ur_bufferEnv(ut, blkN)->ptr.cell,
                      used, blkN, n);
    ur_releaseBuffer(ut, hold);
    return ok ? n : -1;
}

// Limit on deep copies started again from inside a datatype's copy method
// (hash maps and functions copy their own parts), which the walker below
// cannot follow without the C stack.
static const int maxCopyNesting = 200;
// Counts the deepCopy calls now active on this thread, including those started from a datatype's
// copy method.
static thread_local int copyNesting = 0;

static int outOfMemory(UThread* ut)
{
    ur_memTakeFailure();
    return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
}

// Finishes a cloned context: sort it and bind its values to it in self
// mode, so words inside copied blocks refer to the clone.
static int finishClone(UThread* ut, UIndex ctxN)
{
    // Runs once all cells of the clone have been visited, when its nested blocks are already
    // copies; binding earlier would have reached the source's blocks. Sorting comes first because
    // each word bound is looked up in this context.
    UDataBuffer* ctx = ur_ctxSort(ur_buffer(ctxN));
    UBindRequest br;
    br.ctx = ctx;
    br.ctxN = ctxN;
    br.bindType = UR_BIND_THREAD;
    br.self = UR_ATOM_SELF;
    return ur_bindCells(ut, ctx->ptr.cell, ctx->ptr.cell + ctx->used, &br);
}

// The ranges may overlap or be the same, which allows copying in place. The new buffers are no
// longer held on return, so the caller has to keep dest reachable.
int ur_deepCopyCells(UThread* ut, UCell* dest, const UCell* src, int32_t n)
{
    return deepCopy(ut, dest, src, n, 0, 0);
}

// rootOrig/rootCopy, when rootCopy is not 0: the buffer that dest lies in
// and the one it copies, so references back to the root stay cycles.
static int deepCopy(UThread* ut, UCell* dest, const UCell* src, int32_t n,
                    UIndex rootOrig, UIndex rootCopy)
{
    if (copyNesting >= maxCopyNesting)
        return ur_error(ut, UR_ERR_SCRIPT, "Copy nesting is too deep");

    // The walk copies each block or context it meets into a new buffer and
    // then visits the new buffer's cells.  A reference to a buffer that is
    // being copied further up the walk (a cycle) takes its copy instead.
    struct Frame {
        // Frames hold ids and indexes instead of pointers, as each buffer made during the walk can
        // move the store.
        UIndex copyN;   // new buffer whose cells are being visited (-1: dest)
        UIndex origN;
        int32_t it;
        bool context;
    };
    std::vector<Frame> stack;
    // Only buffers on the current path are listed. A block that appears twice side by side is
    // copied twice, while a block that contains itself gets a copy that contains itself.
    std::unordered_map<UIndex, UIndex> onPath;   // original id -> copy id
    if (rootCopy)
        onPath[rootOrig] = rootCopy;

    // After this shallow copy the walk works on dest and the new buffers alone, replacing
    // references in place; the source is only read.
    if (n > 0)
        std::memmove(dest, src, n * sizeof(UCell));
    // From here on a failure must break out of the loop instead of returning, or the nesting count
    // and the holds would never be undone.
    ++copyNesting;

    // Holding the copies keeps them alive while dest is not yet reachable.
    int holdBase = ut->holds.used;
    int ok = 1;
    stack.push_back({-1, 0, 0, false});

    while (!stack.empty()) {
        Frame& fr = stack.back();
        UCell* cells;
        int32_t count;
        if (fr.copyN < 0) {
            cells = dest;
            count = n;
        } else {
            UDataBuffer* b = ur_buffer(fr.copyN);
            cells = b->ptr.cell;
            count = b->used;
        }
        if (fr.it >= count) {
            // The frame is copied because fr refers into the stack and is dead after the pop.
            Frame done = fr;
            stack.pop_back();
            if (done.copyN >= 0) {
                onPath.erase(done.origN);
                if (done.context && !finishClone(ut, done.copyN)) {
                    ok = 0;
                    break;
                }
            }
            continue;
        }
        // The index moves on before the cell is handled, so the walk resumes at the next cell when
        // a nested buffer is finished.
        UCell* cell = cells + fr.it++;
        int type = ur_type(cell);

        if (ur_isBlockType(type) || type == UT_CONTEXT) {
            UIndex origN = cell->series.buf;
            auto found = onPath.find(origN);
            if (found != onPath.end()) {
                cell->series.buf = found->second;
                continue;
            }
            // These are saved now because the push below can move the stack and make fr invalid.
            UIndex origCopyN = fr.copyN;
            int32_t cellIndex = fr.it - 1;
            int32_t used = ur_bufferEnv(ut, origN)->used;
            UIndex newN = (type == UT_CONTEXT)
                        ? ur_makeContext(ut, used)
                        : ur_makeBlock(ut, used);
            if (newN < 0) {
                ok = 0;
                break;
            }
            ur_holdBuffer(ut, newN);
            UDataBuffer* copy = ur_buffer(newN);
            const UDataBuffer* orig = ur_bufferEnv(ut, origN);
            if (used) {
                if (!copy->ptr.v) {
                    ok = outOfMemory(ut);
                    break;
                }
                // The copied cells still refer to the source's nested buffers until the walk
                // reaches them through the frame pushed below.
                std::memcpy(copy->ptr.cell, orig->ptr.cell,
                            used * sizeof(UCell));
                if (type == UT_CONTEXT) {
                    std::memcpy(ur_ctxEntries(copy), ur_ctxEntries(orig),
                                used * sizeof(UWordEntry));
                    ur_ctxSorted(copy) = ur_ctxSorted(orig);
                }
                copy->used = used;
            }
            if (type != UT_CONTEXT)
                copy->type = (uint8_t) UT_BLOCK;
            // The cell may have moved: re-find it through its frame.
            UCell* at = (origCopyN < 0) ? dest + cellIndex
                      : ur_buffer(origCopyN)->ptr.cell + cellIndex;
            // Only the buffer id is replaced. The cell's position in the series stays valid
            // because the whole buffer was copied, not just the part the cell covers.
            at->series.buf = newN;
            onPath[origN] = newN;
            stack.push_back({newN, origN, 0, type == UT_CONTEXT});
        } else if (type > UT_OPTION) {
            // Other datatypes copy their own data through their method. It works on cells local to
            // this function, since it may make buffers and so move the one that holds the cell.
            // Values of type UT_OPTION or lower that are neither blocks nor contexts were fully
            // copied with their cells.
            const UTypeMethods* dt = ut->types[type];
            UIndex frameN = fr.copyN;
            int32_t cellIndex = fr.it - 1;
            UCell orig = *cell;
            UCell res;
            dt->copy(ut, &orig, &res);
            // The method's result is not used, so an allocation that failed inside it is noticed
            // here.
            if (ur_memTakeFailure()) {
                ok = outOfMemory(ut);
                break;
            }
            UCell* at = (frameN < 0) ? dest + cellIndex
                      : ur_buffer(frameN)->ptr.cell + cellIndex;
            *at = res;
        }
    }

    --copyNesting;
    // Release the holds taken by this walk.
    for (int i = ut->holds.used - 1; i >= holdBase; --i)
        ur_releaseBuffer(ut, i);
    return ok;
}

// Both the record and its id are needed: the word count is read from ctx before the new block is
// made, and ctx is then found again by ctxN because the store may have moved.
int ur_ctxWords(UThread* ut, const UDataBuffer* ctx, UIndex ctxN, UCell* res)
{
    int32_t used = ctx->used;
    UIndex blkN = ur_makeBlock(ut, used);
    if (blkN < 0)
        return 0;
    ctx = ur_bufferEnv(ut, ctxN);
    UDataBuffer* blk = ur_buffer(blkN);
    if (used && !blk->ptr.v)
        return outOfMemory(ut);
    std::vector<UAtom> atoms(used);
    if (used)
        ur_ctxWordAtoms(ctx, atoms.data());
    for (int32_t i = 0; i < used; ++i) {
        UCell* w = blk->ptr.cell + i;
        ur_setId(w, UT_WORD);
        // The words come out bound to the context they were taken from, as shared or thread words
        // by the sign of the id; an id of 0 leaves them unbound.
        if (ur_isShared(ctxN))
            w->word.binding = UR_BIND_ENV;
        else
            w->word.binding = ctxN ? UR_BIND_THREAD : UR_BIND_UNBOUND;
        w->word.ctx = ctxN;
        w->word.index = (uint16_t) i;
        w->word.atom = atoms[i];
        w->word.sel = 0;
    }
    blk->used = used;
    ur_initSeries(res, UT_BLOCK, blkN);
    return 1;
}

//----------------------------------------------------------------------------
// Word values

static int unboundError(UThread* ut, const UCell* word, const char* fmt)
{
    // The format must have exactly one %s, which receives the word's name.
    return ur_error(ut, UR_ERR_SCRIPT, fmt, ur_atomCStr(ut, ur_atom(word)));
}

// Finds the cell for reading. The pointer goes into a context or the stack and should be used
// before either can grow.
UCell* ur_wordCell(UThread* ut, const UCell* word)
{
    switch (word->word.binding) {
    case UR_BIND_UNBOUND:
        unboundError(ut, word, "unbound word '%s");
        return nullptr;
    case UR_BIND_THREAD:
        return ur_buffer(word->word.ctx)->ptr.cell + word->word.index;
    case UR_BIND_ENV:
        return ur_bufferEnv(ut, word->word.ctx)->ptr.cell + word->word.index;
    case UR_BIND_STACK:
        return ut->stack.ptr.cell + word->word.index;
    case UR_BIND_SELF:
        // There is one such cell per thread, so the next lookup of a self word overwrites this
        // result.
        ur_initSeries(&ut->selfCell, UT_CONTEXT, word->word.ctx);
        return &ut->selfCell;
    default:
        // Binding kinds not handled above go to the thread's hook. Without a hook the result is
        // null and no error is raised here.
        return ut->wordCell ? ut->wordCell(ut, word) : nullptr;
    }
}

// As ur_wordCell, but for writing, so words in shared storage and self words are refused with an
// error.
UCell* ur_wordCellM(UThread* ut, const UCell* word)
{
    switch (word->word.binding) {
    case UR_BIND_UNBOUND:
        unboundError(ut, word, "unbound word '%s");
        return nullptr;
    case UR_BIND_THREAD:
        return ur_buffer(word->word.ctx)->ptr.cell + word->word.index;
    case UR_BIND_ENV:
        unboundError(ut, word, "word '%s is in shared storage");
        return nullptr;
    case UR_BIND_STACK:
        return ut->stack.ptr.cell + word->word.index;
    case UR_BIND_SELF:
        unboundError(ut, word, "word '%s has self binding");
        return nullptr;
    default:
        return ut->wordCellM ? ut->wordCellM(ut, word) : nullptr;
    }
}

int ur_setWord(UThread* ut, const UCell* word, const UCell* val)
{
    UCell* cell = ur_wordCellM(ut, word);
    if (!cell)
        return 0;
    *cell = *val;
    return 1;
}

//----------------------------------------------------------------------------
// Binding

// Per-thread state of a bind walk, shared with the bind methods that the
// walk calls (a function binds its body with the same request), so a body
// reached twice is bound once.
struct BindWalk {
    UBindRequest req;
    std::unordered_set<UIndex> visited;
    // The walk to make active again when this one ends, as a bind method may start a walk with a
    // different request.
    BindWalk* outer;
};
static thread_local BindWalk* activeBind = nullptr;

static bool sameRequest(const UBindRequest& a, const UBindRequest& b)
{
    return a.ctx == b.ctx && a.ctxN == b.ctxN && a.bindType == b.bindType &&
           a.self == b.self;
}

static void bindWord(UCell* cell, const UBindRequest* br)
{
    // A word the context does not have keeps its binding, apart from the two modes below. Binding
    // a block to several contexts in turn therefore layers them, the last one winning. A real word
    // named self in the context comes before the self binding.
    int wrdN = ur_ctxLookup(br->ctx, ur_atom(cell));
    if (wrdN >= 0) {
        cell->word.binding = (uint8_t) br->bindType;
        cell->word.ctx = br->ctxN;
        cell->word.index = (uint16_t) wrdN;
    } else if (br->self == UR_BIND_TYPE_SECURE) {
        // In secure mode unknown words lose their binding, except atoms up to UR_ATOM_NO that are
        // bound to the shared environment.
        if (!(ur_atom(cell) <= UR_ATOM_NO && cell->word.binding == UR_BIND_ENV)) {
            cell->word.binding = UR_BIND_UNBOUND;
            cell->word.ctx = 0;
        }
    } else if (br->self == UR_ATOM_SELF && ur_atom(cell) == UR_ATOM_SELF) {
        cell->word.binding = UR_BIND_SELF;
        cell->word.ctx = br->ctxN;
        cell->word.index = 0;
    }
}

int ur_bindCells(UThread* ut, UCell* first, UCell* last, const UBindRequest* br)
{
    BindWalk local;
    BindWalk* walk = activeBind;
    // A call from a bind method with the request of the running walk joins that walk and its
    // visited set; any other call starts its own.
    bool own = !walk || !sameRequest(walk->req, *br);
    if (own) {
        local.req = *br;
        local.outer = activeBind;
        walk = &local;
        activeBind = walk;
    }

    struct Frame { UIndex buf; int32_t it; };
    std::vector<Frame> stack;
    // The range itself is walked by pointer; nested blocks by id and index,
    // as a bind method may reserve buffers and move the store.
    std::vector<UIndex> nested;

    auto visit = [&](UCell* cell) {
        int type = ur_type(cell);
        if (type >= UT_WORD && type <= UT_GETWORD) {
            bindWord(cell, br);
        } else if (ur_isBlockType(type)) {
            UIndex n = cell->series.buf;
            // Shared blocks have negative ids and are not entered. The insert succeeds only the
            // first time, which ends cycles. The whole block is walked from its first cell,
            // whatever part of it the cell covers.
            if (n >= 0 && walk->visited.insert(n).second)
                stack.push_back({n, 0});
        } else if (type >= UT_BI_COUNT) {
            const UTypeMethods* dt = ut->types[type];
            if (dt && dt->bind)
                dt->bind(ut, cell, br);
        }
    };

    for (UCell* it = first; it != last; ++it)
        visit(it);
    while (!stack.empty()) {
        Frame& fr = stack.back();
        UDataBuffer* blk = ur_buffer(fr.buf);
        if (fr.it >= blk->used) {
            stack.pop_back();
            continue;
        }
        ur_blkTouch(blk);
        // The index is stepped before visit runs, as visit may push a frame and leave fr dangling.
        visit(blk->ptr.cell + fr.it++);
    }

    if (own)
        activeBind = local.outer;
    return 1;
}

int ur_bind(UThread* ut, UDataBuffer* blk, const UDataBuffer* ctx, int bindType)
{
    UBindRequest br;
    br.ctx = ctx;
    br.self = -1;
    switch (bindType) {
    case UR_BIND_TYPE_THREAD:
        br.bindType = UR_BIND_THREAD;
        // The id is a pointer difference, so ctx must be a record in the store that bindType
        // names: the thread's store here and for the self and secure modes, the shared one for
        // UR_BIND_TYPE_ENV.
        br.ctxN = (UIndex) (ctx - ut->store.ptr.buf);
        break;
    case UR_BIND_TYPE_ENV:
        br.bindType = UR_BIND_ENV;
        br.ctxN = (UIndex) -(ctx - ut->sharedStoreBuf);
        break;
    case UR_BIND_TYPE_SELF:
    case UR_BIND_TYPE_SECURE:
        br.bindType = UR_BIND_THREAD;
        br.ctxN = (UIndex) (ctx - ut->store.ptr.buf);
        br.self = (int16_t) ((bindType == UR_BIND_TYPE_SELF)
                             ? (int) UR_ATOM_SELF : (int) UR_BIND_TYPE_SECURE);
        break;
    default:
        br.bindType = bindType;
        br.ctxN = 0;
        break;
    }
    UIndex blkN = bufferId(ut, blk);
    // The walk is set up here, not in ur_bindCells, so that blk itself counts as visited; a block
    // that contains itself is then not walked again. ur_bindCells sees the same request and joins
    // it.
    BindWalk local;
    local.req = br;
    local.outer = activeBind;
    if (blkN >= 0)
        local.visited.insert(blkN);
    activeBind = &local;
    ur_blkTouch(blk);
    int ok = ur_bindCells(ut, blk->ptr.cell, blk->ptr.cell + blk->used, &br);
    activeBind = local.outer;
    return ok;
}

// Walks the words of a range and, through their slices, of the blocks,
// parens and paths in it; fn is applied to each cell, and returns true for
// a block to be entered.
template <typename Fn>
static void walkSlices(UThread* ut, UCell* first, UCell* last, Fn fn)
{
    struct Frame { UIndex buf; int32_t it; int32_t end; };
    std::vector<Frame> stack;
    std::set<std::pair<UIndex, int32_t>> visited;

    auto enter = [&](const UCell* cell) {
        UIndex n = cell->series.buf;
        if (n < 0)
            return;
        UCellSlice cs;
        if (!ur_blkSlice(ut, &cs, cell))
            return;
        int32_t it = (int32_t) (cs.it - cs.buf->ptr.cell);
        // Slices are told apart by their start, so two that begin at different cells of one block
        // are both walked. With starts 0 and 3, the cells from 3 on can be visited twice.
        if (visited.insert({n, it}).second)
            stack.push_back({n, it, (int32_t) (cs.end - cs.buf->ptr.cell)});
    };

    for (UCell* it = first; it != last; ++it)
        if (fn(it))
            enter(it);
    while (!stack.empty()) {
        Frame& fr = stack.back();
        UDataBuffer* blk = ur_buffer(fr.buf);
        // The end was taken when the slice was entered, so it is limited to what the block holds
        // now.
        int32_t end = (fr.end < blk->used) ? fr.end : blk->used;
        if (fr.it >= end) {
            stack.pop_back();
            continue;
        }
        ur_blkTouch(blk);
        // The cell is fetched and the index stepped before enter, whose push can invalidate fr.
        UCell* cell = blk->ptr.cell + fr.it++;
        if (fn(cell))
            enter(cell);
    }
}

int ur_bindCopy(UThread* ut, const UDataBuffer* ctx, UCell* first, UCell* last)
{
    walkSlices(ut, first, last, [&](UCell* cell) {
        int type = ur_type(cell);
        if (type >= UT_WORD && type <= UT_GETWORD) {
            int i = ur_ctxLookup(ctx, ur_atom(cell));
            if (i >= 0) {
                // The value cells of ctx must themselves be words: the binding of the word stored
                // under a name is given to the words of that name in the range. Their atoms stay,
                // and words not in ctx are left alone.
                const UCell* src = ctx->ptr.cell + i;
                cell->word.binding = src->word.binding;
                cell->word.ctx = src->word.ctx;
                cell->word.index = src->word.index;
                cell->word.sel = src->word.sel;
            }
            return false;
        }
        return ur_isBlockType(type);
    });
    return 1;
}

int ur_unbindCells(UThread* ut, UCell* first, UCell* last, int deep)
{
    walkSlices(ut, first, last, [&](UCell* cell) {
        int type = ur_type(cell);
        if (type >= UT_WORD && type <= UT_GETWORD) {
            // The index is left as it was, since lookups test the binding first.
            cell->word.binding = UR_BIND_UNBOUND;
            cell->word.ctx = 0;
            return false;
        }
        // Without deep only the cells of the range itself are unbound.
        return deep && ur_isBlockType(type);
    });
    return 1;
}

int ur_infuse(UThread* ut, UCell* first, UCell* last, const UDataBuffer* ctx)
{
    walkSlices(ut, first, last, [&](UCell* cell) {
        int type = ur_type(cell);
        if (type == UT_WORD) {
            int i = ur_ctxLookup(ctx, ur_atom(cell));
            // The word is replaced by the value itself, so a block put in here shares its buffer
            // with the context. Returning false keeps the walk out of the inserted value.
            if (i >= 0)
                *cell = ctx->ptr.cell[i];
            return false;
        }
        // Paths are not entered, and set-words and get-words are not replaced, so only plain words
        // in blocks and parens take values.
        return type == UT_BLOCK || type == UT_PAREN;
    });
    return 1;
}

// Contexts, word values, binding, deep copies and the collector.

#include "script_fixture.h"

#include <vector>

// Builds small graphs of contexts and blocks for the tests. The helpers return buffer indices,
// which callers turn into pointers with ur_buffer where they need them. Contexts and blocks from
// makeCtx and makeWords are rooted on the data stack, whereas the result of buildNested is not.
class Contexts : public ScriptCore {
protected:
    // A new context holding the given words, in that order; kept on the
    // data stack so the collector leaves it alone.
    UIndex makeCtx(std::initializer_list<const char*> names)
    {
        UCell c;
        ur_makeContextCell(ut, 0, &c);
        ur_pushCell(ut, &c);
        // A word's index is its position in the list: {"c", "a", "b"} puts c at 0, a at 1 and b at
        // 2. The tests rely on these indices.
        for (const char* n : names)
            ur_ctxAppendWord(ur_buffer(c.series.buf), atom(n));
        return c.series.buf;
    }

    // A block of word! cells (unbound), pushed on the data stack.
    UIndex makeWords(std::initializer_list<const char*> names, int type = UT_WORD)
    {
        // The local cell only serves to make the block. The pushed cell names the same buffer and
        // keeps it alive after this function returns.
        UCell c;
        ur_makeBlockCell(ut, UT_BLOCK, 0, &c);
        ur_pushCell(ut, &c);
        for (const char* n : names)
            appendWord(c.series.buf, n, type);
        return c.series.buf;
    }

    // Writes each binding field, so that a later check of binding, ctx or index sees what the
    // tested call did and not leftover cell contents.
    void appendWord(UIndex blkN, const char* name, int type = UT_WORD)
    {
        UCell* w = ur_blkAppendNew(ur_buffer(blkN), type);
        w->word.binding = UR_BIND_UNBOUND;
        w->word.ctx = 0;
        w->word.index = 0;
        w->word.atom = atom(name);
        w->word.sel = 0;
    }

    // Appends a block! cell naming sub to blk.
    void appendBlock(UIndex blkN, UIndex subN)
    {
        // Only the index of the sub-block is stored. The same block can therefore be appended
        // twice to share it, or to itself to make a cycle.
        UCell* c = ur_blkAppendNew(ur_buffer(blkN), UT_BLOCK);
        c->series.buf = subN;
        c->series.it = 0;
        c->series.end = -1;
    }

    // The pointer goes straight into the block's cells, without a range check, and must be fetched
    // again after the block grows.
    const UCell* cellAt(UIndex blkN, int i) { return ur_buffer(blkN)->ptr.cell + i; }

    // Builds [a [a [a ...]]] nested depth times, with all blocks reserved
    // at once (as the unserializer does) so the store is collected once.
    UIndex buildNested(int depth)
    {
        // A depth of 2 needs three blocks: the first two hold a word and the next block, the last
        // holds only the word.
        std::vector<UIndex> ids(depth + 1);
        std::vector<uint8_t> types(depth + 1, UT_BLOCK);
        ur_generate(ut, depth + 1, ids.data(), types.data());
        for (int i = 0; i <= depth; ++i) {
            ur_blkInit(ur_buffer(ids[i]), UT_BLOCK, 2);
            appendWord(ids[i], "a");
            // The innermost block ends up with one cell where the others have two. Tests use this
            // difference to recognize the bottom.
            if (i < depth)
                ur_initSeries(ur_blkAppendNew(ur_buffer(ids[i]), UT_BLOCK),
                              UT_BLOCK, ids[i + 1]);
        }
        // Nothing refers to the top block yet, so the caller must push or hold it before anything
        // can collect.
        return ids[0];
    }
};

//----------------------------------------------------------------------------
// Lookup and sorting

TEST_F(Contexts, LookupBeforeAndAfterSorting)
{
    UIndex n = makeCtx({"c", "a", "b"});
    UDataBuffer* ctx = ur_buffer(n);
    EXPECT_EQ(ur_ctxSorted(ctx), 0);
    EXPECT_EQ(ur_ctxLookup(ctx, atom("a")), 1);     // linear search
    // Sorting affects only how lookup searches. The indices of the words stay as they were,
    // otherwise words already bound to the context would point at the wrong cells.
    ur_ctxSort(ctx);
    EXPECT_EQ(ur_ctxSorted(ctx), 3);
    EXPECT_EQ(ur_ctxLookup(ctx, atom("c")), 0);     // binary search
    EXPECT_EQ(ur_ctxLookup(ctx, atom("a")), 1);
    EXPECT_EQ(ur_ctxLookup(ctx, atom("b")), 2);
    EXPECT_EQ(ur_ctxLookup(ctx, atom("zz")), -1);

    // A word appended after sorting is found in the unsorted rest.
    EXPECT_EQ(ur_ctxAppendWord(ctx, atom("aa")), 3);
    // ur_ctxSorted counts the entries that the binary search covers, so it stays at 3 while the
    // context has 4 words.
    EXPECT_EQ(ur_ctxLookup(ctx, atom("aa")), 3);
    EXPECT_EQ(ur_ctxSorted(ctx), 3);

    UAtom atoms[4];
    // The atoms come out in index order, not in sorted order, so the word appended last is at 3.
    ur_ctxWordAtoms(ctx, atoms);
    EXPECT_EQ(atoms[0], atom("c"));
    EXPECT_EQ(atoms[3], atom("aa"));
}

TEST_F(Contexts, SmallContextsStayUnsortedAndSortULimit)
{
    UDataBuffer* two = ur_buffer(makeCtx({"b", "a"}));
    // With two words the sort does nothing, and the sorted count stays 0.
    ur_ctxSort(two);
    EXPECT_EQ(ur_ctxSorted(two), 0);

    std::vector<std::string> names;
    UIndex n = makeCtx({});
    for (int i = 0; i < 17; ++i) {
        // The names run downwards from w100 to w84, so the order they are added in differs from
        // their index order by name.
        std::string s = "w" + std::to_string(100 - i);
        ur_ctxAppendWord(ur_buffer(n), atom(s.c_str()));
    }
    UDataBuffer* ctx = ur_buffer(n);
    // All 17 words are present; lowering used hides the last one, which lets the same context be
    // tried just at the limit and, once restored, just above it.
    ctx->used = 16;
    ur_ctxSortU(ctx, 16);
    EXPECT_EQ(ur_ctxSorted(ctx), 0);                // 16 unsorted: left alone
    ctx->used = 17;
    ur_ctxSortU(ctx, 16);
    EXPECT_EQ(ur_ctxSorted(ctx), 17);
    // Each word must still give the index it was appended at, now found through the sorted
    // entries.
    for (int i = 0; i < 17; ++i) {
        std::string s = "w" + std::to_string(100 - i);
        EXPECT_EQ(ur_ctxLookup(ctx, atom(s.c_str())), i);
    }
}

TEST_F(Contexts, GrowingKeepsCellsAndEntries)
{
    UIndex n = makeCtx({"a", "b", "c", "d"});
    UDataBuffer* ctx = ur_buffer(n);
    EXPECT_EQ(ur_avail(ctx), 4);
    for (int i = 0; i < 4; ++i) {
        ur_setId(ctx->ptr.cell + i, UT_INT);
        ur_int(ctx->ptr.cell + i) = i * 10;
    }
    // The fifth word does not fit in the four places, so the storage is doubled to 8. The cell
    // pointer may change with it, which is why the checks below read ctx->ptr.cell again.
    ur_ctxAppendWord(ctx, atom("e"));
    EXPECT_EQ(ur_avail(ctx), 8);
    EXPECT_EQ(ur_int(ctx->ptr.cell + 3), 30);
    EXPECT_EQ(ur_ctxLookup(ctx, atom("d")), 3);
    // The cell of a newly appended word starts out unset.
    EXPECT_TRUE(ur_is(ctx->ptr.cell + 4, UT_UNSET));
}

TEST_F(Contexts, SetWordsAddsOnlyNewSetWords)
{
    UIndex blk = makeWords({"x", "y"}, UT_SETWORD);
    appendWord(blk, "z", UT_WORD);
    appendWord(blk, "x", UT_SETWORD);
    UIndex n = makeCtx({"y"});
    const UDataBuffer* b = ur_buffer(blk);
    ur_ctxSetWords(ur_buffer(n), b->ptr.cell, b->ptr.cell + b->used);
    // The block holds x: y: z x: and the context already has y. Only the first x: adds an entry,
    // so y stays at 0 and x gets index 1; the plain word z is ignored.
    EXPECT_EQ(ur_buffer(n)->used, 2);
    EXPECT_EQ(ur_ctxLookup(ur_buffer(n), atom("x")), 1);
    EXPECT_EQ(ur_ctxLookup(ur_buffer(n), atom("z")), -1);
}

//----------------------------------------------------------------------------
// Word values

TEST_F(Contexts, WordCellByBindingKind)
{
    UIndex ctxN = makeCtx({"a"});
    UCell w;
    ur_setId(&w, UT_WORD);
    w.word.atom = atom("a");
    w.word.binding = UR_BIND_UNBOUND;
    // An unbound word has no cell: the lookup returns null and leaves an error naming the word.
    EXPECT_EQ(ur_wordCell(ut, &w), nullptr);
    EXPECT_EQ(errorText(), "unbound word 'a");

    w.word.binding = UR_BIND_THREAD;
    w.word.ctx = ctxN;
    w.word.index = 0;
    UCell v;
    ur_setId(&v, UT_INT);
    ur_int(&v) = 42;
    // The value is stored in cell 0 of the context and read back through the same word, so both
    // directions resolve the binding alike.
    ASSERT_TRUE(ur_setWord(ut, &w, &v));
    EXPECT_EQ(ur_int(ur_wordCell(ut, &w)), 42);

    // A stack binding counts from the bottom of the data stack. The ctx field still holds ctxN
    // here and plays no part.
    w.word.binding = UR_BIND_STACK;
    w.word.index = 0;
    EXPECT_EQ(ur_wordCell(ut, &w), ut->stack.ptr.cell);

    w.word.binding = UR_BIND_SELF;
    w.word.ctx = ctxN;
    // For a self binding the result is a context! cell naming ctx, not one of the context's own
    // cells. Such a word can be read but not set.
    const UCell* self = ur_wordCell(ut, &w);
    ASSERT_TRUE(self);
    EXPECT_TRUE(ur_is(self, UT_CONTEXT));
    EXPECT_EQ(self->series.buf, ctxN);
    EXPECT_FALSE(ur_setWord(ut, &w, &v));
    EXPECT_EQ(errorText(), "word 'a has self binding");

    w.word.binding = UR_BIND_ENV;
    // Negative indices name buffers of the shared store. ur_wordCellM asks for a cell that may be
    // modified, so it refuses them.
    w.word.ctx = -1;
    EXPECT_EQ(ur_wordCellM(ut, &w), nullptr);
    EXPECT_EQ(errorText(), "word 'a is in shared storage");
}

TEST_F(Contexts, SharedContextsMustBeSorted)
{
    UCell c;
    UDataBuffer* ctx = ur_makeContextCell(ut, 0, &c);
    ur_ctxAppendWord(ctx, atom("q"));
    ur_ctxAppendWord(ur_buffer(c.series.buf), atom("p"));
    ur_ctxAppendWord(ur_buffer(c.series.buf), atom("o"));
    UCell shared = c;
    shared.series.buf = -5;    // pretend: an unsorted record of the shared store
    // The cell c is a local that was never pushed, so this hold is what keeps the context from
    // being collected.
    ur_holdBuffer(ut, c.series.buf);
    ur_freezeEnv(ut);
    ur_push(ut, UT_UNSET);
    // The frozen buffer keeps its number with the sign reversed: index 7 of the thread becomes -7
    // in the shared store.
    shared.series.buf = -c.series.buf;
    // Freezing sorted it.
    const UDataBuffer* sc = ur_sortedContext(ut, &shared);
    ASSERT_TRUE(sc);
    EXPECT_EQ(ur_ctxSorted(sc), 3);

    // Clears the sorted count by hand, since freezing has just sorted the context and the refusal
    // could not be reached otherwise.
    ur_ctxSorted(ur_bufferEnv(ut, shared.series.buf)) = 0;
    EXPECT_EQ(ur_sortedContext(ut, &shared), nullptr);
    EXPECT_EQ(errorText(), "Shared context " + std::to_string(shared.series.buf) +
                           " is not sorted");
}

//----------------------------------------------------------------------------
// Binding

TEST_F(Contexts, BindThreadRecursesIntoNestedBlocks)
{
    // The word a has index 0 and b index 1, and these positions are what binding must write into
    // the words.
    UIndex ctxN = makeCtx({"a", "b"});
    UIndex inner = makeWords({"b", "q"}, UT_GETWORD);
    UIndex outer = makeWords({"a"});
    appendBlock(outer, inner);
    appendWord(outer, "a", UT_OPTION);              // options never bind

    // One call on the outer block also binds the get-words of the inner one, which it reaches
    // through the block cell at position 1.
    ur_bind(ut, ur_buffer(outer), ur_buffer(ctxN), UR_BIND_TYPE_THREAD);
    EXPECT_EQ(cellAt(outer, 0)->word.binding, UR_BIND_THREAD);
    EXPECT_EQ(cellAt(outer, 0)->word.ctx, ctxN);
    EXPECT_EQ(cellAt(outer, 0)->word.index, 0);
    EXPECT_EQ(cellAt(outer, 2)->word.binding, UR_BIND_UNBOUND);
    EXPECT_EQ(cellAt(inner, 0)->word.binding, UR_BIND_THREAD);
    EXPECT_EQ(cellAt(inner, 0)->word.index, 1);
    EXPECT_EQ(cellAt(inner, 1)->word.binding, UR_BIND_UNBOUND);   // q: kept
}

TEST_F(Contexts, BindSecureAndSelfModes)
{
    UIndex ctxN = makeCtx({"a"});
    UIndex blk = makeWords({"true", "gone", "self", "a"});
    // The pointer may be used for both words because the block does not grow in between.
    UCell* w = ur_buffer(blk)->ptr.cell;
    for (int i = 0; i < 2; ++i) {                   // both bound to the env
        w[i].word.binding = UR_BIND_ENV;
        w[i].word.ctx = -1;
    }
    // In this mode a word that the context lacks loses its old binding, unless its atom is one of
    // the low ones. So true keeps the environment binding, gone loses its own, and a is bound to
    // the context as usual.
    ur_bind(ut, ur_buffer(blk), ur_buffer(ctxN), UR_BIND_TYPE_SECURE);
    EXPECT_EQ(cellAt(blk, 0)->word.binding, UR_BIND_ENV);     // atom 75 kept
    EXPECT_EQ(cellAt(blk, 1)->word.binding, UR_BIND_UNBOUND); // atom above 80
    EXPECT_EQ(cellAt(blk, 2)->word.binding, UR_BIND_UNBOUND);
    EXPECT_EQ(cellAt(blk, 3)->word.binding, UR_BIND_THREAD);

    // Now self, which secure mode left unbound, is bound to the context itself although the
    // context has no such word.
    ur_bind(ut, ur_buffer(blk), ur_buffer(ctxN), UR_BIND_TYPE_SELF);
    EXPECT_EQ(cellAt(blk, 2)->word.binding, UR_BIND_SELF);
    EXPECT_EQ(cellAt(blk, 2)->word.ctx, ctxN);
    const UCell* self = ur_wordCell(ut, cellAt(blk, 2));
    ASSERT_TRUE(self);
    EXPECT_EQ(self->series.buf, ctxN);

    // A context that defines self gives that value instead.
    UIndex withSelf = makeCtx({"self"});
    // Binding again replaces the self binding made above: a real entry called self takes
    // precedence over the special meaning.
    ur_bind(ut, ur_buffer(blk), ur_buffer(withSelf), UR_BIND_TYPE_SELF);
    EXPECT_EQ(cellAt(blk, 2)->word.binding, UR_BIND_THREAD);
    EXPECT_EQ(cellAt(blk, 2)->word.ctx, withSelf);
}

TEST_F(Contexts, BindOtherTypesWriteTheKind)
{
    UIndex ctxN = makeCtx({"a"});
    UIndex blk = makeWords({"a"});
    // A type other than the named ones is written into the word as it is, and the word's ctx does
    // not receive the context's index.
    ur_bind(ut, ur_buffer(blk), ur_buffer(ctxN), 6);
    EXPECT_EQ(cellAt(blk, 0)->word.binding, 6);
    EXPECT_EQ(cellAt(blk, 0)->word.ctx, 0);
}

TEST_F(Contexts, UnbindBindCopyAndInfuse)
{
    UIndex ctxN = makeCtx({"a", "b"});
    UCell* vals = ur_buffer(ctxN)->ptr.cell;
    ur_setId(vals, UT_INT);
    ur_int(vals) = 5;
    ur_setId(vals + 1, UT_WORD);            // b holds a bound word
    // Arbitrary but distinct values, so the checks after ur_bindCopy can tell that each field was
    // copied to its own place.
    vals[1].word.binding = 6;
    vals[1].word.ctx = 77;
    vals[1].word.index = 3;
    vals[1].word.sel = 9;
    vals[1].word.atom = atom("b");

    UIndex inner = makeWords({"b", "a"});
    UIndex outer = makeWords({"a"});
    appendBlock(outer, inner);
    UCell* oc = ur_buffer(outer)->ptr.cell;

    // Words take over the binding of the word value stored under their name, instead of being
    // bound to the context. The range covers the two cells of the outer block, and the inner block
    // is reached through the second.
    ur_bindCopy(ut, ur_buffer(ctxN), oc, oc + 2);
    const UCell* ib = cellAt(inner, 0);
    EXPECT_EQ(ib->word.binding, 6);
    EXPECT_EQ(ib->word.ctx, 77);
    EXPECT_EQ(ib->word.index, 3);
    EXPECT_EQ(ib->word.sel, 9);

    ur_unbindCells(ut, oc, oc + 2, 0);       // shallow: inner keeps binding
    EXPECT_EQ(cellAt(outer, 0)->word.binding, UR_BIND_UNBOUND);
    EXPECT_EQ(cellAt(inner, 0)->word.binding, 6);
    // The last argument asks for sub-blocks to be walked too, which now clears the inner binding
    // that the shallow call left.
    ur_unbindCells(ut, oc, oc + 2, 1);
    EXPECT_EQ(cellAt(inner, 0)->word.binding, UR_BIND_UNBOUND);

    // Words are replaced by the values they have in the context, at each level: a becomes 5, and b
    // becomes the word stored there, so it is still a word afterwards.
    ur_infuse(ut, oc, oc + 2, ur_buffer(ctxN));
    EXPECT_TRUE(ur_is(cellAt(outer, 0), UT_INT));
    EXPECT_EQ(ur_int(cellAt(inner, 1)), 5);
    EXPECT_TRUE(ur_is(cellAt(inner, 0), UT_WORD));  // b's value is a word
}

//----------------------------------------------------------------------------
// Cyclic and deep data

TEST_F(Contexts, WalkersTerminateOnCycles)
{
    UIndex ctxN = makeCtx({"a"});
    UIndex blk = makeWords({"a"});
    appendBlock(blk, blk);                  // [a <itself>]
    UCell* c = ur_buffer(blk)->ptr.cell;

    // The four walkers run one after another on the same cycle. One that did not notice the block
    // it is already in would never return.
    ur_bind(ut, ur_buffer(blk), ur_buffer(ctxN), UR_BIND_TYPE_THREAD);
    EXPECT_EQ(cellAt(blk, 0)->word.binding, UR_BIND_THREAD);
    ur_unbindCells(ut, c, c + 2, 1);
    ur_bindCopy(ut, ur_buffer(ctxN), c, c + 2);
    ur_infuse(ut, c, c + 2, ur_buffer(ctxN));

    UCell blkC;
    ur_initSeries(&blkC, UT_BLOCK, blk);
    UCell out;
    ur_makeBlockCell(ut, UT_BLOCK, 0, &out);
    // Pushed so that the block receiving the results is reachable from the data stack.
    ur_pushCell(ut, &out);
    EXPECT_TRUE(ur_blkCollectType(ut, &blkC, 1u << UT_BLOCK,
                                  ur_buffer(out.series.buf), 0));
    // The only block! cell is the one that leads back to the block itself, so it is collected once
    // and not again on every turn.
    EXPECT_EQ(ur_buffer(out.series.buf)->used, 1);

    // The copy of a self-containing block contains itself.
    UIndex copyN = ur_blkClone(ut, blk);
    ASSERT_GE(copyN, 0);
    const UCell* cc = cellAt(copyN, 1);
    // The inner reference must name the copy. Had it kept the old index, changing the copy through
    // it would change the original.
    EXPECT_EQ(cc->series.buf, copyN);

    ur_recycle(ut);                         // marks the cycle once and ends
    EXPECT_EQ(ur_buffer(blk)->type, UT_BLOCK);
}

TEST_F(Contexts, WalkersHandleVeryDeepNesting)
{
    // A walker that called itself for each level would need 100000 nested C calls here, enough to
    // overflow a usual stack.
    const int depth = 100000;
    UIndex ctxN = makeCtx({"a"});
    UIndex top = buildNested(depth);
    UCell topC;
    ur_initSeries(&topC, UT_BLOCK, top);
    // buildNested leaves the tree unrooted, so it is pushed before the collection further down.
    ur_pushCell(ut, &topC);
    UIndex bottom = top;
    // Follows the second cell down to the one-cell block. The index found is kept and used for the
    // checks after each walk.
    while (ur_buffer(bottom)->used == 2)
        bottom = cellAt(bottom, 1)->series.buf;

    UCell* c = ur_buffer(top)->ptr.cell;
    ur_bind(ut, ur_buffer(top), ur_buffer(ctxN), UR_BIND_TYPE_THREAD);
    EXPECT_EQ(cellAt(bottom, 0)->word.binding, UR_BIND_THREAD);
    ur_unbindCells(ut, c, c + 2, 1);
    EXPECT_EQ(cellAt(bottom, 0)->word.binding, UR_BIND_UNBOUND);
    // Infusing comes last of the walks because it replaces the words whose bindings the earlier
    // checks look at.
    ur_infuse(ut, c, c + 2, ur_buffer(ctxN));

    ur_recycle(ut);
    EXPECT_EQ(ur_buffer(bottom)->type, UT_BLOCK);   // all reachable
}

TEST_F(Contexts, DeepCopyOfDeepNesting)
{
    // Copies reserve one buffer at a time, so a shallower tree keeps the
    // test quick; the walk uses no C stack either way.
#ifdef UR_GC_STRESS
    const int depth = 500;      // every reservation collects in this build
#else
    const int depth = 20000;
#endif
    UIndex top = buildNested(depth);
    // Cloning reserves buffers and may collect while it runs, so the source needs a root for that
    // time.
    ur_holdBuffer(ut, top);
    UIndex copyN = ur_blkClone(ut, top);
    ASSERT_GE(copyN, 0);
    ur_holdBuffer(ut, copyN);
    int levels = 0;
    for (UIndex n = copyN; ur_buffer(n)->used == 2; ++levels) {
        n = cellAt(n, 1)->series.buf;
        // A sub-copy that had been collected before its parent referred to it would show up here
        // with type 0.
        ASSERT_EQ(ur_buffer(n)->type, UT_BLOCK);
    }
    // Every step leaves a two-cell block, and the innermost copy has one cell, so a complete copy
    // gives exactly depth steps.
    EXPECT_EQ(levels, depth);
}

//----------------------------------------------------------------------------
// Copies

TEST_F(Contexts, DeepCopyDuplicatesSharedSubBlocks)
{
    UIndex shared = makeWords({"x"});
    UIndex blk = makeWords({});
    appendBlock(blk, shared);
    appendBlock(blk, shared);
    // The block names the same sub-block twice, and each reference gets a copy of its own. Only
    // references back into a block being copied are mapped to its existing copy.
    UIndex copyN = ur_blkClone(ut, blk);
    ASSERT_GE(copyN, 0);
    UIndex a = cellAt(copyN, 0)->series.buf;
    UIndex b = cellAt(copyN, 1)->series.buf;
    EXPECT_NE(a, shared);
    EXPECT_NE(b, shared);
    EXPECT_NE(a, b);                        // acyclic sharing is not kept
    EXPECT_EQ(ur_buffer(a)->used, 1);
    EXPECT_EQ(cellAt(copyN, 0)->series.it, 0);
}

TEST_F(Contexts, CloneRebindsWordsToTheClone)
{
    // ctx: [a: 1  b: [a]] with b's block bound to ctx.
    UIndex ctxN = makeCtx({"a", "b"});
    UIndex body = makeWords({"a"});
    // The body has to be bound before the clone is made, because the test is about moving an
    // existing binding over to the new context.
    ur_bind(ut, ur_buffer(body), ur_buffer(ctxN), UR_BIND_TYPE_THREAD);
    UCell* vals = ur_buffer(ctxN)->ptr.cell;
    ur_setId(vals, UT_INT);
    ur_int(vals) = 1;
    ur_initSeries(vals + 1, UT_BLOCK, body);

    UCell res;
    UDataBuffer* clone = ur_ctxClone(ut, ur_buffer(ctxN), &res);
    ASSERT_TRUE(clone);
    ur_pushCell(ut, &res);
    EXPECT_NE(res.series.buf, ctxN);
    EXPECT_EQ(ur_ctxLookup(clone, atom("b")), 1);
    UIndex copiedBody = clone->ptr.cell[1].series.buf;
    EXPECT_NE(copiedBody, body);
    // A word that was bound to the original now names the clone, so the copied body reads the
    // clone's own a. Without this, both bodies would work on the original's value.
    EXPECT_EQ(cellAt(copiedBody, 0)->word.ctx, res.series.buf);
    EXPECT_EQ(cellAt(body, 0)->word.ctx, ctxN);     // original untouched

    UCell mirror;
    UDataBuffer* m = ur_ctxMirror(ut, ur_buffer(ctxN), &mirror);
    ASSERT_TRUE(m);
    // The mirror copies only the cells, so its b names the very same block, with words still bound
    // to the original context.
    EXPECT_EQ(m->ptr.cell[1].series.buf, body);    // shallow
}

TEST_F(Contexts, ContextWordsBlock)
{
    UIndex ctxN = makeCtx({"p", "q"});
    UCell res;
    // The index is passed next to the buffer because it is what goes into the ctx field of the
    // words. Each is bound at its own position, so q gets index 1.
    ASSERT_TRUE(ur_ctxWords(ut, ur_buffer(ctxN), ctxN, &res));
    const UDataBuffer* blk = ur_buffer(res.series.buf);
    ASSERT_EQ(blk->used, 2);
    EXPECT_EQ(blk->ptr.cell[1].word.atom, atom("q"));
    EXPECT_EQ(blk->ptr.cell[1].word.binding, UR_BIND_THREAD);
    EXPECT_EQ(blk->ptr.cell[1].word.index, 1);
}

//----------------------------------------------------------------------------
// Collector

TEST_F(Contexts, UnreachableBuffersAreRecycled)
{
    UIndex held = ur_makeBlock(ut, 4);
    // The returned slot, not the buffer index, is what ur_releaseBuffer takes later.
    int slot = ur_holdBuffer(ut, held);
    UCell onStack;
    ur_makeBlockCell(ut, UT_BLOCK, 0, &onStack);
    ur_pushCell(ut, &onStack);
    // Neither held nor on the stack, so this is the one block here that the collection may free.
    UIndex loose = ur_makeBlock(ut, 4);

    ur_recycle(ut);
    // A freed buffer is recognized by type 0; its index remains and can be handed out again.
    EXPECT_EQ(ur_buffer(loose)->type, 0);
    EXPECT_EQ(ur_buffer(held)->type, UT_BLOCK);
    EXPECT_EQ(ur_buffer(onStack.series.buf)->type, UT_BLOCK);
    // Buffers 0 and 1 belong to the environment itself and must survive although no test cell
    // refers to them.
    EXPECT_EQ(ur_buffer(0)->type, UT_BLOCK);
    EXPECT_EQ(ur_buffer(1)->type, UT_CONTEXT);

    ur_releaseBuffer(ut, slot);
    ur_recycle(ut);
    EXPECT_EQ(ur_buffer(held)->type, 0);
}

#ifndef UR_GC_STRESS    // every reservation collects there
TEST_F(Contexts, RecycledIdsGoToTheFrontOfTheFreeList)
{
    // Collects first, so that the free count taken below includes everything already dead and the
    // second collection adds just the two new blocks.
    ur_recycle(ut);
    UIndex oldHead = ut->freeBufId;
    int32_t oldCount = ut->freeCount;
    UIndex a = ur_makeBlock(ut, 0);
    UIndex b = ur_makeBlock(ut, 0);
    ASSERT_LT(a, b + 2);
    ur_recycle(ut);
    // Swept in ascending order, so the higher id is the new head.
    UIndex hi = a > b ? a : b;
    UIndex lo = a > b ? b : a;
    EXPECT_EQ(ut->freeBufId, hi);
    // While a buffer is free, its used field holds the index of the next free one. If the blocks
    // were 8 and 9, the head is 9 and its used is 8.
    EXPECT_EQ(ur_buffer(hi)->used, lo);
    EXPECT_EQ(ut->freeCount, oldCount);
    (void) oldHead;
}
#endif

TEST_F(Contexts, WordsKeepTheirThreadContextsAlive)
{
    UCell ctxC;
    ur_makeContextCell(ut, 1, &ctxC);
    // The context is not on the data stack, so it is held while the next buffers are made.
    int hold = ur_holdBuffer(ut, ctxC.series.buf);
    ur_ctxAppendWord(ur_buffer(ctxC.series.buf), atom("k"));
    UIndex valueBlk = ur_makeBlock(ut, 0);
    // From here the block can only be reached through the context's cell, so it shows whether the
    // collector looks into a context found by way of a word.
    ur_initSeries(ur_buffer(ctxC.series.buf)->ptr.cell, UT_BLOCK, valueBlk);
    // Once released, the word pushed next is the only thing that keeps the context alive.
    ur_releaseBuffer(ut, hold);

    UCell* w = ur_push(ut, UT_WORD);
    w->word.binding = UR_BIND_THREAD;
    w->word.ctx = ctxC.series.buf;
    w->word.index = 0;
    w->word.atom = atom("k");
    ur_recycle(ut);
    EXPECT_EQ(ur_buffer(ctxC.series.buf)->type, UT_CONTEXT);
    EXPECT_EQ(ur_buffer(valueBlk)->type, UT_BLOCK);

    // The ctx field still has the same number, but with a binding kind other than thread the
    // collector does not follow it, and the context is freed.
    ut->stack.ptr.cell[ut->stack.used - 1].word.binding = 6;
    ur_recycle(ut);
    EXPECT_EQ(ur_buffer(ctxC.series.buf)->type, 0);
}

TEST_F(Contexts, CollectingLeavesOnlyTheFixedBuffers)
{
    for (int i = 0; i < 20; ++i)
        ur_makeBlock(ut, 1);
    // Cuts the stack to one cell and clears that cell, so no reference from the data stack
    // remains.
    ut->stack.used = 1;
    ur_setId(ut->stack.ptr.cell, UT_UNSET);
    ur_recycle(ut);
    // All but buffers 0 and 1 must be on the free list: with 30 buffers in the store, 28 are free.
    EXPECT_EQ(ut->freeCount, ut->store.used - 2);
}

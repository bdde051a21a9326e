// Script threads and thread ports.
//
// thread starts a script on a new OS thread with a thread of its own on the
// same environment.  A thread port joins the two: one port! value with an
// end in each thread, each end writing into a queue that the other reads.
// Values cross by their cells; a series of the writer's own store moves its
// buffer record (and memory) with it, and nothing that names a buffer or a
// context of one store is ever followed in the other: blocks holding series,
// and values that name buffers of other kinds, are refused, and words bound
// to the writer's contexts are bound again by name in the reader's.

#include "script/lang/zephel.h"
#include "script/lang/zephel_natives.h"
#include "script/core/ur_string.h"
#include "platform/thread.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <vector>

// Stack of a script thread: the evaluator's nesting limit must be reached
// before the stack runs out, with room for sanitizer builds.
static const size_t threadStackBytes = 64u << 20;

//----------------------------------------------------------------------------
// Thread port records

namespace {

struct ThreadQueue {
    std::mutex lock;
    std::condition_variable cond;
    std::vector<UCell> cells;       // values, each series followed by its record
    int32_t readPos = 0;
    // The end that reads this queue is open.  Read without this queue's
    // lock by the other end's reader, to tell that its writer has closed.
    std::atomic<bool> peerAlive{false};
    plat::PollEvent event;          // set on every write; the reader's wait handle
};

struct ThreadPort {
    const UDeviceOps* dev;          // first member, as the device layer wants
    ThreadQueue* a;                 // written by end 0, read by end 1
    ThreadQueue* b;                 // written by end 1, read by end 0
    std::atomic<int> ends;          // open ends; the last to close frees the record
};

// Threads started by the thread native; the environment waits for them all
// before it is freed.
struct RunningThreads {
    std::mutex lock;
    std::vector<plat::Thread*> threads;
};

} // namespace

static_assert(offsetof(ThreadPort, dev) == 0, "device pointer first");

static RunningThreads* runningThreads(UEnvironment* env)
{
    return static_cast<RunningThreads*>(static_cast<ZephelEnv*>(env)->threads);
}

static void freeQueue(ThreadQueue* q)
{
    // Series still queued carry their memory with them.
    for (size_t i = q->readPos; i < q->cells.size(); ++i) {
        int t = ur_type(&q->cells[i]);
        if (ur_isSeriesType(t) && i + 1 < q->cells.size()) {
            UDataBuffer* rec = reinterpret_cast<UDataBuffer*>(&q->cells[i + 1]);
            ur_arrFree(rec);
            ++i;
        }
    }
    delete q;
}

static void freePort(ThreadPort* tp)
{
    freeQueue(tp->a);
    freeQueue(tp->b);
    delete tp;
}

static ThreadPort* portRecord(const UDataBuffer* port)
{
    return static_cast<ThreadPort*>(port->ptr.v);
}

static int portEnd(const UDataBuffer* port)
{
    return port->elemSize;
}

//----------------------------------------------------------------------------
// The thread device

extern const UDeviceOps port_thread;

static int thread_open(UThread* ut, const UDeviceOps* dev, const UCell*, int,
                       UCell* res)
{
    ThreadPort* tp = new (std::nothrow) ThreadPort;
    if (!tp)
        return ur_error(ut, UR_ERR_INTERNAL, "Could not alloc thread port");
    tp->a = new (std::nothrow) ThreadQueue;
    tp->b = new (std::nothrow) ThreadQueue;
    tp->ends = 1;
    if (!tp->a || !tp->b || !tp->a->event.init() || !tp->b->event.init()) {
        if (tp->a && tp->a->event.fd() < 0)
            std::fprintf(stderr, "CreateEvent error (%d)\n", errno);
        delete tp->a;
        delete tp->b;
        delete tp;
        return ur_error(ut, UR_ERR_INTERNAL, "Could not create thread queue");
    }
    tp->a->peerAlive = false;
    tp->b->peerAlive = true;
    UDataBuffer* port = zephel_makePort(ut, dev, tp, res);
    if (!port) {
        freePort(tp);
        return 0;
    }
    port->elemSize = 0;
    return 1;
}

// Marks the end that reads `mine` closed and wakes a reader of `theirs`
// that waits for values this end will never write.
static void wakeAfterClose(ThreadQueue* mine, ThreadQueue* theirs)
{
    {
        std::lock_guard<std::mutex> g(mine->lock);
        mine->peerAlive = false;
    }
    std::lock_guard<std::mutex> g(theirs->lock);
    theirs->cond.notify_all();
    theirs->event.set();
}

static void thread_close(UDataBuffer* port)
{
    ThreadPort* tp = portRecord(port);
    if (!tp)
        return;
    if (portEnd(port) == 0) {
        // Ask the other thread to quit; it is waited for when the
        // environment is freed, never here (the collector may be running).
        {
            std::lock_guard<std::mutex> g(tp->a->lock);
            if (tp->a->peerAlive) {
                UCell quit;
                ur_setId(&quit, UT_WORD);
                ur_setUnboundWord(&quit, UR_ATOM_QUIT);
                tp->a->cells.push_back(quit);
                tp->a->cond.notify_all();
                tp->a->event.set();
            }
        }
        wakeAfterClose(tp->b, tp->a);
    } else {
        // A read at end 0 waiting for this end's values would wait for ever.
        wakeAfterClose(tp->a, tp->b);
    }
    if (--tp->ends == 0)
        freePort(tp);
}

// Words bound to a context of the writer's store are bound again by name in
// the reader's thread context, or unbound when it has no such word.
static void rebindWord(UThread* ut, UCell* c)
{
    int kind = c->word.binding;
    if (kind == UR_BIND_UNBOUND || kind == UR_BIND_ENV)
        return;
    int i = ur_ctxLookup(ur_threadContext(ut), ur_atom(c));
    c->word.binding = (i >= 0) ? UR_BIND_THREAD : UR_BIND_UNBOUND;
    c->word.ctx = (i >= 0) ? 1 : 0;
    c->word.index = (uint16_t) (i >= 0 ? i : 0);
    c->word.sel = 0;
}

// Datatypes whose cells name buffers that are not series.
static bool namesOtherBuffer(int t)
{
    return t == UT_CONTEXT || t == UT_HASHMAP || t == UT_ERROR || t >= UT_BI_COUNT;
}

static int thread_write(UThread* ut, UDataBuffer* port, const UCell* data)
{
    ThreadPort* tp = portRecord(port);
    int end = portEnd(port);
    UCell val = *data;
    int t = ur_type(&val);
    bool moves = ur_isSeriesType(t) && val.series.buf >= 0;

    if (namesOtherBuffer(t))
        return ur_error(ut, UR_ERR_SCRIPT, "Cannot write %s to thread port",
                        ur_atomCStr(ut, t));
    if (moves) {
        UDataBuffer* buf = ur_bufferSeriesM(ut, &val);
        if (!buf)
            return 0;
        if (ur_isBlockType(t)) {
            for (int32_t i = 0; i < buf->used; ++i) {
                int ct = ur_type(buf->ptr.cell + i);
                if (ur_isSeriesType(ct))
                    return ur_error(ut, UR_ERR_INTERNAL,
                        "Cannot write block containing series to thread port");
                if (namesOtherBuffer(ct))
                    return ur_error(ut, UR_ERR_SCRIPT,
                        "Cannot write block containing %s to thread port",
                        ur_atomCStr(ut, ct));
            }
        }
    }
    ThreadQueue* q = (end == 0) ? tp->a : tp->b;
    std::lock_guard<std::mutex> g(q->lock);
    if (q->peerAlive) {
        q->cells.push_back(val);
        if (moves) {
            // The buffer's memory goes with the value.
            UDataBuffer* buf = ur_bufferSeries(ut, &val);
            UCell rec;
            static_assert(sizeof rec == sizeof *buf, "record fits a cell");
            std::memcpy(&rec, buf, sizeof rec);
            q->cells.push_back(rec);
            buf->used = 0;
            buf->ptr.v = nullptr;
        }
        q->cond.notify_all();
        if (!q->event.set())
            std::fprintf(stderr, "SetEvent error (%d)\n", errno);
    }
    return 1;
}

static int thread_read(UThread* ut, UDataBuffer* port, UCell* dest, int)
{
    ThreadPort* tp = portRecord(port);
    int end = portEnd(port);
    ThreadQueue* q = (end == 0) ? tp->b : tp->a;
    // The other end is open while the queue it reads says so.
    ThreadQueue* other = (end == 0) ? tp->a : tp->b;
    auto writerOpen = [other] { return other->peerAlive.load(); };

    if (q->readPos == 0 && writerOpen()) {
        if (!q->event.wait())
            std::fprintf(stderr, "WaitForSingleObject error (%d)\n", errno);
        q->event.reset();
    }
    UCell val;
    UCell rec;
    bool moved = false;
    {
        std::unique_lock<std::mutex> g(q->lock);
        q->cond.wait(g, [&] {
            return q->readPos < (int32_t) q->cells.size() || !writerOpen();
        });
        if (q->readPos >= (int32_t) q->cells.size()) {
            // Nothing more will come: the other end has closed.
            ur_setId(dest, UT_NONE);
            return 1;
        }
        val = q->cells[q->readPos];
        int t = ur_type(&val);
        if (ur_isSeriesType(t) && val.series.buf >= 0) {
            rec = q->cells[q->readPos + 1];
            q->readPos += 2;
            moved = true;
        } else {
            q->readPos += 1;
        }
        if (q->readPos >= (int32_t) q->cells.size()) {
            q->cells.clear();
            q->readPos = 0;
        }
    }

    if (moved) {
        UIndex n;
        UDataBuffer* buf = ur_genBuffers(ut, 1, &n);
        if (!buf) {
            ur_arrFree(reinterpret_cast<UDataBuffer*>(&rec));
            return 0;
        }
        std::memcpy(buf, &rec, sizeof rec);
        val.series.buf = n;
        if (ur_isBlockType(ur_type(&val))) {
            for (int32_t i = 0; i < buf->used; ++i)
                if (ur_isWordType(ur_type(buf->ptr.cell + i)))
                    rebindWord(ut, buf->ptr.cell + i);
        }
    }
    if (ur_isWordType(ur_type(&val)))
        rebindWord(ut, &val);
    *dest = val;
    return 1;
}

static int thread_seek(UThread* ut, UDataBuffer*, UCell*, int)
{
    return ur_error(ut, UR_ERR_SCRIPT, "Cannot seek on thread port");
}

static int thread_waitFD(UDataBuffer* port, int* handle)
{
    ThreadPort* tp = portRecord(port);
    ThreadQueue* q = (portEnd(port) == 0) ? tp->b : tp->a;
    *handle = q->event.fd();
    return ZEPHEL_WAIT_NOT_SOCKET;
}

const UDeviceOps port_thread = {
    thread_open, thread_close, thread_read, thread_write, thread_seek,
    thread_waitFD,
    0           // a read delivers one value, whatever the size asked
};

//----------------------------------------------------------------------------
// Connecting the ends

int zephel_installThreadPort(UThread* ut, const UCell* portC, UThread* nt)
{
    ThreadPort* tp = portRecord(ur_bufferSeries(ut, portC));
    {
        std::lock_guard<std::mutex> g(tp->a->lock);
        tp->a->peerAlive = true;
    }
    UAtom atom = ur_intern(nt, "thread-port", 11);
    if (atom == UR_INVALID_ATOM)
        return 0;
    UCell end1;
    UDataBuffer* port = zephel_makePort(nt, &port_thread, tp, &end1);
    if (!port)
        return 0;
    port->elemSize = 1;
    ++tp->ends;
    UCell* val = ur_ctxAddWord(ur_threadContext(nt), atom);
    if (!val)
        return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
    *val = end1;
    return 1;
}

//----------------------------------------------------------------------------
// The thread native

static void runThread(void* arg)
{
    threadRoutine(static_cast<UThread*>(arg));
}

// thread body /port
CFUNC(cfunc_thread)
{
    UDataBuffer text;
    ur_strInit(&text, UR_ENC_UTF8, 0);
    if (ur_is(a1, UT_STRING)) {
        const UDataBuffer* s = ur_bufferSeries(ut, a1);
        ur_strAppend(&text, s, a1->series.it, zephel_seriesEnd(ut, a1));
    } else if (ur_is(a1, UT_BLOCK)) {
        ur_toStr(ut, a1, &text, -1);
    } else {
        ur_arrFree(&text);
        return ur_error(ut, UR_ERR_DATATYPE, "thread expected string!/block!");
    }
    if (!ur_checkMemory(ut)) {
        ur_arrFree(&text);
        return 0;
    }

    UThread* nt = zephel_makeThread(ut);
    if (!nt) {
        ur_arrFree(&text);
        return ur_error(ut, UR_ERR_INTERNAL, "No memory for thread");
    }
    UDataBuffer* tbin = zephel_tempBinary(nt);
    tbin->used = 0;
    int ok = ur_binAppendData(tbin, text.ptr.b, text.used);
    ur_arrFree(&text);
    if (!ok) {
        ur_destroyThread(nt);
        return ur_error(ut, UR_ERR_INTERNAL, "No memory for thread");
    }

    ur_setId(res, UT_UNSET);
    if (CFUNC_OPTIONS & 1) {
        if (!thread_open(ut, &port_thread, a1, 0, res) ||
            !zephel_installThreadPort(ut, res, nt)) {
            ur_destroyThread(nt);
            return 0;
        }
    }

    plat::Thread* th = new (std::nothrow) plat::Thread;
    if (!th || !th->start(runThread, nt, threadStackBytes)) {
        delete th;
        ur_destroyThread(nt);
        return ur_error(ut, UR_ERR_INTERNAL, "Could not create thread");
    }
    RunningThreads* rt = runningThreads(ut->env);
    std::lock_guard<std::mutex> g(rt->lock);
    rt->threads.push_back(th);
    return 1;
}

//----------------------------------------------------------------------------
// Environment support

void* zephel_newThreadList()
{
    return new (std::nothrow) RunningThreads;
}

void zephel_joinThreads(UEnvironment* env)
{
    RunningThreads* rt = runningThreads(env);
    if (!rt)
        return;
    for (;;) {
        plat::Thread* th = nullptr;
        {
            std::lock_guard<std::mutex> g(rt->lock);
            if (rt->threads.empty())
                break;
            th = rt->threads.back();
            rt->threads.pop_back();
        }
        th->join();
        delete th;
    }
    delete rt;
    static_cast<ZephelEnv*>(env)->threads = nullptr;
}

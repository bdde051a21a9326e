// Bounded message ports: a ring of fixed-size messages shared by two
// threads.  A push waits while the ring is full and a pop while it is
// empty; messages come out in the order they went in.  The audio engine
// uses one port for its commands and one for the signals coming back.
#ifndef AUDIO_TMSG_H
#define AUDIO_TMSG_H

#include <cstdint>

struct TMsgPort;

// A point in time for tmsg_popTimespec, in 100-nanosecond units of the
// monotonic clock (it never jumps with the wall clock).
struct TMsgTimespec {
    int64_t ticks;
};

// A new port for capacity messages of messageSize bytes each; null when
// either is below 1 or memory cannot be had.
TMsgPort* tmsg_create(int messageSize, int capacity);

// Frees the port; null is allowed.  No thread may be waiting on it.
void tmsg_destroy(TMsgPort* port);

// The number of waiting messages, read without taking the port's lock: a
// hint that may be stale by the time the caller acts on it.
int tmsg_used(TMsgPort* port);

// Waits without limit for a free slot and copies one message in; 0.
int tmsg_push(TMsgPort* port, const void* message);

// Copies one message in when a slot is free: 0; 1 when the port is full
// (the message is not queued).  Never waits.
int tmsg_tryPush(TMsgPort* port, const void* message);

// Waits without limit for a message and copies the oldest out; 0.
int tmsg_pop(TMsgPort* port, void* out);

// Sets the deadline to now plus ms milliseconds.
void tmsg_setTimespec(TMsgTimespec* deadline, int ms);

// Like tmsg_pop, but waits only until the deadline (not at all when it has
// passed): 0 with a message, 1 when the deadline passed first, -1 when
// waiting failed.
int tmsg_popTimespec(TMsgPort* port, void* out, const TMsgTimespec* deadline);

#endif

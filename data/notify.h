// The notification bus: one part of the game tells the others that
// something changed without knowing them.  A sender posts its sender id and
// a payload; every listener whose sender mask holds that id is called at
// once, on the sending thread, in slot order.
//
// Slots are handed out lowest-free-first and the slot array never moves,
// so callbacks may listen and unplug during an emission.  Main thread only.
#ifndef DATA_NOTIFY_H
#define DATA_NOTIFY_H

#include <cstdint>

// Sender ids; a listener's mask holds bit n to hear sender n.
enum NotifySender {
    SENDER_LOCATION = 0,    // the party or an object moved (MoveEvent)
    SENDER_PARTY = 1,       // the party or a member changed (PartyEvent)
    SENDER_AURA = 2,        // the aura was set or ran out (Aura)
    SENDER_MENU = 3,        // a menu event (MenuEvent)
    SENDER_SETTINGS = 4,    // the settings file was written (Settings)
    SENDER_SCREEN = 5       // screen re-initialised: null before, ScreenState after
};

typedef void (*NotifyCallback)(int sender, void* payload, void* user);

struct NotifySlot {
    NotifyCallback callback;
    void* user;             // handed back unchanged
    uint32_t mask;          // 0 marks the slot free
};

struct NotifyList {
    NotifySlot* slots;      // owned
    int32_t capacity;       // 0 when the slots could not be had
    int32_t used;           // one past the highest slot in use, 0 when none is
};

// n free slots (capacity 0 when the allocation fails).
void notify_init(NotifyList* list, int n);

// Releases the slots; the list is then empty.
void notify_free(NotifyList* list);

// Takes the lowest free slot and returns its index; -1 when every slot is
// taken.  A listener with mask 0 is never called and leaves its slot free.
int notify_listen(NotifyList* list, uint32_t mask, NotifyCallback callback,
                  void* user);

// Frees a slot; an index below 0 or at or past `used` is ignored.
void notify_unplug(NotifyList* list, int index);

// Calls each listener of slots 0 to used - 1 (as used stands when the
// emission starts) whose mask holds the bit of sender, with the sender id,
// the payload and its user pointer.  sender is 0 to 31.
void notify_emit(NotifyList* list, int sender, void* payload);

#endif

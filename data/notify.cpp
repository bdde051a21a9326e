#include "data/notify.h"

#include <cassert>
#include <cstdlib>

void notify_init(NotifyList* list, int n)
{
    assert(n >= 0);
    list->slots = n > 0 ? static_cast<NotifySlot*>(std::calloc(size_t(n), sizeof(NotifySlot)))
                        : nullptr;
    list->capacity = list->slots ? n : 0;
    list->used = 0;
}

void notify_free(NotifyList* list)
{
    std::free(list->slots);
    list->slots = nullptr;
    list->capacity = 0;
    list->used = 0;
}

int notify_listen(NotifyList* list, uint32_t mask, NotifyCallback callback,
                  void* user)
{
    assert(callback || !mask);
    for (int i = 0; i < list->capacity; ++i) {
        NotifySlot& s = list->slots[i];
        if (s.mask)
            continue;
        s.callback = callback;
        s.user = user;
        s.mask = mask;
        // A mask of 0 leaves the slot free, so it does not count as in use.
        if (mask && i >= list->used)
            list->used = i + 1;
        return i;
    }
    return -1;
}

void notify_unplug(NotifyList* list, int index)
{
    if (index < 0 || index >= list->used)
        return;
    list->slots[index].mask = 0;
    if (index == list->used - 1) {
        int top = index;
        while (top > 0 && !list->slots[top - 1].mask)
            --top;
        list->used = top;
    }
}

void notify_emit(NotifyList* list, int sender, void* payload)
{
    assert(sender >= 0 && sender < 32);
    const uint32_t bit = uint32_t(1) << sender;
    // The end is fixed now; each slot is read when it is reached, so a
    // callback that unplugs a later listener keeps it from being called.
    const int end = list->used;
    for (int i = 0; i < end; ++i) {
        const NotifySlot& s = list->slots[i];
        if (s.mask & bit)
            s.callback(sender, payload, s.user);
    }
}

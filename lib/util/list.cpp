#include "util/util.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

void dropArrayView(UTIL_LIST* list)
{
    std::free(list->array);
    list->array = nullptr;
}

// A detached node holding a copy of the data, or NULL when memory runs out.
UTIL_LIST_NODE* makeNode(UTIL_LIST* list, const void* data, int32_t length)
{
    auto* node = static_cast<UTIL_LIST_NODE*>(std::calloc(1, sizeof(UTIL_LIST_NODE)));
    if (node == nullptr)
        return nullptr;
    node->data = std::malloc(static_cast<size_t>(length));
    if (node->data == nullptr) {
        std::free(node);
        return nullptr;
    }
    std::memcpy(node->data, data, static_cast<size_t>(length));
    node->length = length;
    node->list = list;
    return node;
}

// Links a new node with a copy of the data after `after`; the copy is made before
// anything is linked, so a failure leaves the list as it was.
bool insertAfter(UTIL_LIST_NODE* after, const void* data, int32_t length)
{
    if (after == nullptr || data == nullptr)
        return false;
    UTIL_LIST* list = after->list;
    UTIL_LIST_NODE* node = makeNode(list, data, length);
    if (node == nullptr)
        return false;
    node->prev = after;
    node->next = after->next;
    after->next->prev = node;
    after->next = node;
    ++list->count;
    dropArrayView(list);
    return true;
}

// Unlinks and frees node; returns the node that followed it.
UTIL_LIST_NODE* removeNode(UTIL_LIST_NODE* node)
{
    UTIL_LIST* list = node->list;
    UTIL_LIST_NODE* next = node->next;
    node->prev->next = next;
    next->prev = node->prev;
    std::free(node->data);
    std::free(node);
    --list->count;
    dropArrayView(list);
    return next;
}

bool isTail(const UTIL_LIST_NODE* node)
{
    return node->next == node;
}

} // namespace

bool utilListInit(UTIL_LIST* list)
{
    if (list == nullptr) {
        errno = WSAEINVAL;
        return false;
    }
    *list = UTIL_LIST{};
    list->head.prev = &list->head;
    list->head.next = &list->tail;
    list->head.list = list;
    list->tail.prev = &list->head;
    list->tail.next = &list->tail;
    list->tail.list = list;
    return true;
}

UTIL_LIST* utilListCreate()
{
    auto* list = static_cast<UTIL_LIST*>(std::malloc(sizeof(UTIL_LIST)));
    if (list == nullptr)
        return nullptr;
    utilListInit(list);
    list->heap = 1;
    return list;
}

UTIL_LIST_NODE* utilListFirstNode(UTIL_LIST* list)
{
    if (list == nullptr || list->count == 0)
        return nullptr;
    return list->head.next;
}

UTIL_LIST_NODE* utilListNextNode(UTIL_LIST_NODE* node)
{
    if (node == nullptr || isTail(node) || isTail(node->next))
        return nullptr;
    return node->next;
}

bool utilListAppend(UTIL_LIST* list, const void* data, int32_t length)
{
    if (list == nullptr || data == nullptr || length < 0)
        return false;
    if (length == 0)
        return true;
    return insertAfter(list->tail.prev, data, length);
}

void utilListDestroy(UTIL_LIST* list)
{
    if (list == nullptr)
        return;
    for (UTIL_LIST_NODE* node = list->head.next; !isTail(node);)
        node = removeNode(node);
    dropArrayView(list);
    if (list->heap == 1)
        std::free(list);
}

bool utilListSetArrayView(UTIL_LIST* list)
{
    if (list == nullptr) {
        errno = WSAEINVAL;
        return false;
    }
    if (list->count == 0 || list->array != nullptr)
        return true;
    list->array = static_cast<void**>(std::malloc(sizeof(void*) * static_cast<size_t>(list->count)));
    if (list->array == nullptr)
        return false;
    // The links and the count must agree; a view of the wrong length would let
    // readers index past the elements.
    int32_t found = 0;
    UTIL_LIST_NODE* node = list->head.next;
    for (; !isTail(node) && found < list->count; node = node->next)
        list->array[found++] = node->data;
    if (found != list->count || !isTail(node)) {
        dropArrayView(list);
        errno = WSAEINVAL;
        return false;
    }
    return true;
}

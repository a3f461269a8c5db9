/*
 * Links and unlinks nodes that live inside the caller's records; nothing is allocated or freed.
 * Each insertion goes through aud_list_remove first, so inserting a node that is already in a list
 * moves it.
 */
#include "aud_list.h"

aud_error aud_list_remove(aud_list_node *node)
{
    if (!node)
        return AUD_ERR_INVALIDPARAMETER;
    aud_list *list = node->list;
    if (!list)
        return AUD_SUCCESS;
    /* A node without a neighbour on one side is at that end, so the list's own pointer moves
       instead. */
    if (node->prev)
        node->prev->next = node->next;
    else
        list->first = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        list->last = node->prev;
    list->count--;
    /* Clearing the links marks the node as being in no list, which makes a second removal
       harmless. */
    node->list = NULL;
    node->next = NULL;
    node->prev = NULL;
    return AUD_SUCCESS;
}

aud_error aud_list_push_front(aud_list *list, aud_list_node *node)
{
    if (!list || !node)
        return AUD_ERR_INVALIDPARAMETER;
    /* Must come before list->first is read: if node is the first of this same list, the removal
       changes that pointer. */
    aud_list_remove(node);
    node->list = list;
    node->prev = NULL;
    node->next = list->first;
    if (list->first)
        list->first->prev = node;
    else
        list->last = node;
    list->first = node;
    list->count++;
    return AUD_SUCCESS;
}

aud_error aud_list_push_back(aud_list *list, aud_list_node *node)
{
    if (!list || !node)
        return AUD_ERR_INVALIDPARAMETER;
    aud_list_remove(node);
    node->list = list;
    node->next = NULL;
    node->prev = list->last;
    if (list->last)
        list->last->next = node;
    else
        list->first = node;
    list->last = node;
    list->count++;
    return AUD_SUCCESS;
}

aud_error aud_list_insert_after(aud_list_node *at, aud_list_node *node)
{
    /* Taking node out first would unlink at itself when they are the same. */
    if (!at || !node || !at->list || at == node)
        return AUD_ERR_INVALIDPARAMETER;
    aud_list_remove(node);
    /* The links of at are read only after the removal, since node may have been its neighbour. In
       A, B, C, inserting C after A first makes A the neighbour of B, then gives A, C, B. */
    aud_list *list = at->list;
    node->list = list;
    node->prev = at;
    node->next = at->next;
    if (at->next)
        at->next->prev = node;
    else
        list->last = node;
    at->next = node;
    list->count++;
    return AUD_SUCCESS;
}

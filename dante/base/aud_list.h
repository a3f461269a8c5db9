#ifndef AUD_LIST_H
#define AUD_LIST_H

/* Intrusive doubly linked list. A record embeds an aud_list_node; a node in
 * no list has list, next and prev all NULL (a zero-filled node). Every
 * insertion first takes the node out of whatever list holds it, and every
 * operation keeps the list's count. */

#include "aud_error.h"

AUD_BEGIN_DECLS

struct aud_list;

typedef struct aud_list_node
{
    void *context; /* the record's own word; the list never touches it */
    struct aud_list *list;
    struct aud_list_node *next;
    struct aud_list_node *prev;
} aud_list_node;

/* A zero-filled head is an empty list. */
typedef struct aud_list
{
    uint32_t count;
    aud_list_node *first;
    aud_list_node *last;
} aud_list;

/* 3 for NULL arguments. */
aud_error aud_list_push_front(aud_list *list, aud_list_node *node);
aud_error aud_list_push_back(aud_list *list, aud_list_node *node);

/* Inserts node after at, which must be in a list; 3 for NULL arguments, for
 * an at in no list, or for node == at. */
aud_error aud_list_insert_after(aud_list_node *at, aud_list_node *node);

/* Takes node out of its list; a node in no list is left as it is. 3 for
 * NULL. */
aud_error aud_list_remove(aud_list_node *node);

AUD_END_DECLS

#endif

#ifndef AUD_IPV4_H
#define AUD_IPV4_H

/* Dotted IPv4 text. Addresses are u32 in network byte order. */

#include "aud_error.h"

AUD_BEGIN_DECLS

/* Room for "255.255.255.255" and a NUL. */
#define AUD_IPV4_STRING_SIZE 16

/* Parses a dotted-decimal IPv4 address into *address (network order).
 * "255.255.255.255" gives all ones; any other text that is not four decimal
 * numbers 0-255 separated by dots gives 3, as do NULL arguments. */
aud_error aud_ipv4_from_string(const char *text, uint32_t *address);

/* The dotted text of an address into buf and returns buf, or NULL when it
 * does not fit (or buf is NULL). */
char *aud_ipv4_to_string(uint32_t address, char *buf, size_t size);

AUD_END_DECLS

#endif

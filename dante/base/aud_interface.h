#ifndef AUD_INTERFACE_H
#define AUD_INTERFACE_H

/* The PC's network interfaces. */

#include "aud_env.h"
#include "aud_os.h"
#include "aud_socket_address.h"

AUD_BEGIN_DECLS

enum
{
    AUD_INTERFACE_KIND_UNKNOWN = 0,
    AUD_INTERFACE_KIND_WIRED = 1, /* also anything not otherwise told */
    AUD_INTERFACE_KIND_LOOPBACK = 2,
    AUD_INTERFACE_KIND_WIRELESS = 3,
    AUD_INTERFACE_KIND_VIRTUAL = 4,
    AUD_INTERFACE_KIND_FIREWIRE = 5,
    AUD_INTERFACE_KIND_BLUETOOTH = 6
};
typedef uint32_t aud_interface_kind;

#define AUD_INTERFACE_NAME_LEN 64
#define AUD_INTERFACE_DNS_SUFFIX_LEN 64
#define AUD_INTERFACE_ADAPTER_NAME_LEN 256

typedef struct aud_interface
{
    aud_wchar friendly_name[AUD_INTERFACE_NAME_LEN]; /* the interface's name, NUL-terminated */
    uint32_t index;
    aud_interface_kind kind;
    uint8_t mac[6];
    aud_socket_address ip;          /* first IPv4 address, unset when none */
    aud_socket_address netmask;     /* the top prefix-length bits set */
    uint32_t link_speed;            /* Mbit/s; 0 when down or unknown */
    uint32_t up;                    /* 1 when up with carrier */
    uint32_t loopback;
    uint32_t multicast;
    uint32_t pktinfo_index;         /* the index in 16 bits */
    aud_socket_address gateway;     /* first IPv4 default gateway, unset when none */
    aud_socket_address dns_server;  /* first IPv4 name server, unset when none */
    char dns_suffix[AUD_INTERFACE_DNS_SUFFIX_LEN];
    char adapter_name[AUD_INTERFACE_ADAPTER_NAME_LEN]; /* the system's name of the interface */
} aud_interface;

/* Builds the list of the PC's interfaces, sorted by kind and then by index,
 * both ascending; the caller frees *list with aud_free. No interfaces give
 * *list NULL, *count 0 and 0. env (may be NULL) is the logger's. 3 for NULL
 * out-parameters, 6 when out of memory, mapped system errors otherwise. */
aud_error aud_interface_list_with_env(aud_env *env, aud_interface **list, unsigned *count);

/* The same without logging. */
aud_error aud_interface_list(aud_interface **list, unsigned *count);

/* The interface with that index into *iface (may be NULL to test only);
 * 11 NOTFOUND when none has it. */
aud_error aud_interface_get_by_index(aud_interface *iface, uint32_t index);

/* The first interface whose loopback flag is set; 11 when none, 3 for NULL. */
aud_error aud_interface_get_loopback(aud_interface *iface);

#define AUD_INTERFACE_SPEC_BY_NAME 0x1u
#define AUD_INTERFACE_SPEC_BY_INDEX 0x2u

/* An interface named by friendly name or by index. */
typedef struct aud_interface_spec
{
    uint32_t flags;
    aud_wchar name[AUD_INTERFACE_NAME_LEN];
    uint32_t index;
} aud_interface_spec;

/* For each requested interface: by index (flag bit 1) the name is filled from the
 * interface with that index; by name (bit 0) the index from the interface
 * whose friendly name equals it. A resolved entry gets flags 3, an
 * unresolved one 0. 3 for a NULL array or count 0; 11 when the PC has no
 * interfaces. */
aud_error aud_interface_resolve(aud_interface_spec *specs, unsigned count);

AUD_END_DECLS

#endif

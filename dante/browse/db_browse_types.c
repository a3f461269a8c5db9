/*
 * Holds what sets one advertised service type apart from another in a single table and answers
 * questions about a db_browse_type from it. The accessors go through info(), which turns a value
 * outside the table into NULL, so they return a neutral answer for it: "none", NULL or 0.
 * db_browse_type_from_service_type goes the other way and returns DB_BROWSE_NUM_TYPES for no
 * match, a value the accessors accept.
 */
#include "db_browse_private.h"

#include <string.h>

typedef struct db_browse_type_info
{
    const char *name;
    const char *service_type;
    const char *short_name;
    unsigned name_limit;
    db_browse_resolved_fn resolved;
    db_browse_lost_fn lost;
} db_browse_type_info;

/* Indexed by db_browse_type, so the rows must stand in the order of that enum. The last row has no
   service type and no handlers, so callers must expect NULL for a valid type as well. */
static const db_browse_type_info k_types[DB_BROWSE_NUM_TYPES] = {
    {"media device", "_netaudio-arc._udp.", "_netaudio-arc", 32, db_browse_media_device_resolved,
     db_browse_media_device_lost},
    {"media channel", "_netaudio-chan._udp.", "_netaudio-chan", 64, db_browse_media_channel_resolved,
     db_browse_media_channel_lost},
    {"conmon device", "_netaudio-cmc._udp.", "_netaudio-cmc", 32, db_browse_conmon_device_resolved,
     db_browse_conmon_device_lost},
    {"safe mode", "_dante-safe._udp.", "_dante-safe", 32, db_browse_safe_mode_device_resolved,
     db_browse_safe_mode_device_lost},
    {"upgrade mode", "_dante-upgr._udp.", "_dante-upgr", 32, db_browse_upgrade_mode_device_resolved,
     db_browse_upgrade_mode_device_lost},
    {"via device", "_netaudio-via._tcp.", "_netaudio-via", 32, db_browse_via_device_resolved,
     db_browse_via_device_lost},
    {"aes67 device", NULL, "AES67", 0, NULL, NULL},
};

static const db_browse_type_info *info(db_browse_type type)
{
    /* The cast makes a negative value huge, so one comparison covers both ends. */
    return (unsigned)type < DB_BROWSE_NUM_TYPES ? &k_types[type] : NULL;
}

const char *db_browse_type_name(db_browse_type type) { return info(type) ? info(type)->name : "none"; }
const char *db_browse_type_service_type(db_browse_type type) { return info(type) ? info(type)->service_type : NULL; }
const char *db_browse_type_short_name(db_browse_type type) { return info(type) ? info(type)->short_name : NULL; }
unsigned db_browse_type_name_limit(db_browse_type type) { return info(type) ? info(type)->name_limit : 0; }
db_browse_resolved_fn db_browse_type_resolved_handler(db_browse_type type)
{
    return info(type) ? info(type)->resolved : NULL;
}
db_browse_lost_fn db_browse_type_lost_handler(db_browse_type type) { return info(type) ? info(type)->lost : NULL; }

db_browse_type db_browse_type_from_service_type(const char *service_type)
{
    if (!service_type)
        return DB_BROWSE_NUM_TYPES;
    for (unsigned i = 0; i < DB_BROWSE_NUM_TYPES; ++i) {
        /* The comparison is exact, with case and the trailing dot. The row without a service type
           must be skipped, as strcmp cannot take NULL. */
        if (k_types[i].service_type && strcmp(k_types[i].service_type, service_type) == 0)
            return (db_browse_type)i;
    }
    return DB_BROWSE_NUM_TYPES;
}

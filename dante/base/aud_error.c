/*
 * Turns result codes into names and texts through one constant table in which a code is its own
 * row index. The name, message and formatting functions all reach it through aud_error_row_of,
 * which holds the bounds check. Formatted codes go into the caller's buffer, while system error
 * texts go into a buffer of the calling thread, so neither path needs a lock.
 */
#include "aud_error.h"

#include <stdio.h>

#include "ErrorText.h"

/* One table row. Lookups go by position and never compare the code member, which shows the reader
   which index the row must have. The closing row also has code 0, the value of AUD_SUCCESS, so
   only its NULL name tells it apart. */
typedef struct aud_error_row
{
    aud_error code;
    const char *name;
    const char *message;
} aud_error_row;

/* Indexed by code; ends with a row whose name is NULL. */
static const aud_error_row aud_error_table[] = {
    {AUD_SUCCESS, "SUCCESS", "success"},
    {AUD_ERR_DONE, "DONE", "operation done"},
    {AUD_ERR_SYSTEM, "SYSTEM", "system-specific error"},
    {AUD_ERR_INVALIDPARAMETER, "INVALIDPARAMETER", "invalid parameter"},
    {AUD_ERR_INVALIDDATA, "INVALIDDATA", "invalid data"},
    {AUD_ERR_INVALIDSTATE, "INVALIDSTATE", "invalid state"},
    {AUD_ERR_NOMEMORY, "NOMEMORY", "out of memory"},
    {AUD_ERR_INTERRUPTED, "INTERRUPTED", "interrupted"},
    {AUD_ERR_TRUNCATED, "TRUNCATED", "message truncated"},
    {AUD_ERR_NOTSUPPORTED, "NOTSUPPORTED", "operation not supported"},
    {AUD_ERR_TIMEDOUT, "TIMEDOUT", "operation timed out"},
    {AUD_ERR_NOTFOUND, "NOTFOUND", "object or item not found"},
    {AUD_ERR_DNSSDFAIL, "DNSSDFAIL", "DNS-SD system failed"},
    {AUD_ERR_RANGE, "RANGE", "data out of range"},
    {AUD_ERR_POLICY, "POLICY", "administrative policy violation"},
    {AUD_ERR_VERSION, "VERSION", "unsupported version"},
    {AUD_ERR_ACCES, "ACCES", "access"},
    {AUD_ERR_ADDRINUSE, "ADDRINUSE", "address in use"},
    {AUD_ERR_ADDRNOTAVAIL, "ADDRNOTAVAIL", "address not available"},
    {AUD_ERR_AFNOSUPPORT, "AFNOSUPPORT", "address family not supported"},
    {AUD_ERR_ALREADY, "ALREADY", "operation already in progress"},
    {AUD_ERR_BADF, "BADF", "bad file descriptor"},
    {AUD_ERR_CONNABORTED, "CONNABORTED", "connection aborted"},
    {AUD_ERR_CONNREFUSED, "CONNREFUSED", "connection refused"},
    {AUD_ERR_CONNRESET, "CONNRESET", "connection reset"},
    {AUD_ERR_DESTADDRREQ, "DESTADDRREQ", "destination address required"},
    {AUD_ERR_FAULT, "FAULT", "bad address"},
    {AUD_ERR_HOSTUNREACH, "HOSTUNREACH", "host unreachable"},
    {AUD_ERR_INPROGRESS, "INPROGRESS", "operation in progress"},
    {AUD_ERR_ISCONN, "ISCONN", "socket already connected"},
    {AUD_ERR_MFILE, "MFILE", "too many open files"},
    {AUD_ERR_MSGSIZE, "MSGSIZE", "message too long"},
    {AUD_ERR_NETDOWN, "NETDOWN", "network down"},
    {AUD_ERR_NETRESET, "NETRESET", "network reset"},
    {AUD_ERR_NETUNREACH, "NETUNREACH", "network unreachable"},
    {AUD_ERR_NOBUFS, "NOBUFS", "no buffer space"},
    {AUD_ERR_NODATA, "NODATA", "no data"},
    {AUD_ERR_NODEV, "NODEV", "no such device"},
    {AUD_ERR_NOPROTOOPT, "NOPROTOOPT", "protocol not available"},
    {AUD_ERR_NORECOVERY, "NORECOVERY", "non-recoverable error"},
    {AUD_ERR_NOTCONN, "NOTCONN", "not connected"},
    {AUD_ERR_NOTINITIALISED, "NOTINITIALISED", "not initialised"},
    {AUD_ERR_NOTSOCK, "NOTSOCK", "not a socket"},
    {AUD_ERR_PROTONOSUPPORT, "PROTONOSUPPORT", "protocol not supported"},
    {AUD_ERR_PROTOTYPE, "PROTOTYPE", "wrong protocol type for socket"},
    {AUD_ERR_SHUTDOWN, "SHUTDOWN", "socket shut down"},
    {AUD_ERR_SOCKTNOSUPPORT, "SOCKTNOSUPPORT", "socket type not supported"},
    {AUD_ERR_TRYAGAIN, "TRYAGAIN", "try again"},
    {AUD_ERR_NOTRUNNING, "NOTRUNNING", "not running"},
    {0, NULL, NULL},
};

/* Holds the table to 50 rows: 49 codes and the closing one. It checks the count, not the order, so
   a new code needs its row at the index equal to its value, with AUD_NUM_ERRORS raised to match. */
_Static_assert(sizeof aud_error_table / sizeof aud_error_table[0] == AUD_NUM_ERRORS + 1,
               "one row per code and the closing row");

/* The bound leaves out the closing row: 48 gives the NOTRUNNING row, 49 gives NULL. The code type
   is unsigned, so no test for negative values is needed. */
static const aud_error_row *aud_error_row_of(aud_error code)
{
    return code < AUD_NUM_ERRORS ? &aud_error_table[code] : NULL;
}

const char *aud_error_get_name(aud_error code)
{
    const aud_error_row *row = aud_error_row_of(code);
    return row ? row->name : NULL;
}

const char *aud_error_get_message(aud_error code)
{
    const aud_error_row *row = aud_error_row_of(code);
    return row ? row->message : NULL;
}

/* As a parameter, buf is a plain pointer: it can be NULL, and sizeof would give the pointer's
   size, which is why the writes are bounded by AUD_ERRBUF_SIZE. */
char *aud_error_message(aud_error code, aud_errbuf buf)
{
    if (!buf)
        return NULL;
    /* Success and the system error are handled before the table, since the general form would
       print success as "success: (0x0000=SUCCESS)". */
    if (code == AUD_SUCCESS) {
        snprintf(buf, AUD_ERRBUF_SIZE, "success");
    } else if (code == AUD_ERR_SYSTEM) {
        /* The code carries no system number, so the system text is empty. */
        snprintf(buf, AUD_ERRBUF_SIZE, "System error: %s: (0x%04x)", "", 0u);
    } else {
        const aud_error_row *row = aud_error_row_of(code);
        /* Codes of other families (256, 320) have no row; print them by
         * number rather than hand a NULL to %s. */
        const char *message = row ? row->message : "unknown error";
        const char *name = row ? row->name : "UNKNOWN";
        /* Code 10 becomes "operation timed out: (0x000a=TIMEDOUT)". */
        snprintf(buf, AUD_ERRBUF_SIZE, "%s: (0x%04x=%s)", message, (unsigned)code, name);
    }
    return buf;
}

/* One buffer per thread, so that two threads formatting system texts at
 * once never see each other's text. */
static _Thread_local char aud_system_error_text[1024];

const char *aud_system_error_message(int number)
{
    /* Zero gives a constant string and leaves the thread's buffer alone, so a text fetched earlier
       stays intact. Callers must neither write to the result nor free it. */
    if (number == 0)
        return "";
    return tess_error_text(number, aud_system_error_text, sizeof aud_system_error_text);
}

#ifndef AUD_ERROR_H
#define AUD_ERROR_H

/* Result codes of the Dante library. 0 is success; 1 to 15 are the library's
 * own conditions; 16 to 48 are socket and system conditions, each named after
 * the socket condition of the same meaning. Some families return further
 * codes of their own (256 and above) that have no name or message here. */

#include "aud_platform.h"

AUD_BEGIN_DECLS

typedef uint32_t aud_error;

enum
{
    AUD_SUCCESS = 0,
    AUD_ERR_DONE = 1,
    AUD_ERR_SYSTEM = 2,
    AUD_ERR_INVALIDPARAMETER = 3,
    AUD_ERR_INVALIDDATA = 4,
    AUD_ERR_INVALIDSTATE = 5,
    AUD_ERR_NOMEMORY = 6,
    AUD_ERR_INTERRUPTED = 7,
    AUD_ERR_TRUNCATED = 8,
    AUD_ERR_NOTSUPPORTED = 9,
    AUD_ERR_TIMEDOUT = 10,
    AUD_ERR_NOTFOUND = 11,
    AUD_ERR_DNSSDFAIL = 12,
    AUD_ERR_RANGE = 13,
    AUD_ERR_POLICY = 14,
    AUD_ERR_VERSION = 15,
    AUD_ERR_ACCES = 16,
    AUD_ERR_ADDRINUSE = 17,
    AUD_ERR_ADDRNOTAVAIL = 18,
    AUD_ERR_AFNOSUPPORT = 19,
    AUD_ERR_ALREADY = 20,
    AUD_ERR_BADF = 21,
    AUD_ERR_CONNABORTED = 22,
    AUD_ERR_CONNREFUSED = 23,
    AUD_ERR_CONNRESET = 24,
    AUD_ERR_DESTADDRREQ = 25,
    AUD_ERR_FAULT = 26,
    AUD_ERR_HOSTUNREACH = 27,
    AUD_ERR_INPROGRESS = 28,
    AUD_ERR_ISCONN = 29,
    AUD_ERR_MFILE = 30,
    AUD_ERR_MSGSIZE = 31,
    AUD_ERR_NETDOWN = 32,
    AUD_ERR_NETRESET = 33,
    AUD_ERR_NETUNREACH = 34,
    AUD_ERR_NOBUFS = 35,
    AUD_ERR_NODATA = 36,
    AUD_ERR_NODEV = 37,
    AUD_ERR_NOPROTOOPT = 38,
    AUD_ERR_NORECOVERY = 39,
    AUD_ERR_NOTCONN = 40,
    AUD_ERR_NOTINITIALISED = 41,
    AUD_ERR_NOTSOCK = 42,
    AUD_ERR_PROTONOSUPPORT = 43,
    AUD_ERR_PROTOTYPE = 44,
    AUD_ERR_SHUTDOWN = 45,
    AUD_ERR_SOCKTNOSUPPORT = 46,
    AUD_ERR_TRYAGAIN = 47,
    AUD_ERR_NOTRUNNING = 48,
    AUD_NUM_ERRORS = 49
};

/* Size of the buffer aud_error_message writes: 512 characters and a NUL. */
#define AUD_ERRBUF_SIZE 513
typedef char aud_errbuf[AUD_ERRBUF_SIZE];

/* The NAME of a code ("NOMEMORY"), or NULL for a code without a row. */
const char *aud_error_get_name(aud_error code);

/* The message of a code ("out of memory"), or NULL for a code without a row. */
const char *aud_error_get_message(aud_error code);

/* Writes the printable text of a code into buf and returns buf:
 *   0          "success"
 *   2 SYSTEM   "System error: : (0x0000)" (the code carries no system number)
 *   others     "<message>: (0x%04x=<NAME>)", e.g. "out of memory: (0x0006=NOMEMORY)"
 * A code without a row (such as 256) reads "unknown error: (0x0100=UNKNOWN)",
 * so the text is always printable. */
char *aud_error_message(aud_error code, aud_errbuf buf);

/* The aud_error of a Windows or Winsock error number, kept for numbers that
 * peers or stored data carry in that form. Numbers above 0xFFFF are compared
 * whole, smaller ones by their low 16 bits; a number not in the table gives
 * AUD_ERR_SYSTEM. */
aud_error aud_error_from_system(uint32_t number);

/* The aud_error of an errno value: the code of the same meaning (EAGAIN is
 * the would-block condition, AUD_ERR_TIMEDOUT; EINTR AUD_ERR_INTERRUPTED;
 * ECONNREFUSED AUD_ERR_CONNREFUSED ...). 0 gives AUD_SUCCESS, an errno
 * without an entry AUD_ERR_SYSTEM. */
aud_error aud_error_from_errno(int number);

/* The aud_error of a getaddrinfo result (EAI_*): EAI_AGAIN TRYAGAIN,
 * EAI_BADFLAGS INVALIDPARAMETER, EAI_FAIL FAULT, EAI_FAMILY and EAI_SOCKTYPE
 * NOTSUPPORTED, EAI_MEMORY NOMEMORY, EAI_NONAME and EAI_NODATA NODATA,
 * EAI_SERVICE NOTFOUND; EAI_SYSTEM maps errno_value through
 * aud_error_from_errno; others AUD_ERR_SYSTEM. */
aud_error aud_error_from_eai(int eai, int errno_value);

/* The system's own text for an errno value, in a buffer of the calling
 * thread (valid until that thread's next call); 0 gives "". */
const char *aud_system_error_message(int number);

AUD_END_DECLS

#endif

/*
 * Maps Windows, errno and getaddrinfo numbers to the library's codes through three constant
 * tables, each scanned from the front until the first match. A number without a match becomes
 * AUD_ERR_SYSTEM. The errno and getaddrinfo paths share aud_error_lookup, and a getaddrinfo system
 * failure is passed on to the errno path; the Windows path may scan twice, first for the whole
 * number and then for its low half. The define must stay above the first include, because the
 * system headers read it when they are first pulled in.
 */
#define _GNU_SOURCE /* EAI_NODATA and EAI_ADDRFAMILY */
#include "aud_error.h"

#include <errno.h>
#include <netdb.h>

/* System error numbers onto aud_error. Each table is {aud_error, number}
 * pairs ended by a pair whose first member is AUD_NUM_ERRORS or more. */
typedef struct aud_error_pair
{
    /* This member ends a scan, not the number: 0 is a real entry, the one for AUD_SUCCESS, as well
       as the filler in the closing pair. */
    aud_error code;
    /* Unsigned and 32 bits wide, to hold values such as 0xE000020B and the getaddrinfo constants,
       which are negative in glibc and are stored through a cast. */
    uint32_t number;
} aud_error_pair;

/* Windows and Winsock numbers, as peers and stored data may carry them. */
static const aud_error_pair aud_windows_errors[] = {
    {AUD_SUCCESS, 0},
    {AUD_ERR_INVALIDPARAMETER, 87},     /* ERROR_INVALID_PARAMETER */
    {AUD_ERR_INVALIDPARAMETER, 10022},  /* WSAEINVAL */
    {AUD_ERR_INVALIDPARAMETER, 123},    /* ERROR_INVALID_NAME */
    {AUD_ERR_NOMEMORY, 14},             /* ERROR_OUTOFMEMORY */
    {AUD_ERR_NOMEMORY, 8},              /* ERROR_NOT_ENOUGH_MEMORY */
    {AUD_ERR_INTERRUPTED, 192},
    {AUD_ERR_INTERRUPTED, 10004},       /* WSAEINTR */
    {AUD_ERR_NOTSUPPORTED, 10045},      /* WSAEOPNOTSUPP */
    {AUD_ERR_TIMEDOUT, 10035},          /* WSAEWOULDBLOCK */
    {AUD_ERR_NOTFOUND, 2},              /* ERROR_FILE_NOT_FOUND */
    {AUD_ERR_NOTFOUND, 3},              /* ERROR_PATH_NOT_FOUND */
    {AUD_ERR_NOTFOUND, 1060},           /* ERROR_SERVICE_DOES_NOT_EXIST */
    {AUD_ERR_NOTFOUND, 0xE000020Bu},
    {AUD_ERR_ACCES, 5},                 /* ERROR_ACCESS_DENIED */
    {AUD_ERR_NETUNREACH, 67},
    {AUD_ERR_NETUNREACH, 1232},
    {AUD_ERR_NETUNREACH, 1231},
    {AUD_ERR_NETUNREACH, 31},
    {AUD_ERR_NODATA, 11004},            /* WSANO_DATA */
    {AUD_ERR_NORECOVERY, 11003},        /* WSANO_RECOVERY */
    {AUD_ERR_TRYAGAIN, 11002},          /* WSATRY_AGAIN */
    {AUD_ERR_ALREADY, 5010},
    {AUD_ERR_NOTRUNNING, 0x800706D9u},
    {AUD_ERR_ACCES, 10013},
    {AUD_ERR_ADDRINUSE, 10048},
    {AUD_ERR_ADDRNOTAVAIL, 10049},
    {AUD_ERR_AFNOSUPPORT, 10047},
    {AUD_ERR_ALREADY, 10037},
    {AUD_ERR_CONNABORTED, 10053},
    {AUD_ERR_CONNREFUSED, 10061},
    {AUD_ERR_CONNRESET, 10054},
    {AUD_ERR_DESTADDRREQ, 10039},
    {AUD_ERR_FAULT, 10014},
    {AUD_ERR_HOSTUNREACH, 10065},
    {AUD_ERR_INPROGRESS, 10036},
    {AUD_ERR_ISCONN, 10056},
    {AUD_ERR_MFILE, 10024},
    {AUD_ERR_MSGSIZE, 10040},
    {AUD_ERR_NETDOWN, 10050},
    {AUD_ERR_NETRESET, 10052},
    {AUD_ERR_NETUNREACH, 10051},
    {AUD_ERR_NOBUFS, 10055},
    {AUD_ERR_NOPROTOOPT, 10042},
    {AUD_ERR_NOTCONN, 10057},
    {AUD_ERR_NOTINITIALISED, 10093},
    {AUD_ERR_NOTSOCK, 10038},
    {AUD_ERR_PROTONOSUPPORT, 10043},
    {AUD_ERR_PROTOTYPE, 10041},
    {AUD_ERR_SHUTDOWN, 10058},
    {AUD_ERR_SOCKTNOSUPPORT, 10044},
    {AUD_ERR_TIMEDOUT, 10060},
    {AUD_NUM_ERRORS, 0},
};

/* errno values onto the code of the same meaning; where a Winsock number
 * above has a different code than its name (would-block), the errno follows
 * the Winsock mapping so that callers see one code for one condition. */
static const aud_error_pair aud_errno_errors[] = {
    {AUD_SUCCESS, 0},
    {AUD_ERR_INVALIDPARAMETER, EINVAL},
    {AUD_ERR_INVALIDPARAMETER, ENAMETOOLONG},
    {AUD_ERR_NOMEMORY, ENOMEM},
    {AUD_ERR_INTERRUPTED, EINTR},
    {AUD_ERR_NOTSUPPORTED, EOPNOTSUPP},
    {AUD_ERR_NOTSUPPORTED, ENOSYS},
    {AUD_ERR_TIMEDOUT, EAGAIN},
#if EWOULDBLOCK != EAGAIN
    {AUD_ERR_TIMEDOUT, EWOULDBLOCK},
#endif
    {AUD_ERR_TIMEDOUT, ETIMEDOUT},
    {AUD_ERR_NOTFOUND, ENOENT},
    {AUD_ERR_RANGE, ERANGE},
    {AUD_ERR_ACCES, EACCES},
    {AUD_ERR_ACCES, EPERM},
    {AUD_ERR_ADDRINUSE, EADDRINUSE},
    {AUD_ERR_ADDRNOTAVAIL, EADDRNOTAVAIL},
    {AUD_ERR_AFNOSUPPORT, EAFNOSUPPORT},
    {AUD_ERR_ALREADY, EALREADY},
    {AUD_ERR_BADF, EBADF},
    {AUD_ERR_CONNABORTED, ECONNABORTED},
    {AUD_ERR_CONNREFUSED, ECONNREFUSED},
    {AUD_ERR_CONNRESET, ECONNRESET},
    {AUD_ERR_DESTADDRREQ, EDESTADDRREQ},
    {AUD_ERR_FAULT, EFAULT},
    {AUD_ERR_HOSTUNREACH, EHOSTUNREACH},
    {AUD_ERR_HOSTUNREACH, EHOSTDOWN},
    {AUD_ERR_INPROGRESS, EINPROGRESS},
    {AUD_ERR_ISCONN, EISCONN},
    {AUD_ERR_MFILE, EMFILE},
    {AUD_ERR_MFILE, ENFILE},
    {AUD_ERR_MSGSIZE, EMSGSIZE},
    {AUD_ERR_NETDOWN, ENETDOWN},
    {AUD_ERR_NETRESET, ENETRESET},
    {AUD_ERR_NETUNREACH, ENETUNREACH},
    {AUD_ERR_NOBUFS, ENOBUFS},
    {AUD_ERR_NODATA, ENODATA},
    {AUD_ERR_NODEV, ENODEV},
    {AUD_ERR_NODEV, ENXIO},
    {AUD_ERR_NOPROTOOPT, ENOPROTOOPT},
    {AUD_ERR_NOTCONN, ENOTCONN},
    {AUD_ERR_NOTSOCK, ENOTSOCK},
    {AUD_ERR_PROTONOSUPPORT, EPROTONOSUPPORT},
    {AUD_ERR_PROTOTYPE, EPROTOTYPE},
    {AUD_ERR_SHUTDOWN, ESHUTDOWN},
    {AUD_ERR_SHUTDOWN, EPIPE},
    {AUD_ERR_SOCKTNOSUPPORT, ESOCKTNOSUPPORT},
    {AUD_NUM_ERRORS, 0},
};

/* getaddrinfo results, as the resolver maps its Winsock counterparts. */
static const aud_error_pair aud_eai_errors[] = {
    {AUD_SUCCESS, 0},
    {AUD_ERR_TRYAGAIN, (uint32_t)EAI_AGAIN},          /* 11002 */
    {AUD_ERR_INVALIDPARAMETER, (uint32_t)EAI_BADFLAGS}, /* 10022 */
    {AUD_ERR_FAULT, (uint32_t)EAI_FAIL},              /* 11003 */
    {AUD_ERR_NOTSUPPORTED, (uint32_t)EAI_FAMILY},     /* 10047 */
    {AUD_ERR_NOTSUPPORTED, (uint32_t)EAI_SOCKTYPE},   /* 10044 */
    {AUD_ERR_NOMEMORY, (uint32_t)EAI_MEMORY},         /* 8 */
    {AUD_ERR_NODATA, (uint32_t)EAI_NONAME},           /* 11001 */
    {AUD_ERR_NODATA, (uint32_t)EAI_NODATA},           /* 11004 */
    {AUD_ERR_NOTFOUND, (uint32_t)EAI_SERVICE},        /* 10109 */
    {AUD_ERR_NOTSUPPORTED, (uint32_t)EAI_ADDRFAMILY},
    {AUD_NUM_ERRORS, 0},
};

/* Writes to *code only on a match, so a caller's preset value survives a miss. If a number stood
   in a table twice, the earlier row would win, so the order of rows matters for duplicates. */
static aud_bool aud_error_lookup(const aud_error_pair *table, uint32_t number, aud_error *code)
{
    for (const aud_error_pair *p = table; p->code < AUD_NUM_ERRORS; ++p) {
        if (p->number == number) {
            *code = p->code;
            return true;
        }
    }
    return false;
}

aud_error aud_error_from_system(uint32_t number)
{
    aud_error code = AUD_ERR_SYSTEM;
    /* HRESULT-style numbers are compared whole; plain Win32 and Winsock
     * numbers by their low 16 bits, so a facility-wrapped form still maps. */
    if (number > 0xFFFFu) {
        /* The whole number goes first because some rows are 32 bits wide: 0x800706D9 matches here
           as NOTRUNNING, while its low half, 1753, has no row. */
        if (aud_error_lookup(aud_windows_errors, number, &code))
            return code;
        /* A wrapped form falls back to its low half: 0x80070057 has no row of its own, but 0x0057
           is 87 and gives INVALIDPARAMETER. */
        number &= 0xFFFFu;
    }
    for (const aud_error_pair *p = aud_windows_errors; p->code < AUD_NUM_ERRORS; ++p) {
        /* The number fits in 16 bits by now, so the wide rows are passed over. A plain 10061 comes
           straight here and gives CONNREFUSED. */
        if (p->number <= 0xFFFFu && p->number == number)
            return p->code;
    }
    return AUD_ERR_SYSTEM;
}

aud_error aud_error_from_errno(int number)
{
    aud_error code = AUD_ERR_SYSTEM;
    /* Negative values are turned away before the cast, which would make a large unsigned number of
       them. A negated errno such as -ENOENT therefore gives AUD_ERR_SYSTEM, not NOTFOUND. */
    if (number < 0 || !aud_error_lookup(aud_errno_errors, (uint32_t)number, &code))
        return AUD_ERR_SYSTEM;
    return code;
}

aud_error aud_error_from_eai(int eai, int errno_value)
{
    aud_error code = AUD_ERR_SYSTEM;
    /* EAI_SYSTEM says that the cause is in errno, so the caller must save errno right after
       getaddrinfo, before another call changes it. A zero errno_value is caught here because
       aud_error_from_errno would turn it into AUD_SUCCESS and report a failed lookup as a success. */
    if (eai == EAI_SYSTEM)
        return errno_value ? aud_error_from_errno(errno_value) : AUD_ERR_SYSTEM;
    /* The cast matches the one in the table, so negative constants compare equal: with glibc,
       EAI_AGAIN is -3 and is 0xFFFFFFFD on both sides. Unlike the errno path, this one must let
       negative values through. */
    if (!aud_error_lookup(aud_eai_errors, (uint32_t)eai, &code))
        return AUD_ERR_SYSTEM;
    return code;
}

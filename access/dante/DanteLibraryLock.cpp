/*
 * Creates the shared mutex on first use, once even if threads race.
 */
#include "DanteLibraryLock.h"

std::mutex &DanteLibraryMutex()
{
    static std::mutex mutex;
    return mutex;
}

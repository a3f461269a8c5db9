#include "DanteLibraryLock.h"

std::mutex &DanteLibraryMutex()
{
    static std::mutex mutex;
    return mutex;
}

void LockDanteLibrary() { DanteLibraryMutex().lock(); }

void UnlockDanteLibrary() { DanteLibraryMutex().unlock(); }

#pragma once

#include <mutex>

// The process-wide lock around the Dante library's steps that must not run
// at once: environment set-up and release, and the creation of ConMon
// clients. Every bridge thread and the query client take it for those steps
// only, never while a client is connected, processed or deleted.
std::mutex &DanteLibraryMutex();

#pragma once

// The Qt-free platform headers are read by C code (the Dante library) and
// by C++; their functions have C linkage.
#ifdef __cplusplus
#define TESS_POSIX_BEGIN_DECLS extern "C" {
#define TESS_POSIX_END_DECLS }
#else
#define TESS_POSIX_BEGIN_DECLS
#define TESS_POSIX_END_DECLS
#endif

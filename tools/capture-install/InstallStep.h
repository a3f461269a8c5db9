#pragma once

// The points between the installer's steps. The installer the tests build
// (tess_capture_install_steps) can be stopped or killed at each of them to
// show what a grant cut short leaves, and a call it makes can be failed, as
// a disk failing would; the installer root runs has no such point and reads
// nothing from its environment.
#ifdef TESS_INSTALL_STEP_POINTS
void InstallStep(const char *step);
// True, with errno EIO, when the test asks the call at `step` to fail.
bool InstallFails(const char *step);
// How long a grant waits for another to end: short in the tests' build, so
// that a row where another grant holds the lock ends soon.
constexpr int kInstallLockWaitTenths = 10;
#else
inline void InstallStep(const char *) {}
inline bool InstallFails(const char *) { return false; }
constexpr int kInstallLockWaitTenths = 300;
#endif

#pragma once

// The points between the installer's steps. The installer the tests build
// (tess_capture_install_steps) can be stopped or killed at each of them to
// show what a grant cut short leaves; the installer root runs has no such
// point and reads nothing from its environment.
#ifdef TESS_INSTALL_STEP_POINTS
void InstallStep(const char *step);
#else
inline void InstallStep(const char *) {}
#endif

#pragma once

// The forms name "Meiryo UI", which Linux systems do not have; it is mapped
// to the installed Japanese gothic faces so that Japanese text renders.
// Call once after the application object exists, before any window.
void InstallFontSubstitutions();

// Linked into every test program (and the benchmarks that capture): they
// live apart from bin/, so the capture helper of their build is named here.
#include "CaptureHelperProgram.h"

namespace {

[[maybe_unused]] const bool g_named = (SetCaptureHelperProgramForTests(TESS_CAPTURE_HELPER_PATH), true);

} // namespace

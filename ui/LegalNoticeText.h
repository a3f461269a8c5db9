#pragma once

// The built-in legal and licence notices, in the notice markup of
// LegalDialog; the list ends with a null pointer. Plain ASCII, lines ended by
// single line feeds.
const char *const *LegalNoticeTexts();

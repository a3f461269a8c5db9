#pragma once

// The characters that act on what follows them where outside text is shown:
// the log writer spells them out, the window blanks or closes them. Code
// points, so that a UTF-8 reader and a QString walk ask the same thing.

// The C1 controls, U+0080 to U+009F (a terminal takes U+009B as CSI).
constexpr bool IsC1Control(char32_t c) { return c >= 0x80 && c <= 0x9f; }

constexpr char32_t kPopDirectionalFormatting = 0x202c;   // PDF
constexpr char32_t kPopDirectionalIsolate = 0x2069;      // PDI

// The bidi embeddings and overrides (LRE, RLE, LRO, RLO) and the PDF that
// ends them, U+202A to U+202E.
constexpr bool IsBidiEmbeddingControl(char32_t c) { return c >= 0x202a && c <= 0x202e; }

// The bidi isolates (LRI, RLI, FSI) and the PDI that ends them, U+2066 to
// U+2069.
constexpr bool IsBidiIsolateControl(char32_t c) { return c >= 0x2066 && c <= 0x2069; }

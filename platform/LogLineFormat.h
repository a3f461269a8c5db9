#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

// A debug line goes to the user's terminal, and its arguments carry outside
// text: names announced on the network, texts a switch reports, names of
// files the user picked, other programs' window titles. A terminal acts on
// control sequences in them (it retitles itself, clears the screen, or
// worse), and a bidi override turns the rest of the line around. So what an
// argument writes reaches the line with those characters spelt out:
// - C0 controls, DEL, and every byte that is not part of valid UTF-8 (the raw
//   8-bit C1 controls among them) as "\x1b";
// - the C1 controls encoded in UTF-8 (U+0080 to U+009F) and the bidi
//   embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069)
//   as "\u009b", "\u202e".
// Everything else, other scripts included, stays as it is.
void AppendLogEscaped(std::string &out, const char *text, size_t size);

// A printf-style line (the C library's conversions, %s taken as UTF-8) in
// which the text each conversion writes is escaped as above; the format's own
// text, its line ends included, stays as written. A conversion this reader
// cannot take (a positional "%1$s") ends the reading of arguments: the rest
// of the format is written as it stands, escaped.
std::string FormatLogLine(const char *format, va_list args);

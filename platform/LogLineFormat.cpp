/*
 * Formats a printf-style line one conversion at a time, so that what the arguments write can be
 * escaped while the format's own text passes through unchanged. Each conversion is rebuilt as a
 * small format of its own, its argument is read from the list with the type the length modifier
 * calls for, and the C library's result goes through the escaper. The conversions must read their
 * arguments strictly in order, since one wrong type or skipped argument would shift all that
 * follow.
 */
#include "LogLineFormat.h"

#include "TextControlRanges.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include <sys/types.h>

namespace {

// The length (1 to 4) of the valid UTF-8 sequence at `s`, with its code
// point; 0 where the bytes there are none (a stray continuation byte, a lead
// byte cut short, an overlong form, a surrogate, a value past U+10FFFF).
size_t DecodeUtf8(const unsigned char *s, size_t left, uint32_t &codePoint)
{
    const unsigned char lead = s[0];
    size_t length = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // Leads c0 and c1 could only begin overlong forms, so they are refused here and two-byte
    // sequences need no range check below.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        codePoint = lead & 0x1fu;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        codePoint = lead & 0x0fu;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        codePoint = lead & 0x07u;
    } else {
        return 0;
    }
    // Checked before the continuation bytes are read, so a sequence cut off by the end of the text
    // is never read past it.
    if (left < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((s[k] & 0xc0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: e2 80 ae goes from 0x2 to 0x80 to 0x202e.
        codePoint = (codePoint << 6) | (s[k] & 0x3fu);
    }
    if ((length == 3 && codePoint < 0x800) || (length == 4 && (codePoint < 0x10000 || codePoint > 0x10ffff))
        || (codePoint >= 0xd800 && codePoint <= 0xdfff))
        return 0;
    return length;
}

bool IsEscapedCodePoint(uint32_t c)
{
    return IsC1Control(c) || IsBidiEmbeddingControl(c) || IsBidiIsolateControl(c);
}

void AppendEscape(std::string &out, const char *form, unsigned value)
{
    char escape[8];
    const int n = std::snprintf(escape, sizeof escape, form, value);
    out.append(escape, size_t(n));
}

bool IsFlag(char c)
{
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\'' || c == 'I';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One conversion, as the C library writes it, escaped onto `out`. The
// conversion's text is made here, so the format is not a literal.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <typename T> void AppendConversion(std::string &out, const std::string &spec, T value)
{
    char stack[128];
    // The return value is the full length even when the text was cut: 127 characters fit the stack
    // buffer, 128 need the second pass with 129 bytes.
    const int n = std::snprintf(stack, sizeof stack, spec.c_str(), value);
    if (n < 0)
        return;   // a wide text the locale cannot write: nothing of it
    if (n < int(sizeof stack)) {
        AppendLogEscaped(out, stack, size_t(n));
        return;
    }
    std::string longer(size_t(n) + 1, '\0');
    std::snprintf(&longer[0], longer.size(), spec.c_str(), value);
    AppendLogEscaped(out, longer.data(), size_t(n));
}
#pragma GCC diagnostic pop

enum class Length { None, Char, Short, Long, LongLong, IntMax, Size, PtrDiff, LongDouble };

// The length modifier at `p`, appended to `spec`; returns what follows it.
const char *ReadLength(const char *p, std::string &spec, Length &length)
{
    length = Length::None;
    switch (*p) {
    case 'h':
        length = p[1] == 'h' ? Length::Char : Length::Short;
        break;
    case 'l':
        length = p[1] == 'l' ? Length::LongLong : Length::Long;
        break;
    case 'q': length = Length::LongLong; break;
    case 'j': length = Length::IntMax; break;
    case 'z': case 'Z': length = Length::Size; break;
    case 't': length = Length::PtrDiff; break;
    case 'L': length = Length::LongDouble; break;
    default: return p;
    }
    // Both ll and q give LongLong, but q is a single character, so the letter itself is checked as
    // well.
    const size_t taken = (length == Length::Char || (length == Length::LongLong && *p == 'l')) ? 2 : 1;
    spec.append(p, taken);
    return p + taken;
}

void AppendSigned(std::string &out, const std::string &spec, Length length, va_list &args)
{
    switch (length) {
    case Length::Long: AppendConversion(out, spec, va_arg(args, long)); break;
    case Length::LongLong: AppendConversion(out, spec, va_arg(args, long long)); break;
    case Length::IntMax: AppendConversion(out, spec, va_arg(args, intmax_t)); break;
    case Length::Size: AppendConversion(out, spec, va_arg(args, ssize_t)); break;
    case Length::PtrDiff: AppendConversion(out, spec, va_arg(args, ptrdiff_t)); break;
    // Variadic calls promote char and short to int, so hh and h are read as int; the modifier kept
    // in the spec makes the C library narrow the value.
    default: AppendConversion(out, spec, va_arg(args, int)); break;
    }
}

void AppendUnsigned(std::string &out, const std::string &spec, Length length, va_list &args)
{
    switch (length) {
    case Length::Long: AppendConversion(out, spec, va_arg(args, unsigned long)); break;
    case Length::LongLong: AppendConversion(out, spec, va_arg(args, unsigned long long)); break;
    case Length::IntMax: AppendConversion(out, spec, va_arg(args, uintmax_t)); break;
    case Length::Size: AppendConversion(out, spec, va_arg(args, size_t)); break;
    case Length::PtrDiff: AppendConversion(out, spec, va_arg(args, ptrdiff_t)); break;
    default: AppendConversion(out, spec, va_arg(args, unsigned)); break;
    }
}

} // namespace

// Everything before `plain` is already in `out`, and harmless runs are copied whole. For a, b, the
// byte 1b, c: "ab" is appended at the third byte, then \x1b, and the final append writes "c".
// Newlines and tabs are escaped too.
void AppendLogEscaped(std::string &out, const char *text, size_t size)
{
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    size_t plain = 0;   // where the run not yet appended starts
    size_t i = 0;
    while (i < size) {
        const unsigned char c = s[i];
        if (c >= 0x20 && c < 0x7f) {
            ++i;
            continue;
        }
        uint32_t codePoint = 0;
        const size_t length = c < 0x20 || c == 0x7f ? 0 : DecodeUtf8(s + i, size - i, codePoint);
        if (length != 0 && !IsEscapedCodePoint(codePoint)) {
            i += length;
            continue;
        }
        out.append(text + plain, i - plain);
        if (length == 0) {
            AppendEscape(out, "\\x%02x", c);
            // Only one byte is consumed, so decoding starts afresh at the next: e2 followed by 41
            // gives \xe2 and then a plain A.
            i += 1;
        } else {
            AppendEscape(out, "\\u%04x", codePoint);
            i += length;
        }
        plain = i;
    }
    out.append(text + plain, size - plain);
}

std::string FormatLogLine(const char *format, va_list args)
{
    std::string out;
    out.reserve(256);
    // Taken before anything below can change it, such as an allocation or an earlier conversion.
    const int callersErrno = errno;   // what a %m names
    const char *p = format;
    // The readers below take the list by reference, which a parameter of
    // the platform's array type cannot give: they read a copy.
    va_list rest;
    // The copy needs its own va_end on both ways out of this function; the caller still ends
    // `args`.
    va_copy(rest, args);
    while (*p) {
        const char *percent = std::strchr(p, '%');
        if (!percent) {
            out.append(p);
            break;
        }
        out.append(p, size_t(percent - p));
        const char *q = percent + 1;
        if (*q == '%') {
            out += '%';
            p = q + 1;
            continue;
        }
        // Stars are replaced by their numbers, so the rebuilt format takes exactly one value:
        // "%-*.*f" with 8 and 2 becomes "%-8.2f".
        std::string spec(1, '%');
        // A leading zero is taken here as a flag, so "%08x" leaves only the 8 to be read as the
        // width.
        while (IsFlag(*q))
            spec += *q++;
        if (*q == '*') {
            spec += std::to_string(va_arg(rest, int));   // a negative width is the '-' flag
            ++q;
        } else {
            while (IsDigit(*q))
                spec += *q++;
        }
        if (*q == '.') {
            ++q;
            if (*q == '*') {
                const int precision = va_arg(rest, int);
                if (precision >= 0)   // a negative one is as if none were given
                    spec += '.' + std::to_string(precision);
                ++q;
            } else {
                // A point without digits is kept, as it means a precision of zero.
                spec += '.';
                while (IsDigit(*q))
                    spec += *q++;
            }
        }
        Length length;
        q = ReadLength(q, spec, length);
        const char conversion = *q;
        spec += conversion;
        // At the end of the format p stays on the terminator instead of stepping past it; the
        // default case then writes the lone percent sign.
        p = conversion ? q + 1 : q;
        switch (conversion) {
        case 'd': case 'i':
            AppendSigned(out, spec, length, rest);
            break;
        case 'o': case 'u': case 'x': case 'X':
            AppendUnsigned(out, spec, length, rest);
            break;
        case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
            if (length == Length::LongDouble)
                AppendConversion(out, spec, va_arg(rest, long double));
            else
                AppendConversion(out, spec, va_arg(rest, double));
            break;
        case 'c':
            if (length == Length::Long)
                AppendConversion(out, spec, va_arg(rest, wint_t));
            else
                AppendConversion(out, spec, va_arg(rest, int));
            break;
        case 's':
            if (length == Length::Long) {
                AppendConversion(out, spec, va_arg(rest, const wchar_t *));
            } else if (spec == "%s") {
                // The common case, without a copy.
                const char *text = va_arg(rest, const char *);
                if (!text)
                    text = "(null)";
                AppendLogEscaped(out, text, std::strlen(text));
            } else {
                // A width or precision is left to the C library. With a precision the text need
                // not be terminated, so strlen must not be used on it here.
                AppendConversion(out, spec, va_arg(rest, const char *));
            }
            break;
        case 'p':
            AppendConversion(out, spec, va_arg(rest, void *));
            break;
        case 'm':
            errno = callersErrno;
            // The conversion takes no argument from the list; the 0 only fills the value parameter
            // and is ignored.
            AppendConversion(out, spec, 0);
            break;
        case 'n':
            // Writes nothing, and nothing is stored through the pointer.
            (void)va_arg(rest, void *);
            break;
        default:
            // The type of this conversion's argument is unknown, so no later argument can be found
            // either. The rest of the format is written as it stands, escaped, and the line ends
            // there.
            AppendLogEscaped(out, percent, std::strlen(percent));
            va_end(rest);
            return out;
        }
    }
    va_end(rest);
    return out;
}

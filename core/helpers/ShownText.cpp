#include "ShownText.h"

#include "TextControlRanges.h"

#include <vector>

bool IsFieldControlChar(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

QString ShownText(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const ushort u = c.unicode();
        if (IsFieldControlChar(c) || IsC1Control(u) || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    return out;
}

namespace {

constexpr ushort kPdf = ushort(kPopDirectionalFormatting);
constexpr ushort kPdi = ushort(kPopDirectionalIsolate);

// LRE, RLE, LRO, RLO: each ended by a PDF.
bool OpensEmbedding(ushort u) { return IsBidiEmbeddingControl(u) && u != kPdf; }

// LRI, RLI, FSI: each ended by a PDI.
bool OpensIsolate(ushort u) { return IsBidiIsolateControl(u) && u != kPdi; }

// The text with its own direction formatting closed within it (see
// IsolatedName).
QString BalancedDirections(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    std::vector<ushort> closers;   // what each opening still open needs, innermost last
    int isolates = 0;              // of them, the isolates
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (OpensEmbedding(u)) {
            closers.push_back(kPdf);
        } else if (OpensIsolate(u)) {
            closers.push_back(kPdi);
            ++isolates;
        } else if (u == kPdf) {
            // Only an embedding of the text's own, and not one outside an
            // isolate it is in: the bidi algorithm ignores those, and the
            // one outside the text is not the text's to end.
            if (closers.empty() || closers.back() != kPdf)
                continue;
            closers.pop_back();
        } else if (u == kPdi) {
            if (isolates == 0)
                continue;
            // The embeddings inside the isolate end with it.
            while (closers.back() != kPdi) {
                out += QChar(kPdf);
                closers.pop_back();
            }
            closers.pop_back();
            --isolates;
        }
        out += c;
    }
    for (auto it = closers.rbegin(); it != closers.rend(); ++it)
        out += QChar(*it);
    return out;
}

} // namespace

QString IsolatedName(const QString &text)
{
    if (text.isEmpty())
        return text;
    return QChar(0x2068) + BalancedDirections(ShownText(text)) + QChar(kPdi);
}

// Reading the label-setting file at start: a file of 50 000 records beside one
// of 5 000, read in the same run. Reading must cost the same per record at
// both sizes (a look-up per record that walked the records read so far made
// 50 000 records take 25 s); the verdict is the ratio of the per-record
// times, at most 1.5.
#include "BenchDataHome.h"
#include "CModelInfo.h"
#include "CsvField.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>

namespace {

constexpr double kLimit = 1.5;

// The records as the program writes them, with texts that need quoting.
QByteArray LabelFile(int records)
{
    QString out = QStringLiteral("\uFEFF[FORMAT]\r\nTYPE = TOPOLA_LABEL\r\nVERSION = 1.0\r\n\r\n[USER_SETTING]\r\n");
    const QString sep = QStringLiteral(", ");
    for (int i = 0; i < records; ++i) {
        const QString mac = QString::number(0x0a0b0c000000LL + i, 16).rightJustified(12, QLatin1Char('0'));
        out += mac + QStringLiteral(" = ") + QuoteField(QStringLiteral("Stage box %1, \"left\"").arg(i)) + sep
            + QuoteField(QStringLiteral("B01_speaker.png")) + sep + QuoteField(QStringLiteral("Some Maker Inc.")) + sep
            + QuoteField(QStringLiteral("Model %1").arg(i % 97)) + sep + (i % 3 ? QStringLiteral("on") : QStringLiteral("off"))
            + QStringLiteral("\r\n");
    }
    return (out + QStringLiteral("\r\n")).toUtf8();
}

// One whole read of `bytes`, holding `records` records, in ms; -1 when it
// went wrong.
double ReadMs(const QByteArray &bytes, int records)
{
    QFile file(CModelInfo::GetLabelSettingFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return -1;
    file.close();
    CModelInfo info;
    QElapsedTimer timer;
    timer.start();
    const int result = info.ReadLabelSettingFile();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (result != 0 || info.GetModelLabelInfoList().size() != records) {
        std::fprintf(stderr, "read of %d records failed (code 0x%08X)\n", records, result);
        return -1;
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchDataHome home;

    const int small = 5000, large = 50000, rounds = 5;
    const QByteArray smallFile = LabelFile(small), largeFile = LabelFile(large);
    // The two sizes take turns, so that a busy spell of the machine falls on
    // both; the best read of each counts.
    double smallMs = 1e300, largeMs = 1e300;
    for (int i = 0; i < rounds; ++i) {
        const double s = ReadMs(smallFile, small);
        const double l = ReadMs(largeFile, large);
        if (s < 0 || l < 0)
            return 1;
        smallMs = std::min(smallMs, s);
        largeMs = std::min(largeMs, l);
    }
    const double smallUs = smallMs * 1000 / small;
    const double largeUs = largeMs * 1000 / large;
    const double ratio = largeUs / smallUs;
    std::printf("label-setting file read, best of %d\n", rounds);
    std::printf("%6d records %10.1f ms   %6.2f us per record\n", large, largeMs, largeUs);
    std::printf("%6d records %10.1f ms   %6.2f us per record (reference)\n", small, smallMs, smallUs);
    std::printf("per-record ratio %.2f (limit %.1f): %s\n", ratio, kLimit, ratio <= kLimit ? "ok" : "OVER");
    return ratio <= kLimit ? 0 : 1;
}

// Vendor lookups in the real IEEE listing through the store, beside two
// references measured in the same run: a walk of the listing from the front
// (what a lookup would cost without an index) and one bare QHash lookup.
//
//   bench_OuiLookup [path to oui.txt]

#include "CModelInfo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QTextStream>

#include <cstdio>

static quint32 Key(const QByteArray &prefix)
{
    return quint32(quint8(prefix.at(0))) << 16 | quint32(quint8(prefix.at(1))) << 8 | quint8(prefix.at(2));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(TESS_OUI_PATH);

    CModelInfo info;
    QElapsedTimer timer;
    timer.start();
    if (info.ReadOuiFile(path) != 0) {
        fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    const double loadMs = timer.nsecsElapsed() / 1e6;

    OuiTable table;
    {
        // The same entries again, for the references.
        QFile f(path);
        f.open(QIODevice::ReadOnly | QIODevice::Text);
        QTextStream s(&f);
        s.setCodec("UTF-8");
        CModelInfo::SetOuiData(s, table);
    }
    const QList<OuiEntry> entries = table.GetEntries();
    QHash<quint32, QString> hash;
    for (const OuiEntry &e : entries) {
        if (!hash.contains(Key(e.GetPrefix())))
            hash.insert(Key(e.GetPrefix()), e.GetVendorName());
    }

    // MACs of listed organisations, drawn at random, plus one unlisted in 8.
    QRandomGenerator rng(12345);
    QList<QByteArray> macs;
    for (int i = 0; i < 4096; ++i) {
        QByteArray mac = (i % 8 == 7) ? QByteArray::fromHex("fefefe") : entries.at(rng.bounded(entries.size())).GetPrefix();
        mac.append(QByteArray::fromHex("010203"));
        macs.append(mac);
    }

    qint64 sink = 0;
    const int storeRounds = 200000;
    timer.restart();
    for (int i = 0; i < storeRounds; ++i)
        sink += info.GetOuiVendorName(macs.at(i & 4095)).size();
    const double storeNs = double(timer.nsecsElapsed()) / storeRounds;

    const int hashRounds = 200000;
    timer.restart();
    for (int i = 0; i < hashRounds; ++i)
        sink += hash.value(Key(macs.at(i & 4095).left(3))).size();
    const double hashNs = double(timer.nsecsElapsed()) / hashRounds;

    const int scanRounds = 2000;
    timer.restart();
    for (int i = 0; i < scanRounds; ++i) {
        const QByteArray prefix = macs.at(i & 4095).left(3);
        for (const OuiEntry &e : entries) {
            if (e.GetPrefix() == prefix) {
                sink += e.GetVendorName().size();
                break;
            }
        }
    }
    const double scanNs = double(timer.nsecsElapsed()) / scanRounds;

    printf("oui.txt: %d entries, loaded in %.1f ms\n", info.GetOuiEntryCount(), loadMs);
    printf("store lookup (GetOuiVendorName): %10.1f ns\n", storeNs);
    printf("reference, linear walk:          %10.1f ns   store is %.0fx faster\n", scanNs, scanNs / storeNs);
    printf("reference, one bare QHash lookup:%10.1f ns   store costs %.1fx that\n", hashNs, storeNs / hashNs);
    printf("(checksum %lld)\n", static_cast<long long>(sink));
    return 0;
}

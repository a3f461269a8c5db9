#pragma once

#include <QByteArray>

#include <vector>

// The reference the link benchmarks are judged against: a frame out through
// libpcap and the emulator's unprocessed echo back in, on a capture opened the
// way the link opens its own. `us` receives the round trip of each of the
// `rounds` frames after `warmUp` unmeasured ones; false when an echo did not
// come back within a second.
bool MeasureRawEcho(const QByteArray &device, const QByteArray &hostMac, const QByteArray &peerMac, int frameSize,
                    int warmUp, int rounds, std::vector<double> &us);

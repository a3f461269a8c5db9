// The emulator's side of the parameter tables and the firmware end block:
// MAC tables generated in parts of ten, tables that never end, requests for
// one part left unanswered, and the end block with the image's SHA-256.

#include "SwitchEmulator.h"

#include <QCryptographicHash>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kStatusMacaddressPort = 0x0304;
constexpr int kMacsPerPart = 10;

} // namespace

// The n-th address learned on a port (n from 0): 02:ee:<port>:00:<n>.
static void LearnedMac(int port, int n, uint8_t mac[6])
{
    mac[0] = 0x02;
    mac[1] = 0xEE;
    mac[2] = uint8_t(port);
    mac[3] = 0x00;
    mac[4] = uint8_t(n >> 8);
    mac[5] = uint8_t(n);
}

bool SwitchEmulator::HandleRequestCommand(const std::vector<std::string> &w, std::string &answer)
{
    const std::string &cmd = w[0];
    std::string error;
    // mactable <switch> <port> <count> [endless]
    if (cmd == "mactable" && (w.size() == 4 || (w.size() == 5 && w[4] == "endless"))) {
        Switch *sw = Find(w[1], error);
        const int port = std::atoi(w[2].c_str());
        const int count = std::atoi(w[3].c_str());
        if (!sw) {
            answer = error;
            return true;
        }
        if (port < 1 || port > 28 || count < 0 || count > 65535) {
            answer = "error: port or count";
            return true;
        }
        std::vector<Bytes> parts;
        for (int n = 0; n < count; ++n) {
            if (n % kMacsPerPart == 0)
                parts.emplace_back();
            uint8_t mac[6];
            LearnedMac(port, n, mac);
            parts.back().insert(parts.back().end(), mac, mac + 6);
        }
        if (parts.empty())
            parts.emplace_back();
        const Key key(kStatusMacaddressPort, port, INT64_MIN);
        sw->parts[key] = parts;
        if (w.size() == 5)
            sw->endless.insert(key);
        else
            sw->endless.erase(key);
        answer = "ok";
        return true;
    }
    // droppart <switch> <part> <count>: leaves that many requests for the part unanswered
    if (cmd == "droppart" && w.size() == 4) {
        Switch *sw = Find(w[1], error);
        if (!sw) {
            answer = error;
            return true;
        }
        sw->dropPart = std::atoll(w[2].c_str());
        sw->dropPartCount = std::atoi(w[3].c_str());
        answer = "ok";
        return true;
    }
    // fwend <switch> <status>: the answer to the end block
    if (cmd == "fwend" && w.size() == 3) {
        Switch *sw = Find(w[1], error);
        if (!sw) {
            answer = error;
            return true;
        }
        sw->fwEndStatus = std::atoi(w[2].c_str());
        answer = "ok";
        return true;
    }
    return false;
}

bool SwitchEmulator::DropPart(Switch &sw, int64_t part)
{
    if (sw.dropPartCount <= 0 || part != sw.dropPart)
        return false;
    --sw.dropPartCount;
    return true;
}

int SwitchEmulator::FirmwareEnd(Switch &sw, int64_t block)
{
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray::fromRawData(reinterpret_cast<const char *>(sw.image.data()), int(sw.image.size())),
        QCryptographicHash::Sha256);
    char mac[18];
    std::snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", sw.mac[0], sw.mac[1], sw.mac[2], sw.mac[3],
                  sw.mac[4], sw.mac[5]);
    Log("rx fw-end sw=%s block=%lld bytes=%zu sha256=%s status=%d", mac, (long long)block, sw.image.size(),
        digest.toHex().constData(), sw.fwEndStatus);
    return sw.fwEndStatus;
}

// The firmware transfer of the switch link controller: the start request,
// the image in blocks, the end block. Runs on the firmware thread of its
// caller, which hands in its own copies of the MAC and the image; firmware
// messages do not take the request lock.

#include "CWinPcapController.h"

#include "ISwitchHost.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {

void Progress(int bytes)
{
    if (ISwitchHost *host = ISwitchHost::Get())
        host->NotifyFwProgress(bytes);
}

} // namespace

// Sends one firmware message and waits for its reply (one retry). 0 with the
// reply's status, or the transport failure, or VRD_ERR_REPLY for a reply of the
// wrong type.
int CWinPcapController::SendFirmwareMessage(const unsigned char *mac, ManagementMessage &message, int replyType,
                                            int &status)
{
    const int result = SendAndWait(message, mac, true, 1, true, NextSequence());
    if (result != 0)
        return result;
    if (message.type != replyType)
        return VRD_ERR_REPLY;
    status = message.body.status.status;
    return 0;
}

int CWinPcapController::StartFirmwareTransfer(const unsigned char *mac)
{
    if (!mac)
        return VRD_ERR_INVALID_ARG;
    while (!FirmwareStopped()) {
        ManagementMessage message{};
        message.type = PduFirmwareStart;
        int status = 0;
        const int result = SendFirmwareMessage(mac, message, PduFirmwareStartReply, status);
        if (result != 0) {
            Progress(-1);
            return result;
        }
        if (status == StatusOk)
            return 0;
        if (status != 2) {
            Progress(-1);
            return VRD_ERR_REPLY;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(FirmwareBusyWaitMs));
    }
    Progress(-1);
    return VRD_ERR_GENERAL;
}

int CWinPcapController::TransferFirmwareData(const unsigned char *mac, const unsigned char *image, int size)
{
    if (!mac || !image || size < 1)
        return VRD_ERR_INVALID_ARG;
    int blockNumber = 0;
    int offset = 0;
    // The end block (length 0) goes through the same loop as the image's
    // blocks, so that it is also sent again when the switch is busy. A cancel
    // is seen before each block of the image and after each busy pause; once
    // the last block is in, the end block follows.
    bool paused = false;
    for (bool endSent = false; !endSent;) {
        if ((offset < size || paused) && FirmwareStopped()) {
            Progress(-1);
            return VRD_ERR_GENERAL;
        }
        const int length = std::min(FirmwareBlockSize, size - offset);
        ManagementMessage message{};
        message.type = PduFirmwareBlock;
        message.body.firmwareBlock.blockNumber = blockNumber;
        message.body.firmwareBlock.length = length;
        if (length > 0)
            std::memcpy(message.body.firmwareBlock.data, image + offset, size_t(length));
        int status = 0;
        const int result = SendFirmwareMessage(mac, message, PduFirmwareBlockReply, status);
        if (result != 0) {
            Progress(-1);
            return result;
        }
        paused = status == 2;
        if (paused) {
            std::this_thread::sleep_for(std::chrono::milliseconds(FirmwareBusyWaitMs));
            continue;
        }
        if (status != StatusOk) {
            Progress(-1);
            return VRD_ERR_REPLY;
        }
        endSent = length == 0;
        offset += length;
        ++blockNumber;
        // The full size means "done" to the dialog, so it waits for the
        // switch's acknowledgement of the end block.
        if (offset < size || endSent)
            Progress(offset);
    }
    return 0;
}

// The Dante device peer as a program. Usage:
//   tess_dante_device [--address A] [--port N] [--fault OPCODE=KIND]...
// Answers ARC requests on A:N (default 127.0.0.1, port 0 takes a free one)
// with the stage box model, and prints "ready PORT" once it listens. KIND is
// one of silence, wrong-port, id-beyond-count, counts-change, offset-outside,
// cut-reply, no-capabilities; OPCODE is hexadecimal (0x1000).
// Commands arrive as lines on standard input: "requests" prints one line
// "VERSION LENGTH SEQUENCE OPCODE" (hexadecimal) per request received so far,
// then "end"; "quit" or the end of input ends the program.

#include "DanteDevicePeer.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <string>

namespace {

bool ParseFault(const std::string &text, uint16_t *opcode, DanteDeviceModel::Fault *fault)
{
    using Fault = DanteDeviceModel::Fault;
    static const std::map<std::string, Fault> kinds = {
        {"silence", Fault::Silence},          {"wrong-port", Fault::WrongPort},
        {"id-beyond-count", Fault::IdBeyondCount}, {"counts-change", Fault::CountsChange},
        {"offset-outside", Fault::OffsetOutside},  {"cut-reply", Fault::CutReply},
        {"no-capabilities", Fault::NoCapabilities}};
    const size_t eq = text.find('=');
    if (eq == std::string::npos)
        return false;
    const std::string number = text.substr(0, eq);
    char *end = nullptr;
    const unsigned long op = std::strtoul(number.c_str(), &end, 16);
    auto kind = kinds.find(text.substr(eq + 1));
    if (number.empty() || *end || op > 0xFFFF || kind == kinds.end())
        return false;
    *opcode = uint16_t(op);
    *fault = kind->second;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::string address = "127.0.0.1";
    long port = 0;
    DanteDeviceModel model = DanteDeviceModel::StageBox();
    for (int i = 1; i < argc; i += 2) {
        const std::string opt = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        char *end = nullptr;
        uint16_t opcode = 0;
        DanteDeviceModel::Fault fault;
        if (opt == "--address" && value)
            address = value;
        else if (opt == "--port" && value && (port = std::strtol(value, &end, 10), *value && !*end) && port >= 0 &&
                 port <= 65535)
            ;
        else if (opt == "--fault" && value && ParseFault(value, &opcode, &fault))
            model.faults[opcode] = fault;
        else {
            std::fprintf(stderr, "usage: %s [--address A] [--port N] [--fault OPCODE=KIND]...\n", argv[0]);
            return 2;
        }
    }
    in_addr ipv4{};
    if (inet_pton(AF_INET, address.c_str(), &ipv4) != 1) {
        std::fprintf(stderr, "not an IPv4 address: %s\n", address.c_str());
        return 2;
    }
    DanteDevicePeer peer(model);
    std::string error;
    if (!peer.Start(ntohl(ipv4.s_addr), uint16_t(port), &error)) {
        std::fprintf(stderr, "cannot listen on %s:%ld: %s\n", address.c_str(), port, error.c_str());
        return 1;
    }
    std::printf("ready %u\n", unsigned(peer.Port()));
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
        if (line == "requests") {
            for (const DanteDevicePeer::Request &r : peer.Requests())
                std::printf("%04x %04x %04x %04x\n", r.version, r.length, r.sequence, r.opcode);
            std::printf("end\n");
        } else
            std::printf("error: unknown command\n");
        std::fflush(stdout);
    }
    peer.Stop();
    return 0;
}

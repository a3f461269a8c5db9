/*
 * Answers UDP requests from a thread in the role of a Dante device, with a DanteDeviceModel as its
 * content. The loop polls the service socket and a stop eventfd, records requests and has
 * ArcPeerCodec build each reply. The mutex covers the model and the request list, so a test can
 * change faults or the whole model between requests. A second socket serves to answer from a wrong
 * port.
 */
#include "DanteDevicePeer.h"

#include "ArcPeerCodec.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Takes the address and port in host order. Port 0 lets the system choose, and getsockname then
// reports the choice through bound. On failure it returns -1 and leaves no socket open.
int openBound(uint32_t ipv4, uint16_t port, uint16_t *bound, std::string *error)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        *error = std::string("socket: ") + strerror(errno);
        return -1;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ipv4);
    a.sin_port = htons(port);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
    {
        *error = std::string("bind: ") + strerror(errno);
        close(fd);
        return -1;
    }
    *bound = ntohs(a.sin_port);
    return fd;
}

} // namespace

DanteDevicePeer::DanteDevicePeer(DanteDeviceModel model) : m_model(std::move(model)) {}

DanteDevicePeer::~DanteDevicePeer()
{
    Stop();
}

bool DanteDevicePeer::Start(uint32_t ipv4, uint16_t port, std::string *error)
{
    std::string ignored;
    if (!error)
        error = &ignored;
    m_socket = openBound(ipv4, port, &m_port, error);
    if (m_socket < 0)
        return false;
    m_wrongSocket = openBound(ipv4, 0, &m_wrongPort, error);
    m_stopFd = eventfd(0, EFD_CLOEXEC);
    if (m_wrongSocket < 0 || m_stopFd < 0)
    {
        // Closes whichever descriptors did open; the thread has not been started yet.
        Stop();
        return false;
    }
    m_thread = std::thread(&DanteDevicePeer::Run, this);
    return true;
}

void DanteDevicePeer::Stop()
{
    if (m_thread.joinable())
    {
        // Makes m_stopFd readable, which ends the poll in Run. The join has to come before the
        // descriptors are closed, since the thread still uses them.
        uint64_t one = 1;
        (void)!write(m_stopFd, &one, sizeof one);
        m_thread.join();
    }
    for (int *fd : {&m_socket, &m_wrongSocket, &m_stopFd})
        if (*fd >= 0)
        {
            close(*fd);
            *fd = -1;
        }
}

std::vector<DanteDevicePeer::Request> DanteDevicePeer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void DanteDevicePeer::ClearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

void DanteDevicePeer::SetFault(uint16_t opcode, DanteDeviceModel::Fault fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_model.faults[opcode] = fault;
}

void DanteDevicePeer::SetModel(const DanteDeviceModel &model)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces the faults along with the rest, so those set through SetFault are lost unless the
    // new model carries them.
    m_model = model;
}

void DanteDevicePeer::Run()
{
    uint8_t buf[2048];
    for (;;)
    {
        pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        // Tested before the service socket, so a request still queued at stop time goes
        // unanswered.
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        ssize_t n = recvfrom(m_socket, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &fromLen);
        if (n < 0)
            continue;
        std::vector<uint8_t> reply;
        bool wrongPort = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Shorter datagrams are not recorded, as the header fields may not all be there, but
            // they still go to Answer.
            if (n >= 10)
            {
                Request r;
                r.version = ArcPeerCodec::Get16(buf);
                r.length = ArcPeerCodec::Get16(buf + 2);
                r.sequence = ArcPeerCodec::Get16(buf + 4);
                r.opcode = ArcPeerCodec::Get16(buf + 6);
                r.bytes.assign(buf, buf + n);
                m_requests.push_back(r);
                auto it = m_model.faults.find(r.opcode);
                // The codec only builds the bytes, so the choice of sending socket is made here,
                // under the same lock as the answer.
                wrongPort = it != m_model.faults.end() && it->second == DanteDeviceModel::Fault::WrongPort;
            }
            reply = ArcPeerCodec::Answer(m_model, buf, size_t(n), &m_capabilitiesCount);
        }
        // An empty reply means nothing is sent. The mutex is already released here, so sending
        // does not hold up a test.
        if (!reply.empty())
            (void)sendto(wrongPort ? m_wrongSocket : m_socket, reply.data(), reply.size(), 0,
                         reinterpret_cast<sockaddr *>(&from), fromLen);
    }
}

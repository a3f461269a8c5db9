#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A FIFO at `path` that answers every reader: whenever someone has it open
// for reading, `content` is written into it and the write end closed. Code
// that opens the FIFO and waits for a writer is let go at once (a hang then
// shows as a wrong result, not as a stuck test), and `fed` tells whether any
// code opened it for reading at all.
class FifoFeeder
{
public:
    FifoFeeder(const QString &path, const QByteArray &content) : m_content(content)
    {
        std::signal(SIGPIPE, SIG_IGN);   // a reader that went away before the write
        m_path = QFile::encodeName(path);
        made = ::mkfifo(m_path.constData(), 0600) == 0;
        m_thread = std::thread([this] { Run(); });
    }
    ~FifoFeeder()
    {
        m_stop = true;
        m_thread.join();
    }
    FifoFeeder(const FifoFeeder &) = delete;
    FifoFeeder &operator=(const FifoFeeder &) = delete;

    bool made = false;
    std::atomic<int> fed{0};

private:
    void Run()
    {
        while (!m_stop) {
            // Opening for writing without blocking succeeds only while a
            // reader has the FIFO open.
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                ::usleep(1000);
                continue;
            }
            struct stat st {};
            if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
                // Something else took the FIFO's place (it was moved aside).
                ::close(fd);
                return;
            }
            if (::write(fd, m_content.constData(), size_t(m_content.size())) < 0) {
                // The reader left first; it was there all the same.
            }
            ::close(fd);
            ++fed;
        }
    }

    QByteArray m_path;
    QByteArray m_content;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

#pragma once

#include <QByteArray>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

// Everything written to a standard stream (by descriptor, so C stdio and
// direct writes alike) while a function runs.
template <typename F> QByteArray CaptureStream(FILE *stream, F &&body)
{
    QTemporaryFile file;
    if (!file.open())
        return QByteArray("<no temporary file>");
    std::fflush(stream);
    const int fd = fileno(stream);
    const int saved = dup(fd);
    dup2(file.handle(), fd);
    body();
    std::fflush(stream);
    dup2(saved, fd);
    close(saved);
    file.seek(0);
    return file.readAll();
}

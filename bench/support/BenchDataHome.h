#pragma once

// The program's organisation and application names and a per-user data
// folder of the benchmark's own (temporary, made), for the benchmarks that
// write the data files. Build it right after the application object.

#include "FolderPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

class BenchDataHome
{
public:
    BenchDataHome()
    {
        QCoreApplication::setOrganizationName("Kalvex");
        QCoreApplication::setApplicationName("Tessavo");
        qputenv("XDG_DATA_HOME", m_home.path().toLocal8Bit());
        QDir().mkpath(GetFolderPath(FolderUserData));
    }

private:
    QTemporaryDir m_home;
};

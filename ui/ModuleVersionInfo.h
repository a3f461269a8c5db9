#pragma once

#include <QString>

// The program's version strings, in the order the About box's source keeps
// them; the box shows product name, product version and copyright.
struct ModuleVersionInfo
{
    QString fileVersion;
    QString legalCopyright;
    QString companyName;
    QString fileDescription;
    QString productName;
    QString productVersion;
};

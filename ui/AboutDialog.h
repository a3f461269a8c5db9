#pragma once

#include <QMessageBox>

struct ModuleVersionInfo;

// The About box: product name and version as its heading, the copyright
// line below.
class AboutDialog : public QMessageBox
{
    Q_OBJECT

public:
    AboutDialog(const ModuleVersionInfo &info, QWidget *parent = nullptr);
};

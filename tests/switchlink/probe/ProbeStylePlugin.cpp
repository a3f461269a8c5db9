// A style plugin that the window loads when QT_PLUGIN_PATH and
// QT_STYLE_OVERRIDE name it, as a user's own plugin would be loaded: it
// writes the capabilities it runs with (the CapEff line of its process) to
// the file TESS_PROBE_OUT names, and gives the window the Fusion style.

#include <QFile>
#include <QStyleFactory>
#include <QStylePlugin>

class ProbeStylePlugin : public QStylePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QStyleFactoryInterface" FILE "probe.json")

public:
    QStyle *create(const QString &) override
    {
        QFile status(QStringLiteral("/proc/self/status"));
        QFile out(QString::fromLocal8Bit(qgetenv("TESS_PROBE_OUT")));
        if (status.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) {
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("CapEff:"))
                    out.write(line + '\n');
        }
        return QStyleFactory::create(QStringLiteral("Fusion"));
    }
};

#include "ProbeStylePlugin.moc"

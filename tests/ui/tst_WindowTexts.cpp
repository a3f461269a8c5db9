// Every text the window and dialog code passes through tr() has its English
// translation in the translation file, so an English system never shows a
// Japanese box.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>

class tst_WindowTexts : public QObject
{
    Q_OBJECT

private slots:
    void everyWindowTextTranslated();
};

void tst_WindowTexts::everyWindowTextTranslated()
{
    const QString source = QString::fromLocal8Bit(qgetenv("TESS_SOURCE_DIR"));
    const QString binary = QString::fromLocal8Bit(qgetenv("TESS_BINARY_DIR"));
    if (source.isEmpty() || binary.isEmpty())
        QSKIP("TESS_SOURCE_DIR / TESS_BINARY_DIR are not set (run through CTest)");
    QTranslator translator;
    QVERIFY(translator.load(binary + QStringLiteral("/bin/Tessaline_en")));

    // tr("...") with one plain literal, as the window code writes them.
    const QRegularExpression call(QStringLiteral("\\btr\\(\\s*\"((?:[^\"\\\\]|\\\\.)*)\""));
    QStringList missing;
    int texts = 0;
    for (QDirIterator it(source + QStringLiteral("/ui"), {QStringLiteral("*.cpp")}); it.hasNext();) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString code = QString::fromUtf8(file.readAll());
        // tr() translates in the context of its class: a file that defines
        // a dialog's constructor holds that dialog, the others the window.
        QString context = QStringLiteral("VRDmonitor");
        const auto constructor = QRegularExpression(QStringLiteral("^(\\w+)::\\1\\("),
                                                    QRegularExpression::MultilineOption).match(code);
        if (constructor.hasMatch())
            context = constructor.captured(1);
        for (auto m = call.globalMatch(code); m.hasNext();) {
            const QString text = m.next().captured(1);
            ++texts;
            const QString english = translator.translate(context.toUtf8().constData(), text.toUtf8().constData());
            // A text with Japanese in it must come out without.
            const bool japanese = text.contains(QRegularExpression(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]")));
            if (english.isEmpty() || (japanese && english.contains(QRegularExpression(QStringLiteral("[\\x{3000}-\\x{9fff}]")))))
                missing << QFileInfo(file).fileName() + QStringLiteral(": ") + text;
        }
    }
    QVERIFY(texts > 0);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

QTEST_MAIN(tst_WindowTexts)
#include "tst_WindowTexts.moc"

// The working files in the data folder and the files that may replace them:
// what Open, the start-up argument and Import accept, the words for what
// they refuse, and the working files that cannot be read at start.

#include "VRDmonitor.h"

#include "DataFileCheck.h"
#include "DebugLog.h"
#include "FileCopy.h"
#include "PlainMessageBox.h"
#include "RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

namespace {

// The settings store holds window geometry, splitter sizes and a few numbers:
// a few kilobytes.
const qint64 kMaxSettingsFileBytes = 1024 * 1024;

} // namespace

QString VRDmonitor::ReadProblemText(RegularFileError error, qint64 maxBytes)
{
    switch (error) {
    case RegularFileError::None:
        break;
    case RegularFileError::Missing:
        return tr("ファイルがありません。");
    case RegularFileError::NotRegular:
        return tr("通常のファイルではありません（フォルダ、デバイス、パイプなど）。");
    case RegularFileError::TooLarge:
        return tr("ファイルが大きすぎます（上限 %1 MB）。").arg(maxBytes / (1024 * 1024));
    case RegularFileError::OpenFailed:
    case RegularFileError::ReadFailed:
        return tr("ファイルを読み込めません。");
    }
    return QString();
}

QString VRDmonitor::CheckProblemText(const DataFileCheck &check, const QString &wrongKind)
{
    switch (check.problem) {
    case DataFileCheck::None:
        break;
    case DataFileCheck::WrongKind:
        return wrongKind;
    case DataFileCheck::NotUtf8:
        return tr("UTF-8 のテキストではありません。");
    case DataFileCheck::CutShort:
        return tr("ファイルが途中で切れています。");
    case DataFileCheck::BadValue:
        return check.line > 0 ? tr("%1 行目の値が不正です。").arg(check.line) : tr("不正な値の行があります。");
    case DataFileCheck::DuplicateKey:
        return check.line > 0 ? tr("%1 行目の MAC アドレスは既に出ています。").arg(check.line)
                              : tr("同じ MAC アドレスの行が二つあります。");
    }
    return QString();
}

bool VRDmonitor::ReplaceWorkingFile(const QString &source, const QString &working, qint64 maxBytes,
                                    DataFileCheck (*check)(const QByteArray &), const QString &wrongKind, QString &why)
{
    // One read serves the check and the copy, so what was checked is what lands.
    QByteArray bytes;
    const RegularFileError read = ReadRegularFile(source, maxBytes, bytes);
    if (read != RegularFileError::None) {
        why = ReadProblemText(read, maxBytes);
        return false;
    }
    const DataFileCheck verdict = check(bytes);
    if (!verdict.Ok()) {
        why = CheckProblemText(verdict, wrongKind);
        TESS_DEBUG("[ERR] %s refused: problem %d, line %d", qUtf8Printable(source), int(verdict.problem), verdict.line);
        return false;
    }
    if (IsSameFile(source, working))
        return true;
    // A clean-up may have taken the data folder while the program ran.
    QDir().mkpath(QFileInfo(working).absolutePath());
    if (!WriteWholeFile(working, bytes)) {
        why = tr("作業ファイルに書き込めません。");
        return false;
    }
    // The copy may come from a read-only medium; the working file is
    // rewritten by the program, and it is nobody else's.
    if (!MakeWorkingFileWritable(working))
        TESS_DEBUG("[ERR] permissions of %s not set", qUtf8Printable(working));
    return true;
}

void VRDmonitor::SetUnreadableFileAside(const QString &path, const QString &why, const QString &text)
{
    const QString aside = MoveFileAside(path);
    QMessageBox box(QMessageBox::Critical, tr("エラー"), text, QMessageBox::Ok, this);
    box.setInformativeText(aside.isEmpty() ? why + QLatin1Char('\n') + tr("%1 を移動できませんでした。").arg(path)
                                           : why + QLatin1Char('\n') + tr("元のファイルは %1 にあります。").arg(aside));
    MakeMessageBoxPlain(box);
    box.exec();
}

void VRDmonitor::SetUnreadableSettingsAside(bool tell)
{
    // The store reads its files whole and blocking, the application's own
    // and the organisation's; a FIFO there would stall the window.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
        + QCoreApplication::organizationName();
    for (const QString &path : {folder + QLatin1Char('/') + QCoreApplication::applicationName()
                                    + QStringLiteral(".conf"),
                                folder + QStringLiteral(".conf")}) {
        const RegularFileError kind = CheckRegularFile(path, kMaxSettingsFileBytes);
        if (kind != RegularFileError::NotRegular && kind != RegularFileError::TooLarge)
            continue;
        if (!tell)
            MoveFileAside(path);
        else
            SetUnreadableFileAside(path, ReadProblemText(kind, kMaxSettingsFileBytes),
                               tr("設定ファイルを読み込めないため、初期設定で起動します。"));
    }
}

#pragma once

#include "CompareMatchInfo.h"
#include "ConnectInfo.h"
#include "DataFileCheck.h"
#include "MacIndexedList.h"
#include "ModelCommentInfo.h"
#include "ModelDataInfo.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTextStream>

#include <functional>
#include <mutex>

class CSnapshotSaveThread;

// The snapshot: the connection state the user declared correct, a comment per
// device, and the working file "snapshot.tss" in the per-user data folder.
//
// Lock order: the connection-list mutex, then the comment-list mutex, then the
// model store's own locks (the reader calls the model store while it holds
// both). The services below must therefore never call back into CSnapshot.
class CSnapshot : public QObject
{
    Q_OBJECT

public:
    // File results (same space as the device-access results).
    enum EResult {
        kOk = 0,
        kFileNotFound = 0x30000001,   // reading: no file; writing: cannot write it
        kFileOpenFailed = 0x30000002,
        kFileHeaderInvalid = 0x30000003,
        VRD_ERR_SNAPFILE_WARDATA = 0x30000004,
        kDuplicateComment = 0x30000005,
    };

    // An end device learned on a port, as the network manager's terminal list
    // holds it; recognition count 1 means confirmed by a second pass.
    struct Terminal
    {
        ConnectInfo link;
        int recognitionCnt = 0;
    };

    // What the snapshot reads from and writes to the model store and the
    // network manager. The owner sets them once, before any other call; an
    // unset service counts as an empty store (no records, type 4 "not
    // recognised", setters do nothing).
    struct Services
    {
        // Model store.
        std::function<int(const QByteArray &mac)> getModelType;
        // The device records that have a model name.
        std::function<QList<ModelDataInfo>()> getModelDataInfoList;
        std::function<void(const QByteArray &parent, int port, const QByteArray &mac)> setModelDataInfoList;
        std::function<void(const QByteArray &mac, const QString &name)> setModelDataModelName;
        std::function<void(const QByteArray &mac, const QString &name)> setModelDataSystemName;
        std::function<void(const QByteArray &mac, const QString &name)> setDanteDeviceName;
        std::function<void()> initLabelSettingData;
        // Network manager: the live lists, and the window-notification dispatch
        // for the mask of the events raised here.
        std::function<QList<ConnectInfo>()> getConnectInfoList;
        std::function<QList<Terminal>()> getTermConnectInfoList;
        std::function<void(int mask, const QString &reason)> sendNotifyRequest;
    };

    CSnapshot();
    ~CSnapshot() override;

    void SetServices(const Services &services);

    // <per-user data folder>/snapshot.tss
    static QString GetSnapshotFilePath();

    // mode 0: the live lists, 1: the save thread's result, 2: the snapshot
    // connection list. Makes the data folder first when it has gone. 0, or
    // kFileNotFound when the file could not be written whole; the old file
    // then stays as it was, and TakeSaveFailure tells why.
    int SaveSnapshotFile(int mode);
    // After a write that failed: true, once, with the reason (the path and
    // what the system said). Every write replaces what the one before left,
    // so the reason is always that of the latest write.
    bool TakeSaveFailure(QString &reason);
    // Empties both lists and fills them from the file; one of EResult.
    int ReadSnapshotFile();

    // The largest snapshot file read. A network of ten thousand devices, each
    // with a connection line, a comment of the longest kind (128 characters,
    // every one escaped and three bytes in UTF-8) and its names, stays below
    // 10 MB; anything larger is no snapshot of ours.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
    // Whether `bytes` may replace the working file: a snapshot file that the
    // reader takes whole, without a line it would drop, in UTF-8 and not cut
    // off inside its last line.
    static DataFileCheck CheckSnapshotFile(const QByteArray &bytes);

    // Sets one device's comment and rewrites the file when something changed.
    // 0; 2 for a MAC that is not 6 bytes; -1 when the text is over 128 code
    // units (an existing comment stays); kFileNotFound, with EventSnapSaveFailed raised,
    // when the file could not be written.
    int ChangeModelComment(const QByteArray &mac, const QString &comment);
    // Copies the device's record into `out`; `out` is untouched without one.
    int GetModelCommentInfo(const QByteArray &mac, ModelCommentInfo &out);
    QList<ConnectInfo> GetSnapConnectInfoList();
    // Gives every compared device a comment record (empty comment) unless it
    // has one; called after every comparison.
    int UpdateModelCommentInfoList(const QList<CompareMatchInfo> &matches);
    // For a device on another port of the parent the snapshot names: the
    // snapshot's MAC and port of it. The outputs stay as they are when the
    // comparison or the snapshot has no such entry.
    int GetConnectPortInSnapshot(const QList<CompareMatchInfo> &matches, const QByteArray &parentMac,
                                 const QByteArray &mac, QByteArray &outMac, int &outPort);

    // Raises a program event (null MAC, value 0, second value 7); returns the
    // window-notification mask.
    int RegistEvent(int code);
    // The event of a read result; 0 and nothing raised for results without one.
    int RegistReadResultEvent(int result);

    static bool CheckTypeLine(const QString &line);
    static bool CheckVersionLine(const QString &line);

    static bool SearchModelCommentInfo(const QByteArray &mac, const QList<ModelCommentInfo> &list, int &pos);
    using CommentList = MacIndexedList<ModelCommentInfo, &ModelCommentInfo::GetMacAddr>;
    // The same first match, through the list's hash.
    static bool SearchModelCommentInfo(const QByteArray &mac, const CommentList &list, int &pos);
    static bool SearchSnapConnectInfo(const QByteArray &parentMac, const QByteArray &mac,
                                      const QList<ConnectInfo> &list, int &pos);
    static bool SearchSnapConnectInfoByParent(const QByteArray &parentMac, const QList<ConnectInfo> &list, int &pos);

private:
    enum ESection { kSectionFormat = 0, kSectionConnect = 1, kSectionComment = 2,
                    kSectionModelType = 3, kSectionSystemName = 4, kSectionOther = 5,
                    kSectionNone = -1, kDataLine = -2 };

    void SaveSnapshotFileFormatSection(QTextStream &out);
    void SaveSnapshotFileConnectSection(QTextStream &out, int mode);
    void SaveSnapshotFileCommentSection(QTextStream &out);
    void SaveSnapshotFileModelTypeSection(QTextStream &out, const QList<ModelDataInfo> &records);
    void SaveSnapshotFileSystemNameSection(QTextStream &out, const QList<ModelDataInfo> &records);
    void CheckConnectTree(QList<ConnectInfo> &connections, QList<Terminal> &terminals, const QByteArray &pcMac);
    static void CollectConnectTree(const QByteArray &cameFrom, const QByteArray &parent,
                                   QList<ConnectInfo> &source, QList<ConnectInfo> &collected);

    // One data line the reader takes, in file order.
    struct FileLine
    {
        int section = kSectionNone;
        QByteArray parent;   // "[CONNECTION]"
        int port = 0;        // "[CONNECTION]"
        QByteArray mac;
        QString text;        // the comment, model name or system name
    };
    // A whole file as the reader sees it, before anything is taken from it.
    struct FileContent
    {
        bool header = false;
        int result = kOk;      // the first line's problem, as ReadSnapshotFile reports it
        int problemLine = 0;   // its line number, from 1
        QList<FileLine> lines;
    };
    static FileContent ParseSnapshotFile(const QByteArray &bytes);
    static bool CheckFileHeader(QTextStream &in);
    static int CheckSectionName(const QString &line);
    static int ParseConnectLine(const QString &key, const QString &value, FileLine &out);
    static int ParseCommentLine(const QString &key, const QString &value, FileLine &out);
    void TakeSnapshotFileLine(const FileLine &line);

    int ModelType(const QByteArray &mac) const;

    QList<ConnectInfo> m_snapConnectList;
    CommentList m_commentList;
    Services m_services;
    // Why the latest write failed; empty after a good one or once taken.
    // Written and taken in the GUI thread only, as every write is.
    QString m_saveFailure;
    std::mutex m_connectMutex;
    std::mutex m_commentMutex;

    // ---- Saving, clearing and loading with the save thread (CSnapshotSave.cpp) ----
public:
    // update true: the terminals of every switch are read afresh on the save
    // thread first; false: the live lists are written at once. -1 while a save
    // runs or without a save thread; else 0.
    int NotifyNetworkSnapshotSave(bool update);
    // The completion, in the GUI thread: 0 when the file was handled, -1 when
    // the save ended without writing. A write that failed leaves the snapshot
    // and the comments in memory as they were: the file does not hold them.
    int ExecSnapshotSave(int mode, bool ok);
    int ClearSnapShotData(QString reason);
    int NotifyNetworkIFChange();
    int NotifyNewClicked();
    int NotifyOpenClicked();
    int InitSnapshot();
    int GetSnapshotSaveThreadRunning();
    int EndSnapshotSaveThread();
    bool IsFinishAllThread();
    // Removes the file-read cautions (EventSnapNoFile, EventSnapFileInvalid, EventSnapFileBadValues,
    // EventSnapFileDuplicateMac); the mask.
    int DeleteSnapFileEvent();

signals:
    void NotifySnapSaveNetworkUpdateComplete(bool bUpdateRet);

public slots:
    void emitExecSnapshotSave(bool bUpdateRet);

private:
    void CreateSaveThread();
    void ReleaseSaveThread();
    // Mode 1's lists: the save thread's result, every terminal confirmed.
    void SaveThreadResult(QList<ConnectInfo> &connections, QList<Terminal> &terminals);
    void Dispatch(int mask, const QString &reason);

    CSnapshotSaveThread *m_saveThread = nullptr;
};

/*
 * Writes the snapshot as sectioned UTF-8 text and reads it back into the connection list, the
 * comment list and the model store behind the services. A save picks its connections by mode, cuts
 * live or freshly read ones down to the tree around the PC, builds the whole text in memory and
 * only then replaces the file. A read parses the complete text into lines before it applies them,
 * so the same parser can also judge a file without changing anything. The two lists have a mutex
 * each; saving takes them one after the other, while applying a file holds both.
 */
#include "CSnapshot.h"

#include "CsvField.h"
#include "DebugLog.h"
#include "EModelType.h"
#include "EventCode.h"
#include "FolderPath.h"
#include "MacAddress.h"
#include "ProgramEvent.h"
#include "RegularFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

const QString kSnapshotFileName = QStringLiteral("snapshot.tss");
// The writer and the reader share these headers, and the reader compares whole lines with them.
// Changing one makes existing files fail: a changed first header is an invalid file, a changed
// later one an unknown section whose lines are dropped.
const QString kFormatHeader = QStringLiteral("[FORMAT]");
const QString kConnectHeader = QStringLiteral("[CONNECTION]");
const QString kCommentHeader = QStringLiteral("[COMMENT]");
const QString kModelTypeHeader = QStringLiteral("[MODELTYPE]");
const QString kSystemNameHeader = QStringLiteral("[SYSTEMNAME]");

// By parent, then by port as an unsigned number, so that port -1 (an access
// point's wireless side) comes after every real port.
bool ConnectLess(const ConnectInfo &a, const ConnectInfo &b)
{
    if (a.GetParentMacAddr() != b.GetParentMacAddr())
        return MacLess(a.GetParentMacAddr(), b.GetParentMacAddr());
    // Port -1 becomes 4294967295 here and so sorts behind port 24, for example. Two links on the
    // same port of one parent compare equal and keep their source order under the stable sorts.
    return quint32(a.GetPort()) < quint32(b.GetPort());
}

// A MAC key of a data line: trimmed, 12 hex digits.
bool ReadMacKey(const QString &text, QByteArray &mac)
{
    const QString trimmed = text.trimmed();
    if (!IsMacText(trimmed, false))
        return false;
    mac = MacTextToBytes(trimmed);
    return mac.size() == 6;
}

// The switch sends a model or system name in a field of 64 bytes; a name in
// the file is held to what that field can carry, cut after the last whole
// character that fits, so an edited file cannot make it longer.
constexpr int kNameFieldBytes = 64;

QString WithinNameField(const QString &name)
{
    int bytes = 0;
    int i = 0;
    while (i < name.size()) {
        const ushort u = name.at(i).unicode();
        const bool pair = name.at(i).isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate();
        // UTF-8 length of the character; a surrogate pair takes 4 bytes and two QChars, a lone
        // surrogate counts as 3. With 63 ASCII letters followed by a two-byte letter, 63 + 2
        // exceeds 64, so the name is cut to the 63 letters.
        const int length = pair ? 4 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (bytes + length > kNameFieldBytes)
            break;
        bytes += length;
        i += pair ? 2 : 1;
    }
    return name.left(i);
}

// A "[MODELTYPE]" or "[SYSTEMNAME]" line: MAC key, the name between quotes as
// it stands, within the wire's field.
bool ReadNameLine(const QString &key, const QString &value, QByteArray &mac, QString &name)
{
    name = value;
    if (!ReadMacKey(key, mac) || !UnquoteField(name))
        return false;
    name = WithinNameField(name);
    return true;
}

// Key, " = ", value.
void WriteLine(QTextStream &out, const QString &key, const QString &value)
{
    out << key << " = " << value << '\n';
}

// Model and system names come from the network. They are written inside
// quotes without escaping (the reader takes the text between the first and the
// last quote as it stands), but a line break in one must not end the line and
// start a forged one, so control characters become blanks.
QString QuoteName(const QString &name)
{
    return QLatin1Char('"') + ReplaceControlChars(name) + QLatin1Char('"');
}

// Header lines 2 and 3: the key word and "=", and the exact value after the
// first "=", trimmed.
bool CheckKeyLine(const QString &line, const QString &key, const QString &value)
{
    // Blanks around the value do not matter, but its text does: "VERSION=1.0" passes and "VERSION
    // = 1.00" fails.
    const int eq = line.indexOf(QLatin1Char('='));
    if (!line.contains(key) || eq < 0)
        return false;
    return line.mid(eq + 1).trimmed() == value;
}

// The position of the first element that matches; `pos` untouched without one.
template <typename T, typename Pred>
bool FindFirst(const QList<T> &list, int &pos, Pred matches)
{
    for (int i = 0; i < list.size(); ++i) {
        if (matches(list.at(i))) {
            pos = i;
            return true;
        }
    }
    return false;
}

} // namespace

CSnapshot::CSnapshot()
{
    CreateSaveThread();
}

CSnapshot::~CSnapshot()
{
    ReleaseSaveThread();
}

void CSnapshot::SetServices(const Services &services)
{
    // No mutex guards this assignment, which is why it has to happen before another thread can use
    // the services.
    m_services = services;
}

QString CSnapshot::GetSnapshotFilePath()
{
    return GetFolderPath(FolderUserData) + QDir::separator() + kSnapshotFileName;
}

int CSnapshot::ModelType(const QByteArray &mac) const
{
    // Without the service no device counts as an access point, so the connection section filters
    // out no terminal on that ground.
    return m_services.getModelType ? m_services.getModelType(mac) : int(ModelTypeUnknown);
}

// ---------------------------------------------------------------- writing

int CSnapshot::SaveSnapshotFile(int mode)
{
    const QString path = GetSnapshotFilePath();
    m_saveFailure.clear();
    // Every way a write can fail ends here, so callers see the one code kFileNotFound and get the
    // details from TakeSaveFailure.
    auto fail = [this](const QString &where, const QString &why) {
        TESS_DEBUG("[ERR] Snapshot file not written. (%s: %s)", qUtf8Printable(where), qUtf8Printable(why));
        m_saveFailure = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(where), why);
        return kFileNotFound;
    };
    // The data folder may have been removed while the program runs; the
    // label-setting file makes it again too.
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath reports only true or false. errno is cleared first so that an older error is not
    // taken for the reason, and copied right after the call because the exists test below may
    // overwrite it.
    errno = 0;
    if (!QDir().mkpath(folder)) {
        const int error = errno;
        // mkpath succeeds for a folder that is already there, so a path that exists after a
        // failure is something else, such as a plain file of that name.
        if (QFileInfo::exists(folder))
            return fail(folder, QStringLiteral("not a folder"));
        return fail(folder, error != 0 ? QString::fromLocal8Bit(strerror(error))
                                       : QStringLiteral("the folder cannot be made"));
    }

    QList<ModelDataInfo> records;
    if (m_services.getModelDataInfoList)
        records = m_services.getModelDataInfoList();
    // Both name sections are written from this one filtered list, so a device with a system name
    // but no model name appears in neither.
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [](const ModelDataInfo &r) { return r.GetModelName().isEmpty(); }),
                  records.end());
    // Sorting by MAC, then by model name, keeps the order of the lines independent of the order in
    // the model store.
    std::stable_sort(records.begin(), records.end(), [](const ModelDataInfo &a, const ModelDataInfo &b) {
        if (a.GetMacAddress() != b.GetMacAddress())
            return MacLess(a.GetMacAddress(), b.GetMacAddress());
        return a.GetModelName() < b.GetModelName();
    });

    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        // Text mode turns line ends into the platform's form while the bytes are built. The file
        // itself is opened without it further down; otherwise Windows would convert the line ends
        // a second time.
        buffer.open(QIODevice::WriteOnly | QIODevice::Text);
        QTextStream out(&buffer);
        out.setCodec("UTF-8");
        out.setGenerateByteOrderMark(true);
        SaveSnapshotFileFormatSection(out);
        SaveSnapshotFileConnectSection(out, mode);
        SaveSnapshotFileCommentSection(out);
        SaveSnapshotFileModelTypeSection(out, records);
        SaveSnapshotFileSystemNameSection(out, records);
        out.flush();
    }

    // Written beside the old file and renamed over it only once complete, so a
    // full disk or a crash never leaves a truncated snapshot behind.
    // Unbuffered, and flushed before the commit: QSaveFile::commit does not
    // notice a write that fails while it flushes its own buffer (a full disk).
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(path, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        // The reason is fetched before cancelWriting, which sets an error text of its own. After
        // the cancel the temporary file is discarded and the old snapshot stays.
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(path, why);
    }
    if (!file.commit())
        return fail(path, file.errorString());
    return kOk;
}

bool CSnapshot::TakeSaveFailure(QString &reason)
{
    if (m_saveFailure.isEmpty())
        return false;
    reason = m_saveFailure;
    m_saveFailure.clear();
    return true;
}

// These three lines must come first in the file and in this order, because CheckFileHeader reads
// exactly the first three lines and refuses the file otherwise.
void CSnapshot::SaveSnapshotFileFormatSection(QTextStream &out)
{
    out << kFormatHeader << '\n';
    WriteLine(out, QStringLiteral("TYPE"), QStringLiteral("NETWORK_SNAPSHOT"));
    WriteLine(out, QStringLiteral("VERSION"), QStringLiteral("1.0"));
    out << '\n';
}

void CSnapshot::SaveSnapshotFileConnectSection(QTextStream &out, int mode)
{
    const QByteArray pcMac = GetNetworkIFMacAddress();
    QList<ConnectInfo> connections;
    QList<Terminal> terminals;

    // Mode 2 writes the stored list back without a tree check and without terminals: confirmed end
    // devices were saved as ordinary connection lines and came back as such when the file was
    // read.
    if (mode == 2) {
        connections = GetSnapConnectInfoList();
        std::stable_sort(connections.begin(), connections.end(), ConnectLess);
    } else {
        if (mode == 0) {
            if (m_services.getConnectInfoList)
                connections = m_services.getConnectInfoList();
            if (m_services.getTermConnectInfoList)
                terminals = m_services.getTermConnectInfoList();
        }
        if (mode == 1)
            SaveThreadResult(connections, terminals);
        // Sorting has to come before the tree check, since the walk keeps the source order within
        // each parent's group and that order ends up in the file.
        std::stable_sort(connections.begin(), connections.end(), ConnectLess);
        std::stable_sort(terminals.begin(), terminals.end(), [](const Terminal &a, const Terminal &b) {
            return ConnectLess(a.link, b.link);
        });
        CheckConnectTree(connections, terminals, pcMac);
    }

    out << kConnectHeader << '\n';
    auto writeConnection = [&out](const ConnectInfo &c) {
        // The port as a signed number: -1 must read back as -1.
        WriteLine(out, MacBytesToHex(c.GetParentMacAddr()) + QLatin1Char('_') + QString::number(c.GetPort()),
                  MacBytesToHex(c.GetMacAddr()));
    };
    for (const ConnectInfo &c : qAsConst(connections)) {
        // The PC's own link serves to find the root switch and is not written, in any mode.
        if (c.GetMacAddr() != pcMac)
            writeConnection(c);
    }
    for (const Terminal &t : qAsConst(terminals)) {
        // Terminals seen in one pass only (count 0) are left out, and so are those learned on a
        // device of type ModelTypeWlap.
        if (t.recognitionCnt != 0 && ModelType(t.link.GetParentMacAddr()) != ModelTypeWlap)
            writeConnection(t.link);
    }
    out << '\n';
}

// Reduces both lists to what can be reached from the switch the PC hangs on. With the PC on A, a
// link from A to B and a link from B to C, these stay; a link from D to E that nothing joins to A
// is dropped, together with the terminals on D.
void CSnapshot::CheckConnectTree(QList<ConnectInfo> &connections, QList<Terminal> &terminals,
                                 const QByteArray &pcMac)
{
    // The PC hangs on its root switch as a neighbour in the search, or only
    // as an address the root learned on a port. The comparison and the tree
    // find it either way; the snapshot must too, or it holds no end device and
    // every one of them counts as new right after the save.
    QByteArray root;
    const auto pcLink = std::find_if(connections.cbegin(), connections.cend(),
                                     [&pcMac](const ConnectInfo &c) { return c.GetMacAddr() == pcMac; });
    if (pcLink != connections.cend()) {
        root = pcLink->GetParentMacAddr();
    } else {
        const auto pcTerm = std::find_if(terminals.cbegin(), terminals.cend(), [&pcMac](const Terminal &t) {
            return t.recognitionCnt != 0 && t.link.GetMacAddr() == pcMac;
        });
        if (pcTerm != terminals.cend())
            root = pcTerm->link.GetParentMacAddr();
    }
    // When the PC is found nowhere there is no starting point for the walk: the terminals are
    // dropped, but the connections stay complete and untrimmed.
    if (root.isEmpty()) {
        terminals.clear();
        return;
    }

    QList<ConnectInfo> source = connections;
    QList<ConnectInfo> collected;
    CollectConnectTree(pcMac, root, source, collected);
    connections = collected;

    // The root counts even when no switch hangs on it.
    QSet<QByteArray> treeParents{root};
    // Apart from the root, a switch counts as a parent only if a collected link starts from it;
    // being the far end of a link is not enough to keep its terminals.
    for (const ConnectInfo &c : qAsConst(connections))
        treeParents.insert(c.GetParentMacAddr());
    QList<Terminal> kept;
    for (const Terminal &t : qAsConst(terminals)) {
        // The PC can be among the terminals its root has learned; it is taken out here just as the
        // writer leaves out its link.
        if (t.link.GetMacAddr() != pcMac && treeParents.contains(t.link.GetParentMacAddr()))
            kept.append(t);
    }
    terminals = kept;
}

// Takes every link whose parent is the current device, then goes on to the devices at the far
// ends. Given A-PC, A-B, B-A and B-C, starting at A and coming from the PC, it collects all four
// in that order. A-PC and B-A are collected but not followed, because they lead back to where the
// walk came from. A device reached a second time has no links left in the source, so it adds
// nothing.
void CSnapshot::CollectConnectTree(const QByteArray &cameFrom, const QByteArray &parent,
                                   QList<ConnectInfo> &source, QList<ConnectInfo> &collected)
{
    // Depth first, each parent's group in source order, then its children in
    // order. Every taken connection leaves the source, so loops end. An explicit
    // stack keeps a long chain of switches off the call stack.
    struct Step { QByteArray cameFrom; QByteArray parent; };
    QList<Step> stack{{cameFrom, parent}};
    while (!stack.isEmpty()) {
        const Step step = stack.takeLast();
        QList<QByteArray> children;
        for (int i = 0; i < source.size();) {
            // A copy is needed, because the element is removed from the source while its values
            // are still in use.
            const ConnectInfo c = source.at(i);
            if (c.GetParentMacAddr() != step.parent) {
                ++i;
                continue;
            }
            collected.append(c);
            if (c.GetMacAddr() != step.cameFrom)
                children.append(c.GetMacAddr());
            // The index stays put: after the removal the next element has moved into this
            // position.
            source.removeAt(i);
        }
        // The stack hands out the last entry first, so the children are pushed in reverse to be
        // visited in their listed order.
        for (int i = children.size() - 1; i >= 0; --i)
            stack.append({step.parent, children.at(i)});
    }
}

void CSnapshot::SaveSnapshotFileCommentSection(QTextStream &out)
{
    out << kCommentHeader << '\n';
    {
        std::lock_guard<std::mutex> lock(m_commentMutex);
        // This sorts the member list itself, so a position found by an earlier search is no longer
        // valid after a save. The lock covers the sort and the writing, keeping the list unchanged
        // between the two.
        m_commentList.StableSort([](const ModelCommentInfo &a, const ModelCommentInfo &b) {
            return MacLess(a.GetMacAddr(), b.GetMacAddr());
        });
        // Comments are written with QuoteField and names with QuoteName, and the reader undoes
        // each in its own way. Swapping them would break the round trip for texts that contain
        // quotes.
        for (const ModelCommentInfo &c : m_commentList)
            WriteLine(out, MacBytesToHex(c.GetMacAddr()), QuoteField(c.GetComment()));
    }
    out << '\n';
}

void CSnapshot::SaveSnapshotFileModelTypeSection(QTextStream &out, const QList<ModelDataInfo> &records)
{
    out << kModelTypeHeader << '\n';
    for (const ModelDataInfo &r : records)
        WriteLine(out, MacBytesToHex(r.GetMacAddress()), QuoteName(r.GetModelName()));
    out << '\n';
}

void CSnapshot::SaveSnapshotFileSystemNameSection(QTextStream &out, const QList<ModelDataInfo> &records)
{
    out << kSystemNameHeader << '\n';
    for (const ModelDataInfo &r : records)
        WriteLine(out, MacBytesToHex(r.GetMacAddress()), QuoteName(r.GetSystemName()));
    out << '\n';
}

// ---------------------------------------------------------------- reading

int CSnapshot::ReadSnapshotFile()
{
    {
        // Both lists are emptied before the file is even looked for, so after a missing,
        // unreadable or invalid file they are empty rather than left with older contents.
        std::lock_guard<std::mutex> lock(m_connectMutex);
        m_snapConnectList.clear();
    }
    {
        std::lock_guard<std::mutex> lock(m_commentMutex);
        m_commentList.clear();
    }

    const QString path = GetSnapshotFilePath();
    if (!QFileInfo::exists(path))
        return kFileNotFound;
    // A FIFO, a device or a file far beyond any snapshot is not read at all:
    // it would stall the start or fill the memory.
    QByteArray bytes;
    const RegularFileError read = ReadRegularFile(path, kMaxFileBytes, bytes);
    // The file can disappear between the exists test and the read; that counts as missing too and
    // not as an open failure.
    if (read == RegularFileError::Missing)
        return kFileNotFound;
    if (read != RegularFileError::None) {
        TESS_DEBUG("[ERR] Snapshot file open failed. (%s: %s)", qUtf8Printable(path), RegularFileErrorName(read));
        return kFileOpenFailed;
    }

    const FileContent content = ParseSnapshotFile(bytes);
    if (!content.header) {
        TESS_DEBUG("[ERR] Snapshot file header invalid. (%s)", qUtf8Printable(path));
        return kFileHeaderInvalid;
    }
    {
        // Parsing was done without a lock. Both mutexes are now held over all lines, connection
        // list first, so other threads never see a half-filled list.
        std::lock_guard<std::mutex> connectLock(m_connectMutex);
        std::lock_guard<std::mutex> commentLock(m_commentMutex);
        // Lines that parsed well are applied even if others were bad. The result then names the
        // first problem although the good lines are in effect.
        for (const FileLine &line : content.lines)
            TakeSnapshotFileLine(line);
    }

    // The label settings are initialised only after a read without any problem, and only once both
    // mutexes have been released.
    if (content.result == kOk && m_services.initLabelSettingData)
        m_services.initLabelSettingData();
    return content.result;
}

DataFileCheck CSnapshot::CheckSnapshotFile(const QByteArray &bytes)
{
    DataFileCheck check;
    const FileContent content = ParseSnapshotFile(bytes);
    // The order of the tests decides which problem is reported: a foreign file is called the wrong
    // kind before its encoding is judged, and a bad value is named, with its line, only when the
    // text is whole UTF-8.
    if (!content.header)
        check.problem = DataFileCheck::WrongKind;
    else if (!IsUtf8Text(bytes))
        check.problem = DataFileCheck::NotUtf8;
    else if (!EndsWithWholeLine(bytes))
        check.problem = DataFileCheck::CutShort;
    else if (content.result != kOk) {
        check.problem = content.result == kDuplicateComment ? DataFileCheck::DuplicateKey : DataFileCheck::BadValue;
        check.line = content.problemLine;
    }
    return check;
}

CSnapshot::FileContent CSnapshot::ParseSnapshotFile(const QByteArray &bytes)
{
    FileContent content;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream in(&buffer);
    in.setCodec("UTF-8");   // a byte-order mark at the start is skipped
    // The file is UTF-8; a UTF-16 text is not taken for one by its mark.
    in.setAutoDetectUnicode(false);
    if (!CheckFileHeader(in))
        return content;
    content.header = true;

    // The header check has consumed three lines, so the first line read in the loop becomes number
    // 4, as an editor would count it.
    int lineNumber = 3;
    auto note = [&content, &lineNumber](int r) {
        // Only the first problem is kept; later ones still cost their lines but change neither the
        // result nor the line number.
        if (content.result == kOk && r != kOk) {
            content.result = r;
            content.problemLine = lineNumber;
        }
    };
    QSet<QByteArray> commented;
    int section = kSectionNone;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNumber;
        if (line.isEmpty())
            continue;
        const int kind = CheckSectionName(line);
        if (kind != kDataLine) {
            section = kind;
            // A second format header or an unknown bracketed header is a problem in itself. It
            // also becomes the current section, so the data lines below it are refused until a
            // known section starts.
            if (kind == kSectionFormat || kind == kSectionOther)
                note(VRD_ERR_SNAPFILE_WARDATA);
            continue;
        }
        if (section != kSectionConnect && section != kSectionComment && section != kSectionModelType
            && section != kSectionSystemName) {
            note(VRD_ERR_SNAPFILE_WARDATA);
            continue;
        }

        // The split is at the first equals sign, which no valid key contains. A comment such as
        // "a=b" therefore keeps its own sign in the value.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        FileLine taken;
        taken.section = section;
        int r = kOk;
        switch (section) {
        case kSectionConnect:
            r = ParseConnectLine(key, value, taken);
            break;
        case kSectionComment:
            r = ParseCommentLine(key, value, taken);
            // The first comment for a MAC wins and later ones are dropped. Only accepted comments
            // are remembered, so a malformed line does not turn a good one after it into a
            // duplicate.
            if (r == kOk && commented.contains(taken.mac))
                r = kDuplicateComment;
            break;
        default:
            r = ReadNameLine(key, value, taken.mac, taken.text) ? kOk : VRD_ERR_SNAPFILE_WARDATA;
            break;
        }
        note(r);
        if (r != kOk)
            continue;
        if (section == kSectionComment)
            commented.insert(taken.mac);
        content.lines.append(taken);
    }
    return content;
}

bool CSnapshot::CheckFileHeader(QTextStream &in)
{
    QString lines[3];
    // A file with fewer than three lines fails here. On success the stream stands at the fourth
    // line, where the caller's loop continues.
    for (QString &line : lines) {
        if (in.atEnd())
            return false;
        line = in.readLine();
    }
    return lines[0] == kFormatHeader && CheckTypeLine(lines[1]) && CheckVersionLine(lines[2]);
}

bool CSnapshot::CheckTypeLine(const QString &line)
{
    return CheckKeyLine(line, QStringLiteral("TYPE"), QStringLiteral("NETWORK_SNAPSHOT"));
}

bool CSnapshot::CheckVersionLine(const QString &line)
{
    return CheckKeyLine(line, QStringLiteral("VERSION"), QStringLiteral("1.0"));
}

// Headers are compared untrimmed, so one with a trailing blank counts as a data line. The test for
// other bracketed lines must stay last, since the known headers fit it as well.
int CSnapshot::CheckSectionName(const QString &line)
{
    if (line == kFormatHeader)
        return kSectionFormat;
    if (line == kConnectHeader)
        return kSectionConnect;
    if (line == kCommentHeader)
        return kSectionComment;
    if (line == kModelTypeHeader)
        return kSectionModelType;
    if (line == kSystemNameHeader)
        return kSectionSystemName;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
        return kSectionOther;
    return kDataLine;
}

int CSnapshot::ParseConnectLine(const QString &key, const QString &value, FileLine &out)
{
    const int underscore = key.indexOf(QLatin1Char('_'));
    if (underscore < 0)
        return VRD_ERR_SNAPFILE_WARDATA;
    bool ok = false;
    out.port = key.mid(underscore + 1).toInt(&ok, 10);
    // Port 0 is refused, while -1, the wireless side of an access point, is accepted: a key ending
    // in "_-1" gives port -1. On failure `out` may be partly filled, and the caller discards it.
    if (!ReadMacKey(key.left(underscore), out.parent) || !ok || out.port == 0 || !ReadMacKey(value, out.mac))
        return VRD_ERR_SNAPFILE_WARDATA;
    return kOk;
}

int CSnapshot::ParseCommentLine(const QString &key, const QString &value, FileLine &out)
{
    if (!ReadMacKey(key, out.mac))
        return VRD_ERR_SNAPFILE_WARDATA;
    QString rest = value;
    const QString field = TakeField(rest);
    // An empty value is valid and gives a record with an empty comment; anything else must be a
    // properly quoted field.
    if (!field.isEmpty() && !ReadQuotedField(field, out.text))
        return VRD_ERR_SNAPFILE_WARDATA;
    // A comment over the limit costs the whole line; it is not shortened, unlike an overlong model
    // or system name.
    if (out.text.size() > ModelCommentInfo::kMaxCommentLength)
        return VRD_ERR_SNAPFILE_WARDATA;
    return kOk;
}

// Called with both list mutexes held, for the lines in file order.
void CSnapshot::TakeSnapshotFileLine(const FileLine &line)
{
    switch (line.section) {
    case kSectionConnect:
        if (m_services.setModelDataInfoList)
            m_services.setModelDataInfoList(line.parent, line.port, line.mac);
        m_snapConnectList.append(ConnectInfo(line.parent, line.port, line.mac));
        break;
    case kSectionComment:
        // Appending without a search relies on the parser having removed duplicate MACs and on the
        // list having been emptied at the start of the read.
        m_commentList.append(ModelCommentInfo(line.mac, line.text));
        break;
    case kSectionModelType:
        if (m_services.setModelDataModelName)
            m_services.setModelDataModelName(line.mac, line.text);
        if (ModelType(line.mac) == ModelTypeDante && m_services.setDanteDeviceName)
            m_services.setDanteDeviceName(line.mac, line.text);
        break;
    case kSectionSystemName:
        if (m_services.setModelDataSystemName)
            m_services.setModelDataSystemName(line.mac, line.text);
        break;
    }
}

// ---------------------------------------------------------------- comments and lists

int CSnapshot::ChangeModelComment(const QByteArray &mac, const QString &comment)
{
    if (!IsMacValid(mac))
        return 2;
    // The length is reported only at the very end, so a failed save takes precedence over -1 in
    // the return value.
    const bool tooLong = comment.size() > ModelCommentInfo::kMaxCommentLength;

    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(m_commentMutex);
        int pos = 0;
        if (SearchModelCommentInfo(mac, m_commentList, pos)) {
            if (m_commentList.at(pos).GetComment() != comment) {
                m_commentList[pos].SetComment(comment);
                changed = true;
            }
        } else {
            m_commentList.append(ModelCommentInfo(mac, comment));
            changed = true;
        }
    }

    if (changed) {
        // The save runs after the lock is released because writing the comment section locks the
        // same non-recursive mutex. Mode 2 rewrites the stored connections, so editing a comment
        // does not bring the live network state into the snapshot.
        const int r = SaveSnapshotFile(2);
        if (r != kOk) {
            // The comment is kept in memory and goes out with the next save;
            // the user must learn that the file does not hold it yet.
            const int mask = RegistEvent(EventSnapSaveFailed);
            if (m_services.sendNotifyRequest)
                m_services.sendNotifyRequest(mask, QStringLiteral("Change Model Comment."));
            return r;
        }
    }
    return tooLong ? -1 : 0;
}

int CSnapshot::GetModelCommentInfo(const QByteArray &mac, ModelCommentInfo &out)
{
    std::lock_guard<std::mutex> lock(m_commentMutex);
    int pos = 0;
    if (SearchModelCommentInfo(mac, m_commentList, pos))
        out = m_commentList.at(pos);
    // The result is 0 whether or not a record was found, so a caller that must tell the difference
    // has to prepare `out` beforehand.
    return 0;
}

QList<ConnectInfo> CSnapshot::GetSnapConnectInfoList()
{
    std::lock_guard<std::mutex> lock(m_connectMutex);
    // The caller gets its own list, taken under the lock, and can go through it without holding
    // the mutex.
    return m_snapConnectList;
}

int CSnapshot::UpdateModelCommentInfoList(const QList<CompareMatchInfo> &matches)
{
    std::lock_guard<std::mutex> lock(m_commentMutex);
    for (const CompareMatchInfo &m : matches) {
        int pos = 0;
        // The search sees the records appended in this loop, so a device that occurs twice in the
        // matches gets one record. Nothing is saved here; the new records reach the file with the
        // next save.
        if (!SearchModelCommentInfo(m.GetMacAddr(), m_commentList, pos))
            m_commentList.append(ModelCommentInfo(m.GetMacAddr(), QString()));
    }
    return 0;
}

int CSnapshot::GetConnectPortInSnapshot(const QList<CompareMatchInfo> &matches, const QByteArray &parentMac,
                                        const QByteArray &mac, QByteArray &outMac, int &outPort)
{
    const QList<ConnectInfo> snapshot = GetSnapConnectInfoList();
    for (const CompareMatchInfo &m : matches) {
        // Only a device the comparison reported on a different port qualifies. If it was saved on
        // port 2 of its parent and now hangs on port 5, the output port is 2.
        if (m.GetStatus() != COMPARE_PORT_UNMATCH || m.GetParentMacAddr() != parentMac || m.GetMacAddr() != mac)
            continue;
        int pos = 0;
        if (SearchSnapConnectInfo(parentMac, mac, snapshot, pos)) {
            outMac = snapshot.at(pos).GetMacAddr();
            outPort = snapshot.at(pos).GetPort();
            break;
        }
    }
    return 0;
}

// ---------------------------------------------------------------- events

int CSnapshot::RegistEvent(int code)
{
    return RaiseProgramEvent(code);
}

int CSnapshot::RegistReadResultEvent(int result)
{
    // A missing file falls to the default and raises nothing, so starting without a snapshot
    // causes no caution; a file that exists but cannot be read raises EventSnapNoFile.
    switch (result) {
    case kFileOpenFailed:
        return RegistEvent(EventSnapNoFile);
    case kFileHeaderInvalid:
        return RegistEvent(EventSnapFileInvalid);
    case VRD_ERR_SNAPFILE_WARDATA:
        return RegistEvent(EventSnapFileBadValues);
    case kDuplicateComment:
        return RegistEvent(EventSnapFileDuplicateMac);
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- searches

bool CSnapshot::SearchModelCommentInfo(const QByteArray &mac, const QList<ModelCommentInfo> &list, int &pos)
{
    return FindFirst(list, pos, [&](const ModelCommentInfo &c) { return c.GetMacAddr() == mac; });
}

bool CSnapshot::SearchModelCommentInfo(const QByteArray &mac, const CommentList &list, int &pos)
{
    const int i = list.IndexOf(mac);
    if (i < 0)
        return false;
    // The position is written only on a hit, so -1 from the index never reaches the caller.
    pos = i;
    return true;
}

bool CSnapshot::SearchSnapConnectInfo(const QByteArray &parentMac, const QByteArray &mac,
                                      const QList<ConnectInfo> &list, int &pos)
{
    // The port is deliberately not compared: a device that moved to another port of the same
    // parent is still found, along with its saved port.
    return FindFirst(list, pos, [&](const ConnectInfo &c) {
        return c.GetParentMacAddr() == parentMac && c.GetMacAddr() == mac;
    });
}

bool CSnapshot::SearchSnapConnectInfoByParent(const QByteArray &parentMac, const QList<ConnectInfo> &list, int &pos)
{
    // A parent usually has several links; the one returned is the first in list order.
    return FindFirst(list, pos, [&](const ConnectInfo &c) { return c.GetParentMacAddr() == parentMac; });
}

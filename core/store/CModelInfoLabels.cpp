// CModelInfo: the label list, its defaults and the label-setting file.

#include "CModelInfo.h"

#include "CsvField.h"
#include "DebugLog.h"
#include "FolderPath.h"
#include "INetworkManagerLink.h"
#include "MacAddress.h"
#include "ProgramEvent.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>

#include <algorithm>

namespace {

// Keeps one label record per MAC in memory and mirrors the list to a text file. User changes find
// the record, set the field and rewrite the whole file under m_labelMutex, while defaults and
// placements alter the list only and reach the disk with the next rewrite. Reading remembers in
// m_labelFileUnclean whether the file could not be taken in completely, and the next save then
// keeps that file aside before writing a new one. The same parser also serves a check that leaves
// the list alone.
const QString kCrLf = QStringLiteral("\r\n");

QByteArray NullMac()
{
    return QByteArray(6, '\0');
}

// Text after the first "=", trimmed, when the line holds `key` and "=".
bool HeaderValueIs(const QString &line, const char *key, const char *value)
{
    if (!line.contains(QLatin1String(key)))
        return false;
    const int eq = line.indexOf(QLatin1Char('='));
    // "TYPE = TOPOLA_LABEL" is cut after the "=" and trimmed to "TOPOLA_LABEL"; the comparison is
    // case-sensitive.
    return eq >= 0 && line.mid(eq + 1).trimmed() == QLatin1String(value);
}

} // namespace

// ---- Changes ----

bool CModelInfo::ChangeLabelText(const QByteArray &mac, const QString &text, QString (ModelLabelInfo::*get)() const,
                                 int (ModelLabelInfo::*set)(const QString &), int *saveResult)
{
    // The lock is held until the file is written, so the saved text matches the list as changed.
    // That is why the Locked variant is called below: SaveLabelSettingFile would take the same
    // mutex a second time.
    std::lock_guard<std::mutex> lock(m_labelMutex);
    int pos = 0;
    if (!SearchModelLabelInfo(mac, m_labelList, pos))
        return false;
    ModelLabelInfo &record = m_labelList[pos];
    // An equal text costs no file write. On this exit, as for an unknown MAC, saveResult is not
    // touched, so the caller must give it a starting value.
    if ((record.*get)() == text)
        return false;
    // A refused text (too long) leaves the field, but the file is rewritten all the same.
    const bool changed = (record.*set)(text) == 0;
    NoteSaveResult(SaveLabelSettingFileLocked(), saveResult);
    return changed;
}

// Only the getter and setter differ between label, icon and maker; ChangeLabelText does the work.
// None of the three creates a record for an unknown MAC.
bool CModelInfo::ChangeModelLabel(const QByteArray &mac, const QString &text, int *saveResult)
{
    return ChangeLabelText(mac, text, &ModelLabelInfo::GetLabel, &ModelLabelInfo::SetLabel, saveResult);
}

bool CModelInfo::ChangeModelIcon(const QByteArray &mac, const QString &text, int *saveResult)
{
    return ChangeLabelText(mac, text, &ModelLabelInfo::GetIcon, &ModelLabelInfo::SetIcon, saveResult);
}

bool CModelInfo::ChangeModelMaker(const QByteArray &mac, const QString &text, int *saveResult)
{
    return ChangeLabelText(mac, text, &ModelLabelInfo::GetMaker, &ModelLabelInfo::SetMaker, saveResult);
}

bool CModelInfo::ChangeModelName(const QByteArray &mac, const QString &text, int *saveResult)
{
    std::lock_guard<std::mutex> lock(m_labelMutex);
    int pos = 0;
    bool changed = false;
    if (!SearchModelLabelInfo(mac, m_labelList, pos)) {
        // Unlike label, icon and maker, a name given to an unknown MAC creates its record, with
        // snapshots enabled.
        m_labelList.append(ModelLabelInfo(mac, QString(), QString(), QString(), text, true));
        changed = true;
    } else {
        ModelLabelInfo &r = m_labelList[pos];
        if (r.GetModelName() == text)
            return false;
        changed = r.SetModelName(text) == 0;
    }
    NoteSaveResult(SaveLabelSettingFileLocked(), saveResult);
    return changed;
}

// Flips the flag and returns the new state, not whether something changed. For an unknown MAC it
// returns true without adding a record or setting saveResult, which agrees with what
// GetSnapShotEnable answers.
bool CModelInfo::ChangeModelSnaplShotEnable(const QByteArray &mac, int *saveResult)
{
    std::lock_guard<std::mutex> lock(m_labelMutex);
    int pos = 0;
    if (!SearchModelLabelInfo(mac, m_labelList, pos))
        return true;
    ModelLabelInfo &r = m_labelList[pos];
    const bool enabled = !r.GetSnapshotEnabled();
    r.SetSnapshotEnabled(enabled);
    NoteSaveResult(SaveLabelSettingFileLocked(), saveResult);
    return enabled;
}

void CModelInfo::NoteSaveResult(int result, int *saveResult)
{
    // The change stays in the list either way; the next rewrite that gets
    // through carries it. Whoever made it decides how the user hears of it.
    if (result != 0)
        TESS_DEBUG("[ERR] Label change kept in memory only. (code:0x%08X)", result);
    if (saveResult)
        *saveResult = result;
}

// ---- Queries ----

QString CModelInfo::GetModelLabel(const QByteArray &mac)
{
    std::lock_guard<std::mutex> lock(m_labelMutex);
    int pos = 0;
    return SearchModelLabelInfo(mac, m_labelList, pos) ? m_labelList.at(pos).GetLabel() : QString();
}

// Returns 0 whether or not the MAC is known. An unknown one leaves info as the caller passed it,
// so the result cannot be used to tell the two apart.
int CModelInfo::GetModelLabelInfo(const QByteArray &mac, ModelLabelInfo &info)
{
    std::lock_guard<std::mutex> lock(m_labelMutex);
    int pos = 0;
    if (SearchModelLabelInfo(mac, m_labelList, pos))
        info = m_labelList.at(pos);
    return 0;
}

// Returned by value while the lock is held, so callers can walk their list without the mutex and
// do not see later changes.
QList<ModelLabelInfo> CModelInfo::GetModelLabelInfoList()
{
    std::lock_guard<std::mutex> lock(m_labelMutex);
    return m_labelList;
}

bool CModelInfo::GetSnapShotEnable(const QByteArray &mac)
{
    if (mac == NullMac())
        return true;
    std::lock_guard<std::mutex> lock(m_labelMutex);
    int pos = 0;
    // A MAC without a record counts as enabled, the same value new records start with.
    return SearchModelLabelInfo(mac, m_labelList, pos) ? m_labelList.at(pos).GetSnapshotEnabled() : true;
}

// ---- Defaults from the monitoring core (the file is not rewritten) ----

int CModelInfo::SetLabelSettingDefaultModelName(const QByteArray &mac, const QString &name)
{
    std::lock_guard<std::mutex> lock(m_labelMutex);
    int pos = 0;
    // A name that is already there wins; the default only fills an empty one or comes in with a
    // new record.
    if (!SearchModelLabelInfo(mac, m_labelList, pos))
        m_labelList.append(ModelLabelInfo(mac, QString(), QString(), QString(), name, true));
    else if (m_labelList.at(pos).GetModelName().isEmpty())
        m_labelList[pos].SetModelName(name);
    return 0;
}

int CModelInfo::InitLabelSettingData()
{
    std::lock_guard<std::mutex> labelLock(m_labelMutex);
    // Both locks are needed, as names are taken from the device list into the label list. The
    // order is label first, then device; code that holds both must keep it, or two threads can
    // block each other.
    std::lock_guard<std::mutex> deviceLock(m_deviceMutex);
    for (int i = 0; i < m_labelList.size(); ++i) {
        ModelLabelInfo &label = m_labelList[i];
        if (!label.GetModelName().isEmpty())
            continue;
        int pos = 0;
        // A label whose device is not listed keeps its empty name.
        if (SearchModelDataInfo(label.GetMacAddress(), m_deviceList, pos))
            label.SetModelName(ConvertDispModelName(m_deviceList.at(pos)));
    }
    return 0;
}

int CModelInfo::UpdateModelLabelPlacements(const QList<LabelPlacement> &placements)
{
    // Everything that asks the window or the device list is gathered first,
    // so that the label list's lock is held alone and calls nothing outside.
    const QByteArray adapterMac = GetNetworkIFMacAddress();
    struct Facts
    {
        QString vendor;
        bool onApWirelessSide;
        bool ownMake;
    };
    // Runs parallel to placements: entry i holds the facts for placement i, so both loops must
    // walk the same list in the same order and skip nothing.
    QList<Facts> facts;
    facts.reserve(placements.size());
    for (const LabelPlacement &p : placements) {
        const EModelType type = GetModelType(p.mac);
        facts.append({GetOuiVendorName(p.mac), GetModelType(p.parentMac) == ModelTypeWlap && p.port == -1,
                      type == ModelTypeSwitch || type == ModelTypeWlap || type == ModelTypeOtherMaker});
    }

    std::lock_guard<std::mutex> lock(m_labelMutex);
    for (int i = 0; i < placements.size(); ++i) {
        const LabelPlacement &p = placements.at(i);
        const Facts &f = facts.at(i);
        int pos = 0;
        const bool known = SearchModelLabelInfo(p.mac, m_labelList, pos);
        // Works on a copy, or on a new record with the vendor as maker, and puts it into the list
        // once all the rules below have been applied.
        ModelLabelInfo record = known ? m_labelList.at(pos)
                                      : ModelLabelInfo(p.mac, QString(), QString(), f.vendor, QString(), true);
        if (record.GetMaker().isEmpty())
            record.SetMaker(f.vendor);
        // The order of the three snapshot rules matters, since the last match wins. A
        // ModelTypeSwitch under a ModelTypeWlap parent with port -1 is switched off here and on
        // again by ownMake. A record that matches none of them keeps its setting.
        if (f.onApWirelessSide)
            record.SetSnapshotEnabled(false);
        // Without the empty test, a placement with an empty MAC would match an adapter address
        // that is not known.
        if (!adapterMac.isEmpty() && p.mac == adapterMac)
            record.SetSnapshotEnabled(false);
        if (f.ownMake)
            record.SetSnapshotEnabled(true);
        if (known)
            m_labelList[pos] = record;
        else
            m_labelList.append(record);
    }
    return 0;
}

// ---- The file ----

QString CModelInfo::GetLabelSettingFilePath()
{
    return GetFolderPath(FolderUserData) + QDir::separator() + QStringLiteral("label_setting.tsl");
}

int CModelInfo::ReadLabelSettingFile()
{
    const QString path = GetLabelSettingFilePath();
    std::lock_guard<std::mutex> lock(m_labelMutex);
    // Cleared before the read, so a missing or unreadable file leaves an empty list. A file with
    // some bad lines still yields its good ones, along with an error code.
    m_labelList.clear();

    // A FIFO, a device or a file far beyond any label file is not read: it
    // would stall the start or fill the memory.
    QByteArray bytes;
    const RegularFileError read = ReadRegularFile(path, kMaxLabelFileBytes, bytes);
    if (read != RegularFileError::None) {
        // A file that is there but cannot be read is still the user's. No
        // file at all is what every first start finds: not an error.
        m_labelFileUnclean = read != RegularFileError::Missing;
        if (m_labelFileUnclean)
            TESS_DEBUG("[ERR] Label setting file cannot be read: %s (%s)", qUtf8Printable(path),
                       RegularFileErrorName(read));
        else
            TESS_DEBUG("No label setting file yet: %s", qUtf8Printable(path));
        return kLabelFileOpenError;
    }

    bool utf8 = true;
    const int result = ParseLabelSettingFile(bytes, m_labelList, utf8);
    // Bytes that are not UTF-8 would not survive a rewrite either.
    m_labelFileUnclean = result != 0 || !utf8;
    if (result != 0)
        TESS_DEBUG("[ERR] Label setting file: %d records read. (code:0x%08X)", m_labelList.size(), result);
    return result;
}

int CModelInfo::ParseLabelSettingFile(const QByteArray &bytes, LabelList &list, bool &utf8)
{
    QTextCodec::ConverterState state;
    QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    // invalidChars counts malformed sequences, remainingChars the bytes of a character cut off at
    // the end. The flag is set before the header check, so callers can use it whatever the result.
    utf8 = state.invalidChars == 0 && state.remainingChars == 0;
    // Saved files start with a byte order mark. Left in the text, it would make the first line
    // differ from "[FORMAT]" and fail the header check.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // A text that ended with a line break has no further line.
    if (!lines.isEmpty() && lines.last().isEmpty() && text.endsWith(QLatin1Char('\n')))
        lines.removeLast();

    if (!CheckFileHeader(lines))
        return kLabelFileHeaderError;
    return SetLabelSettingFileData(lines, 3, list);
}

// Parses into a list of its own, so neither m_labelList nor its lock is involved and the labels in
// use stay as they are.
DataFileCheck CModelInfo::CheckLabelSettingFile(const QByteArray &bytes)
{
    DataFileCheck check;
    LabelList list;
    bool utf8 = true;
    const int result = ParseLabelSettingFile(bytes, list, utf8);
    // One problem is reported, the most basic first: a wrong header hides bad encoding, which
    // hides a cut end, which hides bad records. The parser passes on only its first code, so a bad
    // line followed by a duplicate MAC gives BadValue, not DuplicateKey.
    if (result == kLabelFileHeaderError)
        check.problem = DataFileCheck::WrongKind;
    else if (!utf8)
        check.problem = DataFileCheck::NotUtf8;
    else if (!EndsWithWholeLine(bytes))
        check.problem = DataFileCheck::CutShort;
    else if (result == kLabelFileDuplicateMac)
        check.problem = DataFileCheck::DuplicateKey;
    else if (result != 0)
        check.problem = DataFileCheck::BadValue;
    return check;
}

// The three lines must come first and in this order, with no blank line between them. The size
// test has to lead, as it guards the at() calls.
bool CModelInfo::CheckFileHeader(const QStringList &lines)
{
    return lines.size() >= 3 && lines.at(0) == QLatin1String("[FORMAT]") && CheckTypeLine(lines.at(1))
        && CheckVersionLine(lines.at(2));
}

bool CModelInfo::CheckTypeLine(const QString &line)
{
    return HeaderValueIs(line, "TYPE", "TOPOLA_LABEL");
}

bool CModelInfo::CheckVersionLine(const QString &line)
{
    return HeaderValueIs(line, "VERSION", "1.0");
}

// Returns 0 for the format heading, 1 for the user section, 2 for another bracketed line and 3 for
// a line that is no heading. The match is exact: "[USER_SETTING] " with a trailing space gives 3
// and is then treated as data.
int CModelInfo::CheckSectionName(const QString &line)
{
    if (line == QLatin1String("[FORMAT]"))
        return 0;
    if (line == QLatin1String("[USER_SETTING]"))
        return 1;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
        return 2;
    return 3;
}

int CModelInfo::SetLabelSettingFileData(const QStringList &lines, int first, LabelList &list)
{
    int result = 0;
    // Keeps the first error only. Parsing goes on after it, so one bad line does not cost the user
    // the rest of the file.
    auto note = [&result](int code) {
        if (result == 0)
            result = code;
    };
    // Stays -1 until a heading is met, so data ahead of the first heading is noted as an error and
    // skipped.
    int section = -1;
    for (int i = first; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.isEmpty())
            continue;
        const int kind = CheckSectionName(line);
        if (kind != 3) {
            // A foreign heading, or a second "[FORMAT]", is an error but still switches the
            // section. Its lines are passed over until the next "[USER_SETTING]".
            section = kind;
            if (kind != 1)
                note(VRD_ERR_LBLFILE_WARDATA);
            continue;
        }
        if (section != 1) {
            note(VRD_ERR_LBLFILE_WARDATA);
            continue;
        }
        // A new record for each line, so fields the line leaves empty keep the type's initial
        // values and nothing carries over from the line before.
        ModelLabelInfo record;
        if (!SetLabelSettingLineData(line, record)) {
            note(VRD_ERR_LBLFILE_WARDATA);
            continue;
        }
        int pos = 0;
        // The first line for a MAC wins; later ones are noted and dropped.
        if (SearchModelLabelInfo(record.GetMacAddress(), list, pos)) {
            note(kLabelFileDuplicateMac);
            continue;
        }
        list.append(record);
    }
    return result;
}

bool CModelInfo::SetLabelSettingLineData(const QString &line, ModelLabelInfo &info)
{
    // The first "=" ends the key. A MAC contains none, so further ones in a label or name stay
    // part of the fields.
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    const QString key = line.left(eq).trimmed();
    if (!IsMacText(key, false))
        return false;
    // Set before the fields are checked, so info may be half filled when false is returned; the
    // caller must then discard it.
    info.SetMacAddress(MacTextToBytes(key));

    bool ok = true;
    QString rest = line.mid(eq + 1);
    // The fields come in the order the writer uses: label, icon, maker, model name, snapshot flag.
    // An empty field is skipped without an error, and a bad one fails the line though the
    // remaining fields are still read.
    for (int i = 0; i < 5; ++i) {
        const QString field = TakeField(rest);
        if (field.isEmpty())
            continue;
        // The flag is the one field written without quotes, so it bypasses ReadQuotedField. "ON"
        // and "Off" are accepted; another word fails the line.
        if (i == 4) {
            const QString flag = UnescapeField(ReplaceControlChars(field));
            if (flag.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
                info.SetSnapshotEnabled(false);
            else if (flag.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0)
                info.SetSnapshotEnabled(true);
            else
                ok = false;
            continue;
        }
        QString value;
        if (!ReadQuotedField(field, value)) {
            ok = false;
            continue;
        }
        switch (i) {
        case 0:
            // The setter stands before "&& ok" so that it runs even after an earlier field has
            // failed.
            ok = info.SetLabel(value) == 0 && ok;
            break;
        // An unsuitable name is replaced by the default icon and does not fail the line, so the
        // record's other fields are kept.
        case 1:
            // An imported icon name ends up in a path under the icon folder.
            info.SetIcon(value.isEmpty() || IsPlainIconName(value) ? value : QString::fromLatin1(kDefaultIcon));
            break;
        case 2:
            // The length is tested here and fails the whole line when exceeded. A quoted but empty
            // maker leaves the record's initial value in place.
            if (value.size() > ModelLabelInfo::kMaxTextLength)
                ok = false;
            else if (!value.isEmpty())
                info.SetMaker(value);
            break;
        case 3:
            ok = info.SetModelName(value) == 0 && ok;
            break;
        }
    }
    return ok;
}

bool CModelInfo::IsPlainIconName(const QString &name)
{
    // The size test rejects a bare ".png", which is 4 characters long; "a.png" with 5 passes.
    if (name.size() <= 4 || !name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return false;
    // Separators and the colon of a drive would let the name lead out of the icon folder, as would
    // the ".." tested below: "sub/a.png" and "a..png" are both refused.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
        return false;
    return !name.contains(QLatin1String(".."));
}

bool CModelInfo::LessByMac(const ModelLabelInfo &a, const ModelLabelInfo &b)
{
    return MacLess(a.GetMacAddress(), b.GetMacAddress());
}

QString CModelInfo::SaveLabelSettingFileFormatSection()
{
    // These lines must stay in step with CheckFileHeader, which demands this wording and order.
    // The reader skips the blank line that follows.
    return QStringLiteral("[FORMAT]") + kCrLf + QStringLiteral("TYPE = TOPOLA_LABEL") + kCrLf
        + QStringLiteral("VERSION = 1.0") + kCrLf + kCrLf;
}

// Sorts the list it is given, so the caller passes a copy. The stable sort by MAC gives the same
// records the same line order in each save.
QString CModelInfo::SaveLabelSettingFileUserSection(QList<ModelLabelInfo> &list)
{
    std::stable_sort(list.begin(), list.end(), LessByMac);
    QString out = QStringLiteral("[USER_SETTING]") + kCrLf;
    const QString sep = QStringLiteral(", ");
    for (const ModelLabelInfo &r : list) {
        // SetLabelSettingLineData reads the fields by position, so a change of order here needs
        // the same change there.
        out += MacBytesToHex(r.GetMacAddress()) + QStringLiteral(" = ") + QuoteField(r.GetLabel()) + sep
            + QuoteField(r.GetIcon()) + sep + QuoteField(r.GetMaker()) + sep + QuoteField(r.GetModelName()) + sep
            + (r.GetSnapshotEnabled() ? QStringLiteral("on") : QStringLiteral("off")) + kCrLf;
    }
    return out + kCrLf;
}

// For callers that do not hold m_labelMutex; those that do must use the Locked variant.
int CModelInfo::SaveLabelSettingFile()
{
    std::lock_guard<std::mutex> lock(m_labelMutex);
    return SaveLabelSettingFileLocked();
}

// The caller must hold m_labelMutex. Each failure returns before the old file is replaced, and the
// list keeps its changes for a later try.
int CModelInfo::SaveLabelSettingFileLocked()
{
    const QString path = GetLabelSettingFilePath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        TESS_DEBUG("[ERR] Label setting folder cannot be made: %s", qUtf8Printable(folder));
        return kLabelFileWriteError;
    }
    if (m_labelFileUnclean) {
        // If the unclean file cannot be kept aside, nothing is written and the flag stays set, so
        // the next save tries again. If the file has gone meanwhile, there is nothing to keep.
        if (QFileInfo::exists(path) && !MoveLabelSettingFileAside(path))
            return kLabelFileWriteError;
        m_labelFileUnclean = false;
    }

    QString text = SaveLabelSettingFileFormatSection();
    // Reorders m_labelList itself, so a position or reference taken before a save may mean another
    // record afterwards. The change methods therefore finish with their record before they save.
    m_labelList.StableSort(LessByMac);
    QList<ModelLabelInfo> sorted = m_labelList.List();
    text += SaveLabelSettingFileUserSection(sorted);
    // The three leading bytes are the UTF-8 byte order mark, which the parser removes again.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();

    // The old file is replaced only by a complete new one. Unbuffered, and
    // flushed before the commit: QSaveFile::commit does not notice a write
    // that fails while it flushes its own buffer (a full disk), and would
    // put a short file in place of the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        TESS_DEBUG("[ERR] Label setting file cannot be written: %s (%s)", qUtf8Printable(path),
                   qUtf8Printable(file.errorString()));
        return kLabelFileWriteError;
    }
    // A short write, a failed flush or a recorded error each count as failure. cancelWriting then
    // drops the temporary file and the old one stays.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        TESS_DEBUG("[ERR] Label setting file write failed: %s", qUtf8Printable(file.errorString()));
        file.cancelWriting();
        return kLabelFileWriteError;
    }
    if (!file.commit()) {
        TESS_DEBUG("[ERR] Label setting file commit failed: %s", qUtf8Printable(file.errorString()));
        return kLabelFileWriteError;
    }
    return 0;
}

bool CModelInfo::MoveLabelSettingFileAside(const QString &path)
{
    const QString aside = FreeAsideName(path);
    // A copy is tried when the rename fails. It leaves the original in place, which does no harm
    // as the commit replaces it.
    if (QFile::rename(path, aside) || QFile::copy(path, aside)) {
        TESS_DEBUG("Label setting file kept as %s before rewriting", qUtf8Printable(aside));
        return true;
    }
    TESS_DEBUG("[ERR] Label setting file cannot be kept aside, not rewritten: %s", qUtf8Printable(path));
    return false;
}

// Clears the cautions of an earlier import first, so those left afterwards belong to this read.
// The bits from clearing, reporting and updating are collected in mask and sent as one
// notification. The label lock is free again by then, and a failed read shows up as an event, not
// in the return value.
int CModelInfo::ImportLabelSettingFile()
{
    int mask = DeleteLabelSettingFileCaution();
    const int result = ReadLabelSettingFile();
    if (result != 0)
        mask |= ReportLabelSettingFileResult(result);
    if (INetworkManagerLink *link = GetNetworkManagerLink()) {
        mask |= link->UpdateNetworkInfo();
        link->SendNotifyRequest(mask, QStringLiteral("Read LabelSetting File."));
    }
    return 0;
}

int CModelInfo::ReportLabelSettingFileResult(int code)
{
    switch (code) {
    case kLabelFileHeaderError:
        return RaiseProgramEvent(EventLabelFileInvalid);
    case VRD_ERR_LBLFILE_WARDATA:
        return RaiseProgramEvent(EventLabelFileBadValues);
    case kLabelFileDuplicateMac:
        return RaiseProgramEvent(EventLabelFileDuplicateMac);
    // Other codes, such as kLabelFileOpenError, raise no event and add nothing to the caller's
    // mask.
    default:
        return 0;
    }
}

int CModelInfo::DeleteLabelSettingFileCaution()
{
    INetworkManagerLink *link = GetNetworkManagerLink();
    if (!link)
        return 0;
    int mask = 0;
    // These are the events ReportLabelSettingFileResult can raise. One added there belongs here
    // too, or it would outlast the next import.
    for (int code : {EventLabelFileInvalid, EventLabelFileBadValues, EventLabelFileDuplicateMac})
        mask |= link->DeleteEventInfo(NullMac(), code, 0);
    return mask;
}

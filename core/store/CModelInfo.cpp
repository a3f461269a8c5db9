/*
 * Loads the vendor table at start-up, answers queries about single devices from the stored
 * records, and derives from them a device's kind, model number and shown name. A query takes the
 * mutex of the list it reads, copies out what it needs and lets go. The static classification and
 * naming functions take no lock and work on a record handed to them, so they can run on a copy or
 * on a record read in place under the lock. The mutexes are not recursive: code that holds one
 * must use those static functions, because the member getters would lock again and hang. Many
 * getters return 0 even when the device is unknown and then leave the output argument as it was,
 * so callers pass in a default-constructed one.
 */
#include "CModelInfo.h"

#include "DebugLog.h"
#include "FolderPath.h"
#include "INetworkManagerLink.h"
#include "MacAddress.h"
#include "RegularFile.h"
#include "ShownText.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QTextStream>

namespace {

// Plain ASCII digits only; QChar's own digit test would also accept digits of other scripts.
bool IsHexDigit(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// Exactly two hex digits: QString::toInt would also take "+f" or " f".
bool ReadHexByte(const QString &text, int pos, char &byte)
{
    // The length is tested first, because at() must not be called past the end. On refusal the
    // output byte keeps its old value.
    if (pos + 2 > text.size() || !IsHexDigit(text.at(pos)) || !IsHexDigit(text.at(pos + 1)))
        return false;
    byte = char(text.midRef(pos, 2).toUInt(nullptr, 16));
    return true;
}

QString MacTail(const QByteArray &mac)
{
    return MacBytesToHex(mac).toUpper().right(6);
}

// A lone "@" counts as no serial number, just as an empty text does, so the display names fall
// through to the MAC.
bool HasSerialNo(const QString &serial)
{
    return !serial.isEmpty() && serial != QLatin1String("@");
}

} // namespace

CModelInfo::CModelInfo() = default;

CModelInfo::~CModelInfo() = default;

int CModelInfo::InitModelInfo()
{
    // Only a failure to open the vendor file can come back here as non-zero; a bad line inside it
    // is logged by ReadOuiFile and still gives 0. The label file is read whatever this result is.
    const int ouiResult = ReadOuiFile();
    const int labelResult = ReadLabelSettingFile();
    int mask = 0;
    if (labelResult != 0)
        mask = ReportLabelSettingFileResult(labelResult);
    // Sent even with an empty mask, so the request goes out after a clean read as well.
    if (INetworkManagerLink *link = GetNetworkManagerLink())
        link->SendNotifyRequest(mask, QStringLiteral("Read LabelSetting File."));
    return ouiResult;
}

// ---- OUI vendor file ----

int CModelInfo::ReadOuiFile()
{
    return ReadOuiFile(GetFolderPath(FolderProgram) + QDir::separator() + QStringLiteral("oui.txt"));
}

int CModelInfo::ReadOuiFile(const QString &path)
{
    // Not a FIFO or a device: the start would wait on it or fill the memory.
    QByteArray bytes;
    const RegularFileError read = ReadRegularFile(path, kMaxOuiFileBytes, bytes);
    if (read != RegularFileError::None) {
        TESS_DEBUG("[ERR] OUI file cannot be opened: %s (%s)", qUtf8Printable(path), RegularFileErrorName(read));
        std::lock_guard<std::mutex> lock(m_ouiMutex);
        // A failed read empties the table, so vendor names from an earlier read do not linger.
        m_ouiTable.Clear();
        return kOuiFileOpenError;
    }
    // The buffer reads the bytes in place, so the array has to outlive both the buffer and the
    // stream.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream stream(&buffer);
    stream.setCodec("UTF-8");
    // Filled without the lock and swapped in at the end, so lookups wait only for the assignment
    // and never see a half-read table.
    OuiTable table;
    const int result = SetOuiData(stream, table);
    if (result != 0)
        TESS_DEBUG("[ERR] OUI file reading stopped after %d entries. (code:0x%08X)", table.Count(), result);
    // Entries read before a bad line are kept and the result is still 0: with a bad line after 100
    // good ones, those 100 become the table.
    std::lock_guard<std::mutex> lock(m_ouiMutex);
    m_ouiTable = table;
    return 0;
}

int CModelInfo::SetOuiData(QTextStream &stream, OuiTable &table)
{
    // The first line is the listing's heading.
    if (stream.atEnd())
        return 0;
    stream.readLine();
    QString line;
    while (stream.readLineInto(&line)) {
        const int result = SetOuiLineData(line, table);
        if (result != 0)
            return result;
    }
    return 0;
}

// A line such as "001DC1 (base 16) Some Vendor" becomes the prefix bytes 00 1D C1 and the text
// "Some Vendor". A line without the marker is skipped with result 0, which lets the caller go on;
// a marker without six hex digits at the start of the text before it gives kOuiLineError, which
// ends the reading.
int CModelInfo::SetOuiLineData(const QString &line, OuiTable &table)
{
    static const QString kMarker = QStringLiteral("(base 16)");
    const int at = line.indexOf(kMarker);
    if (at < 0)
        return 0;
    const QString prefixText = line.left(at).trimmed();
    const QString vendor = line.mid(at + kMarker.size()).trimmed();
    QByteArray prefix(3, '\0');
    for (int i = 0; i < 3; ++i) {
        // The digit pairs start at positions 0, 2 and 4, so the prefix has to be written without
        // separators.
        char byte = 0;
        if (!ReadHexByte(prefixText, i * 2, byte))
            return kOuiLineError;
        prefix[i] = byte;
    }
    table.Append(OuiEntry(prefix, vendor));
    return 0;
}

QString CModelInfo::GetOuiVendorName(const QByteArray &mac)
{
    if (!IsMacValid(mac))
        return QString();
    // Asked before the table, so the maker's own devices have a vendor name even when the vendor
    // file could not be read.
    if (IsMakerOui(mac))
        return QString::fromLatin1(kMakerName);
    std::lock_guard<std::mutex> lock(m_ouiMutex);
    return m_ouiTable.FindVendorName(mac.left(3));
}

int CModelInfo::GetOuiEntryCount()
{
    std::lock_guard<std::mutex> lock(m_ouiMutex);
    return m_ouiTable.Count();
}

bool CModelInfo::IsMakerOui(const QByteArray &mac)
{
    static const QByteArray maker1 = QByteArray::fromHex(TESS_MAKER_OUI_1);
    static const QByteArray maker2 = QByteArray::fromHex(TESS_MAKER_OUI_2);
    return mac.size() >= 3 && (mac.startsWith(maker1) || mac.startsWith(maker2));
}

// ---- Device records ----

bool CModelInfo::SearchModelDataInfo(const QByteArray &mac, const QList<ModelDataInfo> &list, int &position)
{
    // When a MAC is listed twice the first entry wins. Without a match the position keeps the
    // caller's value, so only the return value tells whether it may be used.
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).GetMacAddress() == mac) {
            position = i;
            return true;
        }
    }
    return false;
}

bool CModelInfo::SearchModelLabelInfo(const QByteArray &mac, const QList<ModelLabelInfo> &list, int &position)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).GetMacAddress() == mac) {
            position = i;
            return true;
        }
    }
    return false;
}

bool CModelInfo::SearchModelDataInfo(const QByteArray &mac, const DeviceList &list, int &position)
{
    // IndexOf reports a missing MAC with a negative index, which must not reach the position.
    const int i = list.IndexOf(mac);
    if (i < 0)
        return false;
    position = i;
    return true;
}

bool CModelInfo::SearchModelLabelInfo(const QByteArray &mac, const LabelList &list, int &position)
{
    const int i = list.IndexOf(mac);
    if (i < 0)
        return false;
    position = i;
    return true;
}

// The return value does not tell whether a record was found; a caller learns that only from what
// it put into info beforehand.
int CModelInfo::GetModelDataInfo(const QByteArray &mac, ModelDataInfo &info)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    int pos = 0;
    if (SearchModelDataInfo(mac, m_deviceList, pos))
        info = m_deviceList.at(pos);
    return 0;
}

int CModelInfo::GetModelDataInfoList(QList<ModelDataInfo> &list)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    // Devices whose model name is not known yet are left out. The records are appended to whatever
    // the list already holds.
    for (const ModelDataInfo &info : m_deviceList) {
        if (!info.GetModelName().isEmpty())
            list.append(info);
    }
    return 0;
}

int CModelInfo::GetModelDataInfoPortCnt(const QByteArray &mac)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    int pos = 0;
    // An unknown device gives 0, the same as a record with no ports.
    return SearchModelDataInfo(mac, m_deviceList, pos) ? m_deviceList.at(pos).GetPortNum() : 0;
}

int CModelInfo::GetModelDetailInfo(const QByteArray &mac, ModelDetailInfo &info)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    int pos = 0;
    if (SearchModelDataInfo(mac, m_deviceList, pos))
        info = m_deviceList.at(pos).GetDetailInfo();
    return 0;
}

int CModelInfo::GetModelPortInfo(const QByteArray &mac, QList<ModelPortInfo> &list)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    int pos = 0;
    if (SearchModelDataInfo(mac, m_deviceList, pos)) {
        // Entries of the caller's own: a list shared with the record is
        // detached by the next port update without an order between the
        // threads that the thread checker can see.
        const QList<ModelPortInfo> ports = m_deviceList.at(pos).GetPortInfoList();
        // Cleared only once a record is found; for an unknown device the caller's list keeps its
        // contents.
        list.clear();
        for (const ModelPortInfo &port : ports)
            list.append(port);
    }
    return 0;
}

int CModelInfo::GetWlessApInfo(const QByteArray &mac, WlessApInfo &info)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    int pos = 0;
    if (SearchModelDataInfo(mac, m_deviceList, pos))
        info = m_deviceList.at(pos).GetWlessApInfo();
    return 0;
}

int CModelInfo::GetModelVlanInfo(const QByteArray &mac, int portNo, ModelVlanInfo &info)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    int pos = 0;
    if (!SearchModelDataInfo(mac, m_deviceList, pos))
        return 0;
    const ModelDataInfo &record = m_deviceList.at(pos);
    // A negative index means that the port has no VLAN entry; info then stays untouched, as it
    // does for an unknown device.
    const int vlan = record.FindVlanInfo(portNo);
    if (vlan >= 0)
        info = record.GetVlanInfoList().at(vlan);
    return 0;
}

int CModelInfo::GetDanteInfo(QByteArray mac, DanteInfo &info)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    int pos = 0;
    if (SearchModelDataInfo(mac, m_deviceList, pos))
        info = m_deviceList.at(pos).GetDanteInfo();
    return 0;
}

bool CModelInfo::GetModelFwUpdateExec(const unsigned char *mac)
{
    if (!mac)
        return false;
    QByteArray bytes;
    // Converted before the lock is taken, to keep the locked part short.
    MacRawToBytes(mac, bytes);
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    int pos = 0;
    return SearchModelDataInfo(bytes, m_deviceList, pos) && m_deviceList.at(pos).GetFwUpdateRunning();
}

// Shared body of the name setters: the getter and setter passed in select the field. An unknown
// MAC gets a new record stamped with the current time. A known one is written only when the text
// differs, and its update time is not set here. The search and the append happen under one lock,
// so two threads cannot both add a record for the same MAC.
int CModelInfo::SetModelDataText(const QByteArray &mac, const QString &text, QString (ModelDataInfo::*get)() const,
                                 int (ModelDataInfo::*set)(const QString &))
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    int pos = 0;
    if (!SearchModelDataInfo(mac, m_deviceList, pos)) {
        ModelDataInfo info;
        info.SetMacAddress(mac);
        info.SetUpdateTime(QDateTime::currentDateTime());
        (info.*set)(text);
        m_deviceList.append(info);
    } else if ((m_deviceList.at(pos).*get)() != text) {
        (m_deviceList[pos].*set)(text);
    }
    return 0;
}

int CModelInfo::SetModelDataModelName(const QByteArray &mac, const QString &name)
{
    return SetModelDataText(mac, name, &ModelDataInfo::GetModelName, &ModelDataInfo::SetModelName);
}

int CModelInfo::SetModelDataSystemName(const QByteArray &mac, const QString &name)
{
    return SetModelDataText(mac, name, &ModelDataInfo::GetSystemName, &ModelDataInfo::SetSystemName);
}

// Removes every entry of the port from the record. With keepLooped set, an entry whose loop state
// is on survives, so the loop stays known; with it off, that entry goes too.
int CModelInfo::DelModelPortInfo(const QByteArray &mac, int portNo, bool keepLooped)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    int pos = 0;
    if (!SearchModelDataInfo(mac, m_deviceList, pos))
        return 0;
    ModelDataInfo &record = m_deviceList[pos];
    QList<ModelPortInfo> ports = record.GetPortInfoList();
    // Runs from the end because removeAt shifts the later entries down; counting up would skip the
    // one after each removal.
    for (int i = ports.size() - 1; i >= 0; --i) {
        if (ports.at(i).GetPortNo() == portNo && !(keepLooped && ports.at(i).GetLoop()))
            ports.removeAt(i);
    }
    record.SetPortInfoList(ports);
    // The wireless details are reset on every call for a known device, even when no port entry
    // matched.
    record.SetWlessApInfo(WlessApInfo());
    return 0;
}

// ---- Classification ----

int CModelInfo::IsDanteOui(const QByteArray &mac)
{
    // This and the IsModel functions answer 0 for yes and -1 for no, so their results must be
    // compared with 0 and not used as a truth value.
    static const QByteArray dante = QByteArray::fromHex("001dc1");
    return mac.startsWith(dante) ? 0 : -1;
}

int CModelInfo::IsModelDante(const QByteArray &mac, const ModelDataInfo &info)
{
    // The record's flag is enough by itself. Without it the Dante prefix counts only together with
    // a model name, so a device just discovered by its MAC is not yet taken for a Dante device.
    if (info.GetDanteDevice())
        return 0;
    return IsDanteOui(mac) == 0 && !info.GetModelName().isEmpty() ? 0 : -1;
}

int CModelInfo::IsModelSwitch(const QByteArray &, const ModelDataInfo &info)
{
    return IsModelOfKind(ModelNoOfModelName(info.GetModelName()), ModelTypeSwitch) ? 0 : -1;
}

int CModelInfo::IsModelWlap(const QByteArray &, const ModelDataInfo &info)
{
    return IsModelOfKind(ModelNoOfModelName(info.GetModelName()), ModelTypeWlap) ? 0 : -1;
}

int CModelInfo::IsModelNamed(const QByteArray &, const ModelDataInfo &info)
{
    return info.GetModelName().isEmpty() ? -1 : 0;
}

QString CModelInfo::ConvertDispModelName(const ModelDataInfo &info)
{
    // For a flagged Dante device the model name field carries the name of the single device, so
    // the product type is what describes its model.
    return info.GetDanteDevice() ? info.GetDanteInfo().GetProductType() : info.GetModelName();
}

EModelType CModelInfo::GetModelType(const QByteArray &mac)
{
    ModelDataInfo info;
    GetModelDataInfo(mac, info);
    return ModelTypeOf(mac, info);
}

// The order decides. Dante comes before the maker test because such a device may carry another
// maker's prefix. After that a foreign prefix ends in ModelTypeUnknown whatever the model name
// says, and a maker's device that is neither switch nor access point needs a model name to become
// ModelTypeOtherMaker.
EModelType CModelInfo::ModelTypeOf(const QByteArray &mac, const ModelDataInfo &info)
{
    if (!IsMacValid(mac))
        return ModelTypeUnknown;
    if (IsModelDante(mac, info) == 0)
        return ModelTypeDante;
    if (!IsMakerOui(mac))
        return ModelTypeUnknown;
    if (IsModelSwitch(mac, info) == 0)
        return ModelTypeSwitch;
    if (IsModelWlap(mac, info) == 0)
        return ModelTypeWlap;
    if (IsModelNamed(mac, info) == 0)
        return ModelTypeOtherMaker;
    return ModelTypeUnknown;
}

// Asked before every switch request (the capability check), so the record is
// read in place rather than copied out with its lists.
EModelNo CModelInfo::GetModelNo(const QByteArray &mac)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    int pos = 0;
    if (SearchModelDataInfo(mac, m_deviceList, pos))
        return ModelNoOf(mac, m_deviceList.at(pos));
    // An unknown device is classified like an empty record, so both cases follow the same path.
    static const ModelDataInfo none;
    return ModelNoOf(mac, none);
}

// Unlike ModelTypeOf this does not look at the maker's prefix: outside Dante the number follows
// from the model name alone.
EModelNo CModelInfo::ModelNoOf(const QByteArray &mac, const ModelDataInfo &info)
{
    if (IsModelDante(mac, info) == 0)
        return ModelNoDante;
    return EModelNo(ModelNoOfModelName(info.GetModelName()));
}

EModelNo CModelInfo::GetModelNo(const unsigned char *mac)
{
    if (!mac)
        return ModelNoNone;
    QByteArray bytes;
    MacRawToBytes(mac, bytes);
    return GetModelNo(bytes);
}

bool CModelInfo::IsWlapTerminal(const QByteArray &mac)
{
    {
        // The lock ends with this block. The link is another object and must not be called under
        // it, and GetModelType below takes the same mutex again.
        std::lock_guard<std::mutex> lock(m_deviceMutex);
        int pos = 0;
        if (!SearchModelDataInfo(mac, m_deviceList, pos))
            return false;
    }
    INetworkManagerLink *link = GetNetworkManagerLink();
    if (!link)
        return false;
    QByteArray parent;
    int port = 0;
    if (!link->FindCompareMatch(mac, parent, port))
        return false;
    // Port -1 stands for the wireless side: a device found under an access point at port -1
    // qualifies, while one at port 1 of the same access point does not.
    return port == -1 && GetModelType(parent) == ModelTypeWlap;
}

// ---- Display names ----

QString CModelInfo::GetDispName(const QByteArray &mac)
{
    // The name is the first of these that exists: the user's label, a Dante device's own name, the
    // serial number, the end of the MAC. Record, label and model number are fetched under separate
    // locks, so an update in between can mix old and new values.
    ModelDataInfo info;
    GetModelDataInfo(mac, info);
    const QString label = GetModelLabel(mac);
    const EModelNo no = GetModelNo(mac);
    if (!label.isEmpty())
        return label;
    if (no == ModelNoDante)
        return info.GetModelName();
    const QString serial = info.GetDetailInfo().GetSerialNo();
    return HasSerialNo(serial) ? serial : MacTail(mac);
}

QString CModelInfo::GetTreeDispName(const QByteArray &mac)
{
    ModelDataInfo info;
    GetModelDataInfo(mac, info);
    const QString label = GetModelLabel(mac);
    return TreeDispNameOf(mac, info, label);
}

// Builds "model (ident)". A switch with model M and serial S1 shows as M (S1), and once labelled
// Rack as M (Rack). For a Dante device the product type stands in front and its own name is the
// fallback for the label.
QString CModelInfo::TreeDispNameOf(const QByteArray &mac, const ModelDataInfo &info, const QString &label)
{
    const EModelNo no = ModelNoOf(mac, info);
    QString model;
    QString ident;
    if (no == ModelNoDante) {
        model = info.GetDanteInfo().GetProductType();
        ident = label.isEmpty() ? info.GetModelName() : label;
    } else {
        model = info.GetModelName();
        const QString serial = info.GetDetailInfo().GetSerialNo();
        ident = !label.isEmpty() ? label : HasSerialNo(serial) ? serial : MacTail(mac);
    }
    // Each part isolated: an override in the model must not run into the
    // ident, nor one in either into the parentheses or what follows.
    return IsolatedName(model) + QStringLiteral(" (") + IsolatedName(ident) + QLatin1Char(')');
}

QHash<QByteArray, CModelInfo::TreeFacts> CModelInfo::GetTreeFacts(const QList<QByteArray> &macs)
{
    QHash<QByteArray, TreeFacts> facts;
    facts.reserve(macs.size());
    // Both locks are held for the whole pass, so all facts of one redraw describe the same state
    // of the two lists.
    std::lock_guard<std::mutex> labelLock(m_labelMutex);
    std::lock_guard<std::mutex> deviceLock(m_deviceMutex);
    for (const QByteArray &mac : macs) {
        // A MAC that occurs several times in the request is worked out once.
        if (facts.contains(mac))
            continue;
        static const ModelDataInfo kNoRecord;
        static const ModelLabelInfo kNoLabel;   // a device without one takes the defaults
        const int record = m_deviceList.IndexOf(mac);
        // A reference instead of a copy; it stays valid because the device lock is held until the
        // function returns.
        const ModelDataInfo &info = record >= 0 ? m_deviceList.at(record) : kNoRecord;
        const int labelAt = m_labelList.IndexOf(mac);
        const ModelLabelInfo &label = labelAt >= 0 ? m_labelList.at(labelAt) : kNoLabel;
        TreeFacts f;
        // The static variants are required here, since GetModelType and GetModelNo would lock the
        // device mutex a second time.
        f.type = ModelTypeOf(mac, info);
        f.modelNo = ModelNoOf(mac, info);
        // Only the maker's devices and Dante devices become items.
        if (f.type != ModelTypeUnknown)
            f.treeName = TreeDispNameOf(mac, info, label.GetLabel());
        f.snapshotEnabled = label.GetSnapshotEnabled();
        facts.insert(mac, f);
    }
    return facts;
}

/*
 * Holds the program's settings in static variables, loads and saves them as a versioned binary
 * file, and tells the controls that depend on them about changes. An object made with an INI file
 * does the start-up: locale, options file, port limits, then the links to the control subjects.
 * Afterwards a Store function clears OptionsChangeMask, sets its value, saves through the
 * singleton and, if a bit was raised, notifies; OnOptionsChanged translates the bits for the wave
 * and record-table controls. Saving is refused until Load has opened the file.
 */
#include "settings/COptions.h"

#include <sys/stat.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <utility>
#include <variant>

#include "core/ArchiveText.h"
#include "core/CIniFile.h"
#include "core/CVekFileSpec.h"
#include "core/CVekTime.h"
#include "core/ProgramConstants.h"
#include "core/RegularFile.h"
#include "core/ShowMessageBox.h"
#include "core/VekCLocale.h"
#include "core/VekStream.h"
#include "core/VekStringTable.h"
#include "platform/FileSystemName.h"
#include "platform/RegistryStore.h"
#include "platform/SystemLocaleId.h"
#include "platform/XdgFolders.h"
#include "settings/CCaxCtrlOptions.h"
#include "settings/CLogCtrlOptions.h"
#include "settings/CWaveCtrlOptions.h"
#include "settings/SettingsDefaults.h"

// ---------------------------------------------------------------------------------------------
// Settings, each starting at its default. The numbers are constant-initialised, so they hold
// their defaults before any other file's static initialisation reads them.

int32_t COptions::Units = kSettingsDefaults.units;
int32_t COptions::DecimalComma = kSettingsDefaults.decimalComma;
int32_t COptions::ExportToIpqc = kSettingsDefaults.exportToIpqc;
int32_t COptions::SpareWord2 = kSettingsDefaults.spareWord2;
int32_t COptions::SpareWord1 = kSettingsDefaults.spareWord1;
int32_t COptions::SpareWord3 = kSettingsDefaults.spareWord3;
int32_t COptions::LpfCutoff = kSettingsDefaults.lpfCutoff;
// The strings and the list carry no such promise as the numbers: another file's static initialiser
// must not count on their defaults being there yet.
std::string COptions::DataSourceName(kSettingsDefaults.dataSourceName);
int32_t COptions::RecordsToSkip = kSettingsDefaults.recordsToSkip;
int32_t COptions::MinExportConfidence = kSettingsDefaults.minExportConfidence;
int32_t COptions::CalLayerReadOnly = kSettingsDefaults.calLayerReadOnly;
int32_t COptions::AutogaugeEnabled = kSettingsDefaults.autogaugeEnabled;
int32_t COptions::AutoMarkVerified = kSettingsDefaults.autoMarkVerified;
int32_t COptions::AutoBaseline = kSettingsDefaults.autoBaseline;
int32_t COptions::MinComPort = kSettingsDefaults.minComPort;
int32_t COptions::MaxComPort = kSettingsDefaults.maxComPort;
int32_t COptions::ImportSortColumn = kSettingsDefaults.importSortColumn;
int32_t COptions::ImportFileType = kSettingsDefaults.importFileType;
int32_t COptions::GaugeExportFilterIndex = kSettingsDefaults.gaugeExportFilterIndex;
int32_t COptions::AutogaugeAdvancedLayout = kSettingsDefaults.autogaugeAdvancedLayout;
int32_t COptions::AutogaugeThreshold = kSettingsDefaults.autogaugeThreshold;
std::string COptions::AutogaugeCalPath(kSettingsDefaults.autogaugeCalPath);
int32_t COptions::AutogaugeSourceTab = kSettingsDefaults.autogaugeSourceTab;
int32_t COptions::SortWaveRecordsBy = kSettingsDefaults.sortWaveRecordsBy;
int32_t COptions::ShowAutogaugeConfidence = kSettingsDefaults.showAutogaugeConfidence;
std::vector<std::string> COptions::AutogaugeIniFiles;
int32_t COptions::AutogaugeIniIndex = kSettingsDefaults.autogaugeIniIndex;
std::string COptions::JobsFolder(kSettingsDefaults.jobsFolder);

// Collects the bits of changed settings until StoreValue or the end of the constructor clears it.
// A setting stored with bit 0 leaves no trace here.
uint32_t COptions::OptionsChangeMask = 0;

// Set by GetInstance or by the first object built with an INI file, and cleared when that same
// object is destroyed.
COptions* COptions::s_pInstance = nullptr;
// True once Load has opened the options file. The file is not held open; the flag is the
// permission Save asks for, so a file that could not be opened is not replaced.
bool COptions::s_bFileOpen = false;

namespace {

constexpr int32_t kMessageCorrupt = 9289;
constexpr int32_t kMessageUnknownFormat = 9290;
constexpr int32_t kMessageCannotOpen = 9880;
constexpr int32_t kMessageCannotSave = 9881;

void ShowMessage(int32_t id) {
    ShowMessageBox(VekLoadString(id), kMbOk | kMbIconExclamation);
}

void ShowFileFailure(int32_t id, const std::string& reason) {
    ShowMessageBox(VekFormatString(id, reason), kMbOk | kMbIconExclamation);
}

// "TROVDataFolder" of the settings store; a value too short to name a folder counts as missing,
// so the data folders are never made at the top of the file system.
bool ReadDataFolderSetting(std::string& folder) {
    std::string value;
    // On false the caller's string is left untouched, and GetDataFolder falls back to a folder in
    // the home directory.
    if (!ReadRegistryString(kRegKeyDataFolder, kRegValueDataFolder, value) || value.size() < 2)
        return false;
    folder = value;
    return true;
}

// Guards the singleton pointer and the remembered folders, which any thread may ask for.
std::mutex s_instanceMutex;
std::mutex s_folderMutex;

// Sets a setting; raises the bit (0: none) only when the value changes.
template <class T>
void Assign(T& setting, const T& value, uint32_t bit) {
    // An equal value returns before the bit is raised, so storing the same value again causes no
    // notification.
    if (setting == value)
        return;
    setting = value;
    COptions::OptionsChangeMask |= bit;
}

// What every Store function does before it saves: the mask then names only this change.
template <class T>
void StoreValue(T& setting, const T& value, uint32_t bit) {
    COptions::OptionsChangeMask = 0;
    Assign(setting, value, bit);
}

std::string WithSlash(std::string folder) {
    // Both "data" and "data/" give "data/", so callers can append a name without looking at the
    // end first.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string DefaultJobsFolder() {
    return WithSlash(COptions::GetDataFolder()) + "Jobs";
}

// ----- The options data file's field list -----------------------------------------------------

enum class FieldKind { Int, Text, ReservedText, Reserved8, TextList };

// One entry of the options file: the file version that first had it, its kind, and the setting it
// belongs to. Int needs number and Text needs text, as both are dereferenced unchecked; the other
// kinds need neither.
struct Field {
    int32_t firstVersion;
    FieldKind kind;
    int32_t* number = nullptr;
    std::string* text = nullptr;
};

// Rows 2 to 31 of the version 14 layout, in file order (row 1 is the version word).
const std::vector<Field>& FileFields() {
    // Reading and writing both walk this table, so its order is the file format. Versions must not
    // decrease down the table, because loading stops at the first row newer than the file. Moving
    // or removing a row would shift everything behind it in existing files; a new setting goes at
    // the end with a higher version, together with a raised kFileVersion.
    static const std::vector<Field> fields = {
        {1, FieldKind::Int, &COptions::SpareWord1},
        {1, FieldKind::Int, &COptions::SpareWord2},
        {1, FieldKind::Int, &COptions::DecimalComma},
        {1, FieldKind::Int, &COptions::LpfCutoff},
        {1, FieldKind::Int, &COptions::Units},
        {2, FieldKind::Int, &COptions::SpareWord3},
        {3, FieldKind::Text, nullptr, &COptions::JobsFolder},
        {4, FieldKind::Int, &COptions::ExportToIpqc},
        {4, FieldKind::Text, nullptr, &COptions::DataSourceName},
        {5, FieldKind::Int, &COptions::RecordsToSkip},
        {5, FieldKind::Int, &COptions::MinExportConfidence},
        {6, FieldKind::Int, &COptions::CalLayerReadOnly},
        {6, FieldKind::Int, &COptions::AutogaugeEnabled},
        {6, FieldKind::Int, &COptions::AutoMarkVerified},
        {6, FieldKind::Int, &COptions::AutogaugeAdvancedLayout},
        {6, FieldKind::Int, &COptions::AutogaugeThreshold},
        {7, FieldKind::Text, nullptr, &COptions::AutogaugeCalPath},
        {7, FieldKind::Int, &COptions::AutogaugeSourceTab},
        {8, FieldKind::ReservedText},
        {8, FieldKind::Reserved8},
        {9, FieldKind::Int, &COptions::SortWaveRecordsBy},
        {10, FieldKind::Int, &COptions::AutoBaseline},
        {11, FieldKind::Int, &COptions::MinComPort},
        {11, FieldKind::Int, &COptions::MaxComPort},
        {12, FieldKind::Int, &COptions::ImportSortColumn},
        {12, FieldKind::Int, &COptions::ImportFileType},
        {12, FieldKind::Int, &COptions::GaugeExportFilterIndex},
        {13, FieldKind::Int, &COptions::ShowAutogaugeConfidence},
        {14, FieldKind::TextList},
        {14, FieldKind::Int, &COptions::AutogaugeIniIndex},
    };
    return fields;
}

bool StoreField(VekOStream& ar, const Field& field) {
    switch (field.kind) {
        case FieldKind::Int:
            return archive::WriteInt(ar, *field.number);
        case FieldKind::Text:
            return archive::WriteText(ar, *field.text);
        case FieldKind::ReservedText:
            // Reserved entries are still written, as an empty text here and eight zero bytes
            // below, so that the later fields keep their places.
            return archive::WriteText(ar, std::string());
        case FieldKind::Reserved8: {
            const uint8_t zeros[8] = {};
            return ar.Write(zeros, sizeof zeros) == static_cast<int32_t>(sizeof zeros);
        }
        case FieldKind::TextList: {
            const auto& list = COptions::AutogaugeIniFiles;
            // The count is stored as a signed 32-bit number, so a longer list is refused before
            // anything of it is written.
            if (list.size() > static_cast<size_t>(INT32_MAX) ||
                !archive::WriteInt(ar, static_cast<int32_t>(list.size())))
                return false;
            for (const auto& entry : list) {
                if (!archive::WriteText(ar, entry))
                    return false;
            }
            return true;
        }
    }
    // Reached only by a kind outside the enumeration; every listed kind returns from its case.
    return false;
}

// Reads one field into its setting; false when the file ends inside it or it is damaged.
bool LoadField(VekIStream& ar, const Field& field) {
    // Values go straight into the settings, not through Assign, so loading raises no change bits.
    // A failure leaves the earlier fields already replaced, which is why the caller then resets.
    switch (field.kind) {
        case FieldKind::Int:
            return archive::ReadInt(ar, *field.number);
        case FieldKind::Text:
            return archive::ReadText(ar, *field.text);
        case FieldKind::ReservedText: {
            std::string discarded;
            return archive::ReadText(ar, discarded);
        }
        case FieldKind::Reserved8: {
            uint8_t discarded[8];
            return vekio::ReadFull(ar, discarded, sizeof discarded) ==
                   static_cast<int32_t>(sizeof discarded);
        }
        case FieldKind::TextList: {
            int32_t count = 0;
            // A negative count can only come from a damaged file and is treated as such.
            if (!archive::ReadInt(ar, count) || count < 0)
                return false;
            // Each entry is appended as it is read; nothing is reserved from the count, so a
            // damaged count costs no more than the entries really present.
            for (int32_t i = 0; i < count; ++i) {
                std::string entry;
                if (!archive::ReadText(ar, entry))
                    return false;
                COptions::AutogaugeIniFiles.push_back(std::move(entry));
            }
            return true;
        }
    }
    return false;
}

// ----- The reset after a damaged file --------------------------------------------------------

using DefaultValue = int32_t SettingsDefaults::*;

// A number set to its default, raising its bit (0: none) only when the value changes.
struct NumberReset {
    // The default is named by a pointer to a member of SettingsDefaults, so a row holds no copy of
    // the value itself.
    int32_t* setting;
    DefaultValue value;
    uint32_t bit;
};
// A number handed to its setter, which does more than set it.
struct SetterReset {
    // Used where a plain assignment is not enough: SetCalLayerReadOnly also notifies its subject,
    // and SetAutogaugeIniIndex caps the index.
    void (*set)(int32_t);
    DefaultValue value;
};
// A setting that is not a plain number.
struct OwnReset {
    // A plain function pointer; the lambdas in the table convert to it because they capture
    // nothing.
    void (*run)();
};
using ResetRow = std::variant<NumberReset, SetterReset, OwnReset>;

// Every setting but the remembered calibration file and its tab (AutogaugeCalPath,
// AutogaugeSourceTab), which keep what they had. The order is fixed: the calibration-layer
// setter tells its subject in the middle of the reset.
const std::vector<ResetRow>& ResetRows() {
    using D = SettingsDefaults;
    using O = COptions;
    // The INI index must come after the row that refills the INI list: its setter caps the index
    // at the list's end, and against a list just emptied it would give -1. Rows with bit 0 change
    // their setting without a trace in the mask.
    static const std::vector<ResetRow> rows = {
        NumberReset{&O::SpareWord1, &D::spareWord1, O::kSpareWord1Bit},
        NumberReset{&O::SpareWord2, &D::spareWord2, O::kSpareWord2Bit},
        NumberReset{&O::SpareWord3, &D::spareWord3, O::kSpareWord3Bit},
        NumberReset{&O::DecimalComma, &D::decimalComma, O::kDecimalCommaBit},
        NumberReset{&O::ExportToIpqc, &D::exportToIpqc, O::kExportToIpqcBit},
        OwnReset{[] { O::SetDataSourceName(std::string(kSettingsDefaults.dataSourceName)); }},
        NumberReset{&O::Units, &D::units, O::kUnitsBit},
        NumberReset{&O::LpfCutoff, &D::lpfCutoff, O::kLpfCutoffBit},
        // The folder Load creates, rather than the empty start value.
        OwnReset{[] { O::SetJobsFolder(DefaultJobsFolder()); }},
        NumberReset{&O::RecordsToSkip, &D::recordsToSkip, O::kRecordsToSkipBit},
        NumberReset{&O::MinExportConfidence, &D::minExportConfidence, O::kMinExportConfidenceBit},
        SetterReset{&O::SetCalLayerReadOnly, &D::calLayerReadOnly},
        NumberReset{&O::AutogaugeEnabled, &D::autogaugeEnabled, O::kAutogaugeEnabledBit},
        NumberReset{&O::AutogaugeAdvancedLayout, &D::autogaugeAdvancedLayout, 0},
        NumberReset{&O::AutogaugeThreshold, &D::autogaugeThreshold, 0},
        NumberReset{&O::AutoMarkVerified, &D::autoMarkVerified, O::kAutoMarkVerifiedBit},
        NumberReset{&O::SortWaveRecordsBy, &D::sortWaveRecordsBy, 0},
        SetterReset{&O::SetAutoBaseline, &D::autoBaseline},
        NumberReset{&O::MinComPort, &D::minComPort, O::kComPortsBit},
        NumberReset{&O::MaxComPort, &D::maxComPort, O::kComPortsBit},
        NumberReset{&O::ImportSortColumn, &D::importSortColumn, O::kImportSortColumnBit},
        NumberReset{&O::ImportFileType, &D::importFileType, O::kImportFileTypeBit},
        NumberReset{&O::GaugeExportFilterIndex, &D::gaugeExportFilterIndex,
                    O::kGaugeExportFilterIndexBit},
        NumberReset{&O::ShowAutogaugeConfidence, &D::showAutogaugeConfidence, 0},
        // Emptied, then holding the program's own INI only.
        OwnReset{[] {
            O::AutogaugeIniFiles.clear();
            O::GetAutogaugeIniFiles();
        }},
        SetterReset{&O::SetAutogaugeIniIndex, &D::autogaugeIniIndex},
    };
    return rows;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Object.

COptions* COptions::GetInstance() {
    // The lock is not recursive. Building the object while holding it works because a null INI
    // file makes the constructor return before it takes the same lock; the constructor's early
    // return must stay ahead of its lock.
    const std::lock_guard<std::mutex> lock(s_instanceMutex);
    if (!s_pInstance)
        s_pInstance = new COptions(nullptr);
    return s_pInstance;
}

COptions* COptions::CreateObject() {
    // The new object is not registered as the singleton, and nothing here keeps a pointer to it.
    // It still shares the static settings with all the others.
    return new COptions(nullptr);
}

// Without an INI file this makes a bare object that neither loads, wires nor subscribes. With one,
// the order of the steps below decides which source wins when a setting is found in several
// places.
COptions::COptions(CIniFile* iniFile) : IniFile(iniFile) {
    if (!iniFile)
        return;
    {
        const std::lock_guard<std::mutex> lock(s_instanceMutex);
        // An instance that GetInstance made earlier stays the singleton; this object does not
        // displace it.
        if (!s_pInstance)
            s_pInstance = this;
    }
    // Runs before Load, so a DecimalComma stored in the file replaces the one found from the
    // locale. When the file is new, Load saves the locale's value into it.
    ReadLocale();
    // The settings are static, so once the file has been opened a further object need not read it
    // again.
    if (!s_bFileOpen)
        Load();
    // Still empty after loading a file older than version 3, which has no jobs folder, or after a
    // first start, where Load saves the empty start value.
    if (JobsFolder.empty())
        JobsFolder = DefaultJobsFolder();
    // Comes after Load so that port limits in the INI file override those of the options file.
    ReadComPorts();
    WireOptionSubjects();
    // What start-up changed is not news to anyone: the bits are dropped before the object starts
    // watching itself for later changes.
    OptionsChangeMask = 0;
    Subscribe(this, &COptions::OnOptionsChanged);
}

COptions::~COptions() {
    const std::lock_guard<std::mutex> lock(s_instanceMutex);
    // Only the registered object clears the pointer; destroying one from CreateObject leaves the
    // singleton in place.
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

void COptions::WireOptionSubjects() {
    // The subjects get the addresses of static settings, so they read the current value at once
    // and the pointers outlive any COptions object. Each instance may be null when its allocation
    // failed.
    if (CCaxCtrlOptions* cax = CCaxCtrlOptions::Instance())
        cax->m_pReadOnly = &CalLayerReadOnly;
    if (CWaveCtrlOptions* wave = CWaveCtrlOptions::GetInstance()) {
        wave->m_pUnits = &Units;
        wave->m_pAutoMarkVerified = &AutoMarkVerified;
        wave->m_pLpfCutoff = &LpfCutoff;
        wave->m_pSortWaveRecordsBy = &SortWaveRecordsBy;
        wave->m_pAutoBaseline = &AutoBaseline;
    }
    if (CLogCtrlOptions* log = CLogCtrlOptions::GetInstance()) {
        log->m_pUnits = &Units;
        // This one is copied, not pointed to: it shows the value as it was when the subjects were
        // wired.
        log->m_bShowConfidence = ShowAutogaugeConfidence;
    }
}

void COptions::OnOptionsChanged(CVekObserver*, CVekSubject*, uint32_t) {
    // Copied first, because an observer that calls a Store function clears the mask while the rest
    // of this notification is still to come.
    const uint32_t mask = OptionsChangeMask;
    uint32_t waveFlags = 0;
    if (mask & kUnitsBit)
        waveFlags |= CWaveCtrlOptions::kUnitsChanged;
    if (mask & kAutoMarkVerifiedBit)
        waveFlags |= CWaveCtrlOptions::kAutoMarkVerifiedChanged;
    if (mask & kLpfCutoffBit)
        waveFlags |= CWaveCtrlOptions::kLpfCutoffChanged;
    if (mask & kAutoBaselineBit)
        waveFlags |= CWaveCtrlOptions::kAutoBaselineChanged;
    // Flags are gathered so that several changes make one notification: units and filter cutoff
    // changed together arrive as both flags in a single Notify.
    if (waveFlags) {
        if (CWaveCtrlOptions* wave = CWaveCtrlOptions::GetInstance()) {
            // Observers learn what changed from m_dwChanged and not from the argument, so the
            // flags must be set before Notify and cleared after it.
            wave->m_dwChanged = waveFlags;
            wave->Notify(0);
            wave->m_dwChanged = 0;
        }
    }
    if (mask & kDecimalCommaBit) {
        if (CLogCtrlOptions* log = CLogCtrlOptions::GetInstance()) {
            log->m_dwChanged = CLogCtrlOptions::kNumberFormatChanged;
            log->Notify(0);
            log->m_dwChanged = 0;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Setters.

void COptions::SetDataSourceName(const std::string& name) {
    Assign(DataSourceName, name, kDataSourceNameBit);
}

void COptions::SetJobsFolder(const std::string& folder) {
    Assign(JobsFolder, folder, 0);
}

void COptions::SetCalLayerReadOnly(int32_t value) {
    if (CalLayerReadOnly == value)
        return;
    // Stored before the notification, because observers asking IsLayerEditingAllowed read this
    // very variable through the subject's pointer.
    CalLayerReadOnly = value;
    OptionsChangeMask |= kCalLayerReadOnlyBit;
    if (CCaxCtrlOptions* cax = CCaxCtrlOptions::Instance()) {
        cax->m_dwChanged = CCaxCtrlOptions::kReadOnlyChanged;
        cax->Notify(0);
        cax->m_dwChanged = 0;
    }
}

void COptions::SetAutoBaseline(int32_t value) {
    // Raises its bit but notifies nobody itself, unlike SetCalLayerReadOnly; the wave subject
    // hears of it when OnOptionsChanged sees the bit.
    if (AutoBaseline == value)
        return;
    CWaveCtrlOptions::GetInstance();
    OptionsChangeMask |= kAutoBaselineBit;
    AutoBaseline = value;
}

void COptions::SetAutogaugeIniIndex(int32_t index) {
    // A signed 64-bit count keeps the comparison signed. With three entries an index of 5 becomes
    // 2; an empty list gives -1 for an index of 0 or more. A negative index passes unchanged.
    const auto count = static_cast<int64_t>(AutogaugeIniFiles.size());
    AutogaugeIniIndex = index < count ? index : static_cast<int32_t>(count - 1);
}

bool COptions::SaveAndNotify() {
    COptions* options = GetInstance();
    const bool saved = options->Save();
    // Observers are told even when saving failed, since the setting in memory has changed all the
    // same; the return value speaks of the file alone. With an empty mask the file is still
    // written but nobody is notified.
    if (OptionsChangeMask != 0)
        options->Notify(OptionsChangeMask);
    return saved;
}

bool COptions::StoreAutogaugeAdvancedLayout(int32_t value) {
    StoreValue(AutogaugeAdvancedLayout, value, 0);
    return SaveAndNotify();
}

bool COptions::StoreAutogaugeThreshold(int32_t value) {
    StoreValue(AutogaugeThreshold, value, 0);
    return SaveAndNotify();
}

bool COptions::StoreAutogaugeCalPath(const std::string& path) {
    // The path is kept in the settings store as well as in the options file, and
    // RefreshAutogaugeCalPath reads it back from there.
    WriteRegistryString(kRegKeyTrovManager, kRegValueAutogaugeCalFile, path);
    StoreValue(AutogaugeCalPath, path, 0);
    return SaveAndNotify();
}

const std::string& COptions::RefreshAutogaugeCalPath() {
    // Reads directly into the setting: no bit is raised and the options file is not saved. The
    // returned reference follows later changes of the setting.
    ReadRegistryString(kRegKeyTrovManager, kRegValueAutogaugeCalFile, AutogaugeCalPath);
    return AutogaugeCalPath;
}

bool COptions::StoreAutogaugeSourceTab(int32_t tab) {
    StoreValue(AutogaugeSourceTab, tab, 0);
    return SaveAndNotify();
}

bool COptions::StoreAutogaugeIniFiles(const std::vector<std::string>& files, int32_t index) {
    StoreValue(AutogaugeIniFiles, files, 0);
    // Set directly and not through SetAutogaugeIniIndex, so nothing caps it; the index must
    // already fit the list passed in. List and index go out in the same save.
    AutogaugeIniIndex = index;
    return SaveAndNotify();
}

bool COptions::StoreImportSortColumn(int32_t value) {
    StoreValue(ImportSortColumn, value, kImportSortColumnBit);
    return SaveAndNotify();
}

bool COptions::StoreImportFileType(int32_t value) {
    StoreValue(ImportFileType, value, kImportFileTypeBit);
    return SaveAndNotify();
}

bool COptions::StoreGaugeExportFilterIndex(int32_t value) {
    StoreValue(GaugeExportFilterIndex, value, kGaugeExportFilterIndexBit);
    return SaveAndNotify();
}

// ---------------------------------------------------------------------------------------------
// The options data file.

bool COptions::Serialize(VekOStream& ar) {
    // The version goes first, because the loader needs it to know how many of the fields follow.
    if (!archive::WriteInt(ar, kFileVersion))
        return false;
    for (const Field& field : FileFields()) {
        if (!StoreField(ar, field))
            return false;
    }
    return !ar.Failed();
}

void COptions::Serialize(VekIStream& ar) {
    int32_t version = 0;
    if (!archive::ReadInt(ar, version)) {
        ShowMessage(kMessageCorrupt);
        ResetAfterDamage();
        return;
    }
    // The layout of an unknown version cannot be told, so nothing more is read and the settings
    // keep their present values apart from the two fix-ups.
    if (version < 1 || version > kFileVersion) {
        ShowMessage(kMessageUnknownFormat);
        ApplyFixUps();
        return;
    }
    for (const Field& field : FileFields()) {
        // An older file simply ends earlier. One of version 5 fills the first eleven rows and
        // stops at CalLayerReadOnly; the settings from there on keep the values they had.
        if (field.firstVersion > version)
            break;
        if (!LoadField(ar, field)) {
            ShowMessage(kMessageCorrupt);
            // The rows before the damaged one have already been taken over, so the reset replaces
            // this mixture by defaults.
            ResetAfterDamage();
            return;
        }
    }
    ApplyFixUps();
}

void COptions::ApplyFixUps() {
    // These two settings return to their defaults whatever the file held. Their fields are still
    // read and written to keep the layout.
    Assign(ExportToIpqc, kSettingsDefaults.exportToIpqc, kExportToIpqcBit);
    SetDataSourceName(std::string(kSettingsDefaults.dataSourceName));
}

void COptions::ResetAfterDamage() {
    // Works on memory only: the damaged file stays on disk until the next Save replaces it.
    for (const ResetRow& row : ResetRows()) {
        if (const auto* number = std::get_if<NumberReset>(&row))
            Assign(*number->setting, kSettingsDefaults.*number->value, number->bit);
        else if (const auto* setter = std::get_if<SetterReset>(&row))
            setter->set(kSettingsDefaults.*setter->value);
        else
            std::get<OwnReset>(row).run();
    }
}

// ---------------------------------------------------------------------------------------------
// Folders, loading and saving.

std::string COptions::GetDataFolder() {
    const std::lock_guard<std::mutex> lock(s_folderMutex);
    static std::string s_strDataFolder;
    // A shorter string means the folder has not been worked out yet. Once found it is kept for the
    // life of the process, so a later change of the stored setting has no effect until the next
    // start.
    if (s_strDataFolder.size() < 2) {
        std::string folder;
        if (!ReadDataFolderSetting(folder))
            folder = QDir::homePath().toStdString() + "/TROVData";
        s_strDataFolder = folder;
    }
    // Returned as a copy made under the lock, so no caller holds a reference to the guarded
    // string.
    return s_strDataFolder;
}

std::string COptions::GetAppDataFolder() {
    const std::lock_guard<std::mutex> lock(s_folderMutex);
    static std::string s_strAppDataFolder;
    if (s_strAppDataFolder.size() < 2) {
        // The application's folder in the user's data folder, as the desktop names it.
        QString base = xdgfolders::DataHome();
        for (const QString& part :
             {QCoreApplication::organizationName(), QCoreApplication::applicationName()})
            if (!part.isEmpty())
                base += '/' + part;
        // With a data home of /data, organisation Org and application App this gives
        // /data/Org/App/Trov; an empty name is left out. The application's names must be set
        // before the first call, because the result is remembered.
        s_strAppDataFolder = WithSlash(base.toStdString()) + "Trov";
    }
    return s_strAppDataFolder;
}

std::string COptions::GetOptionsFilePath() {
    const std::string folder = GetAppDataFolder();
    if (folder.empty())
        return std::string();
    return WithSlash(folder) + kFileName;
}

void COptions::Load() {
    // Stays false on each early return below, so after a failed open Save will not write.
    s_bFileOpen = false;
    const std::string dataFolder = RemoveTrailingBackslash(GetDataFolder());
    CreateFolderTree(dataFolder);
    for (const char* sub : {"Jobs", "Cal", "Log"})
        ::mkdir((WithSlash(dataFolder) + sub).c_str(), 0777);  // an existing folder is fine

    const std::string path = GetOptionsFilePath();
    if (path.empty()) {
        ShowFileFailure(kMessageCannotOpen, std::strerror(ENOENT));
        return;
    }
    // The folder is the user's own and no installer makes it for each user, so it is made here.
    const std::string appData = RemoveTrailingBackslash(GetAppDataFolder());
    if (!CreateFolderTree(appData)) {
        ShowFileFailure(kMessageCannotOpen, appData + ": " + std::strerror(errno));
        return;
    }

    QFile file(QString::fromStdString(path));
    if (!file.exists()) {
        // NewOnly fails if the file has appeared since the check, so an existing file is not
        // overwritten here.
        if (!file.open(QIODevice::ReadWrite | QIODevice::NewOnly)) {
            ShowFileFailure(kMessageCannotOpen, file.errorString().toStdString());
            return;
        }
        // The file holds one user's settings, so access is limited to the owner; Save sets the
        // same permissions again on each replacement.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.close();
    }
    // Read only when it is a regular file: a FIFO in its place would keep the start waiting.
    if (!OpenRegularQFile(file, QIODevice::ReadWrite)) {
        ShowFileFailure(kMessageCannotOpen, OpenErrorText(errno));
        return;
    }
    // Set before the empty-file case, because the Save there would otherwise refuse to write.
    s_bFileOpen = true;
    const qint64 size = file.size();
    // A file just created is empty, and so gets the current settings as its first content. It is
    // closed first, since Save replaces the file and does not write into it.
    if (size == 0) {
        file.close();
        Save();
        return;
    }
    // The memory stream below takes a 32-bit length, so a file beyond that is treated as damaged
    // without being read.
    if (size > INT32_MAX) {
        file.close();
        ShowMessage(kMessageCorrupt);
        ResetAfterDamage();
        return;
    }
    const QByteArray bytes = file.readAll();
    // Everything is in memory by now, so the file is not held open while Serialize shows a message
    // and waits for the user.
    file.close();
    VekIMemStream is(bytes.constData(), static_cast<int32_t>(bytes.size()));
    Serialize(is);
}

bool COptions::Save() {
    if (!s_bFileOpen)
        return false;
    VekOMemStream buffer;
    // Written to memory first, so a failure here leaves the file on disk as it was.
    if (!Serialize(buffer)) {
        ShowFileFailure(kMessageCannotSave, "The settings do not fit in the file.");
        return false;
    }
    // Unbuffered, so a write cut short shows in its count (a buffered one can be lost unseen).
    QSaveFile file(QString::fromStdString(GetOptionsFilePath()));
    const auto length = static_cast<qint64>(buffer.GetLength());
    // QSaveFile writes to a temporary file and puts it in place of the old one only on commit, so
    // a failed step leaves the previous settings whole. The chain stops at the first failure, and
    // a short write counts as one.
    const bool written =
        file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
        file.write(reinterpret_cast<const char*>(buffer.GetData()), length) == length;
    if (!written || !file.commit()) {
        // The error text is fetched before cancelWriting, while it still describes the step that
        // failed.
        ShowFileFailure(kMessageCannotSave, file.errorString().toStdString());
        file.cancelWriting();
        return false;
    }
    return true;
}

std::vector<std::string>& COptions::GetAutogaugeIniFiles() {
    const std::string& own = g_strAutogaugeIniPath;
    bool found = false;
    for (const auto& entry : AutogaugeIniFiles) {
        if (entry == own) {
            found = true;
            break;
        }
    }
    // The program's own INI is added once, at the front; a list that already holds it keeps its
    // order. The caller receives the live setting, so changing the result changes the list that is
    // saved.
    if (!found)
        AutogaugeIniFiles.insert(AutogaugeIniFiles.begin(), own);
    return AutogaugeIniFiles;
}

// ---------------------------------------------------------------------------------------------
// Dates.

std::string COptions::FormatDate(const std::string& text) const {
    int month = 0;
    int day = 0;
    int year = 0;
    // Expects month, day and year in that order; a text without all three numbers is handed back
    // unchanged.
    if (std::sscanf(text.c_str(), "%2d/%2d/%4d", &month, &day, &year) != 3)
        return text;
    if (year < 1000)
        year += year < 94 ? 2000 : 1900;
    // Years 1000 to 1900 would be taken as counted from 1900 and shown 1900 years late.
    if (year < 1901)
        return text;
    const CVekTime time(year, month, day, 0, 0, 0);
    std::tm local{};
    if (!time.IsValid() || !time.GetLocalTm(local))
        return text;
    char buffer[128];
    const size_t length = std::strftime(buffer, sizeof buffer, DateFormat.c_str(), &local);
    // strftime returns 0 when the result does not fit, and the length then gives an empty string
    // without reading the buffer.
    return std::string(buffer, length);
}

void COptions::ReadLocale() {
    int32_t locale = IniFile->GetValueI("Language", "Locale");
    // Without a number in the INI file the system's language is used, already reduced to its
    // primary part.
    if (locale == CIniFile::kNoNumber)
        locale = PrimaryLanguageOf(SystemLocaleId());
    // The full number names the section first ("Locale_409"); the language manager's files name
    // it by the primary language ("Locale_09"), which is taken when the first is missing.
    std::string section = VekFormat("Locale_%02x", static_cast<unsigned>(locale));
    // The format pads to two digits, so primary language 9 looks for "Locale_09".
    if (IniFile->FindKey(section) < 0)
        section = VekFormat("Locale_%02x", static_cast<unsigned>(PrimaryLanguageOf(locale)));

    const std::string cLocale = IniFile->GetValue(section, "CLocale");
    // A missing key comes back as the NotFound marker, which must not be passed on as a locale
    // name; an empty name leaves the process locale as it is.
    CLocale = cLocale == CIniFile::NotFound ? std::string() : cLocale;
    if (!CLocale.empty())
        std::setlocale(LC_ALL, CLocale.c_str());
    // Must follow setlocale, as localeconv describes the locale in force at the time of the call.
    const lconv* conventions = std::localeconv();
    const bool comma =
        conventions && conventions->decimal_point && std::string(conventions->decimal_point) == ",";
    Assign(DecimalComma, comma ? 1 : 0, kDecimalCommaBit);

    const std::string dateFormat = IniFile->GetValue(section, "DateFormat");
    DateFormat = dateFormat == CIniFile::NotFound ? std::string(kDefaultDateFormat) : dateFormat;
}

void COptions::ReadComPorts() {
    const int32_t minPort = IniFile->GetValueI("Com Ports", "MinComPort");
    // A missing or non-positive minimum leaves the value Load arrived at.
    if (minPort != CIniFile::kNoNumber && minPort > 0)
        Assign(MinComPort, minPort, kComPortsBit);
    const int32_t maxPort = IniFile->GetValueI("Com Ports", "MaxComPort");
    if (maxPort != CIniFile::kNoNumber)
        Assign(MaxComPort, maxPort, kComPortsBit);
    // Keeps the minimum at or below the maximum whichever source each came from: an INI minimum of
    // 9 with a stored maximum of 4 ends as 4 and 9.
    if (MaxComPort < MinComPort) {
        std::swap(MinComPort, MaxComPort);
        OptionsChangeMask |= kComPortsBit;
    }
}

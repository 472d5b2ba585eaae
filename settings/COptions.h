#pragma once
// The program's one settings object. The settings themselves are process-wide statics with fixed
// addresses (the option subjects keep pointers to several of them); the object holds only the
// locale name, the date format and the application INI. It keeps the settings in the user's
// options data file "TROVMgr.dat" and tells the controls' option subjects what changed.

#include <cstdint>
#include <string>
#include <vector>

#include "core/VekObserver.h"

class CIniFile;
class VekIStream;
class VekOStream;

class COptions : public CVekSubject, public CVekObserver {
public:
    static constexpr int32_t kFileVersion = 14;
    static constexpr const char* kFileName = "TROVMgr.dat";
    static constexpr const char* kRuntimeClassName = "COptions";
    static constexpr const char* kDefaultDateFormat = "%m/%d/%Y";

    // Change bits of OptionsChangeMask. 0x2000, 0x4000, 0x8000 and 0x10000 are never used.
    enum ChangeBit : uint32_t {
        kUnitsBit = 0x1,
        kDecimalCommaBit = 0x2,
        kExportToIpqcBit = 0x4,
        kSpareWord2Bit = 0x08,
        kSpareWord1Bit = 0x10,
        kSpareWord3Bit = 0x20,
        kLpfCutoffBit = 0x40,
        kDataSourceNameBit = 0x80,
        kRecordsToSkipBit = 0x100,
        kMinExportConfidenceBit = 0x200,
        kCalLayerReadOnlyBit = 0x400,
        kAutogaugeEnabledBit = 0x800,
        kAutoMarkVerifiedBit = 0x1000,
        kAutoBaselineBit = 0x20000,
        kComPortsBit = 0x40000,
        kImportSortColumnBit = 0x80000,
        kImportFileTypeBit = 0x100000,
        kGaugeExportFilterIndexBit = 0x200000,
    };

    // The singleton; a bare instance is made (and kept) when start-up has not made one yet.
    // Safe to call from any thread; never null (a failed allocation throws).
    static COptions* GetInstance();
    // Dynamic creation: a bare instance.
    static COptions* CreateObject();

    // With a null INI only the members are built. With the application INI: the locale, the
    // date format, the options file, the default jobs folder, the "Com Ports" section, the
    // option subjects and the own subscription. The first instance built with an INI becomes the
    // singleton.
    explicit COptions(CIniFile* iniFile = nullptr);
    ~COptions() override;
    COptions(const COptions&) = delete;
    COptions& operator=(const COptions&) = delete;

    virtual const char* GetRuntimeClass() const { return kRuntimeClassName; }

    // Creates the data folders, opens or creates the options file and reads it.
    void Load();
    // Writes every setting as version 14. False (and nothing written) when the file is not open
    // or the new contents could not be written in full; the old file then stays as it was.
    bool Save();
    // Storing: the version 14 fields. Returns false when the stream did not take every byte.
    virtual bool Serialize(VekOStream& ar);
    // Loading: any version 1 to 14, with the fix-ups; an unknown version or a damaged file is
    // reported and handled as the settings file's rules say.
    virtual void Serialize(VekIStream& ar);

    // In memory only: each sets its setting and raises its bit when the value changes (the jobs
    // folder and the INI index have no bit). The options dialog's OK and the load's fix-ups use
    // them and then save (or not) as a whole. The calibration-layer setting also tells its option
    // subject at once; the INI index is brought down to the list's last entry.
    static void SetDataSourceName(const std::string& name);
    static void SetJobsFolder(const std::string& folder);
    static void SetCalLayerReadOnly(int32_t value);
    static void SetAutoBaseline(int32_t value);
    static void SetAutogaugeIniIndex(int32_t index);

    // Writes from outside the options dialog. Each does for its one setting what the dialog's OK
    // does: the change mask then holds only this setting's bit, raised when the value changed;
    // the options file is saved; the settings' observers are notified (hint: the mask) when a bit
    // was raised. A setting without a bit is just set and saved. Returns whether the save worked.
    static bool StoreAutogaugeAdvancedLayout(int32_t value);
    static bool StoreAutogaugeThreshold(int32_t value);
    // The remembered calibration file lives in the settings store too ("AutogaugeCalFile"),
    // where it is written first.
    static bool StoreAutogaugeCalPath(const std::string& path);
    static bool StoreAutogaugeSourceTab(int32_t tab);
    // The list and its selected entry together: the index counts in the list as its readers see
    // it (the program's own INI first when the list lacks it), so it is stored as given.
    static bool StoreAutogaugeIniFiles(const std::vector<std::string>& files, int32_t index);
    // The import dialog's sort column and file type, and the gauge export's filter index.
    static bool StoreImportSortColumn(int32_t value);
    static bool StoreImportFileType(int32_t value);
    static bool StoreGaugeExportFilterIndex(int32_t value);

    // AutogaugeCalPath takes the settings store's "AutogaugeCalFile" when the store has it, which
    // wins over the options file's; in memory only. Returns the setting.
    static const std::string& RefreshAutogaugeCalPath();

    // "mm/dd/yyyy" (also two-digit years) in DateFormat; the text unchanged when it is no date.
    std::string FormatDate(const std::string& text) const;

    // The Autogauge INI list, with the program's own Autogauge INI first when it is missing.
    static std::vector<std::string>& GetAutogaugeIniFiles();

    // "TROVDataFolder" of the settings store, else ~/TROVData; remembered after the first call.
    static std::string GetDataFolder();
    // The user's application-data folder + "/Trov"; remembered after the first success.
    static std::string GetAppDataFolder();
    // The full path of the options data file.
    static std::string GetOptionsFilePath();
    static bool IsFileOpen() { return s_bFileOpen; }
    // Marks the options file closed, so that saves fail and the next full construction loads
    // again. The program keeps the file open for its whole life; tests start each case afresh.
    static void CloseFile() { s_bFileOpen = false; }

    // The object observes its own subject: the options dialog notifies it after an OK.
    static void OnOptionsChanged(CVekObserver* observer, CVekSubject* subject, uint32_t hint);

    // Object members.
    std::string CLocale;
    std::string DateFormat;
    CIniFile* IniFile = nullptr;

    // Settings (process-wide).
    static int32_t Units;
    static int32_t DecimalComma;
    static int32_t ExportToIpqc;
    static int32_t SpareWord2;
    static int32_t SpareWord1;
    static int32_t SpareWord3;
    static int32_t LpfCutoff;
    static std::string DataSourceName;
    static int32_t RecordsToSkip;
    static int32_t MinExportConfidence;
    static int32_t CalLayerReadOnly;
    static int32_t AutogaugeEnabled;
    static int32_t AutoMarkVerified;
    static int32_t AutoBaseline;
    static int32_t MinComPort;
    static int32_t MaxComPort;
    static int32_t ImportSortColumn;
    static int32_t ImportFileType;
    static int32_t GaugeExportFilterIndex;
    static int32_t AutogaugeAdvancedLayout;
    static int32_t AutogaugeThreshold;
    static std::string AutogaugeCalPath;
    static int32_t AutogaugeSourceTab;
    static int32_t SortWaveRecordsBy;
    static int32_t ShowAutogaugeConfidence;
    static std::vector<std::string> AutogaugeIniFiles;
    static int32_t AutogaugeIniIndex;
    static std::string JobsFolder;

    static uint32_t OptionsChangeMask;

private:
    void ReadLocale();
    void ReadComPorts();
    void WireOptionSubjects();
    // The corrupt-file reset, in its fixed order; each bit only when the value changes.
    static void ResetAfterDamage();
    static void ApplyFixUps();
    // The end of every Store function: save, then notify when the mask holds a bit.
    static bool SaveAndNotify();

    static COptions* s_pInstance;  // guarded by a mutex of the implementation
    static bool s_bFileOpen;
};

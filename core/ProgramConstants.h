#pragma once
// Process-wide constant strings and tables shared by several subsystems: the vocabulary of the
// device INI of the gauge, the Autogauge group sections, the event-log severities, the batch keys,
// the allowed file-name characters and the program's INI paths.

#include <array>
#include <string>
#include <string_view>

class CIniFile;

// Device INI of the gauge.
inline constexpr std::string_view kDirectoryMappingsSection = "Directory Mappings";
inline constexpr std::string_view kDeviceInfoSection = "Device Info";
inline constexpr std::string_view kDeviceTypeKey = "Type";
inline constexpr std::string_view kFtpRootKey = "FTP_Root";
inline constexpr std::string_view kTrovRootKey = "TROV_Root";
inline constexpr std::string_view kDefaultDeviceType = "uTROV Gen2";
inline constexpr std::string_view kDefaultFtpRoot = "/Storage Card";
inline constexpr std::string_view kDefaultDeviceFolder = "TROV";
inline constexpr std::array<std::string_view, 5> kMappedExtensions = {".wv3", ".ca2", ".pnl",
                                                                      ".ini", ".*"};
inline constexpr std::array<std::string_view, 4> kGaugeFolders = {"jobs", "cal", "Panels",
                                                                  "Settings"};
// The folder list of ".*": "." and each gauge folder.
inline constexpr std::string_view kAllGaugeFolders = ".;jobs;cal;Panels;Settings";

// The device INI: held in memory only; the gauge connection writes its defaults into it.
CIniFile& TrovDeviceIni();

// Suffix of the INI sections that configure an Autogauge group.
inline constexpr std::string_view kGroupConfigSuffix = "Group Config";
// True when the section's name ends with kGroupConfigSuffix in any letter case, as INI names are
// compared.
bool IsGroupConfigSection(std::string_view section);
inline constexpr std::string_view kEmptyGroup = "";

// Names of the event-log severities 0 to 7, spelled as the log file has always carried them.
inline constexpr std::array<std::string_view, 8> kSeverityNames = {
    "Undefined", "Debug", "Verbose", "Information", "Wararning", "Error", "Suspend", "Fatal"};

// Keys of the batch command line.
inline constexpr std::array<std::string_view, 5> kBatchKeys = {
    "AutogaugeGWList=", "AutogaugeCalFile=", "AutoSaveFile=", "BatchLogfilePath=",
    "AutogaugeCompareFile="};

// Paths of "TROVMgr.ini" and "Autogage.ini", set at start-up: the administrator's files of an
// installed program (which need not exist), the files beside the program in a build tree.
extern std::string g_strAppIniPath;
extern std::string g_strAutogaugeIniPath;
// The shipped defaults read beneath each of them; empty where the file is read alone.
extern std::string g_strAppIniDefaultsPath;
extern std::string g_strAutogaugeIniDefaultsPath;

// Points ini at the INI file at path, over its shipped defaults when path is one of the
// program's own INI files, so every reader of that file sees what the program reads.
void SetProgramIniPath(CIniFile& ini, const std::string& path);

// Reads ini as CIniFile::ReadFile does, but takes the read handed to KeepProgramIniRead when it
// was of the same files and neither has changed on disk since: the check at start and the first
// Autogauge run then read the file once. A kept read is taken once.
bool ReadProgramIni(CIniFile& ini);
// Keeps ini, read with the outcome read, for the next ReadProgramIni of its files.
void KeepProgramIniRead(CIniFile ini, bool read);

// Characters a file name may hold to be exported to the gauge.
inline constexpr std::string_view kAllowedFileNameChars =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ=_-()&[]!#$%@^~+ {}.";

// True when every character of the name is allowed. Empty names and names made only of dots
// ("." and "..") name no file and are refused.
bool IsAllowedFileName(std::string_view name);

// The data source name used when none is set.
inline constexpr std::string_view kDefaultDataSourceName = "DSN";

// A folder private to this process for files on their way to the gauge: created on first use
// (mode 0700, under $TMPDIR or /tmp) and removed with its contents at process exit. "" when it
// cannot be created.
const std::string& TrovTempFolder();

// The calibration data view: string-table ids of its report captions (three rows of six column
// headings, 9130 to 9147), of its column captions ("Layer", "Name", "Code", "Vendor", "Velocity"),
// and the texts that size those columns, one per column caption.
inline constexpr unsigned kCalDataReportCaptionFirstId = 9130;
inline constexpr unsigned kCalDataReportCaptionCount = 18;
inline constexpr std::array<unsigned, 5> kCalDataColumnCaptionIds = {9100, 9148, 9102, 9103, 9104};
inline constexpr std::array<std::string_view, 5> kCalDataColumnWidthTemplates = {
    "WWWWW", "WWWWWWWWWWW", "WWWWWWWWWWW", "WWWWWWW", "000000"};

// The abbreviated month names of the date reader, filled at its first day-first date.
std::array<std::string, 12>& TrovMonthNames();

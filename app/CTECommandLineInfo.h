#pragma once
// The program's command line: the file to open, the shell command, the two file-type
// registration switches, the batch keys, "-desktop", and "--help" and "--version". A switch
// begins with "-" (an absolute path begins with "/", so "/" cannot mark one); the "-" is removed
// before the switch is compared.
#include <string>
#include <vector>

class CTECommandLineInfo {
public:
    enum ShellCommand {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppRegister,
        AppUnregister,
        FileNothing
    };
    enum RegistrationAction { RegisterNone = -1, Unregister = 0, Register = 1 };
    // What "--help" and "--version" ask for: the program says it and ends.
    enum InformationRequest { NoInformation, Help, Version };

    // One parameter of the command line, in order. isSwitch: it began with "-" (already removed).
    void ParseParam(const std::string& param, bool isSwitch, bool isLast);
    // All parameters after the program name.
    void ParseArguments(const std::vector<std::string>& arguments);

    // What the shell asked for.
    ShellCommand m_nShellCommand = FileNew;
    std::string m_strFileName;
    std::string m_strPrinterName;
    std::string m_strDriverName;
    std::string m_strPortName;

    int m_registrationAction = RegisterNone;
    // "--help" anywhere on the line, else "--version" (spelt exactly so, as every program takes
    // them).
    InformationRequest m_informationRequest = NoInformation;
    // "-desktop": the desktop started the program (its menu entry, or a file opened from a file
    // manager), so its event log goes to the data folder rather than the current folder.
    bool m_desktopStart = false;
    int m_batchFlag = 0;
    std::string m_calFile;        // "AutogaugeCalFile="
    std::string m_guideWaveList;  // "AutogaugeGWList="
    std::string m_savePath;       // "AutoSaveFile="
    std::string m_batchLogPath;   // "BatchLogfilePath="
    std::string m_comparePath;    // "AutogaugeCompareFile="

private:
    void ParseFrameworkSwitch(const std::string& name);
    void ParseFrameworkParam(const std::string& param);
};

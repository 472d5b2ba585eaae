/*
 * Turns the argument list into the public fields that the rest of the program reads.
 * ParseArguments takes out "--help" and "--version" and passes the other arguments to ParseParam
 * one at a time, in order. A switch is tried against the program's own names and batch keys and
 * then against the standard ones, while a plain parameter fills the file or printer fields. The
 * fields carry over from one argument to the next, so the place of a switch such as "pt" decides
 * how later plain parameters are read.
 */
#include "app/CTECommandLineInfo.h"

#include <strings.h>

#include "core/ProgramConstants.h"

namespace {

bool EqualsNoCase(const std::string& a, const char* b) {
    return ::strcasecmp(a.c_str(), b) == 0;
}

// The key is compared over its own length, without regard to case.
bool StartsWithNoCase(const std::string& text, const std::string& key) {
    return text.size() >= key.size() && ::strncasecmp(text.c_str(), key.c_str(), key.size()) == 0;
}

}  // namespace

void CTECommandLineInfo::ParseArguments(const std::vector<std::string>& arguments) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (arg == "--help") {
            m_informationRequest = Help;
            continue;
        }
        if (arg == "--version") {
            if (m_informationRequest == NoInformation)
                m_informationRequest = Version;
            continue;
        }
        // A lone "-" or an empty argument counts as a plain parameter. Only one "-" is removed, so
        // "--desktop" arrives as "-desktop" and matches nothing.
        const bool isSwitch = arg.size() > 1 && arg[0] == '-';
        ParseParam(isSwitch ? arg.substr(1) : arg, isSwitch, i + 1 == arguments.size());
    }
}

void CTECommandLineInfo::ParseParam(const std::string& param, bool isSwitch, bool) {
    if (isSwitch) {
        // In the order of kBatchKeys; the first two switch batch mode on.
        std::string* const values[] = {&m_guideWaveList, &m_calFile, &m_savePath, &m_batchLogPath,
                                       &m_comparePath};
        if (EqualsNoCase(param, "regfiletypes")) {
            m_registrationAction = Register;
            // FileNothing keeps a later plain parameter from turning the command into FileOpen;
            // its name is still stored.
            m_nShellCommand = FileNothing;
        } else if (EqualsNoCase(param, "unregfiletypes")) {
            m_registrationAction = Unregister;
            m_nShellCommand = FileNothing;
        } else if (EqualsNoCase(param, "desktop")) {
            m_desktopStart = true;
        } else {
            // The index links key and field, so kBatchKeys may not outgrow the five pointers in
            // values. "AutogaugeCalFile=/a/b.cal" loses its 17-character key and stores
            // "/a/b.cal". A repeated key replaces the earlier value.
            for (size_t i = 0; i < kBatchKeys.size(); ++i) {
                const std::string key(kBatchKeys[i]);
                if (!StartsWithNoCase(param, key))
                    continue;
                *values[i] = param.substr(key.size());
                if (i < 2)
                    m_batchFlag = 1;
                break;
            }
        }
        ParseFrameworkSwitch(param);
    } else {
        ParseFrameworkParam(param);
    }
}

// The standard switches: print, print to, open by DDE, register and unregister. Others are
// ignored.
void CTECommandLineInfo::ParseFrameworkSwitch(const std::string& name) {
    if (EqualsNoCase(name, "pt")) {
        m_nShellCommand = FilePrintTo;
    } else if (EqualsNoCase(name, "p")) {
        m_nShellCommand = FilePrint;
    } else if (EqualsNoCase(name, "dde")) {
        m_nShellCommand = FileDDE;
    } else if (EqualsNoCase(name, "register") || EqualsNoCase(name, "regserver")) {
        m_nShellCommand = AppRegister;
    } else if (EqualsNoCase(name, "unregister") || EqualsNoCase(name, "unregserver")) {
        m_nShellCommand = AppUnregister;
    }
}

// The first plain parameter is the file; after "print to" the next three name the printer.
void CTECommandLineInfo::ParseFrameworkParam(const std::string& param) {
    if (m_strFileName.empty()) {
        m_strFileName = param;
    } else if (m_nShellCommand == FilePrintTo && m_strPrinterName.empty()) {
        m_strPrinterName = param;
    } else if (m_nShellCommand == FilePrintTo && m_strDriverName.empty()) {
        m_strDriverName = param;
    } else if (m_nShellCommand == FilePrintTo && m_strPortName.empty()) {
        m_strPortName = param;
    }
    // Only the initial command changes here, so "-p" before a file name stays FilePrint.
    if (m_nShellCommand == FileNew)
        m_nShellCommand = FileOpen;
}

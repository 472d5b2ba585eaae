/*
 * Puts fixed values into the global settings the dialog works from and gives the old ones back
 * when the object is destroyed. The initializers copy the old values before the constructor's body
 * writes the first new one, and the destructor returns them by position. The folder must already
 * exist, since the INI file is created in it. Scopes share the same globals, so nested ones must
 * end in reverse order.
 */
#pragma once
// The settings the Autogauge dialog reads, set for a window test and put back after it, with an
// Autogauge INI file of the engine's defaults in the test's folder.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/EventLog.h"
#include "core/ProgramConstants.h"
#include "jobs/CWVXDoc.h"
#include "jobs/autogauge/ui/CAGDlg.h"
#include "settings/COptions.h"

class AGSettingsScope {
public:
    AGSettingsScope(const std::string& folder, int32_t advancedLayout)
        : m_saved{COptions::AutogaugeEnabled,   COptions::AutogaugeAdvancedLayout,
                  COptions::AutogaugeSourceTab, COptions::LpfCutoff,
                  COptions::AutogaugeIniIndex,  COptions::ShowAutogaugeConfidence},
          m_savedIniPath(g_strAutogaugeIniPath),
          m_savedIniFiles(COptions::AutogaugeIniFiles) {
        EventLog::SetLogPath(folder + "/Events.log");
        COptions::AutogaugeEnabled = 1;
        COptions::AutogaugeAdvancedLayout = advancedLayout;
        COptions::AutogaugeSourceTab = 0;
        COptions::LpfCutoff = -3;
        COptions::ShowAutogaugeConfidence = 0;
        const std::string ini = folder + "/Autogage.ini";
        // The unnamed stream closes at the end of this statement, so the file is complete before a
        // setting names it.
        std::ofstream(ini) << "[*]\n";
        g_strAutogaugeIniPath = ini;
        COptions::AutogaugeIniFiles = {ini};
        COptions::AutogaugeIniIndex = 0;
        CWVXDoc::SetDialogFactory(&CAGDlg::Create);
    }
    ~AGSettingsScope() {
        COptions::AutogaugeEnabled = m_saved[0];
        COptions::AutogaugeAdvancedLayout = m_saved[1];
        COptions::AutogaugeSourceTab = m_saved[2];
        COptions::LpfCutoff = m_saved[3];
        COptions::AutogaugeIniIndex = m_saved[4];
        COptions::ShowAutogaugeConfidence = m_saved[5];
        g_strAutogaugeIniPath = m_savedIniPath;
        COptions::AutogaugeIniFiles = m_savedIniFiles;
        EventLog::SetLogPath("Events.log");
    }
    // A copy would restore the same globals a second time.
    AGSettingsScope(const AGSettingsScope&) = delete;
    AGSettingsScope& operator=(const AGSettingsScope&) = delete;

private:
    std::vector<int32_t> m_saved;
    std::string m_savedIniPath;
    std::vector<std::string> m_savedIniFiles;
};

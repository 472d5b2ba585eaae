/*
 * Keeps the chosen INI file and, before a run, rebuilds the parameter table when the file changed
 * or a load is marked. The mark stays set until the caller clears it, so a load that failed is
 * tried again.
 */
#include "jobs/autogauge/CAGParameters.h"

#include <algorithm>

#include "core/ProgramConstants.h"
#include "settings/COptions.h"

CAGParameters::CAGParameters() {
    SetProgramIniPath(m_file, SelectedIniPath());
}

std::string CAGParameters::SelectedIniPath() {
    COptions::GetInstance();
    const std::vector<std::string>& files = COptions::GetAutogaugeIniFiles();
    if (files.empty())
        return {};
    const int32_t index =
        std::min<int32_t>(COptions::AutogaugeIniIndex, static_cast<int32_t>(files.size()) - 1);
    return index >= 0 ? files[static_cast<size_t>(index)] : std::string();
}

void CAGParameters::Choose(const std::string& path) {
    SetProgramIniPath(m_file, path);
    m_marked = true;
}

void CAGParameters::Refresh() {
    if (!m_marked && (m_file.Path().empty() || !m_file.ChangedOnDisk()))
        return;
    ReadProgramIni(m_file);
    // One slot per value and one more per group section: keys with 3 and 2 values, the second a
    // group section, give 6.
    int32_t size = 0;
    for (int k = 0; k < m_file.GetKeyCount(); ++k) {
        size += m_file.GetValueCount(k);
        if (IsGroupConfigSection(m_file.GetKeyName(k)))
            ++size;
    }
    m_table = new AsciiVar1Table(size, kValueBudget);
    m_marked = true;
}

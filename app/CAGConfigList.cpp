#include "app/CAGConfigList.h"

#include <algorithm>

#include "core/CIniFile.h"
#include "core/ProgramConstants.h"
#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"
#include "settings/COptions.h"

namespace {

constexpr uint32_t kIdsAlreadyListed = 43390001;
constexpr uint32_t kIdsCannotLoad = 43390002;
constexpr uint32_t kIdsCannotForgetDefault = 43390003;

}  // namespace

CAGConfigList::CAGConfigList(std::string defaultIniPath)
    : m_defaultIniPath(std::move(defaultIniPath)) {}

void CAGConfigList::LoadFromSettings() {
    m_rows.clear();
    for (const std::string& path : COptions::GetAutogaugeIniFiles())
        AddIniFile(path);
}

bool CAGConfigList::AddIniFile(const std::string& path) {
    if (std::find(m_rows.begin(), m_rows.end(), path) != m_rows.end()) {
        ShowMessageBox(VekFormatString(kIdsAlreadyListed, path), kMbOk);
        return false;
    }
    CIniFile ini;
    SetProgramIniPath(ini, path);
    if (!ini.ReadFile()) {
        ShowMessageBox(VekFormatString(kIdsCannotLoad, path), kMbOk);
        return false;
    }
    m_rows.push_back(path);
    return true;
}

void CAGConfigList::Forget(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the last row up, so that the rows still to handle keep their numbers.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const int row = *it;
        if (row < 0 || row >= static_cast<int>(m_rows.size()))
            continue;
        if (m_rows[static_cast<size_t>(row)] == m_defaultIniPath) {
            ShowMessageBox(VekFormatString(kIdsCannotForgetDefault, m_defaultIniPath), kMbOk);
            continue;
        }
        m_rows.erase(m_rows.begin() + row);
    }
}

bool CAGConfigList::Apply() const {
    // The file the Autogauge dialog uses now, as its readers pick it.
    const std::vector<std::string>& before = COptions::GetAutogaugeIniFiles();
    std::string chosen;
    if (!before.empty()) {
        const int32_t last = static_cast<int32_t>(before.size()) - 1;
        chosen = before[static_cast<size_t>(std::clamp(COptions::AutogaugeIniIndex, 0, last))];
    }

    // The readers see the stored list with the default file first when it is missing: the index
    // counts in that list.
    std::vector<std::string> seen = m_rows;
    if (std::find(seen.begin(), seen.end(), m_defaultIniPath) == seen.end())
        seen.insert(seen.begin(), m_defaultIniPath);
    const auto at = std::find(seen.begin(), seen.end(), chosen);
    return COptions::StoreAutogaugeIniFiles(
        m_rows, at == seen.end() ? 0 : static_cast<int32_t>(at - seen.begin()));
}

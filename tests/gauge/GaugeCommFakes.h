#pragma once
// What a gauge connection needs of the program, for the tests and benchmarks that drive a
// CuTROVComm without windows: a user interface that shows nothing and a device INI in memory.

#include <cctype>
#include <map>
#include <optional>
#include <string>

#include "gauge/CuTROVComm.h"

namespace trovtest {

// Shows nothing and never cancels. active answers IsProgressActive: with it the connection
// reports its progress as it does under the progress dialog.
class SilentCommUi : public CuTROVCommUi {
public:
    explicit SilentCommUi(bool active = false) : m_active(active) {}
    void SetStatusText(const std::string&) override {}
    void ShowProgress(const std::string&, uint64_t) override {}
    bool IsProgressActive() const override { return m_active; }
    bool IsProgressCancelled() const override { return false; }
    void SetProgressText(int, const std::string&) override {}
    void SetProgressPos(uint64_t) override {}

private:
    bool m_active;
};

// Keys compared without regard to case, as in the program's device INI.
class MapIni : public GaugeDeviceIni {
public:
    std::optional<std::string> GetValue(const std::string& s, const std::string& k) const override {
        auto it = m_values.find(Key(s, k));
        if (it == m_values.end())
            return std::nullopt;
        return it->second;
    }
    void SetValue(const std::string& s, const std::string& k, const std::string& v) override {
        m_values[Key(s, k)] = v;
    }
    void Erase(const std::string& s, const std::string& k) { m_values.erase(Key(s, k)); }

private:
    static std::string Key(const std::string& s, const std::string& k) {
        std::string key = s + "\n" + k;
        for (auto& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return key;
    }
    std::map<std::string, std::string> m_values;
};

}  // namespace trovtest

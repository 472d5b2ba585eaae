#pragma once
// The list of Autogauge parameter files that the Autogauge configuration dialog edits: the rows
// of its list, what Browse, Forget and OK do with them. The program's own "Autogage.ini" is the
// default file, which can never be forgotten.

#include <cstdint>
#include <string>
#include <vector>

class CAGConfigList {
public:
    // defaultIniPath: the program's own Autogauge INI.
    explicit CAGConfigList(std::string defaultIniPath);

    // The stored list (the default file first when it is missing), each entry added as Browse
    // would add it, so duplicates and unreadable files are reported and left out.
    void LoadFromSettings();

    // Appends a path that is not listed yet (exact comparison) and that reads as an INI file;
    // otherwise reports why and returns false.
    bool AddIniFile(const std::string& path);

    // Removes the given rows once each, except the default file, which stays with a message.
    void Forget(std::vector<int> rows);

    // OK: the rows become the stored list, the Autogauge dialog's choice stays on the file it
    // named (the default file when that is gone), and the settings are saved.
    bool Apply() const;

    const std::vector<std::string>& Rows() const { return m_rows; }
    const std::string& DefaultIniPath() const { return m_defaultIniPath; }

private:
    std::string m_defaultIniPath;
    std::vector<std::string> m_rows;
};

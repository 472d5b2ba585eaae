#pragma once
// The Autogauge dialog's parameter file: the chosen Autogauge INI file, read again when it
// changes on disk, and the parameter table the drivers of its runs share.

#include <cstdint>
#include <string>

#include "core/AsciiVar1.h"
#include "core/CIniFile.h"

class CAGParameters {
public:
    // Byte budget of each parameter's text.
    static constexpr int32_t kValueBudget = 120;

    CAGParameters();

    // The entry of the Autogauge INI list at AutogaugeIniIndex (clamped to the last entry);
    // empty when the list is empty.
    static std::string SelectedIniPath();

    const std::string& GetPath() const { return m_file.Path(); }
    // Another INI file was chosen: it is read at the next run.
    void Choose(const std::string& path);

    // Before a run: reads the file again when it changed on disk or a load is due, and then
    // builds a new, empty table of the size the file needs and marks it for loading.
    void Refresh();
    bool IsMarkedForLoading() const { return m_marked; }
    void ClearMark() { m_marked = false; }
    CIniFile& File() { return m_file; }
    const RefPtr<AsciiVar1Table>& Table() const { return m_table; }

private:
    CIniFile m_file;
    RefPtr<AsciiVar1Table> m_table;
    bool m_marked = true;
};

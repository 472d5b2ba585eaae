#pragma once
// Helpers shared by the settings tests: the settings back at their start-up defaults, a
// little-endian byte builder for hand-made options files, and an observer that records what it
// was told.

#include <cstdint>
#include <string>
#include <vector>

#include "core/ShowMessageBox.h"
#include "core/VekObserver.h"
#include "core/VekStream.h"
#include "core/VekStringTable.h"
#include "settings/COptions.h"
#include "settings/SettingsDefaults.h"

namespace optest {

inline void ResetSettings() {
    const SettingsDefaults& d = kSettingsDefaults;
    COptions::Units = d.units;
    COptions::DecimalComma = d.decimalComma;
    COptions::ExportToIpqc = d.exportToIpqc;
    COptions::SpareWord2 = d.spareWord2;
    COptions::SpareWord1 = d.spareWord1;
    COptions::SpareWord3 = d.spareWord3;
    COptions::LpfCutoff = d.lpfCutoff;
    COptions::DataSourceName = d.dataSourceName;
    COptions::RecordsToSkip = d.recordsToSkip;
    COptions::MinExportConfidence = d.minExportConfidence;
    COptions::CalLayerReadOnly = d.calLayerReadOnly;
    COptions::AutogaugeEnabled = d.autogaugeEnabled;
    COptions::AutoMarkVerified = d.autoMarkVerified;
    COptions::AutoBaseline = d.autoBaseline;
    COptions::MinComPort = d.minComPort;
    COptions::MaxComPort = d.maxComPort;
    COptions::ImportSortColumn = d.importSortColumn;
    COptions::ImportFileType = d.importFileType;
    COptions::GaugeExportFilterIndex = d.gaugeExportFilterIndex;
    COptions::AutogaugeAdvancedLayout = d.autogaugeAdvancedLayout;
    COptions::AutogaugeThreshold = d.autogaugeThreshold;
    COptions::AutogaugeCalPath = d.autogaugeCalPath;
    COptions::AutogaugeSourceTab = d.autogaugeSourceTab;
    COptions::SortWaveRecordsBy = d.sortWaveRecordsBy;
    COptions::ShowAutogaugeConfidence = d.showAutogaugeConfidence;
    COptions::AutogaugeIniFiles.clear();
    COptions::AutogaugeIniIndex = d.autogaugeIniIndex;
    COptions::JobsFolder = d.jobsFolder;
    COptions::OptionsChangeMask = 0;
}

// Builds file bytes field by field.
class Bytes {
public:
    Bytes& I32(int32_t v) {
        for (int i = 0; i < 4; ++i)
            m_data.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& U8(uint8_t v) {
        m_data.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    Bytes& Raw(const std::string& s) {
        m_data += s;
        return *this;
    }
    // A text field with the shortest length prefix.
    Bytes& Text(const std::string& s) {
        if (s.size() < 255)
            U8(static_cast<uint8_t>(s.size()));
        else if (s.size() < 65534)
            U8(255).U16(static_cast<uint16_t>(s.size()));
        else
            U8(255).U16(65535).I32(static_cast<int32_t>(s.size()));
        return Raw(s);
    }
    const std::string& str() const { return m_data; }
    size_t size() const { return m_data.size(); }

private:
    std::string m_data;
};

inline std::string Store(COptions& options) {
    VekOMemStream os;
    EXPECT_TRUE(options.Serialize(os));
    return std::string(reinterpret_cast<const char*>(os.GetData()), os.GetLength());
}

inline void LoadBytes(COptions& options, const std::string& bytes) {
    VekIMemStream is(bytes.data(), static_cast<int32_t>(bytes.size()));
    options.Serialize(is);
}

// Collects the message boxes shown while it lives (texts and type words); every box is answered
// with OK.
class MessageRecorder {
public:
    MessageRecorder() {
        m_previous =
            SetMessageBoxHandler([this](const std::string& text, unsigned type, const unsigned*) {
                texts.push_back(text);
                types.push_back(type);
                return kIdOk;
            });
    }
    ~MessageRecorder() { SetMessageBoxHandler(m_previous); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    // True when exactly one box was shown and it carried the string-table text of id.
    bool ShowedOnly(uint32_t id) const {
        return texts.size() == 1 && texts[0] == VekLoadString(id) && !texts[0].empty() &&
               types[0] == (kMbOk | kMbIconExclamation);
    }

    std::vector<std::string> texts;
    std::vector<unsigned> types;

private:
    MessageBoxHandler m_previous;
};

// Records (subject, change flags read during the callback) for every notification.
struct Recorder : CVekObserver {
    struct Call {
        CVekSubject* subject;
        uint32_t flags;
    };
    std::vector<Call> calls;
};

}  // namespace optest

#include "settings/CCaxCtrlOptions.h"
#include "settings/CLogCtrlOptions.h"
#include "settings/CWaveCtrlOptions.h"

namespace optest {

// Subscribes to the three option subjects and records each notification with the change flags
// the subject held while it was delivered.
struct SubjectRecorder : Recorder {
    SubjectRecorder() {
        Subscribe(CCaxCtrlOptions::Instance(), &Record);
        Subscribe(CWaveCtrlOptions::GetInstance(), &Record);
        Subscribe(CLogCtrlOptions::GetInstance(), &Record);
    }
    static void Record(CVekObserver* observer, CVekSubject* subject, uint32_t) {
        uint32_t flags = 0;
        if (auto* cax = dynamic_cast<CCaxCtrlOptions*>(subject))
            flags = cax->m_dwChanged;
        else if (auto* wave = dynamic_cast<CWaveCtrlOptions*>(subject))
            flags = wave->m_dwChanged;
        else if (auto* log = dynamic_cast<CLogCtrlOptions*>(subject))
            flags = log->m_dwChanged;
        static_cast<SubjectRecorder*>(observer)->calls.push_back({subject, flags});
    }
};

}  // namespace optest

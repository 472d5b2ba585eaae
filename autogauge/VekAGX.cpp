/*
 * Supplies the engine's settings: an INI file is flattened into name and text pairs in one table,
 * and look-ups are answered from it. A group look-up passes along the group text and record id of
 * the current calibration record, so its answer can change with that record; a plain look-up
 * passes neither. The typed getters convert the text and leave the caller's variable alone when
 * none is found, so it should hold the default beforehand. While parameters are held, the block
 * getters return the kept copies without consulting the table.
 */
#include "autogauge/VekAGX.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include "autogauge/CGuideWave.h"
#include "autogauge/COffsetLookupTable.h"
#include "autogauge/CWave.h"
#include "core/CIniFile.h"
#include "core/Data.h"
#include "core/ProgramConstants.h"
#include "core/VekCLocale.h"
#include "core/VekCaX.h"

namespace {

bool EqualsNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) !=
            std::toupper(static_cast<unsigned char>(*b)))
            return false;
    // Both texts must end together, so "Y" does not match "YES".
    return *a == *b;
}

// Matters where long has 64 bits; a plain cast there would drop the high bits instead of stopping
// at the limit.
int32_t ClampToInt32(long v) {
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

int AGTruthWord(const char* text) {
    if (!text || !*text)
        return -1;
    // The first character alone decides here, so "10" counts as 1 and "0.5" as 0.
    if (text[0] == '1')
        return 1;
    if (text[0] == '0')
        return 0;
    for (const char* word : {"Y", "YES", "TRUE", "ON", "IN"})
        if (EqualsNoCase(text, word))
            return 1;
    for (const char* word : {"N", "NO", "FALSE", "OFF", "OUT"})
        if (EqualsNoCase(text, word))
            return 0;
    return -1;
}

int32_t AGTextToInt(const char* text) {
    if (!text)
        return 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return ClampToInt32(VekStrToL(text, nullptr, 16));
    return ClampToInt32(VekStrToL(text, nullptr, 10));
}

// Unlike AGTextToInt, "0x1F" gives 0 here, since reading stops at the x; there it gives 31.
int32_t AGTextToDecimalInt(const char* text) {
    return text ? ClampToInt32(VekStrToL(text, nullptr, 10)) : 0;
}

double AGTextToDouble(const char* text) {
    return text ? VekStrToD(text, nullptr) : 0.0;
}

// ---------------------------------------------------------------------------------------------

VekAGX::VekAGX() : m_pDataWave(std::make_unique<CDataWave>(this)) {}

// Defined here because the unique_ptr members need the complete wave and look-up table types,
// which the header only declares.
VekAGX::~VekAGX() = default;

void VekAGX::SetPanel(const char* name) {
    std::memset(m_szPanel, 0, sizeof m_szPanel);
    // At most 15 characters are copied into the 16 zeroed bytes, so the name stays terminated.
    if (name)
        std::strncpy(m_szPanel, name, sizeof m_szPanel - 1);
}

void VekAGX::GetCalRecordKeys(std::string& group, std::string& recordId) const {
    group.clear();
    recordId.clear();
    if (m_pCalRecord) {
        if (const char* text = m_pCalRecord->GetGroup())
            group = text;
        if (const char* text = m_pCalRecord->GetRecordId())
            recordId = text;
    }
}

double VekAGX::GetRecordInterval() const {
    if (m_pJobRecord) {
        if (RefPtr<Data<short>> wave = m_pJobRecord->GetWave())
            return wave->interval;
    }
    // The data wave keeps its interval in ns, hence the factor; an interval of 4 ns gives 4e-9 s.
    return m_pDataWave ? m_pDataWave->GetInterval() * 1e-9 : 0.0;
}

bool VekAGX::LoadParameters(CIniFile& ini) {
    if (!m_pParams)
        return false;
    // Set on the variables themselves: the table's byte budget is the size of its stored block
    // and must not turn parameters away. Set all at once, as a file may hold many thousands.
    std::vector<std::pair<std::string, std::string>> texts;
    int32_t groupNumber = 0;
    for (int k = 0; k < ini.GetKeyCount(); ++k) {
        const std::string section = ini.GetKeyName(k);
        std::string group;
        // A group section holds the parameters of a group of calibration records.
        if (IsGroupConfigSection(section)) {
            // The group name stops one character before the suffix (the blank between them).
            const size_t at = section.size() - kGroupConfigSuffix.size();
            // With "Foo" and one blank before the suffix, at is 4 and three characters are kept.
            // The test for 0 keeps the unsigned subtraction from wrapping when the section is the
            // suffix alone.
            group = section.substr(0, at > 0 ? at - 1 : 0);
            // The default group takes no number; nor does a section without a group name, whose
            // empty number would end every later group search.
            if (group != "*" && !group.empty()) {
                char name[32];
                // Numbers run on from 0 without gaps, because groupNumber advances only when a
                // name is stored.
                std::snprintf(name, sizeof name, "$Group:%d", groupNumber);
                texts.emplace_back(name, group);
                ++groupNumber;
            }
        }
        for (int v = 0; v < ini.GetValueCount(k); ++v) {
            const std::string valueName = ini.GetValueName(section, v);
            const std::string text = ini.GetValueByIndex(section, v);
            // A value "Gain" in group "Foo" is stored as "Foo:Gain"; outside a group, or with an
            // empty group name, it stays "Gain".
            texts.emplace_back(group.empty() ? valueName : group + ":" + valueName, text);
        }
    }
    return m_pParams->SetEach(texts) == texts.size();
}

bool VekAGX::LookupParameter(const char* name, char* buffer) const {
    // Emptied before the checks, so the overload returning a string can ignore the result and
    // still gets a valid empty text.
    if (buffer)
        buffer[0] = '\0';
    if (!m_pParams || !name || !buffer)
        return false;
    const std::string text = ParameterReader().Group(name);
    // The size includes the terminating zero. No buffer length is passed, so callers must provide
    // kParamBufferSize characters.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return !text.empty();
}

AGParameterReader VekAGX::ParameterReader() const {
    std::string group;
    std::string recordId;
    GetCalRecordKeys(group, recordId);
    return AGParameterReader(m_pParams.Get(), group, recordId);
}

AGStartParameters VekAGX::StartParameters() const {
    // Held values keep every step of a run on the same settings even if the table's contents
    // change meanwhile.
    return m_bHoldParameters ? m_runParameters.start : AGStartParameters::Read(ParameterReader());
}

AGWaveParameters VekAGX::WaveParameters() const {
    return m_bHoldParameters ? m_runParameters.wave : AGWaveParameters::Read(ParameterReader());
}

AGLookupTableParameters VekAGX::LookupTableParameters() const {
    return m_bHoldParameters ? m_runParameters.table
                             : AGLookupTableParameters::Read(ParameterReader());
}

AGFinalParameters VekAGX::FinalParameters() const {
    return m_bHoldParameters ? m_runParameters.final : AGFinalParameters::Read(ParameterReader());
}

std::string VekAGX::LookupParameter(const char* name) const {
    char buffer[kParamBufferSize];
    LookupParameter(name, buffer);
    return buffer;
}

void VekAGX::GetGroupParamBool(const char* name, bool& flag) const {
    char text[kParamBufferSize];
    if (!LookupParameter(name, text))
        return;
    const int word = AGTruthWord(text);
    // An unrecognised word gives -1 and leaves flag as it was, just like an absent parameter.
    if (word >= 0)
        flag = word == 1;
}

bool VekAGX::GetGroupParamInt(const char* name, int32_t& value) const {
    char text[kParamBufferSize];
    if (!LookupParameter(name, text))
        return false;
    // Text without digits still counts as present: value becomes 0 and the result is true.
    value = AGTextToInt(text);
    return true;
}

bool VekAGX::GetGroupParamDouble(const char* name, double& value) const {
    char text[kParamBufferSize];
    if (!LookupParameter(name, text))
        return false;
    value = AGTextToDouble(text);
    return true;
}

std::string VekAGX::GetPlainParameter(const char* name) const {
    if (!m_pParams || !name)
        return {};
    return AGParameterReader(m_pParams.Get(), {}, {}).Plain(name);
}

void VekAGX::GetParamDouble(const char* name, double& value) const {
    const std::string text = GetPlainParameter(name);
    if (!text.empty())
        value = AGTextToDouble(text.c_str());
}

void VekAGX::GetParamBool(const char* name, bool& flag) const {
    // An absent parameter arrives as empty text, which AGTruthWord answers with -1, so no separate
    // test is needed.
    const int word = AGTruthWord(GetPlainParameter(name).c_str());
    if (word >= 0)
        flag = word == 1;
}

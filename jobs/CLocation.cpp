#include "jobs/CLocation.h"

#include <cstdio>
#include <cstring>

#include "core/AsciiVar1.h"
#include "core/VekStringTable.h"

namespace {
constexpr uint32_t kMsgNotAvailable = 9190;  // "n/a"

// A variable's text copied into a buffer of `size` characters (terminator included): its
// length, or -1 when the variable is absent or its text does not fit the buffer whole (a cut
// text would be read as another location or temperature).
int GetFittingString(const AsciiVarTableX& vars, const char* name, char* buf, int size) {
    RefPtr<AsciiVarX> v = vars.Find(name);
    if (!v || v->GetValueLength() >= size)
        return -1;
    return vars.GetString(name, buf, size);
}
}  // namespace

int CBase64::Digit(char c) {
    if (c == '.')
        return 0;
    if (c == '/')
        return 1;
    if (c >= '0' && c <= '9')
        return c - '0' + 2;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 12;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 38;
    return 0;
}

uint32_t CBase64::Decode(const char* text) {
    uint32_t value = 0;
    if (!text)
        return 0;
    for (int i = 0; i < 5 && text[i] != '\0'; ++i)
        value = value * 64 + Digit(text[i]);
    return value;
}

CLocation::CLocation(const char* packed) {
    // Groups of at most 1, 2 and 2 non-blank characters, leading blanks skipped; a group the
    // scan does not reach stays empty.
    char g1[2] = {}, g2[3] = {}, g3[3] = {};
    if (packed)
        std::sscanf(packed, "%1s%2s%2s", g1, g2, g3);
    m_nPlacement = static_cast<int32_t>(CBase64::Decode(g2) & 0xFFF);
    m_nLocation = static_cast<int32_t>(CBase64::Decode(g3) & 0xFFF);
    const uint32_t v = CBase64::Decode(g1);
    m_nSensor = static_cast<int32_t>(v & 7) + 1;
    m_nRobot = static_cast<int32_t>(v >> 3) + 1;
}

CLocation CLocation::ParseName(const std::string& panelName) {
    CLocation loc;
    const char* name = panelName.c_str();
    const size_t n = std::strlen(name);  // the name ends at its first NUL, as the gauge's text does
    if (n >= 3 && std::strncmp(name, "LDL", 3) == 0) {
        std::sscanf(name, "LDL R%d X%d", &loc.m_nRobot, &loc.m_nSensor);
        loc.m_nLocation = 1;
        loc.m_nPlacement = 0;
    } else {
        std::sscanf(name, "L%d R%d X%d P%d", &loc.m_nLocation, &loc.m_nRobot, &loc.m_nSensor,
                    &loc.m_nPlacement);
        if (n >= 3 && std::strcmp(name + n - 3, "DLE") == 0)
            loc.m_nPlacement = 0;
    }
    loc.m_nRobot &= 7;
    loc.m_nSensor &= 7;
    loc.m_nPlacement &= 0xFFF;
    loc.m_nLocation &= 0xFFF;
    return loc;
}

CLocation RecordLocation(const AsciiVarTableX* vars, const std::string& panelName) {
    if (vars) {
        char buf[8] = {};
        if (GetFittingString(*vars, "L", buf, sizeof buf) != -1)
            return CLocation(buf);
    }
    return CLocation::ParseName(panelName);
}

std::string RecordTemperatureText(const AsciiVarTableX* vars) {
    if (vars) {
        char buf[3] = {};
        if (GetFittingString(*vars, "T", buf, sizeof buf) == 2) {
            char text[32];
            std::snprintf(text, sizeof text,
                          "%1.1f \xC2\xB0"
                          "C",
                          CBase64::Decode(buf) / 10.0);
            return text;
        }
    }
    return VekLoadString(kMsgNotAvailable);
}

#include "core/VekCal.h"

#include <algorithm>
#include <cstring>

#include "core/VekCLocale.h"
#include "core/VekStream.h"

namespace {

int Done(const VekOStream& os) {
    return os.Failed() ? 0 : 1;
}

int32_t WriteText(VekOStream& os, const std::string& text) {
    return os.Write(text.data(), static_cast<int32_t>(text.size()));
}

// Reads one line up to its line feed (which is not kept; a CR before it is) or up to the
// longest line, whose remaining characters then read as the next line. Returns false when the
// stream delivered no byte at all. A NUL byte ends the line's text.
bool ReadLine(VekIStream& is, std::string& line) {
    line.clear();
    bool delivered = false;
    char c;
    while (line.size() < static_cast<size_t>(VekCalRecord::kMaxLine)) {
        if (is.Read(&c, 1) != 1)
            break;
        delivered = true;
        if (c == '\n')
            break;
        line.push_back(c);
    }
    line.resize(std::strlen(line.c_str()));
    return delivered;
}

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The characters of a line at a fixed position (fewer when the line is shorter).
std::string Column(const std::string& line, size_t pos, size_t width) {
    if (pos >= line.size())
        return {};
    return line.substr(pos, width);
}

// Removes trailing blanks; a field of blanks only stays as it is.
std::string TrimRightBlanks(std::string s) {
    const size_t last = s.find_last_not_of(' ');
    if (last != std::string::npos)
        s.resize(last + 1);
    return s;
}

// Blank-separated tokens of a number line, each of at most kMaxToken characters (a longer run
// continues as the next token).
std::vector<std::string> Tokens(const std::string& line, size_t wanted) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (tokens.size() < wanted) {
        while (i < line.size() && IsCSpace(line[i]))
            ++i;
        if (i >= line.size())
            break;
        std::string token;
        while (i < line.size() && !IsCSpace(line[i]) &&
               token.size() < static_cast<size_t>(VekCalRecord::kMaxToken))
            token.push_back(line[i++]);
        tokens.push_back(token);
    }
    return tokens;
}

// Decimal conversion as far as the text is a number (an empty or non-numeric text gives 0).
double ToDouble(const std::string& text) {
    return VekStrToD(text.c_str(), nullptr);
}

int16_t ToInt16(const std::string& text) {
    const long v = VekStrToL(text.c_str(), nullptr, 10);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long>(v)));
}

bool StartsWith(const std::string& line, const char* prefix) {
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string NamesLine(const VekCalDataX::Layer& layer) {
    return VekFormat("%-15s %-15s %-8s\r\n", layer.GetName(), layer.GetCode(), layer.GetVendor());
}

}  // namespace

// ---- VekCalRecord -----------------------------------------------------------------------------

int VekCalRecord::Write(VekOStream& os) {
    for (size_t i = 1; i < m_layers.size(); ++i) {
        const VekCalLayer& lower = *m_layers[i];
        if (lower.m_name.IsEmpty())
            break;
        std::string lines = NamesLine(*m_layers[i - 1]) + NamesLine(lower);
        lines += VekFormat("%07.3f %+6.3f %+6.3f %+6.3f %06d %06.3f %06.3f\r\n",
                           double(lower.m_columns[0]), double(lower.m_columns[1]),
                           double(lower.m_columns[2]), double(lower.m_columns[3]),
                           vekcal::TruncToInt32(lower.m_velocity), double(lower.m_column6),
                           double(lower.m_column7));
        WriteText(os, lines);
    }
    WriteText(os, VekFormat("end coatings\r\n%d\r\n%s\r\n%g\r\n%04d\r\n"
                            "reserved1\r\nreserved2\r\nLinear\r\nend build\r\n",
                            int(m_buildNumber), m_highLow ? "High" : "Low", double(m_buildValue),
                            int(m_buildCode)));
    return Done(os);
}

int VekCalRecord::Read(VekIStream& is) {
    return ReadLines(is) == VekReadResult::Complete ? 1 : 0;
}

VekReadResult VekCalRecord::ReadLines(VekIStream& is) {
    m_layers.clear();
    m_layers.emplace_back(new VekCalLayer());
    std::string line;
    if (!ReadLine(is, line) || line.empty())
        return VekReadResult::Nothing;

    // Boundary k: part 0 names layer k, part 1 names layer k + 1, part 2 gives its numbers.
    size_t boundary = 0;
    int part = 0;
    while (!StartsWith(line, "end coatings")) {
        const size_t index = part == 0 ? boundary : boundary + 1;
        if (index >= 32767)
            return VekReadResult::Incomplete;  // beyond the 16-bit layer index
        while (m_layers.size() < index + 1)
            m_layers.emplace_back(new VekCalLayer());
        VekCalLayer& layer = *m_layers[index];
        if (part < 2) {
            layer.m_name.Set(TrimRightBlanks(Column(line, 0, 15)).c_str());
            layer.m_code.Set(TrimRightBlanks(Column(line, 16, 15)).c_str());
            std::string vendor = Column(line, 32, 8);
            const size_t cut = std::min(vendor.find(' '), vendor.find('\r'));
            if (cut != std::string::npos)
                vendor.resize(cut);
            layer.m_vendor.Set(vendor.c_str());
        } else {
            const std::vector<std::string> tokens = Tokens(line, 7);
            float values[7] = {};
            for (size_t t = 0; t < tokens.size(); ++t)
                values[t] = static_cast<float>(ToDouble(tokens[t]));
            std::copy(values, values + 4, layer.m_columns);
            layer.m_velocity = values[4];
            layer.m_column6 = values[5];
            layer.m_column7 = values[6];
        }
        if (++part == 3) {
            part = 0;
            ++boundary;
        }
        if (!ReadLine(is, line))
            return VekReadResult::Incomplete;
    }

    // The build block: four values, then four lines that are not looked at.
    std::string values[4];
    for (std::string& value : values)
        if (!ReadLine(is, value))
            return VekReadResult::Incomplete;
    for (int i = 0; i < 4; ++i)
        if (!ReadLine(is, line))
            return VekReadResult::Incomplete;
    m_buildNumber = ToInt16(values[0]);
    m_highLow = StartsWith(values[1], "High") ? 1 : 0;
    m_buildValue = static_cast<float>(ToDouble(values[2]));
    m_buildCode = ToInt16(values[3]);
    return VekReadResult::Complete;
}

// ---- VekCal -----------------------------------------------------------------------------------

int VekCal::Write(VekOStream& os) {
    for (const auto& record : m_records)
        record->Write(os);
    return Done(os);
}

int VekCal::Read(VekIStream& is) {
    m_records.clear();
    while (m_records.size() < static_cast<size_t>(kMaxRecords)) {
        RefPtr<VekCalRecord> record(new VekCalRecord());
        const VekReadResult r = record->ReadLines(is);
        if (r == VekReadResult::Nothing)
            return 1;
        if (r != VekReadResult::Complete)
            return 0;
        m_records.push_back(record);
    }
    return 0;
}

/*
 * Writes a log as separated text and reads it back: a quoted header line, then a line per record
 * with its own fields, a counted block of variables inside one pair of quotes, and its layers.
 * Writing runs from VekCSVLog through WriteLine to the TextOf functions, which build the text as
 * strings. Reading takes the same order, mostly through ReadField, one field a call. Separator,
 * quote and the LineEnded flag are class-wide state, so a VekCSVLog must have been constructed
 * first. LineEnded tells the next scan that its line is over, and must be clear again when a new
 * record starts.
 */
#include "core/VekCSVLog.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>

#include "core/VekCLocale.h"
#include "core/VekStream.h"

namespace {

// Room for the texts and numbers the scanner returns.
constexpr int kFieldLength = 127;
constexpr int kCountLength = 31;
// Fields of the header line: 11 named ones, 7 groups of 7 layer columns and the empty field
// that marks the end of the line.
constexpr int kHeaderScans = 61;

const char* const kRecordColumns[] = {"Date",     "Time",     "Grade",    "Job",
                                      "Panel",    "Operator", "Atten",    "NSamples",
                                      "Revision", "VarCount", "Variables"};
const char* const kLayerColumns[] = {"Coating_Name", "Coating_Code", "Coating_Vendor", "Velocity",
                                     "Interval",     "Thickness",    "Confidence"};

int Emit(VekOStream& os, const std::string& text) {
    return os.Write(text.data(), static_cast<int32_t>(text.size()));
}

std::string Quoted(const char* text, VekLogWriteReport* report) {
    const char quote = VekCSVLog::QuoteChar;
    const char standIn = veklog::QuoteStandIn(quote);
    return quote +
           veklog::Carryable(text, std::string_view(&quote, 1), std::string_view(&standIn, 1),
                             report) +
           quote;
}

std::string Number(double value) {
    return veklog::FormatNumber(VekCSVLog::DecimalPoint, "%f", value);
}

float ParseFloat(const char* text) {
    return static_cast<float>(veklog::ParseNumber(text, VekCSVLog::DecimalPoint));
}

// "%d": leading blanks, a sign and digits; false when there is no number.
bool ParseInt(const char* text, int* value) {
    // *value stays untouched when there is no number, so the caller's preset is the fallback: 0 in
    // ParseShort, the current count in VekLogVarTable::Read.
    char* end = nullptr;
    const long v = VekStrToL(text, &end, 10);
    if (end == text)
        return false;
    *value = static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
    return true;
}

int16_t ParseShort(const char* text) {
    int v = 0;
    ParseInt(text, &v);
    return static_cast<int16_t>(v);
}

// A layer text of blanks only stands for an empty one: an empty quoted text would end the
// record's layers when read back.
const char* LayerText(const char* text) {
    return text[0] ? text : " ";
}

// The reading side of LayerText: one or more spaces and nothing else. An empty text gives false.
bool IsBlank(const char* text) {
    return text[0] && std::all_of(text, text + std::strlen(text), [](char c) { return c == ' '; });
}

// Logs written on Windows end their lines with CR LF, which the text-mode streams there read as a
// line feed; this reader does the same, so those files read in step. A lone CR stays.
class CrLfAsLf : public VekIStream {
public:
    explicit CrLfAsLf(VekIStream& in) : m_in(in) {}
    // A held character has already left m_in, so the end is not reached until it has been handed
    // out.
    bool AtEnd() override { return !m_bHeld && m_in.AtEnd(); }
    int32_t Read(void* buf, int32_t count) override {
        auto* out = static_cast<char*>(buf);
        int32_t n = 0;
        while (n < count) {
            char c;
            if (m_bHeld) {
                c = m_cHeld;
                m_bHeld = false;
            } else if (m_in.Read(&c, 1) != 1) {
                break;
            }
            // Looks one character past a CR. A line feed replaces the pair, anything else is held
            // for the next turn, and a CR that ends the input is passed on as it is. "a\rb\r\n"
            // comes out as "a\rb\n". One held character is enough, since the slot is emptied
            // before the next look ahead.
            if (c == '\r' && m_in.Read(&m_cHeld, 1) == 1) {
                if (m_cHeld == '\n')
                    c = '\n';
                else
                    m_bHeld = true;
            }
            out[n++] = c;
        }
        return n;
    }

private:
    VekIStream& m_in;
    char m_cHeld = 0;
    bool m_bHeld = false;
};

}  // namespace

// ---- VekLogVar ----

std::string VekLogVar::TextOf(const AsciiVar1& var, VekLogWriteReport* report) {
    const char quote = VekCSVLog::QuoteChar;
    const char forbidden[] = {quote, Terminator};
    const char standIns[] = {veklog::QuoteStandIn(quote), Terminator == ',' ? ':' : ','};
    const std::string_view bad(forbidden, 2), good(standIns, 2);
    VekLogWriteReport local;
    std::string text;
    if (!var.Name().empty())
        text += veklog::Carryable(var.Name().c_str(), bad, good, &local);
    if (!var.Value().empty())
        text += "=" + veklog::Carryable(var.Value().c_str(), bad, good, &local);
    if (!text.empty())
        text += Terminator;
    // Name and value are checked separately but make one text, so a variable altered in both still
    // counts once.
    if (report && local.nAlteredTexts)
        ++report->nAlteredTexts;
    return text;
}

int VekLogVar::Write(VekOStream& os) {
    const std::string text = TextOf(*this, nullptr);
    return text.empty() ? 0 : Emit(os, text);
}

int VekLogVar::Read(VekIStream& is) {
    bool blockEnded = false;
    return ReadVariable(is, &blockEnded);
}

int VekLogVar::ReadVariable(VekIStream& is, bool* blockEnded) {
    *blockEnded = false;
    std::string text;
    int taken = 0;
    char c;
    while (is.Read(&c, 1) == 1) {
        if (c == VekCSVLog::QuoteChar) {
            *blockEnded = true;  // the end of the block, not part of the variable
            break;
        }
        // The terminator counts as taken but the quote does not: "A=1;" gives 4 and a lone ";"
        // gives 1, while 0 is left to mean that no variable was there.
        ++taken;
        if (c == Terminator)
            break;
        if (static_cast<int>(text.size()) == kMaxText)
            return 0;
        text += c;
    }
    if (taken == 0)
        return 0;
    // The name is the text up to the first "=", the value the rest: the line form of the base.
    text += '\n';
    SetString("");
    VekIMemStream line(text.data(), static_cast<int32_t>(text.size()));
    AsciiVar1::Read(line);
    return taken;
}

// ---- VekLogVarTable ----

// The ".csv" form has no byte budget: the table takes whatever fits its slots.
VekLogVarTable::VekLogVarTable() : AsciiVar1Table(kInitialSlots, INT32_MAX - 4) {}

RefPtr<AsciiVarX> VekLogVarTable::FindOrAdd(const char* name) {
    if (auto v = Find(name))
        return v;
    int32_t slot = -1;
    // An empty slot among those in use is filled before the range grows. With A, empty, C the new
    // variable goes to index 1 and m_nInUse stays 3, while m_nCount, the number of filled slots,
    // goes up.
    for (int32_t i = 0; i < m_nInUse; ++i) {
        if (!m_slots[static_cast<size_t>(i)]) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        if (m_nInUse >= m_nCapacity)
            return nullptr;
        slot = m_nInUse++;
    }
    RefPtr<VekLogVar> var = new VekLogVar(name);
    m_slots[static_cast<size_t>(slot)] = var.Get();
    ++m_nCount;
    SlotsChanged();
    return RefPtr<AsciiVarX>(var);
}

// The count stands before the block but is known only after it is built, so the block is gathered
// first. Variables A=1 and B=2 with a comma separator give 2,"A=1;B=2;" and an empty table gives
// 0,"".
std::string VekLogVarTable::TextOf(VekLogWriteReport* report) const {
    std::string block;
    int32_t n = 0;
    for (int32_t i = 0; i < m_nInUse; ++i) {
        const auto& var = m_slots[static_cast<size_t>(i)];
        if (!var)
            continue;
        const std::string text = VekLogVar::TextOf(*var, report);
        if (text.empty())
            continue;  // a variable without name and value writes nothing, so it is not counted
        block += text;
        ++n;
    }
    return VekFormat("%d", n) + VekCSVLog::Separator + VekCSVLog::QuoteChar + block +
           VekCSVLog::QuoteChar;
}

int VekLogVarTable::Write(VekOStream& os) {
    Emit(os, TextOf(nullptr));
    return os.Failed() ? 0 : 1;
}

int VekLogVarTable::Read(VekIStream& is) {
    char countText[kCountLength + 1];
    int total = VekCSVLog::ReadField(is, countText, kCountLength);
    int count = m_nCount;
    ParseInt(countText, &count);

    char c;
    is.Read(&c, 1);  // the opening quote

    SlotsChanged();
    // The slots grow only when the count in the file asks for more, and by no more than
    // kMaxVariables, so a huge count cannot size the allocation.
    if (count > m_nCapacity) {
        m_nCapacity = std::min(count, kMaxVariables);
        m_slots.assign(static_cast<size_t>(m_nCapacity), nullptr);
    }
    int32_t stored = 0;
    bool blockEnded = false;
    for (int i = 0; i < count && !blockEnded; ++i) {
        RefPtr<VekLogVar> var = new VekLogVar;
        const int taken = var->ReadVariable(is, &blockEnded);
        if (taken == 0)
            break;
        total += taken;
        // Variables beyond the capacity are read but not stored, which keeps the stream in step
        // with the fields that follow the block.
        if (stored < m_nCapacity)
            m_slots[static_cast<size_t>(stored++)] = var.Get();
    }
    for (int32_t i = stored; i < m_nCapacity; ++i)
        m_slots[static_cast<size_t>(i)] = nullptr;

    // The closing quote (unless a variable read took it), then the separator after the block.
    // A line end there means the line holds no layers.
    bool separatorFollows = blockEnded;
    // With a correct count the closing quote is still unread here, and the separator after it has
    // to be taken as well. If the count was too high, ReadVariable has already taken the quote and
    // only the separator remains. At a line end LineEnded is set, so the first layer scan returns
    // an empty field at once and the record gets no layers.
    if (!blockEnded && is.Read(&c, 1) == 1) {
        if (c == VekCSVLog::LineEnd)
            VekCSVLog::LineEnded = true;
        else
            separatorFollows = c != VekCSVLog::Separator;
    }
    if (separatorFollows && is.Read(&c, 1) == 1 && c == VekCSVLog::LineEnd)
        VekCSVLog::LineEnded = true;

    // The variables read are packed from slot 0 without gaps, so both numbers are the same.
    m_nCount = m_nInUse = stored;
    return total;
}

// ---- VekCSVLogLayer ----

std::string VekCSVLogLayer::TextOf(const VekLoX::Record::Layer& layer, VekLogWriteReport* report) {
    const char sep = VekCSVLog::Separator;
    std::string s;
    // Each field brings its separator in front, because a layer continues a line already begun.
    // The seven fields must stay in the order in which Read scans them.
    for (const char* text : {layer.GetName(), layer.GetCode(), layer.GetVendor()})
        s += sep + Quoted(LayerText(text), report);
    for (float value :
         {layer.GetVelocity(), layer.GetTime(), layer.GetThickness(), layer.GetConfidence()})
        s += sep + Number(value);
    return s;
}

int VekCSVLogLayer::Write(VekOStream& os) {
    return Emit(os, TextOf(*this, nullptr));
}

int VekCSVLogLayer::Read(VekIStream& is) {
    char buf[kFieldLength + 1];
    int total = 0;
    // Texts and numbers are stored as they are scanned; an empty field ends the layers.
    auto scan = [&] {
        const int n = VekCSVLog::ReadField(is, buf, kFieldLength);
        total += n;
        return n;
    };
    auto text = [&](void (VekLogLayer::*set)(const char*)) {
        // The length is taken before blanks are turned into an empty text. The " " written by
        // LayerText therefore counts as 1 and the layer goes on, where a truly empty field returns
        // 0 and ends the layers.
        const int n = scan();
        (this->*set)(IsBlank(buf) ? "" : buf);
        return n;
    };
    if (!text(&VekLogLayer::SetName) || !text(&VekLogLayer::SetCode) ||
        !text(&VekLogLayer::SetVendor))
        return 0;
    int n = scan();
    m_fVelocity = ParseFloat(buf);
    if (!n)
        return 0;
    // This is the one field whose length is not checked: an empty one does not end the layers.
    scan();
    m_fTime = ParseFloat(buf);
    n = scan();
    m_fThickness = ParseFloat(buf);
    if (!n)
        return 0;
    n = scan();
    m_fConfidence = ParseFloat(buf);
    if (!n)
        return 0;
    return total;
}

// ---- VekCSVLogRecord ----

VekCSVLogRecord::VekCSVLogRecord() : m_pVars(new VekLogVarTable) {}

RefPtr<VekLogLayer> VekCSVLogRecord::MakeLayer() const {
    return new VekCSVLogLayer;
}

int VekCSVLogRecord::WriteLine(VekOStream& os, VekLogWriteReport* report) const {
    const char sep = VekCSVLog::Separator;
    // The line end comes before the record, not after it. The header is written without one, so
    // the last line of the file has none either.
    std::string own(1, VekCSVLog::LineEnd);
    own += Quoted(m_szDate, report);
    for (const char* text : {m_szTime, m_szGrade, m_szJob, m_szPanel, m_szOperator})
        own += sep + Quoted(text, report);
    own += sep + VekFormat("%d", m_nAtten);
    own += sep + VekFormat("%d", m_nSampleCount);
    own += sep + Number(m_fRevision);
    // Only the result for the record's own fields is returned; the variables and layers written
    // below are not part of it.
    const int written = Emit(os, own);

    std::string rest = sep + m_pVars->TextOf(report);
    const int32_t layers = std::min(GetLayerCount(), kMaxLayers);
    for (int32_t i = 0; i < layers; ++i)
        rest += VekCSVLogLayer::TextOf(*m_layers[static_cast<size_t>(i)], report);
    // Layers beyond kMaxLayers have no columns in the header, so they are left out and counted in
    // the report.
    if (report)
        report->nDroppedLayers += GetLayerCount() - layers;
    Emit(os, rest);
    return written;
}

int VekCSVLogRecord::Write(VekOStream& os) {
    return WriteLine(os, nullptr);
}

int VekCSVLogRecord::Read(VekIStream& is) {
    char buf[kFieldLength + 1];
    int total = 0;
    auto scan = [&] {
        total += VekCSVLog::ReadField(is, buf, kFieldLength);
        return buf;
    };
    // The scans below follow the order of WriteLine. The total counts the characters of the
    // fields, and a total of 0 is how VekCSVLog::Read learns that there are no more records.
    ClearFields();
    SetDate(scan());
    SetTime(scan());
    SetGrade(scan());
    SetJob(scan());
    SetPanel(scan());
    SetOperator(scan());
    m_nAtten = ParseShort(scan());
    m_nSampleCount = ParseShort(scan());
    m_fRevision = ParseFloat(scan());
    total += m_pVars->Read(is);

    m_layers.clear();
    while (GetLayerCount() < kMaxLayers) {
        RefPtr<VekLogLayer> layer = MakeLayer();
        const int n = layer->Read(is);
        // A layer that stopped at an empty field is dropped here, with whatever it had already
        // stored.
        if (n == 0)
            break;
        total += n;
        m_layers.push_back(layer);
    }
    // With fewer layers, the scan that finds none uses up LineEnded. A full set stops without that
    // scan, so the flag would still be set and the next record would lose its date.
    if (GetLayerCount() == kMaxLayers)
        VekCSVLog::LineEnded = false;  // the next record starts on the next line
    return total;
}

// ---- VekCSVLog ----

VekCSVLog::VekCSVLog(char separator) {
    // Records, layers and variables read these class-wide values directly, and the base class has
    // its own set, so both are filled alike. The decimal point is derived from the separator.
    QuoteChar = '"';
    Separator = separator;
    LineEnd = '\n';
    DecimalPoint = DecimalPointFor(separator);
    VekLogVar::Terminator = ';';
    VekLog::QuoteChar = '"';
    VekLog::Separator = separator;
    VekLog::LineEnd = '\n';
    VekLog::DecimalPoint = DecimalPoint;
}

RefPtr<VekLogRecord> VekCSVLog::MakeRecord() const {
    return new VekCSVLogRecord;
}

int VekCSVLog::ReadField(VekIStream& is, char* buf, int maxLength) {
    // The line end was taken with the field before, so this call returns an empty field without
    // reading anything. The flag works once: the call after it reads from the next line.
    if (LineEnded) {
        LineEnded = false;
        buf[0] = '\0';
        return 0;
    }
    bool inQuotes = false;
    bool closed = false;
    int length = 0;
    char c;
    while (length < maxLength && is.Read(&c, 1) == 1) {
        // The first quote opens the text and the next one closes it. In between, separators and
        // line ends are ordinary characters: with a comma separator, "a,b", in quotes gives the
        // three characters a,b.
        if (c == QuoteChar) {
            if (inQuotes)
                closed = !closed;
            inQuotes = !inQuotes;
        } else if (!closed) {
            if (inQuotes)
                buf[length++] = c;
            else if (c == LineEnd)
                LineEnded = true;
            else if (c != Separator)
                buf[length++] = c;
        } else if (c == LineEnd && !inQuotes) {
            LineEnded = true;
        }
        if (inQuotes)
            continue;
        // After the closing quote one more character is taken, normally the separator or line end,
        // so that the next call starts on its own field.
        if (closed) {
            if (c == QuoteChar)
                continue;
            break;
        }
        if (c == Separator || c == LineEnd)
            break;
    }
    buf[length] = '\0';
    return length;
}

int VekCSVLog::Write(VekOStream& os) {
    m_report = {};
    std::string header;
    for (const char* name : kRecordColumns) {
        if (!header.empty())
            header += Separator;
        header += std::string("\"") + name + "\"";
    }
    // Layer columns are numbered from 0, so the first group starts with "Coating_Name_0".
    for (int i = 0; i < VekCSVLogRecord::kMaxLayers; ++i)
        for (const char* name : kLayerColumns)
            header += Separator + VekFormat("\"%s_%d\"", name, i);
    Emit(os, header);
    // WriteLine is called instead of Write so that altered texts and dropped layers reach
    // m_report. The cast relies on the records being of the type MakeRecord creates.
    for (const auto& record : m_records)
        static_cast<const VekCSVLogRecord&>(*record).WriteLine(os, &m_report);
    return os.Failed() ? 0 : 1;
}

int VekCSVLog::Read(VekIStream& input) {
    LineEnded = false;  // nothing of an earlier file carries over
    CrLfAsLf is(input);
    char buf[kFieldLength + 1];
    // The scan of the 60th heading also takes the line end and sets LineEnded. The 61st uses up
    // that flag, so the first record starts with its date.
    for (int i = 0; i < kHeaderScans; ++i)
        ReadField(is, buf, kFieldLength);
    for (;;) {
        RefPtr<VekLogRecord> record = MakeRecord();
        if (record->Read(is) == 0)
            break;
        // Records are added after those the log already holds; nothing is cleared first.
        m_records.push_back(record);
    }
    LineEnded = false;
    return 1;
}

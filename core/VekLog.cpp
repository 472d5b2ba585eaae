/*
 * Turns measurement records into lines of quoted, padded texts and numbers, and parses such lines
 * back. Writing runs from log to record to layer through the WriteText methods, which in a log
 * write share one report, reset at the start. Reading mirrors this: NextField steps over quotes
 * and separators, then a small helper takes the value, so fields must be read in the order they
 * were written. The static format characters steer both directions and must not change midway. The
 * byte-stream forms of the log go through memory streams with their own number locale.
 */
#include "core/VekLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>

#include "core/VekCLocale.h"
#include "core/VekStream.h"

namespace {

using Traits = std::char_traits<char>;

constexpr const char* kWhiteSpace = " \t\n\v\f\r";
// The longest text the reader takes for one field.
constexpr int kMaxFieldText = 255;

// Compares in the stream's int type, where a character is never equal to end of input. As a plain
// signed char, byte 255 could pass for it.
bool Is(Traits::int_type c, char ch) {
    return c == Traits::to_int_type(ch);
}

// When only white space is left, find_last_not_of gives npos and the whole text goes; "ab  " gives
// 1 and is cut from 2.
void TrimTrailingSpace(std::string& s) {
    const auto end = s.find_last_not_of(kWhiteSpace);
    s.erase(end == std::string::npos ? 0 : end + 1);
}

class DecimalPunct : public std::numpunct<char> {
public:
    explicit DecimalPunct(char decimalPoint) : m_cDecimalPoint(decimalPoint) {}

protected:
    char do_decimal_point() const override { return m_cDecimalPoint; }
    // Only kept different from the decimal character: with the empty grouping below, nothing is
    // put between digits.
    char do_thousands_sep() const override { return m_cDecimalPoint == ',' ? '.' : ','; }
    std::string do_grouping() const override { return {}; }

private:
    char m_cDecimalPoint;
};

// Taking the character from the stream keeps FormatNumber and ParseNumber in step with the >> that
// reads the other numbers.
char StreamDecimalPoint(const std::ios_base& stream) {
    return std::use_facet<std::numpunct<char>>(stream.getloc()).decimal_point();
}

// A text field of the ".prn" form: quoted, padded with blanks to its width, then the separator.
// The reader ends a text at the quote character and takes a separator right after the opening
// quote for a field boundary, so neither may stand there.
void WriteTextField(std::ostream& os, const char* text, size_t width, VekLogWriteReport* report) {
    const char quote = VekLog::QuoteChar;
    const char standIn = veklog::QuoteStandIn(quote);
    // No report is passed on: the change is counted below, so a text altered in both ways counts
    // once.
    std::string s = veklog::Carryable(text, std::string_view(&quote, 1),
                                      std::string_view(&standIn, 1), nullptr);
    // NextField would take the opening quote and this separator for the end of the previous field,
    // so ",A" is written as "-A".
    if (!s.empty() && s[0] == VekLog::Separator)
        s[0] = '-';
    // Compared before the padding, so added blanks do not count as an alteration.
    if (report && s != text)
        ++report->nAlteredTexts;
    if (s.size() < width)
        s.append(width - s.size(), ' ');
    os << quote << s << quote << VekLog::Separator;
}

// The text up to the next separator (left unread), at most kMaxFieldText characters.
std::string ReadToSeparator(std::istream& is) {
    std::string s;
    for (;;) {
        const auto c = is.peek();
        if (c == Traits::eof() || Is(c, VekLog::Separator))
            break;
        // Tested before the next character is taken, so 255 characters pass and a 256th fails the
        // stream. Without the limit a lost separator could pull in the rest of the input.
        if (static_cast<int>(s.size()) == kMaxFieldText) {
            is.setstate(std::ios::failbit);
            break;
        }
        s += Traits::to_char_type(is.get());
    }
    return s;
}

// A layer's time or thickness: the text up to the separator, parsed as a number with the
// stream's decimal character; -1 when the field is missing or blank.
float ReadOptionalNumber(std::istream& is) {
    if (!VekLog::NextField(is))
        return -1.0f;
    // The writer fills a missing value with blanks, which NextField does not see as an empty
    // field. A plain >> would skip them, meet the separator and fail the stream, so the text is
    // taken whole and tested after trimming.
    std::string text = ReadToSeparator(is);
    TrimTrailingSpace(text);
    if (text.empty())
        return -1.0f;
    return static_cast<float>(veklog::ParseNumber(text.c_str(), StreamDecimalPoint(is)));
}

// An empty field leaves value as it was, so callers zero it first. The separator must differ from
// the stream's decimal character, or >> would read on into the next field.
template <class T>
void ReadNumberField(std::istream& is, T& value) {
    if (VekLog::NextField(is))
        is >> value;
}

void ReadTextField(std::istream& is, char* field, int fieldSize) {
    if (VekLog::NextField(is))
        VekLog::ReadText(is, field, fieldSize);
}

// The container operations of logs and records. Indexes and counts outside the list leave it
// alone; the getter throws IndexError.
template <class T>
void EraseAt(std::vector<T>& items, int16_t index) {
    if (index >= 0 && size_t(index) < items.size())
        items.erase(items.begin() + index);
}

// Takes a maker instead of an item, so nothing is created for an index that is refused.
template <class T, class Make>
void InsertAt(std::vector<T>& items, int16_t index, Make make) {
    if (index >= 0 && size_t(index) <= items.size())
        items.insert(items.begin() + index, make());
}

// Shrinking drops items from the end. Growing calls make for each new slot, because the vector's
// own resize would add null handles, which the write loops would dereference.
template <class T, class Make>
void Resize(std::vector<T>& items, int16_t count, Make make) {
    if (count < 0)
        return;
    if (size_t(count) < items.size())
        items.resize(size_t(count));
    while (items.size() < size_t(count))
        items.push_back(make());
}

// The returned handle shares the stored object: changes made through it show in the list, and the
// object outlives an erase while the handle is held.
template <class Base, class T>
RefPtr<Base> At(const std::vector<RefPtr<T>>& items, int32_t index) {
    const auto count = static_cast<int32_t>(items.size());
    if (index < 0 || index >= count)
        throw VekLoX::IndexError(index, count);
    return RefPtr<Base>(items[size_t(index)].Get());
}

// The order is that of the fields in VekLogRecord::WriteText; the layer fields follow the last one
// without names.
const char* const kHeaderNames[] = {"Date",  "Time",    "Revision", "Operator", "Job Number",
                                    "Panel", "Samples", "Atten",    "Grade",    "Layers"};

}  // namespace

namespace veklog {

// A null text empties the field. strnlen stops at fieldSize - 1, so the terminator has room: 20
// characters put into 16 bytes keep 15.
void CopyField(char* field, int fieldSize, const char* text) {
    if (fieldSize <= 0)
        return;
    const size_t n = text ? strnlen(text, static_cast<size_t>(fieldSize - 1)) : 0;
    if (n)
        std::memcpy(field, text, n);
    field[n] = '\0';
}

// Characters are swapped one for one, so the length stays the same. A forbidden character without
// a partner in standIns is left as it is and does not count as a change.
std::string Carryable(const char* text, std::string_view forbidden, std::string_view standIns,
                      VekLogWriteReport* report) {
    std::string s = text ? text : "";
    bool changed = false;
    for (char& c : s) {
        const auto at = forbidden.find(c);
        if (at != std::string_view::npos && at < standIns.size()) {
            c = standIns[at];
            changed = true;
        }
    }
    if (changed && report)
        ++report->nAlteredTexts;
    return s;
}

char QuoteStandIn(char quote) {
    return quote == '\'' ? '`' : '\'';
}

// For example 1.5 with "%6.3f" and ',' gives " 1,500".
std::string FormatNumber(char decimalPoint, const char* format, double value) {
    std::string s = VekFormat(format, value);
    if (decimalPoint != '.')
        std::replace(s.begin(), s.end(), '.', decimalPoint);
    return s;
}

// Undoes FormatNumber: with ',' the text "1,500" becomes "1.500" before it is converted. Null
// counts as an empty text.
double ParseNumber(const char* text, char decimalPoint) {
    std::string s = text ? text : "";
    if (decimalPoint != '.')
        std::replace(s.begin(), s.end(), decimalPoint, '.');
    return VekStrToD(s.c_str(), nullptr);
}

}  // namespace veklog

// ---- VekLogLayer ----

VekLogLayer::VekLogLayer()
    : m_szName{},
      m_szCode{},
      m_szVendor{},
      m_fCarried1(0),
      m_fCarried2(0),
      m_fVelocity(0),
      m_fTime(0),
      m_fThickness(0),
      m_fConfidence(0) {}

void VekLogLayer::SetName(const char* text) {
    veklog::CopyField(m_szName, sizeof m_szName, text);
}
void VekLogLayer::SetCode(const char* text) {
    veklog::CopyField(m_szCode, sizeof m_szCode, text);
}
void VekLogLayer::SetVendor(const char* text) {
    veklog::CopyField(m_szVendor, sizeof m_szVendor, text);
}

// Order and number of fields must match Read. The confidence is not part of the text.
void VekLogLayer::WriteText(std::ostream& os, VekLogWriteReport* report) const {
    const char sep = VekLog::Separator;
    const char dp = StreamDecimalPoint(os);
    // Each width is the field size minus one, so the longest stored text just fills its column.
    WriteTextField(os, m_szName, 15, report);
    WriteTextField(os, m_szCode, 15, report);
    WriteTextField(os, m_szVendor, 8, report);
    os << veklog::FormatNumber(dp, "%.2f", m_fCarried1) << sep;
    os << veklog::FormatNumber(dp, "%.2f", m_fCarried2) << sep;
    // The # flag keeps the decimal point though no digits follow: 2300 gives "  2300.".
    os << veklog::FormatNumber(dp, "%#7.0f", m_fVelocity) << sep;
    // Without a thickness the echo time means nothing: both are left blank.
    const bool measured = !(m_fThickness < 0);
    // The blanks keep the column widths, and ReadOptionalNumber turns them back into -1 for both
    // values.
    os << (measured ? veklog::FormatNumber(dp, "%6.3f", m_fTime) : std::string(6, ' ')) << sep;
    os << (measured ? veklog::FormatNumber(dp, "%7.3f", m_fThickness) : std::string(7, ' ')) << sep;
}

std::ostream& VekLogLayer::Write(std::ostream& os) {
    WriteText(os, nullptr);
    return os;
}

// The fields are emptied first because the helpers leave a field alone when its text is missing.
// m_fConfidence is not read and keeps its value.
std::istream& VekLogLayer::Read(std::istream& is) {
    m_szName[0] = m_szCode[0] = m_szVendor[0] = '\0';
    m_fCarried1 = m_fCarried2 = m_fVelocity = m_fTime = m_fThickness = 0;
    ReadTextField(is, m_szName, sizeof m_szName);
    ReadTextField(is, m_szCode, sizeof m_szCode);
    ReadTextField(is, m_szVendor, sizeof m_szVendor);
    ReadNumberField(is, m_fCarried1);
    ReadNumberField(is, m_fCarried2);
    ReadNumberField(is, m_fVelocity);
    m_fTime = ReadOptionalNumber(is);
    m_fThickness = ReadOptionalNumber(is);
    return is;
}

// ---- VekLogRecord ----

VekLogRecord::VekLogRecord() {
    ClearFields();
}

// Leaves m_layers alone; Read empties that list itself.
void VekLogRecord::ClearFields() {
    m_szTime[0] = m_szDate[0] = m_szGrade[0] = m_szOperator[0] = m_szJob[0] = m_szPanel[0] = '\0';
    m_fRevision = 0;
    m_nSampleCount = 0;
    m_nAtten = 0;
}

void VekLogRecord::SetDate(const char* text) {
    veklog::CopyField(m_szDate, sizeof m_szDate, text);
}
void VekLogRecord::SetTime(const char* text) {
    veklog::CopyField(m_szTime, sizeof m_szTime, text);
}
void VekLogRecord::SetGrade(const char* text) {
    veklog::CopyField(m_szGrade, sizeof m_szGrade, text);
}
void VekLogRecord::SetJob(const char* text) {
    veklog::CopyField(m_szJob, sizeof m_szJob, text);
}
void VekLogRecord::SetPanel(const char* text) {
    veklog::CopyField(m_szPanel, sizeof m_szPanel, text);
}
void VekLogRecord::SetOperator(const char* text) {
    veklog::CopyField(m_szOperator, sizeof m_szOperator, text);
}

// Insert, set-count and Read all get their layers here, so an override changes the layer type for
// the whole record.
RefPtr<VekLogLayer> VekLogRecord::MakeLayer() const {
    return new VekLogLayer;
}

void VekLogRecord::EraseLayer(int16_t index) {
    EraseAt(m_layers, index);
}

void VekLogRecord::InsertLayer(int16_t index) {
    InsertAt(m_layers, index, [this] { return MakeLayer(); });
}

void VekLogRecord::SetLayerCount(int16_t count) {
    Resize(m_layers, count, [this] { return MakeLayer(); });
}

RefPtr<VekLoX::Record::Layer> VekLogRecord::GetLayer(int32_t index) const {
    return At<Layer>(m_layers, index);
}

void VekLogRecord::WriteText(std::ostream& os, VekLogWriteReport* report) const {
    const char sep = VekLog::Separator;
    const char dp = StreamDecimalPoint(os);
    WriteTextField(os, m_szDate, 10, report);
    WriteTextField(os, m_szTime, 8, report);
    os << veklog::FormatNumber(dp, "%5.2f", m_fRevision) << sep;
    WriteTextField(os, m_szOperator, 15, report);
    WriteTextField(os, m_szJob, 15, report);
    WriteTextField(os, m_szPanel, 15, report);
    // Counts are formatted outside the stream, so digit grouping in the caller's locale cannot get
    // into them.
    os << VekFormat("%d", m_nSampleCount) << sep;
    os << VekFormat("%d", m_nAtten) << sep;
    WriteTextField(os, m_szGrade, 15, report);
    // The form counts the layers between the first and the last.
    os << VekFormat("%d", GetLayerCount() - 2) << sep;
    for (const auto& layer : m_layers)
        layer->WriteText(os, report);
}

std::ostream& VekLogRecord::Write(std::ostream& os) {
    WriteText(os, nullptr);
    return os;
}

// Once the input has ended or a number has failed to parse, peek reports end of input. The fields
// after that point then count as missing and keep their cleared values.
std::istream& VekLogRecord::Read(std::istream& is) {
    is >> std::ws;  // the empty line after the header, the line end of the previous record
    ClearFields();
    int16_t innerLayers = 0;
    ReadTextField(is, m_szDate, sizeof m_szDate);
    ReadTextField(is, m_szTime, sizeof m_szTime);
    if (VekLog::NextField(is)) {
        is >> m_fRevision;
        // Text behind the number, as in "4.20 beta", is dropped, since NextField would throw at
        // it. The line end also stops the loop, so the skip cannot run into the next record.
        for (auto c = is.peek();
             c != Traits::eof() && !Is(c, VekLog::Separator) && !Is(c, VekLog::LineEnd);
             c = is.peek())
            is.get();
    }
    ReadTextField(is, m_szOperator, sizeof m_szOperator);
    ReadTextField(is, m_szJob, sizeof m_szJob);
    ReadTextField(is, m_szPanel, sizeof m_szPanel);
    ReadNumberField(is, m_nSampleCount);
    ReadNumberField(is, m_nAtten);
    ReadTextField(is, m_szGrade, sizeof m_szGrade);
    ReadNumberField(is, innerLayers);

    m_layers.clear();
    // The stored count leaves out the first and last layer: 3 gives five passes, and the -2
    // written for an empty list gives none.
    for (int32_t i = 0; i < int32_t(innerLayers) + 2; ++i) {
        RefPtr<VekLogLayer> layer = MakeLayer();
        layer->Read(is);
        // A layer cut short by the end of the input or a bad number is not added; those before it
        // stay.
        if (!is.good())
            break;
        m_layers.push_back(layer);
    }

    if (is.good()) {
        // The separator that ends the line. When the file ends right after it (a last line
        // without its line end) the record is complete all the same.
        const bool atSeparator = Is(is.peek(), VekLog::Separator);
        VekLog::NextField(is);
        // Looking past the separator set the end-of-file state, and VekLog::Read keeps a record
        // only while the stream is good. The next record then finds no text and ends that loop.
        if (atSeparator && is.eof() && !is.fail())
            is.clear();
    }
    return is;
}

// ---- VekLog ----

std::locale VekLog::NumberLocale(char decimalPoint) {
    // The locale owns the facet and deletes it along with its last user, so nothing has to be
    // freed here.
    return std::locale(std::locale::classic(), new DecimalPunct(decimalPoint));
}

// Each call starts at the quote or separator the previous field left unread. In "ab",12,,7 the
// second call takes the closing quote and comma and stops at 1. The third takes the comma after
// 12, sees another and returns false, leaving it for the fourth, which stops at 7.
bool VekLog::NextField(std::istream& is) {
    auto c = is.peek();
    if (c == Traits::eof())
        return false;
    // The thrown value is a bool, so a handler for std::exception does not catch it.
    if (!Is(c, QuoteChar) && !Is(c, Separator))
        throw false;
    is.get();
    if (Is(c, QuoteChar) && Is(is.peek(), Separator)) {
        is.get();
        c = Traits::to_int_type(Separator);
    }
    if (Is(c, Separator)) {
        const auto next = is.peek();
        if (Is(next, Separator))
            return false;  // an empty unquoted field
        if (Is(next, QuoteChar)) {
            is.get();
            c = next;
        }
    }
    // The second of the two quotes stays unread; the next call takes it as a closing quote.
    if (Is(c, QuoteChar))
        return !Is(is.peek(), QuoteChar);  // two quotes: an empty quoted field
    return true;
}

void VekLog::ReadText(std::istream& is, char* field, int fieldSize) {
    std::string text;
    for (;;) {
        const auto c = is.peek();
        if (c == Traits::eof() || Is(c, QuoteChar) || text.size() == size_t(kMaxFieldText))
            break;
        text += Traits::to_char_type(is.get());
    }
    // Fails only when there was no character at all; an empty text padded with blanks passes and
    // is trimmed to nothing.
    if (text.empty())
        is.setstate(std::ios::failbit);
    // The text has left the stream by now, so a size of 0 simply skips it.
    if (fieldSize <= 0)
        return;
    // Cut before trimming, or a cut just behind a blank would leave that blank at the end.
    text.resize(std::min(text.size(), size_t(fieldSize - 1)));
    TrimTrailingSpace(text);
    veklog::CopyField(field, fieldSize, text.c_str());
}

// Counts the bytes taken, not those kept, so an empty line still returns true and a reading loop
// goes on past it.
bool VekLog::ReadLine(VekIStream& is, std::string& line, int32_t maxBytes) {
    line.clear();
    int32_t taken = 0;
    char c;
    while (taken < maxBytes && is.Read(&c, 1) == 1) {
        ++taken;
        if (c == '\n')
            break;
        if (c != '\r')
            line += c;
    }
    return taken > 0;
}

// Insert, set-count and both Read forms get their records here, so an override changes the record
// type for all of them.
RefPtr<VekLogRecord> VekLog::MakeRecord() const {
    return new VekLogRecord;
}

void VekLog::EraseRecord(int16_t index) {
    EraseAt(m_records, index);
}

void VekLog::InsertRecord(int16_t index) {
    InsertAt(m_records, index, [this] { return MakeRecord(); });
}

void VekLog::SetRecordCount(int16_t count) {
    Resize(m_records, count, [this] { return MakeRecord(); });
}

RefPtr<VekLoX::Record> VekLog::GetRecord(int32_t index) const {
    return At<Record>(m_records, index);
}

void VekLog::WriteHeader(std::ostream& os) const {
    // The header's quotes are fixed, whatever the quote character.
    for (const char* name : kHeaderNames)
        os << '"' << name << '"' << Separator;
    os << LineEnd << LineEnd;
}

// The decimal character comes from the locale of the caller's stream; DecimalPoint plays no part
// here.
std::ostream& VekLog::Write(std::ostream& os) {
    m_report = {};
    WriteHeader(os);
    for (const auto& record : m_records) {
        record->WriteText(os, &m_report);
        os << '\n';
        os.flush();
    }
    return os;
}

std::istream& VekLog::Read(std::istream& is) {
    // The header is only skipped. A line of more than 1023 characters fails the stream, and then
    // no record is read.
    char header[1024];
    is.getline(header, sizeof header);
    m_records.clear();
    for (;;) {
        RefPtr<VekLogRecord> record = MakeRecord();
        record->Read(is);
        // This is the only normal way out, so the returned stream is not good even after a
        // complete read.
        if (!is.good())
            break;
        m_records.push_back(record);
    }
    return is;
}

// Each part is built in memory and sent on before the next, so only one record's text is held at a
// time.
int VekLog::Write(VekOStream& os) {
    m_report = {};
    std::ostringstream text;
    text.imbue(NumberLocale(DecimalPoint));
    auto emit = [&] {
        std::string s = text.str();
        std::string out;
        out.reserve(s.size() + 8);
        for (char c : s) {
            if (c == '\n')
                out += '\r';
            out += c;
        }
        os.Write(out.data(), static_cast<int32_t>(out.size()));
        // Without this the next emit would send the earlier text again.
        text.str({});
    };
    WriteHeader(text);
    emit();
    for (const auto& record : m_records) {
        record->WriteText(text, &m_report);
        text << '\n';
        emit();
    }
    return os.Failed() ? 0 : 1;
}

// Each line gets a stream of its own, so a line that ends early cannot take fields from the next.
// Its record is kept with what was read, whatever the stream's state. An exception from NextField
// passes through and leaves the earlier records in place.
int VekLog::Read(VekIStream& is) {
    m_records.clear();
    std::string line;
    ReadLine(is, line, 1024);
    const std::locale numbers = NumberLocale(DecimalPoint);
    while (ReadLine(is, line, 4096)) {
        // Passes over the empty line that follows the header.
        if (line.empty())
            continue;
        std::istringstream lineStream(line);
        lineStream.imbue(numbers);
        RefPtr<VekLogRecord> record = MakeRecord();
        record->Read(lineStream);
        m_records.push_back(record);
    }
    return 1;
}

/*
 * Turns a measurement log into XML text, collects it in one string and replaces the target file
 * with it at the end. A caller goes through Open, WriteExport and then Close or Discard; the
 * export builds each line with the static builders and hands it to WriteLine, which ignores lines
 * while no document is open. WriteExport's result only says that the units were accepted, so
 * whether a file was written is known from Close alone.
 */
#include "jobs/CXMLData.h"

#include <QString>
#include <cmath>
#include <cstdio>

#include "core/Cp1252.h"
#include "core/RegularFile.h"
#include "core/VekCLocale.h"
#include "core/VekLoX.h"
#include "platform/FileSystemName.h"

// The returned function owns its copy of the separator, so it can outlive the caller's string.
// Only the first "." is replaced, and the separator may be longer than one byte: with "," the
// value 12.5 under "%f" becomes "12,500000". Text without a point passes unchanged.
XmlNumberFormat MakeXmlNumberFormat(std::string decimalSeparator) {
    return [separator = std::move(decimalSeparator)](const char* format, double value) {
        std::string text = VekFormat(format, value);
        const size_t point = text.find('.');
        if (point != std::string::npos)
            text.replace(point, 1, separator);
        return text;
    };
}

CXMLData& CXMLData::GetInstance() {
    // Initialization of a local static is thread-safe, so threads racing for the first call get
    // the same object.
    static CXMLData* instance = new CXMLData;
    return *instance;
}

CXMLData::CXMLData() = default;
CXMLData::~CXMLData() = default;

bool CXMLData::Open(const std::string& path) {
    std::lock_guard lock(m_mutex);
    // The old text is dropped even when the new path is empty, and the writer is then left closed.
    m_document = std::string();
    m_path = path;
    m_bOpen = !path.empty();
    return m_bOpen;
}

bool CXMLData::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_bOpen;
}

void CXMLData::WriteLine(const std::string& line) {
    // The lock covers one line, not a whole export, so lines of two exports running at once would
    // mix in the same document.
    std::lock_guard lock(m_mutex);
    if (m_bOpen)
        m_document += line;
}

bool CXMLData::Close() {
    std::lock_guard lock(m_mutex);
    if (!m_bOpen)
        return false;
    // The path is held as UTF-8 and converted to the platform's file name bytes here. The writer
    // is closed and emptied below whether or not the replacement worked, so another try needs Open
    // and a full export again.
    const bool written = ReplaceFileContents(FileNameToBytes(QString::fromStdString(m_path)),
                                             m_document) == FileReplace::kDone;
    m_bOpen = false;
    m_document = std::string();
    return written;
}

void CXMLData::Discard() {
    std::lock_guard lock(m_mutex);
    m_bOpen = false;
    m_document = std::string();
}

std::string CXMLData::DeclarationLine() {
    return VekFormat("<?%s?>\n", "xml version = \"1.0\" encoding=\"UTF-8\"");
}

std::string CXMLData::DocTypeLine() {
    return VekFormat("<!DOCTYPE %s >\n", "TROVWave SYSTEM \"TROVWave.dtd\"");
}

// The name goes in unescaped, so it must already be a valid XML name, as the literals in
// WriteExport are.
std::string CXMLData::StartTag(const char* name) {
    return std::string("<") + name + ">\n";
}

std::string CXMLData::EndTag(const char* name) {
    return std::string("</") + name + ">\n";
}

std::string CXMLData::TextElement(const char* name, const std::string& text) {
    // The test looks at the text before escaping: empty text gives the self-closing form, while
    // text made only of dropped control characters still gives a start and an end tag with nothing
    // between.
    if (text.empty())
        return std::string("<") + name + " />\n";
    return std::string("<") + name + ">" + ToElementText(text) + "</" + name + ">\n";
}

std::string CXMLData::NumberElement(const char* name, double value,
                                    const XmlNumberFormat& numberFormat) {
    // An empty numberFormat falls back to the plain form with ".", so 0.5 is written as
    // "0.500000".
    return TextElement(name, numberFormat ? numberFormat("%f", value) : VekFormat("%f", value));
}

std::string CXMLData::ToElementText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, a byte such as 0xE9 would be negative, fall under 0x20 and be
        // dropped; the unsigned value prevents that. Quotes stay as they are, so the result suits
        // element text but not attribute values.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '&')
            out += "&amp;";
        else if (byte == '<')
            out += "&lt;";
        else if (byte == '>')
            out += "&gt;";
        else if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            continue;  // XML 1.0 has no way to carry these
        else
            cp1252::AppendUtf8(out, byte);
    }
    return out;
}

// Takes no lock of its own: WriteLine locks the same non-recursive mutex for each line, and
// holding it here would deadlock.
bool CXMLData::WriteExport(const VekLoX& log, int32_t units, const XmlJobFields& fields,
                           const XmlNumberFormat& numberFormat) {
    // The units are settled before the first WriteLine, so a refused value leaves the open
    // document as it was.
    const char* unitsText = units == 1 ? "Microns" : units == 0 ? "Mils" : nullptr;
    if (!unitsText)
        return false;

    // A log without records still gives a valid document: the job information it would take
    // from the first record is left empty.
    RefPtr<VekLoX::Record> first;
    if (log.GetRecordCount() > 0)
        first = log.GetRecord(0);

    WriteLine(DeclarationLine());
    WriteLine(DocTypeLine());
    WriteLine(StartTag("TROVWave"));
    WriteLine(first ? NumberElement("Revision", first->GetRevision(), numberFormat)
                    : TextElement("Revision", ""));
    WriteLine(StartTag("JobInformation"));
    // The export has already put the date into the user's date format.
    WriteLine(TextElement("Date", first ? first->GetDate() : ""));
    WriteLine(TextElement("Id", first ? first->GetJob() : ""));
    WriteLine(TextElement("Operator", first ? first->GetOperator() : ""));
    WriteLine(TextElement("MeasurementUnits", unitsText));
    WriteLine(TextElement("StyleNumber", fields.styleNumber));
    WriteLine(TextElement("Booth", fields.booth));
    WriteLine(TextElement("BaseColor", fields.baseColor));
    WriteLine(EndTag("JobInformation"));
    WriteLine(StartTag("Measurements"));
    for (int32_t r = 0; r < log.GetRecordCount(); ++r) {
        const RefPtr<VekLoX::Record> record = log.GetRecord(r);
        WriteLine(StartTag("Measurement"));
        WriteLine(TextElement("PanelName", record->GetPanel()));
        WriteLine(TextElement("Timestamp", record->GetTime()));
        WriteLine(TextElement("LayerCount",
                              VekFormat("%d", static_cast<int16_t>(record->GetLayerCount()))));
        WriteLine(StartTag("Layers"));
        for (int32_t l = 0; l < record->GetLayerCount(); ++l) {
            const RefPtr<VekLoX::Record::Layer> layer = record->GetLayer(l);
            WriteLine(StartTag("Layer"));
            WriteLine(TextElement("LayerName", layer->GetName()));
            WriteLine(TextElement("LayerCode", layer->GetCode()));
            WriteLine(TextElement("LayerVendor", layer->GetVendor()));
            WriteLine(NumberElement("LayerVelocity", layer->GetVelocity(), numberFormat));
            // A negative thickness empties both time and thickness, but the elements are still
            // written, so every Layer has the same children in the same order. A thickness of 0 is
            // written as a number.
            if (layer->GetThickness() < 0) {
                WriteLine(TextElement("LayerTime", ""));
                WriteLine(TextElement("LayerThickness", ""));
            } else {
                WriteLine(NumberElement("LayerTime", layer->GetTime(), numberFormat));
                WriteLine(NumberElement("LayerThickness", layer->GetThickness(), numberFormat));
            }
            // Single precision, as the layer holds it: 0.85 gives 85.000000.
            const float percent = std::fabs(layer->GetConfidence()) * 100.0f;
            // The sign of the confidence is gone by now: -0.85 is exported as 85.000000 too.
            WriteLine(NumberElement("Confidence", percent, numberFormat));
            WriteLine(EndTag("Layer"));
        }
        WriteLine(EndTag("Layers"));
        WriteLine(EndTag("Measurement"));
    }
    WriteLine(EndTag("Measurements"));
    WriteLine(EndTag("TROVWave"));
    return true;
}

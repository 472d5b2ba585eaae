/*
 * Opens, converts and saves measurement logs and answers record queries on them. Opening reads the
 * file into memory once, parses it by the document's template, then compares the parsed records
 * with the raw lines to find where the file is damaged. Saving runs the other way: the path's
 * extension picks the format, the whole text is built in memory, and only then is the file
 * replaced. The log classes share their format characters across the process, so reading and
 * writing set them first. The query methods go through two bounds-checked lookups and return
 * neutral values for indexes out of range.
 */
#include "jobs/CLoXDoc.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sstream>
#include <string_view>
#include <vector>

#include "core/RegularFile.h"
#include "core/ShowMessageBox.h"
#include "core/VekCSVLog.h"
#include "core/VekLog.h"
#include "core/VekStringTable.h"
#include "platform/FileSystemName.h"
#include "platform/docview/CDocManager.h"
#include "platform/docview/CDocTemplate.h"
#include "settings/COptions.h"

namespace {

// A static inside the function is built on first use, so a runner can be installed at any point of
// start-up. Until then the function object is empty.
CLoXDoc::ExportRunner& Exporter() {
    static CLoXDoc::ExportRunner runner;
    return runner;
}

// The extension of the path's file name from its last ".", dot included, in lower case; empty
// when the name has no ".".
QString LowerExtension(const QString& path) {
    // Only the file name is searched, so a dot in a directory does not count: "logs.v2/run" gives
    // an empty text and "logs.v2/run.PRN" gives ".prn".
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

// Turns a path into the 8-bit text that the message formatting takes.
std::string ToLocal(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The log classes keep their format characters process-wide; constructing the ".csv" log with a
// separator sets those of both log forms. Every read and write sets them first.
void MakeFormatCurrent(char separator) {
    const VekCSVLog current(separator);
}

// The lines of a text without their line ends (and carriage returns before them), each with its
// 1-based line number.
struct TextLine {
    int32_t number = 0;
    std::string_view text;
};

// The views point into the caller's text, which must outlive them. Empty lines are kept so that
// the numbers match the file: "a\n\nb" gives 1 "a", 2 "" and 3 "b". A line end at the very end of
// the text adds no further line.
std::vector<TextLine> LinesOf(std::string_view text) {
    std::vector<TextLine> lines;
    int32_t number = 0;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back({++number, line});
        from = end + 1;
    }
    return lines;
}

// Separators are not blank, so a line of nothing but commas still counts as a record line.
bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t\r\f\v") == std::string_view::npos;
}

// The lines after the header that hold anything: one record each.
std::vector<TextLine> RecordLines(std::string_view text) {
    // The header is dropped by position, whatever it holds. Numbers were given before anything is
    // removed, so a record after a blank line still reports its true line in the file.
    std::vector<TextLine> lines = LinesOf(text);
    if (!lines.empty())
        lines.erase(lines.begin());
    std::erase_if(lines, [](const TextLine& line) { return IsBlank(line.text); });
    return lines;
}

// Fields of a ".csv" line, counted outside quotes; false when a quote is left open (the line
// was cut inside a text).
bool CountCsvFields(std::string_view line, char separator, int32_t* fields) {
    // A doubled quote inside a text flips the state twice and so changes nothing. The count starts
    // at 1 because n separators part n + 1 fields: a,"b,c",d has two outside quotes and gives 3.
    bool inQuotes = false;
    int32_t count = 1;
    for (char c : line) {
        if (c == '"')
            inQuotes = !inQuotes;
        else if (c == separator && !inQuotes)
            ++count;
    }
    *fields = count;
    return !inQuotes;
}

// A ".csv" record line: eleven record fields and seven per layer, at most seven layers.
bool IsWholeCsvRecord(std::string_view line, char separator) {
    int32_t fields = 0;
    if (!CountCsvFields(line, separator, &fields))
        return false;
    // With 25 fields, 14 remain, which is two layers; with 26 the remainder of 15 is no multiple
    // of seven and the line counts as cut. The test for a negative number is needed: 4 fields
    // would leave -7, which also divides by seven without remainder.
    const int32_t layerFields = fields - 11;
    return layerFields >= 0 && layerFields % 7 == 0 &&
           layerFields / 7 <= VekCSVLogRecord::kMaxLayers;
}

// The header names the fields of the greatest number of layers, however few the records use, so
// its count must match exactly.
constexpr int32_t kCsvHeaderFields = 11 + 7 * VekCSVLogRecord::kMaxLayers;

// What a read made of a file: the log, and where it stopped short (0: it did not).
struct LogRead {
    RefPtr<VekLoX> log;
    int32_t damagedLine = 0;
};

// The ".prn" reader stops at the first line it cannot take (or throws there); the records before
// it stay. A line it did not turn into a record is the damage.
LogRead ReadPrn(const std::string& text, const LogNumberFormat& format) {
    MakeFormatCurrent(format.separator);
    RefPtr<VekLog> log = new VekLog;
    std::istringstream in(text);
    // The stream gets its own locale, so the decimal character follows the format handed in and
    // not the process.
    in.imbue(VekLog::NumberLocale(format.decimalPoint));
    try {
        log->Read(in);
    } catch (...) {
        // The stepper met a character where no field can begin; the records before it stay.
    }
    LogRead read{log, 0};
    const std::vector<TextLine> lines = RecordLines(text);
    // A negative count is raised to 0 first; cast as it stands, it would become a huge unsigned
    // number.
    const auto count = static_cast<size_t>(std::max(log->GetRecordCount(), 0));
    if (count < lines.size())
        read.damagedLine = lines[count].number;
    return read;
}

// The ".csv" reader takes whatever a line holds, cut or not; the lines are checked for their
// shape, and the records from the first damaged line on are dropped.
LogRead ReadCsv(const std::string& text, const LogNumberFormat& format) {
    MakeFormatCurrent(format.separator);
    RefPtr<VekCSVLog> log = new VekCSVLog(format.separator);
    std::istringstream in(text);
    log->Read(in);
    LogRead read{log, 0};

    const std::vector<TextLine> all = LinesOf(text);
    int32_t headerFields = 0;
    // A wrong header puts the meaning of all columns in doubt, so no record is kept. With a count
    // of 0 and a damaged line set, the open is then refused.
    if (!all.empty() && (!CountCsvFields(all.front().text, format.separator, &headerFields) ||
                         headerFields != kCsvHeaderFields)) {
        read.damagedLine = all.front().number;
        log->SetRecordCount(0);
        return read;
    }
    const std::vector<TextLine> lines = RecordLines(text);
    size_t whole = 0;
    // Counting stops at the first bad line even if whole ones follow, so the kept records are an
    // unbroken run from the start of the file.
    while (whole < lines.size() && IsWholeCsvRecord(lines[whole].text, format.separator))
        ++whole;
    // Leaving here also keeps the 16-bit index used for erasing below within its range.
    if (log->GetRecordCount() > CLoXDoc::kMaxRecords)
        return read;  // refused by the caller
    const auto count = static_cast<size_t>(std::max(log->GetRecordCount(), 0));
    const size_t kept = std::min(whole, count);
    if (kept < lines.size() || kept < count) {
        read.damagedLine = kept < lines.size() ? lines[kept].number : lines.back().number + 1;
        // Erasing from the end leaves the indexes of the kept records unchanged.
        while (static_cast<size_t>(log->GetRecordCount()) > kept)
            log->EraseRecord(static_cast<int16_t>(log->GetRecordCount() - 1));
    }
    return read;
}

}  // namespace

// Only the value 1 selects the decimal comma; any other number gives the point. The separator
// changes along with it, because "12,5" would otherwise split into two fields.
LogNumberFormat LogNumberFormat::FromDecimalComma(int32_t decimalComma) {
    return decimalComma == 1 ? LogNumberFormat{';', ','} : LogNumberFormat{',', '.'};
}

LogNumberFormat LogNumberFormat::FromSettings() {
    COptions::GetInstance();
    return FromDecimalComma(COptions::DecimalComma);
}

CLoXDoc::CLoXDoc() = default;
CLoXDoc::~CLoXDoc() = default;

// Without a template the result is 0, which matches neither log template, so opening and exporting
// are refused.
int CLoXDoc::GetTemplateId() const {
    const CDocTemplate* docTemplate = GetDocTemplate();
    return docTemplate ? docTemplate->GetResourceId() : 0;
}

bool CLoXDoc::OnNewDocument() {
    return false;
}

bool CLoXDoc::OnOpenDocument(const QString& path) {
    const LogNumberFormat format = LogNumberFormat::FromSettings();
    const int templateId = GetTemplateId();
    // The template, not the extension, chooses the reader. The extension only has to exist:
    // "run.txt" opened under template 134 is read as a ".prn" log.
    if (templateId != kTemplatePrn && templateId != kTemplateCsv)
        return false;
    if (LowerExtension(path).isEmpty())
        return false;
    QFile file(path);
    if (!OpenRegularQFile(file, QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return false;
    // One byte more than the limit is requested, so a file that grew after the size check shows
    // itself by 67108865 bytes instead of being cut unnoticed.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes || file.error() != QFileDevice::NoError)
        return false;
    // The length is passed explicitly, so a zero byte in the file does not end the text early.
    const std::string text(bytes.constData(), static_cast<size_t>(bytes.size()));

    const LogRead read = templateId == kTemplatePrn ? ReadPrn(text, format) : ReadCsv(text, format);
    const int32_t count = read.log->GetRecordCount();
    if (count > kMaxRecords)
        return false;
    // An undamaged log with a header and no records passes this step and opens empty.
    if (read.damagedLine > 0) {
        // Nothing before the damage: nothing to show, and nothing that could be saved back.
        if (count == 0)
            return false;
        // The path is stored in normalised form because a save compares it with its own normalised
        // path; another spelling of the same file is then still recognised.
        m_readInPartPath = CDocManager::NormalisePath(path);
        ShowMessageBox(VekFormatString(kMsgReadInPart, ToLocal(path), read.damagedLine,
                                       VekFormatCount(kPhraseRecordsBefore, count)),
                       kMbOk | kMbIconExclamation);
    }
    m_pLog = read.log;
    return true;
}

// Builds a separate log and leaves the document's own untouched, so the shown data does not change
// with a save. Layer confidence and the record's variables are not carried over.
RefPtr<VekLoX> CLoXDoc::ConvertedTo(bool toCsv, const LogNumberFormat& format) const {
    const COptions* settings = COptions::GetInstance();
    RefPtr<VekLog> out = toCsv ? new VekCSVLog(format.separator) : new VekLog;
    const int32_t count = std::min(m_pLog->GetRecordCount(), kMaxRecords);
    // The count is set before the loop, which fills the records through GetRecord by index. The
    // limit of 32767 is what makes the 16-bit cast lossless.
    out->SetRecordCount(static_cast<int16_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const RefPtr<VekLoX::Record> from = m_pLog->GetRecord(i);
        const RefPtr<VekLoX::Record> to = out->GetRecord(i);
        // A date the date format turns into nothing keeps its own text.
        std::string date = settings ? settings->FormatDate(from->GetDate()) : from->GetDate();
        if (date.empty())
            date = from->GetDate();
        to->SetDate(date.c_str());
        to->SetTime(from->GetTime());
        to->SetRevision(from->GetRevision());
        to->SetOperator(from->GetOperator());
        to->SetJob(from->GetJob());
        to->SetPanel(from->GetPanel());
        to->SetAtten(from->GetAtten());
        to->SetSampleCount(0);
        // Layers are not cut to what a ".csv" line can hold; layers dropped for that reason are
        // counted in the write report instead.
        const int32_t layers = std::min(from->GetLayerCount(), kMaxRecords);
        to->SetLayerCount(static_cast<int16_t>(layers));
        for (int32_t j = 0; j < layers; ++j) {
            const RefPtr<VekLoX::Record::Layer> source = from->GetLayer(j);
            const RefPtr<VekLoX::Record::Layer> target = to->GetLayer(j);
            target->SetName(source->GetName());
            target->SetCode(source->GetCode());
            target->SetVendor(source->GetVendor());
            target->SetVelocity(source->GetVelocity());
            target->SetTime(source->GetTime());
            target->SetThickness(source->GetThickness());
        }
        to->SetGrade(from->GetGrade());
    }
    return RefPtr<VekLoX>(out);
}

// The extension is compared in lower case, so ".CSV" works too. The caller's text is assigned only
// after a successful write; on failure it keeps its old content.
bool CLoXDoc::LogText(const QString& extension, const LogNumberFormat& format, std::string* text,
                      VekLogWriteReport* report) const {
    const QString ext = extension.toLower();
    const bool toPrn = ext == QLatin1String(".prn");
    const bool toCsv = ext == QLatin1String(".csv");
    if (!m_pLog || (!toPrn && !toCsv))
        return false;
    const int templateId = GetTemplateId();
    const bool sameFormat =
        (templateId == kTemplatePrn && toPrn) || (templateId == kTemplateCsv && toCsv);
    // In its own format the log is written as it was read, so its dates keep their text; only a
    // conversion passes them through the date setting.
    const RefPtr<VekLoX> source = sameFormat ? m_pLog : ConvertedTo(toCsv, format);
    // This must come right before the write: the shared characters may still be those of another
    // log or of an earlier setting, and a conversion to ".prn" does not set them.
    MakeFormatCurrent(format.separator);
    std::ostringstream out;
    out.imbue(VekLog::NumberLocale(format.decimalPoint));
    source->Write(out);
    if (!out)
        return false;
    *text = std::move(out).str();
    if (report) {
        // The report belongs to VekLog; a log of another kind yields an empty one.
        const auto* written = dynamic_cast<const VekLog*>(source.Get());
        *report = written ? written->GetWriteReport() : VekLogWriteReport{};
    }
    return true;
}

bool CLoXDoc::WriteFile(const QString& path, const std::string& bytes) const {
    // A write-protected file stays protected: it is not replaced behind its flag.
    return ReplaceFileContents(FileNameToBytes(path), bytes) == FileReplace::kDone;
}

bool CLoXDoc::OnSaveDocument(const QString& path) {
    const LogNumberFormat format = LogNumberFormat::FromSettings();
    // The extension decides the format; any other is refused before the file is touched.
    const QString ext = LowerExtension(path);
    // LogText would refuse these extensions as well, but the user would then see the general save
    // failure instead of the message about the file type.
    if (ext != QLatin1String(".prn") && ext != QLatin1String(".csv")) {
        ShowMessageBox(VekLoadString(kMsgInvalidFileType), kMbOk | kMbIconExclamation);
        return false;
    }
    // Only a save over the partly read file can lose the records behind the damage. A save to
    // another path asks nothing and leaves the mark in place.
    const bool overReadInPart =
        IsReadInPart() && CDocManager::NormalisePath(path) == m_readInPartPath;
    // "No" is the default button, and any answer except "Yes" ends the save before the file is
    // touched.
    if (overReadInPart && ShowMessageBox(VekFormatString(kMsgReplaceReadInPart, ToLocal(path)),
                                         kMbYesNo | kMbIconExclamation | kMbDefButton2) != kIdYes)
        return false;
    std::string text;
    VekLogWriteReport report;
    // The order matters: the write is tried only once the complete text exists, so a failed
    // conversion cannot reach the file.
    if (!LogText(ext, format, &text, &report) || !WriteFile(path, text)) {
        ShowMessageBox(VekLoadString(kMsgUnableToSave), kMbOk | kMbIconExclamation);
        return false;
    }
    // The file now holds just what the document holds, so later saves over it need no question.
    if (overReadInPart)
        m_readInPartPath.clear();
    // The format has no escapes and a ".csv" line holds seven layers: say what had to change.
    if (!report.Clean())
        ShowMessageBox(VekFormatString(kMsgFormatCouldNotHold, ToLocal(path),
                                       VekFormatCount(kPhraseAlteredTexts, report.nAlteredTexts),
                                       VekFormatCount(kPhraseDroppedLayers, report.nDroppedLayers)),
                       kMbOk | kMbIconExclamation);
    return true;
}

bool CLoXDoc::SaveAs(CDocManager& manager, const QString& path) {
    if (path.isEmpty())
        return false;
    return manager.SaveDocumentAs(*this, path);
}

// ---------------------------------------------------------------------------------------------
// Export

void CLoXDoc::SetExportRunner(ExportRunner runner) {
    // Replaces any runner set earlier; an empty one turns the export into a call that does
    // nothing.
    Exporter() = std::move(runner);
}

bool CLoXDoc::CanExportMeasurementData() const {
    // The template decides, so a log opened as ".prn" does not qualify merely because a ".csv"
    // copy of it was saved.
    return m_pLog && GetTemplateId() == kTemplateCsv;
}

void CLoXDoc::OnExportMeasurementData() {
    COptions::GetInstance();
    if (!CanExportMeasurementData() || COptions::ExportToIpqc != 0)
        return;
    // The condition tests whether the function object holds a target; calling an empty
    // std::function would throw.
    if (const ExportRunner& runner = Exporter())
        runner(*this);
}

// ---------------------------------------------------------------------------------------------
// Record data provider

RefPtr<VekLoX::Record> CLoXDoc::Record(int record) const {
    // The single bounds check for records: the getters below rely on null for a missing log or an
    // index outside the range. The upper limit matches GetRecordCount, so every index below the
    // reported count passes.
    if (!m_pLog || record < 0 || record >= std::min(m_pLog->GetRecordCount(), kMaxRecords))
        return nullptr;
    return m_pLog->GetRecord(record);
}

RefPtr<VekLoX::Record::Layer> CLoXDoc::Layer(int record, int layer) const {
    // A bad record index ends here as null, so callers need only one test for both indexes.
    const RefPtr<VekLoX::Record> rec = Record(record);
    if (!rec || layer < 0 || layer >= std::min(rec->GetLayerCount(), kMaxRecords))
        return nullptr;
    return rec->GetLayer(layer);
}

int16_t CLoXDoc::GetRecordCount() {
    // Clamping comes before the cast; a count of 32768 would otherwise turn negative in 16 bits.
    return m_pLog ? static_cast<int16_t>(std::min(m_pLog->GetRecordCount(), kMaxRecords)) : 0;
}

int16_t CLoXDoc::GetLayerCount(int record) {
    const RefPtr<VekLoX::Record> rec = Record(record);
    return rec ? static_cast<int16_t>(std::min(rec->GetLayerCount(), kMaxRecords)) : 0;
}

float CLoXDoc::GetRevision(int record) {
    const RefPtr<VekLoX::Record> rec = Record(record);
    return rec ? rec->GetRevision() : 0.0f;
}

const char* CLoXDoc::GetDate(int record) {
    const RefPtr<VekLoX::Record> rec = Record(record);
    return rec ? rec->GetDate() : "";
}

const char* CLoXDoc::GetTime(int record) {
    const RefPtr<VekLoX::Record> rec = Record(record);
    return rec ? rec->GetTime() : "";
}

const char* CLoXDoc::GetPanelName(int record) {
    const RefPtr<VekLoX::Record> rec = Record(record);
    return rec ? rec->GetPanel() : "";
}

const char* CLoXDoc::GetJobNumber(int record) {
    const RefPtr<VekLoX::Record> rec = Record(record);
    return rec ? rec->GetJob() : "";
}

const char* CLoXDoc::GetOperator(int record) {
    const RefPtr<VekLoX::Record> rec = Record(record);
    return rec ? rec->GetOperator() : "";
}

float CLoXDoc::GetLpfCutoff(int) {
    return 0.0f;
}

const char* CLoXDoc::GetLayerName(int record, int layer) {
    const RefPtr<VekLoX::Record::Layer> l = Layer(record, layer);
    return l ? l->GetName() : "";
}

const char* CLoXDoc::GetLayerCode(int record, int layer) {
    const RefPtr<VekLoX::Record::Layer> l = Layer(record, layer);
    return l ? l->GetCode() : "";
}

const char* CLoXDoc::GetLayerVendor(int record, int layer) {
    const RefPtr<VekLoX::Record::Layer> l = Layer(record, layer);
    return l ? l->GetVendor() : "";
}

float CLoXDoc::GetLayerVelocity(int record, int layer) {
    const RefPtr<VekLoX::Record::Layer> l = Layer(record, layer);
    return l ? l->GetVelocity() : 0.0f;
}

float CLoXDoc::GetLayerTime(int record, int layer) {
    const RefPtr<VekLoX::Record::Layer> l = Layer(record, layer);
    return l ? l->GetTime() : 0.0f;
}

float CLoXDoc::GetLayerThickness(int record, int layer) {
    const RefPtr<VekLoX::Record::Layer> l = Layer(record, layer);
    // A missing layer gives -1 rather than 0, which keeps it apart from a stored thickness of
    // zero.
    return l ? l->GetThickness() : -1.0f;
}

float CLoXDoc::GetLayerConfidence(int record, int layer) {
    const RefPtr<VekLoX::Record::Layer> l = Layer(record, layer);
    return l ? l->GetConfidence() : 0.0f;
}

void CLoXDoc::SetLogFlag(int, int32_t) {}

int16_t CLoXDoc::GetLogFlag(int record) {
    // A record index out of range has a layer count of 0 and so gives 0 as well.
    return GetLayerCount(record) > 0 ? -1 : 0;
}

RefPtr<AsciiVarTableX> CLoXDoc::GetVariables(int record) {
    const RefPtr<VekLoX::Record> rec = Record(record);
    return rec ? rec->GetVarTable() : nullptr;
}

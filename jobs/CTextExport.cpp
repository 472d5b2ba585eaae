/*
 * Builds a fresh VekLog in memory from the records of a job or a log and writes it out as
 * delimited text or XML. ExportJob and ExportLog each wrap their BuildLog overload in a closure
 * and hand it to Run, which checks the document's extension, asks for a target path, checks the
 * skip count, builds the log and passes it to Write. Write picks the format from the chosen
 * extension. The output folder is remembered after a successful write and offered again by the
 * next export.
 */
#include "jobs/CTextExport.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "core/RegularFile.h"
#include "core/ShowMessageBox.h"
#include "core/VekCLocale.h"
#include "core/VekStringTable.h"
#include "platform/FileSystemName.h"
#include "platform/RegistryStore.h"
#include "settings/COptions.h"

namespace {

// Revisions from 440000 up to but not including 450000 get their panel text rewritten by
// MakePanelLabel.
constexpr int32_t kPanelRevisionFirst = 440000;
constexpr int32_t kPanelRevisionCount = 10000;

void ShowExportMessage(uint32_t id) {
    ShowMessageBox(VekLoadString(id), kMbOk | kMbIconExclamation);
}

// Extensions are compared in lower case. The lambda takes unsigned char because std::tolower is
// undefined for negative values, which a plain char above 127 can be.
std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The file name of a path and its extension from the last "." on ("" when it has none).
std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Expects a bare file name: in a whole path, a dot in a folder name could be taken for the start
// of the extension, so callers go through FileNameOf first.
std::string ExtensionOf(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Calling an empty std::function would throw, so a missing formatter passes the date through
// unchanged.
std::string FormatDate(const TextExportSettings& settings, const std::string& date) {
    return settings.formatDate ? settings.formatDate(date) : date;
}

// The thickness a log layer gets: -1 below the confidence limit, else converted to the units.
// False for an unknown units value.
bool ExportThickness(float percent, float thickness, bool keepUnits,
                     const TextExportSettings& settings, float& out) {
    // Tested before the units, so a layer under the limit succeeds even when the units value is
    // unknown. A percentage equal to the limit passes: with a limit of 50, 49.9 gives -1 and 50
    // keeps its thickness.
    if (percent < static_cast<float>(settings.minExportConfidence)) {
        out = -1.0f;
        return true;
    }
    if (keepUnits || settings.units == 0) {
        out = thickness;
        return true;
    }
    if (settings.units == 1) {
        // Mils to microns: a stored 2.0 becomes 50.8.
        out = static_cast<float>(static_cast<double>(thickness) * 25.4);
        return true;
    }
    return false;
}

// Average confidence of the inner layers in percent, truncated toward zero; "0" under 3 layers.
std::string GradeText(double sum, int32_t layerCount) {
    // The first and last layers carry no confidence, so the divisor is the layer count less two,
    // and this test keeps it at 1 or more. Four layers with inner confidences 0.85 and 0.90
    // average 87.5 and give "87".
    if (layerCount < 3)
        return "0";
    const float average = static_cast<float>(sum * 100.0 / (layerCount - 2));
    return VekFormat("%d", static_cast<int>(average));
}

}  // namespace

TextExportSettings TextExportSettings::FromOptions() {
    TextExportSettings settings;
    settings.units = COptions::Units;
    settings.decimalComma = COptions::DecimalComma;
    settings.recordsToSkip = COptions::RecordsToSkip;
    settings.minExportConfidence = COptions::MinExportConfidence;
    const COptions* options = COptions::GetInstance();
    // The numbers above are copied once, but the date format is read through the captured pointer
    // at each call, so the options object must outlive these settings.
    settings.formatDate = [options](const std::string& date) {
        return options && !options->DateFormat.empty() ? options->FormatDate(date) : date;
    };
    return settings;
}

CTextExport::CTextExport() : m_rememberedFolder(ReadRememberedFolder(kFolderPrnExport)) {}

CTextExport::~CTextExport() = default;

// A record must be both done and flagged for logging; BuildLog keeps a placeholder for one that
// fails either test.
bool CTextExport::IsRecordExportable(const VekWVX::Record& record) {
    return record.IsDone() && record.GetLogFlag() != 0;
}

std::string CTextExport::MakePanelLabel(const VekWVX::Record& record, int32_t decimalComma) {
    const char delimiter = decimalComma == 1 ? ';' : ',';
    std::string label = record.GetPanel();
    const double revision = std::trunc(static_cast<double>(record.GetRevision()));
    if (revision >= kPanelRevisionFirst && revision < kPanelRevisionFirst + kPanelRevisionCount) {
        int panel = 0;
        int of = 0;
        // Both numbers must parse, otherwise the label stays as it was. "Panel 3 of 12" becomes
        // "Panel 003 / 012", while "Panel 1234 of 5" stops matching after three digits and is
        // kept.
        if (std::sscanf(label.c_str(), "Panel %3d of %3d", &panel, &of) == 2)
            label = VekFormat("Panel %03d / %03d", panel, of);
    }
    // A delimiter or double quote inside the label could split or end its field in the text log.
    // When decimalComma is 1 the delimiter is ';', so commas stay.
    for (char& c : label) {
        if (c == delimiter)
            c = '-';
        else if (c == '"')
            c = '\'';
    }
    return label;
}

// Returns false at the first layer whose units are unknown, leaving the log partly filled, so the
// caller must discard it.
bool CTextExport::BuildLog(const VekWVX& job, bool isWv2, const LayerTimeFn& layerTime,
                           const TextExportSettings& settings, VekLog& out) {
    // A negative skip counts as none, and a skip beyond the end gives an empty log. With a skip of
    // 2, output record 0 is taken from job record 2.
    const int32_t first = std::max(settings.recordsToSkip, 0);
    const int32_t count = std::max(job.GetRecordCount() - first, 0);
    out.SetRecordCount(static_cast<int16_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const RefPtr<VekWVX::Record> source = job.GetRecord(first + i);
        const RefPtr<VekLoX::Record> target = out.GetRecord(i);
        const bool exportable = IsRecordExportable(*source);
        target->SetRevision(source->GetRevision());
        target->SetJob(source->GetJob());
        target->SetPanel(MakePanelLabel(*source, settings.decimalComma).c_str());
        target->SetSampleCount(0);
        // A record that is not exportable keeps its place with neutral values and no layers, so
        // later records do not move up. Its revision, job and panel were already copied above.
        if (!exportable) {
            target->SetDate(FormatDate(settings, "01/01/2001").c_str());
            target->SetTime("00:00:00");
            target->SetOperator("none");
            target->SetAtten(0);
            target->SetGrade("0");
            target->SetLayerCount(0);
            continue;
        }
        target->SetDate(FormatDate(settings, source->GetDate()).c_str());
        target->SetTime(source->GetTime());
        target->SetOperator(source->GetOperator());
        target->SetAtten(source->GetGain());
        const int32_t layerCount = source->GetLayerCount();
        // The layer count is set before the loop, which fetches the target's layers by number.
        target->SetLayerCount(static_cast<int16_t>(layerCount));
        double sum = 0.0;
        for (int32_t j = layerCount - 1; j >= 0; --j) {
            const RefPtr<VekWVX::Record::Layer> from = source->GetLayer(j);
            const RefPtr<VekLoX::Record::Layer> to = target->GetLayer(j);
            to->SetName(from->GetName());
            to->SetCode(from->GetCode());
            to->SetVendor(from->GetVendor());
            to->SetVelocity(from->GetVelocity());
            // The callback expects the job's own record number, not the position in the output.
            // Without a callback the time is 0.
            to->SetTime(layerTime ? layerTime(first + i, j) : 0.0f);
            // Stays 0 for the first and last layers, so a confidence limit above 0 exports their
            // thickness as -1.
            double percent = 0.0;
            if (j > 0 && j < layerCount - 1) {
                const float confidence = from->GetConfidence();
                to->SetConfidence(confidence);
                // The sign of a stored confidence is ignored for the limit and the grade, although
                // the signed value is what gets copied.
                percent = std::fabs(confidence) * 100.0;
                sum += std::fabs(confidence);
            }
            float thickness = 0.0f;
            if (!ExportThickness(static_cast<float>(percent), from->GetThickness(), isWv2, settings,
                                 thickness))
                return false;
            to->SetThickness(thickness);
        }
        target->SetGrade(GradeText(sum, layerCount).c_str());
    }
    return true;
}

// Unlike the job overload, this one copies every record from the first unskipped one, without a
// log-flag test, and takes panel texts and layer times as stored.
bool CTextExport::BuildLog(const VekLoX& log, const TextExportSettings& settings, VekLog& out) {
    const int32_t first = std::max(settings.recordsToSkip, 0);
    const int32_t count = std::max(log.GetRecordCount() - first, 0);
    out.SetRecordCount(static_cast<int16_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const RefPtr<VekLoX::Record> source = log.GetRecord(first + i);
        const RefPtr<VekLoX::Record> target = out.GetRecord(i);
        target->SetDate(FormatDate(settings, source->GetDate()).c_str());
        target->SetTime(source->GetTime());
        target->SetRevision(source->GetRevision());
        target->SetOperator(source->GetOperator());
        target->SetJob(source->GetJob());
        target->SetPanel(source->GetPanel());
        target->SetSampleCount(0);
        target->SetAtten(source->GetAtten());
        const int32_t layerCount = source->GetLayerCount();
        target->SetLayerCount(static_cast<int16_t>(layerCount));
        double sum = 0.0;
        for (int32_t j = layerCount - 1; j >= 0; --j) {
            const RefPtr<VekLoX::Record::Layer> from = source->GetLayer(j);
            const RefPtr<VekLoX::Record::Layer> to = target->GetLayer(j);
            to->SetName(from->GetName());
            to->SetCode(from->GetCode());
            to->SetVendor(from->GetVendor());
            to->SetVelocity(from->GetVelocity());
            to->SetTime(from->GetTime());
            double percent = 0.0;
            if (j > 0 && j < layerCount - 1) {
                const float confidence = from->GetConfidence();
                to->SetConfidence(confidence);
                percent = confidence * 100.0;
                sum += confidence;
            }
            float thickness = 0.0f;
            if (!ExportThickness(static_cast<float>(percent), from->GetThickness(), false, settings,
                                 thickness))
                return false;
            to->SetThickness(thickness);
        }
        target->SetGrade(GradeText(sum, layerCount).c_str());
    }
    return true;
}

// The separator, quote character and line end are static members of VekLog, so they are set on
// each call before Write and keep these values afterwards.
std::string CTextExport::PrnText(VekLog& log, const TextExportSettings& settings) {
    VekLog::Separator = settings.Delimiter();
    VekLog::QuoteChar = '"';
    VekLog::LineEnd = '\n';
    std::ostringstream text;
    // The decimal character follows from the separator assigned above; without this locale the
    // stream would format numbers by the global one.
    text.imbue(VekLog::NumberLocale(VekLog::DecimalPointFor(VekLog::Separator)));
    log.Write(text);
    return text.str();
}

CTextExport::Outcome CTextExport::ExportJob(const VekWVX& job, const std::string& documentPath,
                                            const LayerTimeFn& layerTime) {
    const bool isWv2 = LowerCase(ExtensionOf(FileNameOf(documentPath))) == ".wv2";
    // The closure captures by reference, which works because Run calls it before returning.
    return Run(SourceKind::Job, job.GetRecordCount(), documentPath,
               [&](VekLog& log) { return BuildLog(job, isWv2, layerTime, settings, log); });
}

CTextExport::Outcome CTextExport::ExportLog(const VekLoX& log, const std::string& documentPath) {
    return Run(SourceKind::Log, log.GetRecordCount(), documentPath,
               [&](VekLog& out) { return BuildLog(log, settings, out); });
}

CTextExport::Outcome CTextExport::Run(SourceKind kind, int32_t recordCount,
                                      const std::string& documentPath,
                                      const std::function<bool(VekLog&)>& build) {
    const std::string name = FileNameOf(documentPath);
    const std::string ext = LowerCase(ExtensionOf(name));
    const bool knownExtension = kind == SourceKind::Job ? (ext == ".wv2" || ext == ".wv3")
                                                        : (ext == ".csv" || ext == ".prn");
    if (!knownExtension) {
        ShowExportMessage(kMsgExpectedExtension);
        return Outcome::Refused;
    }
    // Lower-casing keeps the length, so cutting by the extension's size is right: "Door.WV3" gives
    // "Door" and the dialog offers "Door.prn".
    const std::string base = name.substr(0, name.size() - ext.size());

    // With no dialog function installed the path is empty and the export ends as cancelled.
    const std::string chosen =
        chooseFile ? chooseFile(m_rememberedFolder, base + ".prn", kDefaultExtension, kFileFilter)
                   : std::string();
    if (chosen.empty())
        return Outcome::Cancelled;

    // Skipping exactly all records is allowed and gives an empty log. BuildLog would clamp a
    // larger skip to the same empty log, so it has to be refused here.
    if (recordCount - settings.recordsToSkip < 0) {
        ShowExportMessage(kMsgSkipTooMany);
        return Outcome::Refused;
    }

    VekLog log;
    if (!build(log)) {
        ShowExportMessage(kMsgUnknownUnits);
        return Outcome::Refused;
    }
    const Outcome outcome = Write(log, chosen);
    if (outcome == Outcome::Written)
        RememberFolderOf(kFolderPrnExport, chosen);
    // Read again after every attempt to write, so the member follows the stored folder whether or
    // not it has just changed.
    m_rememberedFolder = ReadRememberedFolder(kFolderPrnExport);
    return outcome;
}

CTextExport::Outcome CTextExport::Write(VekLog& log, const std::string& path) {
    const std::string ext = LowerCase(ExtensionOf(FileNameOf(path)));
    if (ext == ".prn") {
        const std::string text = PrnText(log, settings);
        if (ReplaceFileContents(FileNameToBytes(QString::fromStdString(path)), text) !=
            FileReplace::kDone) {
            ShowExportMessage(kMsgCannotOpenOutput);
            return Outcome::Failed;
        }
        return Outcome::Written;
    }
    if (ext == ".xml") {
        // Checked again because BuildLog can succeed with unknown units, for example for a ".wv2"
        // job whose thicknesses are kept as they are, and the writer is given the units value.
        if (settings.units != 0 && settings.units != 1) {
            ShowExportMessage(kMsgUnknownUnits);
            return Outcome::Refused;
        }
        XmlJobFields fields;
        // Asked before the writer opens the path, so that Cancel leaves the target alone. Without
        // a question function the fields keep their defaults.
        if (askJobFields && !askJobFields(fields))
            return Outcome::Cancelled;
        CXMLData& writer = CXMLData::GetInstance();
        if (!writer.Open(path)) {
            ShowExportMessage(kMsgCannotOpenOutput);
            return Outcome::Failed;
        }
        writer.WriteExport(log, settings.units, fields, numberFormat);
        // Success is decided by Close: a false result means the file was not written, even though
        // Open succeeded.
        if (!writer.Close()) {
            ShowExportMessage(kMsgCannotOpenOutput);
            return Outcome::Failed;
        }
        return Outcome::Written;
    }
    return Outcome::NotWritten;
}

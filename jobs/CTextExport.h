#pragma once
// Export of the measurement data of a job or a measurement log to a new measurement log, written
// as a ".prn" text log or as an XML document ("TROVWave"), by the extension of the file the user
// chooses (either case). The log is built in memory first; the file is then written as every
// save of the program is (core/RegularFile.h), so a refused, cancelled or failed export leaves the
// user's existing file as it was.
//
// The exporter knows no document or window: the caller hands it the job or log, the document's
// path and, for a job, the layer times of the document's record data. The file dialog, the
// job-field questions and the number format of the user's language are handed in as well.

#include <cstdint>
#include <functional>
#include <string>

#include "core/VekLog.h"
#include "core/VekWVX.h"
#include "jobs/CXMLData.h"

// The settings the export reads.
struct TextExportSettings {
    int32_t units = 0;         // 0 mils, 1 microns
    int32_t decimalComma = 0;  // 1: ';' between fields and ',' in numbers
    int32_t recordsToSkip = 0;
    int32_t minExportConfidence = 0;  // percent
    // The user's date form of a month/day/year text; the text itself when not given.
    std::function<std::string(const std::string&)> formatDate;

    // The program's settings object.
    static TextExportSettings FromOptions();
    char Delimiter() const { return decimalComma == 1 ? ';' : ','; }
};

class CTextExport {
public:
    // String-table ids of the export's messages.
    static constexpr uint32_t kMsgExpectedExtension = 9259;
    static constexpr uint32_t kMsgCannotOpenOutput = 9260;
    static constexpr uint32_t kMsgSkipTooMany = 9261;
    static constexpr uint32_t kMsgUnknownUnits = 9262;

    static constexpr const char* kFileFilter = "Log Files (*.prn)|*.prn|XML Files (*.xml)|*.xml||";
    static constexpr const char* kDefaultExtension = "xml";

    // How an export ended.
    enum class Outcome {
        Written,     // the file was written and its folder remembered
        Cancelled,   // the user cancelled the file dialog or the job-field questions
        Refused,     // a message said why; nothing was written
        Failed,      // the file could not be written (message 9260); the old file is unchanged
        NotWritten,  // the chosen extension is neither "prn" nor "xml"
    };

    // Layer time of a job record's layer in ns, as the job document computes it.
    using LayerTimeFn = std::function<float(int32_t record, int32_t layer)>;
    // The save-file dialog: initial folder (may be empty), initial name, default extension and
    // filter; the chosen path, or "" for Cancel.
    using ChooseFileFn =
        std::function<std::string(const std::string& folder, const std::string& name,
                                  const char* defaultExtension, const char* filter)>;
    // Asks the user for the XML job fields; false for Cancel.
    using AskJobFieldsFn = std::function<bool(XmlJobFields& fields)>;

    // Reads the remembered folder of the export's file dialog.
    CTextExport();
    virtual ~CTextExport();

    // The whole export of a job (".wv2" or ".wv3" document path) or a log (".prn" or ".csv").
    Outcome ExportJob(const VekWVX& job, const std::string& documentPath,
                      const LayerTimeFn& layerTime);
    Outcome ExportLog(const VekLoX& log, const std::string& documentPath);

    static bool IsRecordExportable(const VekWVX::Record& record);
    static std::string MakePanelLabel(const VekWVX::Record& record, int32_t decimalComma);

    // The log of a job's or a log's records from recordsToSkip on. False (log unfinished) for
    // an unknown Units value. isWv2: the job's thicknesses are taken as they are.
    static bool BuildLog(const VekWVX& job, bool isWv2, const LayerTimeFn& layerTime,
                         const TextExportSettings& settings, VekLog& out);
    static bool BuildLog(const VekLoX& log, const TextExportSettings& settings, VekLog& out);

    // The ".prn" text of a log with the settings' separator and decimal character.
    static std::string PrnText(VekLog& log, const TextExportSettings& settings);

    const std::string& GetRememberedFolder() const { return m_rememberedFolder; }

    TextExportSettings settings = TextExportSettings::FromOptions();
    ChooseFileFn chooseFile;
    AskJobFieldsFn askJobFields;
    XmlNumberFormat numberFormat = MakeXmlNumberFormat(".");

private:
    enum class SourceKind { Job, Log };
    Outcome Run(SourceKind kind, int32_t recordCount, const std::string& documentPath,
                const std::function<bool(VekLog&)>& build);
    Outcome Write(VekLog& log, const std::string& path);

    std::string m_rememberedFolder;
};

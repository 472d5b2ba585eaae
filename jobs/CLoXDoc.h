#pragma once
// The document of one measurement log: a ".prn" text log (template 134) or a ".csv" log
// (template 184). Logs are opened, never created empty; they are shown read-only through the
// record data provider, saved in their own format or converted to the other one, and a ".csv"
// log can be exported as measurement data.
//
// The number format (separator and decimal character) comes from the "DecimalComma" setting at
// each open and save and is handed to the log classes explicitly; nothing depends on the
// process locale.

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "core/VekLoX.h"
#include "core/VekLog.h"
#include "jobs/CLogCtrlDataProvider.h"
#include "platform/docview/CRecordFileDoc.h"

class CDocManager;

// Separator and decimal character of the log files.
struct LogNumberFormat {
    char separator = ',';
    char decimalPoint = '.';

    // ';' and ',' with the decimal comma (setting 1), else ',' and '.'.
    static LogNumberFormat FromDecimalComma(int32_t decimalComma);
    // The settings object's present choice.
    static LogNumberFormat FromSettings();
};

class CLoXDoc : public CRecordFileDoc, public CLogCtrlDataProvider {
    Q_OBJECT
public:
    static constexpr int kTemplatePrn = 134;
    static constexpr int kTemplateCsv = 184;

    // String-table ids of the document's messages.
    static constexpr uint32_t kMsgUnableToSave = 9273;
    static constexpr uint32_t kMsgInvalidFileType = 9286;
    static constexpr uint32_t kMsgReadInPart = 9630;
    static constexpr uint32_t kMsgReplaceReadInPart = 9631;
    static constexpr uint32_t kMsgFormatCouldNotHold = 9632;
    // The counted phrases of those messages, by their count's number.
    static constexpr uint32_t kPhraseRecordsBefore = 9633;
    static constexpr uint32_t kPhraseAlteredTexts = 9634;
    static constexpr uint32_t kPhraseDroppedLayers = 9635;

    // The most records a log may hold: records are numbered with signed 16-bit numbers.
    static constexpr int32_t kMaxRecords = 32767;
    // Larger files are not read: no log of that many records comes near it.
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

    CLoXDoc();
    ~CLoXDoc() override;

    // A log document is never created empty.
    bool OnNewDocument() override;
    // Reads the log by the template's family. A damaged log opens with the records read before
    // the damage, after a message naming the line; one of which nothing could be read does not
    // open. False also for a file that cannot be read, a template other than 134 and 184, and
    // more than kMaxRecords records.
    bool OnOpenDocument(const QString& path) override;
    // Writes the log through a temporary file renamed over the path: in its own format for its
    // own extension, converted for the other log extension. Any other extension is refused
    // before anything is opened. False, with a message, when the extension is refused, when the
    // user declines to replace a log that was read only in part, or when a write fails; the file
    // at the path is then as it was.
    bool OnSaveDocument(const QString& path) override;

    // The texts of the log's format for this number format (header and records), as a save
    // writes them; false for an extension that is neither ".prn" nor ".csv".
    // The report says what the format could not hold as it was.
    bool LogText(const QString& extension, const LogNumberFormat& format, std::string* text,
                 VekLogWriteReport* report = nullptr) const;

    // File > Save As: the chosen path (empty: cancelled) is saved through the document manager,
    // which then names the document after it.
    bool SaveAs(CDocManager& manager, const QString& path);

    // File > Export Measurement Data: ".csv" logs only; runs the text export when the export
    // target setting is 0, nothing otherwise.
    bool CanExportMeasurementData() const;
    void OnExportMeasurementData();
    // The export with its windows, installed by the program at start-up.
    using ExportRunner = std::function<void(CLoXDoc&)>;
    static void SetExportRunner(ExportRunner runner);

    int GetTemplateId() const;
    const RefPtr<VekLoX>& GetLog() const { return m_pLog; }
    // The log was read only in part; a save over its file asks first.
    bool IsReadInPart() const { return !m_readInPartPath.isEmpty(); }

    // --- record data provider -------------------------------------------------------------
    int16_t GetRecordCount() override;
    int16_t GetLayerCount(int record) override;
    float GetRevision(int record) override;
    const char* GetDate(int record) override;
    const char* GetTime(int record) override;
    const char* GetPanelName(int record) override;
    const char* GetJobNumber(int record) override;
    const char* GetOperator(int record) override;
    // Logs store no low-pass setting: 0.
    float GetLpfCutoff(int record) override;
    const char* GetLayerName(int record, int layer) override;
    const char* GetLayerCode(int record, int layer) override;
    const char* GetLayerVendor(int record, int layer) override;
    float GetLayerVelocity(int record, int layer) override;
    // The stored echo time.
    float GetLayerTime(int record, int layer) override;
    float GetLayerThickness(int record, int layer) override;
    float GetLayerConfidence(int record, int layer) override;
    // Logs are never changed: does nothing.
    void SetLogFlag(int record, int32_t flag) override;
    // -1 when the record has a layer, else 0.
    int16_t GetLogFlag(int record) override;
    // The ".csv" record's variables; null for ".prn" records.
    RefPtr<AsciiVarTableX> GetVariables(int record) override;

private:
    RefPtr<VekLoX::Record> Record(int record) const;
    RefPtr<VekLoX::Record::Layer> Layer(int record, int layer) const;
    RefPtr<VekLoX> ConvertedTo(bool toCsv, const LogNumberFormat& format) const;
    bool WriteFile(const QString& path, const std::string& bytes) const;

    RefPtr<VekLoX> m_pLog;
    // The normalised path of the file that was read only in part; empty otherwise.
    QString m_readInPartPath;
};

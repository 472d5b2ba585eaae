#pragma once
// The ".prn" measurement log: a header line, an empty line, then one line per measurement with
// quoted, blank-padded texts and the numbers between separators.
//
// The format characters are process-wide: whoever reads or writes a log sets them first. Numbers
// go through the standard stream's locale; give the stream NumberLocale(',') for the decimal
// comma (the settings pair it with the ';' separator).

#include <cstdint>
#include <iosfwd>
#include <locale>
#include <string>
#include <string_view>
#include <vector>

#include "core/VekLoX.h"

// What a writer had to change so that the file reads back as written: texts holding a character
// the format cannot carry (it has no escape) and layers beyond what the form holds. The caller
// tells the user when either is not zero.
struct VekLogWriteReport {
    int32_t nAlteredTexts = 0;
    int32_t nDroppedLayers = 0;
    bool Clean() const { return nAlteredTexts == 0 && nDroppedLayers == 0; }
};

class VekLogLayer : public VekLoX::Record::Layer {
public:
    VekLogLayer();

    // ".prn" text of the layer (each field followed by the separator) and its reader.
    std::ostream& Write(std::ostream& os) override;
    std::istream& Read(std::istream& is) override;
    // A layer has no byte-stream form of its own.
    int Write(VekOStream&) override { return 0; }
    int Read(VekIStream&) override { return 0; }

    const char* GetName() const override { return m_szName; }
    void SetName(const char* text) override;
    const char* GetCode() const override { return m_szCode; }
    void SetCode(const char* text) override;
    const char* GetVendor() const override { return m_szVendor; }
    void SetVendor(const char* text) override;
    float GetVelocity() const override { return m_fVelocity; }
    void SetVelocity(float value) override { m_fVelocity = value; }
    float GetTime() const override { return m_fTime; }
    void SetTime(float value) override { m_fTime = value; }
    float GetThickness() const override { return m_fThickness; }
    void SetThickness(float value) override { m_fThickness = value; }
    float GetConfidence() const override { return m_fConfidence; }
    void SetConfidence(float value) override { m_fConfidence = value; }

    void WriteText(std::ostream& os, VekLogWriteReport* report) const;

protected:
    char m_szName[16];
    char m_szCode[16];
    char m_szVendor[9];
    // Two numbers the layer interface does not reach; they travel from file to file.
    float m_fCarried1;
    float m_fCarried2;
    float m_fVelocity;
    float m_fTime;
    float m_fThickness;
    float m_fConfidence;
};

class VekLogRecord : public VekLoX::Record {
public:
    VekLogRecord();

    // ".prn" text of the record: its fields and layers, each followed by the separator, no line
    // end. Read skips the white space before the record and steps over the separator that
    // ends its line; it throws false at a character that cannot start a field.
    std::ostream& Write(std::ostream& os) override;
    std::istream& Read(std::istream& is) override;
    int Write(VekOStream&) override { return 0; }
    int Read(VekIStream&) override { return 0; }

    const char* GetDate() const override { return m_szDate; }
    void SetDate(const char* text) override;
    const char* GetTime() const override { return m_szTime; }
    void SetTime(const char* text) override;
    const char* GetGrade() const override { return m_szGrade; }
    void SetGrade(const char* text) override;
    const char* GetJob() const override { return m_szJob; }
    void SetJob(const char* text) override;
    const char* GetPanel() const override { return m_szPanel; }
    void SetPanel(const char* text) override;
    const char* GetOperator() const override { return m_szOperator; }
    void SetOperator(const char* text) override;
    int16_t GetAtten() const override { return m_nAtten; }
    void SetAtten(int16_t value) override { m_nAtten = value; }
    int16_t GetSampleCount() const override { return m_nSampleCount; }
    void SetSampleCount(int16_t value) override { m_nSampleCount = value; }
    float GetRevision() const override { return m_fRevision; }
    void SetRevision(float value) override { m_fRevision = value; }

    void EraseLayer(int16_t index) override;
    void InsertLayer(int16_t index) override;
    void SetLayerCount(int16_t count) override;
    int32_t GetLayerCount() const override { return static_cast<int32_t>(m_layers.size()); }
    RefPtr<Layer> GetLayer(int32_t index) const override;
    RefPtr<AsciiVarTableX> GetVarTable() const override { return nullptr; }

    void WriteText(std::ostream& os, VekLogWriteReport* report) const;

protected:
    virtual RefPtr<VekLogLayer> MakeLayer() const;
    void ClearFields();

    char m_szTime[9];
    char m_szDate[11];
    char m_szGrade[16];
    char m_szOperator[16];
    char m_szJob[16];
    char m_szPanel[16];
    float m_fRevision;
    int16_t m_nSampleCount;
    int16_t m_nAtten;
    std::vector<RefPtr<VekLogLayer>> m_layers;
};

class VekLog : public VekLoX {
public:
    // Process-wide format characters of the ".prn" form.
    inline static char QuoteChar = '"';
    inline static char Separator = ',';
    inline static char LineEnd = '\n';
    // Decimal character of the byte-stream form, whose text is made in memory streams.
    inline static char DecimalPoint = '.';

    // The decimal character the settings pair with a separator: ',' with ';', else '.'.
    static char DecimalPointFor(char separator) { return separator == ';' ? ',' : '.'; }
    // The "C" number format with the given decimal character and no digit grouping, for the
    // streams a log is read from or written to.
    static std::locale NumberLocale(char decimalPoint);

    VekLog() = default;

    // ".prn" text: the header, then one line per record, each ended and flushed.
    std::ostream& Write(std::ostream& os) override;
    // Replaces the records by those of the text. Throws false when a line holds a character
    // where no field can begin; the records read before stay.
    std::istream& Read(std::istream& is) override;
    // The same text with CR LF line ends; 1 when every byte was taken.
    int Write(VekOStream& os) override;
    // Replaces the records by those of the text, parsing every line that is not empty; 1.
    int Read(VekIStream& is) override;

    void EraseRecord(int16_t index) override;
    void InsertRecord(int16_t index) override;
    void SetRecordCount(int16_t count) override;
    int32_t GetRecordCount() const override { return static_cast<int32_t>(m_records.size()); }
    RefPtr<Record> GetRecord(int32_t index) const override;

    // What the last write had to change (see VekLogWriteReport).
    const VekLogWriteReport& GetWriteReport() const { return m_report; }

    // The field stepper: takes the quote and separator characters before the next field. False
    // when the field is empty or the input ended; throws false at any other character.
    static bool NextField(std::istream& is);
    // Reads a quoted text up to its closing quote (left unread) into a field of fieldSize bytes,
    // without trailing white space.
    static void ReadText(std::istream& is, char* field, int fieldSize);
    // One line of at most maxBytes bytes without its line end and carriage returns; false when
    // the input had nothing more.
    static bool ReadLine(VekIStream& is, std::string& line, int32_t maxBytes);

protected:
    virtual RefPtr<VekLogRecord> MakeRecord() const;
    void WriteHeader(std::ostream& os) const;

    std::vector<RefPtr<VekLogRecord>> m_records;
    VekLogWriteReport m_report;
};

namespace veklog {

// Copies text into a field of fieldSize bytes: at most fieldSize - 1 bytes, then a terminator.
void CopyField(char* field, int fieldSize, const char* text);

// The text as the format can carry it: each character of `forbidden` becomes the character at
// the same place in `standIns`. Counts the text in the report when it changed.
std::string Carryable(const char* text, std::string_view forbidden, std::string_view standIns,
                      VekLogWriteReport* report);

// A stand-in for the quote character that is not itself a format character.
char QuoteStandIn(char quote);

// A number printed with a printf format in the "C" form, its decimal point then replaced.
std::string FormatNumber(char decimalPoint, const char* format, double value);

// The leading number of a text in the C library's way with the given decimal character; 0 when
// the text does not start with one.
double ParseNumber(const char* text, char decimalPoint);

}  // namespace veklog

#pragma once
// The XML writer of the measurement-data export: a measurement log written as a document of type
// "TROVWave" (DTD "TROVWave.dtd", shipped beside the program), one element or tag per line, each
// line ended by "\n", no indentation, UTF-8.
//
// The document is gathered in memory and put in place of the target only when it is whole
// (Close), as every save of the program is (core/RegularFile.h), so a failed or abandoned export
// leaves the user's file as it was. There is one writer per process; every open, line and close
// holds its lock.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class VekLoX;

// A number as the user's language writes it: the C library's printf form of the format and
// value, with the language's decimal separator.
using XmlNumberFormat = std::function<std::string(const char* format, double value)>;

// The printf form with the given decimal separator in place of ".".
XmlNumberFormat MakeXmlNumberFormat(std::string decimalSeparator);

// The three job fields the measurement data does not hold; the user gives them before writing.
struct XmlJobFields {
    std::string baseColor;
    std::string booth;
    std::string styleNumber;
};

class CXMLData {
public:
    static constexpr const char* kDocType = "TROVWave";
    static constexpr const char* kDtdName = "TROVWave.dtd";

    // The process-wide writer; made on first use and never deleted.
    static CXMLData& GetInstance();

    virtual ~CXMLData();

    // Starts a document for the path (a document still open is dropped first). The path is not
    // touched before Close; false only for an empty path.
    bool Open(const std::string& path);
    bool IsOpen() const;
    // Writes one finished line when a document is open.
    void WriteLine(const std::string& line);
    // Puts the document in place of the path. False when it could not be written; the file at
    // the path is then as it was. Without an open document: false.
    bool Close();
    // Drops an open document; the path is not touched.
    void Discard();

    // Writes the whole document of the log. units: 0 mils, 1 microns; false (nothing written)
    // for any other value. The log's dates are written as they are.
    bool WriteExport(const VekLoX& log, int32_t units, const XmlJobFields& fields,
                     const XmlNumberFormat& numberFormat);

    // Line builders; texts are Windows-1252 bytes, written as escaped UTF-8.
    static std::string DeclarationLine();
    static std::string DocTypeLine();
    static std::string StartTag(const char* name);
    static std::string EndTag(const char* name);
    static std::string TextElement(const char* name, const std::string& text);
    static std::string NumberElement(const char* name, double value,
                                     const XmlNumberFormat& numberFormat);
    // Windows-1252 text as UTF-8 element text: "&", "<" and ">" escaped, control characters that
    // XML cannot carry left out.
    static std::string ToElementText(const std::string& text);

protected:
    CXMLData();

private:
    mutable std::mutex m_mutex;
    bool m_bOpen = false;
    std::string m_path;
    std::string m_document;
};

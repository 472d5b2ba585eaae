#pragma once
// The ".csv" measurement log: a header of 60 quoted column names, then one line per measurement
// with its texts, numbers, its name=value variables in one quoted field and up to seven layers.
// Its classes derive from the ".prn" ones, so a ".csv" record also has the ".prn" text form.
//
// The format characters and the scanner's line-end flag are process-wide; the constructor of
// VekCSVLog sets them, and every read starts with the flag clear.

#include <cstdint>
#include <string>

#include "core/AsciiVar1.h"
#include "core/VekLog.h"

// One variable in the ".csv" form: name, "=" and value, ended by the terminator.
class VekLogVar : public AsciiVar1 {
public:
    inline static char Terminator = ';';
    // The longest variable text the reader takes, terminator not counted.
    static constexpr int kMaxText = 255;

    explicit VekLogVar(const char* name = nullptr) : AsciiVar1(name) {}

    using VekObj::Read;
    using VekObj::Write;
    // Returns the bytes written, 0 when the variable has neither name nor value.
    int Write(VekOStream& os) override;
    // Returns the characters taken with the terminator, 0 when there was none.
    int Read(VekIStream& is) override;

    // As Read; *blockEnded says the quote that closes the variable block was taken.
    int ReadVariable(VekIStream& is, bool* blockEnded);
    // The text of a variable in this form: quotes and terminators inside it are replaced.
    static std::string TextOf(const AsciiVar1& var, VekLogWriteReport* report);
};

// The record's variables. Slots in use are counted apart from the capacity of the slot array;
// a read may enlarge the array to the count the file gives, up to kMaxVariables.
class VekLogVarTable : public AsciiVar1Table {
public:
    static constexpr int32_t kInitialSlots = 4;
    // Variables past this many in one record are read over and dropped.
    static constexpr int32_t kMaxVariables = 1024;

    VekLogVarTable();

    using VekObj::Read;
    using VekObj::Write;
    // The count, the separator and the quoted block; returns 1 when every byte was taken.
    int Write(VekOStream& os) override;
    // Reads the count field and the block; returns the characters of the count and variables.
    int Read(VekIStream& is) override;

    RefPtr<AsciiVarX> FindOrAdd(const char* name) override;
    int32_t GetSlotsInUse() const { return m_nInUse; }

    std::string TextOf(VekLogWriteReport* report) const;

private:
    int32_t m_nInUse = 0;
};

class VekCSVLogLayer : public VekLogLayer {
public:
    using VekLogLayer::Read;
    using VekLogLayer::Write;
    // The layer's seven fields, each after a separator; returns the bytes written.
    int Write(VekOStream& os) override;
    // Returns the characters of its fields, 0 when a field other than the time is empty (the
    // layer is then not part of the record).
    int Read(VekIStream& is) override;

    static std::string TextOf(const VekLoX::Record::Layer& layer, VekLogWriteReport* report);
};

class VekCSVLogRecord : public VekLogRecord {
public:
    // Layers a record line holds.
    static constexpr int32_t kMaxLayers = 7;

    VekCSVLogRecord();
    ~VekCSVLogRecord() override = default;

    using VekLogRecord::Read;
    using VekLogRecord::Write;
    // The line: a line end, the record's fields, its variables and at most seven layers.
    // Returns the bytes of the record's own fields.
    int Write(VekOStream& os) override;
    // Returns the characters of the fields read, 0 at the end of the input.
    int Read(VekIStream& is) override;

    RefPtr<AsciiVarTableX> GetVarTable() const override { return RefPtr<AsciiVarTableX>(m_pVars); }

    int WriteLine(VekOStream& os, VekLogWriteReport* report) const;

protected:
    RefPtr<VekLogLayer> MakeLayer() const override;

private:
    RefPtr<VekLogVarTable> m_pVars;
};

class VekCSVLog : public VekLog {
public:
    inline static char QuoteChar = '"';
    inline static char Separator = ',';
    inline static char LineEnd = '\n';
    // Decimal character of the numbers (the constructor pairs ',' with the ';' separator).
    inline static char DecimalPoint = '.';
    // Set by the field scanner when a field ended its line.
    inline static bool LineEnded = false;

    // An empty log; sets the format characters of both log forms for this separator.
    explicit VekCSVLog(char separator);

    // The ".csv" form through the byte-stream operations.
    std::ostream& Write(std::ostream& os) override { return VekObj::Write(os); }
    std::istream& Read(std::istream& is) override { return VekObj::Read(is); }
    // The header, then every record; 1 when every byte was taken.
    int Write(VekOStream& os) override;
    // Appends the records of the text; 1.
    int Read(VekIStream& is) override;

    // Scans one field into buf (at most maxLength characters and a terminator); returns its
    // length. A field that ended its line leaves LineEnded set, and the next scan returns the
    // empty field that marks the end of the record.
    static int ReadField(VekIStream& is, char* buf, int maxLength);

protected:
    RefPtr<VekLogRecord> MakeRecord() const override;
};

#pragma once
// The gauge's calibration-record database "CalRecords.blob" and the list of named records the
// transfer dialog compares and copies between the gauge and the PC.
//
// The file is a sequence of self-describing fields, each {length i32, -length i32, type i32}
// followed by length payload bytes (little-endian):
//   type 1  a calibration record in its ".ca2" record form
//   type 2  an entry name, its characters without a terminator
//   type 3  a record number, 4 bytes
//   type 4  a time stamp, 8 bytes: seconds since 1 January 1970 UTC, 0 = not set
//   type 5  an entry count, 4 bytes
// "CalRecords.blob" holds one type-5 field with the number of entries n, then n entries of four
// fields each, in the order 2, 3, 4, 1.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/VekCa2.h"

// The one exception of the calibration-record database: the transfer reports the corrupt file.
class ExceptionCalRec : public std::exception {
public:
    static constexpr size_t kMaxMessage = 1023;

    explicit ExceptionCalRec(const char* message);
    const char* what() const noexcept override { return m_message; }

private:
    char m_message[kMaxMessage + 1];
};

class CalRecBlobField {
public:
    enum Type : int32_t {
        kRecord = 1,
        kName = 2,
        kRecordNumber = 3,
        kTimeStamp = 4,
        kEntryCount = 5,
    };
    static constexpr int32_t kHeaderSize = 12;

    CalRecBlobField() = default;
    // A field of type 2 to 5 holding a copy of the payload.
    CalRecBlobField(int32_t type, const void* payload, int32_t length);

    // Reads one field of the expected type; throws ExceptionCalRec when the length fields
    // disagree or the length is negative ("Error: Blob length field corrupted"), when the type
    // is another ("Error: Unexpected blob type"), or for a type outside 1 to 5. A stream that
    // has ended reads as length 0 and type 0. A type-1 field reads its record from the stream
    // in the record's own form. The payload of types 2 to 5 is taken as far as the stream
    // delivers it, so a damaged length never allocates more than the bytes that arrive.
    void Read(int32_t expectedType, VekIStream& is);
    // Writes the field header and the payload of types 2 to 5 (padded with zero bytes to the
    // length). A type-1 field throws after its header: records are written by
    // CalRecList::WriteEntry.
    void Write(VekOStream& os) const;

    int32_t GetLength() const { return m_nLength; }
    int32_t GetType() const { return m_nType; }
    // The payload bytes that arrived (at most the length).
    const std::vector<uint8_t>& GetData() const { return m_data; }
    const RefPtr<VekCa2Record>& GetRecord() const { return m_record; }
    // The first bytes of the payload as a number; bytes that are missing count as 0.
    int32_t GetInt32() const;
    int64_t GetInt64() const;

private:
    int32_t m_nLength = 0;
    int32_t m_nType = 0;
    std::vector<uint8_t> m_data;
    RefPtr<VekCa2Record> m_record;
};

class CalRecList {
public:
    static constexpr size_t kMaxName = 259;

    struct Entry {
        std::string name;
        // The record's index in the ".ca2" file it came from, in the list it was copied into,
        // or the number stored in the gauge's file.
        int32_t recordNumber = 0;
        int64_t timeStamp = 0;
        RefPtr<VekCa2Record> record;
        // Kept by the transfer dialog; never written to the file.
        uint32_t stateFlags = 0;
        int32_t matchIndex = 0;
    };

    CalRecList() = default;
    CalRecList(const CalRecList&) = delete;
    CalRecList& operator=(const CalRecList&) = delete;

    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }
    // The entry at that position, or null outside the list.
    Entry* GetEntry(int32_t index) const;
    // Appends an entry that takes over the record (the name is cut to 259 characters).
    Entry* Append(int32_t recordNumber, const char* name, RefPtr<VekCa2Record> record,
                  int64_t timeStamp);
    void Clear() { m_entries.clear(); }
    // Removes the entry at that position (nothing outside the list); later entries move up.
    void RemoveEntry(int32_t index);

    // Reads the fields of one entry (types 2, 3, 4 and 1) and appends it; throws
    // ExceptionCalRec for a damaged field.
    Entry* ReadEntry(VekIStream& is);
    // Writes the entry's four fields; the record field's length is that of the record's bytes.
    // Returns 0 for an invalid index or when the stream failed; throws ExceptionCalRec for a
    // record too large for the blob.
    int WriteEntry(int32_t index, VekOStream& os) const;
    // The gauge's calibration-record database ("CalRecords.blob") holding this list: the entry
    // count, then every entry in list order. False with a reason in error when an entry cannot
    // be written.
    bool WriteDatabase(std::vector<uint8_t>& bytes, std::string& error) const;

    // Appends every record of a ".ca2" file, named after the file (without folders) and
    // numbered by their index in it. Returns false when the file cannot be opened or was not
    // read whole (the records read before the damage are appended).
    bool LoadCa2File(const std::string& path);
    // Appends an independent copy of another list's entry, numbered by its new index, with no
    // time stamp; returns that index (-1 for an invalid source index).
    int32_t CopyEntry(const CalRecList& source, int32_t sourceIndex);

    // The record's group, else the name of its third layer when that has at least two
    // characters, else "(No Name)".
    std::string GetDisplayName(int32_t index) const;
    // Whether the record holds "," or ";" in a text the gauge keeps in its lists.
    bool HasSeparatorChars(int32_t index) const;
    // Names, codes and vendors equal byte for byte, velocities equal as whole numbers.
    bool IsSameLayer(int32_t index, int32_t layer, const Entry* other) const;
    // Record ids, groups and layer identities equal (velocities and serial numbers not compared).
    bool IsSimilarRecord(int32_t index, const CalRecList& other, int32_t otherIndex) const;
    // Record ids, groups, serial numbers, expiration dates and every layer by IsSameLayer; the
    // record type is not compared.
    bool IsSameRecord(int32_t index, const CalRecList& other, int32_t otherIndex) const;

private:
    const VekCa2Record* RecordAt(int32_t index) const;

    std::vector<std::unique_ptr<Entry>> m_entries;
};

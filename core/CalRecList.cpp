/*
 * Moves named calibration records between the gauge's database, ".ca2" files and memory, and
 * compares them. CalRecBlobField handles one length-checked field; CalRecList strings four of them
 * into an entry, with ReadEntry appending what it parses and WriteDatabase calling WriteEntry for
 * each entry behind a leading count. LoadCa2File and CopyEntry bring in records by other ways, and
 * like ReadEntry they end in Append, which bounds the name. Damaged or unwritable fields throw
 * ExceptionCalRec: WriteDatabase turns it into an error text, while ReadEntry lets it reach the
 * caller.
 */
#include "core/CalRecList.h"

#include <algorithm>
#include <cstring>

#include "core/RegularFile.h"
#include "core/VekStream.h"

namespace {

constexpr char kLengthCorrupted[] = "Error: Blob length field corrupted";
constexpr char kUnexpectedType[] = "Error: Unexpected blob type";
constexpr char kUnknownType[] = "Error - unexpected blobtype";
constexpr char kRecordWrite[] = "Error - generic blob write can't be Ca2 Record type blob.";
constexpr char kRecordTooLarge[] = "Error - Ca2 Record too large for a blob.";

// Payloads are taken in pieces of this size, so memory grows only with the bytes that arrive.
constexpr int32_t kPayloadChunk = 64 * 1024;

// Null gives an empty name. The scan ends at the terminator or after kMaxName bytes, so a 300-byte
// name keeps its first 259.
std::string NameText(const char* text) {
    if (!text)
        return {};
    return std::string(text, strnlen(text, CalRecList::kMaxName));
}

bool HasSeparator(const char* text) {
    return std::strpbrk(text, ",;") != nullptr;
}

bool TextEq(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

// The zeroed buffer supplies the bytes a short payload lacks, and surplus bytes are ignored: a
// payload of 01 02 read as int32_t gives 513. The copy uses the machine's own byte order, which
// therefore has to be little-endian to match the file.
template <class T>
T PayloadNumber(const std::vector<uint8_t>& data) {
    uint8_t bytes[sizeof(T)] = {};
    if (!data.empty())
        std::memcpy(bytes, data.data(), std::min(data.size(), sizeof(T)));
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// A length of 8 goes out as 8, -8 and the type, the pair that CalRecBlobField::Read checks.
// Negating in 64 bits keeps the negation itself from overflowing.
void WriteHeader(VekOStream& os, int32_t length, int32_t type) {
    vekio::WriteLE(os, length);
    vekio::WriteLE(os, static_cast<int32_t>(-static_cast<int64_t>(length)));
    vekio::WriteLE(os, type);
}

}  // namespace

// ---- ExceptionCalRec --------------------------------------------------------------------------

ExceptionCalRec::ExceptionCalRec(const char* message) {
    // The limit of 1023 leaves the last byte of the buffer for the terminator; a null message
    // becomes an empty text.
    const size_t n = message ? strnlen(message, kMaxMessage) : 0;
    if (n)
        std::memcpy(m_message, message, n);
    m_message[n] = '\0';
}

// ---- CalRecBlobField --------------------------------------------------------------------------

CalRecBlobField::CalRecBlobField(int32_t type, const void* payload, int32_t length)
    : m_nLength(length < 0 ? 0 : length), m_nType(type) {
    // A null payload with a positive length keeps that length but stores no bytes; Write then
    // fills the whole payload with zeros.
    if (payload && m_nLength > 0) {
        const auto* p = static_cast<const uint8_t*>(payload);
        m_data.assign(p, p + m_nLength);
    }
}

void CalRecBlobField::Read(int32_t expectedType, VekIStream& is) {
    int32_t length = 0;
    int32_t negated = 0;
    int32_t type = 0;
    vekio::ReadLE(is, length);
    vekio::ReadLE(is, negated);
    // The comparison is made in 64 bits so that negating the length cannot overflow. A length of
    // 20 must be followed by -20. An ended stream gives 0 and 0, which passes here and is caught
    // by the type check, as 0 is not a field type.
    if (length < 0 || static_cast<int64_t>(negated) != -static_cast<int64_t>(length))
        throw ExceptionCalRec(kLengthCorrupted);
    vekio::ReadLE(is, type);
    if (type != expectedType)
        throw ExceptionCalRec(kUnexpectedType);
    m_nLength = length;
    m_nType = type;
    // The payload and record of an earlier Read are dropped, so a reused field never mixes two
    // fields. This happens only after the header checks: if one of them throws, the old contents
    // stay.
    m_data.clear();
    m_record = nullptr;
    switch (type) {
        case kRecord:
            // The record reads itself; a record cut short keeps the fields it got.
            m_record = new VekCa2Record();
            // The length from the header does not bound this read, and the result of ReadFields is
            // not looked at, so a short record raises no exception here.
            m_record->ReadFields(is);
            return;
        case kName:
        case kRecordNumber:
        case kTimeStamp:
        case kEntryCount: {
            int32_t remaining = length;
            while (remaining > 0) {
                // A length of 100,000 is taken as 65,536 and then 34,464 bytes. The buffer grows
                // before each piece and shrinks back to what arrived, so m_data.size() is always
                // the count of real bytes.
                const int32_t want = std::min(remaining, kPayloadChunk);
                const size_t old = m_data.size();
                m_data.resize(old + static_cast<size_t>(want));
                const int32_t got = vekio::ReadFull(is, m_data.data() + old, want);
                m_data.resize(old + static_cast<size_t>(got));
                remaining -= got;
                if (got < want)
                    break;  // the stream has ended: the rest of the payload counts as 0
            }
            return;
        }
        default:
            // Reached only when the caller itself expected a type outside 1 to 5, since any other
            // mismatch has already thrown above.
            throw ExceptionCalRec(kUnknownType);
    }
}

void CalRecBlobField::Write(VekOStream& os) const {
    WriteHeader(os, m_nLength, m_nType);
    switch (m_nType) {
        case kRecord:
            throw ExceptionCalRec(kRecordWrite);
        case kName:
        case kRecordNumber:
        case kTimeStamp:
        case kEntryCount: {
            // The stored bytes can be fewer than the length after a null payload or a short read.
            // The header has already promised m_nLength bytes, so the loop below makes up the
            // difference in blocks of at most 256: with 4 of 600 bytes present it writes 256, 256
            // and 84 zeros.
            const int32_t have = static_cast<int32_t>(std::min<size_t>(m_data.size(), m_nLength));
            if (have > 0)
                os.Write(m_data.data(), have);
            static const uint8_t zeros[256] = {};
            for (int32_t left = m_nLength - have; left > 0;) {
                const int32_t n = std::min<int32_t>(left, sizeof zeros);
                os.Write(zeros, n);
                left -= n;
            }
            return;
        }
        default:
            throw ExceptionCalRec(kUnknownType);
    }
}

int32_t CalRecBlobField::GetInt32() const {
    return PayloadNumber<int32_t>(m_data);
}

int64_t CalRecBlobField::GetInt64() const {
    return PayloadNumber<int64_t>(m_data);
}

// ---- CalRecList -------------------------------------------------------------------------------

CalRecList::Entry* CalRecList::GetEntry(int32_t index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    // Each entry is its own heap object, so the pointer stays valid while the list grows or other
    // entries are removed. It ends with RemoveEntry of this entry, Clear or the list itself.
    return m_entries[static_cast<size_t>(index)].get();
}

const VekCa2Record* CalRecList::RecordAt(int32_t index) const {
    const Entry* entry = GetEntry(index);
    return entry ? entry->record.Get() : nullptr;
}

CalRecList::Entry* CalRecList::Append(int32_t recordNumber, const char* name,
                                      RefPtr<VekCa2Record> record, int64_t timeStamp) {
    auto entry = std::make_unique<Entry>();
    entry->name = NameText(name);
    entry->recordNumber = recordNumber;
    entry->timeStamp = timeStamp;
    entry->record = std::move(record);
    m_entries.push_back(std::move(entry));
    return m_entries.back().get();
}

void CalRecList::RemoveEntry(int32_t index) {
    if (index < 0 || index >= GetCount())
        return;
    m_entries.erase(m_entries.begin() + index);
}

CalRecList::Entry* CalRecList::ReadEntry(VekIStream& is) {
    // The four fields are read completely before anything is appended, so an exception from any of
    // them leaves the list as it was. Their order is fixed by the file format.
    CalRecBlobField name, number, time, record;
    name.Read(CalRecBlobField::kName, is);
    number.Read(CalRecBlobField::kRecordNumber, is);
    time.Read(CalRecBlobField::kTimeStamp, is);
    record.Read(CalRecBlobField::kRecord, is);
    const auto& text = name.GetData();
    // The stored name has no terminator, so the string is built from its size. Passing it on as
    // c_str() ends the name at the first zero byte, if it holds one.
    const std::string nameText(reinterpret_cast<const char*>(text.data()), text.size());
    return Append(number.GetInt32(), nameText.c_str(), record.GetRecord(), time.GetInt64());
}

int CalRecList::WriteEntry(int32_t index, VekOStream& os) const {
    const Entry* entry = GetEntry(index);
    // An entry without a record is refused before any byte is written, just like an invalid index.
    if (!entry || !entry->record)
        return 0;
    const int32_t nameLength = static_cast<int32_t>(entry->name.size());
    CalRecBlobField(CalRecBlobField::kName, entry->name.data(), nameLength).Write(os);
    CalRecBlobField(CalRecBlobField::kRecordNumber, &entry->recordNumber, 4).Write(os);
    CalRecBlobField(CalRecBlobField::kTimeStamp, &entry->timeStamp, 8).Write(os);
    // The header needs the record's length before its bytes, so the record is first written to
    // memory and measured there. By now the name, number and time fields are already in the
    // stream, so a caller that catches the exception below must discard that output.
    VekOMemStream bytes;
    entry->record->Write(bytes);
    // A record past the memory stream's limit would go to the gauge cut short under a length
    // that matches the cut bytes.
    if (bytes.Failed())
        throw ExceptionCalRec(kRecordTooLarge);
    WriteHeader(os, bytes.GetLength(), CalRecBlobField::kRecord);
    os.Write(bytes.GetData(), bytes.GetLength());
    return os.Failed() ? 0 : 1;
}

bool CalRecList::LoadCa2File(const std::string& path) {
    RegularFileInput file(path);
    if (!file)
        return false;
    VekCIStream is(file);
    VekCa2 ca2;
    const bool whole = ca2.Read(is) == 1;
    if (!whole && !ca2.IsPartial())
        return false;  // the header is short: nothing to load
    // Only the part after the last slash becomes the name: "jobs/a/set.ca2" gives "set.ca2" for
    // each record of the file, and recordNumber tells them apart.
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int32_t i = 0; i < ca2.GetRecordCount(); ++i)
        Append(i, name.c_str(), ca2.GetCa2Record(i), 0);
    return whole;
}

int32_t CalRecList::CopyEntry(const CalRecList& source, int32_t sourceIndex) {
    const Entry* from = source.GetEntry(sourceIndex);
    // The source may be this same list: the entry stays in place on the heap when Append makes the
    // list grow.
    if (!from)
        return -1;
    // Writing the record to memory and reading it back gives a copy that shares nothing with the
    // source. An entry without a record yields a new, blank record rather than null.
    RefPtr<VekCa2Record> copy(new VekCa2Record());
    if (from->record) {
        VekOMemStream os;
        from->record->Write(os);
        VekIMemStream is(os.GetData(), os.GetLength());
        copy->Read(is);
    }
    const int32_t index = GetCount();
    Append(index, from->name.c_str(), copy, 0);
    return index;
}

std::string CalRecList::GetDisplayName(int32_t index) const {
    const VekCa2Record* rec = RecordAt(index);
    if (!rec)
        return "(No Name)";
    if (rec->GetGroup()[0] != '\0')
        return rec->GetGroup();
    // The count check guarantees that layer index 2 exists before it is used. A group of even one
    // character wins over the layer name.
    if (rec->GetLayerCount() > 2) {
        const char* third = rec->GetLayer(2)->GetName();
        if (std::strlen(third) >= 2)
            return third;
    }
    return "(No Name)";
}

bool CalRecList::HasSeparatorChars(int32_t index) const {
    const VekCa2Record* rec = RecordAt(index);
    if (!rec)
        return false;
    if (HasSeparator(rec->GetSerialNumber()) || HasSeparator(rec->GetGroup()) ||
        HasSeparator(rec->GetRecordId()))
        return true;
    for (int32_t i = 0; i < rec->GetLayerCount(); ++i) {
        const auto layer = rec->GetLayer(static_cast<int16_t>(i));
        if (HasSeparator(layer->GetCode()) || HasSeparator(layer->GetName()) ||
            HasSeparator(layer->GetVendor()))
            return true;
    }
    return false;
}

bool CalRecList::IsSameLayer(int32_t index, int32_t layer, const Entry* other) const {
    const VekCa2Record* rec = RecordAt(index);
    // The upper bound protects the cast to int16_t: layer 65,536 would otherwise wrap to 0 and
    // compare the first layers.
    if (!rec || !other || !other->record || layer < 0 || layer > 32767)
        return false;
    const auto a = rec->GetLayer(static_cast<int16_t>(layer));
    const auto b = other->record->GetLayer(static_cast<int16_t>(layer));
    if (!a || !b)
        return false;
    // Velocities are cut to whole numbers before comparing, so 5920.2 and 5920.9 count as equal
    // while 5919.9 and 5920.0 do not.
    return TextEq(a->GetName(), b->GetName()) && TextEq(a->GetCode(), b->GetCode()) &&
           TextEq(a->GetVendor(), b->GetVendor()) &&
           vekcal::TruncToInt32(a->GetVelocity()) == vekcal::TruncToInt32(b->GetVelocity());
}

bool CalRecList::IsSimilarRecord(int32_t index, const CalRecList& other, int32_t otherIndex) const {
    const VekCa2Record* a = RecordAt(index);
    const VekCa2Record* b = other.RecordAt(otherIndex);
    if (!a || !b)
        return false;
    if (!TextEq(a->GetRecordId(), b->GetRecordId()) || !TextEq(a->GetGroup(), b->GetGroup()) ||
        a->GetLayerCount() != b->GetLayerCount())
        return false;
    for (int32_t i = 0; i < a->GetLayerCount(); ++i) {
        const auto la = a->GetLayer(static_cast<int16_t>(i));
        const auto lb = b->GetLayer(static_cast<int16_t>(i));
        if (!TextEq(la->GetName(), lb->GetName()) || !TextEq(la->GetCode(), lb->GetCode()) ||
            !TextEq(la->GetVendor(), lb->GetVendor()))
            return false;
    }
    return true;
}

bool CalRecList::IsSameRecord(int32_t index, const CalRecList& other, int32_t otherIndex) const {
    const VekCa2Record* a = RecordAt(index);
    const Entry* otherEntry = other.GetEntry(otherIndex);
    const VekCa2Record* b = other.RecordAt(otherIndex);
    if (!a || !b)
        return false;
    if (!TextEq(a->GetRecordId(), b->GetRecordId()) || !TextEq(a->GetGroup(), b->GetGroup()) ||
        !TextEq(a->GetSerialNumber(), b->GetSerialNumber()) ||
        !TextEq(a->GetExpirationDate(), b->GetExpirationDate()) ||
        a->GetLayerCount() != b->GetLayerCount())
        return false;
    for (int32_t i = 0; i < a->GetLayerCount(); ++i)
        if (!IsSameLayer(index, i, otherEntry))
            return false;
    return true;
}

bool CalRecList::WriteDatabase(std::vector<uint8_t>& bytes, std::string& error) const {
    bytes.clear();
    VekOMemStream os;
    const int32_t n = GetCount();
    // The count goes out before the entries, so one entry that cannot be written fails the whole
    // database; skipping it would leave the count wrong. The error text numbers entries from 1.
    try {
        CalRecBlobField(CalRecBlobField::kEntryCount, &n, 4).Write(os);
        for (int32_t i = 0; i < n; ++i) {
            if (WriteEntry(i, os) != 1) {
                error = "entry " + std::to_string(i + 1) + " could not be written";
                return false;
            }
        }
    } catch (const ExceptionCalRec& e) {
        error = e.what();
        return false;
    }
    if (os.Failed()) {
        error = "the database is too large";
        return false;
    }
    // The caller's buffer is filled only here, after every check, so it stays empty on each
    // failure.
    bytes.assign(os.GetData(), os.GetData() + os.GetLength());
    return true;
}

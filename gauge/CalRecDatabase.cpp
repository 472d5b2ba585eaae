/*
 * Turns the bytes of a calibration database into a CalRecList and back, and applies the pending
 * deletions and additions to the gauge list before it is written. ReadDatabaseFile loads a bounded
 * file and hands the bytes to ParseDatabase, which walks them with ReadField and one shared
 * position. SaveDatabaseFile gets the bytes from the list, writes them to a temporary file and
 * renames that over the target. Failures come back as false with a text in error, and a failed
 * read leaves the list empty.
 */
#include "gauge/CalRecDatabase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/RegularFile.h"
#include "core/VekStream.h"
#include "gauge/GaugeNames.h"

namespace calrecdb {

namespace {

// Assembles a little-endian number byte by byte, so neither alignment nor the host's byte order
// matters: 04 01 00 00 gives 4 + 256 = 260. The caller must have checked that four bytes are
// there.
int32_t Int32At(const uint8_t* p) {
    const uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                       static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    return static_cast<int32_t>(v);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads one field that must lie wholly in data[pos, size): the stream the field reads from ends
// where its declared length ends, so a damaged length can neither read nor size past it.
bool ReadField(const uint8_t* data, size_t size, size_t& pos, int32_t type, CalRecBlobField& field,
               std::string& error) {
    // pos must not exceed size, or this unsigned difference would wrap to a huge value. It holds
    // because pos only grows by lengths already checked against left.
    const size_t left = size - pos;
    if (left < static_cast<size_t>(CalRecBlobField::kHeaderSize)) {
        error = "the file ends inside a field";
        return false;
    }
    const int32_t length = Int32At(data + pos);
    // The sign is tested first, since a negative length cast to size_t would become huge.
    // Subtracting the header from left cannot wrap after the check above.
    if (length < 0 || static_cast<size_t>(length) > left - CalRecBlobField::kHeaderSize) {
        error = "a field is longer than the bytes left in the file";
        return false;
    }
    // The sum fits an int32_t because the whole field lies inside the data, which ParseDatabase
    // limits to 256 MiB.
    const int32_t fieldBytes = CalRecBlobField::kHeaderSize + length;
    VekIMemStream is(data + pos, fieldBytes);
    try {
        field.Read(type, is);
    } catch (const ExceptionCalRec& e) {
        error = e.what();
        return false;
    }
    if (type == CalRecBlobField::kRecord) {
        // A record that does not fill its field exactly was cut or is followed by other bytes.
        bool exact = field.GetRecord() && is.Remaining() == 0;
        if (exact) {
            // Writing the record out again and comparing lengths catches a record that used up the
            // stream but whose own contents amount to a different number of bytes than the field
            // declared.
            VekOMemStream os;
            field.GetRecord()->Write(os);
            exact = !os.Failed() && os.GetLength() == length;
        }
        if (!exact) {
            error = "a calibration record does not match its field length";
            return false;
        }
    }
    // Moves on only after success; on a failure pos still points at the field that was rejected.
    pos += static_cast<size_t>(fieldBytes);
    return true;
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        // A write may take fewer bytes than asked, so the loop goes on from where it stopped. A
        // result of 0 counts as failure, as retrying it could loop forever.
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

RemoteDatabase FindRemoteDatabase(const std::vector<uTROVDir>& dirList) {
    RemoteDatabase found;
    // Runs through the whole listing instead of stopping at the first match: the path is
    // overwritten by each match while the sizes add up, so two matches of 100 and 50 bytes give
    // the second path and size 150. Without a match the size stays 0.
    for (const uTROVDir& e : dirList) {
        if (!gaugenames::SameNameIgnoringCase(e.m_strName, kDatabaseName))
            continue;
        found.listed = true;
        found.path = e.m_strFolder + "/" + e.m_strName;
        found.size += e.m_nSize;
    }
    if (!found.listed)
        found.path = kFallbackRemotePath;
    return found;
}

// "uTts12_" gives 12, "uTts7_" gives 7 because the sixth character is no digit, and "uTts_" gives
// -1. A text without an underscore gets the default even when it starts with "uTts".
int32_t ParseLayerLimit(std::string_view text) {
    if (text.substr(0, 4) != "uTts" || text.find('_') == std::string_view::npos)
        return kDefaultLayerLimit;
    const char fifth = text.size() > 4 ? text[4] : '\0';
    const char sixth = text.size() > 5 ? text[5] : '\0';
    if (!IsDigit(fifth))
        return -1;
    if (IsDigit(sixth))
        return 10 * (fifth - '0') + (sixth - '0');
    return fifth - '0';
}

bool ParseDatabase(const uint8_t* data, size_t size, CalRecList& list, std::string& error) {
    list.Clear();
    if (size > static_cast<size_t>(kMaxDatabaseBytes)) {
        error = "the file is too large";
        return false;
    }
    size_t pos = 0;
    CalRecBlobField count;
    if (!ReadField(data, size, pos, CalRecBlobField::kEntryCount, count, error))
        return false;
    // The length is checked before GetInt32 so that the count is taken only from a field of
    // exactly four bytes.
    if (count.GetLength() != 4) {
        error = "the entry count field is not 4 bytes long";
        return false;
    }
    const int32_t n = count.GetInt32();
    // Bounds the count by the bytes left before the loop starts, so a damaged count is refused at
    // once. The product is formed in 64 bits because a large n would overflow 32.
    if (n < 0 || static_cast<int64_t>(n) * kMinEntryBytes > static_cast<int64_t>(size - pos)) {
        error = "the entry count " + std::to_string(n) + " does not fit the file";
        return false;
    }
    for (int32_t i = 0; i < n; ++i) {
        CalRecBlobField name, number, time, record;
        // The order of these four reads is the order of the fields in the file; the short-circuit
        // stops at the first bad one, leaving its reason in error.
        if (!ReadField(data, size, pos, CalRecBlobField::kName, name, error) ||
            !ReadField(data, size, pos, CalRecBlobField::kRecordNumber, number, error) ||
            !ReadField(data, size, pos, CalRecBlobField::kTimeStamp, time, error) ||
            !ReadField(data, size, pos, CalRecBlobField::kRecord, record, error)) {
            // Entries are numbered from 1 in messages, so a cut first entry reads "entry 1: the
            // file ends inside a field".
            error = "entry " + std::to_string(i + 1) + ": " + error;
            list.Clear();
            return false;
        }
        if (number.GetLength() != 4 || time.GetLength() != 8) {
            error = "entry " + std::to_string(i + 1) + ": a number field has the wrong length";
            list.Clear();
            return false;
        }
        const auto& text = name.GetData();
        // The field's bytes carry no guaranteed terminator, so they are copied by length into a
        // string whose c_str() supplies one.
        const std::string nameText(reinterpret_cast<const char*>(text.data()), text.size());
        list.Append(number.GetInt32(), nameText.c_str(), record.GetRecord(), time.GetInt64());
    }
    return true;
}

bool ReadDatabaseFile(const std::string& path, CalRecList& list, std::string& error) {
    list.Clear();
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st = {};
    // The size and type are taken from the open descriptor, so they describe the very file that is
    // read below, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxDatabaseBytes) {
        ::close(fd);
        error = "the file is not a database of a size the program takes";
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t r = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (r < 0 && errno == EINTR)
            continue;
        // End of file before the expected size also ends the loop; the comparison of got with the
        // size then reports the file as unreadable instead of parsing a partial one.
        if (r <= 0)
            break;
        got += static_cast<size_t>(r);
    }
    ::close(fd);
    if (got != bytes.size()) {
        error = "cannot read " + path;
        return false;
    }
    return ParseDatabase(bytes.data(), bytes.size(), list, error);
}

bool WriteDatabase(const CalRecList& list, std::vector<uint8_t>& bytes, std::string& error) {
    return list.WriteDatabase(bytes, error);
}

bool SaveDatabaseFile(const std::string& path, const CalRecList& list, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!WriteDatabase(list, bytes, error))
        return false;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty())
        folder = ".";
    // The temporary file must be in the target's folder because rename cannot move a file across
    // file systems. mkstemp replaces the X characters in place, which is why temp is a modifiable
    // string.
    std::string temp = (folder / ".CalRecords-XXXXXX").string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot create a file in " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    // fsync comes before the rename so that the path does not switch to contents that have not yet
    // reached the disk.
    const bool written = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // Kept here because close may change errno before the message is built.
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    // The rename runs only when writing and closing both succeeded. The message is composed before
    // unlink, which could change errno as well.
    if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(written ? errno : writeErrno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

OkChanges ApplyManagerChanges(CalRecList& gauge, int64_t now) {
    OkChanges changes;
    // Runs backwards so that a removal shifts only entries already visited. Going forwards with
    // entries 1 and 2 marked, removing 1 would move 2 into its place and the loop would step over
    // it.
    for (int32_t i = gauge.GetCount() - 1; i >= 0; --i) {
        if (gauge.GetEntry(i)->stateFlags & 1u) {
            gauge.RemoveEntry(i);
            ++changes.deleted;
        }
    }
    for (int32_t i = 0; i < gauge.GetCount(); ++i) {
        CalRecList::Entry* e = gauge.GetEntry(i);
        // Deletions are done by now, so an entry both new and marked counts as deleted, not added.
        // The bit stays set: a second call on the same list would stamp and count these entries
        // again.
        if (e->stateFlags & 2u) {
            e->timeStamp = now;
            ++changes.added;
        }
    }
    return changes;
}

}  // namespace calrecdb

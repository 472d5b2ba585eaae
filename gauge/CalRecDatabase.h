#pragma once
// The gauge's calibration-record database "CalRecords.blob" as the transfer handles it: finding
// it in the gauge's listing, reading it strictly (it comes from the gauge), writing it anew, the
// changes the manager's OK makes to the gauge list, and the layer limit the gauge's USB product
// text announces.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/CalRecList.h"
#include "gauge/CuTROVComm.h"

namespace calrecdb {

inline constexpr const char* kDatabaseName = "CalRecords.blob";
// Where the database is asked for when the gauge lists none.
inline constexpr const char* kFallbackRemotePath = "Settings\\CalRecords.blob";
// The largest database the program takes from the gauge.
inline constexpr int64_t kMaxDatabaseBytes = 256LL * 1024 * 1024;
// The fewest bytes one entry takes: four field headers, the record number and the time stamp.
inline constexpr int64_t kMinEntryBytes = 4 * CalRecBlobField::kHeaderSize + 4 + 8;
// The layer limit of a gauge that does not announce one.
inline constexpr int32_t kDefaultLayerLimit = 5;

// The database's place on the gauge.
struct RemoteDatabase {
    bool listed = false;
    std::string path;  // the listed folder + "/" + the name as listed, or the fallback path
    int64_t size = 0;  // the listed sizes of every match added up
};

// The entry of the listing named "CalRecords.blob" without regard to case; when several are
// listed the last one gives the path.
RemoteDatabase FindRemoteDatabase(const std::vector<uTROVDir>& dirList);

// The most coating layers a record may have for the gauge whose USB product text this is:
// "uTts" texts carry it in their 5th and 6th characters (two digits, one digit, or -1 when the
// 5th is not a digit); every other text gives 5.
int32_t ParseLayerLimit(std::string_view productText);

// Reads a database from bytes into list (appended in file order). Every length and count is
// checked against the bytes left before it is used, and every record must fill its field
// exactly; false with a message in error for a damaged database, the list then emptied.
bool ParseDatabase(const uint8_t* data, size_t size, CalRecList& list, std::string& error);
// The same from a file, which is read only when it is not larger than kMaxDatabaseBytes.
bool ReadDatabaseFile(const std::string& path, CalRecList& list, std::string& error);

// The database bytes of the list: the entry count, then every entry in list order.
bool WriteDatabase(const CalRecList& list, std::vector<uint8_t>& bytes, std::string& error);
// Writes the database to path through a temporary file in the same folder and a rename, so a
// failed write leaves the file that was there.
bool SaveDatabaseFile(const std::string& path, const CalRecList& list, std::string& error);

// What the manager's OK did to the gauge list.
struct OkChanges {
    int32_t added = 0;
    int32_t deleted = 0;
    bool Any() const { return added != 0 || deleted != 0; }
};

// Removes the entries marked for deletion and stamps the new ones with now (seconds since
// 1 January 1970 UTC); the entries keep their order.
OkChanges ApplyManagerChanges(CalRecList& gauge, int64_t now);

}  // namespace calrecdb

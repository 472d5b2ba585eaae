#pragma once
// The IPQC export's rules that need no database: reading an identifier out of a list item, the
// film type of a layer, the time stamp of a job, the rows of table "FilmReadingResult", and the
// item texts and preselection searches of the export dialog.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/odbc/OdbcDatabase.h"

// What the export reads of the job document; indexes are 0-based and kept below the counts.
class IPQCJobSource {
public:
    virtual ~IPQCJobSource() = default;
    virtual int GetRecordCount() const = 0;
    virtual int GetLayerCount(int record) const = 0;
    virtual std::string GetJobNumber(int record) const = 0;
    // Month/day/year and hours:minutes:seconds, as the record holds them.
    virtual std::string GetDate(int record) const = 0;
    virtual std::string GetTime(int record) const = 0;
    // The stored thickness, unconverted; negative when the layer has none.
    virtual float GetLayerThickness(int record, int layer) const = 0;
    virtual std::string GetLayerName(int record, int layer) const = 0;
    virtual std::string GetLayerCode(int record, int layer) const = 0;
};

// The film-type codes of column "Type" of tables "Color" and "FilmReadingResult".
enum ColorType : int32_t { kBaseCoat = 0, kClearCoat = 1, kPrime = 2 };

// The values the user gives in the export dialog.
struct IPQCDialogValues {
    std::string vin;
    std::string model;
    std::string paintLine;
    std::string primeColor;
    std::string clearColor;
    std::string baseColor;
    int32_t clearLayer = 1;
    int32_t baseLayer = 2;
    int32_t primeLayer = 3;
};

// The record whose date, time and coatings stand for the whole job.
inline constexpr int kIPQCSampleRecord = 10;

// An identifier read from the text before the first "(" of a list item ("12 (Sedan)" -> 12).
struct IPQCId {
    enum Status { kOk, kNoParenthesis, kInvalid } status = kInvalid;
    int32_t value = 0;
};
// The text before "(" is read as a decimal number: leading blanks skipped, an optional sign, up
// to the first other character. No "(" -> kNoParenthesis; a value of 0, or one outside
// [minimum, maximum] (the column's range) -> kInvalid.
IPQCId ParseIPQCId(std::string_view text, int64_t minimum = INT32_MIN, int64_t maximum = INT32_MAX);

// The film type written for layer j: base, clear, prime in that order of precedence, else j - 1.
int32_t IPQCFilmType(int32_t layer, const IPQCDialogValues& values);

// The time stamp of the record's date "MM/DD/YYYY" and time "HH:MM:SS" (one or two digits per
// field, four for the year); nullopt when they do not form a valid date and time.
std::optional<OdbcTimestamp> ParseIPQCTimeStamp(std::string_view date, std::string_view time);

// One row of table "FilmReadingResult" (VehicleID, IndirectFlag 0 and ConfidenceFactor 1.0 are
// the same for every row).
struct IPQCFilmRow {
    int32_t point = 0;  // the record's position in the job, from 1
    int32_t sensorLocationId = 0;
    int32_t type = 0;
    double thickness = 0;
    bool operator==(const IPQCFilmRow&) const = default;
};

// The points (from 1) whose records add rows: those with at least three layers.
std::vector<int32_t> IPQCPointsWithFilms(const IPQCJobSource& job);

// The film rows of the whole job: one per inner layer (all but the first and the last) of each
// record, in record and layer order. sensorLocationIds[p - 1] is the id of point p.
std::vector<IPQCFilmRow> PlanIPQCFilmRows(const IPQCJobSource& job, const IPQCDialogValues& values,
                                          const std::vector<int32_t>& sensorLocationIds);

// Export dialog: the item text of a model or paint-line row, "07 (Sedan)".
std::string IPQCIdNameItem(int32_t id, std::string_view name);
// The item text of a colour row, "05 (B12 - Blue Metallic)".
std::string IPQCColorItem(int32_t id, std::string_view plantColorCode, std::string_view name);
// The base colour is searched by "(" and the base-coat layer's coating code.
std::string IPQCBaseColorSearch(std::string_view layerCode);
// The clear colour is searched by the first, else the second word of the clear-coat layer's name
// that contains "Clear"; none when neither does.
std::optional<std::string> IPQCClearColorSearch(std::string_view layerName);
// The index of the first item that contains the search text, or -1.
int IPQCFindItemContaining(const std::vector<std::string>& items, std::string_view search);

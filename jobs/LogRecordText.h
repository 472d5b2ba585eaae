#pragma once
// The texts of one record as the record table shows them: the header fields and the layer list
// with its total row. The record-table control and the printed job page both take their texts
// from here, so screen and paper always agree.
#include <array>
#include <string>
#include <vector>

#include "jobs/CLocation.h"

// Template resource ids of the document families.
enum LogFamily { kFamilyWv2 = 129, kFamilyWv3 = 130, kFamilyPrn = 134, kFamilyCsv = 184 };

struct LogRecordLayer {
    std::string name, code, vendor;
    double velocity = 0, time = 0, thickness = 0, confidence = 0;
};

// What the table needs of one record, read from the document by the caller.
struct LogRecordInput {
    int family = 0;
    int record = 0;  // index of the record shown
    int recordCount = 0;
    float revision = 0;
    int done = -1;  // the record variable "done"; -1 when absent or no variable table
    std::string panel, job, operatorName;
    std::string date;  // already converted to the date-format setting
    std::string time;
    float lpfCutoff = 0;
    int lpfSetting = 0;  // the LpfCutoff setting (-2 stands for 175)
    int units = 0;       // the Units setting: 0 mils, 1 microns
    bool showConfidence = false;
    int logFlag = 0;
    CLocation location;  // used for robot records only
    std::string temperature;
    std::vector<LogRecordLayer> layers;
};

struct LogRecordText {
    static constexpr int kColumns = 8;
    std::string record, location, panel, job, operatorName, date, time, revision, robot, lpf,
        temperature;
    bool robotFieldsShown = false;  // "Loc # / Placement #:", "Robot / Sensor:", "Temperature:"
    bool lpfShown = true;
    bool checkEnabled = false;
    int checkState = -1;  // 0 unchecked, 1 checked, -1 left as it is
    std::string thicknessTitle;
    std::string confidenceTitle;
    // visibleRows + 3 rows of 8 cells: the layers, the total row, then empty rows.
    std::vector<std::array<std::string, kColumns>> rows;
};

// Robot records have a revision from 420000 up to but not including 430000.
bool IsRobotRevision(float revision);

// Trims leading and trailing white space.
std::string TrimText(const std::string& text);

// The revision as the table shows it: 420012.50 -> "(42) 12.50".
std::string FormatRevisionText(float revision);

LogRecordText FormatLogRecord(const LogRecordInput& in, int visibleRows = 5);

struct CLogCtrlDataProvider;

// The settings the table's texts depend on, and the date conversion of the settings.
struct LogRecordSettings {
    int lpfSetting = 0;
    int units = 0;
    bool showConfidence = false;
    std::string (*formatDate)(const std::string& date, const void* context) = nullptr;
    const void* formatDateContext = nullptr;
};

// Reads what the table shows of record `record` through the provider. The record index must
// be valid; the layer count is clamped to what the record can hold (0 when negative).
LogRecordInput ReadLogRecord(CLogCtrlDataProvider& provider, int record, int family,
                             const LogRecordSettings& settings);

#pragma once
// The export of one verified job into the plant's IPQC quality database: one "Vehicle" row for the
// car body, one "StationVehicle" row for the film-reading station and one "FilmReadingResult" row
// per film layer of every measured point. The database is an ODBC data source named by the
// setting DataSourceName; every value crosses as a bound parameter.
//
// All writes of one export form one transaction: any failure rolls back every row of it.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "jobs/IPQCPlan.h"
#include "platform/odbc/OdbcDatabase.h"

class CIPQCExport;

// The windows of the export: the modal export dialog and the modeless progress window. The
// user interface supplies them; tests script them.
class IPQCExportUi {
public:
    virtual ~IPQCExportUi() = default;
    // Shows the export dialog over the exporter's connection with values preset (the VIN);
    // returns 1 (OK) with the values the user gave, 2 for Cancel, -1 when the dialog ended itself.
    virtual int ShowExportDialog(CIPQCExport& exporter, IPQCDialogValues& values) = 0;
    virtual void OpenProgress() = 0;
    // line 1 the Vehicle step, 2 the station step, 3 the film step.
    virtual void SetProgressLine(int line, const std::string& text) = 0;
    virtual void SetProgressTotal(int records) = 0;
    virtual void SetProgressDone(int records) = 0;
    virtual void CloseProgress() = 0;
};

class CIPQCExport {
public:
    // job: the job to export (null when there is none: Run then ends without writing).
    CIPQCExport(const IPQCJobSource* job, IPQCExportUi& ui);
    virtual ~CIPQCExport();
    CIPQCExport(const CIPQCExport&) = delete;
    CIPQCExport& operator=(const CIPQCExport&) = delete;

    // The whole export road; every outcome is shown to the user.
    void Run();

    bool Connect();
    // Sensor locations of the model, or -1.
    int32_t CountSensorLocations();
    bool WriteVehicle();
    bool WriteStationVehicle();
    // "ProcessZoneID" of the first zone whose name begins with "Film", or -1.
    int32_t FindFilmProcessZoneId();
    bool WriteFilmReadingResults();
    // "SensorLocationID" of point (from 1) of the model, or -1.
    int32_t FindSensorLocationId(int32_t point);

    // The export dialog's lists: the item texts of the colours of one type, and of the rows of
    // table "Model" or "Line" (identifier and name are the first two columns). Items read before
    // a failure stay in `items`; a failure is reported and gives false.
    bool ReadColorItems(int32_t colorType, std::vector<std::string>& items);
    bool ReadIdNameItems(const char* table, std::vector<std::string>& items);

    // Shows the connection's diagnostics, one box each.
    static void ReportProviderErrors(const OdbcConnection* connection);
    // Shows one failed call.
    static void ReportComError(const OdbcError& error);

    // The connection shared by every export; released by the next export and the destructor.
    static OdbcConnection* SharedConnection();
    static void ReleaseSharedConnection();

    const IPQCJobSource* GetJob() const { return m_job; }
    const IPQCDialogValues& GetValues() const { return m_values; }
    int32_t GetVehicleId() const { return m_vehicleId; }
    int32_t GetModelId() const { return m_modelId; }

private:
    struct ParsedIds {
        int16_t baseColor = 0;
        int32_t paintLine = 0;
        int32_t primeColor = 0;
        int32_t clearColor = 0;
    };
    bool ParseDialogIds();
    void ReportFailure(const OdbcError& error) const;
    // An INSERT of the given columns into a table, with identifiers as the database spells them.
    bool BuildInsert(const char* table, const std::vector<const char*>& columns, std::string& sql,
                     std::string* storedTable = nullptr);
    bool QuoteColumn(const std::string& table, const char* column, std::string& out);
    std::unique_ptr<OdbcStatement> Prepare(const std::string& sql);
    // Runs a query with integer parameters and reads a column of its first row as a number from
    // 0 to the 32-bit maximum; -1 (reported) when there is no row or no such number.
    int32_t ReadFirstNumber(const char* sql, std::initializer_list<int32_t> parameters, int column,
                            const char* what);
    bool ReadBackVehicleId(OdbcStatement& insert, const std::string& quotedTable,
                           const std::string& key, bool returned);

    const IPQCJobSource* m_job;
    IPQCExportUi& m_ui;
    IPQCDialogValues m_values;
    ParsedIds m_ids;
    OdbcTimestamp m_timeStamp;
    int32_t m_vehicleId = 0;
    int32_t m_modelId = 0;
    bool m_progressOpen = false;
};

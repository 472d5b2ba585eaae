/*
 * Exports one job to the plant database over ODBC as a Vehicle row, a StationVehicle row and a
 * FilmReadingResult row for each planned film. Run connects, lets the user choose values in a
 * dialog, checks them against the job and the sensor locations, and then writes the three tables
 * in one transaction. WriteVehicle must come first, because it reads back the key that the other
 * two tables store. The steps share the process-wide connection and the ids kept in members. A
 * helper that fails reports the details itself and returns false, -1 or null, so its callers only
 * stop or add a general message.
 */
#include "jobs/CIPQCExport.h"

#include <cstdio>
#include <cstring>

#include "core/ShowMessageBox.h"
#include "core/VekFormatMessage.h"
#include "core/VekStringTable.h"
#include "settings/COptions.h"

namespace {

// Message ids.
enum : uint32_t {
    kMsgCannotConnect = 9211,
    kMsgCannotCountLocations = 9212,
    kMsgLocationCountDiffers = 9213,
    kMsgVehicleFailed = 9214,
    kMsgAddingVehicle = 9215,
    kMsgVehicleAdded = 9216,
    kMsgAddingStation = 9217,
    kMsgStationAdded = 9218,
    kMsgStationFailed = 9219,
    kMsgWritingFilms = 9220,
    kMsgFilmsWritten = 9221,
    kMsgFilmsFailed = 9222,
    kMsgExported = 9223,
    kMsgModelNoParenthesis = 9224,
    kMsgModelInvalid = 9225,
    // The ids 9226 to 9233 are used as well: they stand in the field table of ParseDialogIds.
    kMsgSensorLocationMissing = 9234,
    kMsgJobTooShort = 9890,
    kMsgBadTimeStamp = 9891,
    kMsgCommitFailed = 9892,
    kPhraseRecords = 9893,
};

// The statements whose text the plant's queries were written with.
constexpr const char* kCountSensorLocationsSql =
    "SELECT SensorLocation.ModelID, Count(SensorLocation.SeqByVehicle) AS CountOfSeqByVehicle "
    "FROM SensorLocation GROUP BY SensorLocation.ModelID HAVING (((SensorLocation.ModelID)=?))";
// The first marker takes the model and the second the point number, which is matched with
// SeqByVehicle. FindSensorLocationId reads column 1.
constexpr const char* kFindSensorLocationSql =
    "SELECT SensorLocation.SensorLocationID, SensorLocation.ModelID, SensorLocation.SeqByVehicle "
    "FROM SensorLocation WHERE (((SensorLocation.ModelID)=?) AND "
    "((SensorLocation.SeqByVehicle)=?))";
// ReadColorItems reads these columns by position, so their order must stay id, name, code.
constexpr const char* kColorListSql =
    "SELECT Color.ColorID, Color.Name, Color.PlantColorCode FROM Color WHERE (((Color.Type)=?)) "
    "ORDER BY Color.ColorID;";

constexpr int32_t kFaulted = 2;
constexpr int32_t kIndirectFlag = 0;
constexpr double kConfidenceFactor = 1.0;

// One connection for the whole process. Connect replaces it and the destructor of any CIPQCExport
// closes it, so a pointer from SharedConnection must not be kept beyond either.
std::unique_ptr<OdbcConnection> g_connection;

void Message(uint32_t id) {
    ShowMessageBox(VekLoadString(id), kMbOk | kMbIconExclamation);
}

// A fetch that finds no row leaves no driver error to show, so one is made here. It has no
// diagnostics, and ReportFailure therefore shows only the general box for it.
OdbcError NoRowError(const char* what) {
    return OdbcError{"SQLFetch", std::string("The query returned no row: ") + what, {}};
}

OdbcError ValueError(const char* what) {
    return OdbcError{"SQLGetData", std::string("The value could not be read: ") + what, {}};
}

// Compares without regard to case: "film 2" begins with "Film", while "Fil" is too short and does
// not. The casts to unsigned char are needed because tolower is undefined for negative char
// values.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

using DialogText = std::string IPQCDialogValues::*;

// The four ids the Vehicle row takes from the dialog, with their messages: no "(", invalid code.
struct IdField {
    // A pointer to member, so that one loop can read each field from the same dialog values.
    DialogText text;
    uint32_t noParenthesis;
    uint32_t invalid;
    int64_t minimum;
    int64_t maximum;
};

}  // namespace

CIPQCExport::CIPQCExport(const IPQCJobSource* job, IPQCExportUi& ui) : m_job(job), m_ui(ui) {}

CIPQCExport::~CIPQCExport() {
    // Run leaves the progress window open when a step fails after opening it; it is closed here.
    if (m_progressOpen)
        m_ui.CloseProgress();
    ReleaseSharedConnection();
}

OdbcConnection* CIPQCExport::SharedConnection() {
    return g_connection.get();
}

void CIPQCExport::ReleaseSharedConnection() {
    g_connection.reset();
}

void CIPQCExport::ReportProviderErrors(const OdbcConnection* connection) {
    if (!connection)
        return;
    for (const OdbcDiagnostic& diag : connection->LastError().diagnostics) {
        char number[16];
        // The native code is shown in hexadecimal without a prefix: 1205 appears as 4b5, and -1 as
        // ffffffff.
        std::snprintf(number, sizeof(number), "%x", static_cast<unsigned>(diag.nativeError));
        ShowMessageBox("Provider error exporting data.\n" + std::string(number) + ". [" +
                           diag.sqlState + "] " + diag.message + ".",
                       kMbOk | kMbIconExclamation);
    }
}

void CIPQCExport::ReportComError(const OdbcError& error) {
    ShowMessageBox("COM error exporting data.\n" + error.summary + ".\nSource: " + error.function +
                       "\nDescription: " + error.Description() + ".",
                   kMbOk | kMbIconExclamation);
}

// Errors made in this code, such as those of NoRowError and ValueError, carry no diagnostics and
// go straight to the general box.
void CIPQCExport::ReportFailure(const OdbcError& error) const {
    OdbcConnection* connection = SharedConnection();
    if (connection && !error.diagnostics.empty())
        ReportProviderErrors(connection);
    ReportComError(error);
}

bool CIPQCExport::Connect() {
    COptions::GetInstance();
    ReleaseSharedConnection();
    const std::string& name = COptions::DataSourceName;
    // The name is a setting from a file: it may name a data source and nothing else.
    if (name.empty() || name.find_first_of(";{}=") != std::string::npos) {
        // A name such as "Plant;UID=x" would add a second keyword to the connection string, so it
        // is refused before the string is put together.
        ReportComError(OdbcError{"SQLDriverConnect", "The data-source name is not valid", {}});
        return false;
    }
    g_connection = std::make_unique<OdbcConnection>();
    // After a failed Open the object stays in g_connection so that its error can be read. A
    // non-null connection is therefore not proof of an open one, and Prepare and BuildInsert test
    // IsOpen as well.
    if (!g_connection->Open("DSN=" + name)) {
        ReportFailure(g_connection->LastError());
        return false;
    }
    return true;
}

// A null result means that the failure has already been reported.
std::unique_ptr<OdbcStatement> CIPQCExport::Prepare(const std::string& sql) {
    OdbcConnection* connection = SharedConnection();
    if (!connection || !connection->IsOpen()) {
        ReportComError(OdbcError{"SQLPrepare", "The database is not connected", {}});
        return nullptr;
    }
    auto statement = connection->NewStatement();
    if (!statement || !statement->Prepare(sql)) {
        ReportFailure(connection->LastError());
        return nullptr;
    }
    return statement;
}

// Looks up the column's name as the database stores it and quotes that spelling, since quoted
// names can be case-sensitive. The connection is not tested here, so callers must have made sure
// that there is one.
bool CIPQCExport::QuoteColumn(const std::string& table, const char* column, std::string& out) {
    OdbcConnection* connection = SharedConnection();
    auto stored = connection->FindColumn(table, column);
    if (!stored) {
        ReportFailure(connection->LastError());
        return false;
    }
    out = connection->Quote(*stored);
    return true;
}

// Builds an INSERT with one marker for each column; two columns A and B give "(A, B) VALUES (?,
// ?)" with the names quoted. The order of the columns is the order in which the caller must bind
// its values. storedTableOut receives the table's name unquoted, ready for further column lookups.
bool CIPQCExport::BuildInsert(const char* table, const std::vector<const char*>& columns,
                              std::string& sql, std::string* storedTableOut) {
    OdbcConnection* connection = SharedConnection();
    if (!connection || !connection->IsOpen()) {
        ReportComError(OdbcError{"SQLTables", "The database is not connected", {}});
        return false;
    }
    auto storedTable = connection->FindTable(table);
    if (!storedTable) {
        ReportFailure(connection->LastError());
        return false;
    }
    std::string names;
    std::string markers;
    for (const char* column : columns) {
        std::string quoted;
        if (!QuoteColumn(*storedTable, column, quoted))
            return false;
        names += (names.empty() ? "" : ", ") + quoted;
        markers += markers.empty() ? "?" : ", ?";
    }
    const std::string tableName = connection->Quote(*storedTable);
    if (storedTableOut)
        *storedTableOut = *storedTable;
    sql = "INSERT INTO " + tableName + " (" + names + ") VALUES (" + markers + ")";
    return true;
}

// Turns the chosen dialog texts into ids and stops at the first bad one. A text without the
// parenthesis and a text with an invalid code get different messages: for the paint line these are
// 9228 and 9229.
bool CIPQCExport::ParseDialogIds() {
    const IPQCId model = ParseIPQCId(m_values.model);
    if (model.status != IPQCId::kOk) {
        Message(model.status == IPQCId::kNoParenthesis ? kMsgModelNoParenthesis : kMsgModelInvalid);
        return false;
    }
    m_modelId = model.value;

    static const IdField kFields[] = {
        {&IPQCDialogValues::baseColor, 9226, 9227, INT16_MIN, INT16_MAX},
        {&IPQCDialogValues::paintLine, 9228, 9229, INT32_MIN, INT32_MAX},
        {&IPQCDialogValues::primeColor, 9230, 9231, INT32_MIN, INT32_MAX},
        {&IPQCDialogValues::clearColor, 9232, 9233, INT32_MIN, INT32_MAX},
    };
    int32_t parsed[4] = {};
    for (size_t i = 0; i < 4; ++i) {
        const IdField& field = kFields[i];
        const IPQCId id = ParseIPQCId(m_values.*field.text, field.minimum, field.maximum);
        if (id.status != IPQCId::kOk) {
            Message(id.status == IPQCId::kNoParenthesis ? field.noParenthesis : field.invalid);
            return false;
        }
        parsed[i] = id.value;
    }
    // The indices follow the order of kFields, so both must change together. The base colour was
    // parsed with 16-bit limits, which keeps this cast from losing digits. m_ids is filled only
    // when all four fields were accepted, while m_modelId is set before them.
    m_ids.baseColor = static_cast<int16_t>(parsed[0]);
    m_ids.paintLine = parsed[1];
    m_ids.primeColor = parsed[2];
    m_ids.clearColor = parsed[3];
    return true;
}

void CIPQCExport::Run() {
    // The connection comes before the dialog because the dialog receives this exporter, whose list
    // readers need an open database.
    if (!Connect()) {
        Message(kMsgCannotConnect);
        return;
    }
    if (!m_job)
        return;
    // The time stamp and the dialog's preselection come from the record with index 10.
    const int records = m_job->GetRecordCount();
    // The sample record is addressed by index, so a job needs one record more than that number:
    // with index 10, ten records are refused and eleven are enough. This also makes sure that
    // record 0, read below for the VIN, exists.
    if (records <= kIPQCSampleRecord) {
        ShowMessageBox(VekFormatString(kMsgJobTooShort, VekFormatCount(kPhraseRecords, records),
                                       VekFormatCount(kPhraseRecords, kIPQCSampleRecord + 1)),
                       kMbOk | kMbIconExclamation);
        return;
    }

    m_values = IPQCDialogValues{};
    m_values.vin = m_job->GetJobNumber(0);
    // Leaving the dialog any other way ends the export without a message; nothing has been written
    // yet.
    if (m_ui.ShowExportDialog(*this, m_values) != kIdOk)
        return;

    if (!ParseDialogIds())
        return;

    const std::string date = m_job->GetDate(kIPQCSampleRecord);
    const std::string time = m_job->GetTime(kIPQCSampleRecord);
    const auto stamp = ParseIPQCTimeStamp(date, time);
    if (!stamp) {
        ShowMessageBox(VekFormatString(kMsgBadTimeStamp, date, time, kIPQCSampleRecord + 1),
                       kMbOk | kMbIconExclamation);
        return;
    }
    m_timeStamp = *stamp;

    const int32_t locations = CountSensorLocations();
    // ReadFirstNumber has already shown the cause; this message adds what it means for the export.
    if (locations < 0) {
        Message(kMsgCannotCountLocations);
        return;
    }
    // Points are numbered 1 to the record count and matched with the model's sensor locations by
    // that number, so the counts have to agree. A job with 20 records for a model with 18
    // locations is refused.
    if (locations != records) {
        ShowMessageBox(VekFormatString(kMsgLocationCountDiffers, records, locations),
                       kMbOk | kMbIconExclamation);
        return;
    }

    OdbcConnection* connection = SharedConnection();
    m_ui.OpenProgress();
    m_progressOpen = true;
    // From here on the rows of the three tables belong to one transaction and take effect together
    // at Commit.
    if (!connection->Begin()) {
        ReportFailure(connection->LastError());
        Message(kMsgVehicleFailed);
        return;
    }
    // Undoes the rows of the earlier steps too, so a failed film row also takes back the Vehicle
    // and StationVehicle rows.
    const auto fail = [connection](uint32_t message) {
        connection->Rollback();
        Message(message);
    };

    m_ui.SetProgressLine(1, VekLoadString(kMsgAddingVehicle));
    if (!WriteVehicle())
        return fail(kMsgVehicleFailed);
    m_ui.SetProgressLine(1, VekLoadString(kMsgVehicleAdded));

    m_ui.SetProgressLine(2, VekLoadString(kMsgAddingStation));
    if (!WriteStationVehicle())
        return fail(kMsgStationFailed);
    m_ui.SetProgressLine(2, VekLoadString(kMsgStationAdded));

    m_ui.SetProgressLine(3, VekLoadString(kMsgWritingFilms));
    if (!WriteFilmReadingResults())
        return fail(kMsgFilmsFailed);

    if (!connection->Commit()) {
        ReportFailure(connection->LastError());
        Message(kMsgCommitFailed);
        return;
    }
    // Set only after the commit, because until then the film rows could still be lost.
    m_ui.SetProgressLine(3, VekLoadString(kMsgFilmsWritten));

    ShowMessageBox(VekLoadString(kMsgExported), kMbOk | kMbIconInformation);
    m_ui.CloseProgress();
    m_progressOpen = false;
}

// The count is the second column, after ModelID. A model without any location forms no group, so
// the query returns no row and the result is -1 rather than 0.
int32_t CIPQCExport::CountSensorLocations() {
    return ReadFirstNumber(kCountSensorLocationsSql, {m_modelId}, 2, "CountOfSeqByVehicle");
}

// Returns one number from the first row, or -1 after reporting a failure. Since -1 means failure,
// negative values in the database are refused as well; 0 is a valid result.
int32_t CIPQCExport::ReadFirstNumber(const char* sql, std::initializer_list<int32_t> parameters,
                                     int column, const char* what) {
    auto statement = Prepare(sql);
    if (!statement)
        return -1;
    int index = 0;
    // Markers count from 1, and the parameters are bound in the order they are listed.
    for (int32_t value : parameters)
        if (!statement->BindInt(++index, value)) {
            ReportFailure(statement->LastError());
            return -1;
        }
    if (!statement->Execute()) {
        ReportFailure(statement->LastError());
        return -1;
    }
    if (!statement->Fetch()) {
        // Fetch returns false both at the end of the rows and on an error; an empty LastError
        // tells that there was simply no row.
        ReportFailure(statement->LastError().empty() ? NoRowError(what) : statement->LastError());
        return -1;
    }
    const auto number = statement->GetInt(column);
    if (!number || *number < 0 || *number > INT32_MAX) {
        ReportFailure(statement->LastError().empty() ? ValueError(what) : statement->LastError());
        return -1;
    }
    return static_cast<int32_t>(*number);
}

// Adds the Vehicle row and stores its new key in m_vehicleId, which WriteStationVehicle and
// WriteFilmReadingResults then write.
bool CIPQCExport::WriteVehicle() {
    std::string sql;
    std::string table;
    if (!BuildInsert("Vehicle",
                     {"VIN", "ModelID", "BaseColorID", "TimeStamp", "PaintLineID", "PrimeColorID",
                      "ClearColorID"},
                     sql, &table))
        return false;
    std::string key;
    if (!QuoteColumn(table, "VehicleID", key))
        return false;
    OdbcConnection* connection = SharedConnection();
    // PostgreSQL hands the new key back from the INSERT itself.
    const bool returning = connection->DbmsName() == "PostgreSQL";
    // Has to be added before Prepare. The INSERT then yields a row itself, and ReadBackVehicleId
    // fetches from it instead of running a query.
    if (returning)
        sql += " RETURNING " + key;
    auto insert = Prepare(sql);
    if (!insert)
        return false;
    // The marker numbers follow the column list given to BuildInsert. The chain stops at the first
    // bind that fails, so the error reported below belongs to that bind.
    const bool bound = insert->BindText(1, m_values.vin) && insert->BindInt(2, m_modelId) &&
                       insert->BindSmallInt(3, m_ids.baseColor) &&
                       insert->BindTimestamp(4, m_timeStamp) &&
                       insert->BindInt(5, m_ids.paintLine) &&
                       insert->BindInt(6, m_ids.primeColor) && insert->BindInt(7, m_ids.clearColor);
    if (!bound || !insert->Execute()) {
        ReportFailure(insert->LastError());
        return false;
    }
    return ReadBackVehicleId(*insert, connection->Quote(table), key, returning);
}

// Fetches the new key from the INSERT's own row when returned is true, otherwise through a second
// query chosen by the database's name. last_insert_rowid() and LAST_INSERT_ID() work per
// connection, so rows added by other clients do not disturb them, but the query must run on the
// same connection before another insert.
bool CIPQCExport::ReadBackVehicleId(OdbcStatement& insert, const std::string& quotedTable,
                                    const std::string& key, bool returned) {
    OdbcConnection* connection = SharedConnection();
    const std::string dbms = connection->DbmsName();
    std::unique_ptr<OdbcStatement> query;
    OdbcStatement* source = &insert;
    if (!returned) {
        std::string sql;
        if (dbms == "SQLite")
            sql = "SELECT " + key + " FROM " + quotedTable + " WHERE rowid = last_insert_rowid()";
        else if (dbms == "MySQL" || dbms == "MariaDB")
            sql = "SELECT LAST_INSERT_ID()";
        else
            // Inside the export's transaction the newest key is the row just added.
            sql = "SELECT MAX(" + key + ") FROM " + quotedTable;
        query = Prepare(sql);
        if (!query)
            return false;
        if (!query->Execute()) {
            ReportFailure(query->LastError());
            return false;
        }
        source = query.get();
    }
    if (!source->Fetch()) {
        ReportFailure(source->LastError().empty() ? NoRowError("VehicleID") : source->LastError());
        return false;
    }
    const auto id = source->GetInt(1);
    // The key is read in a wider type but stored and bound as 32 bits; a larger key is reported
    // instead of being cut off.
    if (!id || *id < INT32_MIN || *id > INT32_MAX) {
        ReportFailure(source->LastError().empty() ? ValueError("VehicleID") : source->LastError());
        return false;
    }
    m_vehicleId = static_cast<int32_t>(*id);
    // One row is all that is needed, and the cursor is closed before later statements use the
    // connection.
    source->CloseCursor();
    return true;
}

// Adds the row that ties the vehicle to the film process zone. It needs the key from WriteVehicle
// and carries the same time stamp as the Vehicle row.
bool CIPQCExport::WriteStationVehicle() {
    std::string sql;
    if (!BuildInsert("StationVehicle", {"VehicleID", "TimeStamp", "ProcessZoneID", "Faulted"}, sql))
        return false;
    auto insert = Prepare(sql);
    if (!insert)
        return false;
    const int32_t zone = FindFilmProcessZoneId();
    // The lookup has already reported why it found no zone.
    if (zone == -1)
        return false;
    if (!insert->BindInt(1, m_vehicleId) || !insert->BindTimestamp(2, m_timeStamp) ||
        !insert->BindInt(3, zone) || !insert->BindInt(4, kFaulted) || !insert->Execute()) {
        ReportFailure(insert->LastError());
        return false;
    }
    return true;
}

// Reads the zones and compares their names here instead of in SQL, so the match ignores case
// whatever the database's own comparison rules are. The result -1 means a failure that has been
// reported.
int32_t CIPQCExport::FindFilmProcessZoneId() {
    OdbcConnection* connection = SharedConnection();
    auto table = connection ? connection->FindTable("ProcessZone") : std::nullopt;
    std::string id;
    std::string name;
    if (!table) {
        ReportFailure(connection ? connection->LastError()
                                 : OdbcError{"SQLTables", "No connection", {}});
        return -1;
    }
    if (!QuoteColumn(*table, "ProcessZoneID", id) || !QuoteColumn(*table, "Name", name))
        return -1;
    auto query = Prepare("SELECT " + id + ", " + name + " FROM " + connection->Quote(*table));
    if (!query)
        return -1;
    if (!query->Execute()) {
        ReportFailure(query->LastError());
        return -1;
    }
    // The first zone in the table's order whose name begins with "Film".
    while (query->Fetch()) {
        const auto zoneName = query->GetText(2);
        // A zone whose name is null or cannot be read is passed over like one with another name.
        if (!zoneName || !StartsWithNoCase(*zoneName, "Film"))
            continue;
        const auto zone = query->GetInt(1);
        // A stored id of -1 could not be told from the failure value, so it is refused; other
        // negative ids are accepted.
        if (!zone || *zone < INT32_MIN || *zone > INT32_MAX || *zone == -1) {
            ReportFailure(query->LastError().empty() ? ValueError("ProcessZoneID")
                                                     : query->LastError());
            return -1;
        }
        return static_cast<int32_t>(*zone);
    }
    // Reached when the rows ran out without a match or when a fetch failed; LastError tells the
    // two apart.
    ReportFailure(query->LastError().empty() ? NoRowError("a process zone named Film*")
                                             : query->LastError());
    return -1;
}

int32_t CIPQCExport::FindSensorLocationId(int32_t point) {
    return ReadFirstNumber(kFindSensorLocationSql, {m_modelId, point}, 1, "SensorLocationID");
}

// Looks up the sensor locations first and only then writes the film rows, so a missing location is
// found before the first film insert. One prepared statement is bound and executed again for each
// row.
bool CIPQCExport::WriteFilmReadingResults() {
    const int records = m_job->GetRecordCount();
    m_ui.SetProgressTotal(records);
    std::string sql;
    if (!BuildInsert("FilmReadingResult",
                     {"SensorLocationID", "VehicleID", "Type", "Thickness", "IndirectFlag",
                      "ConfidenceFactor"},
                     sql))
        return false;
    auto insert = Prepare(sql);
    if (!insert)
        return false;

    // Indexed by point minus one: the id of point 7 is kept in sensorIds[6]. Points without films
    // are not looked up and keep -1.
    std::vector<int32_t> sensorIds(records, -1);
    for (int32_t point : IPQCPointsWithFilms(*m_job)) {
        sensorIds[point - 1] = FindSensorLocationId(point);
        if (sensorIds[point - 1] < 0) {
            ShowMessageBox(VekFormatString(kMsgSensorLocationMissing, point),
                           kMbOk | kMbIconExclamation);
            return false;
        }
    }

    const std::vector<IPQCFilmRow> rows = PlanIPQCFilmRows(*m_job, m_values, sensorIds);
    // Walks the points and the planned rows side by side, which requires the rows to be in
    // ascending point order; a row out of order would hold up all that follow. With rows for
    // points 1, 1 and 3, point 1 writes two rows, point 2 none and point 3 one.
    size_t next = 0;
    for (int32_t point = 1; point <= records; ++point) {
        for (; next < rows.size() && rows[next].point == point; ++next) {
            const IPQCFilmRow& row = rows[next];
            if (!insert->BindInt(1, row.sensorLocationId) || !insert->BindInt(2, m_vehicleId) ||
                !insert->BindInt(3, row.type) || !insert->BindDouble(4, row.thickness) ||
                !insert->BindInt(5, kIndirectFlag) || !insert->BindDouble(6, kConfidenceFactor) ||
                !insert->Execute()) {
                ReportFailure(insert->LastError());
                return false;
            }
        }
        // Progress counts points, not rows, so it also advances for points without films and ends
        // at the total set above.
        m_ui.SetProgressDone(point);
    }
    return true;
}

// Appends one list entry for each colour of the type. The list is not cleared first, and entries
// added before a failure stay in it, so the caller should use it only when the result is true.
bool CIPQCExport::ReadColorItems(int32_t colorType, std::vector<std::string>& items) {
    auto query = Prepare(kColorListSql);
    if (!query)
        return false;
    if (!query->BindInt(1, colorType) || !query->Execute()) {
        ReportFailure(query->LastError());
        return false;
    }
    bool any = false;
    while (query->Fetch()) {
        any = true;
        const auto id = query->GetInt(1);
        // Each value is read only if the one before it succeeded, so the error reported below is
        // that of the first failing column.
        const auto name = id ? query->GetText(2) : std::nullopt;
        const auto code = name ? query->GetText(3) : std::nullopt;
        if (!id || !name || !code || *id < INT32_MIN || *id > INT32_MAX) {
            ReportFailure(query->LastError().empty() ? ValueError("ColorID, Name or PlantColorCode")
                                                     : query->LastError());
            return false;
        }
        items.push_back(IPQCColorItem(static_cast<int32_t>(*id), *code, *name));
    }
    // The loop also ends on a fetch error, which is why LastError is tested. A type without any
    // colour counts as a failure too.
    if (!query->LastError().empty() || !any) {
        ReportFailure(query->LastError().empty() ? NoRowError("colours of the type")
                                                 : query->LastError());
        return false;
    }
    return true;
}

// Fills a list from a table whose first two columns are the id and the name. They are taken by
// position, not by column name, so the table's column order matters.
bool CIPQCExport::ReadIdNameItems(const char* table, std::vector<std::string>& items) {
    OdbcConnection* connection = SharedConnection();
    auto stored = connection && connection->IsOpen() ? connection->FindTable(table) : std::nullopt;
    if (!stored) {
        ReportFailure(connection ? connection->LastError()
                                 : OdbcError{"SQLTables", "The database is not connected", {}});
        return false;
    }
    auto query = Prepare("SELECT * FROM " + connection->Quote(*stored));
    if (!query)
        return false;
    if (!query->Execute()) {
        ReportFailure(query->LastError());
        return false;
    }
    // Tested before the first fetch, because a table with a single column has no name to read.
    if (query->ColumnCount() < 2) {
        ReportFailure(ValueError("the table's identifier and name"));
        return false;
    }
    bool any = false;
    while (query->Fetch()) {
        any = true;
        const auto id = query->GetInt(1);
        const auto name = id ? query->GetText(2) : std::nullopt;
        if (!id || !name || *id < INT32_MIN || *id > INT32_MAX) {
            ReportFailure(query->LastError().empty() ? ValueError("the identifier or the name")
                                                     : query->LastError());
            return false;
        }
        items.push_back(IPQCIdNameItem(static_cast<int32_t>(*id), *name));
    }
    // As with the colours, an empty table is reported as a failure and not returned as an empty
    // list.
    if (!query->LastError().empty() || !any) {
        ReportFailure(query->LastError().empty() ? NoRowError(table) : query->LastError());
        return false;
    }
    return true;
}

#pragma once
// Real IPQC databases for the export's tests: an SQLite file through the SQLite ODBC driver, and a
// PostgreSQL server initialised in a temporary folder, started on a free loopback port and
// stopped again. Both are reached as the ODBC data source "DSN" through configuration files in a
// temporary folder (ODBCSYSINI / ODBCINI). Also a job built in memory, a scripted pair of export
// windows and a recorder of message boxes.

#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/ShowMessageBox.h"
#include "jobs/CIPQCExport.h"
#include "platform/odbc/OdbcDatabase.h"
#include "tests/support/TempFolder.h"

namespace ipqctest {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// Runs a command line through the shell; true when it exits with 0.
inline bool Run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// The driver manager reads where its configuration lies once per process and keeps the driver it
// found for a data source, so one process serves one backend: the folder and the data source
// "DSN" are set up on first use, and a later request for another backend is refused.
inline const fs::path& OdbcConfigFolder() {
    // Kept until the very end of the program, when its files are removed.
    static const trovtest::TempFolder temp("trov-ipqc-odbc");
    static const fs::path* folder = new fs::path([] {
        fs::path dir = temp.Path();
        // The drivers stay loaded, so that a leak checker can name what they keep. A driver that
        // keeps a log (the PostgreSQL one as installed) keeps it here rather than in /tmp.
        std::ofstream drivers(dir / "odbcinst.ini");
        std::istringstream system(ReadFile("/etc/odbcinst.ini"));
        std::vector<std::string> libraries;
        for (std::string line; std::getline(system, line);) {
            drivers << line << "\n";
            if (!line.empty() && line.front() == '[')
                drivers << "DontDLClose=1\nLogdir=" << dir.string() << "\n";
            const size_t equals = line.find('=');
            if (equals != std::string::npos &&
                (line.rfind("Driver", 0) == 0 || line.rfind("Setup", 0) == 0))
                libraries.push_back(line.substr(equals + 1));
        }
        drivers.close();
        std::ofstream(dir / "odbc.ini") << "\n";
        setenv("ODBCSYSINI", dir.c_str(), 1);
        setenv("ODBCINI", (dir / "odbc.ini").c_str(), 1);
        // Loaded here once and never unloaded, so that a leak checker can name what they keep
        // (the driver manager unloads them with each connection). A driver reads its settings
        // as it loads, so only once they are in place.
        for (const std::string& library : libraries)
            for (const char* prefix :
                 {"", "/usr/lib/x86_64-linux-gnu/odbc/", "/usr/lib/aarch64-linux-gnu/odbc/"})
                if (dlopen((prefix + library).c_str(), RTLD_NOW | RTLD_GLOBAL))
                    break;
        return dir;
    }());
    return *folder;
}

// Takes the process for a backend; false when it already serves another.
inline bool ClaimBackend(const std::string& backend) {
    static std::string claimed;
    if (!claimed.empty() && claimed != backend)
        return false;
    claimed = backend;
    return true;
}

inline void ConfigureDsn(const std::string& section) {
    std::ofstream(OdbcConfigFolder() / "odbc.ini") << "[DSN]\n" << section;
}

// Runs a file of statements separated by ";" at line ends.
inline bool RunScript(OdbcConnection& db, const std::string& script) {
    std::string statement;
    std::istringstream lines(script);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("--", 0) == 0)
            continue;
        statement += line + "\n";
        if (!line.empty() && line.back() == ';') {
            auto s = db.NewStatement();
            if (!s || !s->Prepare(statement) || !s->Execute()) {
                ADD_FAILURE() << statement << ": "
                              << (s ? s->LastError().Description() : db.LastError().Description());
                return false;
            }
            statement.clear();
        }
    }
    return true;
}

// A PostgreSQL server of its own for the test program, started on first use and stopped at exit.
class PostgresServer {
public:
    static PostgresServer& Instance() {
        static PostgresServer server;
        return server;
    }
    bool Running() const { return m_running; }
    int Port() const { return m_port; }
    const std::string& Problem() const { return m_problem; }

    ~PostgresServer() {
        if (m_running)
            Run(AsPostgres(m_bin + "/pg_ctl -D " + (m_dir / "data").string() +
                           " -m immediate -w stop >/dev/null 2>&1"));
    }

private:
    PostgresServer() {
        for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql"))
            if (fs::exists(entry.path() / "bin/initdb") &&
                (m_bin.empty() || entry.path().string() > m_bin))
                m_bin = (entry.path() / "bin").string();
        if (m_bin.empty()) {
            m_problem = "no PostgreSQL server binaries";
            return;
        }
        m_port = FreeLoopbackPort();
        if (geteuid() == 0)
            Run("chown postgres: " + m_dir.string());
        const std::string data = (m_dir / "data").string();
        if (!Run(AsPostgres(m_bin + "/initdb -D " + data +
                            " -A trust -U postgres -E UTF8 --locale=C --no-sync >" +
                            (m_dir / "initdb.log").string() + " 2>&1"))) {
            m_problem = "initdb failed: " + ReadFile(m_dir / "initdb.log");
            return;
        }
        const std::string options = "-p " + std::to_string(m_port) + " -k " + m_dir.string() +
                                    " -c listen_addresses=127.0.0.1 -c fsync=off";
        if (!Run(AsPostgres(m_bin + "/pg_ctl -D " + data + " -l " +
                            (m_dir / "server.log").string() + " -w -o '" + options +
                            "' start >/dev/null 2>&1"))) {
            m_problem = "the server did not start: " + ReadFile(m_dir / "server.log");
            return;
        }
        m_running = true;
    }

    std::string AsPostgres(const std::string& command) const {
        return geteuid() == 0 ? "runuser -u postgres -- sh -c \"" + command + "\"" : command;
    }

    std::string m_bin;
    // The server runs as user "postgres", who must reach its folder.
    const trovtest::TempFolder m_folder{"trov-ipqc-pg", trovtest::TempFolder::Reach::kUnprivileged};
    const fs::path m_dir = m_folder.Path();
    int m_port = 0;
    bool m_running = false;
    std::string m_problem;
};

enum class Backend { SQLite, PostgreSQL };

inline std::string BackendName(const testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

// Makes "DSN" reach a fresh database of the backend holding the eight tables and the plant's
// lists: models, lines, colours, zones and eleven sensor locations of model 12.
class PlantDatabase {
public:
    // Skipped (false, with skipped set) when this process already serves the other backend.
    bool Create(Backend backend) {
        if (!ClaimBackend(backend == Backend::SQLite ? "SQLite" : "PostgreSQL")) {
            skipped = true;
            return false;
        }
        std::string schema;
        if (backend == Backend::SQLite) {
            ConfigureDsn("Driver=SQLite3\nDatabase=" + (OdbcConfigFolder() / "ipqc.db").string() +
                         "\n");
            schema = "sqlite.sql";
        } else {
            PostgresServer& server = PostgresServer::Instance();
            if (!server.Running()) {
                ADD_FAILURE() << server.Problem();
                return false;
            }
            ConfigureDsn("Driver=PostgreSQL ANSI\nServername=127.0.0.1\nPort=" +
                         std::to_string(server.Port()) +
                         "\nDatabase=postgres\nUsername=postgres\n");
            schema = "postgresql.sql";
        }
        if (!m_db.Open("DSN=DSN")) {
            ADD_FAILURE() << m_db.LastError().Description();
            return false;
        }
        return RunScript(m_db,
                         ReadFile(fs::path(TROV_SOURCE_DIR) / "tests/fixtures/ipqc" / schema)) &&
               RunScript(m_db, kPlantLists);
    }

    ~PlantDatabase() { m_db.Close(); }

    bool skipped = false;

    bool Exec(const std::string& sql) {
        return RunScript(m_db, sql + (sql.back() == ';' ? "" : ";"));
    }

    // The rows of a query, each column as text ("NULL" for none).
    std::vector<std::vector<std::string>> Query(const std::string& sql) {
        std::vector<std::vector<std::string>> rows;
        auto s = m_db.NewStatement();
        if (!s || !s->Prepare(sql) || !s->Execute()) {
            ADD_FAILURE() << sql << ": " << (s ? s->LastError().Description() : "");
            return rows;
        }
        const int columns = s->ColumnCount();
        while (s->Fetch()) {
            std::vector<std::string> row;
            for (int c = 1; c <= columns; ++c)
                row.push_back(s->GetText(c).value_or("NULL"));
            rows.push_back(row);
        }
        return rows;
    }

    int Count(const std::string& table) {
        auto rows = Query("SELECT COUNT(*) FROM " + table);
        return rows.empty() ? -1 : std::stoi(rows[0][0]);
    }

    OdbcConnection& Db() { return m_db; }

    static constexpr const char* kPlantLists =
        R"(INSERT INTO Model (ModelID, Name) VALUES (12, 'Sedan');
INSERT INTO Model (ModelID, Name) VALUES (7, 'Coupe');
INSERT INTO Model (ModelID, Name) VALUES (120, 'Wagon');
INSERT INTO Line (LineID, Name) VALUES (3, 'Line Three');
INSERT INTO Color (ColorID, Name, PlantColorCode, Type) VALUES (5, 'Blue Metallic', 'B12', 0);
INSERT INTO Color (ColorID, Name, PlantColorCode, Type) VALUES (4, 'Other Blue', 'XB12', 0);
INSERT INTO Color (ColorID, Name, PlantColorCode, Type) VALUES (6, 'Gloss', 'G1', 1);
INSERT INTO Color (ColorID, Name, PlantColorCode, Type) VALUES (9, 'Clear', 'C2K', 1);
INSERT INTO Color (ColorID, Name, PlantColorCode, Type) VALUES (8, 'Grey Prime', 'GP', 2);
INSERT INTO Color (ColorID, Name, PlantColorCode, Type) VALUES (11, 'Blue Prime', 'BP', 2);
INSERT INTO ProcessZone (ProcessZoneID, Name) VALUES (1, 'Paint Booth');
INSERT INTO ProcessZone (ProcessZoneID, Name) VALUES (4, 'Film Reading');
INSERT INTO ProcessZone (ProcessZoneID, Name) VALUES (5, 'Film Second');
INSERT INTO SensorLocation VALUES (101, 12, 1);
INSERT INTO SensorLocation VALUES (102, 12, 2);
INSERT INTO SensorLocation VALUES (103, 12, 3);
INSERT INTO SensorLocation VALUES (104, 12, 4);
INSERT INTO SensorLocation VALUES (105, 12, 5);
INSERT INTO SensorLocation VALUES (106, 12, 6);
INSERT INTO SensorLocation VALUES (107, 12, 7);
INSERT INTO SensorLocation VALUES (108, 12, 8);
INSERT INTO SensorLocation VALUES (109, 12, 9);
INSERT INTO SensorLocation VALUES (110, 12, 10);
INSERT INTO SensorLocation VALUES (111, 12, 11);
INSERT INTO SensorLocation VALUES (201, 7, 1);
)";

private:
    OdbcConnection m_db;
};

// A job held in memory, as the job document hands it to the export.
struct FakeLayer {
    std::string name;
    std::string code;
    float thickness = 0;
};
struct FakeRecord {
    std::string job = "JOB-1";
    std::string date = "03/04/2010";
    std::string time = "13:14:15";
    std::vector<FakeLayer> layers;
};

class FakeJob : public IPQCJobSource {
public:
    std::vector<FakeRecord> records;

    // count records of five layers: air, clear, base, prime, substrate, with thicknesses that tell
    // record and layer apart (record i, layer j: i + j / 10).
    static FakeJob Standard(int count) {
        FakeJob job;
        for (int i = 0; i < count; ++i) {
            FakeRecord r;
            r.layers = {{"Air", "", -1.0f},
                        {"2K Clear", "CC", float(i) + 0.1f},
                        {"Blue Metallic", "B12", float(i) + 0.2f},
                        {"Grey Prime", "GP", float(i) + 0.3f},
                        {"Steel", "ST", -1.0f}};
            job.records.push_back(r);
        }
        return job;
    }

    int GetRecordCount() const override { return static_cast<int>(records.size()); }
    int GetLayerCount(int r) const override { return static_cast<int>(records[r].layers.size()); }
    std::string GetJobNumber(int r) const override { return records[r].job; }
    std::string GetDate(int r) const override { return records[r].date; }
    std::string GetTime(int r) const override { return records[r].time; }
    float GetLayerThickness(int r, int l) const override { return records[r].layers[l].thickness; }
    std::string GetLayerName(int r, int l) const override { return records[r].layers[l].name; }
    std::string GetLayerCode(int r, int l) const override { return records[r].layers[l].code; }
};

// The export's windows, scripted: the dialog answers with fixed values.
class ScriptedUi : public IPQCExportUi {
public:
    int result = 1;
    IPQCDialogValues answer;
    IPQCDialogValues shown;  // what the dialog was opened with
    int dialogs = 0;
    bool progressOpen = false;
    std::string lines[3];
    int total = -1;
    std::vector<int> done;

    int ShowExportDialog(CIPQCExport&, IPQCDialogValues& values) override {
        ++dialogs;
        shown = values;
        const std::string vin = values.vin;
        values = answer;
        if (values.vin.empty())
            values.vin = vin;
        return result;
    }
    void OpenProgress() override { progressOpen = true; }
    void SetProgressLine(int line, const std::string& text) override { lines[line - 1] = text; }
    void SetProgressTotal(int records) override { total = records; }
    void SetProgressDone(int records) override { done.push_back(records); }
    void CloseProgress() override { progressOpen = false; }
};

// Collects the texts of the message boxes shown while it lives.
class MessageLog {
public:
    MessageLog() {
        m_previous =
            SetMessageBoxHandler([this](const std::string& text, unsigned, const unsigned*) {
                texts.push_back(text);
                return kIdOk;
            });
    }
    ~MessageLog() { SetMessageBoxHandler(m_previous); }
    std::vector<std::string> texts;

private:
    MessageBoxHandler m_previous;
};

}  // namespace ipqctest

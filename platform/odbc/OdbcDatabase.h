#pragma once
// A thin layer over the ODBC C API: one connection, prepared statements whose values are always
// bound as parameters, and the driver's diagnostics kept for the caller to report. Nothing here
// builds SQL text from a value.
//
// Every operation returns false on failure and leaves the failure in LastError() of the object
// that failed (a statement's failure is also copied to its connection).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One diagnostic record of the driver or the driver manager.
struct OdbcDiagnostic {
    std::string sqlState;  // five characters, e.g. "42S02"
    int32_t nativeError = 0;
    std::string message;
};

// What went wrong in the last failed call.
struct OdbcError {
    std::string function;  // the ODBC function or the operation that failed
    std::string summary;   // one line: what the call returned
    std::vector<OdbcDiagnostic> diagnostics;

    bool empty() const { return function.empty(); }
    // The first diagnostic's message, else the summary.
    std::string Description() const;
};

// A date and time as the databases take it (no fractions, no zone).
struct OdbcTimestamp {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const OdbcTimestamp&) const = default;
};

class OdbcConnection;

class OdbcStatement {
public:
    ~OdbcStatement();
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    // Prepares the SQL text; parameters are numbered from 1 in the order of their markers.
    bool Prepare(std::string_view sql);
    // Bind a value to parameter `index` (1-based). The value is copied: it may go out of scope.
    bool BindInt(int index, int32_t value);
    bool BindSmallInt(int index, int16_t value);
    bool BindDouble(int index, double value);
    bool BindText(int index, std::string_view value);
    bool BindTimestamp(int index, const OdbcTimestamp& value);
    // Runs the prepared statement with the values bound last (a result set from before is closed).
    bool Execute();
    // Moves to the next row; false at the end (LastError() stays empty) or on failure.
    bool Fetch();
    // Reads a column (1-based) of the current row; nullopt for NULL or on failure (LastError()
    // tells them apart).
    std::optional<int64_t> GetInt(int column);
    std::optional<std::string> GetText(int column);
    int ColumnCount();
    // Closes the current result so that the statement can run again.
    void CloseCursor();

    const OdbcError& LastError() const { return m_error; }

private:
    friend class OdbcConnection;
    struct Bound;
    OdbcStatement(OdbcConnection& connection, void* handle);
    bool Check(short rc, const char* function);
    Bound& Slot(int index);

    OdbcConnection& m_connection;
    void* m_handle;
    std::vector<std::unique_ptr<Bound>> m_bound;
    OdbcError m_error;
};

class OdbcConnection {
public:
    OdbcConnection();
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // Connects with an ODBC connection string such as "DSN=name". The string may carry
    // credentials: it is never logged or kept.
    bool Open(const std::string& connectionString);
    bool IsOpen() const { return m_open; }
    void Close();

    std::unique_ptr<OdbcStatement> NewStatement();

    // Transactions: Begin turns automatic commit off; Commit and Rollback end the transaction and
    // turn it back on.
    bool Begin();
    bool Commit();
    bool Rollback();
    bool InTransaction() const { return m_inTransaction; }

    // The database product as the driver names it ("PostgreSQL", "SQLite" ...).
    std::string DbmsName();
    // The character that quotes identifiers; empty when the database has none.
    std::string IdentifierQuote();
    // The stored spelling of a table name, matched without regard to case; nullopt when the
    // database has no such table.
    std::optional<std::string> FindTable(std::string_view name);
    // The stored spelling of a column of a table (stored spelling), matched without regard to case.
    std::optional<std::string> FindColumn(const std::string& table, std::string_view name);
    // Quotes an identifier with IdentifierQuote(), doubling any quote inside it.
    std::string Quote(std::string_view identifier);

    const OdbcError& LastError() const { return m_error; }
    // Records a failure that happened outside an ODBC call (a missing row, a value out of range).
    void SetError(OdbcError error) { m_error = std::move(error); }

private:
    friend class OdbcStatement;
    bool Check(short rc, const char* function);
    std::string InfoText(unsigned short infoType);

    void* m_env = nullptr;
    void* m_dbc = nullptr;
    bool m_open = false;
    bool m_inTransaction = false;
    std::string m_quote;
    bool m_quoteKnown = false;
    OdbcError m_error;
};

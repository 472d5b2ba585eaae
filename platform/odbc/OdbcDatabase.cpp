/*
 * Runs SQL through the ODBC C interface. A connection owns the environment and connection handles
 * and makes statements, each of which owns a statement handle and the values bound to it. A
 * statement is prepared, bound, executed and then fetched row by row, with columns read from the
 * current row. Most return codes pass through a Check method, which turns a failure into an
 * OdbcError and a false result. Transactions work by switching autocommit off and on again, and
 * the table and column lookups use ordinary statements over the driver's catalog functions.
 */
#include "platform/odbc/OdbcDatabase.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// SQL_SUCCESS_WITH_INFO counts as success because the call did its work; GetText depends on this,
// since a text longer than its buffer arrives with that code.
bool Succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

std::string ReturnCodeText(SQLRETURN rc) {
    switch (rc) {
        case SQL_ERROR:
            return "SQL_ERROR";
        case SQL_INVALID_HANDLE:
            return "SQL_INVALID_HANDLE";
        case SQL_NO_DATA:
            return "SQL_NO_DATA";
        case SQL_NEED_DATA:
            return "SQL_NEED_DATA";
        case SQL_STILL_EXECUTING:
            return "SQL_STILL_EXECUTING";
        default:
            return "return code " + std::to_string(rc);
    }
}

// Has to run right after the failed call, because the next ODBC call on the same handle discards
// its records.
std::vector<OdbcDiagnostic> ReadDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::vector<OdbcDiagnostic> out;
    if (!handle)
        return out;
    // Records are numbered from 1, and asking past the last one fails and ends the loop. At most
    // 63 are read. A message too long for the buffer is cut but still kept, as truncation counts
    // as success.
    for (SQLSMALLINT record = 1; record < 64; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRec(handleType, handle, record, state, &native, message,
                                           sizeof(message), &length);
        if (!Succeeded(rc))
            break;
        OdbcDiagnostic diag;
        diag.sqlState = reinterpret_cast<const char*>(state);
        diag.nativeError = native;
        diag.message = reinterpret_cast<const char*>(message);
        out.push_back(std::move(diag));
    }
    return out;
}

// The sizes are compared first because std::equal reads as many bytes from b as a has. The bytes
// go to tolower as unsigned char, since a negative value there is undefined.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Picks the exact spelling when the catalog has it, else the first that differs only in case.
std::optional<std::string> MatchName(const std::vector<std::string>& names, std::string_view name) {
    // The exact pass runs over the whole list first: with "Users" and "USERS" in the catalog,
    // "USERS" finds the second, while "users" falls through to the next loop and finds the first.
    for (const std::string& candidate : names)
        if (candidate == name)
            return candidate;
    for (const std::string& candidate : names)
        if (EqualNoCase(candidate, name))
            return candidate;
    return std::nullopt;
}

// ODBC declares its input texts as non-const pointers. The result points into s, so s has to
// outlive the call it is passed to.
SQLCHAR* Text(const std::string& s) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
}

}  // namespace

// Prefers the driver's own first message; the summary serves for errors raised here without
// diagnostics.
std::string OdbcError::Description() const {
    if (!diagnostics.empty())
        return diagnostics.front().message;
    return summary;
}

// A parameter's value, kept at a fixed address until the statement is run.
struct OdbcStatement::Bound {
    SQLINTEGER i32 = 0;
    SQLSMALLINT i16 = 0;
    SQLDOUBLE real = 0;
    std::string text;
    SQL_TIMESTAMP_STRUCT stamp{};
    // The length in bytes of a text or timestamp. The driver reads it when the statement runs, so
    // it must live as long as the value.
    SQLLEN indicator = 0;
};

OdbcStatement::OdbcStatement(OdbcConnection& connection, void* handle)
    : m_connection(connection), m_handle(handle) {}

OdbcStatement::~OdbcStatement() {
    if (m_handle)
        SQLFreeHandle(SQL_HANDLE_STMT, m_handle);
}

bool OdbcStatement::Check(short rc, const char* function) {
    if (Succeeded(rc))
        return true;
    m_error = OdbcError{function, std::string(function) + " returned " + ReturnCodeText(rc),
                        ReadDiagnostics(SQL_HANDLE_STMT, m_handle)};
    // Copied to the connection, so a caller left with only the connection, as after FindTable, can
    // still read the reason.
    m_connection.m_error = m_error;
    return false;
}

// Parameters count from 1, so parameter 3 is kept in m_bound[2]; binding it first leaves the
// entries of 1 and 2 null.
OdbcStatement::Bound& OdbcStatement::Slot(int index) {
    if (static_cast<size_t>(index) > m_bound.size())
        m_bound.resize(index);
    auto& slot = m_bound[index - 1];
    // Each value is allocated on its own, so growing the vector does not move the addresses the
    // driver already holds. Binding a parameter again frees its old value, and the
    // SQLBindParameter call that follows gives the driver the new address.
    slot = std::make_unique<Bound>();
    return *slot;
}

bool OdbcStatement::Prepare(std::string_view sql) {
    m_error = {};
    SQLFreeStmt(m_handle, SQL_CLOSE);
    // The driver must let go of the parameter addresses before the values behind them are freed by
    // the clear below.
    SQLFreeStmt(m_handle, SQL_RESET_PARAMS);
    m_bound.clear();
    // A string_view need not end in a NUL, which SQL_NTS requires, so the text is copied.
    const std::string text(sql);
    return Check(SQLPrepare(m_handle, Text(text), SQL_NTS), "SQLPrepare");
}

bool OdbcStatement::BindInt(int index, int32_t value) {
    Bound& b = Slot(index);
    b.i32 = value;
    // Only the address is handed over; the value is read at SQLExecute. A fixed-size type needs no
    // buffer length, and the null indicator pointer means the value is not NULL.
    return Check(SQLBindParameter(m_handle, index, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                  &b.i32, 0, nullptr),
                 "SQLBindParameter");
}

bool OdbcStatement::BindSmallInt(int index, int16_t value) {
    Bound& b = Slot(index);
    b.i16 = value;
    return Check(SQLBindParameter(m_handle, index, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0,
                                  0, &b.i16, 0, nullptr),
                 "SQLBindParameter");
}

bool OdbcStatement::BindDouble(int index, double value) {
    Bound& b = Slot(index);
    b.real = value;
    return Check(SQLBindParameter(m_handle, index, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                                  &b.real, 0, nullptr),
                 "SQLBindParameter");
}

bool OdbcStatement::BindText(int index, std::string_view value) {
    Bound& b = Slot(index);
    b.text.assign(value);
    b.indicator = static_cast<SQLLEN>(b.text.size());
    // ODBC drivers can refuse a column size of 0, so an empty text is declared with size 1. The
    // indicator still holds the true length: "abc" gives 3 and 3, an empty text 1 and 0, which
    // sends an empty string and not NULL.
    const SQLULEN columnSize = std::max<SQLULEN>(b.text.size(), 1);
    return Check(SQLBindParameter(m_handle, index, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                  columnSize, 0, b.text.data(), b.indicator, &b.indicator),
                 "SQLBindParameter");
}

bool OdbcStatement::BindTimestamp(int index, const OdbcTimestamp& value) {
    Bound& b = Slot(index);
    b.stamp.year = static_cast<SQLSMALLINT>(value.year);
    b.stamp.month = static_cast<SQLUSMALLINT>(value.month);
    b.stamp.day = static_cast<SQLUSMALLINT>(value.day);
    b.stamp.hour = static_cast<SQLUSMALLINT>(value.hour);
    b.stamp.minute = static_cast<SQLUSMALLINT>(value.minute);
    b.stamp.second = static_cast<SQLUSMALLINT>(value.second);
    // Values are sent in whole seconds, matching the column size of 19 below, the length of
    // yyyy-mm-dd hh:mm:ss.
    b.stamp.fraction = 0;
    b.indicator = sizeof(b.stamp);
    return Check(
        SQLBindParameter(m_handle, index, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
                         19, 0, &b.stamp, sizeof(b.stamp), &b.indicator),
        "SQLBindParameter");
}

bool OdbcStatement::Execute() {
    m_error = {};
    // A cursor left open by an earlier run would make SQLExecute fail. Closing it keeps the
    // prepared text and the bound parameters, so a statement can be run repeatedly with just the
    // changed values bound again.
    SQLFreeStmt(m_handle, SQL_CLOSE);
    const SQLRETURN rc = SQLExecute(m_handle);
    // A statement that changes no row (an UPDATE or DELETE that matched nothing) is not a failure.
    if (rc == SQL_NO_DATA)
        return true;
    return Check(rc, "SQLExecute");
}

// False means either the end of the rows or a failure; LastError is empty only in the first case.
bool OdbcStatement::Fetch() {
    m_error = {};
    const SQLRETURN rc = SQLFetch(m_handle);
    if (rc == SQL_NO_DATA)
        return false;
    return Check(rc, "SQLFetch");
}

// Both NULL and a failed read come back as nullopt, and LastError tells them apart. The driver
// converts the column to 64 bits, whatever integer width it has.
std::optional<int64_t> OdbcStatement::GetInt(int column) {
    m_error = {};
    SQLBIGINT value = 0;
    SQLLEN indicator = 0;
    if (!Check(SQLGetData(m_handle, column, SQL_C_SBIGINT, &value, 0, &indicator), "SQLGetData"))
        return std::nullopt;
    if (indicator == SQL_NULL_DATA)
        return std::nullopt;
    return static_cast<int64_t>(value);
}

std::optional<std::string> OdbcStatement::GetText(int column) {
    m_error = {};
    std::string out;
    char buffer[512];
    // SQLGetData continues where its last call stopped and reports the bytes still left. A text of
    // 1200 bytes reports 1200, 689 and 178, which adds pieces of 511, 511 and 178; the last
    // returns SQL_SUCCESS and ends the loop.
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            SQLGetData(m_handle, column, SQL_C_CHAR, buffer, sizeof(buffer), &indicator);
        if (rc == SQL_NO_DATA)
            break;
        if (!Check(rc, "SQLGetData"))
            return std::nullopt;
        // A NULL column gives nullopt, whereas an empty text gives an empty string.
        if (indicator == SQL_NULL_DATA)
            return std::nullopt;
        // Each piece is NUL-terminated; a piece that filled the buffer holds one byte less.
        const size_t piece = (indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof(buffer)))
                                 ? sizeof(buffer) - 1
                                 : static_cast<size_t>(indicator);
        out.append(buffer, piece);
        if (rc == SQL_SUCCESS)
            break;
    }
    return out;
}

// A statement without a result set, such as an UPDATE, has 0 columns; a failure also gives 0 but
// sets the error.
int OdbcStatement::ColumnCount() {
    SQLSMALLINT count = 0;
    if (!Check(SQLNumResultCols(m_handle, &count), "SQLNumResultCols"))
        return 0;
    return count;
}

void OdbcStatement::CloseCursor() {
    SQLFreeStmt(m_handle, SQL_CLOSE);
}

OdbcConnection::OdbcConnection() = default;

OdbcConnection::~OdbcConnection() {
    Close();
}

bool OdbcConnection::Check(short rc, const char* function) {
    if (Succeeded(rc))
        return true;
    // While Open is still setting up there is no connection handle yet, and the driver manager's
    // records are then on the environment.
    std::vector<OdbcDiagnostic> diags = ReadDiagnostics(SQL_HANDLE_DBC, m_dbc);
    if (diags.empty())
        diags = ReadDiagnostics(SQL_HANDLE_ENV, m_env);
    m_error = OdbcError{function, std::string(function) + " returned " + ReturnCodeText(rc),
                        std::move(diags)};
    return false;
}

bool OdbcConnection::Open(const std::string& connectionString) {
    Close();
    m_error = {};
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env))) {
        m_env = nullptr;
        // Without an environment there is no handle to read diagnostics from, hence the fixed
        // text.
        m_error = OdbcError{"SQLAllocHandle", "The ODBC environment could not be created.", {}};
        return false;
    }
    // ODBC requires the version to be set before a connection handle can be allocated from the
    // environment.
    if (!Check(SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION,
                             reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
               "SQLSetEnvAttr") ||
        !Check(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc), "SQLAllocHandle")) {
        Close();
        return false;
    }
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    // SQL_DRIVER_NOPROMPT keeps the driver from showing a dialog; a connection string that lacks
    // something fails instead.
    const SQLRETURN rc = SQLDriverConnect(m_dbc, nullptr, Text(connectionString), SQL_NTS, out,
                                          sizeof(out), &outLength, SQL_DRIVER_NOPROMPT);
    // The completed connection string may hold credentials: it is dropped at once.
    std::memset(out, 0, sizeof(out));
    if (!Check(rc, "SQLDriverConnect")) {
        const OdbcError error = m_error;
        Close();
        m_error = error;
        return false;
    }
    m_open = true;
    return true;
}

void OdbcConnection::Close() {
    if (m_dbc) {
        // A failed Open can leave a connection handle that was never connected; it is freed
        // without a disconnect. Otherwise the order matters: ODBC refuses to disconnect inside an
        // open transaction, and refuses to free the environment before its connections.
        if (m_open) {
            if (m_inTransaction)
                SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
            SQLDisconnect(m_dbc);
        }
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    }
    if (m_env)
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    m_dbc = nullptr;
    m_env = nullptr;
    m_open = false;
    m_inTransaction = false;
    // The next Open may reach another database system with another quote character.
    m_quoteKnown = false;
    m_quote.clear();
}

std::unique_ptr<OdbcStatement> OdbcConnection::NewStatement() {
    if (!m_open) {
        m_error = OdbcError{"SQLAllocHandle", "The connection is not open.", {}};
        return nullptr;
    }
    SQLHANDLE handle = nullptr;
    if (!Check(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &handle), "SQLAllocHandle"))
        return nullptr;
    // The statement takes over the handle and keeps a reference to this connection, so it has to
    // be destroyed before the connection is closed.
    return std::unique_ptr<OdbcStatement>(new OdbcStatement(*this, handle));
}

// No SQL is sent to start the transaction: with autocommit off, the next statement begins one, and
// it stays open until Commit or Rollback.
bool OdbcConnection::Begin() {
    if (!Check(SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT,
                                 reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER),
               "SQLSetConnectAttr"))
        return false;
    m_inTransaction = true;
    return true;
}

bool OdbcConnection::Commit() {
    const bool committed = Check(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT), "SQLEndTran");
    if (!committed) {
        const OdbcError error = m_error;
        // A failed commit may leave the transaction open with autocommit off. The rollback clears
        // that up, and the caller is left with the commit's error.
        Rollback();
        m_error = error;
        return false;
    }
    // The work is committed from here on; a false result below means only that autocommit could
    // not be switched back on.
    m_inTransaction = false;
    return Check(
        SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER),
        "SQLSetConnectAttr");
}

bool OdbcConnection::Rollback() {
    // Uses Succeeded and not Check, so a rollback after an error leaves that error readable in
    // m_error.
    const bool rolledBack = Succeeded(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK));
    m_inTransaction = false;
    SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                      SQL_IS_UINTEGER);
    return rolledBack;
}

// Gives an empty string when the connection is closed or the driver does not answer, without
// setting an error.
std::string OdbcConnection::InfoText(unsigned short infoType) {
    if (!m_open)
        return {};
    SQLCHAR value[256] = {};
    SQLSMALLINT length = 0;
    if (!Succeeded(SQLGetInfo(m_dbc, infoType, value, sizeof(value), &length)))
        return {};
    return reinterpret_cast<const char*>(value);
}

std::string OdbcConnection::DbmsName() {
    return InfoText(SQL_DBMS_NAME);
}

std::string OdbcConnection::IdentifierQuote() {
    if (!m_quoteKnown) {
        m_quote = InfoText(SQL_IDENTIFIER_QUOTE_CHAR);
        // A driver that has no quoted identifiers answers with a single blank, which is kept here
        // as an empty string.
        if (m_quote == " ")
            m_quote.clear();
        m_quoteKnown = true;
    }
    return m_quote;
}

std::string OdbcConnection::Quote(std::string_view identifier) {
    const std::string quote = IdentifierQuote();
    if (quote.empty())
        return std::string(identifier);
    std::string out = quote;
    for (char c : identifier) {
        out += c;
        // A quote character inside the name is doubled so that it does not end the identifier:
        // with the double quote, a"b becomes "a""b". Without a quote character the name was
        // returned unchanged above.
        if (quote.size() == 1 && c == quote[0])
            out += c;
    }
    out += quote;
    return out;
}

std::optional<std::string> OdbcConnection::FindTable(std::string_view name) {
    auto statement = NewStatement();
    if (!statement)
        return std::nullopt;
    SQLHANDLE h = statement->m_handle;
    // The pattern lists all tables and views, and the comparison is made here, so the result has
    // the catalog's own spelling however the caller wrote the name.
    std::string pattern = "%";
    std::string types = "TABLE,VIEW";
    if (!statement->Check(
            SQLTables(h, nullptr, 0, nullptr, 0, Text(pattern), SQL_NTS, Text(types), SQL_NTS),
            "SQLTables"))
        return std::nullopt;
    std::vector<std::string> names;
    // Column 3 of the SQLTables result is the table's name.
    while (statement->Fetch())
        if (auto table = statement->GetText(3))
            names.push_back(*table);
    // A list cut short by a failed fetch is not searched, as a name missing from it might still
    // exist.
    if (!statement->LastError().empty())
        return std::nullopt;
    auto found = MatchName(names, name);
    // The lookup itself succeeded, so the error is made here; the caller finds a reason for the
    // empty result in either case.
    if (!found)
        m_error =
            OdbcError{"SQLTables", "The database has no table " + std::string(name) + ".", {}};
    return found;
}

// Looks up a column as FindTable does a table, and gives back the catalog's spelling. The table
// name goes to the driver as given, with no matching of case here, so it should be spelled as
// FindTable returned it.
std::optional<std::string> OdbcConnection::FindColumn(const std::string& table,
                                                      std::string_view name) {
    auto statement = NewStatement();
    if (!statement)
        return std::nullopt;
    SQLHANDLE h = statement->m_handle;
    std::string pattern = "%";
    if (!statement->Check(
            SQLColumns(h, nullptr, 0, nullptr, 0, Text(table), SQL_NTS, Text(pattern), SQL_NTS),
            "SQLColumns"))
        return std::nullopt;
    std::vector<std::string> names;
    // Column 4 of the SQLColumns result is the column's name.
    while (statement->Fetch())
        if (auto column = statement->GetText(4))
            names.push_back(*column);
    if (!statement->LastError().empty())
        return std::nullopt;
    auto found = MatchName(names, name);
    if (!found)
        m_error = OdbcError{
            "SQLColumns", "The table " + table + " has no column " + std::string(name) + ".", {}};
    return found;
}

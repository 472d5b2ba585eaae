#pragma once
// A time value that knows whether it is valid, and the reader of the date texts that calibration
// records carry ("2009-02-28", "28-Feb-09", optionally followed by "+<count><D|W|Y>").

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// The C run time's broken-down time with a calendar check.
class Ctm : public std::tm {
public:
    Ctm();
    virtual ~Ctm() = default;

    // True when day, month and year form a date that a time value can hold. The upper limit is
    // the end of the year 3000, the last date the local-time conversion takes.
    bool IsValid() const;
};

class CVekTime {
public:
    enum ParseFormat { kAutomatic = 0, kYearFirst = 1, kDayFirst = 2 };

    CVekTime() = default;
    explicit CVekTime(int64_t time) : m_time(time) {}
    // month 1-12; a year below 1901 counts from 1900. -1 when the date is not valid.
    CVekTime(int year, int month, int day, int hour, int minute, int second);
    virtual ~CVekTime() = default;
    CVekTime(const CVekTime&) = default;
    CVekTime& operator=(const CVekTime&) = default;

    static CVekTime GetCurrentTime();
    // Reads a date text; the result holds -1 when the text gives no valid date.
    static CVekTime Parse(std::string_view text, int format);

    int64_t GetTime() const { return m_time; }
    bool IsValid() const { return m_time != -1; }
    // The local broken-down time; false when the value does not convert.
    bool GetLocalTm(std::tm& out) const;
    // strftime of the local time; "" when the value does not convert.
    std::string Format(const char* format) const;

    bool operator==(const CVekTime& other) const { return m_time == other.m_time; }
    bool operator!=(const CVekTime& other) const { return m_time != other.m_time; }

private:
    int64_t m_time = 0;
};

/*
 * Pins down date parsing and calendar checks on two levels: CVekTime and Ctm, which know the
 * calendar and its range, and the datetext helpers below them, which only split text into fields.
 * The CVekTime tests share a fixture that fixes the process's time zone, because a parsed date
 * means local midnight. The datetext tests need no zone and run without the fixture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/CVekTime.h"
#include "core/DateText.h"

namespace {

// Dates are compared in a fixed time zone.
class VekTimeTest : public ::testing::Test {
protected:
    // The zone is process-wide state, so the old value is copied before setenv, which may
    // invalidate the pointer getenv returned.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        if (tz)
            oldTz_ = tz;
        // "UTC0" spells out the zone itself, so no time zone database is needed; tzset makes the C
        // library take it up.
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    // An unset TZ and an empty one mean different things to the C library, hence the flag beside
    // the saved text.
    void TearDown() override {
        if (hadTz_)
            setenv("TZ", oldTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Takes a month from 1 to 12 and converts with timegm, which ignores TZ. The expected values
    // therefore stay in UTC even when a test changes the zone.
    static int64_t Epoch(int y, int m, int d, int h = 0) {
        std::tm tm{};
        tm.tm_year = y - 1900;
        tm.tm_mon = m - 1;
        tm.tm_mday = d;
        tm.tm_hour = h;
        return static_cast<int64_t>(timegm(&tm));
    }

private:
    bool hadTz_ = false;
    std::string oldTz_;
};

TEST_F(VekTimeTest, ParseTable) {
    // As the rows show, format 0 takes either order, 1 wants the year first and 2 the day first
    // with a month name. Two-digit years turn over at 72: 72 gives 1972, 71 gives 2071. The year
    // field is up to four characters wide, so "09-02-28" loses its first dash to it. After the
    // date, +nD, +nW and +nY add days, weeks or years; an M or a count below one changes nothing.
    const struct {
        const char* text;
        int format;
        int64_t expected;  // -1: no valid date
    } cases[] = {
        {"2009-02-28", 0, Epoch(2009, 2, 28)},
        {"28-Feb-09", 0, Epoch(2009, 2, 28)},
        {"28-fEB-09", 0, Epoch(2009, 2, 28)},
        {"01-Jan-72", 0, Epoch(1972, 1, 1)},
        {"31-Dec-71", 0, Epoch(2071, 12, 31)},  // later than 2038: valid
        {"2009-2-28", 0, -1},                   // single-digit month: two fields only
        {"2009-02-30", 0, -1},
        {"2008-02-29", 0, Epoch(2008, 2, 29)},
        {"09-02-28", 1, -1},    // the year field takes "09-0"
        {"28-02-2009", 2, -1},  // month must be a name
        {"2009-02-28", 2, -1},
        {"28-Feb-2009", 1, -1},
        {"", 0, -1},
        {"garbage", 0, -1},
        {"2012-02-29+1Y", 0, Epoch(2013, 2, 28)},
        {"2012-02-29+1y", 0, Epoch(2013, 2, 28)},
        {"2000-02-29+4Y", 0, Epoch(2004, 2, 29)},
        {"2012-02-29+2D", 0, Epoch(2012, 3, 2)},
        {"2012-02-29+1W", 0, Epoch(2012, 3, 7)},
        {"2012-02-29+1M", 0, Epoch(2012, 2, 29)},
        {"2012-02-29+0D", 0, Epoch(2012, 2, 29)},
        {"2012-02-29+-5D", 0, Epoch(2012, 2, 29)},
        {"2026-12-16+15Y", 0, Epoch(2041, 12, 16)},
        {"28-Feb-2009+1Y", 0, Epoch(2010, 2, 28)},
        {"28-Feb-09+1Y", 0, Epoch(2009, 2, 28)},  // the year field takes "09+1"
        {"2038-01-18", 0, Epoch(2038, 1, 18)},
        {"3000-12-31", 0, Epoch(3000, 12, 31)},
        {"3001-01-01", 0, -1},
        {"1969-12-31", 0, -1},  // before the first time value
        // Counts that leave the range give no date instead of failing.
        {"2012-01-01+2147483647D", 0, -1},
        {"2012-01-01+99999999999D", 0, -1},
        {"2012-01-01+2147483647W", 0, -1},
        {"2012-01-01+2147483647Y", 0, -1},
        {"2012-01-01+999Y", 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CVekTime::Parse(c.text, c.format).GetTime(), c.expected)
            << c.text << " format " << c.format;
}

// IsValid has to judge the fields as they stand: normalising first would turn 31 April into 1 May
// and accept it. 2100 is divisible by 100 but not by 400, so it has no 29 February, while 2000 has
// one.
TEST_F(VekTimeTest, CalendarCheck) {
    const struct {
        int year, month, day;  // month 1-12
        bool valid;
    } cases[] = {
        {2000, 2, 29, true},  {1900, 2, 29, false}, {2100, 2, 29, false}, {2100, 1, 1, true},
        {2038, 1, 17, true},  {2038, 1, 18, true},  {2024, 4, 30, true},  {2024, 4, 31, false},
        {2024, 12, 31, true}, {2024, 13, 1, false}, {2024, 0, 1, false},  {2024, 1, 0, false},
        {3000, 12, 31, true}, {3001, 1, 1, false},
    };
    for (const auto& c : cases) {
        Ctm tm;
        tm.tm_year = c.year - 1900;
        tm.tm_mon = c.month - 1;
        tm.tm_mday = c.day;
        EXPECT_EQ(tm.IsValid(), c.valid) << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST_F(VekTimeTest, ConstructionFromFields) {
    EXPECT_EQ(CVekTime(99, 1, 1, 0, 0, 0).GetTime(), Epoch(1999, 1, 1));  // counts from 1900
    EXPECT_EQ(CVekTime(1999, 1, 1, 0, 0, 0).GetTime(), Epoch(1999, 1, 1));
    // Hour 25 rolls over to 01:00 on the next day, whereas a day the month does not have is
    // refused on the following line.
    EXPECT_EQ(CVekTime(2012, 1, 1, 25, 0, 0).GetTime(), Epoch(2012, 1, 2, 1));  // normalised
    EXPECT_FALSE(CVekTime(2012, 2, 30, 0, 0, 0).IsValid());
    const CVekTime t(2009, 2, 28, 13, 5, 9);
    EXPECT_EQ(t.Format("%Y-%m-%d %H:%M:%S"), "2009-02-28 13:05:09");
    EXPECT_EQ(CVekTime(-1).Format("%Y"), "");
}

TEST_F(VekTimeTest, LocalTimeZoneIsUsed) {
    // A positive POSIX offset lies west of Greenwich, so midnight in EST5 is 05:00 UTC. TearDown
    // puts the zone back.
    setenv("TZ", "EST5", 1);
    tzset();
    EXPECT_EQ(CVekTime::Parse("2009-02-28", 0).GetTime(), Epoch(2009, 2, 28, 5));
}

// The field reader both date parsers share; the calendar is theirs, so the fields come back as
// written, including the ones no calendar takes.
TEST(DateTextScan, FieldsAsWritten) {
    const datetext::MonthNames names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const struct {
        const char* text;
        bool yearFirst;
        bool found;
        int year, month, day, count;
        char unit;
    } cases[] = {
        {"2009-02-28", true, true, 2009, 2, 28, 0, 0},
        {"  2009-02-28+3w", true, true, 2009, 2, 28, 3, 'w'},
        {"2009-13-45", true, true, 2009, 13, 45, 0, 0},  // out of range: the caller's to refuse
        {"28-fEB-09", false, true, 9, 2, 28, 0, 0},
        {"28-Fbr-2009", false, true, 2009, 0, 28, 0, 0},  // unknown month name
        {"28-Feb-2009+-5D", false, true, 2009, 2, 28, -5, 'D'},
        {"2009-02", true, false, 0, 0, 0, 0, 0},
        {"2009/02/28", true, false, 0, 0, 0, 0, 0},
        {"", false, false, 0, 0, 0, 0, 0},
    };
    // A failed scan must leave all fields zero. Year 9 comes back as 9, since adding the century
    // is left to the caller.
    for (const auto& c : cases) {
        const datetext::Fields f = datetext::Scan(c.text, c.yearFirst, names);
        EXPECT_EQ(f.found, c.found) << c.text;
        EXPECT_EQ(f.year, c.year) << c.text;
        EXPECT_EQ(f.month, c.month) << c.text;
        EXPECT_EQ(f.day, c.day) << c.text;
        EXPECT_EQ(f.count, c.count) << c.text;
        EXPECT_EQ(f.unit, c.unit) << c.text;
    }
}

TEST(DateTextScan, OrderAndNumbers) {
    EXPECT_TRUE(datetext::StartsWithYear("2009-02-28"));
    // The number has to exceed 100 to count as a year: 101 passes, even after a blank, while 100
    // and 28 do not.
    EXPECT_TRUE(datetext::StartsWithYear(" 101-"));
    EXPECT_FALSE(datetext::StartsWithYear("28-Feb-2009"));
    EXPECT_FALSE(datetext::StartsWithYear("100-01-01"));
    EXPECT_FALSE(datetext::StartsWithYear(""));
    EXPECT_EQ(datetext::LeadingNumber("-12x"), -12);
    EXPECT_EQ(datetext::LeadingNumber("99999999999999"), 2147483647);  // saturates, no overflow
    EXPECT_TRUE(datetext::EqualsNoCase("fEb", "FEB"));
    EXPECT_FALSE(datetext::EqualsNoCase("Feb", "Febr"));
}

}  // namespace

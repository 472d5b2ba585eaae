// The text rules of the FTP client: reply lines, logon table, PASV, listing lines and the line
// cutter, SIZE and MDTM replies and stamps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "GaugeTestUtil.h"
#include "gauge/FtpParse.h"

using namespace nsFtpClient;

using trovtest::LocalTime;

TEST(FtpReply, CodesAndMultiLineMarkers) {
    struct Case {
        const char* line;
        int code;  // -1: no reply line
        // True when the code is followed directly by "-", which announces further lines.
        bool opens;
    } cases[] = {
        {"220 ready", 220, false},    {"220-welcome", 220, true},
        {"226", 226, false},          {"", -1, false},
        {"hello", -1, false},         {"22", -1, false},
        {"2x0 odd", -1, false},       {"620 bad class", -1, false},
        {"022 bad", -1, false},       {"2200 too long", -1, false},
        {"331 password", 331, false},
    };
    for (const auto& c : cases) {
        // A reply line starts with three digits, the first neither 0 nor 6, and then ends or goes
        // on with a blank or "-". "2200 too long" fails on its fourth character.
        const auto code = ReplyCode(c.line);
        EXPECT_EQ(code ? *code : -1, c.code) << c.line;
        EXPECT_EQ(OpensMultiLine(c.line), c.opens) << c.line;
    }
    EXPECT_TRUE(ClosesMultiLine("220 end", 220));
    EXPECT_TRUE(ClosesMultiLine("220", 220));  // a bare code ends the reply
    // The end is the same code at the very start of a line, followed by a blank or nothing. A
    // dash, another code or an indent leaves the reply open.
    EXPECT_FALSE(ClosesMultiLine("220-more", 220));
    EXPECT_FALSE(ClosesMultiLine("230 other", 220));
    EXPECT_FALSE(ClosesMultiLine(" 220 indented", 220));
}

TEST(FtpLogon, TableRowsCommandsAndHostText) {
    // A type outside the table gives an empty row rather than an error, so callers have to check
    // for it.
    EXPECT_TRUE(LogonRow(9).empty());
    EXPECT_TRUE(LogonRow(-1).empty());
    const auto row0 = LogonRow(0);
    ASSERT_EQ(row0.size(), 3u);
    EXPECT_EQ(row0[0].command, 0);
    EXPECT_EQ(row0[0].onClass2, kLoggedOn);
    // Next steps are stored as the step's index times three: 3 stands for step 3 / 3 = 1, the one
    // that sends PASS.
    EXPECT_EQ(row0[0].onClass3, 3);
    EXPECT_EQ(row0[2].onClass3, kRefused);
    // Rows 1 and 7 reach "refused" on a class-2 reply.
    EXPECT_EQ(LogonRow(1)[2].onClass2, kRefused);
    EXPECT_EQ(LogonRow(7)[0].onClass2, kRefused);
    // Every next step of every row points at a step of the same row.
    for (int t = 0; t < kLogonTypes; ++t) {
        const auto row = LogonRow(t);
        // A negative value is an outcome, not a step. Anything else must be a multiple of three
        // whose third lies inside the row; otherwise the logon would read past the row's end.
        for (const auto& s : row)
            for (int next : {s.onClass2, s.onClass3})
                EXPECT_TRUE(next < 0 ||
                            (next % 3 == 0 && static_cast<size_t>(next / 3) < row.size()))
                    << t;
    }

    // The order is user, password, account, host text, firewall user, firewall password. The empty
    // account is why command 2 below ends in a blank.
    LogonArgs a{"u", "p", "", LogonHostText("10.0.0.1", 8021), "fu", "fp"};
    EXPECT_EQ(a.hostText, "10.0.0.1:8021");
    // The default port 21 is left out; 8021 above is written after a colon.
    EXPECT_EQ(LogonHostText("10.0.0.1", 21), "10.0.0.1");
    const std::pair<int, const char*> lines[] = {
        {0, "USER u"},
        {1, "PASS p"},
        {2, "ACCT "},
        {3, "USER fu"},
        {4, "PASS fp"},
        {5, "SITE 10.0.0.1:8021"},
        {6, "USER u@10.0.0.1:8021"},
        {7, "OPEN 10.0.0.1:8021"},
        {8, "USER fu@10.0.0.1:8021"},
        {9, "USER u@10.0.0.1:8021 fu"},
        {10, "USER u@fu@10.0.0.1:8021"},
        {11, "PASS p@fp"},
    };
    for (const auto& [code, text] : lines)
        EXPECT_EQ(LogonCommandLine(code, a), text);

    // Everything after PASS is replaced, whatever its length, while other commands pass through
    // unchanged.
    EXPECT_EQ(MaskedCommandLine("PASS secret@example.com"), "PASS ********");
    EXPECT_EQ(MaskedCommandLine("USER anonymous"), "USER anonymous");
}

TEST(FtpPasv, AddressesAndRefusals) {
    struct Case {
        const char* reply;
        bool ok;
        // The fifth number times 256 plus the sixth: 31 * 256 + 64 = 8000, and 4 * 256 + 1 = 1025.
        int port;
        // NoParentheses is for a reply with none at all; a pair in the wrong order counts as
        // Malformed. So do a wrong count of numbers, one outside 0 to 255, one too long for an
        // integer, and port 0.
        PasvError error;
    } cases[] = {
        {"227 Entering Passive Mode (127,0,0,1,31,64).", true, 31 * 256 + 64, PasvError::None},
        {"227 Entering Passive Mode ( 10, 0, 0, 7, 4, 1 )", true, 1025, PasvError::None},
        {"227 Entering Passive Mode 127,0,0,1,31,64", false, 0, PasvError::NoParentheses},
        {"227 (127,0,0,1,31)", false, 0, PasvError::Malformed},
        {"227 (127,0,0,1,31,64,9)", false, 0, PasvError::Malformed},
        {"227 (127,0,0,256,31,64)", false, 0, PasvError::Malformed},
        {"227 (127,0,0,1,300,64)", false, 0, PasvError::Malformed},
        {"227 (127,0,0,1,-1,64)", false, 0, PasvError::Malformed},
        {"227 (127,0,0,1,0,0)", false, 0, PasvError::Malformed},
        {"227 )127,0,0,1,1,1(", false, 0, PasvError::Malformed},
        {"227 (99999999999999999999,0,0,1,1,1)", false, 0, PasvError::Malformed},
    };
    for (const auto& c : cases) {
        // Reset for each case, so an error left by the previous reply cannot pass for this one's.
        PasvError e = PasvError::None;
        const auto a = ParsePasv(c.reply, &e);
        EXPECT_EQ(a.has_value(), c.ok) << c.reply;
        EXPECT_EQ(e, c.error) << c.reply;
        if (a) {
            EXPECT_EQ(a->port, c.port) << c.reply;
        }
    }
    const auto a = ParsePasv("227 (10,1,2,3,1,2)");
    ASSERT_TRUE(a);
    // The host bytes keep the order in which the reply gives them.
    EXPECT_EQ(a->host[0], 10);
    EXPECT_EQ(a->host[3], 3);
}

TEST(FtpListing, DosLines) {
    struct Case {
        const char* line;
        int type;  // -1 no entry
        const char* name;
        // For a folder the size is 0, as the <DIR> mark stands where the number would be.
        int64_t size;
        // Expected in 24-hour form: 12:05AM is 0:05, 12:05PM stays 12:05 and 03:30PM becomes
        // 15:30. Without a marker the hour is taken as it stands.
        int hour, minute;
    } cases[] = {
        {"01-15-24  10:30AM       <DIR>          jobs", 2, "jobs", 0, 10, 30},
        {"01-15-24  10:30AM                 1234 JOB1.WV3", 1, "JOB1.WV3", 1234, 10, 30},
        {"01-15-24  10:30AM                 1000 ABCD", 1, "ABCD", 1000, 10, 30},
        {"01-15-24  10:30AM              1000000 ABCDEFG", 1, "ABCDEFG", 1000000, 10, 30},
        {"01-15-24  10:30AM                    0 empty.ini", 1, "empty.ini", 0, 10, 30},
        {"01-15-24  10:30AM                 1234 My Job 1.wv3", 1, "My Job 1.wv3", 1234, 10, 30},
        // The half-day marker after one blank, and directly after the minutes.
        {"01-15-24  03:30 PM                  12 a.wv3", 1, "a.wv3", 12, 15, 30},
        {"01-15-24  03:30PM                   12 a.wv3", 1, "a.wv3", 12, 15, 30},
        {"01-15-24  12:05PM                   12 a.wv3", 1, "a.wv3", 12, 12, 5},
        {"01-15-24  12:05AM                   12 a.wv3", 1, "a.wv3", 12, 0, 5},
        {"01-15-24  12:05 AM                  12 a.wv3", 1, "a.wv3", 12, 0, 5},
        {"01-15-24  23:10                     12 a.wv3", 1, "a.wv3", 12, 23, 10},
        // Unix "ls -l" lines and other text give no entry.
        {"-rw-r--r--    1 ftp      ftp          1234 Jan 15 10:30 JOB1.WV3", -1, "", 0, 0, 0},
        {"drwxr-xr-x    2 ftp      ftp          4096 Jan 15 10:30 jobs", -1, "", 0, 0, 0},
        {"total 12", -1, "", 0, 0, 0},
        {"", -1, "", 0, 0, 0},
        {"01-15-24  10:30AM       something", -1, "", 0, 0, 0},
        {"01-15-24  10:30AM", -1, "", 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto e = ParseListLine(c.line);
        ASSERT_EQ(e ? e->type : -1, c.type) << c.line;
        // Rows that expect no entry end here; the checks below would dereference an empty
        // optional.
        if (!e)
            continue;
        EXPECT_EQ(e->name, c.name) << c.line;
        EXPECT_EQ(e->size, c.size) << c.line;
        // The line carries no time zone, so its date, month first, is read as local time.
        EXPECT_EQ(e->time, LocalTime(2024, 1, 15, c.hour, c.minute)) << c.line;
    }
    // Years: 60 or less are 20xx, above 60 19xx; before 1970 there is no time, but the file stays.
    EXPECT_EQ(ParseListLine("01-15-99  10:30AM                    1 a")->time,
              LocalTime(1999, 1, 15, 10, 30));
    // 60 is the last year put in this century. 65 below becomes 1965, which lies before 1970 and
    // gives time 0.
    EXPECT_EQ(ParseListLine("01-15-60  10:30AM                    1 a")->time,
              LocalTime(2060, 1, 15, 10, 30));
    EXPECT_EQ(ParseListLine("01-15-65  10:30AM                    1 a")->time, 0);
    // A month of 13, or an hour of 24 on the next line, costs the entry its time and not its place
    // in the listing.
    EXPECT_EQ(ParseListLine("13-15-24  10:30AM                    1 a")->time, 0);
    EXPECT_EQ(ParseListLine("01-15-24  24:30                      1 a")->time, 0);
    // Sizes beyond 32 bits are kept whole.
    EXPECT_EQ(ParseListLine("01-15-24  10:30AM          5000000000 big.wv3")->size, 5000000000LL);
}

TEST(FtpListing, LineCutter) {
    // Feeds the chunks to a new cutter and copies each line into a string, so that nothing
    // returned refers to the cutter after it is gone.
    auto collect = [](std::initializer_list<std::string_view> chunks,
                      std::string* pending = nullptr) {
        FtpLineCutter cut;
        std::vector<std::string> lines;
        for (auto c : chunks)
            cut.Feed(c, [&](std::string_view l) { lines.emplace_back(l); });
        if (pending)
            *pending = cut.Pending();
        return lines;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(collect({"a\r\nb\r\n"}), (V{"a", "b"}));
    // A line split across reads (even between CR and LF) is given once, whole.
    EXPECT_EQ(collect({"01-15-24  10:3", "0AM  5 x\r", "\ny\r\n"}),
              (V{"01-15-24  10:30AM  5 x", "y"}));
    // A piece without CR is joined with what follows; text pending at the end is not given.
    std::string pending;
    // The lone LF is dropped and "a" runs on into "b". The "c" has no line end, so it stays
    // pending.
    EXPECT_EQ(collect({"a\nb\r\nc"}, &pending), (V{"ab"}));
    EXPECT_EQ(pending, "c");
    // The doubled CR does not end up in the line.
    EXPECT_EQ(collect({"x\r\r\n"}), (V{"x"}));

    // A listing over 32 KiB arriving in odd-sized chunks gives every line exactly once.
    std::string listing;
    for (int i = 0; i < 1000; ++i)
        listing += "01-15-24  10:30AM                 1234 FILE" + std::to_string(i) + ".WV3\r\n";
    ASSERT_GT(listing.size(), 32768u);
    FtpLineCutter cut;
    int count = 0;
    // The listing is about 51 KB, so it goes in as two pieces and the first ends in the middle of
    // a line. The cutter has to carry that half over to the second Feed.
    for (size_t p = 0; p < listing.size(); p += 32767) {
        cut.Feed(std::string_view(listing).substr(p, 32767), [&](std::string_view l) {
            const auto e = ParseListLine(l);
            // Inside the lambda this leaves only the callback, not the test. The count then stays
            // behind, and the check after the loop fails too.
            ASSERT_TRUE(e);
            EXPECT_EQ(e->name, "FILE" + std::to_string(count) + ".WV3");
            ++count;
        });
    }
    EXPECT_EQ(count, 1000);
}

TEST(FtpSizeAndTime, Replies) {
    EXPECT_EQ(ParseSizeReply("213 5120"), 5120);
    // 0 is the answer for every reply without a usable size, so a caller cannot tell an unknown
    // size from an empty file.
    EXPECT_EQ(ParseSizeReply("213"), 0);
    EXPECT_EQ(ParseSizeReply("213 "), 0);
    EXPECT_EQ(ParseSizeReply("550 not allowed in ASCII mode"), 0);
    EXPECT_EQ(ParseSizeReply("2130 5120"), 0);
    EXPECT_EQ(ParseSizeReply("213 67108864"), 67108864);
    // Too large for 64 bits: refused as 0 instead of wrapping to some other number.
    EXPECT_EQ(ParseSizeReply("213 99999999999999999999999"), 0);

    EXPECT_EQ(ParseMdtmReply("213 20240115103000"), LocalTime(2024, 1, 15, 10, 30));
    // A fraction of a second is accepted and ignored.
    EXPECT_EQ(ParseMdtmReply("213 20240115103000.123"), LocalTime(2024, 1, 15, 10, 30));
    // Times before 1970, impossible dates and stamps shorter than 14 digits all give 0, which
    // stands for no time.
    EXPECT_EQ(ParseMdtmReply("213 16010101000000"), 0);
    EXPECT_EQ(ParseMdtmReply("213 20241315103000"), 0);
    EXPECT_EQ(ParseMdtmReply("213 2024011510"), 0);
    EXPECT_EQ(ParseMdtmReply("550 no such file"), 0);
    EXPECT_EQ(ParseMdtmReply("213"), 0);

    EXPECT_EQ(FormatMdtmStamp(LocalTime(2024, 1, 15, 10, 30)), "20240115103000");
    // Formatting and parsing must be inverses down to the second, both in local time.
    EXPECT_EQ(ParseMdtmReply("213 " + FormatMdtmStamp(LocalTime(2023, 7, 4, 23, 59, 58))),
              LocalTime(2023, 7, 4, 23, 59, 58));

    EXPECT_TRUE(IsCommandSafe("RETR a b.wv3"));
    EXPECT_FALSE(IsCommandSafe("RETR a\r\nDELE b"));
    // The length is passed because the text holds a NUL: without it the string would end at "RETR
    // a" and be accepted.
    EXPECT_FALSE(IsCommandSafe(std::string("RETR a\0b", 8)));
}

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/EventLog.h"
#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/UnprivilegedFolder.h"

namespace {

constexpr std::time_t kFixedTime = 1234567890;  // Fri Feb 13 2009 23:31:30 UTC

struct Box {
    std::string text;
    unsigned type;
};

// Holds this process's files to `bytes` while it lives; past the limit a write fails with EFBIG
// instead of ending the process, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : previousSignal_(std::signal(SIGXFSZ, SIG_IGN)) {
        set_ = ::getrlimit(RLIMIT_FSIZE, &before_) == 0;
        rlimit limited = before_;
        limited.rlim_cur = bytes;
        set_ = set_ && ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() {
        if (set_)
            ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool IsSet() const { return set_; }

private:
    void (*previousSignal_)(int);
    rlimit before_ = {};
    bool set_ = false;
};

class EventLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.IsValid());
        setenv("TZ", "UTC0", 1);
        tzset();
        EventLog::SetLogPath(dir_ + "/Events.log");
        EventLog::Effects effects;
        effects.statusText = [this](const std::string& t) { status_.push_back(t); };
        effects.asteriskSound = [this] { ++sounds_; };
        effects.exitProcess = [this](int code) {
            exits_.push_back(code);
            logAtExit_ = ReadLog();
        };
        effects.clock = [] { return kFixedTime; };
        EventLog::SetEffects(effects);
        SetMessageBoxHandler([this](const std::string& text, unsigned type, const unsigned*) {
            boxes_.push_back({text, type});
            return answer_;
        });
    }
    void TearDown() override {
        SetMessageBoxHandler(nullptr);
        EventLog::SetEffects({});
        EventLog::SetLogPath("Events.log");
    }
    std::string ReadLog() const { return ReadFile(dir_ + "/Events.log"); }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    const trovtest::TempFolder folder_{"trov-events"};
    const std::string dir_ = folder_.Path();
    std::vector<std::string> status_;
    int sounds_ = 0;
    std::vector<int> exits_;
    std::string logAtExit_;
    std::vector<Box> boxes_;
    int answer_ = kIdOk;
};

TEST_F(EventLogTest, LineFormatBySeverity) {
    const struct {
        int severity;
        const char* line;
    } cases[] = {
        {0, "Undefined:   Fri 02/13/09  23:31:30    text\n"},
        {1, "Debug:       Fri 02/13/09  23:31:30    text\n"},
        {2, "Verbose:     Fri 02/13/09  23:31:30    text\n"},
        {3, "Information: Fri 02/13/09  23:31:30    text\n"},
        {7, "Fatal:       Fri 02/13/09  23:31:30    text\n"},
        {9, "Undefined:   Fri 02/13/09  23:31:30    text\n"},
        {-1, "Undefined:   Fri 02/13/09  23:31:30    text\n"},
    };
    std::string expected;
    for (const auto& c : cases) {
        EventLog log;
        log.Write(c.severity, "text");
        EXPECT_EQ(log.GetSeverity(), c.severity);
        EXPECT_EQ(log.GetTime(), kFixedTime);
        expected += c.line;
    }
    EXPECT_EQ(ReadLog(), expected);  // appended, one line per event
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(exits_.empty());
    EXPECT_TRUE(status_.empty());
}

TEST_F(EventLogTest, MessageBecomesOneTrimmedLine) {
    EventLog log;
    log.Write(3, "  first\nsecond\n\nthird \n");
    EXPECT_EQ(log.GetMessage(), "  first\nsecond\n\nthird \n");
    EXPECT_EQ(ReadLog(), "Information: Fri 02/13/09  23:31:30    first second  third\n");
}

TEST_F(EventLogTest, WarningGoesToStatusBarSoundAndBox) {
    EventLog().Write(4, "No guide wave");
    ASSERT_EQ(status_.size(), 1u);
    EXPECT_EQ(status_[0], "Warning: No guide wave");
    EXPECT_EQ(sounds_, 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Warning: No guide wave");
    EXPECT_EQ(boxes_[0].type, 0x30u);
    EXPECT_TRUE(exits_.empty());
    EXPECT_EQ(ReadLog(), "Wararning:   Fri 02/13/09  23:31:30    No guide wave\n");
}

TEST_F(EventLogTest, ErrorEndsTheProgramAfterTheLine) {
    EventLog().Write(5, "Out of memory");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              "Fatal Error:\n\nOut of memory\n\nTerminating application. See event log file for "
              "message.");
    EXPECT_EQ(boxes_[0].type, 0x30u);
    ASSERT_EQ(exits_, std::vector<int>{1});
    EXPECT_EQ(logAtExit_, "Error:       Fri 02/13/09  23:31:30    Out of memory\n");
}

TEST_F(EventLogTest, SuspendAsksWhetherToGoOn) {
    answer_ = kIdOk;
    EventLog().Write(6, "Low memory");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Low memory\n\nOK to continue, Cancel to abort.");
    EXPECT_EQ(boxes_[0].type, 1u);
    EXPECT_TRUE(exits_.empty());

    answer_ = kIdCancel;
    EventLog().Write(6, "Still low");
    ASSERT_EQ(exits_, std::vector<int>{1});
    EXPECT_NE(logAtExit_.find("Suspend:     Fri 02/13/09  23:31:30    Still low\n"),
              std::string::npos);
}

TEST_F(EventLogTest, LogFormatsAStringAndInsertsABlankAfterTheNinthCharacter) {
    VekStringTable::Global().LoadText("4000000001\t%1!s!\n4000000002\t%1!s! has %2!d! records\n",
                                      "test");
    EventLog log;
    log.Log(3, 4000000001u, "abcde");
    EXPECT_EQ(log.GetMessage(), "abcde ");
    log.Log(3, 4000000002u, "Job", 12);
    EXPECT_EQ(log.GetMessage(), "Job has 1 2 records");
    log.Log(3, 4000000001u, "123456789");
    EXPECT_EQ(log.GetMessage(), "123456789 ");
}

// A log that cannot be opened is said once, on standard error and to the listener (a batch
// run's log), naming the file in full; it is tried again at each event and written once it can
// be. Another log path is said afresh.
TEST_F(EventLogTest, UnwritableLogIsSaidOnceAndRetried) {
    std::vector<std::string> heard;
    EventLog::SetUnavailableListener([&heard](const std::string& text) { heard.push_back(text); });
    EventLog::SetLogPath(dir_ + "/missing/Events.log");
    testing::internal::CaptureStderr();
    EventLog().Write(3, "lost");
    EventLog().Write(3, "lost again");
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line = "Error: the event log '" + dir_ +
                             "/missing/Events.log' could not be opened (No such file or "
                             "directory); events are not logged until it can be.";
    EXPECT_EQ(said, line + "\n");
    EXPECT_EQ(heard, std::vector<std::string>{line});

    std::filesystem::create_directory(dir_ + "/missing");
    EventLog().Write(3, "kept");
    std::ifstream in(dir_ + "/missing/Events.log");
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "Information: Fri 02/13/09  23:31:30    kept");

    // A relative name is said as the file it is in the current folder.
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    EventLog::SetLogPath("gone/Events.log");
    testing::internal::CaptureStderr();
    EventLog().Write(3, "lost");
    const std::string relative = testing::internal::GetCapturedStderr();
    std::filesystem::current_path(here);
    EXPECT_NE(relative.find("'" + dir_ + "/gone/Events.log'"), std::string::npos) << relative;
    EXPECT_EQ(heard.size(), 2u);
    EventLog::SetUnavailableListener(nullptr);
}

// A log that opens but takes no line (a full disk; here the file-size limit it has reached) is
// said once like one that cannot be opened, however many events follow, and written again once
// it takes lines.
TEST_F(EventLogTest, ALogThatTakesNoLineIsSaidOnceLikeOneThatCannotBeOpened) {
    std::vector<std::string> heard;
    EventLog::SetUnavailableListener([&heard](const std::string& text) { heard.push_back(text); });
    const std::string path = dir_ + "/full/Events.log";
    std::filesystem::create_directory(dir_ + "/full");
    const std::string filled(4096, 'x');
    std::ofstream(path, std::ios::binary) << filled;
    EventLog::SetLogPath(path);
    std::string said;
    {
        const FileSizeLimit limit(filled.size());
        ASSERT_TRUE(limit.IsSet());
        testing::internal::CaptureStderr();
        for (const char* event : {"lost", "lost again", "lost once more"})
            EventLog().Write(3, event);
        said = testing::internal::GetCapturedStderr();
    }
    const std::string line = "Error: the event log '" + path +
                             "' could not be written (File too large); events are not logged "
                             "until it can be.";
    EXPECT_EQ(said, line + "\n");
    EXPECT_EQ(heard, std::vector<std::string>{line});
    EXPECT_EQ(std::filesystem::file_size(path), filled.size());

    EventLog().Write(3, "kept");
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The filled log ends inside a line, which is ended before the next event.
    EXPECT_EQ(text, filled + "\nInformation: Fri 02/13/09  23:31:30    kept\n");
    EventLog::SetUnavailableListener(nullptr);
}

// A line cut short (a full disk, here the file-size limit) never has the next event joined to
// it: once the log takes lines again the cut one is ended first, whether it was cut in this run
// or the log already ended so when it was opened. What the log held stays, byte for byte, and a
// log that ends with its line gets no blank one.
TEST_F(EventLogTest, TheEventAfterACutLineStartsALineOfItsOwn) {
    const std::string earlier = "Information: Thu 02/12/09  08:00:00    started\n";
    const std::string kept = "Information: Fri 02/13/09  23:31:30    kept\n";
    const std::string cutEvent = "Information: Fri 02/13/09  23:31:30    the coating added\n";
    struct Case {
        const char* what;
        std::string before;  // the log when the program opens it
        size_t cutAfter;     // bytes of the next event the file-size limit lets through; 0: none
        std::string after;
    } const cases[] = {
        {"cut in this run", earlier, 30, earlier + cutEvent.substr(0, 30) + "\n" + kept},
        {"cut in this run after its first byte", earlier, 1, earlier + "I\n" + kept},
        {"cut in an earlier run", earlier + "Warning:     Thu 02/12/09  08:00:01    the coating a",
         0, earlier + "Warning:     Thu 02/12/09  08:00:01    the coating a\n" + kept},
        {"ended in an earlier run", earlier, 0, earlier + kept},
        {"empty", "", 0, kept},
    };
    const std::string path = dir_ + "/Events.log";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.before;
        EventLog::SetLogPath(path);
        if (c.cutAfter > 0) {
            // Heard through the listener: the limit cuts a captured standard error as well.
            std::vector<std::string> heard;
            EventLog::SetUnavailableListener(
                [&heard](const std::string& text) { heard.push_back(text); });
            {
                const FileSizeLimit limit(c.before.size() + c.cutAfter);
                ASSERT_TRUE(limit.IsSet());
                testing::internal::CaptureStderr();
                EventLog().Write(3, "the coating added");
                testing::internal::GetCapturedStderr();
            }
            EventLog::SetUnavailableListener(nullptr);
            ASSERT_EQ(heard.size(), 1u);
            EXPECT_NE(heard[0].find("could not be written (File too large)"), std::string::npos)
                << heard[0];
            ASSERT_EQ(ReadLog(), c.before + cutEvent.substr(0, c.cutAfter));
        }
        EventLog().Write(3, "kept");
        EXPECT_EQ(ReadLog(), c.after);
        // Later events follow on lines of their own.
        EventLog().Write(3, "kept");
        EXPECT_EQ(ReadLog(), c.after + kept);
    }
}

// A link under the log's name sends no line anywhere: not into the file it names, nor into a file
// it would make, and the log is said to be a link. Once the link is gone the log is written again.
TEST_F(EventLogTest, ALinkInPlaceOfTheLogRedirectsNothing) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        bool targetExists;
    };
    for (const Case& c : {Case{"to another file", true}, Case{"dangling", false}}) {
        SCOPED_TRACE(c.name);
        const std::string target = dir_ + "/passwd";
        fs::remove(target);
        if (c.targetExists)
            std::ofstream(target, std::ios::binary) << "root:x:0:0\n";
        fs::create_symlink(c.targetExists ? target : "passwd", dir_ + "/Events.log");
        std::vector<std::string> heard;
        EventLog::SetUnavailableListener(
            [&heard](const std::string& text) { heard.push_back(text); });
        testing::internal::CaptureStderr();
        EventLog().Write(3, "redirected");
        testing::internal::GetCapturedStderr();
        EventLog::SetUnavailableListener(nullptr);
        EXPECT_EQ(heard, std::vector<std::string>{
                             "Error: the event log '" + dir_ +
                             "/Events.log' could not be opened (a symbolic link, which the log "
                             "does not follow); events are not logged until it can be."});
        EXPECT_TRUE(fs::is_symlink(dir_ + "/Events.log"));
        if (c.targetExists) {
            std::ifstream in(target, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            EXPECT_EQ(bytes.str(), "root:x:0:0\n");
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
        }
        fs::remove(dir_ + "/Events.log");
        EventLog().Write(3, "kept");
        EXPECT_EQ(ReadLog(), "Information: Fri 02/13/09  23:31:30    kept\n");
        fs::remove(dir_ + "/Events.log");
        EventLog::SetLogPath(dir_ + "/Events.log");
    }
}

// A log that may be written but not read (mode 0200, another user's) cannot show how it ends:
// the program knows it only from its own writes in this run. A line it cut is ended before the
// next event, a write that left nothing in the file leaves the log as it ended, and a log not yet
// written in this run that holds anything is taken as cut, since an earlier run may have left it
// so (a log that ended well gets an empty line then).
TEST_F(EventLogTest, AWriteOnlyLogStartsEachEventOnALineOfItsOwn) {
    const std::string earlier = "Information: Thu 02/12/09  08:00:00    started\n";
    const std::string kept = "Information: Fri 02/13/09  23:31:30    kept\n";
    const std::string cutEvent = "Information: Fri 02/13/09  23:31:30    the coating added\n";
    struct Case {
        const char* what;
        std::string before;  // the log when the program opens it
        bool primed;         // one event written before the one the limit meets
        long cutAfter;       // bytes of that event the file-size limit lets through; -1: no limit
        std::string after;   // the log once "kept" follows
    } const cases[] = {
        {"cut in this run", "", true, 30, kept + cutEvent.substr(0, 30) + "\n" + kept},
        {"cut after its first byte", "", false, 1, "I\n" + kept},
        {"refused whole in this run", "", true, 0, kept + kept},
        {"cut in an earlier run", earlier + "Warning:     Thu 02/12/09  08:00:01    the coating a",
         false, -1, earlier + "Warning:     Thu 02/12/09  08:00:01    the coating a\n" + kept},
        {"ended in an earlier run", earlier, false, -1, earlier + "\n" + kept},
        {"empty", "", false, -1, kept},
    };
    const trovtest::UnprivilegedFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string path = folder.Path() + "/Events.log";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.before;
        ASSERT_EQ(::chown(path.c_str(), Unprivileged::User(), static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
        std::vector<std::string> heard;
        {
            const Unprivileged user;
            ASSERT_TRUE(user.Binds());
            ASSERT_NE(::access(path.c_str(), R_OK), 0);
            EventLog::SetLogPath(path);
            if (c.primed)
                EventLog().Write(3, "kept");
            if (c.cutAfter >= 0) {
                EventLog::SetUnavailableListener(
                    [&heard](const std::string& text) { heard.push_back(text); });
                {
                    const FileSizeLimit limit((c.primed ? kept.size() : c.before.size()) +
                                              static_cast<rlim_t>(c.cutAfter));
                    ASSERT_TRUE(limit.IsSet());
                    testing::internal::CaptureStderr();
                    EventLog().Write(3, "the coating added");
                    testing::internal::GetCapturedStderr();
                }
                EventLog::SetUnavailableListener(nullptr);
            }
            EventLog().Write(3, "kept");
            EventLog::SetLogPath(dir_ + "/Events.log");
        }
        EXPECT_EQ(heard.size(), c.cutAfter >= 0 ? 1u : 0u);
        EXPECT_EQ(ReadFile(path), c.after);
    }
}

TEST(MessageBox, ButtonsDefaultsAndCaptions) {
    const struct {
        unsigned type;
        std::vector<int> buttons;
        int defaultButton;
    } cases[] = {
        {0x30, {1}, 1},        {0x01, {1, 2}, 1},      {0x101, {1, 2}, 2}, {0x02, {3, 4, 5}, 3},
        {0x202, {3, 4, 5}, 5}, {0x23, {6, 7, 2}, 6},   {0x34, {6, 7}, 6},  {0x124, {6, 7}, 7},
        {0x05, {4, 2}, 4},     {0x4004, {6, 7, 9}, 6}, {0x304, {6, 7}, 6},  // no fourth button: the
                                                                            // first stays the
                                                                            // default
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageBoxButtons(c.type), c.buttons) << std::hex << c.type;
        EXPECT_EQ(MessageBoxDefaultButton(c.type), c.defaultButton) << std::hex << c.type;
    }
    const unsigned captions[10] = {0, 0, 0, 0, 0, 0, 9999, 0, 0, 0};
    EXPECT_EQ(MessageBoxCaptionId(6, captions), 9999u);
    EXPECT_EQ(MessageBoxCaptionId(7, captions), 7u);
    EXPECT_EQ(MessageBoxCaptionId(6, nullptr), 6u);
}

TEST(MessageBox, WithoutDisplayTheDefaultButtonAnswers) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessageBox("Save changes?", 0x124), kIdNo);
    EXPECT_EQ(ShowMessageBox("Note", 0x30), kIdOk);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Save changes?\nNote\n");
}

}  // namespace

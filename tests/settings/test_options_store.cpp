// Writes from outside the options dialog, the reset after a damaged file against the settings'
// start values, and the singletons made once when several threads ask at the same time.
// The cases run in the private home that test_options_startup.cpp sets up for this program.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <sstream>
#include <thread>

#include "OptionsTestSupport.h"
#include "core/CIniFile.h"
#include "core/ProgramConstants.h"
#include "platform/RegistryStore.h"

namespace {

// Every number setting, with where it lives.
struct NumberSetting {
    const char* name;
    int32_t* setting;
};
// A local static, made at the first call, so that the initialiser of g_startValues can use it
// during static initialisation. An entry's position is also its index into g_startValues, and a
// setting missing here escapes the reset check below.
const std::vector<NumberSetting>& NumberSettings() {
    static const std::vector<NumberSetting> settings = {
        {"Units", &COptions::Units},
        {"DecimalComma", &COptions::DecimalComma},
        {"ExportToIpqc", &COptions::ExportToIpqc},
        {"SpareWord2", &COptions::SpareWord2},
        {"SpareWord1", &COptions::SpareWord1},
        {"SpareWord3", &COptions::SpareWord3},
        {"LpfCutoff", &COptions::LpfCutoff},
        {"RecordsToSkip", &COptions::RecordsToSkip},
        {"MinExportConfidence", &COptions::MinExportConfidence},
        {"CalLayerReadOnly", &COptions::CalLayerReadOnly},
        {"AutogaugeEnabled", &COptions::AutogaugeEnabled},
        {"AutoMarkVerified", &COptions::AutoMarkVerified},
        {"AutoBaseline", &COptions::AutoBaseline},
        {"MinComPort", &COptions::MinComPort},
        {"MaxComPort", &COptions::MaxComPort},
        {"ImportSortColumn", &COptions::ImportSortColumn},
        {"ImportFileType", &COptions::ImportFileType},
        {"GaugeExportFilterIndex", &COptions::GaugeExportFilterIndex},
        {"AutogaugeAdvancedLayout", &COptions::AutogaugeAdvancedLayout},
        {"AutogaugeThreshold", &COptions::AutogaugeThreshold},
        {"AutogaugeSourceTab", &COptions::AutogaugeSourceTab},
        {"SortWaveRecordsBy", &COptions::SortWaveRecordsBy},
        {"ShowAutogaugeConfidence", &COptions::ShowAutogaugeConfidence},
        {"AutogaugeIniIndex", &COptions::AutogaugeIniIndex},
    };
    return settings;
}

// The number settings as the program starts. They are constant-initialised, so they already hold
// their start values when this file's own statics are made, before any test changes them.
const std::vector<int32_t> g_startValues = [] {
    std::vector<int32_t> values;
    for (const NumberSetting& s : NumberSettings())
        values.push_back(*s.setting);
    return values;
}();

// An unknown name is reported without stopping the case, and index 0 gives the caller a position
// that is still valid.
size_t IndexOf(std::string_view name) {
    const auto& settings = NumberSettings();
    for (size_t i = 0; i < settings.size(); ++i) {
        if (name == settings[i].name)
            return i;
    }
    ADD_FAILURE() << "no setting " << name;
    return 0;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string RegistryCalPath() {
    std::string value;
    ReadRegistryString(kRegKeyTrovManager, kRegValueAutogaugeCalFile, value);
    return value;
}

// Records the hints the settings object sends to its observers.
struct SettingsRecorder : CVekObserver {
    // Subscribes to the instance that exists at this moment, so it has to be made after the case's
    // own settings object.
    SettingsRecorder() { Subscribe(COptions::GetInstance(), &Record); }
    static void Record(CVekObserver* observer, CVekSubject*, uint32_t hint) {
        static_cast<SettingsRecorder*>(observer)->hints.push_back(hint);
    }
    std::vector<uint32_t> hints;
};

class OptionsStore : public ::testing::Test {
protected:
    void SetUp() override {
        optest::ResetSettings();
        COptions::CloseFile();
        std::filesystem::remove_all(COptions::GetAppDataFolder());
        g_strAutogaugeIniPath = "/opt/trov/Autogage.ini";
    }
    void TearDown() override {
        optest::ResetSettings();
        COptions::CloseFile();
        g_strAutogaugeIniPath.clear();
    }
    CIniFile ini;
};

TEST_F(OptionsStore, EachWriteRaisesOnlyItsBitNotifiesOnceAndSaves) {
    // In each case store makes the write, holdsNewValue tells whether the setting now has it, and
    // bit is the one change bit expected; 0 means that no observer is told.
    struct Case {
        const char* setting;
        std::function<bool()> store;
        std::function<bool()> holdsNewValue;
        uint32_t bit;
    };
    const std::vector<std::string> files = {"a.ini", "b.ini"};
    const Case cases[] = {
        {"AutogaugeAdvancedLayout", [] { return COptions::StoreAutogaugeAdvancedLayout(1); },
         [] { return COptions::AutogaugeAdvancedLayout == 1; }, 0},
        {"AutogaugeThreshold", [] { return COptions::StoreAutogaugeThreshold(72); },
         [] { return COptions::AutogaugeThreshold == 72; }, 0},
        {"AutogaugeCalPath", [] { return COptions::StoreAutogaugeCalPath("/cal/new.ca2"); },
         [] { return COptions::AutogaugeCalPath == "/cal/new.ca2"; }, 0},
        {"AutogaugeSourceTab", [] { return COptions::StoreAutogaugeSourceTab(1); },
         [] { return COptions::AutogaugeSourceTab == 1; }, 0},
        // Index 2 names b.ini in the list as read: the program's own INI comes first.
        {"AutogaugeIniFiles", [&] { return COptions::StoreAutogaugeIniFiles(files, 2); },
         [&] { return COptions::AutogaugeIniFiles == files && COptions::AutogaugeIniIndex == 2; },
         0},
        {"ImportSortColumn", [] { return COptions::StoreImportSortColumn(-3); },
         [] { return COptions::ImportSortColumn == -3; }, COptions::kImportSortColumnBit},
        {"ImportFileType", [] { return COptions::StoreImportFileType(2); },
         [] { return COptions::ImportFileType == 2; }, COptions::kImportFileTypeBit},
        {"GaugeExportFilterIndex", [] { return COptions::StoreGaugeExportFilterIndex(1); },
         [] { return COptions::GaugeExportFilterIndex == 1; },
         COptions::kGaugeExportFilterIndexBit},
    };
    // One object and one open file serve all rounds, since the store calls save to that file; only
    // the static settings are reset between rounds.
    COptions options(&ini);
    ASSERT_TRUE(COptions::IsFileOpen());
    const std::string path = COptions::GetOptionsFilePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // Puts the old value back, as a write of the value already held counts as no change.
        optest::ResetSettings();
        // Bits left from an earlier OK must not reach the controls again.
        COptions::OptionsChangeMask = COptions::kUnitsBit | COptions::kDecimalCommaBit;
        SettingsRecorder settings;
        optest::SubjectRecorder subjects;
        optest::MessageRecorder messages;

        ASSERT_TRUE(c.store());
        EXPECT_TRUE(c.holdsNewValue());
        // Equality, not a test of one bit: the write replaces the mask. After the threshold write,
        // the units and decimal comma bits are gone and the mask is 0.
        EXPECT_EQ(COptions::OptionsChangeMask, c.bit);
        EXPECT_EQ(settings.hints, c.bit ? std::vector<uint32_t>{c.bit} : std::vector<uint32_t>{});
        EXPECT_TRUE(subjects.calls.empty());
        EXPECT_TRUE(messages.texts.empty());

        // The same value again: still saved, but no change to tell.
        ASSERT_TRUE(c.store());
        // The second store finds nothing changed, so the mask drops to 0 and the hint count stays
        // at 1 from the first store, or at 0 for a setting without a bit.
        EXPECT_EQ(COptions::OptionsChangeMask, 0u);
        EXPECT_EQ(settings.hints.size(), c.bit ? 1u : 0u);

        // The options file holds the new value.
        const std::string saved = ReadFile(path);
        optest::ResetSettings();
        // Without this the last check would prove nothing: the new value has to be gone from
        // memory before the load, so that it can only come back from the saved bytes.
        ASSERT_FALSE(c.holdsNewValue());
        optest::LoadBytes(options, saved);
        EXPECT_TRUE(c.holdsNewValue());
        EXPECT_TRUE(messages.texts.empty());
    }
    EXPECT_EQ(RegistryCalPath(), "/cal/new.ca2");  // kept in the settings store as well
}

TEST_F(OptionsStore, AWriteThatCannotBeSavedStillTakesAndTellsTheChange) {
    COptions options(&ini);
    // Closing the file makes the save inside the store call fail. The new value is not rolled back
    // and observers still get the hint, so false means not saved, not unchanged.
    COptions::CloseFile();
    SettingsRecorder settings;
    EXPECT_FALSE(COptions::StoreImportFileType(3));
    EXPECT_EQ(COptions::ImportFileType, 3);
    EXPECT_EQ(settings.hints, std::vector<uint32_t>{COptions::kImportFileTypeBit});
}

TEST_F(OptionsStore, TheResetAfterDamageGivesTheStartValuesInItsFixedOrder) {
    const auto scramble = [] {
        // Each number gets its start value plus 100 plus its position, so that none is at its
        // start value and a setting the reset misses shows up. LpfCutoff, at position 6 with start
        // value -2, becomes 104.
        for (size_t i = 0; i < NumberSettings().size(); ++i)
            *NumberSettings()[i].setting = g_startValues[i] + 100 + static_cast<int32_t>(i);
        COptions::DataSourceName = "Plant";
        COptions::JobsFolder = "/elsewhere";
        COptions::AutogaugeIniFiles = {"stale.ini"};
        COptions::AutogaugeCalPath = "/cal/kept.ca2";
    };
    // Seen while the calibration-layer setting tells its subject, in the middle of the reset.
    struct Midway : CVekObserver {
        Midway() { Subscribe(CCaxCtrlOptions::Instance(), &Record); }
        static void Record(CVekObserver* observer, CVekSubject*, uint32_t) {
            static_cast<Midway*>(observer)->seen.push_back(
                {COptions::MinExportConfidence, COptions::AutogaugeEnabled});
        }
        std::vector<std::pair<int32_t, int32_t>> seen;
    };
    // The bits are written out as numbers, so a constant whose value shifts is noticed. The four
    // bits from 0x2000 to 0x10000 are left out, and the equality check below demands that the
    // reset does not raise them either.
    const uint32_t everyBit = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 |
                              0x400 | 0x800 | 0x1000 | 0x20000 | 0x40000 | 0x80000 | 0x100000 |
                              0x200000;
    COptions options;
    optest::MessageRecorder messages;
    const std::string damaged("\x0e\0", 2);  // ends inside the version word

    scramble();
    // Taken after the scramble: the reset passes this setting by, so it must still hold the
    // scrambled value and not its start value.
    const int32_t sourceTab = COptions::AutogaugeSourceTab;
    Midway midway;
    optest::LoadBytes(options, damaged);
    for (size_t i = 0; i < NumberSettings().size(); ++i) {
        const NumberSetting& s = NumberSettings()[i];
        if (s.setting == &COptions::AutogaugeSourceTab)
            EXPECT_EQ(*s.setting, sourceTab) << "keeps what it had";
        else
            EXPECT_EQ(*s.setting, g_startValues[i]) << s.name;
    }
    EXPECT_EQ(COptions::DataSourceName, "DSN");
    EXPECT_EQ(COptions::JobsFolder, COptions::GetDataFolder() + "/Jobs");
    EXPECT_EQ(COptions::AutogaugeIniFiles, std::vector<std::string>{"/opt/trov/Autogage.ini"});
    EXPECT_EQ(COptions::AutogaugeCalPath, "/cal/kept.ca2");
    EXPECT_EQ(COptions::OptionsChangeMask, everyBit);
    // Settings before the calibration layer are reset by then, those after it not yet.
    const size_t before = IndexOf("MinExportConfidence");
    const size_t after = IndexOf("AutogaugeEnabled");
    // Exactly one notification is expected. At that moment MinExportConfidence is back at its
    // start value, while AutogaugeEnabled, at position 10, still holds its start value plus 110.
    EXPECT_EQ(
        midway.seen,
        (std::vector<std::pair<int32_t, int32_t>>{
            {g_startValues[before], g_startValues[after] + 100 + static_cast<int32_t>(after)}}));

    // Already at the start values: no bit and no notification.
    COptions::OptionsChangeMask = 0;
    midway.seen.clear();
    // The same damage shows its message a second time, hence two messages in all. The source tab
    // still differs from its start value but raises no bit, because the reset does not touch it.
    optest::LoadBytes(options, damaged);
    EXPECT_EQ(COptions::OptionsChangeMask, 0u);
    EXPECT_TRUE(midway.seen.empty());
    EXPECT_EQ(messages.texts.size(), 2u);
}

// Uses no fixture and builds no settings object of its own, so the COptions singleton is left for
// the threads to ask for first.
TEST(OptionsSingletons, ThreadsAskingAtOnceGetOneObjectEach) {
    constexpr int kThreads = 8;
    struct Seen {
        COptions* options = nullptr;
        CWaveCtrlOptions* wave = nullptr;
        CLogCtrlOptions* log = nullptr;
        CCaxCtrlOptions* cax = nullptr;
    };
    // Sized before the threads start, so the elements never move; each thread writes only its own
    // element and needs no lock.
    std::vector<Seen> seen(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The index is captured by value because the loop goes on changing it; everything else is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            // Holds each thread until all eight have arrived, so that the first calls fall as
            // close together as possible.
            start.arrive_and_wait();
            seen[i] = {COptions::GetInstance(), CWaveCtrlOptions::GetInstance(),
                       CLogCtrlOptions::GetInstance(), CCaxCtrlOptions::Instance()};
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (const Seen& s : seen) {
        EXPECT_EQ(s.options, COptions::GetInstance());
        EXPECT_EQ(s.wave, CWaveCtrlOptions::GetInstance());
        EXPECT_EQ(s.log, CLogCtrlOptions::GetInstance());
        EXPECT_EQ(s.cax, CCaxCtrlOptions::Instance());
    }
    // The loop above would also pass if all the pointers were null. One element is enough here,
    // since all were compared with the same instance.
    EXPECT_NE(seen[0].options, nullptr);
    EXPECT_NE(seen[0].wave, nullptr);
    EXPECT_NE(seen[0].log, nullptr);
    EXPECT_NE(seen[0].cax, nullptr);
    // The bare settings object goes again, so that a later case's object built with the INI
    // becomes the singleton.
    delete COptions::GetInstance();
}

}  // namespace

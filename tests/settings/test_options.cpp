// The settings object: setters, the Autogauge INI list, dates and the change notifications.

#include <gtest/gtest.h>

#include "OptionsTestSupport.h"

namespace {

using optest::SubjectRecorder;

// The settings are static members of COptions, so a value set in one test would still be there in
// the next. Resetting before and after each test keeps them independent; the reset also clears
// OptionsChangeMask.
class Options : public ::testing::Test {
protected:
    void SetUp() override { optest::ResetSettings(); }
    void TearDown() override { optest::ResetSettings(); }
    COptions options;
};

// Calls the change callback directly with a hand-set mask. The wave bits are gathered into one
// notification that comes before the log one: units and cutoff together give 2 + 8 = 10, and the
// row expecting 30 has all four wave flags, 2 + 4 + 8 + 16. Bits that concern neither control
// notify nobody.
TEST_F(Options, ChangeMaskBecomesTheControlsFlagsInOrder) {
    CVekSubject* const wave = CWaveCtrlOptions::GetInstance();
    CVekSubject* const log = CLogCtrlOptions::GetInstance();
    struct Expected {
        CVekSubject* subject;
        uint32_t flags;
    };
    struct Case {
        uint32_t mask;
        std::vector<Expected> calls;
    };
    const Case cases[] = {
        {COptions::kUnitsBit, {{wave, 2}}},
        {COptions::kAutoMarkVerifiedBit, {{wave, 4}}},
        {COptions::kLpfCutoffBit, {{wave, 8}}},
        {COptions::kAutoBaselineBit, {{wave, 16}}},
        {COptions::kDecimalCommaBit, {{log, 2}}},
        {COptions::kUnitsBit | COptions::kLpfCutoffBit | COptions::kDecimalCommaBit,
         {{wave, 10}, {log, 2}}},
        {0x1 | 0x1000 | 0x40 | 0x20000, {{wave, 30}}},
        {COptions::kCalLayerReadOnlyBit | COptions::kExportToIpqcBit | COptions::kComPortsBit |
             COptions::kImportSortColumnBit | COptions::kDataSourceNameBit,
         {}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // It must be subscribed before the callback runs, and a new one for each case starts with
        // an empty call list.
        SubjectRecorder recorder;
        COptions::OptionsChangeMask = c.mask;
        COptions::OnOptionsChanged(&options, &options, 0);
        // Stops here on a mismatch, because the loop below indexes the recorded calls by the
        // expected count.
        ASSERT_EQ(recorder.calls.size(), c.calls.size());
        for (size_t i = 0; i < c.calls.size(); ++i) {
            EXPECT_EQ(recorder.calls[i].subject, c.calls[i].subject);
            EXPECT_EQ(recorder.calls[i].flags, c.calls[i].flags);
        }
        // The flags last only for the delivery, which is why the recorder reads them inside its
        // callback.
        EXPECT_EQ(CWaveCtrlOptions::GetInstance()->m_dwChanged, 0u);
        EXPECT_EQ(CLogCtrlOptions::GetInstance()->m_dwChanged, 0u);
        EXPECT_EQ(COptions::OptionsChangeMask, c.mask);  // read, not cleared, by the callback
    }
}

TEST_F(Options, SettersRaiseTheirBitsOnlyOnChange) {
    SubjectRecorder recorder;

    // These three calls repeat the values the reset put in place, so no bit may be raised and
    // nobody told.
    COptions::SetCalLayerReadOnly(1);
    COptions::SetAutoBaseline(1);
    COptions::SetDataSourceName("DSN");
    EXPECT_EQ(COptions::OptionsChangeMask, 0u);
    EXPECT_TRUE(recorder.calls.empty());

    COptions::SetCalLayerReadOnly(0);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].subject, CCaxCtrlOptions::Instance());
    EXPECT_EQ(recorder.calls[0].flags, 1u);
    EXPECT_EQ(CCaxCtrlOptions::Instance()->m_dwChanged, 0u);
    EXPECT_EQ(COptions::CalLayerReadOnly, 0);

    COptions::SetAutoBaseline(0);
    COptions::SetDataSourceName("Plant");
    EXPECT_EQ(recorder.calls.size(), 1u);  // neither notifies
    EXPECT_EQ(COptions::AutoBaseline, 0);
    EXPECT_EQ(COptions::DataSourceName, "Plant");
    // Nothing clears the mask between setters, so the read-only bit from the earlier call is still
    // in it.
    EXPECT_EQ(COptions::OptionsChangeMask,
              uint32_t{COptions::kCalLayerReadOnlyBit | COptions::kAutoBaselineBit |
                       COptions::kDataSourceNameBit});

    // Starts from an empty mask, so that a bit raised by the jobs folder setter would show.
    COptions::OptionsChangeMask = 0;
    COptions::SetJobsFolder("/data/jobs");
    EXPECT_EQ(COptions::JobsFolder, "/data/jobs");
    EXPECT_EQ(COptions::OptionsChangeMask, 0u);
}

// With three entries the last index is 2, so 5 and 3 are stored as 2. There is no lower clamp: -1
// is stored as given.
TEST_F(Options, AutogaugeIniIndexIsClampedToTheLastEntry) {
    COptions::AutogaugeIniFiles = {"a.ini", "b.ini", "c.ini"};
    const std::pair<int32_t, int32_t> cases[] = {{5, 2}, {3, 2}, {2, 2}, {0, 0}, {-1, -1}};
    for (const auto& [index, stored] : cases) {
        COptions::SetAutogaugeIniIndex(index);
        EXPECT_EQ(COptions::AutogaugeIniIndex, stored) << index;
    }
}

// The text is read as month/day/year and rewritten in DateFormat. Two-digit years turn over
// between 93 and 94: 93 becomes 2093, 94 becomes 1994. Text that is no real date, such as
// 02/30/2010 or 02/29/2001, comes back unchanged.
TEST_F(Options, FormatDateTable) {
    struct Case {
        const char* format;
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {"%m/%d/%Y", "12/31/99", "12/31/1999"},
        {"%m/%d/%Y", "01/02/93", "01/02/2093"},
        {"%m/%d/%Y", "01/02/94", "01/02/1994"},
        {"%m/%d/%Y", "1/2/2003", "01/02/2003"},
        {"%Y-%m-%d", "03/07/2025", "2025-03-07"},
        {"%d.%m.%Y", "02/29/2000", "29.02.2000"},
        {"%m/%d/%Y", "02/30/2010", "02/30/2010"},
        {"%m/%d/%Y", "02/29/2001", "02/29/2001"},
        {"%m/%d/%Y", "13/01/2000", "13/01/2000"},
        {"%m/%d/%Y", "00/10/2000", "00/10/2000"},
        {"%m/%d/%Y", "04/31/2020", "04/31/2020"},
        {"%m/%d/%Y", "12/31/2099", "12/31/2099"},
        {"%m/%d/%Y", "not a date", "not a date"},
        {"%m/%d/%Y", "12/31", "12/31"},
        {"%m/%d/%Y", "", ""},
    };
    for (const Case& c : cases) {
        options.DateFormat = c.format;
        EXPECT_EQ(options.FormatDate(c.text), c.result) << c.text << " as " << c.format;
    }
}

}  // namespace

namespace {

// A missing setting counts as read-only: the nullptr case also has the value 0, yet editing must
// be refused. With a pointer, only 0 allows it; 1 and -1 both refuse.
TEST(CaxCtrlOptions, LayerEditingNeedsAKnownSettingOfZero) {
    CCaxCtrlOptions* cax = CCaxCtrlOptions::Instance();
    int32_t* const wired = cax->m_pReadOnly;
    int32_t readOnly = 0;
    const std::pair<int32_t*, int32_t> cases[] = {
        {nullptr, 0}, {&readOnly, 0}, {&readOnly, 1}, {&readOnly, -1}};
    for (const auto& [pointer, value] : cases) {
        readOnly = value;
        cax->m_pReadOnly = pointer;
        EXPECT_EQ(cax->IsLayerEditingAllowed(), pointer != nullptr && value == 0)
            << (pointer ? "set to " : "no setting ") << value;
    }
    // The instance outlives this test, and its pointer would otherwise be left aimed at the local
    // readOnly.
    cax->m_pReadOnly = wired;
    EXPECT_EQ(CCaxCtrlOptions::Instance(), cax);  // one instance for the process
}

}  // namespace

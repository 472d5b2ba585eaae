// Where the Autogauge dialog takes each record's calibration record from: the guide list built
// from the job's own records, or the fitting records of a ".ca2" file; and the groups of the
// Autogauge INI file.
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>

#include "core/ProgramConstants.h"
#include "tests/jobs/autogauge/AGRunTestSupport.h"

namespace {

struct Stack {
    std::vector<std::string> names;  // one per layer; codes and vendors follow from them
};

void SetStack(VekWVX::Record& record, const Stack& stack) {
    for (size_t j = 0; j < stack.names.size(); ++j) {
        const auto layer = record.GetLayer(static_cast<int32_t>(j));
        layer->SetName(stack.names[j].c_str());
        layer->SetCode(("C" + stack.names[j]).c_str());
        layer->SetVendor("V");
    }
}

const Stack kPaint = {{"probe", "clear", "base", "steel"}};
const Stack kOther = {{"probe", "clear", "base", "alu"}};

// Records with the given stacks, four layers each, calipers placed (or not).
VekWV3 MakeJob(const std::vector<Stack>& stacks, bool placed = true) {
    VekWV3 job;
    job.SetRecordCount(static_cast<int16_t>(stacks.size()));
    for (size_t r = 0; r < stacks.size(); ++r) {
        const int16_t at = placed ? static_cast<int16_t>(100 + r) : 0;
        FillRecord(*job.GetRecord(static_cast<int32_t>(r)), 100000.0f,
                   {{2000, -1, 0, at},
                    {2500, -1, 0, static_cast<int16_t>(placed ? 150 : 0)},
                    {2500, -1, 0, static_cast<int16_t>(placed ? 200 : 0)},
                    {5000, -1, 0, 0}});
        SetStack(*job.GetRecord(static_cast<int32_t>(r)), stacks[r]);
        job.GetRecord(static_cast<int32_t>(r))->SetPanel(("Panel " + std::to_string(r)).c_str());
    }
    return job;
}

// A calibration file whose records have the given stacks and ids, one guide wave each.
void WriteCalFile(const std::string& path,
                  const std::vector<std::pair<Stack, std::string>>& records) {
    VekCa2 cal;
    cal.SetRecordCount(static_cast<int16_t>(records.size()));
    for (size_t k = 0; k < records.size(); ++k) {
        const auto rec = cal.GetRecord(static_cast<int32_t>(k));
        const Stack& stack = records[k].first;
        rec->SetLayerCount(static_cast<int16_t>(stack.names.size()));
        for (size_t j = 0; j < stack.names.size(); ++j) {
            const auto layer = rec->GetLayer(static_cast<int16_t>(j));
            layer->SetName(stack.names[j].c_str());
            layer->SetCode(("C" + stack.names[j]).c_str());
            layer->SetVendor("V");
        }
        rec->SetRecordId(records[k].second.c_str());
        rec->SetGuideWaveCount(1);
    }
    std::ofstream out(path, std::ios::binary);
    cal.Write(out);
}

void ScriptTwoBoundariesOf(EngineScript& script) {
    script.calipers = {40, 90, 140};
    script.confidences = {0.8, 0.7, 0.9};
}

void SetFileTime(const std::string& path, time_t time) {
    struct utimbuf times = {time, time};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

class AGSourceTest : public AGRunTest {
protected:
    void SetUp() override {
        AGRunTest::SetUp();
        m_savedIniPath = g_strAutogaugeIniPath;
        m_savedIniFiles = COptions::AutogaugeIniFiles;
        m_savedIniIndex = COptions::AutogaugeIniIndex;
        QDir(m_dir.path()).mkpath("data/Cal");
        m_dataFolder = PathOf("data").toStdString();
    }
    void TearDown() override {
        g_strAutogaugeIniPath = m_savedIniPath;
        COptions::AutogaugeIniFiles = m_savedIniFiles;
        COptions::AutogaugeIniIndex = m_savedIniIndex;
        AGRunTest::TearDown();
    }

    CAGRunController& BindJob(const std::vector<Stack>& stacks, bool placed = true) {
        VekWV3 job = MakeJob(stacks, placed);
        CAGRunController& run = Bind(WriteJob(job, "source.wv3"));
        run.Source().SetDataFolder(m_dataFolder);
        return run;
    }

    // The calibration-file page showing `field`.
    void UseCalFile(const std::string& field) {
        m_controller->OnSourceTabChange(CAGCalSource::kCalFilePage);
        m_controller->SetCalibrationFilePath(field);
        m_controller->SyncToCurrentRecord();
    }

    std::string RegistryCalPath() {
        std::string value = "<none>";
        ReadRegistryString(kRegKeyTrovManager, kRegValueAutogaugeCalFile, value);
        return value;
    }

    std::string m_dataFolder;
    std::string m_savedIniPath;
    std::vector<std::string> m_savedIniFiles;
    int32_t m_savedIniIndex = 0;
};

TEST_F(AGSourceTest, TheGuideListFilesGuideWavesUnderFittingRecords) {
    CAGRunController& run = BindJob({kPaint, kPaint, kOther});
    const CAGCalSource& source = run.Source();
    const auto rows = [&] {
        std::vector<uint32_t> data;
        for (const auto& row : source.GetRows())
            data.push_back(row.data);
        return data;
    };

    run.OnAddGuideWave();
    run.OnAddGuideWave();  // the same record again: still one row, one guide wave
    EXPECT_EQ(rows(), std::vector<uint32_t>{0});
    EXPECT_EQ(source.GetGuideList()->GetRecordCount(), 1);
    EXPECT_EQ(source.GetGuideList()->GetRecord(0)->GetGuideWaveCount(), 1);

    m_view.SelectRecord(1);  // the same layers: a second guide wave of the same record
    run.OnAddGuideWave();
    m_view.SelectRecord(2);  // other layers: a record of its own
    run.OnAddGuideWave();
    EXPECT_EQ(rows(), (std::vector<uint32_t>{0, 1 * 65536 + 1, 2 * 65536}));
    ASSERT_EQ(source.GetGuideList()->GetRecordCount(), 2);
    EXPECT_EQ(source.GetRows()[1].name, "Panel 1");
    EXPECT_TRUE(run.GuideListContains("PANEL 1"));
    EXPECT_FALSE(run.GuideListContains("Panel"));

    // The guide record copies the layers; the guide wave holds the wave as shown and the
    // record's calipers as markers.
    const auto guide = source.GetGuideList()->GetRecord(0);
    EXPECT_EQ(guide->GetLayerCount(), 4);
    EXPECT_STREQ(guide->GetLayer(3)->GetName(), "steel");
    EXPECT_STREQ(guide->GetLayer(3)->GetCode(), "Csteel");
    const auto wave = guide->GetGuideWave(1);
    EXPECT_EQ(wave->GetMarkerCount(), 3);
    EXPECT_EQ(wave->GetMarkerPosition(0), 101);
    EXPECT_EQ(wave->GetMarkerPosition(2), 200);
    ASSERT_TRUE(wave->GetWave());
    EXPECT_EQ(wave->GetWave()->count, 500);

    // Removing the first of two guide waves renumbers the other one.
    m_view.SelectRecord(0);
    ASSERT_EQ(source.GetSelectedRow(), 0);
    run.OnRemoveGuideWave();
    EXPECT_EQ(rows(), (std::vector<uint32_t>{1 * 65536 + 0, 2 * 65536}));
    EXPECT_EQ(source.GetGuideList()->GetRecord(0)->GetGuideWaveCount(), 1);
    EXPECT_EQ(source.GetSelectedRow(), 0);
    // Removing a record's last guide wave removes the record.
    run.OnRemoveGuideWave();
    EXPECT_EQ(rows(), std::vector<uint32_t>{2 * 65536});
    ASSERT_EQ(source.GetGuideList()->GetRecordCount(), 1);
    EXPECT_STREQ(source.GetGuideList()->GetRecord(0)->GetLayer(3)->GetName(), "alu");
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(AGSourceTest, ARowWhoseRecordNoLongerFitsIsLeftAlone) {
    CAGRunController& run = BindJob({kPaint});
    run.OnAddGuideWave();
    int asked = 0;
    const auto choose = [&](const std::vector<std::string>&,
                            const std::string&) -> std::optional<std::string> {
        ++asked;
        return std::string("Steel");
    };
    run.OnGroup(choose);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(run.Source().GetRows()[0].group, "Steel");
    // The job record's layers changed since it was added: its row names no guide record now.
    m_doc->GetRecord(0)->GetLayer(3)->SetName("zinc");
    run.OnGroup(choose);
    run.OnRemoveGuideWave();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(run.Source().GetRows().size(), 1u);
    EXPECT_EQ(run.Source().GetGuideList()->GetRecordCount(), 1);
    EXPECT_EQ(run.Source().GetGuideList()->GetRecord(0)->GetGuideWaveCount(), 1);
}

TEST_F(AGSourceTest, ARecordWithUnplacedCalipersIsNotAdded) {
    CAGRunController& run = BindJob({kPaint}, false);
    run.OnAddGuideWave();
    EXPECT_TRUE(run.Source().GetRows().empty());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, VekLoadString(9641));
    run.OnNext();
    WaitForRun();
    EXPECT_EQ(m_boxes.back().text, VekLoadString(9200));
}

TEST_F(AGSourceTest, TheCalibrationFileOffersItsFittingRecords) {
    const std::string one = m_dataFolder + "/Cal/one.ca2";
    const std::string three = m_dataFolder + "/Cal/three.ca2";
    WriteCalFile(one, {{kOther, "a"}, {kPaint, "b"}, {kOther, "c"}});
    WriteCalFile(three, {{kPaint, "a"}, {kOther, "b"}, {kPaint, "c"}, {kPaint, "d"}});
    CAGRunController& run = BindJob({kPaint, kPaint, kOther});
    ScriptTwoBoundariesOf(m_script);
    const CAGCalSource& source = run.Source();

    // One fitting record: it is chosen.
    UseCalFile(one);
    EXPECT_EQ(source.GetChoiceEntries(), std::vector<std::string>{"02: b"});
    EXPECT_EQ(source.GetChoiceSelection(), 0);
    run.OnNext();
    WaitForRun();
    EXPECT_EQ(m_script.calIds, std::vector<std::string>{"b"});
    EXPECT_TRUE(m_boxes.empty());

    // Three: the user has to pick one; a run before that finds none.
    UseCalFile(three);
    EXPECT_EQ(source.GetChoiceEntries(),
              (std::vector<std::string>{"<Select from 3>", "01: a", "03: c", "04: d"}));
    EXPECT_EQ(source.GetChoiceSelection(), 0);
    run.OnCurrent();
    WaitForRun();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, VekLoadString(9200));
    run.OnCalRecordChange(2);
    EXPECT_EQ(source.GetRememberedRecord(), 2);
    run.OnCurrent();
    WaitForRun();
    EXPECT_EQ(m_script.calIds.back(), "c");

    // A record with the same layers keeps the choice; other layers refill it.
    m_view.SelectRecord(1);
    EXPECT_EQ(source.GetChoiceSelection(), 2);
    m_view.SelectRecord(2);
    EXPECT_EQ(source.GetChoiceEntries(), std::vector<std::string>{"02: b"});
    EXPECT_EQ(source.GetChosenRecord(), 1);

    // In batch mode a file without a fitting record writes the batch message instead of a box.
    WriteCalFile(one, {{kOther, "a"}});
    SetFileTime(one, 1000);
    UseCalFile(one);
    m_view.SelectRecord(0);
    EXPECT_EQ(source.GetChoiceEntries(), std::vector<std::string>{"<None>"});
    m_boxes.clear();
    run.SetBatchMode(true);
    run.OnCurrent();
    WaitForRun();
    EXPECT_TRUE(m_boxes.empty());
    using Taken = std::vector<std::pair<int32_t, std::string>>;
    EXPECT_EQ(TakeBatchMessages(run),
              (Taken{{0, "Warning:  Could not find a matching cal in calfile."}}));
    EXPECT_EQ(TakeBatchMessages(run), Taken{});
}

TEST_F(AGSourceTest, WhichFieldTextsLoadAFile) {
    WriteCalFile(m_dataFolder + "/Cal/bare.ca2", {{kPaint, "bare"}});
    WriteCalFile(m_dataFolder + "/Cal/upper.CA2", {{kPaint, "upper"}});
    WriteCalFile(m_dataFolder + "/Cal/text.cal", {{kPaint, "text"}});
    const std::string full = PathOf("full.ca2").toStdString();
    WriteCalFile(full, {{kPaint, "full"}});
    // Cut inside its guide wave, after the record's layers.
    WriteCalFile(m_dataFolder + "/Cal/cut.ca2", {{kPaint, "cut"}});
    std::filesystem::resize_file(m_dataFolder + "/Cal/cut.ca2",
                                 std::filesystem::file_size(m_dataFolder + "/Cal/cut.ca2") - 2);
    std::ofstream(m_dataFolder + "/Cal/empty.ca2", std::ios::binary).flush();
    CAGRunController& run = BindJob({kPaint});
    struct Case {
        std::string field;
        bool loaded;
        bool whole;  // read to its end, with a record: what batch mode gauges with
        std::vector<std::string> entries;
    } const cases[] = {
        {"bare.ca2", true, true, {"01: bare"}},  // a bare name lies in the data folder's "Cal"
        {"upper.CA2", true, true, {"01: upper"}},
        {full, true, true, {"01: full"}},
        {"text.cal", false, false, {"01: full"}},  // ignored: the choice stays as it was
        {"", false, false, {"01: full"}},
        {"missing.ca2", false, false, {"01: full"}},
        // What was read is offered, but it is no whole calibration.
        {"cut.ca2", true, false, {"01: cut"}},
        {"empty.ca2", true, false, {"<None>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        UseCalFile(c.field);
        EXPECT_EQ(run.Source().IsFileLoaded(), c.loaded);
        EXPECT_EQ(run.Source().IsFileReadWhole(), c.whole);
        EXPECT_EQ(run.Source().GetChoiceEntries(), c.entries);
        if (c.loaded) {
            // The file read becomes the remembered calibration file.
            EXPECT_EQ(COptions::AutogaugeCalPath, c.field);
            EXPECT_EQ(RegistryCalPath(), c.field);
        }
    }
    // After a file that cannot be opened, the entries left from the file before name no record
    // of the (empty) source.
    EXPECT_EQ(run.Source().GetChosenRecord(), -1);
}

TEST_F(AGSourceTest, AnEditedFileIsReadAgain) {
    const std::string path = m_dataFolder + "/Cal/edit.ca2";
    WriteCalFile(path, {{kPaint, "old"}});
    SetFileTime(path, 1000);
    // A namesake in the working folder must not decide whether the file changed.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    WriteCalFile(PathOf("edit.ca2").toStdString(), {{kPaint, "namesake"}});
    CAGRunController& run = BindJob({kPaint});
    UseCalFile("edit.ca2");
    EXPECT_EQ(run.Source().GetChoiceEntries(), std::vector<std::string>{"01: old"});
    run.SyncToCurrentRecord();
    EXPECT_EQ(run.Source().GetChoiceEntries(), std::vector<std::string>{"01: old"});
    WriteCalFile(path, {{kPaint, "new"}, {kPaint, "newer"}});
    SetFileTime(path, 2000);
    run.SyncToCurrentRecord();
    QDir::setCurrent(cwd);
    EXPECT_EQ(run.Source().GetChoiceEntries(),
              (std::vector<std::string>{"<Select from 2>", "01: new", "02: newer"}));
}

TEST_F(AGSourceTest, TheCalibrationPathIsRememberedWhenTheDialogCloses) {
    const std::string path = m_dataFolder + "/Cal/kept.ca2";
    WriteCalFile(path, {{kPaint, "kept"}});
    CAGRunController& run = BindJob({kPaint});

    // Switching to the guide list stores the field, also an empty one.
    run.SetCalibrationFilePath("");
    run.OnSourceTabChange(CAGCalSource::kGuideListPage);
    EXPECT_EQ(RegistryCalPath(), "");
    EXPECT_EQ(COptions::AutogaugeSourceTab, 0);

    // Closing after the field's file was loaded stores nothing.
    UseCalFile(path);
    WriteRegistryString(kRegKeyTrovManager, kRegValueAutogaugeCalFile, "elsewhere.ca2");
    run.Close(false);
    EXPECT_EQ(RegistryCalPath(), "elsewhere.ca2");

    // A path typed and not yet loaded is stored.
    CAGRunController& again = BindJob({kPaint});
    again.OnSourceTabChange(CAGCalSource::kCalFilePage);
    again.SetCalibrationFilePath("typed.ca2");
    again.Close(false);
    EXPECT_EQ(RegistryCalPath(), "typed.ca2");
    EXPECT_EQ(COptions::AutogaugeCalPath, "typed.ca2");
}

TEST(AGGroups, GroupsByNameOrPattern) {
    trovtest::QtTempFolder dir;
    const std::string ini = dir.filePath("Autogage.ini").toStdString();
    std::ofstream(ini) << "[*]\nLPF=120\n"
                          "[Steel Group Config]\nLPF=100\n"
                          "[ Alu Group Config]\nPattern=AL*\n"
                          "[Empty Group Config]\n"
                          "[Plastic-Group Config]\nPattern=P?\n"
                          "[Rubber GROUP CONFIG]\npattern=RU*\n";
    AGGroups groups;
    ASSERT_TRUE(CAGCalSource::LoadGroups(ini, groups));
    EXPECT_EQ(groups.names, (std::vector<std::string>{"Steel", "Alu", "Plastic", "Rubber"}));
    EXPECT_EQ(groups.patterns, (std::vector<std::string>{"Steel", "AL*", "P?", "RU*"}));
    AGGroups kept = groups;
    EXPECT_FALSE(CAGCalSource::LoadGroups(dir.filePath("missing.ini").toStdString(), kept));
    EXPECT_EQ(kept.names, groups.names);

    struct Case {
        const char* name;
        const char* code;
        const char* group;
    } const cases[] = {
        {" STEEL ", "x", "STEEL"},   // the name as the layer writes it
        {"zinc", "steel", "steel"},  // the code as the layer writes it
        {"zinc", "AL55", "Alu"},     // a pattern gives the group's own name
        {"ALLOY", "x", "Alu"},      {"alloy", "x", "before"},  // patterns match case and all
        {"PE", "x", "Plastic"},     {"zinc", "x", "before"},   // no group answers: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VekWV3 job;
        job.SetRecordCount(1);
        const auto record = job.GetRecord(0);
        record->SetLayerCount(2);
        record->GetLayer(1)->SetName(c.name);
        record->GetLayer(1)->SetCode(c.code);
        VekCa2Record guide;
        guide.SetGroup("before");
        CAGCalSource::AssignGroup(guide, *record, groups);
        EXPECT_STREQ(guide.GetGroup(), c.group);
    }
}

}  // namespace

// The diagnostics files of a run: written only when switched on, in the documented layout, and
// "scores.dat" written again after a run that failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "AGRunEngine.h"
#include "tests/support/TempFolder.h"
#include "tools/SampleGen.h"

namespace fs = std::filesystem;

namespace {

// Opens in binary so that the line ends compared are the bytes in the file. A file that cannot be
// opened gives an empty string, so a missing file shows up as a failed content check in the
// caller.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A 3-layer record and its guide (echoes at 120 and 151).
void PrepareThreeLayers(agtest::RunEngine& engine, std::vector<double>* data) {
    std::vector<samplegen::Echo> echoes(2);
    echoes[0].centre = 120;
    echoes[0].amplitude = 1800;
    echoes[1].centre = 151;
    echoes[1].amplitude = 1200;
    RefPtr<Data<short>> wave = samplegen::MakeWave(400, echoes, 5);
    data->assign(wave->samples, wave->samples + wave->count);
    std::vector<samplegen::Echo> guideEchoes = echoes;
    RefPtr<Data<short>> guideWave = samplegen::MakeWave(400, guideEchoes, 9);
    agtest::Guide g;
    g.samples.assign(guideWave->samples, guideWave->samples + guideWave->count);
    // The markers come from peak, which this function never assigns itself, so they are read only
    // after the echoes have gone through MakeWave. Two echoes give two markers, the boundaries of
    // three layers.
    for (const samplegen::Echo& e : guideEchoes)
        g.markers.push_back(e.peak);
    // The same guide is entered twice so that a run has a second guide to report; FilesOfOneRun
    // looks for its "Guide Wave: 2" heading.
    engine.guides = {g, g};
}

}  // namespace

TEST(EngineDiagnostics, FilesOfOneRun) {
    const trovtest::TempFolder dir("trov-agdiag");
    agtest::RunEngine engine;
    std::vector<double> data;
    PrepareThreeLayers(engine, &data);
    engine.SetParam("DiagFiles", "yes");
    engine.SetParam("DiagFilePath", dir.Path());
    engine.LoadData(data, 2, 0.5, "Hood");
    ASSERT_EQ(engine.Run(), agresult::kFinished);

    const std::string wave = ReadAll(fs::path(dir.Path()) / "WaveData.dat");
    // rfind with position 0 can match only at the very start, so this checks a prefix.
    ASSERT_EQ(wave.rfind("Panel: Hood\n\nWaveform Time Series:\n", 0), 0u);
    // A sign, five digits, a point and one decimal: 1800 would read +01800.0.
    const std::regex sampleLine(R"([+-][0-9]{5}\.[0-9]\n)");
    // "Series:" and its line end are 8 characters, so the stream starts at the first sample.
    std::istringstream lines(wave.substr(wave.find("Series:\n") + 8));
    std::string line;
    int samples = 0;
    // The blank line after the samples ends the loop, which keeps the derivative section out of
    // the count. getline drops the line end, so it is put back for the match.
    while (std::getline(lines, line) && !line.empty()) {
        EXPECT_TRUE(std::regex_match(line + "\n", sampleLine)) << line;
        ++samples;
    }
    EXPECT_EQ(samples, 400);
    EXPECT_NE(wave.find("\n2nd Derivative:\n"), std::string::npos);

    const std::string scores = ReadAll(fs::path(dir.Path()) / "scores.dat");
    const std::string header =
        "Panel: Hood, Guide Wave: 1\n"
        "                  SHAPE            ESIZE            SPACE            ZEROX            "
        "ESRAT            Caliper\n"
        "Caliper Position  Score  Weight    Score  Weight    Score  Weight    Score  Weight    "
        "Score  Weight    Score\n";
    EXPECT_EQ(scores.rfind(header, 0), 0u) << scores.substr(0, 400);
    EXPECT_NE(scores.find("Panel: Hood, Guide Wave: 2\n"), std::string::npos)
        << "the second guide's placements";
    // Caliper 01 or 02, a three-digit position, then ten numbers: a score and a weight for each of
    // the five measures in the header. The caliper's own score closes the row.
    const std::regex row(R"(0[12]      [0-9]{3}( +[0-9]+\.[0-9]{3}){10}    [0-9]\.[0-9]{3})");
    EXPECT_TRUE(std::regex_search(scores, row));
    EXPECT_NE(scores.find("\nOverall score: "), std::string::npos);
    EXPECT_NE(scores.find("\nLayer Too Thin:\n\nLayer 1: fTao="), std::string::npos);
    EXPECT_NE(scores.find("\n\nBest Placements Score:\n\nPanel: Hood, Guide Wave: 1\n"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(fs::path(dir.Path()) / "OffsetLookupTable.dat"));
    const std::string table = ReadAll(fs::path(dir.Path()) / "OffsetLookupTable.dat");
    EXPECT_EQ(table.rfind("Echo: 1, Panel: Hood\n\nFeature types: NONE = 0x0", 0), 0u);
    const std::string rank = ReadAll(fs::path(dir.Path()) / "Rank.dat");
    EXPECT_NE(
        rank.find("Feature#  Maj#    Offset     Value Rank        Area Rank   Magnitude Rank\n"),
        std::string::npos);
}

TEST(EngineDiagnostics, ThresholdAndSwitch) {
    {
        const trovtest::TempFolder dir("trov-agdiag");
        agtest::RunEngine engine;
        std::vector<double> data;
        PrepareThreeLayers(engine, &data);
        // The folder is given but not the switch, so an empty folder shows that the path alone
        // starts no output.
        engine.SetParam("DiagFilePath", dir.Path());
        engine.LoadData(data, 2);
        ASSERT_EQ(engine.Run(), agresult::kFinished);
        EXPECT_TRUE(fs::is_empty(dir.Path())) << "DiagFiles absent: no file";
    }
    {
        const trovtest::TempFolder dir("trov-agdiag");
        agtest::RunEngine engine;
        std::vector<double> data;
        PrepareThreeLayers(engine, &data);
        engine.SetParam("DiagFiles", "1");
        engine.SetParam("DiagFilePath", dir.Path());
        // With this threshold the per-guide tables that open the file in FilesOfOneRun are left
        // out, and the file begins with the layer section.
        engine.SetParam("DiagScoreBetterThan", "2");
        engine.LoadData(data, 2);
        ASSERT_EQ(engine.Run(), agresult::kFinished);
        const std::string scores = ReadAll(fs::path(dir.Path()) / "scores.dat");
        EXPECT_EQ(scores.rfind("\nLayer Too Thin:\n\n", 0), 0u) << "only the final sections";
    }
}

TEST(EngineDiagnostics, AFailedRunDoesNotStopLaterFiles) {
    const trovtest::TempFolder dir("trov-agdiag");
    agtest::RunEngine engine;
    std::vector<double> data;
    PrepareThreeLayers(engine, &data);
    engine.SetParam("DiagFiles", "1");
    engine.SetParam("DiagFilePath", dir.Path());
    // The guides are set aside and cleared so that the first run fails for want of one; putting
    // them back lets the same engine finish.
    std::vector<agtest::Guide> guides = engine.guides;
    engine.guides.clear();
    engine.LoadData(data, 2);
    ASSERT_EQ(engine.Run(), agresult::kGuideWaveNotLoaded);
    engine.guides = guides;
    engine.LoadData(data, 2);
    ASSERT_EQ(engine.Run(), agresult::kFinished);
    // Both runs share one engine and one folder, so anything the failed run left behind that
    // blocked the file would show here.
    EXPECT_NE(ReadAll(fs::path(dir.Path()) / "scores.dat").find("Best Placements Score"),
              std::string::npos);
}

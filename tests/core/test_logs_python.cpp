// An independent reader of the logs the program writes: Python's csv module, run by
// tests/core/check_logs.py, which knows the log built here and checks what it reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/VekCSVLog.h"
#include "core/VekLog.h"
#include "tests/core/LogTestRecords.h"
#include "tests/support/TempFolder.h"

namespace {

// One fixed path serves both the existence check and the command, so the interpreter looked for is
// the one that runs.
constexpr const char* kPython = "/usr/bin/python3";

// After the three texts come velocity, time, thickness and confidence. The script knows these
// values, so a change here needs the same change there.
const LogLayerSpec kLayers[] = {{"E-Coat", "EC1", "VendA", 2350, 12.5f, 25.4f, 0.9f},
                                {"Base", "B2", "VendB", 1800, 8.25f, 14.75f, 0.8f},
                                {"Substrate", "S", "V", 5900, 0, -1, 0}};

// Takes the base class so that both kinds of log are filled with the same records.
void Fill(VekLoX& log) {
    auto r = AppendLogRecord(log, {kLayers[0], kLayers[1], kLayers[2]});
    // The comma inside the text must stay within its quotes, or the comma-separated line gains a
    // field.
    r->SetPanel("Hood, left");
    if (auto vars = r->GetVarTable()) {
        vars->FindOrAdd("done")->SetInt(1);
        vars->FindOrAdd("log")->SetInt(0);
    }
    AppendLogRecord(log, {})->SetOperator("Bob");
}

TEST(LogsReadByPythonCsv, FieldCountsAndValues) {
    if (!std::filesystem::exists(kPython))
        GTEST_SKIP() << kPython << " is not installed";
    const trovtest::TempFolder temp("trov-logs");
    ASSERT_TRUE(temp.IsValid());
    const std::filesystem::path folder = temp.Path();

    for (const auto& [name, separator] : {std::pair{"comma", ','}, std::pair{"semicolon", ';'}}) {
        // These are static and outlive the pass, so each pass sets them again before it writes.
        VekLog::QuoteChar = '"';
        VekLog::Separator = separator;
        VekLog::LineEnd = '\n';
        VekLog prn;
        Fill(prn);
        std::ofstream prnFile(folder / (std::string(name) + ".prn"), std::ios::binary);
        prnFile.imbue(VekLog::NumberLocale(VekLog::DecimalPointFor(separator)));
        prn.Write(prnFile);
        ASSERT_TRUE(prnFile.good());

        VekCSVLog csv(separator);
        Fill(csv);
        std::ofstream csvFile(folder / (std::string(name) + ".csv"), std::ios::binary);
        csv.Write(csvFile);
        ASSERT_TRUE(csvFile.good());
        EXPECT_TRUE(prn.GetWriteReport().Clean());
        EXPECT_TRUE(csv.GetWriteReport().Clean());
    }

    // Each stream was closed at the end of its loop pass, so the files are complete here. Error
    // output is joined in, which puts a Python traceback into the failure message.
    const std::string command = std::string(kPython) +
                                " " TROV_SOURCE_DIR "/tests/core/check_logs.py " + folder.string() +
                                " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buf[512];
    // fread returns 0 at the end of the output. Draining the pipe before pclose keeps the script
    // from blocking on a full one.
    while (size_t n = fread(buf, 1, sizeof buf, pipe))
        output.append(buf, n);
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << output;
    // Printed text fails the test even when the exit status is 0.
    EXPECT_EQ(output, "");
}

}  // namespace

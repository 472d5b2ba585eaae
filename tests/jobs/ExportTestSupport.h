#pragma once
// Shared pieces of the measurement-data export tests: a private settings store and folder, a
// recorder of message boxes, small job records built in the test, and running the outside
// checkers (Python, xmllint).

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QSettings>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"
#include "core/VekWV3.h"
#include "jobs/CTextExport.h"
#include "tests/support/QtTempFolder.h"
#include "tests/support/SettingsStore.h"
#include "tests/support/SettingsStoreFolders.h"

namespace exporttest {

inline constexpr const char* kPython = "/usr/bin/python3";
inline constexpr const char* kXmllint = "/usr/bin/xmllint";

struct LayerSpec {
    const char* name;
    float velocity;
    float thickness;
    float confidence;
};

// A job record dated 03/04/2024 10:11:12, job "J-1", operator "Ann", gain 7, revision 3200000,
// with the layers given (code "C<n>", vendor "V").
inline RefPtr<VekWVX::Record> AppendJobRecord(VekWVX& job, std::initializer_list<LayerSpec> layers,
                                              const char* panel = "Hood") {
    const int32_t n = job.GetRecordCount();
    job.SetRecordCount(static_cast<int16_t>(n + 1));
    RefPtr<VekWVX::Record> r = job.GetRecord(n);
    r->SetDate("03/04/2024");
    r->SetTime("10:11:12");
    r->SetJob("J-1");
    r->SetOperator("Ann");
    r->SetPanel(panel);
    r->SetGain(7);
    r->SetRevision(3200000.0f);
    r->SetLayerCount(static_cast<int32_t>(layers.size()));
    int32_t i = 0;
    for (const LayerSpec& spec : layers) {
        RefPtr<VekWVX::Record::Layer> layer = r->GetLayer(i);
        layer->SetName(spec.name);
        layer->SetCode(("C" + std::to_string(i)).c_str());
        layer->SetVendor("V");
        layer->SetVelocity(spec.velocity);
        layer->SetThickness(spec.thickness);
        layer->SetConfidence(spec.confidence);
        ++i;
    }
    return r;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Runs a command; its exit status, with its output in `output`.
inline int RunCommand(const std::string& command, std::string* output = nullptr) {
    std::string text;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    const int status = pclose(pipe);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// A private folder and settings store per test, message boxes recorded, and an exporter whose
// file dialog answers with `chosen`.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(store_.isValid());
        previous_ =
            SetMessageBoxHandler([this](const std::string& text, unsigned type, const unsigned*) {
                messages_.push_back(text);
                types_.push_back(type);
                return kIdOk;
            });
    }
    void TearDown() override {
        SetMessageBoxHandler(previous_);
        trovtest::UseProgramSettingsStore();
    }

    std::filesystem::path Folder() const { return dir_.path().toStdString(); }

    // An exporter with explicit settings whose dialog chooses `chosen` (and records what it was
    // offered).
    CTextExport MakeExporter(const std::filesystem::path& chosen,
                             TextExportSettings settings = {}) {
        CTextExport exporter;
        exporter.settings = std::move(settings);
        exporter.chooseFile = [this, chosen](const std::string& folder, const std::string& name,
                                             const char* defaultExtension, const char* filter) {
            offeredFolder_ = folder;
            offeredName_ = name;
            offeredExtension_ = defaultExtension;
            offeredFilter_ = filter;
            return chosen.string();
        };
        return exporter;
    }

    std::vector<std::string> Messages() const { return messages_; }
    static std::string Text(uint32_t id) { return VekLoadString(id); }

    trovtest::QtTempFolder dir_;
    trovtest::QtTempFolder store_;
    trovtest::SettingsStoreFolders storeFolders_{store_.path(), store_.path() + "/machine"};
    MessageBoxHandler previous_;
    std::vector<std::string> messages_;
    std::vector<unsigned> types_;
    std::string offeredFolder_, offeredName_, offeredExtension_, offeredFilter_;
};

}  // namespace exporttest

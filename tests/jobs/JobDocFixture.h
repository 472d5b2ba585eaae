#pragma once
// Shared by the job document tests: job files written by the core into a temporary folder, a
// document manager with the two job families, and message boxes that are recorded and answered.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <deque>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "core/CIniFile.h"
#include "core/ShowMessageBox.h"
#include "core/VekWV2.h"
#include "core/VekWV3.h"
#include "jobs/CWVXDoc.h"
#include "jobs/JobWaveFilter.h"
#include "platform/docview/CDocManager.h"
#include "settings/COptions.h"
#include "settings/CWaveCtrlOptions.h"
#include "tests/support/QtTempFolder.h"

struct RecordedBox {
    std::string text;
    unsigned type = 0;
};

// A record's layers: velocity, stored thickness and confidence of each, and the caliper of each
// boundary (one fewer than the layers; the last layer's caliper is left as the core made it).
struct LayerSpec {
    float velocity = 0.0f;
    float thickness = -1.0f;
    float confidence = 0.0f;
    int16_t caliper = 0;
};

inline std::string BytesOf(VekObj& object) {
    std::ostringstream out;
    object.Write(out);
    return std::move(out).str();
}

inline std::string FileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// Fills a record: the given revision and LPF, a wave of `samples` zero samples at 0.5 ns (or the
// given samples), and the layers.
inline void FillRecord(VekWVX::Record& record, float revision, const std::vector<LayerSpec>& layers,
                       const std::vector<short>& wave = std::vector<short>(500, 0),
                       float lpf = 175.0f) {
    record.SetRevision(revision);
    record.SetLPF(lpf);
    record.SetPanel("Hood");
    record.SetDate("03/14/2026");
    record.SetTime("10:15:30");
    RefPtr<Data<short>> data(new Data<short>(static_cast<int32_t>(wave.size())));
    data->interval = 0.5e-9;
    for (size_t i = 0; i < wave.size(); ++i)
        data->samples[i] = wave[i];
    record.SetWave(data);
    record.SetLayerCount(static_cast<int32_t>(layers.size()));
    for (size_t i = 0; i < layers.size(); ++i) {
        auto layer = record.GetLayer(static_cast<int32_t>(i));
        layer->SetVelocity(layers[i].velocity);
        layer->SetThickness(layers[i].thickness);
        layer->SetConfidence(layers[i].confidence);
        if (i + 1 < layers.size())
            layer->SetPeakIndex(layers[i].caliper);
    }
}

class JobDocTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_previousBox =
            SetMessageBoxHandler([this](const std::string& text, unsigned type, const unsigned*) {
                m_boxes.push_back({text, type});
                if (!m_answers.empty()) {
                    const int answer = m_answers.front();
                    m_answers.pop_front();
                    return answer;
                }
                return MessageBoxDefaultButton(type);
            });
        m_ini.SetPath("");
        COptions::GetInstance()->IniFile = &m_ini;
        // No custom cut-off unless a test sets one.
        m_lpfSetting = jobwave::kNoCustomLpf;
        CWaveCtrlOptions::GetInstance()->m_pLpfCutoff = &m_lpfSetting;
        for (int id : {CWVXDoc::kTemplateWv2, CWVXDoc::kTemplateWv3})
            AddTemplate(id);
    }

    void TearDown() override {
        SetMessageBoxHandler(m_previousBox);
        COptions::GetInstance()->IniFile = nullptr;
        CWaveCtrlOptions::GetInstance()->m_pLpfCutoff = nullptr;
        CWVXDoc::SetEngineFactory({});
        CWVXDoc::SetDialogFactory({});
    }

    void AddTemplate(int id) {
        CDocTemplate::Strings strings;
        strings.extension = id == CWVXDoc::kTemplateWv2 ? ".wv2" : ".wv3";
        strings.newFileName = id == CWVXDoc::kTemplateWv3 ? "Wave File [.wv3]" : "";
        m_manager.AddDocTemplate(std::make_unique<CDocTemplate>(
            id, strings, [] { return std::unique_ptr<CDocument>(std::make_unique<CWVXDoc>()); }));
    }

    QString PathOf(const QString& name) const { return m_dir.filePath(name); }

    QString WriteJob(VekObj& job, const QString& name) {
        const QString path = PathOf(name);
        const std::string bytes = BytesOf(job);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }

    CWVXDoc* Open(const QString& path) {
        return dynamic_cast<CWVXDoc*>(m_manager.OpenDocumentFile(path));
    }

    // A ".wv3" job of `count` records of three layers each, calipers placed.
    QString WriteSimpleJob(const QString& name, int count = 3, float revision = 100000.0f) {
        VekWV3 job;
        job.SetRecordCount(static_cast<int16_t>(count));
        for (int r = 0; r < count; ++r)
            FillRecord(*job.GetRecord(r), revision,
                       {{2000.0f, -1.0f, 0.0f, static_cast<int16_t>(100 + r)},
                        {2500.0f, 1.5f, 0.9f, static_cast<int16_t>(160 + r)},
                        {5000.0f, -1.0f, 0.0f, 0}});
        return WriteJob(job, name);
    }

    void Answer(std::initializer_list<int> answers) { m_answers.insert(m_answers.end(), answers); }

    // Reachable by the unprivileged user, for the saves that run as that user.
    trovtest::QtTempFolder m_dir{"trov-jobdoc", trovtest::TempFolder::Reach::kUnprivileged};
    CDocManager m_manager;
    CIniFile m_ini;
    int32_t m_lpfSetting = jobwave::kNoCustomLpf;
    std::vector<RecordedBox> m_boxes;
    std::deque<int> m_answers;
    MessageBoxHandler m_previousBox;
};

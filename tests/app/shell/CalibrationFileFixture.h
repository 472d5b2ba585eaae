#pragma once
// Calibration files for the shell tests that open a ".ca2", and message boxes answered Yes.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <sstream>
#include <string>
#include <vector>

#include "core/ShowMessageBox.h"
#include "core/VekCa2.h"
#include "core/VekStream.h"
#include "tests/support/QtTempFolder.h"

inline QByteArray CalibrationFileBytes(VekCa2& file) {
    std::ostringstream out;
    VekCOStream stream(out);
    file.Write(stream);
    const std::string bytes = out.str();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A new calibration file: one empty record.
inline QByteArray NewCalibrationFileBytes() {
    VekCa2 file;
    file.InsertRecord(0);
    return CalibrationFileBytes(file);
}

// Writes records A, B and C to `name` in the folder; with guide waves B holds two, the second at
// 77 ns a division.
inline QString WriteCalibration(const trovtest::QtTempFolder& dir, const QString& name,
                                bool guideWaves) {
    VekCa2 file;
    const char* ids[] = {"A", "B", "C"};
    for (int r = 0; r < 3; ++r) {
        file.InsertRecord(static_cast<int16_t>(r));
        file.GetCa2Record(r)->SetRecordId(ids[r]);
    }
    if (guideWaves) {
        file.GetCa2Record(1)->SetGuideWaveCount(2);
        file.GetCa2Record(1)->GetGuideWave(1)->SetNsPerDivision(77);
    }
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(CalibrationFileBytes(file));
    return path;
}

// Answers every question with Yes and keeps the texts asked.
struct YesToEverything {
    YesToEverything() {
        m_old = SetMessageBoxHandler([this](const std::string& text, unsigned, const unsigned*) {
            texts.push_back(text);
            return kIdYes;
        });
    }
    ~YesToEverything() { SetMessageBoxHandler(m_old); }
    YesToEverything(const YesToEverything&) = delete;
    YesToEverything& operator=(const YesToEverything&) = delete;
    std::vector<std::string> texts;

private:
    MessageBoxHandler m_old;
};

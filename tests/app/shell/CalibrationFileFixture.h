#pragma once
// The bytes of a new calibration file (one empty record), for tests that open a ".ca2".
#include <QByteArray>
#include <sstream>

#include "core/VekCa2.h"
#include "core/VekStream.h"

inline QByteArray NewCalibrationFileBytes() {
    VekCa2 file;
    file.InsertRecord(0);
    std::ostringstream out;
    VekCOStream stream(out);
    file.Write(stream);
    const std::string bytes = out.str();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

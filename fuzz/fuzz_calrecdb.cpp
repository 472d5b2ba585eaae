// Reads a gauge's calibration-record database from arbitrary bytes as the transfer does before
// the manager opens, then runs the manager's rules over what was read and writes it back: what
// was read must write a database that reads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gauge/CalMgrModel.h"
#include "gauge/CalRecDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CalRecList gauge;
    std::string error;
    if (!calrecdb::ParseDatabase(data, size, gauge, error))
        return 0;
    CalRecList computer;
    calmgr::CalMgrModel model(computer, gauge, static_cast<int32_t>(size % 12) - 1);
    model.MarkEntries();
    model.ComputePairs();
    for (int32_t i = 0; i < gauge.GetCount(); ++i) {
        (void)model.RecordRow(calmgr::kGauge, i);
        (void)model.LayerRows(calmgr::kGauge, i);
        (void)model.Image(calmgr::kGauge, i);
    }
    std::vector<uint8_t> bytes;
    if (!calrecdb::WriteDatabase(gauge, bytes, error))
        return 0;
    CalRecList again;
    if (!calrecdb::ParseDatabase(bytes.data(), bytes.size(), again, error) ||
        again.GetCount() != gauge.GetCount())
        std::abort();
    return 0;
}

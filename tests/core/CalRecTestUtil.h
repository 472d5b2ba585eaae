#pragma once
// Calibration records for the record-list, transfer and manager tests.

#include <fstream>
#include <string>

#include "core/CalRecList.h"
#include "core/VekCa2.h"

namespace trovtest {

// A record with its identity and `layers` layers named after their index; `tag` changes the
// last layer's velocity only, so records that differ by it are alike but not the same.
inline RefPtr<VekCa2Record> CalRecord(const char* id, const char* group, int layers,
                                      float velocityShift = 0.0f) {
    RefPtr<VekCa2Record> rec(new VekCa2Record());
    rec->SetRecordId(id);
    rec->SetGroup(group);
    rec->SetSerialNumber("SN1");
    rec->SetExpirationDate("01/31/2028");
    rec->SetLayerCount(static_cast<int16_t>(layers));
    for (int16_t i = 0; i < layers; ++i) {
        auto l = rec->GetLayer(i);
        l->SetName(("Layer" + std::to_string(i)).c_str());
        l->SetCode(("K" + std::to_string(i)).c_str());
        l->SetVendor("Acme");
        l->SetVelocity(2000.0f + 100.0f * i + (i == layers - 1 ? velocityShift : 0.0f));
    }
    return rec;
}

// Writes a ".ca2" file holding copies of the records.
inline void WriteCa2(const std::string& path, std::initializer_list<RefPtr<VekCa2Record>> recs) {
    VekCa2 file;
    file.SetRecordCount(static_cast<int16_t>(recs.size()));
    int16_t i = 0;
    for (const auto& r : recs) {
        VekOMemStream os;
        r->Write(os);
        VekIMemStream is(os.GetData(), os.GetLength());
        file.GetCa2Record(i++)->Read(is);
    }
    std::ofstream out(path, std::ios::binary);
    file.Write(out);
}

}  // namespace trovtest

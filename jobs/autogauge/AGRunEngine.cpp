/*
 * Adapts a VekAG driver to the AGRunEngine interface, so that a run can work with any engine a
 * factory of the same form makes. Each engine owns one driver, built over the calibration record
 * and parameter table given to MakeVekAGRunEngine. Calls are passed on to it, and the results are
 * to be read once Step has returned 0.
 */
#include "jobs/autogauge/AGRunEngine.h"

#include "autogauge/driver/VekAG.h"
#include "settings/COptions.h"

namespace {

class VekAGRunEngine : public AGRunEngine {
public:
    VekAGRunEngine(const RefPtr<VekCaX::Record>& calRecord, const RefPtr<AsciiVar1Table>& params)
        : m_driver(calRecord, params) {}

    bool LoadParameters(CIniFile& ini) override { return m_driver.LoadParameters(ini); }
    bool LookupParameter(const char* name, std::string& value) const override {
        // The driver writes into a fixed buffer, cleared beforehand. value is assigned only when
        // the parameter is found, so it keeps its old text on false.
        char buffer[VekAGX::kParamBufferSize] = {};
        if (!m_driver.LookupParameter(name, buffer))
            return false;
        value = buffer;
        return true;
    }
    void LoadRecord(int32_t lpfOverride, const RefPtr<VekWVX::Record>& record) override {
        // The cutoff is read from COptions at each load, before the driver gets the record.
        m_driver.SetLpfCutoffSetting(COptions::LpfCutoff);
        m_driver.LoadRecord(lpfOverride, record, 0, 0);
    }
    int32_t Step() override { return m_driver.Step(nullptr, nullptr); }
    int32_t GetMarkerCount() const override { return m_driver.GetMarkers(); }
    int32_t GetCaliper(int32_t boundary) const override { return m_driver.GetCaliper(boundary); }
    double GetBoundaryConfidence(int32_t boundary) const override {
        return m_driver.GetBoundaryConfidence(boundary);
    }
    bool IsLayerTooThin(int32_t layer) const override { return m_driver.IsLayerTooThin(layer); }
    bool GetLayerTooThinParam() const override { return m_driver.GetLayerTooThinParam(); }
    double GetLayerTooThinConfidence() const override {
        return m_driver.GetLayerTooThinConfidence();
    }

private:
    VekAG m_driver;
};

}  // namespace

std::unique_ptr<AGRunEngine> MakeVekAGRunEngine(const RefPtr<VekCaX::Record>& calRecord,
                                                const RefPtr<AsciiVar1Table>& params) {
    return std::make_unique<VekAGRunEngine>(calRecord, params);
}

#pragma once
// A job file's records as the exporters read them: the job document hands its VekWVX over
// through this view.

#include "core/VekWVX.h"
#include "jobs/IPQCPlan.h"

class VekWVXJobSource : public IPQCJobSource {
public:
    explicit VekWVXJobSource(RefPtr<VekWVX> job) : m_job(std::move(job)) {}

    int GetRecordCount() const override;
    int GetLayerCount(int record) const override;
    std::string GetJobNumber(int record) const override;
    std::string GetDate(int record) const override;
    std::string GetTime(int record) const override;
    float GetLayerThickness(int record, int layer) const override;
    std::string GetLayerName(int record, int layer) const override;
    std::string GetLayerCode(int record, int layer) const override;

private:
    RefPtr<VekWVX::Record> Record(int record) const;
    RefPtr<VekWVX::Record::Layer> Layer(int record, int layer) const;

    RefPtr<VekWVX> m_job;
};

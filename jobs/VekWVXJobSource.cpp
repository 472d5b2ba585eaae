/*
 * Answers the exporters' queries from the VekWVX it holds, looking the record or layer up again on
 * each call and caching nothing. Two private helpers pass a null job or record on as a null
 * reference, which the getters turn into neutral values.
 */
#include "jobs/VekWVXJobSource.h"

RefPtr<VekWVX::Record> VekWVXJobSource::Record(int record) const {
    return m_job ? m_job->GetRecord(record) : RefPtr<VekWVX::Record>();
}

RefPtr<VekWVX::Record::Layer> VekWVXJobSource::Layer(int record, int layer) const {
    // Checked before use, so a missing record also counts as a missing layer.
    auto r = Record(record);
    return r ? r->GetLayer(layer) : RefPtr<VekWVX::Record::Layer>();
}

int VekWVXJobSource::GetRecordCount() const {
    return m_job ? m_job->GetRecordCount() : 0;
}

int VekWVXJobSource::GetLayerCount(int record) const {
    auto r = Record(record);
    return r ? r->GetLayerCount() : 0;
}

std::string VekWVXJobSource::GetJobNumber(int record) const {
    auto r = Record(record);
    return r ? r->GetJob() : "";
}

std::string VekWVXJobSource::GetDate(int record) const {
    auto r = Record(record);
    return r ? r->GetDate() : "";
}

std::string VekWVXJobSource::GetTime(int record) const {
    auto r = Record(record);
    return r ? r->GetTime() : "";
}

float VekWVXJobSource::GetLayerThickness(int record, int layer) const {
    auto l = Layer(record, layer);
    // -1 rather than 0 keeps a missing layer apart from one of zero thickness.
    return l ? l->GetThickness() : -1.0f;
}

std::string VekWVXJobSource::GetLayerName(int record, int layer) const {
    auto l = Layer(record, layer);
    return l ? l->GetName() : "";
}

std::string VekWVXJobSource::GetLayerCode(int record, int layer) const {
    auto l = Layer(record, layer);
    return l ? l->GetCode() : "";
}

#include "core/VekWV3.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <istream>
#include <string>

#include "core/VekCa2.h"
#include "core/VekStream.h"
#include "core/VekStreamAdapters.h"

namespace {

// The "C" locale's classes, whatever the process locale.
bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads up to three integers separated by `sep`, as sscanf's "%d<sep>%d<sep>%d" does; returns
// how many were read. Values too large for any clock or calendar are held at 10^15.
int ScanThree(const char* p, char sep, int64_t out[3]) {
    int n = 0;
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            if (*p != sep)
                break;
            ++p;
        }
        while (IsSpace(*p))
            ++p;
        bool negative = false;
        if (*p == '+' || *p == '-')
            negative = *p++ == '-';
        if (!IsDigit(*p))
            break;
        int64_t v = 0;
        for (; IsDigit(*p); ++p)
            if (v < 1000000000000000)
                v = v * 10 + (*p - '0');
        out[k] = negative ? -v : v;
        ++n;
    }
    return n;
}

// ScanThree's result for the usual shape: three numbers of A, B and C digits joined by `sep`
// and followed by no further digit. False (nothing written) for any other text.
template <int A, int B, int C>
bool ScanUsualShape(const char* p, char sep, int64_t out[3]) {
    constexpr int kDigits[3] = {A, B, C};
    constexpr int kEnd = A + B + C + 2;
    for (int i = 0, k = 0, d = 0; i < kEnd; ++i) {
        if (d == kDigits[k]) {
            if (p[i] != sep)
                return false;
            ++k;
            d = 0;
        } else {
            if (!IsDigit(p[i]))
                return false;
            ++d;
        }
    }
    if (IsDigit(p[kEnd]))
        return false;
    auto number = [p](int from, int digits) {
        int64_t n = 0;
        for (int i = 0; i < digits; ++i)
            n = n * 10 + (p[from + i] - '0');
        return n;
    };
    out[0] = number(0, A);
    out[1] = number(A + 1, B);
    out[2] = number(A + B + 2, C);
    return true;
}

// A read problem's sentence, made in one step.
template <class... Args>
std::string Sentence(const char* format, Args... args) {
    char text[160];
    const int n = std::snprintf(text, sizeof text, format, args...);
    return std::string(text, static_cast<size_t>(std::clamp(n, 0, int(sizeof text) - 1)));
}

int32_t NextSecond(int32_t second) {
    return second + 1 >= VekWV3TimeTable::kDay ? 1 : second + 1;
}

template <class T>
int32_t ReadField(VekIStream& is, T& value) {
    return vekio::ReadLE(is, value);
}

template <size_t N>
int32_t ReadField(VekIStream& is, VekTextField<N>& field) {
    return field.Read(is);
}

template <size_t N>
int32_t ReadField(VekIStream& is, std::array<uint8_t, N>& block) {
    return vekio::ReadFull(is, block.data(), static_cast<int32_t>(N));
}

template <size_t N>
void WriteField(VekOStream& os, const VekTextField<N>& field) {
    field.Write(os);
}

template <size_t N>
void WriteField(VekOStream& os, const std::array<uint8_t, N>& block) {
    os.Write(block.data(), static_cast<int32_t>(N));
}

template <class T>
void WriteField(VekOStream& os, const T& value) {
    vekio::WriteLE(os, value);
}

// Takes fields from bytes already read, in order; every field must be there in full.
class FieldCursor {
public:
    explicit FieldCursor(const uint8_t* bytes) : m_p(bytes) {}
    template <class T>
    void Take(T& value) {
        std::memcpy(&value, m_p, sizeof(T));
        m_p += sizeof(T);
    }
    template <size_t N>
    void Take(std::array<uint8_t, N>& block) {
        std::memcpy(block.data(), m_p, N);
        m_p += N;
    }
    template <size_t N>
    void Take(VekTextField<N>& field) {
        field.Assign(m_p);
        m_p += N;
    }

private:
    const uint8_t* m_p;
};

// A field at its place in bytes already read, for the constructors that take a stored object.
template <class T>
T ValueAt(const uint8_t* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

template <size_t N>
std::array<uint8_t, N> BlockAt(const uint8_t* bytes) {
    std::array<uint8_t, N> block;
    std::memcpy(block.data(), bytes, N);
    return block;
}

template <class... Fields>
void TakeFields(const uint8_t* bytes, Fields&... fields) {
    FieldCursor cursor(bytes);
    (cursor.Take(fields), ...);
}

template <class... Fields>
void WriteFields(VekOStream& os, const Fields&... fields) {
    (WriteField(os, fields), ...);
}

// Reads the fields in order; false as soon as one gets no byte (a field that arrives in part
// counts as read).
template <class... Fields>
bool ReadFields(VekIStream& is, Fields&... fields) {
    return ((ReadField(is, fields) > 0) && ...);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Time table

VekWV3TimeTable::~VekWV3TimeTable() {
    for (int32_t i = 0; i < m_madeCount; ++i)
        vekpool::Free(m_pieces[m_made[static_cast<size_t>(i)]]);
}

void VekWV3TimeTable::Reserve(int32_t records) {
    if (records > 0)
        m_times.reserve(static_cast<size_t>(records));
}

int32_t VekWV3TimeTable::TimeOf(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(m_times.size()))
        return -1;
    return m_times[static_cast<size_t>(index)];
}

int32_t& VekWV3TimeTable::Link(int32_t second) {
    const auto index = static_cast<size_t>(second / kPiece);
    int32_t*& piece = m_pieces[index];
    if (!piece) {
        piece = static_cast<int32_t*>(vekpool::Allocate(sizeof(int32_t) * kPiece));
        std::memset(piece, 0, sizeof(int32_t) * kPiece);
        m_made[static_cast<size_t>(m_madeCount++)] = static_cast<uint16_t>(index);
    }
    return piece[static_cast<size_t>(second % kPiece)];
}

int32_t VekWV3TimeTable::LinkOf(int32_t second) const {
    const int32_t* piece = m_pieces[static_cast<size_t>(second / kPiece)];
    return piece ? piece[static_cast<size_t>(second % kPiece)] : 0;
}

int32_t VekWV3TimeTable::NextFree(int32_t second) {
    if (second <= 0 || second >= kDay)
        return second;
    if (m_used >= kDay - 1)
        return -1;
    int32_t root = second;
    while (LinkOf(root) != 0)
        root = LinkOf(root);
    while (second != root) {  // path compression
        int32_t& link = Link(second);
        second = link;
        link = root;
    }
    return root;
}

void VekWV3TimeTable::Take(int32_t index, int32_t second) {
    if (index < 0)
        return;
    if (m_times.size() == static_cast<size_t>(index))
        m_times.push_back(-1);  // records are read in order
    else if (m_times.size() < static_cast<size_t>(index))
        m_times.resize(static_cast<size_t>(index) + 1, -1);
    m_times[static_cast<size_t>(index)] = second;
    if (second <= 0 || second >= kDay)
        return;
    int32_t& link = Link(second);
    if (link == 0) {
        link = second == kDay - 1 ? 1 : second + 1;
        ++m_used;
    }
}

// ---------------------------------------------------------------------------------------------
// Layer

int VekWV3Layer::Write(VekOStream& os) {
    WriteFields(os, m_name, m_code, m_vendor, m_shortText, m_velocity, m_peakIndex, m_thickness,
                m_confidence, m_carriedWords, m_carriedBlocks);
    return 1;
}

int VekWV3Layer::Read(VekIStream& is) {
    // One read of the whole layer; parsed from memory with the outcome of field-by-field reads.
    uint8_t bytes[kFileSize] = {};
    const int32_t got = vekio::ReadFull(is, bytes, kFileSize);
    if (got <= kFileSize - 16)
        return 0;  // some field got no byte
    // The last block may have arrived in part: the bytes that did not keep their old value.
    std::memcpy(bytes + got, m_carriedBlocks.data() + (got - (kFileSize - 32)),
                size_t(kFileSize - got));
    Parse(bytes);
    return 1;
}

VekWV3Layer::VekWV3Layer(const uint8_t* bytes)
    : m_name(bytes),
      m_code(bytes + 16),
      m_vendor(bytes + 32),
      m_shortText(bytes + 41),
      m_velocity(ValueAt<float>(bytes + 46)),
      m_peakIndex(ValueAt<int16_t>(bytes + 50)),
      m_thickness(ValueAt<float>(bytes + 52)),
      m_confidence(ValueAt<float>(bytes + 56)),
      m_carriedWords(BlockAt<12>(bytes + 60)),
      m_carriedBlocks(BlockAt<32>(bytes + 72)) {
    static_assert(72 + 32 == kFileSize);
}

// ---------------------------------------------------------------------------------------------
// Record

VekWV3Record::VekWV3Record() : m_wave(new Data<short>) {}

VekWV3Record::VekWV3Record(const uint8_t* head)
    : m_carried0(BlockAt<16>(head)),
      m_revision(ValueAt<float>(head + 16)),
      m_job(head + 20),
      m_panel(head + 84),
      m_operator(head + 148),
      m_carriedByte1(head[212]),
      m_carriedByte2(head[213]),
      m_date(head + 214),
      m_time(head + 246),
      m_carriedWord1(ValueAt<uint16_t>(head + 278)),
      m_startTime(ValueAt<int32_t>(head + 280)),
      m_timeSpan(ValueAt<int32_t>(head + 284)),
      m_nsPerDivision(ValueAt<uint16_t>(head + 288)),
      m_gain(ValueAt<int16_t>(head + 290)),
      m_carriedWord2(ValueAt<uint16_t>(head + 292)),
      m_lpf(ValueAt<float>(head + 294)),
      m_carriedWord3(ValueAt<uint16_t>(head + 298)),
      m_carried1(BlockAt<16>(head + 300)),
      m_wave(new Data<short>) {
    static_assert(300 + 16 + 2 == kHeadSize);  // the layer count closes the head
}

AsciiVar1Table& VekWV3Record::Vars() {
    if (!m_vars)
        m_vars = new AsciiVar1Table(kVarSlots, kVarBudget);
    return *m_vars;
}

VekWV3Record::~VekWV3Record() {
    LetGoOfWave();
}

void VekWV3Record::LetGoOfWave() {
    if (m_wave && m_wave->IsBorrowed() && m_wave->GetRefCount() > 1)
        m_wave->Own();
    m_wave = nullptr;
}

void VekWV3Record::SetWave(RefPtr<Data<short>> wave) {
    if (wave == m_wave)
        return;
    LetGoOfWave();
    m_wave = std::move(wave);
}

void VekWV3Record::OwnSamples() {
    if (m_wave)
        m_wave->Own();
}

void VekWV3Record::WriteHead(VekOStream& os) const {
    const uint16_t layerCount = static_cast<uint16_t>(m_layers.size());
    WriteFields(os, m_carried0, m_revision, m_job, m_panel, m_operator, m_carriedByte1,
                m_carriedByte2, m_date, m_time, m_carriedWord1, m_startTime, m_timeSpan,
                m_nsPerDivision, m_gain, m_carriedWord2, m_lpf, m_carriedWord3, m_carried1,
                layerCount);
}

void VekWV3Record::ParseHead(const uint8_t* head) {
    TakeFields(head, m_carried0, m_revision, m_job, m_panel, m_operator, m_carriedByte1,
               m_carriedByte2, m_date, m_time, m_carriedWord1, m_startTime, m_timeSpan,
               m_nsPerDivision, m_gain, m_carriedWord2, m_lpf, m_carriedWord3, m_carried1);
}

int VekWV3Record::Write(VekOStream& os) {
    WriteHead(os);
    int varsWritten = kVarBlockSize;
    if (m_vars) {
        varsWritten = m_vars->Write(os);
    } else {
        // The block of an empty table: a count of 0 and zero bytes.
        const uint8_t empty[kVarBlockSize] = {};
        os.Write(empty, kVarBlockSize);
    }
    for (const auto& layer : m_layers)
        layer->Write(os);
    if (m_wave)
        m_wave->Write(os);
    return varsWritten > 0 ? 1 : 0;
}

int VekWV3Record::Read(VekIStream& is) {
    m_bWaveWhole = false;
    // The head in one read. Every field up to the layer count must get a byte; a head that comes
    // short leaves the stream at its end, so the record could not be completed anyway.
    uint8_t head[kHeadSize];
    if (vekio::ReadFull(is, head, kHeadSize) < kHeadSize)
        return 0;
    ParseHead(head);
    uint16_t layerCount = 0;
    std::memcpy(&layerCount, head + kHeadSize - 2, 2);

    CheckDate();
    CheckTime();

    // The variable block, the layers and the waveform's head in one read; what follows reads
    // them from memory exactly as it would from the stream.
    const int32_t want = kVarBlockSize + VekWV3Layer::kFileSize * layerCount + 12;
    uint8_t small[2048];
    std::unique_ptr<uint8_t[]> large;
    uint8_t* block = small;
    int32_t size = std::min(want, static_cast<int32_t>(sizeof small));
    int32_t got = vekio::ReadFull(is, block, size);
    // The layer count comes from the file: past the first block the buffer grows with the bytes
    // that arrive, so a damaged count costs no more than the input really holds.
    while (got == size && size < want) {
        size = size > want / 2 ? want : size * 2;
        std::unique_ptr<uint8_t[]> bigger(new uint8_t[static_cast<size_t>(size)]);
        std::memcpy(bigger.get(), block, static_cast<size_t>(got));
        large = std::move(bigger);
        block = large.get();
        got += vekio::ReadFull(is, block + got, size - got);
    }
    VekPrefixedIStream rest(block, got, is);

    // The variable block; its own result does not decide the record's. A block that holds no
    // variable (the usual case) changes nothing in the table, so it is only stepped over.
    int32_t varCount = 0;
    if (got >= kVarBlockSize)
        std::memcpy(&varCount, block, sizeof varCount);
    if (varCount > 0 || !rest.TakeInPlace(kVarBlockSize))
        Vars().Read(rest);

    m_layers.clear();
    m_layers.reserve(std::min<uint32_t>(layerCount, 16));
    for (uint32_t i = 0; i < layerCount; ++i) {
        RefPtr<VekWV3Layer> layer(new VekWV3Layer);
        if (const uint8_t* bytes = rest.TakeInPlace(VekWV3Layer::kFileSize)) {
            layer->Parse(bytes);
            m_layers.push_back(std::move(layer));
        } else if (layer->Read(rest) > 0)
            m_layers.push_back(std::move(layer));
        else if (rest.AtEnd())
            break;  // every further layer would get no byte and be dropped as well
    }

    if (!m_wave)
        m_wave = new Data<short>;
    VekCountingIStream counted(rest);
    const int result = m_wave->Read(counted);
    m_bWaveWhole = result > 0 && counted.Taken() == 12 + 2 * int64_t(m_wave->count);
    return result;
}

RefPtr<VekWV3Record> VekWV3Record::ReadInPlace(VekWV3FileBytes& file, VekWV3TimeTable& times,
                                               int32_t index) {
    // How long the record is, from its layer count and sample count; all of it must be there.
    const uint8_t* head = file.Peek(kHeadSize);
    if (!head)
        return nullptr;
    uint16_t layerCount = 0;
    std::memcpy(&layerCount, head + kHeadSize - 2, 2);
    constexpr size_t kWaveHead = 12;
    const size_t fixed =
        kHeadSize + kVarBlockSize + size_t(VekWV3Layer::kFileSize) * layerCount + kWaveHead;
    const uint8_t* bytes = file.Peek(fixed);
    if (!bytes)
        return nullptr;
    const auto interval = ValueAt<double>(bytes + fixed - kWaveHead);
    const auto count = ValueAt<int32_t>(bytes + fixed - sizeof(int32_t));
    if (count < 0 || count > Data<short>::kMaxCount)
        return nullptr;
    const size_t size = fixed + sizeof(short) * size_t(count);
    bytes = file.Peek(size);
    if (!bytes)
        return nullptr;
    // Variables are read as Read reads them, into a table of their own first: the layers
    // follow the block only when the variables keep within it.
    RefPtr<AsciiVar1Table> vars;
    if (ValueAt<int32_t>(bytes + kHeadSize) > 0) {
        vars = new AsciiVar1Table(kVarSlots, kVarBudget);
        VekIMemStream in(bytes + kHeadSize, static_cast<int32_t>(size - kHeadSize));
        vars->Read(in);
        if (in.Remaining() != static_cast<int32_t>(size - kHeadSize - kVarBlockSize))
            return nullptr;
    }

    RefPtr<VekWV3Record> record(new VekWV3Record(bytes));
    record->SetTimeTable(&times, index);
    record->CheckDate();
    record->CheckTime();
    record->SetTimeTable(nullptr, 0);
    record->m_vars = std::move(vars);
    record->m_layers.reserve(layerCount);
    const uint8_t* layer = bytes + kHeadSize + kVarBlockSize;
    for (uint32_t i = 0; i < layerCount; ++i, layer += VekWV3Layer::kFileSize)
        record->m_layers.emplace_back(new VekWV3Layer(layer));
    const size_t sampleBytes = sizeof(short) * size_t(count);
    uint8_t* samples = file.Keep(bytes + fixed, sampleBytes);
    record->m_wave->Borrow(reinterpret_cast<short*>(samples), count, interval);
    record->m_bWaveWhole = true;
    file.Skip(size);
    return record;
}

void VekWV3Record::CheckDate() {
    static constexpr int kDaysInMonth[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int64_t v[3] = {0, 0, 0};
    const int n =
        ScanUsualShape<2, 2, 4>(m_date.Get(), '/', v) ? 3 : ScanThree(m_date.Get(), '/', v);
    const int64_t month = v[0];
    const int64_t day = v[1];
    const int64_t year = v[2];
    // The gauge's clock gives years from 1999; any year of this century is taken as it stands.
    const bool valid = n == 3 && month >= 1 && month <= 12 && year >= 1999 && year <= 2099 &&
                       day >= 1 && day <= kDaysInMonth[month - 1];
    if (!valid)
        m_date.Set("01/01/2001");
}

void VekWV3Record::SetTimeTable(VekWV3TimeTable* table, int32_t index) {
    m_timeTable = table;
    m_timeIndex = index;
}

void VekWV3Record::CheckTime() {
    int32_t fallback = 0;  // the previous record's time plus one second
    if (m_timeTable) {
        const int32_t previous = m_timeTable->TimeOf(m_timeIndex - 1);
        if (previous >= 0)
            fallback = NextSecond(previous);
    }

    int64_t v[3] = {0, 0, 0};
    const int n =
        ScanUsualShape<2, 2, 2>(m_time.Get(), ':', v) ? 3 : ScanThree(m_time.Get(), ':', v);
    const int64_t h = v[0];
    const int64_t m = v[1];
    const int64_t s = v[2];
    bool changed = n < 3;
    int64_t hours = h;
    int64_t minutes = m;
    int64_t seconds = s;
    if (h < 0 || h >= 24) {
        hours = fallback / 3600;
        minutes = fallback / 60 % 60;
        seconds = fallback % 60;
        changed = true;
    } else if (m < 0 || m >= 60) {
        minutes = fallback / 60 % 60;
        seconds = fallback % 60;
        changed = true;
    } else if (s < 0 || s >= 60) {
        seconds = fallback % 60;
        changed = true;
    }

    int32_t t = static_cast<int32_t>(hours * 3600 + minutes * 60 + seconds);
    if (t == 0) {
        t = 1;
        changed = true;
    }
    if (m_timeTable) {
        // When every second of the day is taken, the time stays a duplicate.
        const int32_t free = m_timeTable->NextFree(t);
        if (free > 0 && free != t) {
            t = free;
            changed = true;
        }
        m_timeTable->Take(m_timeIndex, t);
    }
    if (changed) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
        m_time.Set(text);
    }
}

int16_t VekWV3Record::GetLogFlag() const {
    int32_t value = 1;
    if (m_vars)
        m_vars->GetInt("log", &value);
    return static_cast<int16_t>(value);
}

bool VekWV3Record::SetLogFlag(int16_t value) {
    RefPtr<AsciiVarX> existing = m_vars ? m_vars->Find("log") : nullptr;
    if (value == 1 && !existing)
        return true;  // an absent flag reads as 1
    AsciiVar1Table& vars = Vars();
    const bool fitted = vars.AllFit();
    std::string oldValue;
    if (existing)
        oldValue = static_cast<AsciiVar1*>(existing.Get())->Value();
    RefPtr<AsciiVarX> var = existing ? existing : vars.FindOrAdd("log");
    if (!var)
        return false;
    var->SetInt(value);
    if (fitted && !vars.AllFit()) {
        // The record's variable block is full: keep what was there.
        if (existing)
            var->SetString(oldValue.c_str());
        else
            vars.Remove("log");
        return false;
    }
    return true;
}

bool VekWV3Record::IsGauged() const {
    if (m_layers.size() < 2)
        return false;
    for (size_t i = 0; i + 1 < m_layers.size(); ++i)
        if (VekIsPeakPlaced(m_layers[i]->GetPeakIndex()))
            return true;
    return false;
}

bool VekWV3Record::IsDone() const {
    if (!m_vars || !m_vars->Find("done"))
        return true;
    int32_t value = 1;
    m_vars->GetInt("done", &value);
    return value != 0;
}

void VekWV3Record::EraseLayer(int16_t index) {
    if (index >= 0 && index < static_cast<int32_t>(m_layers.size()))
        m_layers.erase(m_layers.begin() + index);
}

bool VekWV3Record::InsertLayer(int16_t index) {
    if (index < 0 || index > static_cast<int32_t>(m_layers.size()) ||
        static_cast<int32_t>(m_layers.size()) >= kMaxLayers)
        return false;
    m_layers.insert(m_layers.begin() + index, RefPtr<VekWV3Layer>(new VekWV3Layer));
    return true;
}

bool VekWV3Record::SetLayerCount(int32_t count) {
    if (count < 0 || count > kMaxLayers)
        return false;
    if (static_cast<size_t>(count) < m_layers.size())
        m_layers.resize(static_cast<size_t>(count));
    while (m_layers.size() < static_cast<size_t>(count))
        m_layers.emplace_back(new VekWV3Layer);
    return true;
}

RefPtr<VekWVX::Record::Layer> VekWV3Record::GetLayer(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(m_layers.size()))
        return nullptr;
    return RefPtr<Layer>(m_layers[static_cast<size_t>(index)].Get());
}

// ---------------------------------------------------------------------------------------------
// File

VekWV3::VekWV3() = default;

VekWV3::~VekWV3() {
    LetGoOfRecords(0);
}

int VekWV3::Write(VekOStream& target) {
    VekBufferedOStream os(target);
    const uint8_t magic[2] = {'W', 'z'};
    os.Write(magic, 2);
    const int32_t count = static_cast<int32_t>(m_records.size());
    WriteFields(os, m_fileValue, m_carried0, m_carried1, count, m_carried2);
    m_nVarsLeftOut = 0;
    for (const auto& record : m_records)
        if (record->Write(os) == 0)
            ++m_nVarsLeftOut;
    os.Flush();
    return m_nVarsLeftOut == 0 ? 1 : 0;
}

std::istream& VekWV3::Read(std::istream& is) {
    // A job is read in small fields. From a stream that can be positioned, take its bytes in
    // large blocks, then leave the stream as the field reads would have: just after the job, or
    // at its end with the failure flags when the job ran past it.
    const std::streampos start = is.good() ? is.tellg() : std::streampos(-1);
    if (start == std::streampos(-1))
        return VekObj::Read(is);
    int64_t left = -1;
    if (is.seekg(0, std::ios::end)) {
        const std::streampos end = is.tellg();
        if (end != std::streampos(-1) && end >= start)
            left = static_cast<int64_t>(end - start);
    }
    is.clear();
    is.seekg(start);
    VekWV3FileBytes file(is, left, m_sampleMemory);
    const int count = ReadHeader(file);
    if (count >= 0)
        ReadRecords(file, &file, static_cast<uint32_t>(count));
    if (file.CameShort()) {
        is.setstate(std::ios::eofbit | std::ios::failbit);
    } else {
        is.clear();
        is.seekg(start + std::streamoff(file.Consumed()));
    }
    return is;
}

int VekWV3::Read(VekIStream& is) {
    const int count = ReadHeader(is);
    if (count < 0)
        return 0;
    return ReadRecords(is, nullptr, static_cast<uint32_t>(count));
}

int VekWV3::ReadHeader(VekIStream& is) {
    // The header in one read, over the object's own bytes: a field that arrives in part keeps
    // its old bytes, and a read that ends before the record count leaves the object as it was.
    static constexpr int32_t kCountEnd = 170;
    uint8_t header[kHeaderSize];
    {
        uint8_t* p = header;
        auto put = [&p](const void* bytes, size_t n) {
            std::memcpy(p, bytes, n);
            p += n;
        };
        const int32_t noCount = 0;
        put("Wz", 2);
        put(&m_fileValue, sizeof m_fileValue);
        put(m_carried0.data(), m_carried0.size());
        put(m_carried1.data(), m_carried1.size());
        put(&noCount, sizeof noCount);
        put(m_carried2.data(), m_carried2.size());
        static_assert(2 + 4 + 80 + 80 + 4 + 54 == kHeaderSize);
    }
    const int32_t got = vekio::ReadFull(is, header, kHeaderSize);
    if (got <= kCountEnd) {
        SetReadOutcome(VekReadOutcome::Truncated, "The job file ends inside its header.");
        return -1;
    }
    // Both job forms begin with these bytes; any other file (a calibration given a job's name,
    // say) would be read as a header and no records, and saving it back would replace it.
    if (header[0] != 'W' || header[1] != 'z') {
        SetReadOutcome(VekReadOutcome::Refused, "The file is not a job file.");
        return -1;
    }
    VekIMemStream mem(header + 2, kHeaderSize - 2);
    float fileValue = 0.0f;
    std::array<uint8_t, 80> carried0{};
    std::array<uint8_t, 80> carried1{};
    uint32_t count = 0;
    std::array<uint8_t, 54> carried2{};
    ReadFields(mem, fileValue, carried0, carried1, count, carried2);
    if (count > static_cast<uint32_t>(kMaxRecords)) {
        SetReadOutcome(VekReadOutcome::Refused,
                       Sentence("The job file announces %u records; a job holds at most %d.", count,
                                kMaxRecords));
        return -1;
    }
    m_fileValue = fileValue;
    m_carried0 = carried0;
    m_carried1 = carried1;
    m_carried2 = carried2;
    return static_cast<int>(count);
}

int VekWV3::ReadRecords(VekIStream& is, VekWV3FileBytes* file, uint32_t count) {
    LetGoOfRecords(0);
    m_sampleMemory.clear();  // no record refers to an earlier read's samples now
    // The count comes from the file: room for more records is made as they arrive.
    constexpr uint32_t kFirstRoom = 64;
    m_records.reserve(std::min(count, kFirstRoom));
    // The records, their layers, variables and samples are cut from pooled blocks.
    VekPoolScope pool;
    VekWV3TimeTable times;
    times.Reserve(static_cast<int32_t>(std::min(count, kFirstRoom)));
    bool lastWhole = true;
    for (uint32_t i = 0; i < count; ++i) {
        RefPtr<VekWV3Record> record;
        if (file)
            record = VekWV3Record::ReadInPlace(*file, times, static_cast<int32_t>(i));
        int result = 1;
        if (!record) {
            record = new VekWV3Record;
            record->SetTimeTable(&times, static_cast<int32_t>(i));
            result = record->Read(is);
            record->SetTimeTable(nullptr, 0);
        }
        if (result <= 0) {
            SetReadOutcome(
                VekReadOutcome::Truncated,
                Sentence("The job file ends inside record %u of %u; %u records were read.", i + 1,
                         count, i));
            return 0;
        }
        lastWhole = record->WasWaveReadWhole();
        m_records.push_back(std::move(record));
    }
    if (!lastWhole) {
        // Only the last record can end inside its last sample and still count as read.
        SetReadOutcome(VekReadOutcome::Truncated,
                       Sentence("The job file ends inside the last sample of record %u.", count));
        return 1;
    }
    SetReadOutcome(VekReadOutcome::Complete);
    return 1;
}

void VekWV3::LetGo(VekWV3Record& record) {
    if (record.GetRefCount() > 1)
        record.OwnSamples();
}

void VekWV3::LetGoOfRecords(size_t from) {
    for (size_t i = from; i < m_records.size(); ++i)
        LetGo(*m_records[i]);
    m_records.resize(std::min(from, m_records.size()));
}

void VekWV3::EraseRecord(int16_t index) {
    if (index >= 0 && index < static_cast<int32_t>(m_records.size()))
        LetGo(*m_records[static_cast<size_t>(index)]);
    vekcal::EraseAt(m_records, index);
}
void VekWV3::InsertRecord(int16_t index) {
    vekcal::InsertAt(m_records, index);
}
void VekWV3::SetRecordCount(int16_t count) {
    if (count >= 0 && static_cast<size_t>(count) < m_records.size())
        LetGoOfRecords(static_cast<size_t>(count));
    vekcal::ResizeTo(m_records, count);
}

RefPtr<VekWVX::Record> VekWV3::GetRecord(int32_t index) const {
    return RefPtr<Record>(vekcal::At(m_records, index).Get());
}

// ---------------------------------------------------------------------------------------------
// File bytes

VekWV3FileBytes::VekWV3FileBytes(std::istream& in, int64_t left, VekWV3::SampleMemory& memory)
    : m_in(in), m_left(left), m_memory(memory) {}

bool VekWV3FileBytes::AtEnd() {
    return m_pos == m_end && m_ended;
}

int32_t VekWV3FileBytes::Read(void* buf, int32_t count) {
    if (count <= 0)
        return 0;
    auto* out = static_cast<uint8_t*>(buf);
    int32_t done = 0;
    while (done < count) {
        if (m_pos == m_end && !Fill(1))
            break;
        const size_t n = std::min(static_cast<size_t>(count - done), m_end - m_pos);
        std::memcpy(out + done, m_buffer.get() + m_pos, n);
        m_pos += n;
        done += static_cast<int32_t>(n);
    }
    m_consumed += done;
    if (done < count)
        m_cameShort = true;
    return done;
}

const uint8_t* VekWV3FileBytes::Peek(size_t n) {
    if (n > kMostInPlace || !Fill(n))
        return nullptr;
    return m_buffer.get() + m_pos;
}

void VekWV3FileBytes::Skip(size_t n) {
    n = std::min(n, m_end - m_pos);
    m_pos += n;
    m_consumed += static_cast<int64_t>(n);
}

uint8_t* VekWV3FileBytes::Keep(const uint8_t* bytes, size_t n) {
    if (m_blockUsed + n > m_blockSize) {
        // A small file takes a block of its own size.
        size_t size = kBlockSize;
        if (m_left >= 0)
            size = std::min(size, m_end - m_pos + static_cast<size_t>(m_left));
        size = std::max(size, n);
        m_memory.emplace_back(static_cast<uint8_t*>(vekpool::Allocate(size)));
        m_block = m_memory.back().get();
        m_blockSize = size;
        m_blockUsed = 0;
    }
    uint8_t* kept = m_block + m_blockUsed;
    if (n > 0)
        std::memcpy(kept, bytes, n);
    m_blockUsed += n;
    return kept;
}

bool VekWV3FileBytes::Fill(size_t need) {
    if (m_end - m_pos >= need)
        return true;
    if (m_ended)
        return false;
    if (!m_buffer) {
        // The bytes are read into one buffer, used again and again, so they arrive in memory
        // the processor holds close; only the samples kept go on to the job's memory.
        size_t size = kBufferSize;
        if (m_left >= 0)
            size = std::min(size, static_cast<size_t>(m_left));
        m_bufferSize = std::max(size, kMostInPlace);
        m_buffer.reset(new uint8_t[m_bufferSize]);
    }
    // The bytes not yet taken move to the front.
    if (m_pos > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_pos, m_end - m_pos);
        m_end -= m_pos;
        m_pos = 0;
    }
    while (m_end < need && !m_ended) {
        const size_t room = m_bufferSize - m_end;
        m_in.read(reinterpret_cast<char*>(m_buffer.get() + m_end),
                  static_cast<std::streamsize>(room));
        const auto got = static_cast<size_t>(std::max<std::streamsize>(m_in.gcount(), 0));
        m_end += got;
        if (m_left >= 0)
            m_left -= static_cast<int64_t>(std::min<size_t>(got, static_cast<size_t>(m_left)));
        if (got < room)
            m_ended = true;
    }
    return m_end - m_pos >= need;
}

// ---------------------------------------------------------------------------------------------
// Calibration data

void VekWV3Record::SetCalData(RefPtr<VekCalDataX> calData) {
    if (!calData)
        return;
    m_calData = calData;
    const int32_t count = calData->GetLayerCount();
    if (count != GetLayerCount())
        SetLayerCount(count);
    for (int32_t i = 0; i < count && i < GetLayerCount(); ++i) {
        RefPtr<VekCalDataX::Layer> source = calData->GetLayer(static_cast<int16_t>(i));
        if (!source)
            continue;
        VekWV3Layer& layer = *m_layers[static_cast<size_t>(i)];
        layer.SetName(source->GetName());
        layer.SetCode(source->GetCode());
        layer.SetVendor(source->GetVendor());
        layer.SetShortText(source->GetShortText());
        layer.SetVelocity(source->GetVelocity());
    }
}

RefPtr<VekCalDataX> VekWV3Record::GetCalData() {
    if (m_calData)
        return m_calData;
    if (!IsDone())
        return nullptr;
    // A job record carries no calibration data in the file: its layers' identity is the data.
    RefPtr<VekCa2Data> made(new VekCa2Data);
    made->SetLayerCount(static_cast<int16_t>(GetLayerCount()));
    for (int32_t i = 0; i < made->GetLayerCount(); ++i) {
        RefPtr<VekCalDataX::Layer> target = made->GetLayer(static_cast<int16_t>(i));
        const VekWV3Layer& layer = *m_layers[static_cast<size_t>(i)];
        target->SetName(layer.GetName());
        target->SetCode(layer.GetCode());
        target->SetVendor(layer.GetVendor());
        target->SetShortText(layer.GetShortText());
        target->SetVelocity(layer.GetVelocity());
    }
    m_calData = made;
    return m_calData;
}

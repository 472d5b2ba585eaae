/*
 * Supplies the calibration record for a job record, either from a guide list built from job waves
 * or from a calibration file. Both are VekCa2 objects, and m_source points to the one in use; job
 * and calibration records are matched by their layer stacks. ShowPage picks the page, and on the
 * file page LoadCalFile has to be called to read the file and fill the choices. AddGuideWave and
 * RemoveSelectedGuideWave keep the rows and the guide waves of m_source in step, since a row holds
 * a job record number and a guide wave number.
 */
#include "jobs/autogauge/CAGCalSource.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "core/CIniFile.h"
#include "core/ProgramConstants.h"
#include "core/RegularFile.h"
#include "core/VekFormatMessage.h"
#include "core/VekStream.h"
#include "core/VekStringTable.h"
#include "core/WildcardMatch.h"
#include "settings/COptions.h"

namespace {

constexpr uint32_t kNoneEntry = 9490;        // "<None>"
constexpr uint32_t kSelectFromEntry = 9491;  // "<Select from %1!d!>"

// A null text counts as empty, so a layer without a name equals one whose name is "".
bool Same(const char* a, const char* b) {
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}

// Two layer stacks are the same when they have as many layers, each with the same name, code
// and vendor (compared exactly).
template <class A, class B>
bool SameLayers(const A& a, const B& b) {
    const int32_t layers = a.GetLayerCount();
    if (layers != b.GetLayerCount())
        return false;
    for (int32_t j = 0; j < layers; ++j) {
        const auto x = a.GetLayer(static_cast<int16_t>(j));
        const auto y = b.GetLayer(static_cast<int16_t>(j));
        // A missing layer on either side makes the stacks differ, even when both are missing.
        if (!x || !y)
            return false;
        if (!Same(x->GetName(), y->GetName()) || !Same(x->GetCode(), y->GetCode()) ||
            !Same(x->GetVendor(), y->GetVendor()))
            return false;
    }
    return true;
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    return Lower(a) == Lower(b);
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
    // The size test comes first, as text.size() - end.size() would wrap round for a shorter text.
    return text.size() >= end.size() &&
           EqualIgnoringCase(text.substr(text.size() - end.size()), end);
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The last-write time of a file in seconds; 0 when there is none.
int64_t LastWriteTime(const std::string& path) {
    struct stat st = {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return 0;
    return static_cast<int64_t>(st.st_mtime);
}

// The number an entry of the record choice begins with (0 when it begins with no digit).
int32_t LeadingNumber(const std::string& text) {
    int32_t n = 0;
    for (char c : text) {
        // Stopping above 100000 keeps n from overflowing: the largest value it can reach is
        // 1000009.
        if (c < '0' || c > '9' || n > 100000)
            break;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Index 2 with id "A1" and group "Cu" gives "03: A1-Cu". The number must stay in front, because
// LeadingNumber reads the record index back from it.
std::string ChoiceEntry(int32_t index, const VekCaX::Record& record) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d", index + 1);
    std::string entry =
        std::string(number) + ": " + (record.GetRecordId() ? record.GetRecordId() : "");
    const std::string group = record.GetGroup() ? record.GetGroup() : "";
    if (!group.empty())
        entry += "-" + group;
    return entry;
}

}  // namespace

// Both members share one VekCa2, so what is added through m_source lands in the guide list.
// m_guideList has to be declared before m_source for this initializer to work.
CAGCalSource::CAGCalSource() : m_guideList(new VekCa2), m_source(m_guideList) {}

bool CAGCalSource::RecordFits(const VekWVX::Record& job, const VekCaX::Record& cal) {
    return SameLayers(job, cal);
}

bool CAGCalSource::SameLayerStack(const VekWVX::Record& a, const VekWVX::Record& b) {
    return SameLayers(a, b);
}

// On failure groups is left as it was. On success names and patterns have the same length and
// belong together by index.
bool CAGCalSource::LoadGroups(const std::string& iniPath, AGGroups& groups) {
    CIniFile ini;
    SetProgramIniPath(ini, iniPath);
    if (iniPath.empty() || !ini.ReadFile())
        return false;
    groups = {};
    const size_t suffix = kGroupConfigSuffix.size();
    for (int k = 0; k < ini.GetKeyCount(); ++k) {
        const std::string section = ini.GetKeyName(k);
        if (!IsGroupConfigSection(section))
            continue;
        // The character before "Group Config" (normally the blank) is not part of the name.
        const size_t nameLength = section.size() > suffix ? section.size() - suffix - 1 : 0;
        const std::string name = Trim(section.substr(0, nameLength));
        std::string pattern = ini.GetValue(section, "Pattern");
        if (pattern == CIniFile::NotFound)
            pattern = name;
        groups.names.push_back(name);
        groups.patterns.push_back(pattern);
    }
    return true;
}

// The last layer decides, and the first group that matches wins. An exact match on name or code
// stores the layer's own spelling, a pattern match the group's name: with group "Cu", a layer
// named "CU" gives "CU". With no layers or no match the guide keeps its group.
void CAGCalSource::AssignGroup(VekCaX::Record& guide, const VekWVX::Record& job,
                               const AGGroups& groups) {
    const int32_t layers = job.GetLayerCount();
    const auto substrate = layers > 0 ? job.GetLayer(layers - 1) : RefPtr<VekWVX::Record::Layer>();
    if (!substrate)
        return;
    const std::string name = Trim(substrate->GetName() ? substrate->GetName() : "");
    const std::string code = Trim(substrate->GetCode() ? substrate->GetCode() : "");
    for (size_t g = 0; g < groups.names.size() && g < groups.patterns.size(); ++g) {
        const std::string& group = groups.names[g];
        const std::string& pattern = groups.patterns[g];
        std::string chosen;
        if (EqualIgnoringCase(name, group))
            chosen = name;
        else if (EqualIgnoringCase(code, group))
            chosen = code;
        else if (WildcardMatch(pattern, name) || WildcardMatch(pattern, code))
            chosen = group;
        else
            continue;
        guide.SetGroup(chosen.c_str());
        return;
    }
}

// Any page but kCalFilePage means the guide list. Going to the file page leaves m_source alone
// until LoadCalFile reads a file. The loaded state is dropped either way, so that the file is read
// afresh.
void CAGCalSource::ShowPage(int page) {
    m_page = page == kCalFilePage ? kCalFilePage : kGuideListPage;
    if (m_page == kGuideListPage)
        m_source = m_guideList;
    ForgetFile();
}

// Drops only the marks of a finished load. m_calFile, m_source and the choices stay, which is why
// GetChosenRecord checks the range again.
void CAGCalSource::ForgetFile() {
    m_fileLoaded = false;
    m_readWhole = false;
    m_loadedPath.clear();
    m_loadedTime = 0;
}

// With m_dataFolder "/data", "x.ca2" becomes "/data/Cal/x.ca2", while a text with a slash in it is
// used as it stands.
std::string CAGCalSource::ResolvedPath() const {
    if (m_fieldText.find('/') != std::string::npos)
        return m_fieldText;
    std::string folder = m_dataFolder;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + "Cal/" + m_fieldText;
}

bool CAGCalSource::IsFileReadWhole() const {
    return m_fileLoaded && m_readWhole && m_calFile && m_calFile->GetRecordCount() > 0;
}

// Returns true only when this call read the file, even if just in part; false does not mean that
// no file is loaded.
bool CAGCalSource::LoadCalFile(const VekWVX& job, int32_t record) {
    if (m_page != kCalFilePage)
        return false;
    const std::string& path = m_fieldText;
    // The file that is read is the one whose time is compared, so an edit of that file (and
    // not of a namesake in the working folder) makes it read again.
    const std::string resolved = ResolvedPath();
    const int64_t time = LastWriteTime(resolved);
    bool readNow = false;
    if (!(m_fileLoaded && path == m_loadedPath && time == m_loadedTime)) {
        if (path.empty() || !EndsWithIgnoringCase(path, ".ca2")) {
            ForgetFile();
            return false;
        }
        // These are set before the file is opened. ForgetFile takes them back when the opening
        // fails, so the next call tries again.
        m_fileLoaded = true;
        m_readWhole = false;
        m_loadedPath = path;
        m_loadedTime = time;
        m_calFile = new VekCa2;
        m_source = m_calFile;
        m_calRecord = nullptr;

        // The file read becomes the remembered calibration file.
        if (COptions::RefreshAutogaugeCalPath() != m_loadedPath)
            COptions::StoreAutogaugeCalPath(m_loadedPath);
        RegularFileInput in(resolved);
        if (!in) {
            ForgetFile();
            return false;
        }
        VekCIStream stream(in);
        // A file read in part offers the records read.
        m_readWhole = m_calFile->Read(stream) != 0;
        // The number belonged to the file read before and could point to some other record in this
        // one.
        m_rememberedRecord = -1;
        readNow = true;
    }

    const RefPtr<VekWVX::Record> current = job.GetRecord(record);
    const RefPtr<VekWVX::Record> previous = job.GetRecord(m_choiceRecord);
    bool refill = readNow;
    if (m_choiceRecord == -1) {
        m_choiceRecord = record;
        refill = true;
    } else if (!current || !previous || !SameLayerStack(*current, *previous)) {
        refill = true;
    }
    if (refill)
        RefillChoice(job, record);
    SelectRememberedChoice();
    return readNow;
}

void CAGCalSource::RefillChoice(const VekWVX& job, int32_t record) {
    m_choices.clear();
    const RefPtr<VekWVX::Record> current = job.GetRecord(record);
    int32_t fitting = 0;
    for (int32_t k = 0; m_calFile && k < m_calFile->GetRecordCount(); ++k) {
        const RefPtr<VekCaX::Record> cal = m_calFile->GetRecord(k);
        if (current && cal && RecordFits(*current, *cal)) {
            m_choices.push_back(ChoiceEntry(k, *cal));
            ++fitting;
        }
    }
    // Neither extra entry begins with a digit, so LeadingNumber gives 0 for it and GetChosenRecord
    // -1. With a single fitting record there is no heading, and entry 0 is the record itself.
    if (fitting == 0)
        m_choices.push_back(VekLoadString(kNoneEntry));
    else if (fitting >= 2)
        m_choices.insert(m_choices.begin(), VekFormatString(kSelectFromEntry, fitting));
    m_choiceSelection = -1;
}

void CAGCalSource::SelectRememberedChoice() {
    if (m_choices.empty()) {
        m_choiceSelection = -1;
        return;
    }
    // With nothing remembered, entry 0 is the heading, the none entry or the only fitting record.
    if (m_rememberedRecord == -1) {
        m_choiceSelection = 0;
        return;
    }
    const auto numberOf = [this](int i) {
        return LeadingNumber(m_choices[static_cast<size_t>(i)]) - 1;
    };
    if (m_choiceSelection >= 0 && numberOf(m_choiceSelection) == m_rememberedRecord)
        return;
    m_choiceSelection = 0;
    for (int i = 0; i < static_cast<int>(m_choices.size()); ++i)
        if (numberOf(i) == m_rememberedRecord) {
            m_choiceSelection = i;
            break;
        }
}

void CAGCalSource::SelectChoice(int index) {
    if (index < 0 || index >= static_cast<int>(m_choices.size()))
        return;
    m_choiceSelection = index;
    // Choosing the heading stores -1, which stands for nothing remembered.
    m_rememberedRecord = LeadingNumber(m_choices[static_cast<size_t>(index)]) - 1;
}

int32_t CAGCalSource::GetChosenRecord() const {
    if (m_choiceSelection < 0 || m_choiceSelection >= static_cast<int>(m_choices.size()))
        return -1;
    const int32_t index = LeadingNumber(m_choices[static_cast<size_t>(m_choiceSelection)]) - 1;
    // The entries may still be those of a file read before one that could not be opened.
    if (!m_source || index < 0 || index >= m_source->GetRecordCount())
        return -1;
    return index;
}

int32_t CAGCalSource::FindGuideRecord(const VekWVX& job, int32_t record) const {
    const RefPtr<VekWVX::Record> current = job.GetRecord(record);
    if (!current || !m_source)
        return -1;
    int32_t found = -1;
    for (int32_t k = 0; k < m_source->GetRecordCount(); ++k) {
        const RefPtr<VekCaX::Record> cal = m_source->GetRecord(k);
        if (!cal || !RecordFits(*current, *cal))
            continue;
        // The guide list takes the first fit. In a file the fit must be the only one: fits at 2
        // and 5 give -1.
        if (m_page != kCalFilePage)
            return k;
        if (found >= 0)
            return -1;  // ambiguous
        found = k;
    }
    return found;
}

bool CAGCalSource::TakeCalRecord(int32_t index) {
    if (!m_source || index < 0 || index >= m_source->GetRecordCount())
        return false;
    m_calRecord = m_source->GetRecord(index);
    return static_cast<bool>(m_calRecord);
}

CAGCalSource::AddResult CAGCalSource::AddGuideWave(const VekWVX& job, int32_t record,
                                                   const std::string& panelName,
                                                   const RefPtr<Data<short>>& displayedWave,
                                                   const AGGroups& groups) {
    const RefPtr<VekWVX::Record> rec = job.GetRecord(record);
    if (!rec || !m_source)
        return AddResult::kNoRecord;
    const int32_t layers = rec->GetLayerCount();
    if (layers < 1)
        return AddResult::kNoLayers;
    // There is one boundary fewer than layers: 4 layers need 3 placed peaks, and the last layer's
    // peak is not looked at. The tests up to the search below change nothing, so a refusal there
    // leaves the source as it was.
    const int32_t boundaries = layers - 1;
    for (int32_t j = 0; j < boundaries; ++j)
        if (!VekIsPeakPlaced(rec->GetLayer(j)->GetPeakIndex()))
            return AddResult::kUnplacedCaliper;

    int32_t index = FindGuideRecord(job, record);
    const int32_t count = m_source->GetRecordCount();
    if (index == -1) {
        if (count >= VekCa2::kMaxRecords)
            return AddResult::kNoRecord;
        m_source->SetRecordCount(static_cast<int16_t>(count + 1));
        index = count;
        m_calRecord = m_source->GetRecord(index);
        m_calRecord->SetLayerCount(static_cast<int16_t>(layers));
        // Code, name and vendor are what SameLayers compares, so the new record fits this job
        // record in later searches.
        for (int32_t j = 0; j < layers; ++j) {
            const auto from = rec->GetLayer(j);
            const auto to = m_calRecord->GetLayer(static_cast<int16_t>(j));
            to->SetCode(from->GetCode());
            to->SetName(from->GetName());
            to->SetVendor(from->GetVendor());
        }
    } else {
        m_calRecord = m_source->GetRecord(index);
    }
    // Runs before the test for a listed record, so a repeated call can still change the guide
    // record's group.
    AssignGroup(*m_calRecord, *rec, groups);

    for (const GuideRow& row : m_rows)
        if (row.JobRecord() == record)
            return AddResult::kAlreadyListed;

    const int32_t g = m_calRecord->GetGuideWaveCount();
    if (g >= 0xffff)
        return AddResult::kNoRecord;
    m_calRecord->SetGuideWaveCount(static_cast<int16_t>(g + 1));
    const auto guide = m_calRecord->GetGuideWave(static_cast<int16_t>(g));
    guide->SetMarkerCount(static_cast<int16_t>(boundaries));
    guide->SetWave(displayedWave);
    for (int32_t j = 0; j < boundaries; ++j)
        guide->SetMarkerPosition(static_cast<int16_t>(j), rec->GetLayer(j)->GetPeakIndex());

    GuideRow row;
    row.name = panelName;
    row.group = m_calRecord->GetGroup() ? m_calRecord->GetGroup() : "";
    // The job record goes into the upper 16 bits and the guide wave into the lower: record 3 with
    // wave 2 gives 196610.
    row.data = static_cast<uint32_t>(record) * 65536u + static_cast<uint32_t>(g);
    m_rows.push_back(row);
    m_selectedRow = static_cast<int>(m_rows.size()) - 1;
    return AddResult::kAdded;
}

// The guide record is searched for by layer stack each time and not stored in the row, so erasing
// a guide record needs no renumbering of rows. A wave number beyond the record's guide waves also
// gives -1.
int32_t CAGCalSource::RowGuideRecord(const VekWVX& job, const GuideRow& row) const {
    const int32_t k = FindGuideRecord(job, row.JobRecord());
    if (k < 0)
        return -1;
    const RefPtr<VekCaX::Record> guide = m_source->GetRecord(k);
    return guide && row.GuideWave() < guide->GetGuideWaveCount() ? k : -1;
}

int32_t CAGCalSource::SelectedRowGuideRecord(const VekWVX& job) const {
    if (m_selectedRow < 0 || m_selectedRow >= static_cast<int>(m_rows.size()))
        return -1;
    return RowGuideRecord(job, m_rows[static_cast<size_t>(m_selectedRow)]);
}

bool CAGCalSource::RemoveSelectedGuideWave(const VekWVX& job) {
    const int s = m_selectedRow;
    // A row whose job record no longer fits its guide record (or names a guide wave the record
    // does not have) is left alone.
    const int32_t k = SelectedRowGuideRecord(job);
    if (k < 0)
        return false;
    // Read before the row is erased, after which index s names the next row.
    const int32_t wave = m_rows[static_cast<size_t>(s)].GuideWave();
    m_calRecord = m_source->GetRecord(k);
    m_rows.erase(m_rows.begin() + s);
    m_calRecord->EraseGuideWave(static_cast<int16_t>(wave));
    // Guide waves behind the erased one move down: with wave 1 gone, rows for 2 and 3 become 1 and
    // 2. AddGuideWave appends rows with the next wave number of their record, so rows before s
    // need no change. This has to run before EraseRecord, while k still names the same record.
    for (size_t i = static_cast<size_t>(s); i < m_rows.size(); ++i) {
        GuideRow& row = m_rows[i];
        if (FindGuideRecord(job, row.JobRecord()) == k && row.GuideWave() > wave)
            row.data -= 1;
    }
    if (m_calRecord->GetGuideWaveCount() == 0) {
        m_source->EraseRecord(static_cast<int16_t>(k));
        m_calRecord = nullptr;
    }
    const int rows = static_cast<int>(m_rows.size());
    // The selection stays at s, where the next row has moved up. Removing the last of three rows
    // makes it 1, and -1 means that no row is left.
    m_selectedRow = rows == 0 ? -1 : std::min(s, rows - 1);
    return true;
}

bool CAGCalSource::SetSelectedRowGroup(const VekWVX& job, const std::string& group) {
    const int32_t k = SelectedRowGuideRecord(job);
    if (k < 0)
        return false;
    m_calRecord = m_source->GetRecord(k);
    m_calRecord->SetGroup(group.c_str());
    // Read back from the record, so that the row shows what the record now holds, with null as
    // empty text.
    m_rows[static_cast<size_t>(m_selectedRow)].group =
        m_calRecord->GetGroup() ? m_calRecord->GetGroup() : "";
    return true;
}

// Returns the first row whose name matches, so of two rows with the same name the later one is not
// found; -1 when there is none.
int CAGCalSource::FindRow(const std::string& text) const {
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (EqualIgnoringCase(m_rows[i].name, text))
            return static_cast<int>(i);
    return -1;
}

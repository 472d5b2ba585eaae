#pragma once
// Where the Autogauge dialog takes the calibration record of each job record from: the guide
// list (guide records built in memory from the job's own records) or a ".ca2" calibration file
// whose fitting records the user picks from. A calibration record fits a job record when their
// layer stacks (name, code and vendor of every layer) are equal.

#include <cstdint>
#include <string>
#include <vector>

#include "core/VekCa2.h"
#include "core/VekWVX.h"

// Group names and their patterns, from the sections of an Autogauge INI file whose names end
// with "Group Config".
struct AGGroups {
    std::vector<std::string> names;
    std::vector<std::string> patterns;
};

class CAGCalSource {
public:
    static constexpr int kGuideListPage = 0;
    static constexpr int kCalFilePage = 1;

    // One row of the guide list: one guide wave.
    struct GuideRow {
        std::string name;   // panel name of the job record it came from
        std::string group;  // group of its guide record
        uint32_t data = 0;  // job record index * 65536 + guide-wave index in its guide record
        int32_t JobRecord() const { return static_cast<int32_t>(data >> 16); }
        int32_t GuideWave() const { return static_cast<int32_t>(data & 0xffffu); }
    };

    enum class AddResult { kAdded, kAlreadyListed, kNoLayers, kUnplacedCaliper, kNoRecord };

    CAGCalSource();

    static bool RecordFits(const VekWVX::Record& job, const VekCaX::Record& cal);
    static bool SameLayerStack(const VekWVX::Record& a, const VekWVX::Record& b);

    // Reads the groups of an Autogauge INI file; false, with groups unchanged, when it cannot be
    // read.
    static bool LoadGroups(const std::string& iniPath, AGGroups& groups);
    // Sets the guide record's group from the job record's substrate (last layer) name or code;
    // left as it was when no group answers.
    static void AssignGroup(VekCaX::Record& guide, const VekWVX::Record& job,
                            const AGGroups& groups);

    // --- the source page ----------------------------------------------------------------
    int GetPage() const { return m_page; }
    // Page 1 shows the calibration file, anything else the guide list (which becomes the
    // current source). Either way the loaded file is forgotten, so the next load reads it again.
    void ShowPage(int page);

    void SetDataFolder(std::string folder) { m_dataFolder = std::move(folder); }
    const std::string& GetDataFolder() const { return m_dataFolder; }

    // --- the calibration file ---------------------------------------------------------------
    // The calibration-file field's text, as typed.
    const std::string& GetFieldText() const { return m_fieldText; }
    void SetFieldText(std::string text) { m_fieldText = std::move(text); }
    // Where the field's file is: a bare name lies in the data folder's "Cal" folder.
    std::string ResolvedPath() const;
    bool IsFileLoaded() const { return m_fileLoaded; }
    // The loaded file was read to its end and holds at least one record; a file read in part
    // still offers the records read, but is not this.
    bool IsFileReadWhole() const;
    const std::string& GetLoadedPath() const { return m_loadedPath; }
    // On the calibration-file page: reads the file when the field or the file changed, and
    // refills the record choice for job record `record`. A field that is empty or does not end
    // in ".ca2" (any case), or a file that cannot be opened, leaves no file loaded and the
    // choice as it was. A file read now also becomes the remembered "AutogaugeCalFile".
    // Returns true when the file was read now.
    bool LoadCalFile(const VekWVX& job, int32_t record);

    // The record choice: "%02d: <record id>[-<group>]" per fitting record, "<None>" when none
    // fits, "<Select from N>" first when several fit.
    const std::vector<std::string>& GetChoiceEntries() const { return m_choices; }
    int GetChoiceSelection() const { return m_choiceSelection; }
    // The user picks an entry: it becomes the remembered record.
    void SelectChoice(int index);
    // The record index the selected entry names; -1 for none, and for a number the current
    // source does not have.
    int32_t GetChosenRecord() const;
    int32_t GetRememberedRecord() const { return m_rememberedRecord; }
    // The job record the choice was last filled for follows the record shown.
    void FollowRecord(int32_t record) { m_choiceRecord = record; }
    void SetRememberedRecord(int32_t record) { m_rememberedRecord = record; }

    // --- both sources -------------------------------------------------------------------------
    // The fitting record of the current source: the first on the guide list; on the
    // calibration-file page the only one (-1 when several fit). -1 when none fits.
    int32_t FindGuideRecord(const VekWVX& job, int32_t record) const;
    const RefPtr<VekCa2>& GetCurrentSource() const { return m_source; }
    const RefPtr<VekCa2>& GetGuideList() const { return m_guideList; }
    const RefPtr<VekCa2>& GetCalFile() const { return m_calFile; }
    const RefPtr<VekCaX::Record>& GetCurrentCalRecord() const { return m_calRecord; }
    // Makes record `index` of the current source the current calibration record; false (and
    // nothing changed) when the source has no such record.
    bool TakeCalRecord(int32_t index);

    // --- the guide list -----------------------------------------------------------------------
    // Adds the job record as a guide wave of the current source, with the wave as shown and its
    // calipers as markers; a record already listed gets no second row. A record with an
    // unplaced caliper is refused (its marker would not stand on an echo).
    AddResult AddGuideWave(const VekWVX& job, int32_t record, const std::string& panelName,
                           const RefPtr<Data<short>>& displayedWave, const AGGroups& groups);
    // Removes the selected row's guide wave (and its guide record when it has none left).
    // False when there is no selected row or the row no longer names a guide wave.
    bool RemoveSelectedGuideWave(const VekWVX& job);
    // The selected row's guide record, or -1 when there is no row or it no longer fits.
    int32_t SelectedRowGuideRecord(const VekWVX& job) const;
    // Sets the group of the selected row's guide record and shows it in the row.
    bool SetSelectedRowGroup(const VekWVX& job, const std::string& group);

    const std::vector<GuideRow>& GetRows() const { return m_rows; }
    int GetSelectedRow() const { return m_selectedRow; }
    void SelectRow(int row) {
        m_selectedRow = row >= 0 && row < static_cast<int>(m_rows.size()) ? row : -1;
    }
    // The row whose name is the text (whole text, case ignored); -1 when none.
    int FindRow(const std::string& text) const;

private:
    void ForgetFile();
    void RefillChoice(const VekWVX& job, int32_t record);
    void SelectRememberedChoice();
    int32_t RowGuideRecord(const VekWVX& job, const GuideRow& row) const;

    int m_page = kGuideListPage;
    std::string m_dataFolder;
    RefPtr<VekCa2> m_guideList;
    RefPtr<VekCa2> m_calFile;
    RefPtr<VekCa2> m_source;
    RefPtr<VekCaX::Record> m_calRecord;

    std::string m_fieldText;
    bool m_fileLoaded = false;
    bool m_readWhole = false;
    std::string m_loadedPath;
    int64_t m_loadedTime = 0;
    int32_t m_rememberedRecord = -1;
    int32_t m_choiceRecord = -1;
    std::vector<std::string> m_choices;
    int m_choiceSelection = -1;

    std::vector<GuideRow> m_rows;
    int m_selectedRow = -1;
};

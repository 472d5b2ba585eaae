/*
 * Runs the autogauge engine over job records: finds a calibration record for the record shown,
 * builds an engine from it and steps it in chunks on the event loop. Control goes from OnNext to
 * StartRun, then RunChunk re-arms itself until the result leaves kRunning or a stop is asked for;
 * EndRun writes the results and hands over to FinishRecord, which arms the walk timer while a walk
 * is on. m_lastResult tells whether a run is in progress, and m_lastGauged whether OnNext moves on
 * or gauges the record shown. Close ends a run first and drops the document last, after which no
 * run can start.
 */
#include "jobs/autogauge/CAGRunController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "core/EventLog.h"
#include "core/ShowMessageBox.h"
#include "core/VekFormatMessage.h"
#include "core/VekStringTable.h"
#include "jobs/CWVXDoc.h"
#include "settings/COptions.h"

namespace {

constexpr uint32_t kNoMatchText = 9200;
constexpr uint32_t kWalkChoicesText = 9201;
constexpr uint32_t kUnknownCodeText = 9324;
constexpr uint32_t kNotCapturedText = 9330;
constexpr uint32_t kWalkStoppedText = 9640;
constexpr uint32_t kUnplacedCaliperText = 9641;
constexpr const char* kBatchNoMatch = "Warning:  Could not find a matching cal in calfile.";
constexpr const char* kParametersFailed = "Failed to load autogauge parameters";

// The message of an engine result code; codes without a text of their own name the code.
std::string ResultText(int32_t code) {
    struct Entry {
        int32_t code;
        uint32_t text;
    };
    static constexpr Entry kTexts[] = {
        {0x10, 9314}, {0x11, 9316}, {0x13, 9320}, {0x14, 9317}, {0x15, 9315}, {0x16, 9318},
        {0x20, 9321}, {0x21, 9322}, {0x30, 9323}, {0x31, 9319}, {0x41, 9312}, {0x42, 9313},
    };
    for (const Entry& e : kTexts)
        if (e.code == code)
            return VekLoadString(e.text);
    // 0x12, for instance, has no entry above, so its message is the general text with the number
    // put in.
    return VekFormatString(kUnknownCodeText, code);
}

// The run reads its own copy of the calibration record, so that the guide list may change while
// it runs.
RefPtr<VekCaX::Record> CopyOf(const RefPtr<VekCaX::Record>& record) {
    std::stringstream bytes;
    record->Write(bytes);
    RefPtr<VekCa2Record> copy(new VekCa2Record);
    copy->Read(bytes);
    // If the round trip through the stream fails, the run gets the shared record instead of a
    // copy.
    if (!bytes)
        return record;
    return copy;
}

// Leading blanks, a sign and the digits up to the first other character; 0 without digits.
int32_t DecimalOf(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // The clamp matters where long is wider than 32 bits: "3000000000" becomes 2147483647 rather
    // than a wrapped negative number.
    return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

CAGRunController::CAGRunController(CWVXDoc& doc, QObject* parent)
    : QObject(parent), m_doc(&doc), m_engineFactory(&MakeVekAGRunEngine) {
    COptions::GetInstance();
    m_threshold = COptions::AutogaugeThreshold;
    m_source.SetDataFolder(COptions::GetDataFolder());
    // A single-shot timer of zero interval fires once when control is back in the event loop, so
    // input is handled between two chunks, and with the walk timer between two records. Each must
    // be started again for the next tick.
    m_chunkTimer.setSingleShot(true);
    m_chunkTimer.setInterval(0);
    connect(&m_chunkTimer, &QTimer::timeout, this, &CAGRunController::RunChunk);
    m_walkTimer.setSingleShot(true);
    m_walkTimer.setInterval(0);
    connect(&m_walkTimer, &QTimer::timeout, this, &CAGRunController::OnTimer);
}

CAGRunController::~CAGRunController() {
    m_chunkTimer.stop();
    m_walkTimer.stop();
}

JobAutogaugeView* CAGRunController::View() const {
    return m_doc ? m_doc->GetJobView() : nullptr;
}

// Null after Close, which drops the document, and when the document has no job file.
const VekWVX* CAGRunController::Job() const {
    return m_doc && m_doc->GetJobFile() ? m_doc->GetJobFile().Get() : nullptr;
}

int32_t CAGRunController::CurrentRecord() const {
    const JobAutogaugeView* view = View();
    return view ? view->GetShownRecord() : -1;
}

void CAGRunController::Initialise() {
    // The field text is set before the page, and the page before the load, because showing a page
    // forgets the loaded file.
    m_source.SetFieldText(COptions::RefreshAutogaugeCalPath());
    m_panelName = m_doc ? m_doc->GetPanelName(CurrentRecord()) : "";
    ShowSourcePage(COptions::AutogaugeSourceTab);
    LoadCalFile();
    EnableRunButtons();
    emit changed();
}

void CAGRunController::LoadCalFile() {
    if (const VekWVX* job = Job())
        m_source.LoadCalFile(*job, CurrentRecord());
}

// ---------------------------------------------------------------------------------------------
// Runs

void CAGRunController::OnNext() {
    if (!m_doc || m_closed)
        return;
    JobAutogaugeView* view = View();
    const int32_t selected = CurrentRecord();
    // During a run this call means stop. The request is only noted here; the next RunChunk sees it
    // and ends the run.
    if (m_lastResult == kRunning) {
        m_stopRequested = true;
        return;
    }
    // The record shown was the last one gauged, so this call moves on first. If another record is
    // shown, that one is gauged where it stands.
    if (view && selected >= 0 && selected == m_lastGauged) {
        m_wrapped = false;
        const int32_t next = view->GetNextRecordInTreeOrder(selected);
        if (next < 0) {
            if (m_all) {
                // The end of the walk: back to the first record, which the tree does not mark.
                m_wrapped = true;
                m_walkTimer.stop();
                m_all = false;
                m_lastGauged = -1;
                if (const int32_t first = view->GetFirstRecordInTreeOrder(); first >= 0)
                    view->SelectRecord(first);
                EnableRunButtons();
                emit changed();
            }
            return;
        }
        // While this flag is set EnableRunButtons keeps both buttons off, should the change of
        // selection lead there.
        m_selecting = true;
        const bool moved = view->SelectRecord(next) && CurrentRecord() == next;
        m_selecting = false;
        // A walk that cannot move on would gauge the same record at every tick.
        if (!moved) {
            StopAutogaugeAll();
            return;
        }
    }
    // Read again because the selection may have moved; "selected" still holds the record shown on
    // entry.
    const int32_t current = CurrentRecord();
    const VekWVX* job = Job();
    const RefPtr<VekWVX::Record> record = job ? job->GetRecord(current) : RefPtr<VekWVX::Record>();
    if (!record) {
        // Nothing shown: a walk has nothing to go on with.
        StopAutogaugeAll();
        return;
    }

    int32_t index;
    if (m_source.GetPage() == CAGCalSource::kCalFilePage) {
        // Reads a changed file again before the choice is asked for, as a refill can change which
        // record is chosen.
        LoadCalFile();
        index = m_source.GetChosenRecord();
    } else {
        index = m_source.FindGuideRecord(*job, current);
    }
    const bool found = index >= 0 && m_source.TakeCalRecord(index);
    // A walk leaves the remembered record alone, since its records may each need another one; a
    // single run replaces it, with -1 when nothing matched.
    if (m_source.GetPage() == CAGCalSource::kCalFilePage && !m_all)
        m_source.SetRememberedRecord(found ? index : -1);
    const bool hadItem = selected >= 0;
    if (!found) {
        m_lastResult = kNoMatch;
        // Counts as gauged although no run took place, so that the next tick of a walk goes past
        // this record instead of failing on it again.
        m_lastGauged = current;
        if (m_batch && m_source.GetPage() == CAGCalSource::kCalFilePage)
            AddBatchMessage(kBatchNoMatch, current);
        else
            Report(BoxKind::kNoMatch, VekLoadString(kNoMatchText), current);
        FinishRecord(current, false);
        return;
    }

    // Must come before the engine is made: it may replace the table that the engine is given.
    m_params.Refresh();
    m_engine = m_engineFactory(CopyOf(m_source.GetCurrentCalRecord()), m_params.Table());
    // Without the mark the table already holds the values loaded by an earlier run and is used as
    // it stands. The mark is cleared only after a successful load, so a failure makes the next run
    // load again.
    if (m_params.IsMarkedForLoading()) {
        if (m_engine && m_engine->LoadParameters(m_params.File())) {
            m_params.ClearMark();
        } else {
            m_engine.reset();
            m_lastResult = kNoResult;
            std::string text = std::string(kParametersFailed) + "\n\n" + m_source.GetDataFolder() +
                               "\n" + m_params.GetPath();
            // Trying the same record again every tick would never end: the walk stops here.
            if (m_all) {
                // Stopped before Report, so that a box comes without the walk's choices and
                // FinishRecord does not arm the timer again.
                StopAutogaugeAll();
                text += "\n\n" + VekLoadString(kWalkStoppedText);
            }
            Report(BoxKind::kError, text, current);
            FinishRecord(current, false);
            return;
        }
    }
    m_runHadItem = hadItem;
    StartRun(current);
}

void CAGRunController::OnCurrent() {
    // With -1 here OnNext cannot take the record shown for one already gauged, so it gauges it
    // again.
    m_lastGauged = -1;
    OnNext();
}

void CAGRunController::OnAutogaugeAll() {
    if (!m_doc || m_closed)
        return;
    // A second call ends the walk but not a run in progress: that run still writes its results,
    // and FinishRecord then finds m_all false and arms no timer.
    if (m_all) {
        StopAutogaugeAll();
        EnableRunButtons();
        emit changed();
        return;
    }
    if (JobAutogaugeView* view = View()) {
        if (const int32_t first = view->GetFirstRecordInTreeOrder(); first >= 0)
            view->SelectRecord(first);
    }
    // Without this reset a walk whose first record was also the last one gauged would skip it. The
    // two "Ignore" answers are cleared too, so they hold for one walk only.
    m_lastGauged = -1;
    m_all = true;
    m_ignoreNoMatch = false;
    m_ignoreErrors = false;
    emit changed();
    OnNext();
}

void CAGRunController::StopAutogaugeAll() {
    if (!m_all)
        return;
    m_walkTimer.stop();
    m_all = false;
    emit changed();
}

void CAGRunController::OnTimer() {
    m_walkTimer.stop();
    if (m_all)
        OnNext();
}

// Relies on OnNext having checked that the job and the record exist.
void CAGRunController::StartRun(int32_t record) {
    const RefPtr<VekWVX::Record> rec = Job()->GetRecord(record);
    // The run sets the record's cut-off, calipers, confidences and gauged flag.
    m_doc->BackupRecord(record);
    m_runRecord = record;
    m_currentEnabled = false;
    m_nextEnabled = !m_all;
    // A record that is not done gets no engine steps. With the engine gone EndRun writes no
    // results, yet it still notes the record as last gauged, so a walk passes it, and does so
    // without a message.
    if (!rec->IsDone()) {
        if (!m_all)
            Report(BoxKind::kError, VekLoadString(kNotCapturedText), record);
        m_lastResult = kNoResult;
        m_engine.reset();
        EndRun();
        return;
    }

    // An option of -2 takes the cut-off from the engine's "LPF" parameter, and -3 keeps the
    // record's own. The record's own is also kept when the parameter is absent or itself reads -2
    // or -3. With the option at -2, the text "35" sets 35 and a text without digits sets 0.
    int32_t cutoff = COptions::LpfCutoff;
    bool keep = false;
    if (cutoff == -2) {
        std::string text;
        if (!m_engine->LookupParameter("LPF", text))
            keep = true;
        else
            cutoff = DecimalOf(text);
        if (cutoff == -2)
            keep = true;
    }
    if (cutoff == -3)
        keep = true;
    if (!keep)
        rec->SetLPF(static_cast<float>(cutoff));

    // Comes after SetLPF so that the engine is given the record with its new cut-off.
    m_engine->LoadRecord(m_doc->m_nLpfOverride, rec);
    m_lastResult = kRunning;
    m_stopRequested = false;
    m_steps = 0;
    m_progressPos = 0;
    // The window hears of the run after its first chunk: a run that ends there is painted only
    // with its end, so showing "Stop" and the wait cursor for it would change nothing seen.
    const uint32_t serial = ++m_runSerial;
    QMetaObject::invokeMethod(
        this,
        [this, serial] {
            // A queued call cannot be taken back: one queued for run 4 that arrives after run 5
            // has started must not step run 5.
            if (serial == m_runSerial)
                RunChunk();
        },
        Qt::QueuedConnection);
}

void CAGRunController::RunChunk() {
    // A late tick or queued call may arrive after the run has ended; it then does nothing.
    if (m_lastResult != kRunning || !m_engine)
        return;
    // A stop noted before this chunk lets no further step through, so the result is still kRunning
    // when EndRun turns it into kCancelled.
    for (int i = 0; i < kStepsPerChunk && m_lastResult == kRunning && !m_stopRequested; ++i) {
        ++m_steps;
        m_lastResult = m_engine->Step();
    }
    if (m_lastResult == kRunning && !m_stopRequested) {
        // The maximum is raised by EndRun when a run took more steps than it allows for; until
        // then the cap holds a longer run at the end of the bar.
        m_progressPos = std::min(m_progressPos + kStepsPerChunk, m_progressMax);
        emit changed();
        m_chunkTimer.start();
        return;
    }
    EndRun();
}

void CAGRunController::EndRun() {
    const int32_t record = m_runRecord;
    // Taken before WriteResults, whose message box may let Close drop the document. The reference
    // keeps the record alive for the lines after it.
    const RefPtr<VekWVX::Record> rec = Job() ? Job()->GetRecord(record) : RefPtr<VekWVX::Record>();
    if (m_engine) {
        if (m_steps > m_progressMax)
            m_progressMax = m_steps;
        m_progressPos = 0;
        // Has to be set before WriteResults, which leaves calipers and confidences alone for a
        // cancelled run.
        if (m_stopRequested)
            m_lastResult = kCancelled;
        WriteResults(record);
    }
    m_currentEnabled = rec && rec->IsDone();
    if (m_lastResult == 0 && rec)
        rec->SetGauged(1);
    // Set after a cancelled or failed run too, so that the next OnNext goes on to the following
    // record.
    m_lastGauged = record;
    // A box of the run may have let the user close the dialog meanwhile.
    if (m_doc)
        m_doc->SetModifiedFlag(true);
    m_engine.reset();
    m_runRecord = -1;
    FinishRecord(record, m_runHadItem);
}

// Drops the run without EndRun: no results are written and no signal is sent. The result
// kCancelled also makes a chunk call that is still queued return at once.
void CAGRunController::AbortRun() {
    m_chunkTimer.stop();
    m_engine.reset();
    m_runRecord = -1;
    m_lastResult = kCancelled;
}

void CAGRunController::WriteResults(int32_t record) {
    const RefPtr<VekWVX::Record> rec = Job()->GetRecord(record);
    const int32_t n = m_doc->GetLayerCount(record) - 1;
    if (m_lastResult == 0) {
        // Only the boundaries the engine placed.
        const int32_t boundaries = std::min(n, m_engine->GetMarkerCount());
        // With 5 layers n is 4. If the engine placed 3 markers, boundaries 0 to 2 get calipers,
        // layers 1 and 2 get confidences, and layer 3 keeps the one it had.
        for (int32_t b = 0; b < boundaries; ++b) {
            // The position passes through 16 unsigned bits, so 40000 is stored as -25536 with the
            // same bit pattern.
            const auto caliper =
                static_cast<int16_t>(static_cast<uint16_t>(m_engine->GetCaliper(b)));
            m_doc->SetCaliper(record, b, caliper);
            // Layer 0 has no boundary before it, so it gets no confidence.
            if (b < 1)
                continue;
            // A layer is as certain as the weaker of its two boundaries: 0.9 and 0.7 give 0.7.
            double v = std::fabs(std::min(m_engine->GetBoundaryConfidence(b - 1),
                                          m_engine->GetBoundaryConfidence(b)));
            // The minus sign marks a layer as too thin while keeping the size of its confidence.
            // With a limit of 0.6 the 0.7 is stored as -0.7, but 0.5 stays positive. The engine's
            // layer index is one less than the job's.
            if (m_engine->GetLayerTooThinParam() && m_engine->IsLayerTooThin(b - 1) &&
                v >= m_engine->GetLayerTooThinConfidence())
                v = -v;
            rec->GetLayer(b)->SetConfidence(static_cast<float>(v));
        }
    } else if (m_lastResult != kCancelled && m_lastResult != kNoResult) {
        // After an engine error the inner layers, 1 to n - 1, drop to zero confidence, while the
        // calipers stay where they were.
        for (int32_t b = 1; b < n; ++b)
            rec->GetLayer(b)->SetConfidence(0.0f);
        Report(BoxKind::kError, ResultText(m_lastResult), record);
    }
}

void CAGRunController::FinishRecord(int32_t record, bool hadItem) {
    // The tree image changes only after a successful run that began with a record selected; a
    // failed one keeps its old image.
    if (m_lastResult == 0 && hadItem)
        SetTreeImage(record);
    if (JobAutogaugeView* view = View(); view && record >= 0)
        view->RefreshRecordImage(record);
    EnableRunButtons();
    emit changed();
    // The next record starts from a timer tick, not from a call here, so the event loop runs in
    // between and the stack does not grow with the walk. A box answered with Cancel has already
    // cleared m_all.
    if (m_all)
        m_walkTimer.start();
    // Close may have run while a message box of this record was open; the signal waits until the
    // record is finished.
    if (m_closeRequested)
        emit closeRequested();
}

void CAGRunController::SetTreeImage(int32_t record) {
    if (!Job())
        return;
    const RefPtr<VekWVX::Record> rec = Job()->GetRecord(record);
    if (!rec)
        return;
    int32_t image = CWVXDoc::kImageGaugedConfidenceHidden;
    if (COptions::ShowAutogaugeConfidence) {
        // Starts at full confidence, so a stack without inner layers counts as at the threshold.
        // The loop leaves out the first and last layer, and a negative, too-thin confidence pulls
        // the minimum down.
        double m = 1.0;
        for (int32_t layer = 1; layer + 1 < rec->GetLayerCount(); ++layer)
            m = std::min(m, static_cast<double>(rec->GetLayer(layer)->GetConfidence()));
        // The 0.005 lets through what rounds to the threshold. At 80 percent a minimum of 0.796
        // gives 0.801 and passes, while 0.79 gives 0.795 and falls below.
        image = m + 0.005 < m_threshold / 100.0 ? CWVXDoc::kImageGaugedBelowThreshold
                                                : CWVXDoc::kImageGaugedAtThreshold;
    }
    m_doc->SetRecordImage(record, image);
    m_doc->SetSavedImage(record, image);
}

void CAGRunController::Close(bool finishRun) {
    if (m_closed)
        return;
    // Loading a file already remembers its path, so the field is stored here only when nothing is
    // loaded or the text differs from the loaded path.
    if (!m_source.IsFileLoaded() || m_source.GetFieldText() != m_source.GetLoadedPath())
        StoreCalPath(m_source.GetFieldText());
    m_walkTimer.stop();
    // Cleared before the run is ended below, or FinishRecord would arm the walk timer again.
    m_all = false;
    // The document may go right after this: a run in progress ends now.
    if (m_lastResult == kRunning) {
        if (finishRun && !m_stopRequested)
            FinishRunNow();
        else
            AbortRun();
    }
    // These are set only now because ending the run above still needs the document, and
    // FinishRecord would send closeRequested if the flag were already set.
    m_stopRequested = true;
    m_closeRequested = true;
    m_closed = true;
    m_doc = nullptr;
}

void CAGRunController::FinishRunNow() {
    m_chunkTimer.stop();
    // Steps without going back to the event loop, so the caller waits here until the engine gives
    // a final result.
    while (m_lastResult == kRunning && m_engine) {
        ++m_steps;
        m_lastResult = m_engine->Step();
    }
    EndRun();
}

// ---------------------------------------------------------------------------------------------
// Messages

void CAGRunController::Report(BoxKind kind, const std::string& text, int32_t record) {
    // A batch collects its messages and shows no box, a single run shows a plain box, and a walk
    // offers to go on, ignore or cancel.
    if (m_batch) {
        AddBatchMessage(text, record);
        return;
    }
    if (!m_all) {
        ShowMessageBox(text, kMbOk | kMbIconExclamation);
        return;
    }
    // A reference, so that the answer "Ignore" silences only this kind of message for the rest of
    // the walk: ignoring missing matches still lets errors through.
    bool& ignore = kind == BoxKind::kNoMatch ? m_ignoreNoMatch : m_ignoreErrors;
    if (ignore)
        return;
    // Yes reads "OK" and No "Ignore".
    static const unsigned kCaptions[10] = {0, 0, 0, 0, 0, 0, 1, 5, 0, 0};
    const int answer = ShowMessageBox(text + VekLoadString(kWalkChoicesText),
                                      kMbYesNoCancel | kMbIconExclamation, kCaptions);
    if (answer == kIdNo)
        ignore = true;
    else if (answer == kIdCancel)
        StopAutogaugeAll();
}

void CAGRunController::AddBatchMessage(const std::string& text, int32_t record) {
    // Only the kept message is cut to kBatchMessageSize - 1 characters; the event log gets the
    // whole text.
    m_batchMessages.push_back({text.substr(0, kBatchMessageSize - 1), record});
    EventLog().Write(EventLog::kInformation, text);
}

std::vector<JobAutogaugeMessage> CAGRunController::TakeBatchMessages() {
    std::vector<JobAutogaugeMessage> messages;
    // The swap empties the collected list, so each message is handed out once.
    messages.swap(m_batchMessages);
    return messages;
}

// ---------------------------------------------------------------------------------------------
// Buttons, record, source

void CAGRunController::EnableRunButtons() {
    if (!COptions::AutogaugeAdvancedLayout)
        return;
    if (m_lastResult == kRunning) {
        // "Next" stops the run; "Current" waits for its end.
        m_currentEnabled = false;
        m_nextEnabled = !m_all;
        return;
    }
    // Between two records of a walk, or while the selection is moving, neither button may start a
    // run of its own.
    if (m_selecting || m_all) {
        m_currentEnabled = m_nextEnabled = false;
        return;
    }
    const int32_t current = CurrentRecord();
    const VekWVX* job = Job();
    const RefPtr<VekWVX::Record> record = job ? job->GetRecord(current) : RefPtr<VekWVX::Record>();
    const int32_t index = m_source.GetPage() == CAGCalSource::kCalFilePage
                              ? m_source.GetChosenRecord()
                              : (job ? m_source.FindGuideRecord(*job, current) : -1);
    m_currentEnabled = index >= 0 && record && record->IsDone();
    // The same comparison as in OnNext, which moves on only from the record last gauged.
    m_nextEnabled = m_lastGauged == current;
}

void CAGRunController::SyncToCurrentRecord() {
    if (!m_doc)
        return;
    const int32_t current = CurrentRecord();
    m_panelName = m_doc->GetPanelName(current) ? m_doc->GetPanelName(current) : "";
    // A panel without a row in the guide list gives -1, which clears the row selection.
    m_source.SelectRow(m_source.FindRow(m_panelName));
    // Refills the record choice for the new record, which EnableRunButtons then reads to decide on
    // "Current".
    LoadCalFile();
    EnableRunButtons();
    m_source.FollowRecord(current);
    emit changed();
}

bool CAGRunController::IsCurrentRecordInGuideList() const {
    return m_source.FindRow(m_panelName) >= 0;
}

void CAGRunController::ShowSourcePage(int page) {
    m_source.ShowPage(page);
    emit changed();
}

void CAGRunController::OnSourceTabChange(int page) {
    page = page != 0 ? CAGCalSource::kCalFilePage : CAGCalSource::kGuideListPage;
    ShowSourcePage(page);
    // Typed text is otherwise held only in the field, so it is stored when the user leaves the
    // calibration-file page.
    if (page == CAGCalSource::kGuideListPage)
        COptions::StoreAutogaugeCalPath(m_source.GetFieldText());
    COptions::StoreAutogaugeSourceTab(page);
    // Showing the page made the source forget its file, so this reads it again before the buttons
    // are worked out.
    LoadCalFile();
    EnableRunButtons();
    emit changed();
}

void CAGRunController::SetCalibrationFilePath(const std::string& path) {
    // Neither loads nor stores the path; that waits for a load, a change of page or Close.
    m_source.SetFieldText(path);
    emit changed();
}

void CAGRunController::StoreCalPath(const std::string& path) {
    COptions::StoreAutogaugeCalPath(path);
}

void CAGRunController::OnBrowsed(const std::string& path) {
    m_source.SetFieldText(path);
    // Unlike typed text, a browsed path is stored at once, and the sync that follows loads the
    // file.
    StoreCalPath(path);
    SyncToCurrentRecord();
}

void CAGRunController::OnCalRecordChange(int entry) {
    m_source.SelectChoice(entry);
    // Only "Current" depends on the choice; "Next" hangs on the record last gauged and is left as
    // it was.
    m_currentEnabled = m_source.GetRememberedRecord() >= 0;
    emit changed();
}

void CAGRunController::OnAddGuideWave() {
    if (!m_doc)
        return;
    const VekWVX* job = Job();
    const int32_t current = CurrentRecord();
    const RefPtr<VekWVX::Record> record = job ? job->GetRecord(current) : RefPtr<VekWVX::Record>();
    if (!record)
        return;
    if (record->GetLayerCount() < 1) {
        Report(BoxKind::kError, VekLoadString(kNotCapturedText), current);
        return;
    }
    // Read at each use, so edits to the INI file count at once; if it cannot be read, the groups
    // from before stay in use.
    CAGCalSource::LoadGroups(CAGParameters::SelectedIniPath(), m_groups);
    JobAutogaugeView* view = View();
    const RefPtr<Data<short>> wave = view ? view->GetDisplayedWave() : RefPtr<Data<short>>();
    const char* panel = m_doc->GetPanelName(current);
    const CAGCalSource::AddResult result =
        m_source.AddGuideWave(*job, current, panel ? panel : "", wave, m_groups);
    // The other refusals, such as a record already listed, pass without a message.
    if (result == CAGCalSource::AddResult::kUnplacedCaliper)
        Report(BoxKind::kError, VekLoadString(kUnplacedCaliperText), current);
    LoadCalFile();
    EnableRunButtons();
    emit changed();
}

void CAGRunController::OnRemoveGuideWave() {
    if (!m_doc || !Job())
        return;
    m_source.RemoveSelectedGuideWave(*Job());
    // Without the removed wave the record shown may have no fitting guide left, so the buttons are
    // worked out again.
    LoadCalFile();
    EnableRunButtons();
    emit changed();
}

void CAGRunController::OnGroup(const std::function<std::optional<std::string>(
                                   const std::vector<std::string>&, const std::string&)>& choose) {
    const VekWVX* job = Job();
    if (!job)
        return;
    const int32_t k = m_source.SelectedRowGuideRecord(*job);
    // Makes the row's guide record the current one, which is where the group offered to the user
    // is read from below.
    if (k < 0 || !m_source.TakeCalRecord(k))
        return;
    CAGCalSource::LoadGroups(CAGParameters::SelectedIniPath(), m_groups);
    const char* group = m_source.GetCurrentCalRecord()->GetGroup();
    const std::optional<std::string> chosen = choose(m_groups.names, group ? group : "");
    // No value means that nothing was chosen, and the group stays; an empty string is a value and
    // is set.
    if (chosen)
        m_source.SetSelectedRowGroup(*job, *chosen);
    emit changed();
}

// ---------------------------------------------------------------------------------------------
// Settings

void CAGRunController::SetThresholdText(const std::string& text) {
    // A percentage: what lies outside 0..100 is brought to the nearer end.
    const int32_t value = std::clamp(DecimalOf(text), 0, 100);
    m_threshold = value;
    // Written to the settings only when it differs. "150" ends up as 100, and "-5" or a text
    // without digits as 0.
    if (value != COptions::AutogaugeThreshold)
        COptions::StoreAutogaugeThreshold(value);
    emit changed();
}

void CAGRunController::OnDefaults() {
    m_threshold = kSettingsDefaults.autogaugeThreshold;
    if (COptions::AutogaugeThreshold != m_threshold)
        COptions::StoreAutogaugeThreshold(m_threshold);
    // In memory only, as a choice in the list is: the file gets it at the next save.
    COptions::SetAutogaugeIniIndex(COptions::GetAutogaugeIniFiles().empty() ? -1 : 0);
    emit changed();
}

void CAGRunController::OnConfigChange(int index) {
    const std::vector<std::string>& files = COptions::GetAutogaugeIniFiles();
    if (files.empty() || index < 0)
        return;
    const int32_t last = static_cast<int32_t>(files.size()) - 1;
    const int32_t chosen = std::min(index, last);
    // Both sides are limited to the last entry, as in SelectedIniPath: with 3 files a setting of 7
    // counts as 2, so picking entry 2 changes nothing and causes no new load.
    if (chosen == std::min(COptions::AutogaugeIniIndex, last))
        return;
    COptions::SetAutogaugeIniIndex(chosen);  // in memory: the file gets it at the next save
    // Marks the file for loading, so the next run reads it and builds a new table.
    m_params.Choose(files[static_cast<size_t>(chosen)]);
    emit changed();
}

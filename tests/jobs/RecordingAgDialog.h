/*
 * Stands in for the job window's Autogauge dialog with no gauging behind it: commands append to
 * one list, so their order can be checked, and queries answer from public members. Only
 * StopAutogaugeAll and ClearWrapped change a flag themselves.
 */
#pragma once
// An Autogauge dialog made in the test: its flags are set by the test, and every operation the
// job window calls is recorded by name, in order.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "jobs/JobAutogauge.h"

class RecordingAgDialog : public JobAutogaugeDialog {
public:
    // Leaves running untouched; a test that needs a walk in progress sets the flag itself.
    void OnAutogaugeAll() override { calls.push_back("AutogaugeAll"); }
    bool IsAutogaugeAllRunning() const override { return running; }
    void StopAutogaugeAll() override {
        calls.push_back("Stop");
        running = false;
    }
    void OnNext() override { calls.push_back("Next"); }
    void OnAddGuideWave() override { calls.push_back("AddGuide"); }
    void OnRemoveGuideWave() override { calls.push_back("RemoveGuide"); }
    void SyncToCurrentRecord() override { calls.push_back("Sync"); }
    void OnCancel() override { calls.push_back("Cancel"); }
    bool IsSelectingRecord() const override { return selecting; }
    bool IsWrapped() const override { return wrapped; }
    void ClearWrapped() override {
        calls.push_back("ClearWrapped");
        wrapped = false;
    }
    // Matches whole texts in any letter case: with "PR1" in guides, "pr1" is found but "PR" is
    // not. Sizes are compared first because std::equal reads g.size() characters from text.
    bool GuideListContains(const std::string& text) const override {
        for (const std::string& g : guides)
            if (g.size() == text.size() &&
                std::equal(g.begin(), g.end(), text.begin(),
                           [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
                return true;
        return false;
    }
    // Accepted without an entry in calls.
    void ShowSourcePage(int32_t) override {}
    void SetCalibrationFilePath(const std::string&) override {}
    bool IsCalibrationFileRead() const override { return false; }
    std::vector<JobAutogaugeMessage> TakeBatchMessages() override { return {}; }

    bool running = false;
    bool selecting = false;
    bool wrapped = false;
    std::vector<std::string> guides;
    std::vector<std::string> calls;
};

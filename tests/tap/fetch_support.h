// What the tests of the retrieval worker share: a stand-in for the window, the spool
// folder of a run, and a catalogue with a job and a run of one protocol.
#pragma once

#include "tap/engine/Fetch.h"
#include "tap/engine/StationList.h"

#include "support/scratch_folder.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Stands in for the window: records what the worker shows and answers its questions
// from a script.
class RecordingUi : public FetchUi {
public:
    void SetProgress(int percent) override { progress.push_back(percent); }
    void SetStatusText(const std::string& text) override { statuses.push_back(text); }
    void HideProgress() override { ++hidden; }
    void RestoreCursor() override {}
    void ShowError(const std::string& text) override { errors.push_back(text); }
    FetchAnswer AskAbortRetryIgnore(const std::string& text) override
    {
        questions.push_back(text);
        if (answers.empty())
            return FetchAnswer::Abort;
        const FetchAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Cancel once the script is used up.
    bool AskOkCancel(const std::string& text, const std::string& caption) override
    {
        questions.push_back(text);
        questionCaptions.push_back(caption);
        if (okAnswers.empty())
            return false;
        const bool ok = okAnswers.front();
        okAnswers.pop_front();
        return ok;
    }
    void Beep() override { ++beeps; }
    void PostFetchDone() override { ++done; }

    std::vector<int> progress;
    std::vector<std::string> statuses;
    std::vector<std::string> errors;
    std::vector<std::string> questions;
    std::vector<std::string> questionCaptions;
    std::deque<FetchAnswer> answers;
    std::deque<bool> okAnswers;
    int hidden = 0;
    int beeps = 0;
    int done = 0;
};

// Points the spool file at a folder of its own while it lives, so a test can see
// that a run leaves nothing there.
struct SpoolFolder {
    explicit SpoolFolder(const ScratchFolder& dir)
        : path(dir.file("tmp"))
        , oldTmp(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "")
    {
        std::filesystem::create_directory(path);
        setenv("TMPDIR", path.c_str(), 1);
    }
    ~SpoolFolder() { oldTmp.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", oldTmp.c_str(), 1); }
    bool Empty() const { return std::filesystem::is_empty(path); }

    std::string path;
    std::string oldTmp;
};

// A catalogue kept in a scratch folder, a job against a server on loopback whose table
// goes there, and runs of the protocol on the calling thread.
template <typename Protocol>
struct TapRunRig {
    TapRunRig(const char* iniName, bool locationCodes)
        : ini(dir.file(iniName))
        , catalogue(ini, locationCodes)
    {
        job.catalogue = &catalogue;
        job.server = "127.0.0.1";
        job.wfdiscPath = dir.file("out.wfdisc");
    }

    void Tick(const char* station, const char* channel, const char* location = "")
    {
        CStation* entry = catalogue.FindStation(station);
        ASSERT_NE(entry, nullptr) << station;
        CChannel* found = entry->FindChannel(channel, location);
        ASSERT_NE(found, nullptr) << channel;
        found->selected = 1;
    }

    void Run(double begin, double end)
    {
        job.begin = begin;
        job.end = end;
        run.Reset();
        RunFetch(protocol, job, run, ui);
    }

    ScratchFolder dir{"taptest"};
    std::string ini;
    CStationList catalogue;
    Protocol protocol;
    FetchJob job;
    CTapRun run;
    RecordingUi ui;
};

// Stands in for the window in tests of the retrieval worker: records what the worker
// shows and answers its questions from a script.
#pragma once

#include "tap/engine/Fetch.h"

#include <deque>
#include <string>
#include <vector>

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

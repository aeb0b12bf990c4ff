// A window for a retrieval without one: it counts the packets the worker shows, keeps
// the texts of its boxes, and answers every question as the user who wants nothing
// converted would (Abort, Cancel).
#pragma once

#include "tap/engine/Fetch.h"

#include <string>
#include <vector>

class QuietFetchUi : public FetchUi {
public:
    void SetProgress(int) override { ++packets; }
    void SetStatusText(const std::string&) override {}
    void HideProgress() override {}
    void RestoreCursor() override {}
    void ShowError(const std::string& text) override { errors.push_back(text); }
    FetchAnswer AskAbortRetryIgnore(const std::string& text) override
    {
        errors.push_back(text);
        return FetchAnswer::Abort;
    }
    bool AskOkCancel(const std::string& text, const std::string&) override
    {
        errors.push_back(text);
        return false;
    }
    void Beep() override {}
    void PostFetchDone() override {}

    long packets = 0;
    std::vector<std::string> errors;
};

// Test double of UiServices: records every call and answers from queues, so a
// test drives dialogs without a modal loop. Made current while it lives:
//
//   FakeUiServices ui;                 // installed
//   ui.messageBoxAnswers.push_back(IDNO);
//   dialog.onGetData();
//   ASSERT_EQ(ui.messageBoxes.size(), 1u);
//   EXPECT_EQ(ui.messageBoxes[0].text, "Not channel selected");
//
// With an empty answer queue a message box answers with its default button and
// a file dialog with an empty text (Cancel).
#pragma once

#include "controls/UiServices.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class FakeUiServices : public UiServices
{
public:
    struct MessageBoxCall
    {
        QPointer<QWidget> parent;
        QString text;
        QString caption;
        unsigned flags = 0;
    };
    struct ProgramCall
    {
        std::string path;
        std::vector<std::string> args;
    };
    enum class FileDialogKind { Open, Save, Folder };
    struct FileDialogCall
    {
        FileDialogKind kind = FileDialogKind::Open;
        QString caption;
        QString dir;
        QString filter;
        QString defaultSuffix;
    };

    FakeUiServices() : m_previous(setUiServices(this)) {}
    ~FakeUiServices() override { setUiServices(m_previous); }
    FakeUiServices(const FakeUiServices&) = delete;
    FakeUiServices& operator=(const FakeUiServices&) = delete;

    // Recorded calls, in order.
    std::vector<MessageBoxCall> messageBoxes;
    std::vector<unsigned> beeps;
    std::vector<QString> links;
    std::vector<ProgramCall> programs;
    std::vector<FileDialogCall> fileDialogs;

    // Answers, taken from the front.
    std::deque<int> messageBoxAnswers;
    std::deque<QString> fileDialogAnswers;
    bool openLinkResult = true;
    bool startProgramResult = true;
    std::string startProgramError = "cannot start";

    // Runs inside messageBox() after the call is recorded, while the caller
    // waits for the answer (to look at the state a box is shown in).
    std::function<void(const MessageBoxCall&)> onMessageBox;

    int messageBox(QWidget* parent, const QString& text, const QString& caption,
                   unsigned flags) override
    {
        messageBoxes.push_back({parent, text, caption, flags});
        if (onMessageBox)
            onMessageBox(messageBoxes.back());
        if (messageBoxAnswers.empty())
            return messageBoxDefaultAnswer(flags);
        const int answer = messageBoxAnswers.front();
        messageBoxAnswers.pop_front();
        return answer;
    }

    void beep(unsigned type) override { beeps.push_back(type); }

    bool openLink(const QString& url) override
    {
        links.push_back(url);
        return openLinkResult;
    }

    bool startProgram(const std::string& path, const std::vector<std::string>& args,
                      std::string* errorText) override
    {
        programs.push_back({path, args});
        if (!startProgramResult && errorText)
            *errorText = startProgramError;
        return startProgramResult;
    }

    QString getOpenFileName(QWidget*, const QString& caption, const QString& dir,
                            const QString& filter) override
    {
        return fileDialog({FileDialogKind::Open, caption, dir, filter, QString()});
    }

    QString getSaveFileName(QWidget*, const QString& caption, const QString& dir,
                            const QString& filter, const QString& defaultSuffix) override
    {
        return fileDialog({FileDialogKind::Save, caption, dir, filter, defaultSuffix});
    }

    QString browseForFolder(QWidget*, const QString& caption, const QString& dir) override
    {
        return fileDialog({FileDialogKind::Folder, caption, dir, QString(), QString()});
    }

private:
    QString fileDialog(const FileDialogCall& call)
    {
        fileDialogs.push_back(call);
        if (fileDialogAnswers.empty())
            return QString();
        const QString answer = fileDialogAnswers.front();
        fileDialogAnswers.pop_front();
        return answer;
    }

    UiServices* m_previous;
};

// The main dialog on the offscreen platform, with a machine, a settings file, a
// temporary folder and a PATH of the test's own, and a way to run Begin through to
// the output dialog.
#pragma once

#include "fake_system.h"
#include "frontend/DemuxApp.h"
#include "frontend/DemuxDlg.h"
#include "frontend/DemuxOutputDlg.h"
#include "support/FakeUiServices.h"
#include "tendrel_path.h"

#include "controls/HoverButton.h"
#include "frontend/WorkingDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

class DemuxDialog : public ::testing::Test {
public:
    void SetUp() override
    {
        g_cdMode = false;
        g_cdRootPath.clear();
        std::filesystem::create_directory(TempFolder());
        const char* tmp = std::getenv("TMPDIR");
        m_savedTmp = tmp != nullptr ? tmp : "";
        setenv("TMPDIR", TempFolder().c_str(), 1);
        std::filesystem::create_directory(StubFolder());
        writeFileContents(StubFolder() + "/lorvane", "#!/bin/sh\nexit 0\n");
        std::filesystem::permissions(StubFolder() + "/lorvane", std::filesystem::perms::owner_all);
    }

    void TearDown() override
    {
        dlg.reset();
        g_cdMode = false;
        g_cdRootPath.clear();
        if (m_savedTmp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", m_savedTmp.c_str(), 1);
    }

    void Open()
    {
        dlg = std::make_unique<CDemuxDlg>(ini, machine.System());
        dlg->SetCaptureTime(20000);
    }

    template <typename T = QWidget>
    T* Find(const char* id) const
    {
        T* widget = dlg->findChild<T*>(QLatin1String(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }

    void Click(const char* id) const
    {
        if (auto* button = Find<QAbstractButton>(id))
            button->click();
    }

    void Type(const char* id, const QString& text) const
    {
        if (auto* edit = Find<QLineEdit>(id))
            edit->setText(text);
    }

    // Disk input of the bundled raw data, revision 6, into <folder>/out1.
    void SetUpDiskRun(const char* outputDir = "out1")
    {
        Click("1001");
        Type("1002", QString::fromStdString(DemoRawData()));
        Find<QComboBox>("1029")->setCurrentIndex(4);
        Type("1006", QString::fromStdString(folder.path()));
        Type("1008", QLatin1String(outputDir));
    }

    // Presses Begin and waits until the run's output dialog has shown and been
    // closed; look sees the output dialog while it is shown.  False when no output
    // dialog came.
    bool BeginAndLook(const std::function<void(CDemuxOutputDlg*)>& look = nullptr)
    {
        bool seen = false;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            CDemuxOutputDlg* output = dlg->OutputDialog();
            if (output == nullptr || seen)
                return;
            seen = true;
            if (look)
                look(output);
            output->reject();
        });
        watcher.start(10);
        Click("1");
        return QTest::qWaitFor([&] { return seen && !dlg->OutputDialog(); }, 20000);
    }

    std::string TempFolder() const { return folder.file("tmp"); }
    std::string StubFolder() const { return folder.file("bin"); }
    bool TempFolderEmpty() const { return std::filesystem::is_empty(TempFolder()); }
    std::string Table(const char* outputDir = "out1") const { return folder.file(outputDir) + "/pfo.wfdisc"; }

    ScratchFolder folder{"demux-dialog"};
    FakeSystem machine;
    FakeUiServices ui;
    PathPrefix tendrel{TendrelFolder()};
    std::string ini = folder.file("dravinor.ini");
    std::unique_ptr<CDemuxDlg> dlg;

private:
    std::string m_savedTmp;
};

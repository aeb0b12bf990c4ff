// The main dialog driven as a user would: its settings, Begin's checks, and runs of
// the stand-in demultiplexer through to the viewer.
#include "dialog_fixture.h"

#include "controls/UiServices.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Without a settings file the dialog shows its built-in values: tape input, the revision-8 entry,
// station pfo, records 1 to 100, default range, byte swap on and raw headers off.
TEST_F(DemuxDialog, StartsFromTheBuiltInSettings)
{
    Open();
    EXPECT_EQ(dlg->windowTitle(), "Dravinor");
    EXPECT_TRUE(Find<QRadioButton>("1000")->isChecked());
    EXPECT_EQ(Find<QComboBox>("1029")->currentText(), "8   bit-shifted RX7");
    EXPECT_EQ(Find<QLineEdit>("1030")->text(), "pfo");
    EXPECT_EQ(Find<QLineEdit>("1027")->text(), "1");
    EXPECT_EQ(Find<QLineEdit>("1028")->text(), "100");
    EXPECT_TRUE(Find<QRadioButton>("1025")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("1020")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("1019")->isChecked());
    // Time tags are only for revision 10, so their box is disabled at the default revision.
    EXPECT_FALSE(Find<QCheckBox>("1040")->isEnabled());
    // No tape drive: the one entry that says so, and the list is off.
    auto* tapes = Find<QComboBox>("1031");
    EXPECT_EQ(tapes->currentText(), "No available tape device");
    EXPECT_FALSE(tapes->isEnabled());
    EXPECT_FALSE(tapes->isHidden());
    EXPECT_TRUE(Find<QLineEdit>("1002")->isHidden());
    EXPECT_FALSE(Find<QComboBox>("1041")->isEnabled()) << "no CD-ROM drive";
    EXPECT_FALSE(Find("1042")->isEnabled());

    // Without a working directory the output directory is looked for in the root.
    Click("1");
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text, "Directory already exists");
    Type("1008", "ovu-no-such-directory");
    Click("1");
    ASSERT_EQ(ui.messageBoxes.size(), 2u);
    EXPECT_EQ(ui.messageBoxes[1].text, "There is no available tape device");
    EXPECT_EQ(ui.messageBoxes[1].caption, "Error");
    EXPECT_EQ(ui.messageBoxes[1].flags, MB_OK | MB_ICONERROR);
    // Neither of the stopped Begins writes the settings file.
    EXPECT_FALSE(std::filesystem::exists(ini)) << "a Begin that stops writes no settings";
}

TEST_F(DemuxDialog, StartsFromTheSettingsFile)
{
    // INPUTTYPE=1 is disk input, and FORMAT=8 is the index of the revision-10 entry, so the dialog
    // opens with time tags available.
    writeFileContents(ini, "[PARAM]\nWORKING DIRECTORY=/w\nOUTPUT DIRECTORY=o\nSTATION=abc\nINPUTTYPE=1\n"
                   "INPUT SOURCE NAME=/data/x.raw\nRECORD1=5\nRECORD2=20\nDBDIR=/db\nWRITERAWHEADER=1\nFORMAT=8\n");
    Open();
    EXPECT_TRUE(Find<QRadioButton>("1001")->isChecked());
    EXPECT_EQ(Find<QLineEdit>("1002")->text(), "/data/x.raw");
    EXPECT_FALSE(Find("1002")->isHidden());
    EXPECT_TRUE(Find("1031")->isHidden());
    EXPECT_EQ(Find<QLineEdit>("1006")->text(), "/w");
    EXPECT_EQ(Find<QLineEdit>("1008")->text(), "o");
    EXPECT_EQ(Find<QLineEdit>("1030")->text(), "abc");
    EXPECT_EQ(Find<QLineEdit>("1004")->text(), "/db");
    EXPECT_EQ(Find<QLineEdit>("1027")->text(), "5");
    EXPECT_EQ(Find<QLineEdit>("1028")->text(), "20");
    EXPECT_TRUE(Find<QCheckBox>("1019")->isChecked());
    EXPECT_EQ(Find<QComboBox>("1029")->currentText(), "10 ZEL");
    // Revision 10 takes time tags, not byte swapping or raw headers.
    EXPECT_TRUE(Find("1040")->isEnabled());
    EXPECT_FALSE(Find("1019")->isEnabled());
    EXPECT_FALSE(Find("1020")->isEnabled());
    EXPECT_TRUE(Find("1004")->isEnabled());
    // OnFormatRevisionChange is called directly after the index change, and the enabled states
    // flip back for the revision-2 entry.
    Find<QComboBox>("1029")->setCurrentIndex(0);
    dlg->OnFormatRevisionChange();
    EXPECT_FALSE(Find("1040")->isEnabled());
    EXPECT_TRUE(Find("1019")->isEnabled());
}

TEST_F(DemuxDialog, TapeDrivesAreListedAndReplaceTheStoredText)
{
    // Two tape devices are added out of order. The list sorts them, drops the second field of each
    // address and appends a blank. The stored "/dev/typed" is replaced by the first entry.
    machine.AddScsiDevice("1:0:4:0", 1);
    machine.AddScsiDevice("0:0:3:0", 1);
    writeFileContents(ini, "[PARAM]\nINPUTTYPE=-2\nINPUT SOURCE NAME=/dev/typed\n");
    Open();
    auto* tapes = Find<QComboBox>("1031");
    EXPECT_TRUE(Find<QRadioButton>("1000")->isChecked()) << "a negative input type is tape";
    EXPECT_TRUE(tapes->isEnabled());
    ASSERT_EQ(tapes->count(), 2);
    EXPECT_EQ(tapes->itemText(0), "/dev/0:3:0 ");
    EXPECT_EQ(tapes->itemText(1), "/dev/1:4:0 ");
    EXPECT_EQ(tapes->currentText(), "/dev/0:3:0 ");
}

TEST_F(DemuxDialog, BeginChecksInOrderAndStopsAtTheFirstFault)
{
    // Only "exists" is created. The cases that use it need the output-directory check to fail,
    // while "new" must never be created.
    std::filesystem::create_directory(folder.file("exists"));
    struct BeginCase {
        const char* name;
        std::function<void(DemuxDialog&)> change;
        // A null message means the case expects a single beep and no message box.
        const char* message; // nullptr: a beep
        const char* focus;
    };
    const BeginCase cases[] = {
        {"a record edit without a number",
         [](DemuxDialog& t) {
             t.Type("1008", "exists");
             t.Type("1027", "abc");
         },
         "Please enter an integer.", "1027"},
        {"the output directory exists", [](DemuxDialog& t) { t.Type("1008", "exists"); }, "Directory already exists",
         "1008"},
        {"an empty output directory name in an existing working directory",
         [](DemuxDialog& t) { t.Type("1008", ""); }, "Directory already exists", "1008"},
        {"no revision",
         [](DemuxDialog& t) {
             // The revision and the input are both cleared; the revision check fires first, with a
             // beep and focus on the revision list.
             t.Find<QComboBox>("1029")->setCurrentIndex(-1);
             t.Type("1002", "");
         },
         nullptr, "1029"},
        {"no input file",
         [](DemuxDialog& t) {
             t.Type("1002", "");
             t.Type("1030", "");
         },
         nullptr, "1002"},
        {"no station", [](DemuxDialog& t) { t.Type("1030", ""); }, nullptr, "1030"},
    };
    for (const BeginCase& c : cases) {
        Open();
        // Each case reopens the dialog and starts from a valid disk run writing to "new" before
        // breaking things.
        SetUpDiskRun("new");
        c.change(*this);
        // Messages and beeps from opening and setup are cleared, so only what Begin produces is
        // counted.
        ui.messageBoxes.clear();
        ui.beeps.clear();
        Click("1");
        EXPECT_FALSE(dlg->Running()) << c.name;
        if (c.message != nullptr) {
            ASSERT_EQ(ui.messageBoxes.size(), 1u) << c.name;
            EXPECT_EQ(ui.messageBoxes[0].text, c.message) << c.name;
            EXPECT_TRUE(ui.beeps.empty()) << c.name;
        } else {
            EXPECT_TRUE(ui.messageBoxes.empty()) << c.name;
            EXPECT_EQ(ui.beeps, std::vector<unsigned>{MB_OK}) << c.name;
        }
        EXPECT_EQ(dlg->focusWidget(), Find(c.focus)) << c.name;
        // No stopped Begin writes settings or creates the output folder.
        EXPECT_FALSE(std::filesystem::exists(ini)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(folder.file("new"))) << c.name;
    }
}

// Quit saves the working directory from the settings file, not the edited "/edited", because only
// a Begin updates the directories. Input type, source, last record and revision index are saved as
// shown.
TEST_F(DemuxDialog, QuitKeepsTheDirectoriesOfTheLastBeginAndTheChoicesAsShown)
{
    writeFileContents(ini, "[PARAM]\nWORKING DIRECTORY=/before\nINPUTTYPE=0\n");
    Open();
    Click("1001");
    Type("1002", "/data/y.raw");
    Type("1006", "/edited");
    Type("1028", "77");
    Find<QComboBox>("1029")->setCurrentIndex(2);
    Click("2");
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    std::string text = fileContents(ini);
    // Carriage returns are removed so the searches below work whatever line endings are written.
    std::erase(text, '\r');
    EXPECT_NE(text.find("WORKING DIRECTORY=/before\n"), std::string::npos) << text;
    EXPECT_NE(text.find("INPUTTYPE=1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("INPUT SOURCE NAME=/data/y.raw\n"), std::string::npos) << text;
    EXPECT_NE(text.find("RECORD2=77\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FORMAT=2\n"), std::string::npos) << text;
}

TEST_F(DemuxDialog, ARunOpensItsTableInTheViewer)
{
    // The stub folder is put in front of the search path, so the viewer that is found is the
    // test's, as the path check below confirms.
    PathPrefix stub(StubFolder());
    Open();
    SetUpDiskRun();
    QString text;
    bool viewDataEnabled = false;
    ASSERT_TRUE(BeginAndLook([&](CDemuxOutputDlg* output) {
        // Inside the callback the output dialog is open, the main dialog is enabled again and the
        // working window is gone. View Data is pressed twice.
        EXPECT_TRUE(dlg->isEnabled());
        EXPECT_EQ(dlg->WorkingWindow(), nullptr);
        EXPECT_EQ(output->windowTitle(), "Tendrel output");
        text = output->findChild<QPlainTextEdit*>(QStringLiteral("1031"))->toPlainText();
        auto* viewData = output->findChild<QPushButton*>(QStringLiteral("1035"));
        viewDataEnabled = viewData->isEnabled();
        viewData->click();
        viewData->click();
    }));
    EXPECT_TRUE(viewDataEnabled);
    EXPECT_TRUE(text.contains(QStringLiteral("Output file name: ") + QString::fromStdString(Table()))) << text.toStdString();
    EXPECT_TRUE(dlg->isEnabled());
    EXPECT_EQ(dlg->WorkingWindow(), nullptr);
    // Two presses, two viewers, each on the table the run wrote.
    ASSERT_EQ(ui.programs.size(), 2u);
    EXPECT_EQ(ui.programs[0].path, StubFolder() + "/lorvane");
    EXPECT_EQ(ui.programs[0].args, std::vector<std::string>{Table()});
    // The table holds three rows, one for each segment of the demo data.
    EXPECT_EQ(fileContents(Table()).size(), 3 * 284u);
    EXPECT_NE(fileContents(ini).find("OUTPUT DIRECTORY=out1"), std::string::npos);
}

TEST_F(DemuxDialog, ATapeRunReadsTheDriveOfTheList)
{
    // The stand-in finds the drive's non-rewinding device through the same tree.
    machine.AddScsiDevice("0:0:3:0", 1);
    // Fake device folders go under the drive's entry, and the demo data becomes dev/nst0. Two
    // environment variables point the program at these fake roots and are unset after the run.
    const std::string tapeFolder = machine.SysRoot() + "/bus/scsi/devices/0:0:3:0/scsi_tape";
    for (const char* name : {"st0", "nst0", "nst0a"})
        std::filesystem::create_directories(tapeFolder + "/" + name);
    std::filesystem::create_directory(folder.file("dev"));
    std::filesystem::copy_file(DemoRawData(), folder.file("dev") + "/nst0");
    setenv("TENDREL_SYSFS_ROOT", machine.SysRoot().c_str(), 1);
    setenv("TENDREL_DEV_ROOT", folder.file("dev").c_str(), 1);
    Open();
    Find<QComboBox>("1029")->setCurrentIndex(4);
    Type("1006", QString::fromStdString(folder.path()));
    Type("1008", "out1");
    // The range choice with records 2 to 3 limits the run, which the output reports as "2
    // records".
    Find<QRadioButton>("1026")->click();
    Type("1027", "2");
    Type("1028", "3");
    QString text;
    ASSERT_TRUE(BeginAndLook([&](CDemuxOutputDlg* output) {
        text = output->findChild<QPlainTextEdit*>(QStringLiteral("1031"))->toPlainText();
    }));
    unsetenv("TENDREL_SYSFS_ROOT");
    unsetenv("TENDREL_DEV_ROOT");
    EXPECT_TRUE(text.contains(QString::fromStdString("input: " + folder.file("dev") + "/nst0\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2 records demultiplexed into 3 segments"))) << text.toStdString();
    // The list entry, trailing blank included, is saved as the source name.
    EXPECT_NE(fileContents(ini).find("INPUT SOURCE NAME=/dev/0:3:0 "), std::string::npos);
}

TEST_F(DemuxDialog, AViewerThatCannotStartIsReported)
{
    Open();
    SetUpDiskRun();
    // The fake start of the viewer fails. The output dialog must stay open, and one error box with
    // the application caption reports it.
    ui.startProgramResult = false;
    PathPrefix stub(StubFolder());
    bool stillOpen = false;
    ASSERT_TRUE(BeginAndLook([&](CDemuxOutputDlg* output) {
        output->OnViewData();
        stillOpen = output->isVisible();
    }));
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text, "Can not start lorvane.exe");
    EXPECT_EQ(ui.messageBoxes[0].caption, "Dravinor");
    EXPECT_EQ(ui.messageBoxes[0].flags, MB_OK | MB_ICONERROR);
}

TEST_F(DemuxDialog, RevisionTenRunsTheOtherDemultiplexer)
{
    Open();
    SetUpDiskRun();
    // Index 8 is revision 10, so the second program runs. The time-tag box is enabled by the
    // handler and then checked, so a time tag line appears.
    Find<QComboBox>("1029")->setCurrentIndex(8);
    dlg->OnFormatRevisionChange();
    Find<QCheckBox>("1040")->setChecked(true);
    QString text;
    ASSERT_TRUE(BeginAndLook([&](CDemuxOutputDlg* output) {
        text = output->findChild<QPlainTextEdit*>(QStringLiteral("1031"))->toPlainText();
    }));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Tendrel10 (stand-in), ZEL format, station pfo"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("time tag 1: 2005:152-12:00:00.000"))) << text.toStdString();
}

TEST_F(DemuxDialog, AFailedStartShowsItsReasonAndNoViewData)
{
    // PATH holds only the stub folder, where the demultiplexer cannot be found. The output shows
    // just the reason, and View Data stays disabled.
    setenv("PATH", StubFolder().c_str(), 1);
    Open();
    SetUpDiskRun();
    QString text;
    bool viewDataEnabled = true;
    ASSERT_TRUE(BeginAndLook([&](CDemuxOutputDlg* output) {
        text = output->findChild<QPlainTextEdit*>(QStringLiteral("1031"))->toPlainText();
        viewDataEnabled = output->findChild<QPushButton*>(QStringLiteral("1035"))->isEnabled();
    }));
    EXPECT_EQ(text, "Tendrel was found neither in the program's folder nor on PATH");
    EXPECT_FALSE(viewDataEnabled);
}

TEST_F(DemuxDialog, NoSecondRunWhileTheFirstProgramStillRuns)
{
    // The program lingers 2.5 s but output is captured for only 1.5 s. The output dialog therefore
    // opens while the program still runs, with View Data disabled, and a second Begin must only
    // beep.
    TendrelBehaviour linger("linger=2.5");
    Open();
    dlg->SetCaptureTime(1500);
    SetUpDiskRun();
    QString text;
    ASSERT_TRUE(BeginAndLook([&](CDemuxOutputDlg* output) {
        text = output->findChild<QPlainTextEdit*>(QStringLiteral("1031"))->toPlainText();
        EXPECT_FALSE(output->findChild<QPushButton*>(QStringLiteral("1035"))->isEnabled());
    }));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Tendrel (stand-in)"))) << text.toStdString();
    Type("1008", "out2");
    ui.beeps.clear();
    Click("1");
    EXPECT_FALSE(dlg->Running());
    EXPECT_EQ(ui.beeps, std::vector<unsigned>{MB_OK});
    // Once it has written its table and ended, Begin runs again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(Table()); }, 10000));
    dlg->SetCaptureTime(20000);
    unsetenv("TENDREL_BEHAVIOUR");
    bool ran = false;
    for (int attempt = 0; attempt < 50 && !ran; ++attempt) {
        QTest::qWait(100);
        ui.beeps.clear();
        ran = BeginAndLook() && ui.beeps.empty();
    }
    EXPECT_TRUE(ran);
    EXPECT_TRUE(std::filesystem::exists(Table("out2")));
}

TEST_F(DemuxDialog, EscapeAndTheCloseBoxDoNotEndARun)
{
    TendrelBehaviour linger("linger=0.5");
    Open();
    SetUpDiskRun();
    Click("1");
    ASSERT_TRUE(dlg->Running());
    EXPECT_FALSE(dlg->isEnabled());
    ASSERT_NE(dlg->WorkingWindow(), nullptr);
    EXPECT_TRUE(dlg->WorkingWindow()->isVisible());
    ui.beeps.clear();
    // Closing the dialog during a run only beeps. Escape on the working window leaves it visible.
    dlg->reject();
    EXPECT_TRUE(dlg->Running());
    EXPECT_EQ(ui.beeps, std::vector<unsigned>{MB_OK});
    QTest::keyClick(dlg->WorkingWindow(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->WorkingWindow()->isVisible());
    bool seen = false;
    QTimer watcher;
    // The timer presses Return on the output dialog as soon as it appears; the run is over only
    // once that dialog has gone.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (CDemuxOutputDlg* output = dlg->OutputDialog()) {
            seen = true;
            QTest::keyClick(output, Qt::Key_Return);
        }
    });
    watcher.start(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen && !dlg->OutputDialog(); }, 10000));
    EXPECT_FALSE(dlg->Running());
}

TEST_F(DemuxDialog, BrowsingFillsTheFields)
{
    Open();
    Click("1001");
    Type("1002", QString::fromStdString(DemoRawData()));
    // Answers are used in order, and the empty one acts as Cancel for the second input browse.
    // Both the output browse and the database browse use the "Select output directory" caption.
    ui.fileDialogAnswers = {QStringLiteral("/chosen/input.raw"), QString(), QStringLiteral("/chosen/work"),
                            QStringLiteral("/chosen/db")};
    Click("1003");
    EXPECT_EQ(Find<QLineEdit>("1002")->text(), "/chosen/input.raw");
    Click("1003");
    EXPECT_EQ(Find<QLineEdit>("1002")->text(), "/chosen/input.raw") << "Cancel changes nothing";
    Click("1007");
    Click("1005");
    EXPECT_EQ(Find<QLineEdit>("1006")->text(), "/chosen/work");
    EXPECT_EQ(Find<QLineEdit>("1004")->text(), "/chosen/db");
    ASSERT_EQ(ui.fileDialogs.size(), 4u);
    EXPECT_EQ(ui.fileDialogs[0].kind, FakeUiServices::FileDialogKind::Open);
    EXPECT_EQ(ui.fileDialogs[0].dir, QString::fromStdString(std::string(OVU_TEST_DATA_DIR) + "/frontend/Input data"));
    EXPECT_EQ(ui.fileDialogs[0].filter, "All files(*.*) (*)");
    // The open dialog starts in an "Input data" folder beside the current input, so
    // /chosen/input.raw gives /chosen/Input data.
    EXPECT_EQ(ui.fileDialogs[1].dir, "/chosen/Input data");
    EXPECT_EQ(ui.fileDialogs[2].kind, FakeUiServices::FileDialogKind::Folder);
    EXPECT_EQ(ui.fileDialogs[2].caption, "Select output directory");
    EXPECT_EQ(ui.fileDialogs[3].caption, "Select output directory");
}

TEST_F(DemuxDialog, HoverButtonsInTheThreeDimensionalLookWithTheirTips)
{
    Open();
    // Hover buttons are checked in this order. Each has a raised look, red active text, an active
    // face derived from its palette's button colour, black inactive text and a bitmap cursor.
    const std::vector<std::pair<QString, QString>> expected = {
        {"1", "Run TENDREL utility"},
        {"2", "Cancel"},
        {"1005", "Browse database directory"},
        {"1007", "Browse output directory"},
        {"1003", "Select input file"},
        {"4", "Unselect all files from the file list"},
        {"3", "Select all files in the file list"},
    };
    ASSERT_EQ(dlg->HoverButtons().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        CHoverButton* button = dlg->HoverButtons()[i];
        EXPECT_EQ(button->objectName(), expected[i].first);
        EXPECT_EQ(button->toolTip(), expected[i].second);
        EXPECT_FALSE(button->IsFlat());
        EXPECT_EQ(button->ActiveFgColor(), QColor(255, 0, 0));
        EXPECT_EQ(button->ActiveBgColor(), ActiveButtonFace(button->palette().color(QPalette::Button)));
        EXPECT_EQ(button->InactiveFgColor(), QColor(0, 0, 0));
        EXPECT_EQ(button->cursor().shape(), Qt::BitmapCursor);
    }
    // Begin, the first hover button, is the default button.
    EXPECT_TRUE(dlg->HoverButtons()[0]->IsDefaultButton());
    // The About entry of the dialog's menu.
    ASSERT_FALSE(dlg->actions().isEmpty());
    EXPECT_EQ(dlg->actions().first()->text(), "&About Dravinor...");
    EXPECT_EQ(dlg->actions().first()->shortcut(), QKeySequence(Qt::Key_F1));
}

} // namespace

// CD-ROM input in the main dialog: the drives, the disc's files and texts, the
// temporary input built from the chosen gzip files, and discs that come and go.
#include "dialog_fixture.h"

#include "controls/UiServices.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

// Fixture that adds two SCSI devices the dialog lists as drives, sr0 and sr1, and copies the
// sample disc's files into the scratch folder. A disc counts as present only while the fake mount
// table lists a drive over a root.
class DemuxCdRom : public DemuxDialog {
public:
    void SetUp() override
    {
        DemuxDialog::SetUp();
        machine.AddScsiDevice("0:0:1:0", 5, "sr0");
        machine.AddScsiDevice("0:0:2:0", 5, "sr1");
        CopyDisc(std::string(OVU_TEST_DATA_DIR) + "/frontend/cd", Disc());
    }

    std::string Disc() const { return folder.file("disc"); }
    // Insert always mounts at /dev/sr0; a disc in sr1 needs its mount line written directly, as
    // TheStoredDriveIsSelected does. Remove empties the whole mount table, so every drive looks
    // empty.
    void Insert(const std::string& root) const { machine.SetMounts("/dev/sr0 " + root + " iso9660 ro 0 0\n"); }
    void Remove() const { machine.SetMounts(""); }

    void OpenOnCdRom()
    {
        // INPUTTYPE=2 selects CD-ROM input. Station xyz and FORMAT=0 are the values the disc's
        // CONTENTS.TXT must replace, or leave alone when it cannot be read.
        writeFileContents(ini, "[PARAM]\nINPUTTYPE=2\nSTATION=xyz\nFORMAT=0\n");
        Open();
    }

    // Each row joins the tree's first two columns with a blank, name then size, for example
    // "pfo001.gz 10422".
    QStringList ListedFiles() const
    {
        QStringList rows;
        auto* list = Find<QTreeWidget>("1042");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0) + QLatin1Char(' ') + list->topLevelItem(i)->text(1);
        return rows;
    }

    QString Readme() const { return Find<QPlainTextEdit>("1043")->toPlainText(); }
};

TEST_F(DemuxCdRom, TheDiscOfTheFirstDriveWithItsFilesAndTexts)
{
    // The disc is mounted before Open, so the first drive's files and texts are read while the
    // dialog opens.
    Insert(Disc());
    OpenOnCdRom();
    auto* drives = Find<QComboBox>("1041");
    ASSERT_EQ(drives->count(), 2);
    EXPECT_EQ(drives->currentText(), "/dev/sr0");
    EXPECT_FALSE(drives->isHidden());
    // CD input hides the file path edit and the tape list and shows the drive list in their place.
    EXPECT_TRUE(Find("1002")->isHidden());
    EXPECT_TRUE(Find("1031")->isHidden());
    EXPECT_EQ(ListedFiles(), (QStringList{"pfo001.gz 10422", "pfo002.gz 10611"}));
    EXPECT_TRUE(Readme().startsWith(QStringLiteral("Station PFO, mini-array RX6B recorder (40 Hz).")));
    // CONTENTS.TXT gives the station and the revision.
    EXPECT_EQ(Find<QLineEdit>("1030")->text(), "PFO");
    EXPECT_EQ(Find<QComboBox>("1029")->currentText(), "6   mini-array RX6B (40 Hz)");
    EXPECT_TRUE(Find<QRadioButton>("1025")->isChecked());
    // The range choice and the first record edit are disabled for CD input. This matches the
    // builder, which drops range= for a CD-ROM.
    EXPECT_FALSE(Find("1026")->isEnabled());
    EXPECT_FALSE(Find("1027")->isEnabled());
    EXPECT_TRUE(Find("1042")->isEnabled());
    EXPECT_TRUE(Find("3")->isEnabled());

    // Tape input empties the disc's file list and text.
    Click("1000");
    EXPECT_TRUE(ListedFiles().isEmpty());
    EXPECT_TRUE(Readme().isEmpty());
    EXPECT_TRUE(Find("1026")->isEnabled());
}

TEST_F(DemuxCdRom, TheStoredDriveIsSelected)
{
    // The mount is written for sr1, and the stored source name picks that drive over the first
    // one.
    machine.SetMounts("/dev/sr1 " + Disc() + " iso9660 ro 0 0\n");
    writeFileContents(ini, "[PARAM]\nINPUTTYPE=2\nINPUT SOURCE NAME=/dev/sr1\n");
    Open();
    EXPECT_EQ(Find<QComboBox>("1041")->currentText(), "/dev/sr1");
    EXPECT_EQ(ListedFiles().size(), 2);
}

TEST_F(DemuxCdRom, ARevisionTheListLacksIsAReadingErrorOfTheContents)
{
    // A revision number that is missing from the list makes the whole CONTENTS.TXT a reading
    // error. It shows one message box without a caption, and the station and revision keep the
    // settings file's values.
    writeFileContents(Disc() + "/CONTENTS.TXT", "ABC 12\n");
    Insert(Disc());
    OpenOnCdRom();
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text, QString::fromStdString("File '" + Disc() + "/CONTENTS.TXT' reading error"));
    EXPECT_EQ(ui.messageBoxes[0].caption, "");
    EXPECT_EQ(Find<QLineEdit>("1030")->text(), "xyz");
    EXPECT_EQ(Find<QComboBox>("1029")->currentIndex(), 0);
}

TEST_F(DemuxCdRom, TheChosenFilesBecomeOneInputThatIsGoneAfterTheRun)
{
    Insert(Disc());
    OpenOnCdRom();
    // A working folder and output name let Begin get as far as the file check. With no file
    // selected it stops with "No files selected" and never starts a run.
    Type("1006", QString::fromStdString(folder.path()));
    Type("1008", "out1");
    Click("1");
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text, "No files selected");
    EXPECT_EQ(ui.messageBoxes[0].caption, "Error");
    EXPECT_FALSE(dlg->Running());

    // Select all, then Begin. BeginAndLook returns once the output dialog has appeared, so the
    // callback can read that dialog's text.
    Click("3");
    std::string input;
    QString text;
    ASSERT_TRUE(BeginAndLook([&](CDemuxOutputDlg* output) {
        text = output->findChild<QPlainTextEdit*>(QStringLiteral("1031"))->toPlainText();
    }));
    // The output's second line names the input. It must be a file the dialog made in the temp
    // folder, with the dmx prefix, not a file on the disc.
    const QString inputLine = text.section(QLatin1Char('\n'), 1, 1);
    EXPECT_TRUE(inputLine.startsWith(QStringLiteral("input: ") + QString::fromStdString(TempFolder()) +
                                      QStringLiteral("/dmx")))
        << text.toStdString();
    // Both files in list order, one unbroken segment per channel.
    EXPECT_TRUE(text.contains(QStringLiteral("12 records demultiplexed into 3 segments"))) << text.toStdString();
    // The table's length must equal three rows, one for each segment reported above.
    EXPECT_EQ(fileContents(folder.file("out1") + "/PFO.wfdisc").size(), 3 * 284u);
    // After the run, both the temporary file and the dialog's record of its path are gone.
    EXPECT_TRUE(TempFolderEmpty());
    EXPECT_EQ(dlg->TempInputPath(), "");

    // Unselect all empties the tree's selection.
    Click("4");
    EXPECT_TRUE(Find<QTreeWidget>("1042")->selectedItems().isEmpty());
}

TEST_F(DemuxCdRom, ADamagedFileStopsBeginAndLeavesNoTemporaryFile)
{
    // Cutting the last 100 bytes off the second gzip file makes it unreadable. Begin must then
    // name that file in an error box, leave no temporary file and save no output directory.
    std::string gz = fileContents(Disc() + "/pfo002.gz");
    writeFileContents(Disc() + "/pfo002.gz", gz.substr(0, gz.size() - 100));
    Insert(Disc());
    OpenOnCdRom();
    Type("1006", QString::fromStdString(folder.path()));
    Type("1008", "out1");
    Click("3");
    Click("1");
    EXPECT_FALSE(dlg->Running());
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text, QString::fromStdString("File '" + Disc() + "/pfo002.gz' reading error"));
    EXPECT_EQ(ui.messageBoxes[0].caption, "");
    EXPECT_EQ(ui.messageBoxes[0].flags, MB_OK | MB_ICONERROR);
    EXPECT_TRUE(TempFolderEmpty());
    EXPECT_FALSE(std::filesystem::exists(ini) && fileContents(ini).find("OUTPUT DIRECTORY") != std::string::npos);
}

TEST_F(DemuxCdRom, ALaterCheckThatFailsTakesTheTemporaryFileAlong)
{
    Insert(Disc());
    OpenOnCdRom();
    Type("1006", QString::fromStdString(folder.path()));
    Type("1008", "out1");
    // An empty station fails a check that runs after the temporary input has been built. Begin
    // stops with a beep, and the temporary file must still be removed.
    Type("1030", "");
    Click("3");
    Click("1");
    EXPECT_FALSE(dlg->Running());
    EXPECT_EQ(ui.beeps, std::vector<unsigned>{MB_OK});
    EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(DemuxCdRom, DiscsArriveAndLeave)
{
    // The dialog opens with no disc. PollMedia is what notices mount changes, so every Insert or
    // Remove below is followed by a call to it.
    OpenOnCdRom();
    dlg->show();
    EXPECT_TRUE(ListedFiles().isEmpty());
    Insert(Disc());
    dlg->PollMedia();
    EXPECT_EQ(ListedFiles().size(), 2);
    EXPECT_FALSE(Readme().isEmpty());
    EXPECT_EQ(Find<QLineEdit>("1030")->text(), "PFO");

    // Another disc, without a README: the text of the one before stays.
    const std::string other = folder.file("other");
    std::filesystem::create_directory(other);
    WriteGzFile(other + "/day1.GZ", "x");
    // Taking the disc out of a dialog not started in CD mode keeps the dialog open; contrast
    // TakingTheDiscOutEndsTheProgramWithoutSaving.
    Remove();
    dlg->PollMedia();
    EXPECT_TRUE(dlg->isVisible()) << "only a program started for the drive ends with its disc";
    // The new disc's listing replaces the file list. It has no README, so the previous disc's text
    // and station stay.
    Insert(other);
    dlg->PollMedia();
    EXPECT_EQ(ListedFiles(), (QStringList{"day1.GZ 21"}));
    EXPECT_TRUE(Readme().startsWith(QStringLiteral("Station PFO")));

    // A disc in a drive that is not selected changes nothing.
    Find<QComboBox>("1041")->setCurrentIndex(1);
    Remove();
    dlg->PollMedia();
    Insert(Disc());
    dlg->PollMedia();
    EXPECT_EQ(ListedFiles(), (QStringList{"day1.GZ 21"}));
}

class DemuxCdMode : public DemuxCdRom {
public:
    // Opens with the CD switch set. The globals name sr0, while the settings file asks for disk
    // input and sr1; the test below checks that the switch wins over both.
    void OpenInCdMode()
    {
        g_cdMode = true;
        g_cdRootPath = "/dev/sr0";
        writeFileContents(ini, "[PARAM]\nINPUTTYPE=1\nINPUT SOURCE NAME=/dev/sr1\n");
        Open();
        dlg->show();
    }
};

TEST_F(DemuxCdMode, OnlyTheDriveOfTheSwitch)
{
    Insert(Disc());
    OpenInCdMode();
    // In CD mode the CD choice is forced, the tape and disk choices are disabled, and only the
    // switch's drive is listed.
    EXPECT_TRUE(Find<QRadioButton>("1009")->isChecked());
    EXPECT_FALSE(Find("1000")->isEnabled());
    EXPECT_FALSE(Find("1001")->isEnabled());
    auto* drives = Find<QComboBox>("1041");
    ASSERT_EQ(drives->count(), 1);
    EXPECT_EQ(drives->currentText(), "/dev/sr0");
    EXPECT_EQ(ListedFiles().size(), 2);
}

TEST_F(DemuxCdMode, TakingTheDiscOutEndsTheProgramWithoutSaving)
{
    Insert(Disc());
    OpenInCdMode();
    // A snapshot of the settings file. Pulling the disc must end the dialog with result 0 and
    // leave the file byte for byte as it was.
    const std::string before = fileContents(ini);
    Remove();
    dlg->PollMedia();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), 0);
    EXPECT_EQ(fileContents(ini), before);
}

TEST_F(DemuxCdMode, TakingTheDiscOutDuringARunStopsItWithoutShowingItsOutput)
{
    // The program lingers 2 s, so it is still running when the disc goes. PollMedia must stop it
    // in under a second, hide the dialog, drop the working window and delete the temporary input.
    // The output dialog must not appear even after a further wait.
    TendrelBehaviour linger("linger=2");
    Insert(Disc());
    OpenInCdMode();
    Type("1006", QString::fromStdString(folder.path()));
    Type("1008", "out1");
    Click("3");
    Click("1");
    ASSERT_TRUE(dlg->Running());
    EXPECT_FALSE(TempFolderEmpty());
    QTest::qWait(200);
    Remove();
    const auto start = std::chrono::steady_clock::now();
    dlg->PollMedia();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(dlg->Running());
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->WorkingWindow(), nullptr);
    EXPECT_TRUE(TempFolderEmpty());
    QTest::qWait(300);
    EXPECT_EQ(dlg->OutputDialog(), nullptr);
}

TEST_F(DemuxCdMode, TakingTheDiscOutWhileTheOutputShowsClosesBoth)
{
    Insert(Disc());
    OpenInCdMode();
    Type("1006", QString::fromStdString(folder.path()));
    Type("1008", "out1");
    Click("3");
    bool outputClosed = false;
    QTimer watcher;
    // The timer checks every 10 ms during the run. The flag makes it pull the disc only once, the
    // first time the output dialog is seen; the test then waits up to 20 s for that dialog to
    // close.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (CDemuxOutputDlg* output = dlg->OutputDialog(); output && !outputClosed) {
            outputClosed = true;
            Remove();
            dlg->PollMedia();
        }
    });
    watcher.start(10);
    Click("1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return outputClosed && !dlg->OutputDialog(); }, 20000));
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->Running());
}

TEST(DemuxApp, TheSwitchSetsTheDriveOfTheProgram)
{
    FakeSystem machine;
    machine.AddScsiDevice("0:0:1:0", 5, "sr0");
    g_cdMode = false;
    g_cdRootPath.clear();
    // A switch naming /dev/sda, which is not among the fake drives, leaves CD mode off. One naming
    // /dev/sr0 turns it on and stores that device as the root.
    CDemuxApp({"Dravinor", "/CD=/dev/sda"}, machine.System()).ParseCdSwitch();
    EXPECT_FALSE(g_cdMode);
    CDemuxApp({"Dravinor", "/cd=/dev/sr0"}, machine.System()).ParseCdSwitch();
    EXPECT_TRUE(g_cdMode);
    EXPECT_EQ(g_cdRootPath, "/dev/sr0");
    // The globals are reset so later tests do not start in CD mode.
    g_cdMode = false;
    g_cdRootPath.clear();
}

} // namespace

// The viewer as a program: its command line, its settings file, the menus filled from
// it, command 700 and the splash window that posts it.
#include "viewer/SplashWindow.h"
#include "viewer/ViewerApp.h"

#include "controls/AboutDlg.h"
#include "controls/LinkLabel.h"
#include "controls/Resources.h"
#include "support/FakeUiServices.h"
#include "support/scratch_folder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Stands in for the main frame: records the commands posted to it and the keys it gets.
class RecordingFrame : public QWidget
{
public:
    std::vector<int> commands;
    int keyPresses = 0;

protected:
    bool event(QEvent* event) override
    {
        // Command events are recorded and consumed here, so they never reach QWidget::event; key
        // presses are only counted and then passed on.
        if (event->type() == CCommandEvent::EventType()) {
            commands.push_back(static_cast<CCommandEvent*>(event)->Command());
            return true;
        }
        if (event->type() == QEvent::KeyPress)
            ++keyPresses;
        return QWidget::event(event);
    }
};

// Runs the event loop (deferred deletes included) until done() or a second has passed.
bool ProcessUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 1000) {
        // Qt's processEvents does not deliver deferred deletes when no event loop is running, so
        // they are sent explicitly; otherwise a deleteLater'd splash would never go away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // done() is checked once more so a condition met just at the deadline still counts.
    return done();
}

void ProcessPending()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// ---------------------------------------------------------------- command line

struct CommandLineCase {
    QStringList arguments;
    QString path;
    bool showSplash;
    bool openTable;
};

// Lets gtest name a failing parameter by its arguments joined with spaces.
void PrintTo(const CommandLineCase& c, std::ostream* os)
{
    *os << '"' << c.arguments.join(QLatin1Char(' ')).toStdString() << '"';
}

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, SwitchesBeginWithADashAndTheFirstOtherArgumentIsThePath)
{
    const ViewerCommandLine parsed = ParseViewerCommandLine(GetParam().arguments);
    EXPECT_EQ(parsed.path, GetParam().path);
    EXPECT_EQ(parsed.showSplash, GetParam().showSplash);
    EXPECT_EQ(parsed.openTable, GetParam().openTable);
}

// A path with spaces stays one argument, only the first non-switch counts, -Embedding and
// -automation drop the splash, -p, -dde and -Unregister drop the table, and an unknown switch such
// as -x changes neither.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTest,
    testing::Values(CommandLineCase{{}, "", true, true},
                    CommandLineCase{{"/data/run 1/x.wfdisc"}, "/data/run 1/x.wfdisc", true, true},
                    CommandLineCase{{"a.wfdisc", "b.wfdisc"}, "a.wfdisc", true, true},
                    CommandLineCase{{"-Embedding", "a.wfdisc"}, "a.wfdisc", false, true},
                    CommandLineCase{{"-automation"}, "", false, true},
                    CommandLineCase{{"-p", "a.wfdisc"}, "a.wfdisc", true, false},
                    CommandLineCase{{"-dde"}, "", true, false},
                    CommandLineCase{{"-Unregister"}, "", true, false},
                    CommandLineCase{{"-x", "a.wfdisc"}, "a.wfdisc", true, true}));

// ---------------------------------------------------------------- command 700

class OpenCommandLineTest : public testing::Test
{
protected:
    // Each test gets an empty table whose name holds a space, and the starting folder is kept
    // because opening a table changes the current folder.
    void SetUp() override
    {
        ASSERT_FALSE(scratch.path().empty());
        startFolder = QDir::currentPath();
        table = folder.filePath(QStringLiteral("run 1.wfdisc"));
        QFile file(table);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    void TearDown() override { QDir::setCurrent(startFolder); }

    struct Outcome {
        int asked = 0;
        QStringList loaded;
    };
    // Only the path and openTable are set; the two callbacks count requests for a table and
    // collect the paths loaded, which is how each test sees what was chosen.
    Outcome Open(const QString& path, bool openTable = true)
    {
        Outcome outcome;
        ViewerCommandLine commandLine;
        commandLine.path = path;
        commandLine.openTable = openTable;
        OpenCommandLineTable(
            commandLine, &frame, [&] { ++outcome.asked; }, [&](const QString& p) { outcome.loaded << p; });
        return outcome;
    }

    ScratchFolder scratch{"viewer_app"};
    QDir folder{QString::fromStdString(scratch.path())};
    QString startFolder;
    QString table;
    FakeUiServices ui;
    QWidget frame;
};

TEST_F(OpenCommandLineTest, APathToATableMakesItsFolderCurrentAndLoadsIt)
{
    // From the root, the path is relative, so the test shows a relative path is resolved before
    // the folder changes.
    QDir::setCurrent(QDir::rootPath());
    const QString relative = QDir::root().relativeFilePath(table);
    const Outcome outcome = Open(relative);
    ASSERT_EQ(outcome.loaded.size(), 1);
    // Canonical paths are compared so symbolic links in the scratch folder's path do not matter.
    EXPECT_EQ(QFileInfo(outcome.loaded[0]).canonicalFilePath(), QFileInfo(table).canonicalFilePath());
    EXPECT_EQ(QFileInfo(QDir::currentPath()).canonicalFilePath(), QFileInfo(folder.path()).canonicalFilePath());
    EXPECT_EQ(outcome.asked, 0);
    EXPECT_TRUE(ui.messageBoxes.empty());
}

TEST_F(OpenCommandLineTest, NoPathAsksForATable)
{
    const Outcome outcome = Open(QString());
    EXPECT_EQ(outcome.asked, 1);
    EXPECT_TRUE(outcome.loaded.empty());
}

TEST_F(OpenCommandLineTest, APathThatIsNoRegularFileIsNotFoundAndEndsTheProgram)
{
    const QString fifo = folder.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A missing file, a folder and a FIFO are each refused; the frame is shown again before each
    // so its hiding is seen per path.
    for (const QString& path : {folder.filePath(QStringLiteral("missing.wfdisc")), folder.path(), fifo}) {
        ui.messageBoxes.clear();
        frame.show();
        const Outcome outcome = Open(path);
        EXPECT_TRUE(outcome.loaded.empty());
        ASSERT_EQ(ui.messageBoxes.size(), 1u);
        EXPECT_EQ(ui.messageBoxes[0].text, QStringLiteral("File '%1'not found").arg(path));
        EXPECT_EQ(ui.messageBoxes[0].caption, QStringLiteral("Error"));
        // Only the icon bits of the flags are compared.
        EXPECT_EQ(ui.messageBoxes[0].flags & MB_ICONMASK, MB_ICONERROR);
        EXPECT_FALSE(frame.isVisible());
    }
}

TEST_F(OpenCommandLineTest, PrintAndDdeSwitchesOpenNothing)
{
    // With openTable false even an empty path neither asks for a table nor reports an error.
    const Outcome outcome = Open(QString(), false);
    EXPECT_EQ(outcome.asked, 0);
    EXPECT_TRUE(outcome.loaded.empty());
    EXPECT_TRUE(ui.messageBoxes.empty());
}

// ---------------------------------------------------------------- settings

class SettingsTest : public testing::Test
{
protected:
    // Truncates, so each call replaces the whole settings file.
    void Write(const QByteArray& text)
    {
        QFile file(QString::fromStdString(ini));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    ScratchFolder scratch{"viewer_app"};
    QDir folder{QString::fromStdString(scratch.path())};
    std::string ini = folder.filePath(QStringLiteral("lorvane.ini")).toStdString();
};

TEST_F(SettingsTest, TheGainListEndsAtTheFirstMissingOrEmptyKey)
{
    // gain2 is empty, so gain3 is never reached; the next writes show a list not starting at
    // gain0, or no file content, gives no steps.
    Write("[GAIN]\r\ngain0=x2\r\ngain1=/2\r\ngain2=\r\ngain3=x10\r\n");
    EXPECT_EQ(ReadGainSteps(ini), (QStringList{"x2", "/2"}));
    Write("[GAIN]\r\ngain1=x2\r\n");
    EXPECT_TRUE(ReadGainSteps(ini).isEmpty());
    Write("");
    EXPECT_TRUE(ReadGainSteps(ini).isEmpty());
}

TEST_F(SettingsTest, TwentyGainStepsBecomeItemsWithIds5000To5019)
{
    // Twenty-one keys are written, but the menu below stops at twenty.
    QByteArray text = "[GAIN]\n";
    for (int i = 0; i < 21; ++i)
        text += "gain" + QByteArray::number(i) + "=x" + QByteArray::number(i + 1) + "\n";
    // Each item's text is GAIN plus its step, and its id 5000 + index is stored both as data and
    // as the object name.
    Write(text);
    QMenu popup;
    BuildGainMenu(&popup, ReadGainSteps(ini));
    const QList<QAction*> items = popup.actions();
    ASSERT_EQ(items.size(), 20);
    EXPECT_EQ(items.front()->text(), QStringLiteral("GAINx1"));
    EXPECT_EQ(items.front()->data().toInt(), 5000);
    EXPECT_EQ(items.back()->text(), QStringLiteral("GAINx20"));
    EXPECT_EQ(items.back()->objectName(), QStringLiteral("5019"));
}

TEST_F(SettingsTest, MaxCountsIsReadAnewAndFallsBackTo6000WhenNotAbove0)
{
    // Missing, zero, negative and non-numeric values all give 6000; the lowercase case shows
    // section and key names are matched without regard to case.
    const std::pair<QByteArray, int> cases[] = {
        {"", 6000}, {"[START]\nMAXCOUNTS=12000\n", 12000}, {"[START]\nMAXCOUNTS=0\n", 6000},
        {"[START]\nMAXCOUNTS=-5\n", 6000}, {"[START]\nMAXCOUNTS=abc\n", 6000}, {"[start]\nmaxcounts=1\n", 1},
    };
    for (const auto& [text, expected] : cases) {
        // The file is rewritten between calls, so each result proves the value is read from the
        // file again.
        Write(text);
        EXPECT_EQ(ReadMaxCounts(ini), expected) << text.toStdString();
    }
}

TEST(FilterMenuTest, OneItemPerFilterWithIdsFrom5500)
{
    QMenu popup;
    BuildFilterMenu(&popup);
    const QList<QAction*> items = popup.actions();
    // Eleven filters, numbered 5500 to 5510 in order.
    ASSERT_EQ(items.size(), 11);
    EXPECT_EQ(items[0]->data().toInt(), 5500);
    EXPECT_EQ(items[10]->data().toInt(), 5510);
    EXPECT_FALSE(items[0]->text().isEmpty());
}

// ---------------------------------------------------------------- splash window

class SplashTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // The splash settings are class-wide and outlive a test, so the splash is hidden, its
        // deletion delivered and every setting put back before the next test.
        CSplashWindow::HideSplash();
        ProcessPending();
        CSplashWindow::EnableSplash(true);
        CSplashWindow::SetShowMs(CSplashWindow::kDefaultShowMs);
        CSplashWindow::SetBitmapName(QStringLiteral("104"));
    }

    // Makes the application as main() does, with a frame that shows the splash as it is built.
    void Start(const QStringList& arguments = {QStringLiteral("lorvane")})
    {
        app = std::make_unique<CViewerApp>(arguments);
        // The factory shows the splash before handing back the frame, as the frame's construction
        // does in the program.
        ASSERT_TRUE(app->InitInstance([this] {
            CSplashWindow::ShowSplash(&frame);
            return &frame;
        }));
    }

    RecordingFrame frame;
    std::unique_ptr<CViewerApp> app;
};

TEST_F(SplashTest, TheSplashGoesAfterItsTimeAndPosts700Once)
{
    // A 20 ms showing time lets the splash's timer fire well inside ProcessUntil's second.
    CSplashWindow::SetShowMs(20);
    Start();
    ASSERT_NE(CSplashWindow::Instance(), nullptr);
    EXPECT_TRUE(CSplashWindow::Instance()->isVisible());
    EXPECT_TRUE(frame.commands.empty());
    ASSERT_TRUE(ProcessUntil([&] { return !frame.commands.empty(); }));
    // One more pass gives a second post the chance to arrive, so the check below shows 700 came
    // only once.
    ProcessPending();
    EXPECT_EQ(frame.commands, std::vector<int>{ID_OPEN_COMMAND_LINE});
    EXPECT_EQ(CSplashWindow::Instance(), nullptr);
}

TEST_F(SplashTest, TheSplashIsCentredOverItsOwnerAndShowsItsBitmap)
{
    frame.setGeometry(100, 100, 1000, 800);
    Start();
    CSplashWindow* splash = CSplashWindow::Instance();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->size(), LoadBitmapResource(QStringLiteral("104")).size());
    // Within two pixels, allowing for rounding when the bitmap's size is halved.
    EXPECT_LE((splash->frameGeometry().center() - frame.frameGeometry().center()).manhattanLength(), 2);
    // The frame is shown after the splash; owned by it, the splash stays on top of it.
    ProcessPending();
    ASSERT_NE(splash->windowHandle(), nullptr);
    EXPECT_EQ(splash->windowHandle()->transientParent(), frame.windowHandle());
}

TEST_F(SplashTest, AKeyOrButtonPressHidesTheSplashAndIsSwallowed)
{
    // Round 0 presses a key, round 1 a mouse button, each on a freshly started application.
    for (int input = 0; input < 2; ++input) {
        frame.commands.clear();
        frame.keyPresses = 0;
        Start();
        ASSERT_NE(CSplashWindow::Instance(), nullptr);
        if (input == 0) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QApplication::sendEvent(&frame, &press);
        } else {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton,
                              Qt::RightButton, Qt::NoModifier);
            EXPECT_TRUE(QApplication::sendEvent(&frame, &press));
        }
        // The splash is gone at once, before any event processing, and the key never reached the
        // frame.
        EXPECT_EQ(CSplashWindow::Instance(), nullptr);
        EXPECT_EQ(frame.keyPresses, 0);
        ProcessPending();
        // Hiding early still posts 700, delivered only once pending events are processed.
        EXPECT_EQ(frame.commands, std::vector<int>{ID_OPEN_COMMAND_LINE});
        // Once the splash is gone keys reach the frame again.
        QKeyEvent again(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&frame, &again);
        EXPECT_EQ(frame.keyPresses, 1);
        // Dropped before the next round so Start builds a new application.
        app.reset();
    }
}

TEST_F(SplashTest, WithoutItsBitmapTheSplashIsSkippedAnd700PostedAtOnce)
{
    // No splash instance is made, yet the command line is still opened.
    CSplashWindow::SetBitmapName(QStringLiteral("no-such-bitmap"));
    Start();
    EXPECT_EQ(CSplashWindow::Instance(), nullptr);
    ProcessPending();
    EXPECT_EQ(frame.commands, std::vector<int>{ID_OPEN_COMMAND_LINE});
}

TEST_F(SplashTest, AnEmbeddedStartShowsNoSplashAndOpensNothing)
{
    // An embedded start neither shows the splash nor posts 700.
    Start({QStringLiteral("lorvane"), QStringLiteral("-Embedding")});
    EXPECT_EQ(CSplashWindow::Instance(), nullptr);
    ProcessPending();
    EXPECT_TRUE(frame.commands.empty());
}

TEST_F(SplashTest, StartUpShowsTheFrameAndRestoresTheCLocale)
{
    // A non-C numeric locale is set first, so the check below shows start-up puts back C.
    std::setlocale(LC_NUMERIC, "C.UTF-8");
    Start({QStringLiteral("lorvane"), QStringLiteral("/tmp/x.wfdisc")});
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(app->MainWindow(), &frame);
    EXPECT_EQ(app->CommandLine().path, QStringLiteral("/tmp/x.wfdisc"));
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

// ---------------------------------------------------------------- About box

TEST(AboutBoxTest, ShowsTheViewersNameIconAndALinkToItsAddress)
{
    FakeUiServices ui;
    CViewerApp app({QStringLiteral("lorvane"), QStringLiteral("-Embedding")});
    QWidget frame;
    ASSERT_TRUE(app.InitInstance([&] { return &frame; }));
    QString caption;
    // The About box runs modally, so this timer fires inside its loop to inspect it, click the
    // link and end it with accept.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        // The link is found by its object name, and the fake services record the address it opens.
        CLinkLabel* link = box->findChild<CLinkLabel*>(QStringLiteral("1010"));
        ASSERT_NE(link, nullptr);
        QMouseEvent click(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(link, &click);
        box->accept();
    });
    CViewerApp::ShowAboutBox(&frame);
    EXPECT_EQ(caption, QStringLiteral("About Lorvane"));
    EXPECT_FALSE(LoadIconResource(IDR_MAINFRAME).isNull());
    ASSERT_EQ(ui.links.size(), 1u);
    EXPECT_EQ(ui.links[0], LoadStringResource(IDC_ABOUT_LINK));
    EXPECT_FALSE(ui.links[0].isEmpty());
}

} // namespace

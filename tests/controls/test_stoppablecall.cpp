// A call run while the window stays alive: its input held back, Escape and the close
// box turned into a stop, and the helper back as soon as the call ends.
#include "controls/StoppableCall.h"
#include "support/stop_during_call.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Waits, as a client library does, until the stop's cancel flag is set, looking at it
// every 10 ms; gives up after 10 s.
void WaitForStop(const StopFlags& stop)
{
    for (int i = 0; i < 1000 && stop.cancel == 0; ++i)
        std::this_thread::sleep_for(10ms);
}

class StoppableCallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QDialog window;
    QPushButton* button = new QPushButton(QStringLiteral("Query"), &window);
    int clicks = 0;
};

TEST_F(StoppableCallTest, ACallThatEndsByItselfIsNoStop)
{
    StopFlags stop;
    bool ran = false;
    EXPECT_TRUE(RunStoppableCall(stop, [&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(stop.run, 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(StoppableCallTest, EscapeOrTheCloseBoxStopsTheCallAndClicksAreHeldBack)
{
    const std::function<void(QDialog&)> stops[] = {
        [](QDialog& w) { QTest::keyClick(&w, Qt::Key_Escape); },
        [](QDialog& w) { w.close(); },
    };
    for (const auto& pressStop : stops) {
        StopFlags stop;
        QTimer clicker;
        QObject::connect(&clicker, &QTimer::timeout, [this] {
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::keyClick(button, Qt::Key_Space);
        });
        clicker.start(10);
        bool waitCursor = false;
        StopDuringCall stopper([&] {
            waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            pressStop(window);
        });
        EXPECT_FALSE(RunStoppableCall(stop, [&] { WaitForStop(stop); }));
        ASSERT_TRUE(stopper.stopped()) << "the timer ticks during the call";
        EXPECT_LT(stopper.sinceStop(), 1s);
        EXPECT_TRUE(waitCursor);
        EXPECT_EQ(stop.run, 0);
        EXPECT_EQ(clicks, 0);
        EXPECT_TRUE(window.isVisible());
    }
    // Input reaches the window again afterwards.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace

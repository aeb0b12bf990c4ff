// The start-up picture over the main frame. It goes after 2750 ms or at the first key
// or mouse-button press, and when it goes it posts command 700 to the frame, which
// then opens the table named on the command line or asks for one. At most one lives
// per run.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class CSplashWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDefaultShowMs = 2750;

    // The command line decides; an embedded start shows no splash and opens no table.
    static void EnableSplash(bool enable);

    // Shows the splash centred over owner (the main frame). When the picture cannot be
    // loaded the splash is skipped and command 700 is posted at once, so the table
    // named on the command line is opened all the same.
    static void ShowSplash(QWidget* owner);

    // A key press or a left, right or middle button press anywhere in the program
    // hides the splash and is swallowed (true); everything else passes (false).
    static bool FilterStartupInput(QEvent* event);

    // Hides and destroys the splash, then repaints the owner.
    static void HideSplash();

    static CSplashWindow* Instance() { return s_instance; }

    // Seams for tests: how long the splash stays, and which bitmap resource it shows.
    static void SetShowMs(int ms) { s_showMs = ms; }
    static void SetBitmapName(const QString& name) { s_bitmapName = name; }

    ~CSplashWindow() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CSplashWindow(QWidget* owner, const QPixmap& bitmap);

    // Keeps the splash above its owner, which is shown only after the splash is up.
    void StayAboveOwner();

    QPointer<QWidget> m_owner;
    QPixmap m_bitmap;

    static inline bool s_enabled = true;
    static inline CSplashWindow* s_instance = nullptr;
    static inline int s_showMs = kDefaultShowMs;
    static inline QString s_bitmapName = QStringLiteral("104");
};

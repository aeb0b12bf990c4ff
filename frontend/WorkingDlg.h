// The small "Working..." window over the main dialog while the demultiplexer runs:
// a picture that turns between two bitmaps every half second, and no way for the
// user to close it.
#pragma once

#include <QBasicTimer>
#include <QDialog>
#include <QPixmap>

class QLabel;

class CWorkingDlg : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 131 };
    static constexpr int kPeriodMs = 500;

    // Shows the window at once, centred over owner, which it does not belong to:
    // the owner is disabled during a run, and a window of its own would be too.
    explicit CWorkingDlg(QWidget* owner);
    ~CWorkingDlg() override;

    // One tick of the animation.
    void OnTimer();
    // The bitmap the picture shows: 133 or 134.
    int ShownBitmap() const { return m_shown; }

public slots:
    void reject() override;

protected:
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnInitDialog();
    void Show(int bitmap);

    QLabel* m_picture;
    QPixmap m_bitmaps[2];
    int m_phase = 0;
    int m_shown = 0;
    QBasicTimer m_timer;
};

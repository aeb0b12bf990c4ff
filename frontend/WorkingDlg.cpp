/*
 * Shows a small captioned window with no parent that flips its picture between two bitmaps on a
 * QBasicTimer and refuses to be closed by the user. The constructor builds it, starts the
 * animation through OnInitDialog, sizes it, places it over the owner and shows it. Each tick goes
 * through timerEvent to OnTimer and Show.
 */
#include "frontend/WorkingDlg.h"

#include "controls/AnsiVarFont.h"
#include "controls/Resources.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace {

constexpr int IDB_WORKING_1 = 133;
constexpr int IDB_WORKING_2 = 134;

} // namespace

CWorkingDlg::CWorkingDlg(QWidget* owner)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Working..."));
    setFont(ansiVarFont());
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("1034"));
    m_picture->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 12, 24, 12);
    layout->addWidget(m_picture);
    OnInitDialog();
    // Room for the caption in the title bar.
    setFixedSize(sizeHint().expandedTo(QSize(220, 0)));
    if (owner) {
        move(owner->frameGeometry().center() - rect().center());
        // winId creates the native window so windowHandle is non-null for setTransientParent,
        // which keeps this window above the owner's without making it a child.
        winId();
        if (QWindow* window = windowHandle(); window && owner->window()->windowHandle())
            window->setTransientParent(owner->window()->windowHandle());
    }
    show();
}

CWorkingDlg::~CWorkingDlg() = default;

void CWorkingDlg::OnInitDialog()
{
    m_bitmaps[0] = LoadBitmapResource(QString::number(IDB_WORKING_1));
    m_bitmaps[1] = LoadBitmapResource(QString::number(IDB_WORKING_2));
    // The first tick shows 133 again, so the picture first changes after two periods, at one
    // second.
    Show(IDB_WORKING_1);
    m_phase = 0;
    m_timer.start(kPeriodMs, this);
}

void CWorkingDlg::Show(int bitmap)
{
    m_shown = bitmap;
    // Any id other than 133 shows the second bitmap.
    m_picture->setPixmap(m_bitmaps[bitmap == IDB_WORKING_1 ? 0 : 1]);
}

void CWorkingDlg::OnTimer()
{
    Show(m_phase == 0 ? IDB_WORKING_1 : IDB_WORKING_2);
    m_phase = 1 - m_phase;
}

void CWorkingDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId())
        OnTimer();
    else
        QDialog::timerEvent(event);
}

void CWorkingDlg::reject()
{
    // Escape does nothing: only the program closes this window.
}

void CWorkingDlg::closeEvent(QCloseEvent* event)
{
    // Close requests from the window system are refused, as Escape is in reject.
    event->ignore();
}

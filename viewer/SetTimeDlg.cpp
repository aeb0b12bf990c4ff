/*
 * Lets the user set a time window's start and duration: two masked start fields, one per layout,
 * share one grid cell and only the current layout's field is visible. Switching layout parses the
 * visible field and writes the result, formatted anew, into the other field. The fields and the
 * duration edit are filled at the first show, not in the constructor, so SetLayout can be called
 * in between. OK validates the duration through data exchange, then the start through
 * ParseUserTime, and copies both into Start() and Duration() only when both pass.
 */
#include "SetTimeDlg.h"

#include "MSMask.h"
#include "TimeTexts.h"
#include "controls/AnsiVarFont.h"
#include "controls/DataExchange.h"
#include "controls/UiServices.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// These values match the layout numbers FormatViewerTime and ParseUserTime take: 0 is month-day
// and any other value is year-day.
constexpr int kMonthDay = 0;
constexpr int kYearDay = 1;

CMSMask* MakeTimeField(QWidget* parent, const char* id, const char* mask)
{
    auto* field = new CMSMask(parent);
    field->setObjectName(QLatin1String(id));
    field->SetMask(QLatin1String(mask));
    return field;
}

QPushButton* MakeButton(QWidget* parent, const char* id, const char* text)
{
    auto* button = new QPushButton(QLatin1String(text), parent);
    button->setObjectName(QLatin1String(id));
    return button;
}

} // namespace

// The start and duration are only stored here; the widgets receive them in OnInitDialog at the
// first show.
CSetTimeDlg::CSetTimeDlg(double start, int durationSeconds, QWidget* parent)
    : QDialog(parent)
    , m_start(start)
    , m_durationInt(durationSeconds)
{
    setObjectName(QStringLiteral("134"));
    setWindowTitle(QStringLiteral("Set start time & duration"));
    setFont(ansiVarFont());

    m_monthDay = MakeTimeField(this, "1004", "##.##.#### ##:##:##");
    m_yearDay = MakeTimeField(this, "1009", "####.###-##:##:##");
    m_durationEdit = new QLineEdit(this);
    m_durationEdit->setObjectName(QStringLiteral("1005"));
    m_monthDayRadio = new QRadioButton(QStringLiteral("MM.DD.YYYY hour:min:sec"), this);
    m_monthDayRadio->setObjectName(QStringLiteral("1006"));
    m_yearDayRadio = new QRadioButton(QStringLiteral("YYYY.DDD hour:min:sec"), this);
    m_yearDayRadio->setObjectName(QStringLiteral("1007"));
    QPushButton* ok = MakeButton(this, "1", "OK");
    QPushButton* cancel = MakeButton(this, "2", "Cancel");
    ok->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Start time"), this), 0, 0);
    // Both fields take the same place; one is shown at a time.
    grid->addWidget(m_monthDay, 0, 1);
    grid->addWidget(m_yearDay, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Duration (s.)"), this), 1, 0);
    grid->addWidget(m_durationEdit, 1, 1);
    grid->addWidget(m_monthDayRadio, 2, 0, 1, 2);
    grid->addWidget(m_yearDayRadio, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 4, 0, 1, 2);

    connect(m_monthDayRadio, &QRadioButton::clicked, this, &CSetTimeDlg::OnMonthDayLayout);
    connect(m_yearDayRadio, &QRadioButton::clicked, this, &CSetTimeDlg::OnYearDayLayout);
    connect(ok, &QPushButton::clicked, this, &CSetTimeDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSetTimeDlg::reject);
}

void CSetTimeDlg::showEvent(QShowEvent* event)
{
    // showEvent runs on every show; filling the fields again would overwrite what the user typed
    // before the dialog was hidden.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CSetTimeDlg::OnInitDialog()
{
    // UpdateData with false pushes m_durationInt into the duration edit.
    UpdateData(false);
    m_monthDay->SetText(FormatViewerTime(m_start, kMonthDay));
    m_yearDay->SetText(FormatViewerTime(m_start, kYearDay));
    // Going through SwitchLayout also sets which field is visible and which radio is checked,
    // which the constructor leaves undone. At this point the target layout equals m_layout, so it
    // re-reads the text just formatted into its own field.
    if (m_layout == kMonthDay)
        SwitchToMonthDay();
    else
        SwitchToYearDay();
}

CMSMask* CSetTimeDlg::FieldOf(int layout) const
{
    return layout == kMonthDay ? m_monthDay : m_yearDay;
}

CMSMask* CSetTimeDlg::ShownField() const
{
    return FieldOf(m_layout);
}

// The order matters: the old field is parsed under the old m_layout before m_layout changes. A
// text that does not parse leaves m_start at -1, and FormatViewerTime then writes an empty target
// field.
void CSetTimeDlg::SwitchLayout(int layout)
{
    // Unfilled positions count as zeros, so a month typed as "1_" becomes 10.
    QString typed = ShownField()->GetText();
    typed.replace(QLatin1Char('_'), QLatin1Char('0'));
    m_start = ParseUserTime(typed, m_layout);
    m_layout = layout;
    // Only the target field is rewritten; the hidden field keeps its text until the next switch
    // into it.
    FieldOf(layout)->SetText(FormatViewerTime(m_start, layout));
    m_monthDay->setVisible(layout == kMonthDay);
    m_yearDay->setVisible(layout != kMonthDay);
    m_monthDayRadio->setChecked(layout == kMonthDay);
    m_yearDayRadio->setChecked(layout != kMonthDay);
}

void CSetTimeDlg::SwitchToMonthDay()
{
    SwitchLayout(kMonthDay);
}

void CSetTimeDlg::SwitchToYearDay()
{
    SwitchLayout(kYearDay);
}

// The typed duration stays as it is: switching the layout only converts the start.
void CSetTimeDlg::OnMonthDayLayout()
{
    SwitchToMonthDay();
}

void CSetTimeDlg::OnYearDayLayout()
{
    SwitchToYearDay();
}

bool CSetTimeDlg::UpdateData(bool save)
{
    // The duration edit and m_durationInt are exchanged in the direction given by save; accept
    // stops when this returns false.
    return ::UpdateData(this, save, [this](CDataExchange* pDX) { DDX_Text(pDX, m_durationEdit, m_durationInt); });
}

// Focus and selection are set after the message box, so the refused text is ready to be typed
// over.
void CSetTimeDlg::Refuse(QLineEdit* field, const QString& text)
{
    uiServices().messageBox(this, text, QGuiApplication::applicationDisplayName(), MB_OK | MB_ICONEXCLAMATION);
    field->setFocus();
    field->selectAll();
}

void CSetTimeDlg::accept()
{
    if (!UpdateData(true))
        return;
    // The prompt characters go to the parser as they stand: like any non-digit they separate.
    const double start = ParseUserTime(ShownField()->GetText(), m_layout);
    // A refused start or an empty window would leave the view with nothing to draw.
    if (start < 0) {
        Refuse(ShownField(), QStringLiteral("Please enter a valid start time."));
        return;
    }
    if (m_durationInt <= 0) {
        Refuse(m_durationEdit, QStringLiteral("Please enter a duration above 0 seconds."));
        return;
    }
    // m_start also changes on each layout switch, so it holds a checked start only after this
    // point; m_duration stays 0 until an accepted OK.
    m_start = start;
    m_duration = m_durationInt;
    QDialog::accept();
}

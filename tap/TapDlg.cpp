/*
 * Builds the main window's controls in code and wires them to their handlers. OnInitDialog then
 * loads the settings, fills the lists and turns the template buttons into hover buttons that run
 * the commands in kCommandButtons. The constructor reads the time window, builds the controls,
 * creates the worker link over the status and progress widgets, and only then runs OnInitDialog.
 * An event filter moves the default button with the server box's focus and catches double clicks
 * in the channel list. customEvent receives the worker's end and delays it while the stop question
 * is open, and OnExit saves the window's state before done(0).
 */
#include "tap/TapDlg.h"

#include "controls/AboutEntry.h"
#include "controls/AboutDlg.h"
#include "controls/AnsiVarFont.h"
#include "controls/CommandEvent.h"
#include "controls/DateTimeEdit.h"
#include "controls/HoverButton.h"
#include "controls/ReportList.h"
#include "controls/Resources.h"
#include "controls/UiServices.h"
#include "controls/WaitCursor.h"
#include "tap/TapDlgShared.h"
#include "tap/TapWorkerLink.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

static void InitTapResources()
{
    // The pictures are compiled into the static tap library; registering them
    // from here keeps them linked into every program that shows the dialog.
    Q_INIT_RESOURCE(tap);
}

namespace {

// String table entries of the program.
constexpr int IDS_ABOUTBOX = 101;
constexpr int IDS_CONNECTING = 1029;
constexpr int IDC_ABOUT_LINK = 1038;
constexpr int IDC_LINK_CURSOR = 134;
constexpr int IDR_MAINFRAME = 128;
constexpr int IDC_HOVER_CURSOR = 134;

constexpr const char* kServerSection = "OVU SERVERS";
constexpr const char* kServerKeyFormat = "server%d";
constexpr int kServerHistoryCount = 30;
// The channel mask used until the user enters another one.
constexpr const char* kDefaultMask = "bh?";

// The buttons of the dialog's template; initialisation turns them into hover
// buttons.  Room for the icon left of the caption.
QPushButton* MakeButton(const char* id, const char* text, QWidget* parent)
{
    auto* button = new QPushButton(QLatin1String(text), parent);
    button->setObjectName(QLatin1String(id));
    // With auto-default off, Enter reaches only the button that SetDefaultCommand marks.
    button->setAutoDefault(false);
    const int textWidth = button->fontMetrics().horizontalAdvance(button->text());
    // 44 pixels beyond the caption leave room for the icon: a 60-pixel caption gives a minimum
    // width of 104.
    button->setMinimumSize(textWidth + 44, 26);
    return button;
}

QLabel* MakeStatic(const char* id, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(id));
    return label;
}

// The buttons the dialog turns into flat hover buttons, in the order it does so,
// with their tooltips, icons and commands.
struct CommandButton {
    const char* id;
    const char* tooltip;
    int icon;
    void (CTapDlg::*handler)();
};
// Buttons are taken over in this order; an id with no button is passed over by the null check in
// OnInitDialog.
const CommandButton kCommandButtons[] = {
    {"1035", "Get Data", 140, &CTapDlg::OnGetData},
    {"2", "Exit", 139, &CTapDlg::OnExit},
    {"1011", "Options", 141, &CTapDlg::OnOptions},
    {"1006", "Query server", 137, &CTapDlg::OnQueryServer},
    {"1023", "Update times", 138, &CTapDlg::OnUpdateTimes},
    {"1014", "Clear", 136, &CTapDlg::OnClear},
    {"1026", "Select channels", 135, &CTapDlg::OnSelectChannels},
    {"1033", "Select all", 143, &CTapDlg::OnSelectAll},
    {"1034", "Unselect all", 144, &CTapDlg::OnUnselectAll},
};

} // namespace

CTapDlg::CTapDlg(const TapTraits& traits, TapProtocol& protocol, std::string iniPath, QWidget* parent)
    : QDialog(parent)
    , m_traits(traits)
    , m_protocol(protocol)
    , m_iniPath(std::move(iniPath))
    , m_history(kServerSection, kServerKeyFormat, m_iniPath, kServerHistoryCount)
    , m_catalogue(m_iniPath, traits.locationCodes)
    , m_channelMask(QLatin1String(kDefaultMask))
    , m_settings(traits)
{
    // The resources are registered before OnInitDialog loads the window icon and check images from
    // them.
    InitTapResources();
    SetStringResource(IDS_ABOUTBOX, QLatin1String(traits.aboutEntry));
    SetStringResource(IDS_CONNECTING, QStringLiteral("Attempting to connect %1::%2"));
    SetStringResource(IDC_ABOUT_LINK, QStringLiteral("https://ovu.example/"));

    // The time window is read before the controls exist and is kept in m_begin and m_end.
    const TapTimeWindow window = LoadTimeWindow(m_iniPath);
    m_begin = window.begin;
    m_end = window.end;

    setObjectName(QString::number(IDD));
    setWindowTitle(QLatin1String(m_traits.caption));
    setFont(ansiVarFont());
    BuildControls();
    // The link is created after BuildControls because it needs the status and progress widgets.
    m_workerLink = std::make_unique<CTapWorkerLink>(this, m_status, m_progress, m_traits.caption);
    OnInitDialog();
}

CTapDlg::~CTapDlg()
{
    // The run is stopped and its thread joined before the writers are cleared, so the worker no
    // longer uses them; the folder is restored last.
    m_workerLink->StopRun(m_run);
    m_fetchThread.Join();
    m_run.writers.clear();
    RestoreFolder();
}

void CTapDlg::BuildControls()
{
    m_serverCombo = new QComboBox(this);
    m_serverCombo->setObjectName(QStringLiteral("1024"));
    m_serverCombo->setEditable(true);
    // NoInsert keeps typed names out of the drop-down; the list comes from FillServerCombo.
    m_serverCombo->setInsertPolicy(QComboBox::NoInsert);
    m_serverCombo->setMinimumWidth(220);
    auto* serverRow = new QHBoxLayout;
    serverRow->addWidget(new QLabel(QStringLiteral("Vorn server"), this));
    serverRow->addWidget(m_serverCombo, 1);
    serverRow->addWidget(MakeButton("1006", "Query server", this));
    serverRow->addWidget(MakeButton("1023", "Update times", this));

    auto* stationsBox = new QGroupBox(QStringLiteral("Stations"), this);
    m_stationList = MakeCheckList(1000, stationsBox);
    m_stationList->setFixedWidth(120);
    (new QVBoxLayout(stationsBox))->addWidget(m_stationList);
    // The doubled ampersand shows one literal '&' in the title.
    auto* channelsBox = new QGroupBox(QStringLiteral("Stations && channels"), this);
    m_channelList = MakeCheckList(1001, channelsBox);
    m_channelList->setMinimumSize(700, 260);
    (new QVBoxLayout(channelsBox))->addWidget(m_channelList);
    auto* selectionButtons = new QVBoxLayout;
    for (const auto& [id, text] : {std::pair{"1033", "Select all"}, std::pair{"1034", "Unselect all"},
                                   std::pair{"1014", "Clear"}, std::pair{"1026", "Select channels with wildcards"}})
        selectionButtons->addWidget(MakeButton(id, text, this));
    selectionButtons->addStretch();
    auto* listsRow = new QHBoxLayout;
    listsRow->addWidget(stationsBox);
    listsRow->addWidget(channelsBox, 1);
    listsRow->addLayout(selectionButtons);

    auto* timeBox = new QGroupBox(QStringLiteral("Time interval"), this);
    m_beginEdit = new CDateTimeEdit(timeBox);
    m_beginEdit->setObjectName(QStringLiteral("1009"));
    m_endEdit = new CDateTimeEdit(timeBox);
    m_endEdit->setObjectName(QStringLiteral("1010"));
    m_layoutLabel = MakeStatic("1022", timeBox);
    auto* timeGrid = new QGridLayout(timeBox);
    timeGrid->addWidget(new QLabel(QStringLiteral("Start Time"), timeBox), 0, 0);
    timeGrid->addWidget(m_beginEdit, 0, 1);
    timeGrid->addWidget(new QLabel(QStringLiteral("End Time"), timeBox), 1, 0);
    timeGrid->addWidget(m_endEdit, 1, 1);
    timeGrid->addWidget(m_layoutLabel, 2, 1);
    auto* commandButtons = new QHBoxLayout;
    for (const auto& [id, text] : {std::pair{"1035", "Get data"}, std::pair{"1011", "Options"}, std::pair{"2", "Exit"}})
        commandButtons->addWidget(MakeButton(id, text, this));
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(timeBox);
    bottomRow->addStretch();
    bottomRow->addLayout(commandButtons);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("1007"));
    m_progress->setTextVisible(false);
    m_progress->hide();
    m_status = MakeStatic("1015", this);
    m_status->hide();
    // Both keep their room while hidden, so the dialog does not grow the first time they show.
    for (QWidget* hidden : {static_cast<QWidget*>(m_progress), static_cast<QWidget*>(m_status)}) {
        QSizePolicy policy = hidden->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        hidden->setSizePolicy(policy);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(serverRow);
    layout->addLayout(listsRow, 1);
    layout->addLayout(bottomRow);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);

    connect(m_serverCombo, &QComboBox::activated, this, &CTapDlg::OnServerSelChange);
    // The stored server name follows every edit, not only picks from the list.
    connect(m_serverCombo, &QComboBox::editTextChanged, this,
            [this](const QString& text) { m_settings.serverName = text.toStdString(); });
    // The filter sees the box's focus changes, which switch the default button.
    m_serverCombo->installEventFilter(this);
    connect(m_stationList, &CReportList::rowClick, this,
            [this](const QPoint& pos, Qt::MouseButton) { OnStationListClick(pos); });
    connect(m_channelList, &CReportList::rowClick, this,
            [this](const QPoint& pos, Qt::MouseButton) { OnChannelListClick(pos); });
    // Mouse events reach the list's viewport, so the double click is caught there.
    m_channelList->viewport()->installEventFilter(this);
}

void CTapDlg::OnInitDialog()
{
    InstallAboutEntry(this, LoadStringResource(IDS_ABOUTBOX), [this] { ShowAboutBox(); });
    setWindowIcon(LoadIconResource(IDR_MAINFRAME));
    // The settings are loaded before the lists and the time format are applied.
    LoadConfig(m_settings, m_iniPath);

    m_stationList->setHeaderLabels({QStringLiteral("Station")});
    QStringList titles;
    for (const TapColumn& column : m_traits.channelColumns)
        titles << QLatin1String(column.title);
    m_channelList->setHeaderLabels(titles);
    m_stationList->SetOwnerDraw(1, false);
    m_channelList->SetOwnerDraw(ChannelColumnCount(), true);

    RefillStationList();
    m_checkImages = LoadCheckBoxImages();
    m_channelList->SetStateImageList(m_checkImages);
    m_stationList->SetStateImageList(m_checkImages);
    // The bar runs from 0 to 100, as a percentage.
    m_progress->setRange(0, 100);
    ApplyTimeFormat();
    FillServerCombo();

    for (const CommandButton& command : kCommandButtons) {
        if (CHoverButton* button = MakeHoverButton(command.id, QLatin1String(command.tooltip), true, command.icon))
            connect(button, &QPushButton::clicked, this, command.handler);
    }
    // Get Data becomes the default only after the buttons exist as hover buttons.
    SetDefaultCommand("1035");
}

void CTapDlg::showEvent(QShowEvent* event)
{
    // Starting widths are fractions of the lists' client areas, known once the
    // dialog is laid out for its first showing.
    if (!m_columnsSized && !event->spontaneous()) {
        // The flag is set first, so the columns are sized once and later showings keep the user's
        // widths.
        m_columnsSized = true;
        SizeColumns();
    }
    QDialog::showEvent(event);
}

CHoverButton* CTapDlg::MakeHoverButton(const char* id, const QString& tooltip, bool flat, int icon)
{
    CHoverButton* button =
        TakeOverCommandButton(this, id, tooltip, flat, IDC_HOVER_CURSOR, flat ? QColor(0, 0, 128) : QColor(0, 0, 0));
    // Icon 0 leaves the button without a picture; otherwise the same icon serves both states.
    if (button && icon != 0)
        button->SetIcon(icon, icon);
    return button;
}

void CTapDlg::ShowAboutBox()
{
    RunAboutBox(this, QLatin1String(m_traits.aboutCaption), IDR_MAINFRAME, QLatin1String(m_traits.versionLine),
                IDC_ABOUT_LINK, IDC_LINK_CURSOR);
}

void CTapDlg::SetDefaultCommand(const char* id)
{
    // An unknown id changes nothing. In a dialog, setDefault also takes the default from the
    // button that held it.
    if (auto* button = findChild<QPushButton*>(QLatin1String(id)))
        button->setDefault(true);
}

bool CTapDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Enter queries the server while the server name has the focus, and starts a
    // retrieval otherwise.
    if (watched == m_serverCombo) {
        if (event->type() == QEvent::FocusIn)
            SetDefaultCommand("1006");
        else if (event->type() == QEvent::FocusOut)
            SetDefaultCommand("1035");
    } else if (watched == m_channelList->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The position is in viewport coordinates, as the channel list's click handlers expect.
        OnChannelDblClick(static_cast<QMouseEvent*>(event)->position().toPoint());
    }
    // Every event is passed on, so the combo and the list still handle it themselves.
    return QDialog::eventFilter(watched, event);
}

void CTapDlg::ShowStatus(const QString& text)
{
    m_status->setText(text);
    m_status->setEnabled(true);
    // The label starts hidden and disabled, so it is shown and enabled here.
    m_status->show();
    // The query that follows blocks the window; the text must be on screen first.
    m_status->repaint();
}

void CTapDlg::ClearStatus()
{
    m_status->clear();
    m_status->hide();
    // Hiding keeps the label's room because of the size policy set in BuildControls.
    m_status->setEnabled(false);
}

void CTapDlg::ErrorBox(const QString& text)
{
    // The beep comes before the modal box.
    uiServices().beep(MB_OK);
    uiServices().messageBox(this, text, QLatin1String(m_traits.caption), MB_OK | MB_ICONSTOP);
}

void CTapDlg::customEvent(QEvent* event)
{
    // Other custom events go to QDialog.
    if (event->type() != CCommandEvent::EventType())
        return QDialog::customEvent(event);
    // The end of a run that was stopped is not heard.
    if (static_cast<CCommandEvent*>(event)->Command() != ID_FETCH_DONE || m_workerLink->Closing() || !m_retrieving)
        return;
    // A run that ends by itself while the stop question is open leaves nothing to
    // stop: the question goes, and the results come once it has.
    if (m_askingStop) {
        // The result is kept for later, and closing the question lets StopRetrieval finish before
        // the results are shown.
        m_fetchDonePending = true;
        CloseStopQuestion();
    } else {
        // With no question open, the results come at once.
        OnFetchDone();
    }
}

// ---- leaving ----

void CTapDlg::accept()
{
    // Enter reaches here only when no command is the default: it does nothing.
}

void CTapDlg::reject()
{
    // Escape and the close box take the same path as the Exit button, including the stop question.
    OnExit();
}

void CTapDlg::OnExit()
{
    // The worker reads the catalogue and the settings and reports to this window
    // until it ends; the window leaves only after it.
    if (m_retrieving && !StopRetrieval())
        return;
    WaitCursor wait;
    // Times the edits do not accept stop the exit, and nothing is saved.
    if (!UpdateTimeEdits())
        return;
    ClearChannelList();
    // Negative times are saved as 0.
    m_begin = std::max(GetBeginTime(), 0.0);
    m_end = std::max(GetEndTime(), 0.0);
    SaveTimes(m_begin, m_end, m_iniPath);
    m_catalogue.SaveToIni();
    // The name is read from the box again, so text typed last is saved too.
    m_settings.serverName = m_serverCombo->currentText().toStdString();
    SaveServerConfig(m_settings, m_iniPath);
    SaveColumnWidths();
    // done(0) ends exec() without passing through the accept and reject overrides.
    done(0);
}

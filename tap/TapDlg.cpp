#include "tap/TapDlg.h"

#include "controls/AboutDlg.h"
#include "controls/AboutEntry.h"
#include "controls/AnsiVarFont.h"
#include "controls/DataExchange.h"
#include "controls/DateTimeEdit.h"
#include "controls/HoverButton.h"
#include "controls/ReportList.h"
#include "controls/Resources.h"
#include "controls/UiServices.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "tap/OptionsDlg.h"
#include "tap/ResultsDlg.h"
#include "tap/SelectChannelsDlg.h"
#include "tap/engine/MatchWildcard.h"
#include "tap/engine/TapText.h"
#include "util/util.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <span>
#include <thread>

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
constexpr const char* kColumnsSection = "Columns Width";
constexpr const char* kColumnsKey = "Width";
constexpr unsigned kColumnsTextRoom = 128;
constexpr const char* kDefaultMask = "bh?";

constexpr int kStateUnchecked = 1;
constexpr int kStateChecked = 2;


// Double clicks this close to the left edge hit the check box, not the row.
constexpr int kDblClickMinX = 15;

constexpr const char* kLayoutNames[] = {"MM.DD.YYYY hour:min:sec", "YYYY.DDD-hour:min:sec",
                                        "hour:min:sec DD/MM/YYYY"};

// The latest moment the time edits can show (a four-digit year).
constexpr double kLastEditTime = 253402300799.0; // 9999-12-31 23:59:59

QString ToQt(const std::string& text)
{
    return QString::fromStdString(text);
}

// A layout the dialog can show; an edited settings file may hold any number.
int UsableLayout(int timeFormat)
{
    return timeFormat >= 0 && timeFormat <= 2 ? timeFormat : 0;
}

QString TimeColumnText(double seconds, int timeFormat)
{
    return seconds > 0 ? ToQt(FormatTapTime(seconds, timeFormat)) : QString();
}

// A channel row carries its channel and station, both owned by the catalogue, and
// shows them in the tap's columns.
class ChannelRow : public QTreeWidgetItem
{
public:
    ChannelRow(CStation* station, CChannel* channel, std::span<const TapColumn> columns, int timeFormat)
        : station(station)
        , channel(channel)
        , m_columns(columns)
    {
        SetTexts(timeFormat, false);
    }

    void SetTimes(int timeFormat) { SetTexts(timeFormat, true); }

    CStation* station;
    CChannel* channel;

private:
    void SetTexts(int timeFormat, bool timesOnly)
    {
        for (int c = 0; c < static_cast<int>(m_columns.size()); ++c) {
            const ChannelColumn shows = m_columns[c].shows;
            const bool time = shows == ChannelColumn::Begin || shows == ChannelColumn::End;
            if (time || !timesOnly)
                setText(c, Text(shows, timeFormat));
        }
    }

    QString Text(ChannelColumn shows, int timeFormat) const
    {
        switch (shows) {
        case ChannelColumn::Station:
            return ToQt(station->name);
        case ChannelColumn::Channel:
            return ToQt(channel->channelCode);
        case ChannelColumn::Location:
            return ToQt(channel->locationCode);
        case ChannelColumn::Rate:
            return QString::asprintf("%.3f", channel->samplesPerSecond);
        case ChannelColumn::Begin:
            return TimeColumnText(channel->begin, timeFormat);
        case ChannelColumn::End:
            return TimeColumnText(channel->end, timeFormat);
        }
        return {};
    }

    std::span<const TapColumn> m_columns;
};

ChannelRow* ChannelRowAt(const CReportList* list, int row)
{
    return static_cast<ChannelRow*>(list->topLevelItem(row));
}

// The arrow comes back on every way out of a command.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

CReportList* MakeList(const char* id, QWidget* parent)
{
    auto* list = new CReportList(parent);
    list->setObjectName(QLatin1String(id));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->header()->setSectionsMovable(false);
    list->header()->setStretchLastSection(false);
    list->setSortingEnabled(false);
    // A right click here works the check boxes; the dialog's own menu would pop
    // up over the row just toggled.
    list->setContextMenuPolicy(Qt::PreventContextMenu);
    return list;
}

// The buttons of the dialog's template; initialisation turns them into hover
// buttons.  Room for the icon left of the caption.
QPushButton* MakeButton(const char* id, const char* text, QWidget* parent)
{
    auto* button = new QPushButton(QLatin1String(text), parent);
    button->setObjectName(QLatin1String(id));
    button->setAutoDefault(false);
    const int textWidth = button->fontMetrics().horizontalAdvance(button->text());
    button->setMinimumSize(textWidth + 44, 26);
    return button;
}

// Every child window of the dialog; a group box takes its controls along.
void SetChildrenEnabled(QWidget* dialog, bool enabled)
{
    for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setEnabled(enabled);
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
    InitTapResources();
    SetStringResource(IDS_ABOUTBOX, QLatin1String(traits.aboutEntry));
    SetStringResource(IDS_CONNECTING, QStringLiteral("Attempting to connect %1::%2"));
    SetStringResource(IDC_ABOUT_LINK, QStringLiteral("https://ovu.example/"));

    const TapTimeWindow window = LoadTimeWindow(m_iniPath);
    m_begin = window.begin;
    m_end = window.end;

    setObjectName(QString::number(IDD));
    setWindowTitle(QLatin1String(m_traits.caption));
    setFont(ansiVarFont());
    BuildControls();
    OnInitDialog();
}

CTapDlg::~CTapDlg()
{
    // Reached with a run going only when the program is torn down otherwise: the
    // worker is stopped and its pending calls are answered (quietly) until it has
    // posted its end, so it never waits on a window that is gone.
    if (!m_workerDone) {
        m_closing = true;
        m_run.Cancel();
        while (!m_workerDone) {
            QCoreApplication::sendPostedEvents(this);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    m_fetchThread.Join();
    m_run.writers.clear();
    RestoreFolder();
}

void CTapDlg::BuildControls()
{
    m_serverCombo = new QComboBox(this);
    m_serverCombo->setObjectName(QStringLiteral("1024"));
    m_serverCombo->setEditable(true);
    m_serverCombo->setInsertPolicy(QComboBox::NoInsert);
    m_serverCombo->setMinimumWidth(220);
    auto* serverRow = new QHBoxLayout;
    serverRow->addWidget(new QLabel(QStringLiteral("Vorn server"), this));
    serverRow->addWidget(m_serverCombo, 1);
    serverRow->addWidget(MakeButton("1006", "Query server", this));
    serverRow->addWidget(MakeButton("1023", "Update times", this));

    auto* stationsBox = new QGroupBox(QStringLiteral("Stations"), this);
    m_stationList = MakeList("1000", stationsBox);
    m_stationList->setFixedWidth(120);
    (new QVBoxLayout(stationsBox))->addWidget(m_stationList);
    auto* channelsBox = new QGroupBox(QStringLiteral("Stations && channels"), this);
    m_channelList = MakeList("1001", channelsBox);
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
    connect(m_serverCombo, &QComboBox::editTextChanged, this,
            [this](const QString& text) { m_settings.serverName = text.toStdString(); });
    m_serverCombo->installEventFilter(this);
    connect(m_stationList, &CReportList::rowClick, this,
            [this](const QPoint& pos, Qt::MouseButton) { OnStationListClick(pos); });
    connect(m_channelList, &CReportList::rowClick, this,
            [this](const QPoint& pos, Qt::MouseButton) { OnChannelListClick(pos); });
    m_channelList->viewport()->installEventFilter(this);
}

void CTapDlg::OnInitDialog()
{
    InstallAboutEntry(this, LoadStringResource(IDS_ABOUTBOX), [this] { ShowAboutBox(); });
    setWindowIcon(LoadIconResource(IDR_MAINFRAME));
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
    m_progress->setRange(0, 100);
    ApplyTimeFormat();
    FillServerCombo();

    for (const CommandButton& command : kCommandButtons) {
        if (CHoverButton* button = MakeHoverButton(command.id, QLatin1String(command.tooltip), true, command.icon))
            connect(button, &QPushButton::clicked, this, command.handler);
    }
    SetDefaultCommand("1035");
}

void CTapDlg::showEvent(QShowEvent* event)
{
    // Starting widths are fractions of the lists' client areas, known once the
    // dialog is laid out for its first showing; saved widths then replace them.
    if (!m_columnsSized && !event->spontaneous()) {
        m_columnsSized = true;
        m_stationList->setColumnWidth(0, m_stationList->viewport()->width() - 2);
        const int width = m_channelList->viewport()->width();
        for (int c = 0; c < ChannelColumnCount(); ++c)
            m_channelList->setColumnWidth(c, static_cast<int>(width * m_traits.channelColumns[c].fraction));
        LoadColumnWidths();
    }
    QDialog::showEvent(event);
}

CHoverButton* CTapDlg::MakeHoverButton(const char* id, const QString& tooltip, bool flat, int icon)
{
    auto* templateButton = findChild<QPushButton*>(QLatin1String(id));
    if (!templateButton)
        return nullptr;
    CHoverButton* button = CHoverButton::TakeOver(templateButton);
    button->SetTooltipText(tooltip, true);
    button->SetActiveBgColor(ActiveButtonFace(button->palette().color(QPalette::Button)), false);
    button->SetActiveFgColor(QColor(255, 0, 0), false);
    button->SetHoverCursor(IDC_HOVER_CURSOR);
    button->SetFlat(flat);
    if (icon != 0)
        button->SetIcon(icon, icon);
    button->SetInactiveFgColor(flat ? QColor(0, 0, 128) : QColor(0, 0, 0), false);
    return button;
}

void CTapDlg::ShowAboutBox()
{
    AboutInfo info;
    info.caption = QLatin1String(m_traits.aboutCaption);
    info.icon = LoadIconResource(IDR_MAINFRAME);
    info.versionLine = QLatin1String(m_traits.versionLine);
    info.linkText = LoadStringResource(IDC_ABOUT_LINK);
    info.linkId = IDC_ABOUT_LINK;
    info.linkCursorId = IDC_LINK_CURSOR;
    CAboutDlg dialog(info, this);
    dialog.exec();
}

// ---- server and catalogue queries ----

void CTapDlg::SetDefaultCommand(const char* id)
{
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
        OnChannelDblClick(static_cast<QMouseEvent*>(event)->position().toPoint());
    }
    return QDialog::eventFilter(watched, event);
}

void CTapDlg::ShowStatus(const QString& text)
{
    m_status->setText(text);
    m_status->setEnabled(true);
    m_status->show();
    // The query that follows blocks the window; the text must be on screen first.
    m_status->repaint();
}

void CTapDlg::ShowConnecting()
{
    ShowStatus(LoadStringResource(IDS_CONNECTING).arg(ToQt(m_settings.serverName)).arg(m_settings.port));
}

void CTapDlg::ClearStatus()
{
    m_status->clear();
    m_status->hide();
    m_status->setEnabled(false);
}

void CTapDlg::ErrorBox(const QString& text)
{
    uiServices().beep(MB_OK);
    uiServices().messageBox(this, text, QLatin1String(m_traits.caption), MB_OK | MB_ICONSTOP);
}

bool CTapDlg::QueryConfig(const QString& failureText)
{
    ShowConnecting();
    bool ok;
    {
        WaitCursor wait;
        ok = m_protocol.QueryConfig(m_catalogue, {m_settings.serverName, m_settings.port});
        if (ok) {
            m_catalogue.SaveToIni();
            RefillStationList();
        }
    }
    // A failed query keeps the catalogue, and so the lists, as they were.
    if (!ok)
        ErrorBox(failureText);
    ClearStatus();
    return ok;
}

void CTapDlg::OnQueryServer()
{
    m_settings.serverName = m_serverCombo->currentText().toStdString();
    if (QueryConfig(QStringLiteral("Load Config from Vorn server error")))
        AddServerToHistory(m_settings.serverName);
}

void CTapDlg::OnServerSelChange(int index)
{
    m_settings.serverName = m_serverCombo->itemText(index).toStdString();
    QueryConfig(QStringLiteral("Load Config from Vorn server '%1' error").arg(ToQt(m_settings.serverName)));
}

void CTapDlg::OnUpdateTimes()
{
    ShowConnecting();
    {
        WaitCursor wait;
        if (m_protocol.QueryTimes(m_catalogue, {m_settings.serverName, m_settings.port}))
            RefreshChannelTimes();
        else
            uiServices().beep(MB_OK);
    }
    ClearStatus();
}

void CTapDlg::FillServerCombo()
{
    m_serverCombo->clear();
    m_history.ReadList();
    for (int i = 0; i < m_history.Count(); ++i) {
        if (!m_history.Entry(i).empty())
            m_serverCombo->addItem(ToQt(m_history.Entry(i)));
    }
    m_serverCombo->setEditText(ToQt(m_settings.serverName));
}

void CTapDlg::AddServerToHistory(const std::string& name)
{
    if (!m_history.Add(name))
        return;
    m_serverCombo->addItem(ToQt(name));
    m_history.WriteList();
}

// ---- the lists ----

void CTapDlg::RefillStationList()
{
    ClearChannelList();
    m_stationList->clear();
    std::vector<CStation*> stations;
    for (const auto& [name, station] : m_catalogue.stations)
        stations.push_back(station.get());
    // The list sorts its rows ascending, letters compared ignoring case.
    std::stable_sort(stations.begin(), stations.end(), [](const CStation* a, const CStation* b) {
        return ToQt(a->name).compare(ToQt(b->name), Qt::CaseInsensitive) < 0;
    });
    for (CStation* station : stations) {
        new QTreeWidgetItem(m_stationList, {ToQt(station->name)});
        m_stationList->SetItemStateImage(m_stationList->ItemCount() - 1,
                                         station->selected ? kStateChecked : kStateUnchecked);
    }
    for (CStation* station : stations) {
        if (station->selected)
            AddStationChannels(station->name);
    }
    SortChannelList();
    m_stationList->setColumnWidth(0, m_stationList->viewport()->width() - 2);
}

void CTapDlg::ClearChannelList()
{
    m_status->setText(QStringLiteral("Cleaning channels list"));
    m_status->setEnabled(true);
    m_status->show();
    m_channelList->clear();
    ClearStatus();
}

void CTapDlg::AddStationChannels(const std::string& name)
{
    CStation* station = m_catalogue.FindStation(name);
    if (!station)
        return;
    const int layout = UsableLayout(m_settings.timeFormat);
    for (const auto& [key, channel] : station->channels) {
        m_channelList->addTopLevelItem(new ChannelRow(station, channel.get(), m_traits.channelColumns, layout));
        m_channelList->SetItemStateImage(m_channelList->ItemCount() - 1,
                                         channel->selected ? kStateChecked : kStateUnchecked);
    }
}

void CTapDlg::SortChannelList()
{
    QList<QTreeWidgetItem*> rows = m_channelList->invisibleRootItem()->takeChildren();
    std::stable_sort(rows.begin(), rows.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        const auto* left = static_cast<const ChannelRow*>(a);
        const auto* right = static_cast<const ChannelRow*>(b);
        const int byName = left->station->name.compare(right->station->name);
        return byName != 0 ? byName < 0 : left->channel->orderIndex < right->channel->orderIndex;
    });
    m_channelList->addTopLevelItems(rows);
}

void CTapDlg::RemoveStationChannels(const QString& name)
{
    // Taken out and put back in one pass, so closing a station stays linear.
    QList<QTreeWidgetItem*> kept;
    for (QTreeWidgetItem* row : m_channelList->invisibleRootItem()->takeChildren()) {
        if (row->text(0).compare(name, Qt::CaseInsensitive) == 0)
            delete row;
        else
            kept << row;
    }
    m_channelList->addTopLevelItems(kept);
}

void CTapDlg::RefreshChannelChecks()
{
    for (int row = 0; row < m_channelList->ItemCount(); ++row)
        m_channelList->SetItemStateImage(row, ChannelRowAt(m_channelList, row)->channel->selected ? kStateChecked
                                                                                                 : kStateUnchecked);
    m_channelList->viewport()->update();
}

void CTapDlg::RefreshChannelTimes()
{
    const int layout = UsableLayout(m_settings.timeFormat);
    for (int row = 0; row < m_channelList->ItemCount(); ++row)
        ChannelRowAt(m_channelList, row)->SetTimes(layout);
}

void CTapDlg::OnStationListClick(const QPoint& pos)
{
    const int row = m_stationList->HitTestStateIcon(pos);
    if (row < 0)
        return;
    const QString name = m_stationList->ItemText(row, 0);
    CStation* station = m_catalogue.FindStation(name.toStdString());
    if (!station)
        return;
    station->selected = !station->selected;
    m_stationList->SetItemStateImage(row, station->selected ? kStateChecked : kStateUnchecked);
    if (station->selected) {
        AddStationChannels(station->name);
        SortChannelList();
    } else {
        RemoveStationChannels(name);
    }
    m_stationList->viewport()->update();
}

void CTapDlg::OnChannelListClick(const QPoint& pos)
{
    const int row = m_channelList->HitTestStateIcon(pos);
    if (row < 0)
        return;
    const bool tick = m_channelList->ItemStateImage(row) == kStateUnchecked;
    m_channelList->SetItemStateImage(row, tick ? kStateChecked : kStateUnchecked);
    ChannelRowAt(m_channelList, row)->channel->selected = tick ? 1 : 0;
    m_channelList->viewport()->update();
}

void CTapDlg::OnChannelDblClick(const QPoint& pos)
{
    if (pos.x() <= kDblClickMinX)
        return;
    const int row = m_channelList->HitTest(pos);
    if (row < 0)
        return;
    const CChannel* channel = ChannelRowAt(m_channelList, row)->channel;
    if (channel->begin > 0)
        SetEditTime(m_beginEdit, channel->begin);
    if (channel->end > 0)
        SetEditTime(m_endEdit, channel->end);
}

void CTapDlg::OnSelectChannels()
{
    CSelectChannelsDlg dialog(this);
    dialog.SetMask(m_channelMask);
    if (dialog.exec() != QDialog::Accepted)
        return;
    SelectChannelsByMask(dialog.Mask());
    m_channelMask = dialog.Mask();
}

void CTapDlg::SelectChannelsByMask(const QString& mask)
{
    WaitCursor wait;
    const std::string pattern = mask.toStdString();
    for (int row = 0; row < m_channelList->ItemCount(); ++row) {
        CChannel* channel = ChannelRowAt(m_channelList, row)->channel;
        if (MatchWildcard(pattern, channel->channelCode)) {
            channel->selected = 1;
            m_channelList->SetItemStateImage(row, kStateChecked);
        }
    }
    m_channelList->viewport()->update();
}

void CTapDlg::OnSelectAll()
{
    WaitCursor wait;
    m_channelList->clear();
    for (int row = 0; row < m_stationList->ItemCount(); ++row) {
        CStation* station = m_catalogue.FindStation(m_stationList->ItemText(row, 0).toStdString());
        if (!station)
            continue;
        station->selected = true;
        m_stationList->SetItemStateImage(row, kStateChecked);
        AddStationChannels(station->name);
    }
    SortChannelList();
    m_stationList->viewport()->update();
}

void CTapDlg::OnUnselectAll()
{
    WaitCursor wait;
    for (int row = 0; row < m_stationList->ItemCount(); ++row) {
        if (CStation* station = m_catalogue.FindStation(m_stationList->ItemText(row, 0).toStdString()))
            station->selected = false;
        m_stationList->SetItemStateImage(row, kStateUnchecked);
    }
    // Every channel row belongs to a listed station, so all of them go.
    m_channelList->clear();
    m_stationList->viewport()->update();
}

void CTapDlg::OnClear()
{
    WaitCursor wait;
    for (const auto& [name, station] : m_catalogue.stations) {
        for (const auto& [key, channel] : station->channels)
            channel->selected = 0;
    }
    RefreshChannelChecks();
    m_catalogue.SaveToIni();
}

int CTapDlg::CountSelectedChannels() const
{
    int count = 0;
    for (const auto& [name, station] : m_catalogue.stations) {
        for (const auto& [key, channel] : station->channels)
            count += channel->selected ? 1 : 0;
    }
    return count;
}

void CTapDlg::SaveColumnWidths() const
{
    QStringList widths;
    for (int c = 0; c < ChannelColumnCount(); ++c)
        widths << QString::number(m_channelList->columnWidth(c));
    const std::string text = widths.join(QLatin1Char(',')).left(kColumnsTextRoom - 1).toStdString();
    profileWriteString(kColumnsSection, kColumnsKey, text.c_str(), m_iniPath.c_str());
}

void CTapDlg::LoadColumnWidths()
{
    const QString text = ToQt(ReadSettingText(kColumnsSection, kColumnsKey, "", kColumnsTextRoom, m_iniPath));
    if (text.isEmpty())
        return;
    const QStringList widths = text.split(QLatin1Char(','));
    for (int c = 0; c < ChannelColumnCount() && c < widths.size(); ++c) {
        const int width = std::atoi(widths[c].toLatin1().constData());
        if (width > 0)
            m_channelList->setColumnWidth(c, width);
    }
}

// ---- time window ----

void CTapDlg::ApplyTimeFormat()
{
    const int layout = UsableLayout(m_settings.timeFormat);
    m_layoutLabel->setText(QLatin1String(kLayoutNames[layout]));
    m_layoutLabel->show();
    m_beginEdit->SetFormat(layout);
    m_endEdit->SetFormat(layout);
    SetEditTime(m_beginEdit, m_begin);
    SetEditTime(m_endEdit, m_end);
}

void CTapDlg::SetEditTime(CDateTimeEdit* edit, double seconds)
{
    // The calendar conversion handles 1970 to 9999 only; outside that the edit
    // shows its empty layout, which its check refuses until a time is typed.
    if (!(seconds >= 0 && seconds <= kLastEditTime)) {
        edit->SetShadowText(edit->Literal());
        return;
    }
    int year, doy, hour, minute, second, msec, month, day;
    utilSplitTime(seconds, &year, &doy, &hour, &minute, &second, &msec);
    utilDoyToMonthDay(year, doy, &month, &day);
    edit->SetDateTime(year, month, day, hour, minute, second);
}

double CTapDlg::EditTime(const CDateTimeEdit* edit)
{
    // A time before 1970 is refused as a negative one, before any conversion.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    edit->GetDateTime(year, month, day, hour, minute, second);
    if (year < 1970 || !edit->IsValidDateTime())
        return -1;
    return utilJoinTime(year, utilMonthDayToDoy(year, month, day), hour, minute, second, 0);
}

double CTapDlg::GetBeginTime() const
{
    return EditTime(m_beginEdit);
}

double CTapDlg::GetEndTime() const
{
    return EditTime(m_endEdit);
}

bool CTapDlg::UpdateTimeEdits()
{
    return ::UpdateData(this, true, [this](CDataExchange* pDX) {
        DDX_DateTimeEdit(pDX, m_beginEdit);
        DDX_DateTimeEdit(pDX, m_endEdit);
    });
}

void CTapDlg::OnOptions()
{
    if (!UpdateTimeEdits())
        return;
    m_begin = GetBeginTime();
    m_end = GetEndTime();
    COptionsDlg dialog(m_traits, m_settings, m_iniPath, this);
    if (dialog.exec() == QDialog::Accepted)
        ApplyTimeFormat();
}

// ---- retrieval ----

void CTapDlg::EnableAllControls()
{
    SetChildrenEnabled(this, true);
}

void CTapDlg::DisableAllControls()
{
    SetChildrenEnabled(this, false);
}

void CTapDlg::OnGetData()
{
    if (!UpdateTimeEdits())
        return;
    if (CountSelectedChannels() == 0) {
        ErrorBox(QStringLiteral("Not channel selected"));
        return;
    }
    m_begin = GetBeginTime();
    m_end = GetEndTime();
    CDateTimeEdit* wrong = m_begin < 0 ? m_beginEdit : m_end < 0 ? m_endEdit : m_end <= m_begin ? m_beginEdit : nullptr;
    if (wrong) {
        ErrorBox(QStringLiteral("Wrong time interval"));
        wrong->setFocus();
        return;
    }
    SaveTimes(m_begin, m_end, m_iniPath);
    m_catalogue.SaveToIni();
    DisableAllControls();
    m_previousFolder = QDir::currentPath();

    const QString path =
        uiServices().getSaveFileName(this, QStringLiteral("Select .wfdisc file name"), ToQt(m_settings.wfdiscFolder),
                                     qtFileFilter(QStringLiteral("wfdisc files|*.wfdisc||")), QStringLiteral("wfdisc"));
    if (path.isEmpty()) {
        m_previousFolder.clear();
        EnableAllControls();
        return;
    }
    StartFetch(QDir::cleanPath(QDir(m_previousFolder).absoluteFilePath(path)));
}

void CTapDlg::StartFetch(const QString& wfdiscPath)
{
    m_settings.wfdiscPath = wfdiscPath.toStdString();
    m_settings.wfdiscFolder = PathDirectory(m_settings.wfdiscPath);
    // The viewer started after the run inherits this folder, and the table names
    // its sample files relative to it.
    QDir::setCurrent(ToQt(m_settings.wfdiscFolder));
    setCursor(Qt::WaitCursor);

    m_run.Reset();
    FetchJob job;
    job.catalogue = &m_catalogue;
    job.server = m_settings.serverName;
    job.port = m_settings.port;
    job.outputByteOrder = m_settings.outputByteOrder;
    job.wfdiscPath = m_settings.wfdiscPath;
    job.begin = m_begin;
    job.end = m_end;

    m_status->setEnabled(true);
    m_status->show();
    m_progress->setEnabled(true);
    m_progress->show();
    m_retrieving = true;
    m_workerDone = false;
    m_fetchThread.Start(m_protocol, std::move(job), m_run, *this);
}

void CTapDlg::customEvent(QEvent* event)
{
    if (event->type() != CCommandEvent::EventType())
        return QDialog::customEvent(event);
    if (static_cast<CCommandEvent*>(event)->Command() == ID_FETCH_DONE && !m_closing)
        OnFetchDone();
}

void CTapDlg::OnFetchDone()
{
    // The worker touches nothing after posting its end, so this returns at once.
    m_fetchThread.Join();
    m_retrieving = false;
    if (m_run.failureFlag == 0) {
        CResultsDlg results(m_run.writers, UsableLayout(m_settings.timeFormat), this);
        if (results.exec() == QDialog::Accepted)
            StartViewer(m_settings.wfdiscPath);
    }
    m_run.writers.clear();
    RestoreFolder();
    EnableAllControls();
    unsetCursor();
}

void CTapDlg::RestoreFolder()
{
    if (!m_previousFolder.isEmpty())
        QDir::setCurrent(m_previousFolder);
    m_previousFolder.clear();
}

void CTapDlg::StartViewer(const std::string& path)
{
    const std::string viewer = findProgram("lorvane");
    std::string error = std::string("lorvane was found neither beside ") + m_traits.caption + " nor on PATH";
    if (viewer.empty() || !uiServices().startProgram(viewer, {path}, &error))
        uiServices().messageBox(this, ToQt("The viewer could not be started: " + error),
                                QLatin1String(m_traits.caption), MB_OK | MB_ICONSTOP);
    m_status->hide();
    m_status->setEnabled(false);
}

// ---- leaving ----

void CTapDlg::accept()
{
    // Enter reaches here only when no command is the default: it does nothing.
}

void CTapDlg::reject()
{
    OnExit();
}

void CTapDlg::OnExit()
{
    // The worker reads the catalogue and the settings and reports to this window
    // until it ends; leaving before that would pull them from under it.
    if (m_retrieving) {
        uiServices().beep(MB_OK);
        return;
    }
    WaitCursor wait;
    if (!UpdateTimeEdits())
        return;
    ClearChannelList();
    m_begin = std::max(GetBeginTime(), 0.0);
    m_end = std::max(GetEndTime(), 0.0);
    SaveTimes(m_begin, m_end, m_iniPath);
    m_catalogue.SaveToIni();
    m_settings.serverName = m_serverCombo->currentText().toStdString();
    SaveServerConfig(m_settings, m_iniPath);
    SaveColumnWidths();
    done(0);
}

// ---- the worker's side ----

void CTapDlg::Queue(std::function<void()> fn)
{
    QMetaObject::invokeMethod(
        this,
        [this, fn = std::move(fn)] {
            if (!m_closing)
                fn();
        },
        Qt::QueuedConnection);
}

void CTapDlg::SetProgress(int percent)
{
    Queue([this, percent] { m_progress->setValue(percent); });
}

void CTapDlg::SetStatusText(const std::string& text)
{
    Queue([this, text = ToQt(text)] { m_status->setText(text); });
}

void CTapDlg::HideProgress()
{
    Queue([this] {
        m_status->clear();
        m_progress->setValue(0);
        m_status->hide();
        m_progress->hide();
    });
}

void CTapDlg::RestoreCursor()
{
    Queue([this] { unsetCursor(); });
}

void CTapDlg::ShowError(const std::string& text)
{
    QMetaObject::invokeMethod(
        this,
        [this, &text] {
            if (!m_closing)
                uiServices().messageBox(this, ToQt(text), QLatin1String(m_traits.caption), MB_OK | MB_ICONSTOP);
        },
        Qt::BlockingQueuedConnection);
}

FetchAnswer CTapDlg::AskAbortRetryIgnore(const std::string& text)
{
    // Abort is also the answer when the window is going away.
    FetchAnswer answer = FetchAnswer::Abort;
    QMetaObject::invokeMethod(
        this,
        [this, &text, &answer] {
            if (m_closing)
                return;
            const int pressed =
                uiServices().messageBox(this, ToQt(text), QLatin1String(m_traits.caption), MB_ABORTRETRYIGNORE);
            answer = pressed == IDRETRY ? FetchAnswer::Retry : pressed == IDIGNORE ? FetchAnswer::Ignore
                                                                                   : FetchAnswer::Abort;
        },
        Qt::BlockingQueuedConnection);
    return answer;
}

void CTapDlg::Beep()
{
    Queue([] { uiServices().beep(MB_OK); });
}

void CTapDlg::PostFetchDone()
{
    PostCommand(this, ID_FETCH_DONE);
    // Last: once this is seen the worker touches nothing of the window.
    m_workerDone = true;
}

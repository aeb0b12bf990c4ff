/*
 * Builds the Channels page and keeps its two lists in step with a working copy of the station
 * list. The copy is taken at construction, from the shared list or from the settings file
 * depending on the edition. The station list shows every station, and the channel list shows the
 * channels of m_currentStation, each check-box image mirroring that channel's selected flag.
 * Choosing a station refills the channel list, and a click in the check-box strip changes the copy
 * first and the image second. Loading from the server replaces the copy and refills both lists;
 * Apply saves the copy and, for an in-memory edition, copies it back into the shared list.
 */
#include "display/SelectChan.h"

#include "controls/ReportList.h"
#include "controls/Resources.h"
#include "controls/UiServices.h"
#include "display/RealTimeApp.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// State-image indices of the check boxes: every row is given one of these two, and
// OnChannelListClick toggles between them.
constexpr int kStateUnchecked = 1;
constexpr int kStateChecked = 2;

int StateOf(bool selected)
{
    return selected ? kStateChecked : kStateUnchecked;
}

// Latin-1 in both directions, so station and channel names round-trip unchanged between
// std::string and the Qt items for characters up to 0xFF.
QString ToQt(const std::string& text)
{
    return QString::fromLatin1(text.c_str());
}

std::string FromQt(const QString& text)
{
    return text.toLatin1().toStdString();
}

// A positive rate shows with two decimals, so 20 becomes "20.00"; a zero or negative rate shows
// "-".
QString RateText(double samplesPerSecond)
{
    return samplesPerSecond > 0 ? QString::asprintf("%.2f", samplesPerSecond) : QStringLiteral("-");
}

} // namespace

// The station list takes one share of the page's width and the channel list two. The working copy
// is the shared list when the edition keeps it in memory, otherwise it is read from the settings
// file.
CSelectChan::CSelectChan(DisplayContext& context, QWidget* parent)
    : CPropertyPage(IDD, QStringLiteral("Channels"), parent)
    , m_context(context)
    , m_stationList(MakeCheckList(1002, this))
    , m_channelList(MakeCheckList(1001, this))
    , m_loadButton(new QPushButton(QLatin1String(context.edition.loadButtonText), this))
{
    m_loadButton->setObjectName(QStringLiteral("1003"));
    // With autoDefault off, pressing Enter in the sheet does not trigger the load.
    m_loadButton->setAutoDefault(false);
    auto* lists = new QHBoxLayout;
    lists->addWidget(m_stationList, 1);
    lists->addWidget(m_channelList, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addWidget(m_loadButton, 0, Qt::AlignLeft);

    connect(m_loadButton, &QPushButton::clicked, this, &CSelectChan::OnLoadFromServer);
    connect(m_stationList, &QTreeWidget::currentItemChanged, this, &CSelectChan::OnStationChanged);
    connect(m_channelList, &CReportList::rowClick, this,
            [this](const QPoint& pos, Qt::MouseButton) { OnChannelListClick(pos); });
    if (context.edition.stationListInMemory)
        m_list.CopyFrom(context.stationList);
    else
        m_list.LoadFromIni(context.iniPath, context.edition.locationCodes);
}

int CSelectChan::ChannelColumns() const
{
    return m_context.edition.locationCodes ? 3 : 2;
}

void CSelectChan::OnInitDialog()
{
    const bool locationCodes = m_context.edition.locationCodes;
    m_stationList->setHeaderLabels({QStringLiteral("Station")});
    if (locationCodes)
        m_channelList->setHeaderLabels(
            {QStringLiteral("Channels"), QStringLiteral("Loc.code"), QStringLiteral("Samp./sec.")});
    else
        m_channelList->setHeaderLabels({QStringLiteral("Channels"), QStringLiteral("Samp./sec.")});
    // The station list owner-draws its single column, and the channel list owner-draws two or
    // three columns depending on location codes. The state images are attached after filling, and
    // stations get them only with location codes, so the station marks set in FillStationList show
    // only in that case.
    m_stationList->SetOwnerDraw(1, true);
    m_channelList->SetOwnerDraw(ChannelColumns(), true);
    FillStationList();
    m_stateImages = LoadCheckBoxImages();
    // Without location codes the stations carry no marks.
    if (locationCodes)
        m_stationList->SetStateImageList(m_stateImages);
    m_channelList->SetStateImageList(m_stateImages);
}

void CSelectChan::showEvent(QShowEvent* event)
{
    // The columns share the lists' client widths, known once the page is laid out.
    if (!m_columnsSized && !event->spontaneous()) {
        m_columnsSized = true;
        m_stationList->setColumnWidth(0, m_stationList->viewport()->width());
        const int columns = ChannelColumns();
        const int share = m_channelList->viewport()->width() / columns;
        for (int c = 0; c < columns; ++c)
            m_channelList->setColumnWidth(c, share);
    }
    CPropertyPage::showEvent(event);
}

void CSelectChan::FillStationList()
{
    // Blocking signals keeps the clear and setCurrentItem from reaching OnStationChanged; this
    // function sets m_currentStation and fills the channel list itself.
    const QSignalBlocker blocker(m_stationList);
    m_stationList->clear();
    for (const auto& station : m_list.stations) {
        new QTreeWidgetItem(m_stationList, {ToQt(station->name)});
        if (m_context.edition.locationCodes)
            m_stationList->SetItemStateImage(m_stationList->ItemCount() - 1,
                                             StateOf(IsStationSelected(station->name)));
    }
    // With no stations, FillChannelList still clears the channel list, and no station is current.
    if (m_list.stations.empty()) {
        FillChannelList(std::string());
        m_currentStation.clear();
        return;
    }
    m_stationList->setCurrentItem(m_stationList->topLevelItem(0));
    m_currentStation = m_list.stations.front()->name;
    FillChannelList(m_currentStation);
}

void CSelectChan::FillChannelList(const std::string& station)
{
    // The list is cleared first, so an unknown station leaves it empty.
    m_channelList->clear();
    const CSelectionStation* entry = m_list.FindStation(station);
    if (entry == nullptr)
        return;
    for (const auto& channel : entry->channels) {
        if (m_context.edition.locationCodes)
            new QTreeWidgetItem(m_channelList, {ToQt(channel->channelCode), ToQt(channel->locationCode),
                                                RateText(channel->samplesPerSecond)});
        else
            new QTreeWidgetItem(m_channelList, {ToQt(channel->channelCode), RateText(channel->samplesPerSecond)});
        m_channelList->SetItemStateImage(m_channelList->ItemCount() - 1, StateOf(channel->selected));
    }
}

void CSelectChan::OnStationChanged()
{
    const QTreeWidgetItem* row = m_stationList->currentItem();
    if (row == nullptr)
        return;
    const std::string name = FromQt(row->text(0));
    // A name equal to the current station, ignoring case, is left alone, which avoids a refill
    // that would change nothing.
    if (SameNameIgnoringCase(name, m_currentStation))
        return;
    FillChannelList(name);
    m_currentStation = name;
}

bool CSelectChan::IsStationSelected(const std::string& station) const
{
    // Every station whose name matches ignoring case is scanned, so a duplicate entry with a
    // selected channel still counts.
    for (const auto& entry : m_list.stations) {
        if (!SameNameIgnoringCase(entry->name, station))
            continue;
        for (const auto& channel : entry->channels)
            if (channel->selected)
                return true;
    }
    return false;
}

void CSelectChan::SetChannelSelected(const std::string& station, const std::string& channel,
                                     const std::string& location, bool selected)
{
    CSelectionStation* entry = m_list.FindStation(station);
    if (entry == nullptr)
        return;
    // Without location codes the station and the channel decide alone.
    const bool locationCodes = m_context.edition.locationCodes;
    // Only the first matching channel changes. The channel code is compared ignoring case, while
    // the location code must match exactly.
    for (const auto& known : entry->channels) {
        if (SameNameIgnoringCase(known->channelCode, channel) && (!locationCodes || known->locationCode == location)) {
            known->selected = selected ? 1 : 0;
            break;
        }
    }
    if (locationCodes)
        UpdateStationMark();
}

void CSelectChan::UpdateStationMark()
{
    const QTreeWidgetItem* row = m_stationList->currentItem();
    if (row == nullptr)
        return;
    const int index = m_stationList->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(row));
    // The station is looked up by at most the first 15 characters of the row's text.
    m_stationList->SetItemStateImage(index, StateOf(IsStationSelected(FromQt(row->text(0)).substr(0, 15))));
    m_stationList->viewport()->update();
}

void CSelectChan::OnChannelListClick(const QPoint& pos)
{
    // A click right of the check-box strip does nothing at all, not even marking the page
    // modified.
    if (pos.x() > m_channelList->StateImageWidth())
        return;
    const int row = m_channelList->HitTestStateIcon(pos);
    if (row >= 0) {
        // An unchecked box becomes checked; any other state becomes unchecked.
        const int state = m_channelList->ItemStateImage(row) == kStateUnchecked ? kStateChecked : kStateUnchecked;
        const std::string location =
            m_context.edition.locationCodes ? FromQt(m_channelList->ItemText(row, 1)) : std::string();
        SetChannelSelected(m_currentStation, FromQt(m_channelList->ItemText(row, 0)), location,
                           state == kStateChecked);
        m_channelList->SetItemStateImage(row, state);
        m_channelList->viewport()->update();
    }
    // Any click inside the strip marks the page modified, including a click below the last row.
    SetModified(true);
}

void CSelectChan::OnLoadFromServer()
{
    bool loaded = false;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The scope guard restores the cursor when the block ends, including if the load throws.
        const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        loaded = m_context.edition.loadFromServer(m_list, m_context.settings, m_context.runFlag);
    }
    // On failure, the lists are not refilled and the page is not marked modified.
    if (!loaded) {
        uiServices().messageBox(this, QLatin1String(m_context.edition.loadErrorText), QStringLiteral("ERROR"),
                                MB_OK | MB_ICONERROR);
        return;
    }
    FillStationList();
    SetModified(true);
}

bool CSelectChan::OnApply()
{
    // Apply always writes the file; the shared list is replaced only for an edition that keeps it
    // in memory.
    m_list.SaveToIni(m_context.iniPath, m_context.edition.locationCodes);
    // A list read from the file at every Run lives in the file alone.
    if (m_context.edition.stationListInMemory)
        m_context.stationList.CopyFrom(m_list);
    return CPropertyPage::OnApply();
}

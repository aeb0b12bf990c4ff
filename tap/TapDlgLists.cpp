// The main dialog's station and channel lists: which stations are open, which
// channels are ticked, the wildcard mask and the columns' widths.
#include "tap/TapDlg.h"

#include "controls/ReportList.h"
#include "controls/WaitCursor.h"
#include "tap/SelectChannelsDlg.h"
#include "tap/TapDlgShared.h"
#include "tap/engine/MatchWildcard.h"
#include "tap/engine/TapText.h"

#include <QLabel>
#include <QTreeWidgetItem>
#include <algorithm>
#include <span>

namespace {

// Double clicks this close to the left edge hit the check box, not the row.
constexpr int kDblClickMinX = 15;

// A time of zero or below shows as an empty cell, so a channel with begin 0 has a blank Begin
// column.
QString TimeColumnText(double seconds, int timeFormat)
{
    return seconds > 0 ? ToQt(FormatTapTime(seconds, timeFormat)) : QString();
}

// A channel row carries its channel and station, both owned by the catalogue, and
// shows them in the tap's columns.
class ChannelRow : public QTreeWidgetItem
{
public:
    // columns is a non-owning span into the traits' column table, so that table must outlive every
    // row. Every column is filled once here.
    ChannelRow(CStation* station, CChannel* channel, std::span<const TapColumn> columns, int timeFormat)
        : station(station)
        , channel(channel)
        , m_columns(columns)
    {
        SetTexts(timeFormat, false);
    }

    // Only the Begin and End cells are rewritten, and the other cells keep the text they were
    // built with; this is used after a times query.
    void SetTimes(int timeFormat) { SetTexts(timeFormat, true); }

    CStation* station;
    CChannel* channel;

private:
    void SetTexts(int timeFormat, bool timesOnly)
    {
        // Tree column c shows whatever field m_columns[c] names, so the order of the table decides
        // the order of the columns on screen.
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
            // The rate always has three decimals, so 20 samples per second shows as "20.000".
            return QString::asprintf("%.3f", channel->samplesPerSecond);
        case ChannelColumn::Begin:
            return TimeColumnText(channel->begin, timeFormat);
        case ChannelColumn::End:
            return TimeColumnText(channel->end, timeFormat);
        }
        // A value outside the listed cases yields an empty cell.
        return {};
    }

    std::span<const TapColumn> m_columns;
};

// The cast holds because the channel list's rows are created only as ChannelRow objects, in
// AddStationChannels.
ChannelRow* ChannelRowAt(const CReportList* list, int row)
{
    return static_cast<ChannelRow*>(list->topLevelItem(row));
}

} // namespace

// Rebuilds both lists from the catalogue. Station rows come in case-insensitive name order with
// ticks taken from each station's flag, followed by the channel rows of every ticked station, and
// then a single sort.
void CTapDlg::RefillStationList()
{
    // Channel rows hold pointers into the catalogue's stations, so they go before anything is
    // rebuilt.
    ClearChannelList();
    m_stationList->clear();
    // Pointers are collected because the catalogue's own iteration order is not the
    // case-insensitive display order.
    std::vector<CStation*> stations;
    for (const auto& [name, station] : m_catalogue.stations)
        stations.push_back(station.get());
    // The list sorts its rows ascending, letters compared ignoring case.
    std::stable_sort(stations.begin(), stations.end(), [](const CStation* a, const CStation* b) {
        return ToQt(a->name).compare(ToQt(b->name), Qt::CaseInsensitive) < 0;
    });
    for (CStation* station : stations) {
        // The list takes ownership of the new item and appends it, so ItemCount() - 1 is its
        // index.
        new QTreeWidgetItem(m_stationList, {ToQt(station->name)});
        m_stationList->SetItemStateImage(m_stationList->ItemCount() - 1,
                                         station->selected ? kStateChecked : kStateUnchecked);
    }
    // Channels are added station by station unsorted, and SortChannelList orders them all at once
    // afterwards.
    for (CStation* station : stations) {
        if (station->selected)
            AddStationChannels(station->name);
    }
    SortChannelList();
    // Shrinking the width by 2 keeps the single column within the visible width.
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
    // An unknown station name adds no rows.
    CStation* station = m_catalogue.FindStation(name);
    if (!station)
        return;
    // A settings value outside 0 to 2 falls back to layout 0.
    const int layout = UsableLayout(m_settings.timeFormat);
    for (const auto& [key, channel] : station->channels) {
        // The list owns each new row; its tick mirrors the channel's selected flag.
        m_channelList->addTopLevelItem(new ChannelRow(station, channel.get(), m_traits.channelColumns, layout));
        m_channelList->SetItemStateImage(m_channelList->ItemCount() - 1,
                                         channel->selected ? kStateChecked : kStateUnchecked);
    }
}

// All rows are taken out, sorted and put back. Station names compare byte by byte here, so "Zeta"
// sorts before "alpha", and channels of one station follow their orderIndex. stable_sort keeps the
// insertion order for equal keys.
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

// Rows match on the first column's text, ignoring case. Deleting rows leaves the channels'
// selected flags in the catalogue, so reopening the station brings its ticks back.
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
    // Redraws every tick from the catalogue's flags, as after OnClear.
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
    // A negative row means the click hit no check image, and nothing changes.
    const int row = m_stationList->HitTestStateIcon(pos);
    if (row < 0)
        return;
    const QString name = m_stationList->ItemText(row, 0);
    CStation* station = m_catalogue.FindStation(name.toStdString());
    if (!station)
        return;
    // Ticking a station adds its channel rows and sorts again, while unticking removes its rows by
    // name.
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
    // The new state comes from the image on screen, not from the channel's flag.
    const bool tick = m_channelList->ItemStateImage(row) == kStateUnchecked;
    m_channelList->SetItemStateImage(row, tick ? kStateChecked : kStateUnchecked);
    ChannelRowAt(m_channelList, row)->channel->selected = tick ? 1 : 0;
    m_channelList->viewport()->update();
}

void CTapDlg::OnChannelDblClick(const QPoint& pos)
{
    // Double clicks at x of 15 or less land on the check box, so they leave the time edits alone.
    if (pos.x() <= kDblClickMinX)
        return;
    const int row = m_channelList->HitTest(pos);
    if (row < 0)
        return;
    const CChannel* channel = ChannelRowAt(m_channelList, row)->channel;
    // Zero times are not copied: a channel with begin 0 and a set end changes only the end edit.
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
    // The mask is stored only on OK, so a cancelled dialog keeps the previous mask.
    SelectChannelsByMask(dialog.Mask());
    m_channelMask = dialog.Mask();
}

void CTapDlg::SelectChannelsByMask(const QString& mask)
{
    WaitCursor wait;
    const std::string pattern = mask.toStdString();
    for (int row = 0; row < m_channelList->ItemCount(); ++row) {
        CChannel* channel = ChannelRowAt(m_channelList, row)->channel;
        // The mask only adds ticks. Non-matching channels keep their state, and only listed rows
        // are checked, so channels of closed stations are untouched.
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
    // Clearing first keeps channels of stations that were already open from being listed twice.
    m_channelList->clear();
    for (int row = 0; row < m_stationList->ItemCount(); ++row) {
        // A row whose name is not in the catalogue is skipped and keeps its image.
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
        // The image is cleared even when the station is not found in the catalogue.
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
    // Unticks the channels of every station in the catalogue, closed ones included, and saves the
    // result; station ticks stay.
    for (const auto& [name, station] : m_catalogue.stations) {
        for (const auto& [key, channel] : station->channels)
            channel->selected = 0;
    }
    RefreshChannelChecks();
    m_catalogue.SaveToIni();
}

int CTapDlg::CountSelectedChannels() const
{
    // This counts over the whole catalogue, so ticked channels of closed stations count too.
    int count = 0;
    for (const auto& [name, station] : m_catalogue.stations) {
        for (const auto& [key, channel] : station->channels)
            count += channel->selected ? 1 : 0;
    }
    return count;
}

void CTapDlg::SizeColumns()
{
    m_stationList->setColumnWidth(0, m_stationList->viewport()->width() - 2);
    const int width = m_channelList->viewport()->width();
    // Each width is a fraction of the view, for example 600 pixels × 0.25 = 150.
    for (int c = 0; c < ChannelColumnCount(); ++c)
        m_channelList->setColumnWidth(c, static_cast<int>(width * m_traits.channelColumns[c].fraction));
    // Widths the user left at the last exit replace the starting ones.
    LoadColumnWidths();
}

void CTapDlg::SaveColumnWidths() const
{
    std::vector<int> widths;
    // Widths are saved in column order, the order LoadColumnWidths reads them back in.
    for (int c = 0; c < ChannelColumnCount(); ++c)
        widths.push_back(m_channelList->columnWidth(c));
    ::SaveColumnWidths(widths, m_iniPath);
}

void CTapDlg::LoadColumnWidths()
{
    const std::vector<int> widths = ::LoadColumnWidths(ChannelColumnCount(), m_iniPath);
    // The loaded list may be shorter than the column count, and entries of zero or below keep the
    // computed width.
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) {
        if (widths[c] > 0)
            m_channelList->setColumnWidth(c, widths[c]);
    }
}

/*
 * A fixed-size dialog lets the user tick channels, station by station, in the working catalog
 * m_catalog, which the caller fills after construction. The lists are built on the first show.
 * Choosing a station rebuilds the channel list from the catalog, and clicking a row's check-box
 * icon flips that channel's selected flag in the catalog before the icon is updated. Select All
 * and Unselect All set the flag on every channel of every station, then refill only the current
 * station's list. The selection lives in the catalog, not in the list widgets, so the lists can be
 * rebuilt at any time without losing it.
 */
#include "viewer/ChannelSelectDlg.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "controls/AnsiVarFont.h"
#include "controls/ReportList.h"
#include "controls/Resources.h"

namespace {

// Indices into the check-box state images loaded in OnInitDialog; the channel list uses only these
// two.
constexpr int kStateUnchecked = 1;
constexpr int kStateChecked = 2;

// Lists are fixed at width by 220 pixels, allow one selected row and keep their columns in place;
// id becomes the object name.
CReportList* makeList(const char* id, int width, QWidget* parent)
{
    auto* list = new CReportList(parent);
    list->setObjectName(QString::fromLatin1(id));
    list->setFixedSize(width, 220);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->header()->setSectionsMovable(false);
    list->header()->setStretchLastSection(false);
    return list;
}

QPushButton* makeButton(const char* id, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(id));
    // Without auto-default, Enter does not go to whichever button last had focus; only OK, made
    // default, takes it.
    button->setAutoDefault(false);
    return button;
}

std::string toStd(const QString& text)
{
    return text.toStdString();
}

} // namespace

CChannelSelectDlg::CChannelSelectDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Select channels for visualization"));
    setFont(ansiVarFont());

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken);
    m_stationList = makeList("1000", 120, frame);
    m_channelList = makeList("1001", 200, frame);
    auto* lists = new QHBoxLayout(frame);
    lists->addWidget(m_stationList);
    lists->addWidget(m_channelList);

    m_ok = makeButton("1", QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_cancel = makeButton("2", QStringLiteral("Cancel"), this);
    m_selectAll = makeButton("1003", QStringLiteral("Select All"), this);
    m_unselectAll = makeButton("1004", QStringLiteral("Unselect All"), this);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_ok, m_cancel, m_selectAll, m_unselectAll})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    // Keeps the dialog at the size of its contents, so it can't be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_selectAll, &QPushButton::clicked, this, &CChannelSelectDlg::OnSelectAll);
    connect(m_unselectAll, &QPushButton::clicked, this, &CChannelSelectDlg::OnUnselectAll);
    connect(m_stationList, &QTreeWidget::currentItemChanged, this, &CChannelSelectDlg::OnStationChanged);
    // The mouse button is dropped, so a click with any button on a row reaches OnChannelListClick.
    connect(m_channelList, &CReportList::rowClick, this,
            [this](const QPoint& pos, Qt::MouseButton) { OnChannelListClick(pos); });
}

void CChannelSelectDlg::showEvent(QShowEvent* event)
{
    // The caller fills the working copy after construction, so the lists are built
    // when the dialog appears, as the framework's initialisation did.
    if (!m_initialised && !event->spontaneous()) {
        // Set before OnInitDialog so the setup runs at most once, even if the dialog is hidden and
        // shown again.
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CChannelSelectDlg::OnInitDialog()
{
    m_stationList->setHeaderLabels({QStringLiteral("Station")});
    m_stationList->setColumnWidth(0, m_stationList->viewport()->width());
    m_channelList->setHeaderLabels({QStringLiteral("Channels"), QStringLiteral("Samp./sec.")});
    // Both channel columns get half the viewport; with an odd width, one pixel is left over.
    const int half = m_channelList->viewport()->width() / 2;
    m_channelList->setColumnWidth(0, half);
    m_channelList->setColumnWidth(1, half);
    m_stationList->SetOwnerDraw(1, true);
    m_channelList->SetOwnerDraw(2, true);

    FillStationList();
    m_stateImages = LoadCheckBoxImages();
    m_channelList->SetStateImageList(m_stateImages);
}

void CChannelSelectDlg::FillStationList()
{
    // Blocking signals keeps clear() and the new current item from calling OnStationChanged; the
    // first station and its channels are set up directly below instead.
    const QSignalBlocker blocker(m_stationList);
    m_stationList->clear();
    for (int s = 0; s < m_catalog.StationCount(); ++s)
        new QTreeWidgetItem(m_stationList, {QString::fromStdString(m_catalog.Station(s).name)});
    // With no stations, the channel list is emptied and m_currentStation keeps its old value.
    if (m_stationList->topLevelItemCount() == 0) {
        m_channelList->clear();
        return;
    }
    QTreeWidgetItem* first = m_stationList->topLevelItem(0);
    m_stationList->setCurrentItem(first);
    m_currentStation = first->text(0);
    FillChannelList(m_currentStation);
}

void CChannelSelectDlg::FillChannelList(const QString& name)
{
    m_channelList->clear();
    const std::string wanted = toStd(name);
    for (int s = 0; s < m_catalog.StationCount(); ++s) {
        // Stations match without regard to case, and only the first match is used; an unknown name
        // leaves the list empty.
        if (!EqualNoCase(m_catalog.Station(s).name, wanted))
            continue;
        for (int c = 0; c < m_catalog.ChannelCount(s); ++c) {
            const CChannelEntry& channel = m_catalog.Channel(s, c);
            new QTreeWidgetItem(m_channelList, {QString::fromStdString(channel.name),
                                                QString::asprintf("%.3f", channel.rate)});
            // Row c is channel c, since items go into a cleared list in catalog order.
            m_channelList->SetItemStateImage(c, channel.selected ? kStateChecked : kStateUnchecked);
        }
        return;
    }
}

void CChannelSelectDlg::OnStationChanged()
{
    const QTreeWidgetItem* item = m_stationList->currentItem();
    if (!item)
        return;
    const QString name = item->text(0);
    // Reselecting the station already shown, in any letter case, skips the rebuild.
    if (name.compare(m_currentStation, Qt::CaseInsensitive) == 0)
        return;
    FillChannelList(name);
    m_currentStation = name;
}

void CChannelSelectDlg::OnChannelListClick(const QPoint& pos)
{
    // Only clicks within the state-image column toggle a channel; clicks on the text do nothing.
    if (pos.x() > m_channelList->StateImageWidth())
        return;
    const int row = m_channelList->HitTestStateIcon(pos);
    // A negative row means no state icon was hit.
    if (row < 0)
        return;
    // Unchecked becomes checked and any other state becomes unchecked; the catalog is updated
    // first, then the icon, then the viewport is repainted.
    const int state = m_channelList->ItemStateImage(row) == kStateUnchecked ? kStateChecked : kStateUnchecked;
    SetChannelSelected(m_currentStation, m_channelList->ItemText(row, 0), state == kStateChecked);
    m_channelList->SetItemStateImage(row, state);
    m_channelList->viewport()->update();
}

void CChannelSelectDlg::SetChannelSelected(const QString& station, const QString& channel, bool selected)
{
    const std::string stationName = toStd(station);
    const std::string channelName = toStd(channel);
    // Only the first station matching without regard to case is searched; if it has no such
    // channel, nothing changes.
    for (int s = 0; s < m_catalog.StationCount(); ++s) {
        if (!EqualNoCase(m_catalog.Station(s).name, stationName))
            continue;
        for (int c = 0; c < m_catalog.ChannelCount(s); ++c) {
            if (EqualNoCase(m_catalog.Channel(s, c).name, channelName)) {
                m_catalog.Channel(s, c).selected = selected ? 1 : 0;
                return;
            }
        }
        return;
    }
}

void CChannelSelectDlg::setAllSelected(int32_t selected)
{
    for (int s = 0; s < m_catalog.StationCount(); ++s) {
        for (int c = 0; c < m_catalog.ChannelCount(s); ++c)
            m_catalog.Channel(s, c).selected = selected;
    }
    // Only the current station's list is visible, so only it is refilled; other stations show the
    // new flags when next chosen.
    FillChannelList(m_currentStation);
}

void CChannelSelectDlg::OnSelectAll()
{
    setAllSelected(1);
}

void CChannelSelectDlg::OnUnselectAll()
{
    setAllSelected(0);
}

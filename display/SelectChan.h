// The Channels page of the settings sheet: the stations on the left, the current
// station's channels on the right, each with a check box that is its Selected mark,
// and a button that fills the list from the server's stream configuration.  The page
// works on a copy of the station list (the Vorn display's is read from the settings
// file); Apply writes it to the settings file and, where the list is kept in memory,
// makes it the list of the next Run; Cancel drops it.
#pragma once

#include "display/PropertySheet.h"
#include "display/model/SelectionList.h"

#include <QList>
#include <QPixmap>
#include <string>

struct DisplayContext;
class CReportList;
class QPushButton;

class CSelectChan : public CPropertyPage {
    Q_OBJECT
public:
    enum { IDD = 130 };
    explicit CSelectChan(DisplayContext& context, QWidget* parent = nullptr);

    bool OnApply() override;

    // Button 1003: the working copy from the server, or "Load Config from server error".
    void OnLoadFromServer();
    // A click or right click at pos (viewport coordinates) on the channel list: within
    // the strip of the check boxes it toggles the box under it and marks the page
    // modified.
    void OnChannelListClick(const QPoint& pos);

    void FillStationList();
    void FillChannelList(const std::string& station);
    bool IsStationSelected(const std::string& station) const;
    void SetChannelSelected(const std::string& station, const std::string& channel, const std::string& location,
                            bool selected);
    void UpdateStationMark();

    const CSelectionList& WorkingCopy() const { return m_list; }
    const std::string& CurrentStation() const { return m_currentStation; }
    CReportList* StationList() const { return m_stationList; }
    CReportList* ChannelList() const { return m_channelList; }

protected:
    void OnInitDialog() override;
    void showEvent(QShowEvent* event) override;

private:
    void OnStationChanged();
    // 3 with location codes, else 2.
    int ChannelColumns() const;

    DisplayContext& m_context;
    CSelectionList m_list;
    QList<QPixmap> m_stateImages;
    std::string m_currentStation;
    CReportList* m_stationList;
    CReportList* m_channelList;
    QPushButton* m_loadButton;
    bool m_columnsSized = false;
};

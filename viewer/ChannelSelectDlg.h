// The modal dialog in which the user chooses the station channels that become
// traces: stations in one list, the current station's channels with their sample
// rates and check marks in the other. It edits its own copy of the catalogue; the
// caller fills Catalog() before running it and takes the copy back after OK.
#pragma once

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QString>

#include "viewer/model/StationCatalog.h"

class CReportList;
class QPushButton;

class CChannelSelectDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 130 };

    explicit CChannelSelectDlg(QWidget* parent = nullptr);

    // The working copy of the catalogue.
    CStationCatalog& Catalog() { return m_catalog; }
    const CStationCatalog& Catalog() const { return m_catalog; }

    const QString& CurrentStation() const { return m_currentStation; }

    // Sets the Selected mark of the first channel named `channel` (ignoring case) of
    // the first station named `station` (ignoring case); nothing else is searched.
    void SetChannelSelected(const QString& station, const QString& channel, bool selected);

    void OnSelectAll();
    void OnUnselectAll();

protected:
    // Fills the lists from the working copy when the dialog is first shown.
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void FillStationList();
    void FillChannelList(const QString& name);
    void OnStationChanged();
    void OnChannelListClick(const QPoint& pos);
    void setAllSelected(int32_t selected);

    CStationCatalog m_catalog;
    QList<QPixmap> m_stateImages;
    QString m_currentStation;
    CReportList* m_stationList;
    CReportList* m_channelList;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_selectAll;
    QPushButton* m_unselectAll;
    bool m_initialised = false;
};

// The results of a retrieval: one line per requested channel with its sample
// rate and the time span of its last wfdisc row, or "no data".  "View Data"
// (OK) asks the caller to start the viewer.
#pragma once

#include "tap/engine/WfdiscWriter.h"

#include <QDialog>

class CReportList;

class CResultsDlg : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 133 };

    // Lists the writers (not owned) with times in the layout timeFormat.
    CResultsDlg(const CWriterArray& writers, int timeFormat, QWidget* parent = nullptr);

    // The columns of one writer: station, channel, rate, begin, end.
    static QStringList RowTexts(const WfdiscRow& row, int timeFormat);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();

    const CWriterArray& m_writers;
    int m_timeFormat;
    CReportList* m_list;
    bool m_initialised = false;
};

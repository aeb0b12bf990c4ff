// Two pages of the settings sheet "Set All Parameters": the display's four time
// settings, and the server with its port.  Each starts from the current settings,
// checks the typed values against fixed ranges with the framework's messages, and when
// applied stores them and writes them to section "-CONFIG-" of the settings file.
#pragma once

#include "display/PropertySheet.h"

#include <QString>

struct DisplayContext;
class QLineEdit;

class CDisplayParamDlg : public CPropertyPage {
    Q_OBJECT
public:
    enum { IDD = 132 };
    explicit CDisplayParamDlg(DisplayContext& context, QWidget* parent = nullptr);

    bool OnApply() override;

protected:
    void OnInitDialog() override;
    bool UpdateData(bool save) override;

private:
    DisplayContext& m_context;
    int m_buffered;
    int m_displayed;
    int m_refresh;
    int m_delay;
    QLineEdit* m_displayedEdit;
    QLineEdit* m_bufferedEdit;
    QLineEdit* m_refreshEdit;
    QLineEdit* m_delayEdit;
};

class CNetworkPage : public CPropertyPage {
    Q_OBJECT
public:
    enum { IDD = 131 };
    explicit CNetworkPage(DisplayContext& context, QWidget* parent = nullptr);

    bool OnApply() override;

protected:
    void OnInitDialog() override;
    bool UpdateData(bool save) override;

private:
    DisplayContext& m_context;
    QString m_server;
    int m_port;
    QLineEdit* m_serverEdit;
    QLineEdit* m_portEdit;
};

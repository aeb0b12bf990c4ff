// Two pages of the settings sheet "Set All Parameters": the display's four time
// settings, and the server with its port.  Each starts from the current settings,
// checks the typed values against fixed ranges with the framework's messages, and when
// applied stores them and writes them to section "-CONFIG-" of the settings file.
#pragma once

#include "display/PropertySheet.h"

#include <QString>

#include <vector>

struct DisplayContext;
class QGridLayout;
class QLineEdit;

// A page of labelled edits over the display's settings: filled from its members when
// it is first shown, with Apply enabled by any change of an edit after that.
class CSettingsPage : public CPropertyPage {
    Q_OBJECT
public:
    CSettingsPage(int dialogId, const QString& caption, DisplayContext& context, QWidget* parent);

protected:
    // A label in front of a new edit named id, one row of the page's grid.
    QLineEdit* AddEditRow(const QString& label, int id);
    void OnInitDialog() override;

    DisplayContext& m_context;

private:
    QGridLayout* m_grid;
    std::vector<QLineEdit*> m_edits;
};

class CDisplayParamDlg : public CSettingsPage {
    Q_OBJECT
public:
    enum { IDD = 132 };
    explicit CDisplayParamDlg(DisplayContext& context, QWidget* parent = nullptr);

    bool OnApply() override;

protected:
    bool UpdateData(bool save) override;

private:
    int m_buffered;
    int m_displayed;
    int m_refresh;
    int m_delay;
    QLineEdit* m_displayedEdit;
    QLineEdit* m_bufferedEdit;
    QLineEdit* m_refreshEdit;
    QLineEdit* m_delayEdit;
};

class CNetworkPage : public CSettingsPage {
    Q_OBJECT
public:
    enum { IDD = 131 };
    explicit CNetworkPage(DisplayContext& context, QWidget* parent = nullptr);

    bool OnApply() override;

protected:
    bool UpdateData(bool save) override;

private:
    QString m_server;
    int m_port;
    QLineEdit* m_serverEdit;
    QLineEdit* m_portEdit;
};

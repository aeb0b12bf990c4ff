// The options dialog: server port, byte order of the sample files and the
// layout of every time text.  OK checks the port, applies the choices to the
// settings and writes them to the settings file.
#pragma once

#include "tap/engine/TapConfig.h"

#include <QDialog>
#include <string>

class QButtonGroup;
class QLineEdit;

class COptionsDlg : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 131 };

    // Shows the current settings; OK changes `settings` and the file at iniPath.  The
    // caption and the port's range are the tap's.
    COptionsDlg(const TapTraits& traits, TapSettings& settings, std::string iniPath, QWidget* parent = nullptr);

    // A refused port leaves the dialog open with the data-exchange message.
    void accept() override;

private:
    bool UpdateData(bool save);

    const TapTraits& m_traits;
    TapSettings& m_settings;
    std::string m_iniPath;
    int m_port;
    int m_byteOrder;
    int m_timeFormat;
    QLineEdit* m_portEdit;
    QButtonGroup* m_byteOrderGroup;
    QButtonGroup* m_timeFormatGroup;
};

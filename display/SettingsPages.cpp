/*
 * Builds settings pages as a column of label-and-edit rows over a grid, with a stretch below so
 * the rows stay at the top. Each subclass holds copies of its settings taken at construction, adds
 * its rows, and exchanges those copies with the edits through UpdateData with range checks. Apply
 * copies the members into the shared settings and writes them to the settings file, then defers to
 * the base page.
 */
#include "display/SettingsPages.h"

#include "controls/DataExchange.h"
#include "display/RealTimeApp.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CSettingsPage::CSettingsPage(int dialogId, const QString& caption, DisplayContext& context, QWidget* parent)
    : CPropertyPage(dialogId, caption, parent)
    , m_context(context)
{
    auto* outer = new QVBoxLayout(this);
    m_grid = new QGridLayout;
    outer->addLayout(m_grid);
    outer->addStretch();
}

QLineEdit* CSettingsPage::AddEditRow(const QString& label, int id)
{
    // Each call appends a row below the previous ones, so rows appear in the order they are added.
    const int row = m_grid->rowCount();
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::number(id));
    m_grid->addWidget(new QLabel(label, this), row, 0);
    m_grid->addWidget(edit, row, 1);
    m_edits.push_back(edit);
    return edit;
}

void CSettingsPage::OnInitDialog()
{
    // The edits are filled from the members before the textChanged connections exist, so filling
    // them does not mark the page modified.
    UpdateData(false);
    // Only changes after the page was filled mark it modified.
    for (QLineEdit* edit : m_edits)
        connect(edit, &QLineEdit::textChanged, this, [this] { SetModified(true); });
}

CDisplayParamDlg::CDisplayParamDlg(DisplayContext& context, QWidget* parent)
    : CSettingsPage(IDD, QStringLiteral("Display parameters"), context, parent)
    , m_buffered(context.settings.bufferedTime)
    , m_displayed(context.settings.displayedTime)
    , m_refresh(context.settings.refreshTime)
    , m_delay(context.settings.delay)
{
    // On screen, the displayed size comes before the buffered size; only the buffered row's label
    // depends on the edition.
    m_displayedEdit = AddEditRow(QStringLiteral("Displayed window size (sec.)"), 1006);
    m_bufferedEdit = AddEditRow(QLatin1String(context.edition.bufferedLabel), 1007);
    m_refreshEdit = AddEditRow(QStringLiteral("Refresh time(sec.)"), 1008);
    m_delayEdit = AddEditRow(QStringLiteral("Delay (sec)"), 1009);
}

bool CDisplayParamDlg::UpdateData(bool save)
{
    // Loading writes the four members into the edits. Saving reads each edit back into its member
    // and checks it against its range, with the result coming from ::UpdateData.
    return ::UpdateData(this, save, [this](CDataExchange* pDX) {
        DDX_Text(pDX, m_bufferedEdit, m_buffered);
        DDV_MinMaxInt(pDX, m_buffered, kMinWindowSeconds, kMaxWindowSeconds);
        DDX_Text(pDX, m_displayedEdit, m_displayed);
        DDV_MinMaxInt(pDX, m_displayed, kMinWindowSeconds, kMaxWindowSeconds);
        DDX_Text(pDX, m_refreshEdit, m_refresh);
        DDV_MinMaxInt(pDX, m_refresh, kMinRefreshTime, kMaxRefreshTime);
        DDX_Text(pDX, m_delayEdit, m_delay);
        DDV_MinMaxInt(pDX, m_delay, kMinDelay, kMaxDelay);
    });
}

bool CDisplayParamDlg::OnApply()
{
    // All four values are copied, changed or not, before the display section is saved.
    DisplaySettings& settings = m_context.settings;
    settings.bufferedTime = m_buffered;
    settings.displayedTime = m_displayed;
    settings.refreshTime = m_refresh;
    settings.delay = m_delay;
    SaveDisplayParams(settings, m_context.iniPath);
    return CPropertyPage::OnApply();
}

CNetworkPage::CNetworkPage(DisplayContext& context, QWidget* parent)
    : CSettingsPage(IDD, QStringLiteral("Network"), context, parent)
    , m_server(QString::fromStdString(context.settings.server))
    , m_port(context.settings.port)
{
    m_serverEdit = AddEditRow(QLatin1String(context.edition.serverLabel), 1004);
    m_portEdit = AddEditRow(QStringLiteral("Port number"), 1005);
}

bool CNetworkPage::UpdateData(bool save)
{
    return ::UpdateData(this, save, [this](CDataExchange* pDX) {
        // The server name is copied as typed, with no check; the port's upper limit comes from the
        // edition.
        if (pDX->m_bSaveAndValidate)
            m_server = m_serverEdit->text();
        else
            m_serverEdit->setText(m_server);
        DDX_Text(pDX, m_portEdit, m_port);
        DDV_MinMaxInt(pDX, m_port, kMinPort, m_context.edition.maxPort);
    });
}

bool CNetworkPage::OnApply()
{
    DisplaySettings& settings = m_context.settings;
    // The page's QString is turned back into UTF-8 here, matching the fromStdString in the
    // constructor.
    settings.server = m_server.toStdString();
    settings.port = m_port;
    SaveNetworkSettings(settings, m_context.iniPath);
    return CPropertyPage::OnApply();
}

#include "display/SettingsPages.h"

#include "controls/DataExchange.h"
#include "display/RealTimeApp.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// A label in front of an edit, one row of the page's grid.
QLineEdit* AddEditRow(QGridLayout* grid, const QString& label, int id)
{
    const int row = grid->rowCount();
    auto* edit = new QLineEdit(grid->parentWidget());
    edit->setObjectName(QString::number(id));
    grid->addWidget(new QLabel(label, grid->parentWidget()), row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

QGridLayout* MakeGrid(QWidget* page)
{
    auto* outer = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    outer->addStretch();
    return grid;
}

// Any change of an edit after the page was filled enables Apply.
void MarkModifiedOnChange(CPropertyPage* page, std::initializer_list<QLineEdit*> edits)
{
    for (QLineEdit* edit : edits)
        QObject::connect(edit, &QLineEdit::textChanged, page, [page] { page->SetModified(true); });
}

} // namespace

CDisplayParamDlg::CDisplayParamDlg(DisplayContext& context, QWidget* parent)
    : CPropertyPage(IDD, QStringLiteral("Display parameters"), parent)
    , m_context(context)
    , m_buffered(context.settings.bufferedTime)
    , m_displayed(context.settings.displayedTime)
    , m_refresh(context.settings.refreshTime)
    , m_delay(context.settings.delay)
{
    QGridLayout* grid = MakeGrid(this);
    m_displayedEdit = AddEditRow(grid, QStringLiteral("Displayed window size (sec.)"), 1006);
    m_bufferedEdit = AddEditRow(grid, QLatin1String(context.edition.bufferedLabel), 1007);
    m_refreshEdit = AddEditRow(grid, QStringLiteral("Refresh time(sec.)"), 1008);
    m_delayEdit = AddEditRow(grid, QStringLiteral("Delay (sec)"), 1009);
}

void CDisplayParamDlg::OnInitDialog()
{
    UpdateData(false);
    MarkModifiedOnChange(this, {m_displayedEdit, m_bufferedEdit, m_refreshEdit, m_delayEdit});
}

bool CDisplayParamDlg::UpdateData(bool save)
{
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
    DisplaySettings& settings = m_context.settings;
    settings.bufferedTime = m_buffered;
    settings.displayedTime = m_displayed;
    settings.refreshTime = m_refresh;
    settings.delay = m_delay;
    SaveDisplayParams(settings, m_context.iniPath);
    return CPropertyPage::OnApply();
}

CNetworkPage::CNetworkPage(DisplayContext& context, QWidget* parent)
    : CPropertyPage(IDD, QStringLiteral("Network"), parent)
    , m_context(context)
    , m_server(QString::fromStdString(context.settings.server))
    , m_port(context.settings.port)
{
    QGridLayout* grid = MakeGrid(this);
    m_serverEdit = AddEditRow(grid, QLatin1String(context.edition.serverLabel), 1004);
    m_portEdit = AddEditRow(grid, QStringLiteral("Port number"), 1005);
}

void CNetworkPage::OnInitDialog()
{
    UpdateData(false);
    MarkModifiedOnChange(this, {m_serverEdit, m_portEdit});
}

bool CNetworkPage::UpdateData(bool save)
{
    return ::UpdateData(this, save, [this](CDataExchange* pDX) {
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
    settings.server = m_server.toStdString();
    settings.port = m_port;
    SaveNetworkSettings(settings, m_context.iniPath);
    return CPropertyPage::OnApply();
}

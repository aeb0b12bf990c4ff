/*
 * Implements the page and the sheet. A page's OnInitDialog runs once, through EnsureInitialized,
 * when SetActivePage first shows the page. OnKillActive, by default UpdateData(true), must pass
 * before any page change, OK or Apply. The sheet keeps each page at the same index in m_pages, the
 * stacked widget and the tab bar, and m_active is the shown page's index, -1 until exec. Tab
 * changes are sent through SetActivePage, and the tab bar's signals are blocked whenever the code
 * sets the index itself.
 */
#include "display/PropertySheet.h"

#include "controls/AnsiVarFont.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// The framework's ids of a sheet's controls.
constexpr int kTabControlId = 12320;
constexpr int kApplyId = 12321;

QPushButton* MakeButton(const char* text, int id, QWidget* parent)
{
    auto* button = new QPushButton(QLatin1String(text), parent);
    button->setObjectName(QString::number(id));
    // Auto-default is off, so Enter triggers only OK, which is the default button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

CPropertyPage::CPropertyPage(int dialogId, const QString& caption, QWidget* parent)
    : QWidget(parent)
    , m_caption(caption)
{
    setObjectName(QString::number(dialogId));
    setFont(ansiVarFont());
}

void CPropertyPage::EnsureInitialized()
{
    if (m_initialized)
        return;
    // The flag is set before OnInitDialog runs, so a call made from inside it cannot initialise
    // the page a second time.
    m_initialized = true;
    OnInitDialog();
}

bool CPropertyPage::OnKillActive()
{
    return UpdateData(true);
}

bool CPropertyPage::OnApply()
{
    return true;
}

bool CPropertyPage::UpdateData(bool)
{
    return true;
}

void CPropertyPage::SetModified(bool modified)
{
    m_modified = modified;
    // The signal is sent even when the mark does not change, and the sheet recomputes Apply each
    // time.
    emit modifiedChanged();
}

CPropertySheet::CPropertySheet(const QString& title, QWidget* parent)
    : QDialog(parent)
    , m_tabs(new QTabBar(this))
    , m_stack(new QStackedWidget(this))
    , m_apply(MakeButton("&Apply", kApplyId, this))
{
    setWindowTitle(title);
    setFont(ansiVarFont());
    m_tabs->setObjectName(QString::number(kTabControlId));
    m_tabs->setExpanding(false);
    QPushButton* ok = MakeButton("OK", 1, this);
    ok->setDefault(true);
    QPushButton* cancel = MakeButton("Cancel", 2, this);
    m_apply->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(m_apply);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(m_tabs);
    layout->addWidget(m_stack, 1);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &CPropertySheet::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CPropertySheet::OnCancel);
    connect(m_apply, &QPushButton::clicked, this, &CPropertySheet::OnApplyNow);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index == m_active)
            return;
        // The tab has moved already; it moves back unless the page may be left.
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(m_active);
        SetActivePage(index);
    });
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    m_pages.push_back(page);
    m_stack->addWidget(page);
    // The first addTab would make the tab bar emit currentChanged(0). Blocking that keeps the
    // handler from activating a page before exec.
    const QSignalBlocker blocker(m_tabs);
    m_tabs->addTab(page->Caption());
    connect(page, &CPropertyPage::modifiedChanged, this, &CPropertySheet::UpdateApplyButton);
}

bool CPropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= PageCount())
        return false;
    // Choosing the page already shown skips the check.
    if (CPropertyPage* active = ActivePage(); active && index != m_active && !active->OnKillActive())
        return false;
    m_active = index;
    CPropertyPage* page = Page(index);
    page->EnsureInitialized();
    m_stack->setCurrentWidget(page);
    const QSignalBlocker blocker(m_tabs);
    m_tabs->setCurrentIndex(index);
    return true;
}

int CPropertySheet::exec()
{
    // A sheet with no pages runs with no page shown, because SetActivePage(0) fails.
    if (m_active < 0)
        SetActivePage(0);
    return QDialog::exec();
}

bool CPropertySheet::ApplyPages()
{
    // If the active page's check fails, no page is applied.
    if (CPropertyPage* active = ActivePage(); active && !active->OnKillActive())
        return false;
    // Pages are applied in order. When one fails, those before it stay applied with their marks
    // cleared, and those after it are not touched.
    for (CPropertyPage* page : m_pages) {
        if (!page->IsInitialized())
            continue;
        if (!page->OnApply())
            return false;
        page->SetModified(false);
    }
    return true;
}

void CPropertySheet::OnOK()
{
    // When applying fails, the dialog stays open.
    if (ApplyPages())
        accept();
}

bool CPropertySheet::OnApplyNow()
{
    return ApplyPages();
}

void CPropertySheet::OnCancel()
{
    // Only pages that were initialised get OnCancel.
    for (CPropertyPage* page : m_pages)
        if (page->IsInitialized())
            page->OnCancel();
    QDialog::reject();
}

void CPropertySheet::reject()
{
    // Escape and the window's close button end up here, so they cancel the same way the Cancel
    // button does.
    OnCancel();
}

void CPropertySheet::UpdateApplyButton()
{
    bool modified = false;
    for (const CPropertyPage* page : m_pages)
        modified = modified || page->IsModified();
    m_apply->setEnabled(modified);
}

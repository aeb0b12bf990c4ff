// A small property sheet: pages on tabs with OK, Cancel and Apply, as the framework's
// sheets behave.  A page is initialised when it is first shown; leaving it (another
// tab, OK, Apply) first checks its data with the framework's messages and keeps it
// shown when a check fails.  OK and Apply apply every page initialised so far, so a
// page never opened writes nothing; Cancel applies none.  Apply is enabled while a
// page is marked modified.
#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

#include <vector>

class QPushButton;
class QTabBar;
class QStackedWidget;

class CPropertyPage : public QWidget {
    Q_OBJECT
public:
    CPropertyPage(int dialogId, const QString& caption, QWidget* parent = nullptr);

    const QString& Caption() const { return m_caption; }
    bool IsInitialized() const { return m_initialized; }
    // Initialises the page the first time; later calls do nothing.
    void EnsureInitialized();

    // Leaving the page: its data are checked and stored in its members; false keeps
    // the page shown.
    virtual bool OnKillActive();
    // Stores and writes the page's values; the sheet then clears the modified mark.
    virtual bool OnApply();
    virtual void OnCancel() {}

    void SetModified(bool modified = true);
    bool IsModified() const { return m_modified; }

signals:
    void modifiedChanged();

protected:
    // Fills the controls from the members (the framework's WM_INITDIALOG).
    virtual void OnInitDialog() {}
    // Moves data between members and controls; false when a check failed.
    virtual bool UpdateData(bool save);

private:
    QString m_caption;
    bool m_initialized = false;
    bool m_modified = false;
};

class CPropertySheet : public QDialog {
    Q_OBJECT
public:
    CPropertySheet(const QString& title, QWidget* parent = nullptr);

    // Appends a page; the sheet takes it over.
    void AddPage(CPropertyPage* page);
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* Page(int index) const { return m_pages[static_cast<size_t>(index)]; }
    int ActiveIndex() const { return m_active; }
    CPropertyPage* ActivePage() const { return m_active < 0 ? nullptr : Page(m_active); }
    // Shows the page, leaving the active one first; false when that one's checks failed.
    bool SetActivePage(int index);

    // The buttons: OK (id 1), Cancel (id 2) and Apply (id 12321).
    void OnOK();
    void OnCancel();
    bool OnApplyNow();
    QPushButton* ApplyButton() const { return m_apply; }

    // Shows the first page, then runs modally.
    int exec() override;

protected:
    void reject() override;

private:
    bool ApplyPages();
    void UpdateApplyButton();

    std::vector<CPropertyPage*> m_pages;
    QTabBar* m_tabs;
    QStackedWidget* m_stack;
    QPushButton* m_apply;
    int m_active = -1;
};

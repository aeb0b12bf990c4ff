// The one seam between a program and the desktop: message boxes, beeps, opening
// a link, starting a program and file dialogs. Every dialog and window calls
// uiServices() instead of QMessageBox or QFileDialog directly, so a test can put
// a recording double in place and check texts and answers without a modal loop.
#pragma once

#include <QString>
#include <string>
#include <vector>

class QFileDialog;
class QWidget;

// Message-box buttons (low nibble), icons and default button: the flags every
// message box of the suite is asked with.
constexpr unsigned MB_OK = 0x00000000;
constexpr unsigned MB_OKCANCEL = 0x00000001;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x00000002;
constexpr unsigned MB_YESNOCANCEL = 0x00000003;
constexpr unsigned MB_YESNO = 0x00000004;
constexpr unsigned MB_RETRYCANCEL = 0x00000005;
constexpr unsigned MB_TYPEMASK = 0x0000000F;

constexpr unsigned MB_ICONSTOP = 0x00000010;
constexpr unsigned MB_ICONERROR = MB_ICONSTOP;
constexpr unsigned MB_ICONHAND = MB_ICONSTOP;
constexpr unsigned MB_ICONQUESTION = 0x00000020;
constexpr unsigned MB_ICONEXCLAMATION = 0x00000030;
constexpr unsigned MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr unsigned MB_ICONINFORMATION = 0x00000040;
constexpr unsigned MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr unsigned MB_ICONMASK = 0x000000F0;

constexpr unsigned MB_DEFBUTTON1 = 0x00000000;
constexpr unsigned MB_DEFBUTTON2 = 0x00000100;
constexpr unsigned MB_DEFBUTTON3 = 0x00000200;
constexpr unsigned MB_DEFMASK = 0x00000F00;

// beep(): the plain system beep (also what beep(MB_OK) gives).
constexpr unsigned MB_SIMPLEBEEP = 0xFFFFFFFF;

// Answers of messageBox().
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The answers a message box of these flags offers, in button order.
std::vector<int> messageBoxAnswers(unsigned flags);
// The answer of the default button (MB_DEFBUTTONn, the first button when n is
// past the last), which is what Enter gives.
int messageBoxDefaultAnswer(unsigned flags);
// The answer Escape and the close box give, or 0 when the box has no way out
// but its buttons (MB_YESNO, MB_ABORTRETRYIGNORE).
int messageBoxEscapeAnswer(unsigned flags);

// Turns a file-dialog filter written as "Name|*.ext|Other|*.*||" into Qt's
// "Name (*.ext);;Other (*)": "*.*" becomes "*", which, like "*.*" on Windows, matches
// every file, names without a dot too. A text without "|" is returned as it is.
QString qtFileFilter(const QString& barSeparatedFilter);

// What every file dialog of the suite is set up with: Qt's own dialog, the same on
// every desktop, whose filter list shows each filter's name alone, as written.
void applyFileDialogOptions(QFileDialog& dialog);

class UiServices
{
public:
    virtual ~UiServices() = default;

    // A modal box with the buttons and icon of `flags`; returns IDOK, IDCANCEL ...
    virtual int messageBox(QWidget* parent, const QString& text, const QString& caption,
                           unsigned flags) = 0;
    // MB_SIMPLEBEEP, MB_OK or an MB_ICON... sound.
    virtual void beep(unsigned type) = 0;
    // Hands `url` to the desktop's registered handler; false when nothing opened it.
    virtual bool openLink(const QString& url) = 0;
    // Starts `path` with `args` (no shell) and does not wait for it; on failure
    // returns false with a readable reason in *errorText (when given).
    virtual bool startProgram(const std::string& path, const std::vector<std::string>& args,
                              std::string* errorText) = 0;
    // File dialogs: the chosen absolute path, or an empty text on Cancel. `filter`
    // is in Qt's form (see qtFileFilter). The save dialog asks before it
    // overwrites and appends `defaultSuffix` to a name typed without one.
    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter) = 0;
    virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter,
                                    const QString& defaultSuffix = QString()) = 0;
    // A folder chooser; the chosen folder or an empty text on Cancel.
    virtual QString browseForFolder(QWidget* parent, const QString& caption,
                                    const QString& dir) = 0;
};

// The real desktop: QMessageBox, QApplication::beep, QDesktopServices, the
// platform's program start and Qt's own (non-native) file dialogs, so the
// dialogs look and behave the same on every machine.
class QtUiServices : public UiServices
{
public:
    int messageBox(QWidget* parent, const QString& text, const QString& caption,
                   unsigned flags) override;
    void beep(unsigned type) override;
    bool openLink(const QString& url) override;
    bool startProgram(const std::string& path, const std::vector<std::string>& args,
                      std::string* errorText) override;
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) override;
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter, const QString& defaultSuffix) override;
    QString browseForFolder(QWidget* parent, const QString& caption, const QString& dir) override;
};

// The process-wide current services (a QtUiServices until replaced).
UiServices& uiServices();
// Makes `services` current and returns the previous one; nullptr restores the
// Qt services. The caller keeps ownership. GUI thread only.
UiServices* setUiServices(UiServices* services);

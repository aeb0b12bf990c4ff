/*
 * Maps the suite's message-box flags onto QMessageBox and its bar-separated file filters onto Qt's
 * form, and holds the process-wide UiServices pointer. messageBoxAnswers fixes the button order.
 * The default and escape answers are looked up in that list, and QtUiServices::messageBox builds
 * its buttons from the same list and maps the clicked button back to an answer. uiServices() hands
 * out the double that setUiServices installed, or else a QtUiServices made on first use.
 */
#include "controls/UiServices.h"

#include "platform/process.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QUrl>

std::vector<int> messageBoxAnswers(unsigned flags)
{
    // Only the low nibble picks the buttons; the icon and default-button bits are ignored here. A
    // type value without a case, 6 to 15, gets a lone OK.
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

int messageBoxDefaultAnswer(unsigned flags)
{
    const std::vector<int> answers = messageBoxAnswers(flags);
    // Bits 8 to 11 give a zero-based button index. MB_YESNO | MB_DEFBUTTON2 gives index 1, so
    // IDNO. MB_OKCANCEL | MB_DEFBUTTON3 gives index 2, which is past the two buttons, so the
    // answer is IDOK.
    const std::size_t index = (flags & MB_DEFMASK) >> 8;
    return index < answers.size() ? answers[index] : answers.front();
}

int messageBoxEscapeAnswer(unsigned flags)
{
    for (int answer : messageBoxAnswers(flags))
        if (answer == IDCANCEL)
            return IDCANCEL;
    // Without Cancel, only type MB_OK has an escape answer. Every other type gets 0, including the
    // types that show only OK through the default case above.
    return (flags & MB_TYPEMASK) == MB_OK ? IDOK : 0;
}

QString qtFileFilter(const QString& barSeparatedFilter)
{
    if (!barSeparatedFilter.contains(QLatin1Char('|')))
        return barSeparatedFilter;
    // Example: "Text|*.txt;*.log|All|*.*||" splits into Text, *.txt;*.log, All, *.* and two empty
    // parts. The pairs give "Text (*.txt *.log)" and "All (*)", and then the empty name stops the
    // loop.
    const QStringList parts = barSeparatedFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken two at a time, so a last name with no pattern after it is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;  // the "||" that ends the list
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'));
        // "*.*" matches every name on Windows, names without a dot too; here "*" does.
        for (QString& pattern : patterns)
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        filters << parts[i] + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QLatin1String(";;"));
}

namespace {

QMessageBox::StandardButton buttonOf(int answer)
{
    switch (answer) {
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::Ok;
    }
}

QMessageBox::Icon iconOf(unsigned flags)
{
    switch (flags & MB_ICONMASK) {
    case MB_ICONSTOP: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// A box without a Cancel button has no way out but its buttons: Escape and
// the close box do nothing (Qt would otherwise answer No or Abort).
class ButtonsOnlyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Swallowing Escape here keeps QMessageBox from picking a button for it.
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        // A spontaneous close comes from the window system, so only the close box is refused; a
        // close the program itself asks for still reaches the box.
        if (event->type() == QEvent::Close && event->spontaneous()) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

QFileDialog::Options dialogOptions()
{
    return QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails;
}

}  // namespace

void applyFileDialogOptions(QFileDialog& dialog)
{
    // setOptions replaces every option, so these two are the only ones set, and the save dialog's
    // overwrite question stays on.
    dialog.setOptions(dialogOptions());
}

int QtUiServices::messageBox(QWidget* parent, const QString& text, const QString& caption,
                             unsigned flags)
{
    // NoButton starts the box empty, so only the buttons of messageBoxAnswers are added, in their
    // order.
    QMessageBox box(iconOf(flags), caption, text, QMessageBox::NoButton, parent);
    QPushButton* defaultButton = nullptr;
    const int defaultAnswer = messageBoxDefaultAnswer(flags);
    for (int answer : messageBoxAnswers(flags)) {
        QPushButton* button = box.addButton(buttonOf(answer));
        // The default answer is always taken from this same list, so defaultButton is set on one
        // of the passes.
        if (answer == defaultAnswer)
            defaultButton = button;
    }
    box.setDefaultButton(defaultButton);
    const int escapeAnswer = messageBoxEscapeAnswer(flags);
    // The filter lives on the stack beside the box and is installed only when the box has no
    // escape answer.
    ButtonsOnlyFilter buttonsOnly;
    if (escapeAnswer != 0)
        box.setEscapeButton(box.button(buttonOf(escapeAnswer)));
    else
        box.installEventFilter(&buttonsOnly);
    box.exec();
    // The clicked button is turned back into its answer by matching it against the button of each
    // answer of the flags.
    for (int answer : messageBoxAnswers(flags))
        if (box.clickedButton() == box.button(buttonOf(answer)))
            return answer;
    // When no button matches, a box with an escape answer reports that answer; otherwise it
    // reports the default answer.
    return escapeAnswer != 0 ? escapeAnswer : defaultAnswer;
}

void QtUiServices::beep(unsigned)
{
    // The type is ignored: every kind of beep gives Qt's one system beep.
    QApplication::beep();
}

bool QtUiServices::openLink(const QString& url)
{
    if (url.isEmpty())
        return false;
    // fromUserInput gives a scheme to a text that has none: a bare host name becomes a web address
    // and a local path becomes a file URL.
    return QDesktopServices::openUrl(QUrl::fromUserInput(url));
}

bool QtUiServices::startProgram(const std::string& path, const std::vector<std::string>& args,
                                std::string* errorText)
{
    // The global-scope qualifier selects the platform function, not this member.
    return ::startProgram(path, args, errorText);
}

QString QtUiServices::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter)
{
    // These are the same options that applyFileDialogOptions sets on a dialog object.
    return QFileDialog::getOpenFileName(parent, caption, dir, filter, nullptr, dialogOptions());
}

QString QtUiServices::getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter, const QString& defaultSuffix)
{
    QFileDialog dialog(parent, caption, dir, filter);
    applyFileDialogOptions(dialog);
    // AcceptSave with AnyFile lets the user choose a name that does not exist yet.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    // A rejected dialog and a dialog that ends with no selection both give the empty text that
    // callers take as Cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString QtUiServices::browseForFolder(QWidget* parent, const QString& caption, const QString& dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir,
                                             dialogOptions() | QFileDialog::ShowDirsOnly);
}

namespace {

// Null means the Qt services are current; only setUiServices changes it.
UiServices* g_current = nullptr;

UiServices& qtServices()
{
    // Built on first use and kept until the process ends.
    static QtUiServices services;
    return services;
}

}  // namespace

UiServices& uiServices()
{
    return g_current ? *g_current : qtServices();
}

UiServices* setUiServices(UiServices* services)
{
    // Read before the assignment. With no double installed, this is the address of the Qt services
    // rather than nullptr, and passing it back later has the same effect as passing nullptr.
    UiServices* previous = &uiServices();
    g_current = services;
    return previous;
}

/*
 * Gives a dialog an About action in its context menu with F1 as a window-wide shortcut, both
 * running the callback. An empty text returns nullptr and leaves the dialog untouched.
 */
#include "controls/AboutEntry.h"

#include <QAction>
#include <QWidget>

QAction* InstallAboutEntry(QWidget* dialog, const QString& text, std::function<void()> showAbout)
{
    if (text.isEmpty())
        return nullptr;
    auto* action = new QAction(text, dialog);
    action->setShortcut(QKeySequence(Qt::Key_F1));
    action->setShortcutContext(Qt::WindowShortcut);
    // The callback moves into the lambda, and with dialog as context the connection ends with the
    // dialog.
    QObject::connect(action, &QAction::triggered, dialog, [showAbout = std::move(showAbout)] {
        showAbout();
    });
    dialog->addAction(action);
    dialog->setContextMenuPolicy(Qt::ActionsContextMenu);
    return action;
}

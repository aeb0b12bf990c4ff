// The "About" entry a dialog offered in its system menu: here the dialog's
// context menu carries it and F1 opens it, the same on every desktop.
#pragma once

#include <QString>
#include <functional>

class QAction;
class QWidget;

// Adds the entry `text` ("&About Quellor...") to `dialog`'s context menu and
// binds F1 to it; both call `showAbout`. An empty text adds nothing, as an
// empty string resource left the system menu alone. Returns the action (owned
// by the dialog), or nullptr.
QAction* InstallAboutEntry(QWidget* dialog, const QString& text, std::function<void()> showAbout);

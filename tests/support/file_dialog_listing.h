// What a (non-native) file dialog shows: the names its filter list offers, and the names
// its file list holds for the current folder and filter.
#pragma once

#include <QAbstractItemModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QListView>
#include <QStringList>
#include <QThread>

// The texts of the dialog's filter list, as the user reads them.
inline QStringList ShownFilterNames(const QFileDialog& dialog)
{
    QStringList names;
    if (const auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        for (int i = 0; i < combo->count(); ++i)
            names << combo->itemText(i);
    return names;
}

// The names in the dialog's file list, sorted, once `awaited` is among them: the folder
// is read on a thread of the dialog's own, so the events are run until it has come in
// (at most five seconds; the names then listed are returned).
inline QStringList ListedNames(const QFileDialog& dialog, const QString& awaited)
{
    const auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (!view)
        return {};
    auto listed = [view] {
        QStringList names;
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            names << view->model()->index(row, 0, view->rootIndex()).data().toString();
        names.sort();
        return names;
    };
    QElapsedTimer clock;
    clock.start();
    while (!listed().contains(awaited) && clock.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    // A filter change is applied by a posted sort: let that run too.
    QCoreApplication::processEvents();
    return listed();
}

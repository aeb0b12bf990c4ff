// The open-file dialog's wfdisc preview: which lines become rows, what a row shows, and
// the files it must leave alone.
#include "viewer/OpenFileDlg.h"

#include "row_fixtures.h"
#include "controls/ReportList.h"
#include "util/wfdiscio.h"
#include "support/file_dialog_listing.h"
#include "support/scratch_folder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTimer>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Builds one wfdisc line starting at `time` and ending 99.95 s later, with 2000 samples. The text
// ends with a line end, which the tests below remove or change.
QByteArray Line(const char* sta, const char* chan, double time, float samprate)
{
    WfdiscRow row = StationRow(sta, chan, samprate);
    row.time = time;
    row.endtime = time + 99.95;
    row.nsamp = 2000;
    std::strcpy(row.datatype, "s4");
    std::strcpy(row.dir, ".");
    std::strcpy(row.dfile, "x.w");
    // One byte more than the line, for the terminating NUL.
    char text[WFDISC_LINE_BYTES + 1];
    // The formatter must fill the whole fixed-width line.
    EXPECT_EQ(wfdiscFormatLine(&row, text, sizeof text), static_cast<int>(WFDISC_LINE_BYTES));
    return QByteArray(text);
}

class OpenFileDlgTest : public testing::Test
{
protected:
    QString Write(const char* name, const QByteArray& content)
    {
        const QString path = folder.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    QStringList Row(int i) const
    {
        QStringList cells;
        for (int column = 0; column < 5; ++column)
            cells << dialog.PreviewList()->ItemText(i, column);
        return cells;
    }
    int Rows() const { return dialog.PreviewList()->ItemCount(); }

    // Declared before folder, which is built from its path.
    ScratchFolder scratch{"viewer_openfile"};
    QDir folder{QString::fromStdString(scratch.path())};
    OpenFileDlg dialog;
};

TEST_F(OpenFileDlgTest, IsSetUpForWfdiscTables)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select .wfdisc file name"));
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("wfdisc"));
    EXPECT_EQ(dialog.nameFilters(), (QStringList{"wfdisc files (*.wfdisc)", "All files (*)"}));
    EXPECT_EQ(ShownFilterNames(dialog), (QStringList{"wfdisc files", "All files"}));
    // The list found under the object name 1002 must be the one PreviewList returns.
    CReportList* list = dialog.findChild<CReportList*>(QStringLiteral("1002"));
    ASSERT_EQ(list, dialog.PreviewList());
    QStringList titles;
    for (int column = 0; column < list->columnCount(); ++column)
        titles << list->headerItem()->text(column);
    EXPECT_EQ(titles, (QStringList{"Station", "Channel", "SpS", "T beg", "T end"}));
}

TEST_F(OpenFileDlgTest, AllFilesListsNamesWithoutADotToo)
{
    Write("t.wfdisc", Line("A", "BHZ", 0, 1));
    Write("README", "notes\n");
    Write("notes.txt", "notes\n");
    dialog.setDirectory(folder);
    EXPECT_EQ(ListedNames(dialog, "t.wfdisc"), (QStringList{"t.wfdisc"}));
    // The first filter lists only t.wfdisc; the second lists all three names.
    dialog.selectNameFilter(dialog.nameFilters().at(1));
    EXPECT_EQ(ListedNames(dialog, "README"), (QStringList{"README", "notes.txt", "t.wfdisc"}));
}

TEST_F(OpenFileDlgTest, ShowsOneRowPerWfdiscLine)
{
    // '\r' goes before the final '\n', so this line ends in CR LF and must still give a row.
    QByteArray crlf = Line("KIEV", "BHN", 0.0, 40);
    crlf.insert(crlf.size() - 1, '\r');
    // The 282 x's and their line end form a line that yields no row, so only ABC and KIEV appear.
    const QString table = Write("t.wfdisc", Line("ABC", "BHZ", 1117024496.789, 20) + QByteArray(282, 'x') + "\n" + crlf
                                                + Line("PRE", "SHZ", -100.0, 1).chopped(1));  // no line end: no row
    dialog.ShowWfdiscPreview(table);
    ASSERT_EQ(Rows(), 2);
    // T end is T beg plus the 99.95 s that Line() always writes, and SpS shows three decimals.
    EXPECT_EQ(Row(0), (QStringList{"ABC", "BHZ", "20.000", "May 25, 2005 12:34:56.789", "May 25, 2005 12:36:36.739"}));
    EXPECT_EQ(Row(1), (QStringList{"KIEV", "BHN", "40.000", "Jan 01, 1970 00:00:00.000", "Jan 01, 1970 00:01:39.950"}));
}

TEST_F(OpenFileDlgTest, ATimeBefore1970ShowsBlanks)
{
    dialog.ShowWfdiscPreview(Write("old.wfdisc", Line("OLD", "BHZ", -1000.0, 1)));
    ASSERT_EQ(Rows(), 1);
    // T beg, column 3, is 25 spaces instead of a date.
    EXPECT_EQ(Row(0)[3], QString(25, QLatin1Char(' ')));
}

TEST_F(OpenFileDlgTest, EachSelectionReplacesThePreview)
{
    const QString two = Write("two.wfdisc", Line("A", "BHZ", 0, 1) + Line("B", "BHZ", 0, 1));
    const QString one = Write("one.wfdisc", Line("C", "BHZ", 0, 1));
    // The signal is emitted by hand, as a change of selection would emit it. Each file replaces
    // the rows, and a plain text file leaves none.
    emit dialog.currentChanged(two);
    EXPECT_EQ(Rows(), 2);
    emit dialog.currentChanged(one);
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Row(0)[0], QStringLiteral("C"));
    emit dialog.currentChanged(Write("notes.txt", "some text\n"));
    EXPECT_EQ(Rows(), 0);
}

TEST_F(OpenFileDlgTest, OnlyRegularFilesArePreviewed)
{
    const QString fifo = folder.filePath(QStringLiteral("pipe.wfdisc"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString table = Write("t.wfdisc", Line("A", "BHZ", 0, 1));
    // A fifo, the folder itself, a missing file and an empty path. The preview is filled from a
    // real table first, so each case must clear it.
    for (const QString& path : {fifo, folder.path(), folder.filePath(QStringLiteral("missing.wfdisc")), QString()}) {
        dialog.ShowWfdiscPreview(table);
        dialog.ShowWfdiscPreview(path);  // a pipe without a writer would block here
        EXPECT_EQ(Rows(), 0) << path.toStdString();
    }
}

TEST_F(OpenFileDlgTest, AskingReturnsTheChosenTableAndMakesItsFolderCurrent)
{
    const QString startFolder = QDir::currentPath();
    const QString table = Write("chosen.wfdisc", Line("A", "BHZ", 0, 1));
    // The zero-delay timer fires inside the modal dialog's event loop, picks the table and
    // accepts.
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<OpenFileDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        shown->selectFile(table);
        QMetaObject::invokeMethod(shown, "accept");
    });
    const QString chosen = AskForWfdiscTable(nullptr);
    const QString current = QDir::currentPath();
    // The current folder is restored before the checks, so later tests start where this one did.
    QDir::setCurrent(startFolder);
    // Canonical paths compare equal through symbolic links in the scratch path.
    EXPECT_EQ(QFileInfo(chosen).canonicalFilePath(), QFileInfo(table).canonicalFilePath());
    EXPECT_EQ(QFileInfo(current).canonicalFilePath(), QFileInfo(folder.path()).canonicalFilePath());

    // Closing the dialog without accepting returns an empty name.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_TRUE(AskForWfdiscTable(nullptr).isEmpty());
}

} // namespace

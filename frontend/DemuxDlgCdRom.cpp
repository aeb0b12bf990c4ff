// The main dialog's CD-ROM input: the drive list, the disc's gzip files and text
// files, the temporary input file built from the chosen files, and discs that
// arrive and leave.
#include "frontend/DemuxDlg.h"

#include "controls/Resources.h"
#include "controls/UiServices.h"
#include "controls/WaitCursor.h"
#include "frontend/DemuxApp.h"
#include "frontend/DemuxOutputDlg.h"
#include "platform/codepage.h"
#include "platform/tempfile.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <QUtf8StringView>

namespace {

// A disc's text in UTF-8 when it is that, else in the Windows code page such
// discs were written in.
QString DiscText(const std::string& bytes)
{
    // Pure ASCII text passes this check too and is taken as it is; only bytes that are not valid
    // UTF-8 go through the code-page conversion.
    if (QUtf8StringView(bytes).isValidUtf8())
        return QString::fromStdString(bytes);
    return QString::fromStdString(ansiToUtf8(bytes));
}

QString ReadingError(const std::string& path)
{
    // String resource 1041 with each "%s" in it replaced by the path; shared by the CONTENTS.TXT
    // check and by a gzip file that cannot be read.
    return LoadStringResource(1041).replace(QLatin1String("%s"), QString::fromStdString(path));
}

} // namespace

// Each column gets half of the viewport's width at the time of the call, e.g. 200 pixels each for
// a 400-pixel viewport; with the last section not stretching, those widths stay as set.
void CDemuxDlg::InitFileListColumns()
{
    m_fileList->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Size")});
    m_fileList->header()->setStretchLastSection(false);
    m_fileList->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int half = m_fileList->viewport()->width() / 2;
    m_fileList->setColumnWidth(0, half);
    m_fileList->setColumnWidth(1, half);
}

// Rebuilds m_mountPoints with the same devices as the list, so PollMedia watches exactly the
// drives shown; in g_cdMode only the start-up root is listed, with its mount point taken from the
// mount table.
void CDemuxDlg::FillCdDriveList()
{
    m_driveList->clear();
    m_mountPoints.clear();
    if (g_cdMode) {
        m_driveList->addItem(QString::fromStdString(g_cdRootPath));
        m_mountPoints[g_cdRootPath] = MountPointOf(m_system.mountTable, g_cdRootPath);
    } else {
        for (const CdDrive& drive : ListCdDrives(m_system)) {
            m_driveList->addItem(QString::fromStdString(drive.device));
            m_mountPoints[drive.device] = drive.mountPoint;
        }
    }
    // An empty list is disabled and left at index -1, which makes DriveSelected false and turns
    // the CD-ROM readers below into no-ops.
    m_driveList->setEnabled(m_driveList->count() > 0);
    m_driveList->setCurrentIndex(m_driveList->count() > 0 ? 0 : -1);
}

bool CDemuxDlg::DriveSelected() const
{
    return m_driveList->currentIndex() >= 0;
}

std::string CDemuxDlg::SelectedDrive() const
{
    return DriveSelected() ? m_driveList->currentText().toStdString() : std::string();
}

std::string CDemuxDlg::SelectedMountPoint() const
{
    // Looked up in the mount table at each call, not taken from m_mountPoints, so it follows a
    // disc mounted since the last poll.
    return MountPointOf(m_system.mountTable, SelectedDrive());
}

// CD-ROM input always takes all records: the range choice and its fields are switched off. The
// contents file is read before the gzip list and the readme.
void CDemuxDlg::OnCdInput()
{
    ShowInputWidgets(false, false, true);
    m_allRadio->setChecked(true);
    m_rangeRadio->setEnabled(false);
    m_firstEdit->setEnabled(false);
    m_lastEdit->setEnabled(false);
    EnableCdWidgets(true);
    ReadCdContents();
    FillGzFileList();
    ShowCdReadme();
}

void CDemuxDlg::ClearCdFileList()
{
    m_readme->clear();
    m_fileList->clear();
}

void CDemuxDlg::ReadCdContents()
{
    if (!DriveSelected())
        return;
    // An empty path, an unreadable file or an empty file all return early, leaving the station and
    // the revision as they were.
    const std::string path = FindFileIgnoringCase(SelectedMountPoint(), "CONTENTS.TXT");
    const std::optional<std::string> text = path.empty() ? std::nullopt : ReadFileBytes(path);
    if (!text || text->empty())
        return;
    const CdContents contents = ParseCdContents(*text);
    // A revision the list does not have would leave another one chosen for the disc.
    if (contents.revision && *contents.revision > 0 && FindFormatRevision(*contents.revision) < 0) {
        // The error also keeps the disc's station out of the station field.
        uiServices().messageBox(this, ReadingError(path), QString(), MB_OK | MB_ICONERROR);
        return;
    }
    // An empty station on the disc keeps the current field text.
    if (!contents.station.empty())
        m_stationEdit->setText(QString::fromStdString(contents.station));
    if (contents.revision)
        SelectFormatRevision(*contents.revision);
}

void CDemuxDlg::SelectFormatRevision(int revision)
{
    // Zero, negative and unknown revisions are ignored, so the current choice stays.
    if (revision <= 0)
        return;
    const int index = FindFormatRevision(revision);
    if (index < 0)
        return;
    m_revisionList->setCurrentIndex(index);
    // Called directly after the index change, so the check boxes follow the revision chosen here.
    OnFormatRevisionChange();
}

void CDemuxDlg::FillGzFileList()
{
    if (!DriveSelected())
        return;
    // The list is cleared before the mount point is checked, so a drive with no disc ends up with
    // an empty list.
    m_fileList->clear();
    const std::string root = SelectedMountPoint();
    std::vector<CdFile> files;
    // A disc just put in may not be readable at the first try.
    if (root.empty() || (!ListGzFiles(root, files) && !ListGzFiles(root, files)))
        return;
    // One row per file, in the order ListGzFiles gives, with the name in column 0 and the size in
    // column 1.
    for (const CdFile& file : files)
        new QTreeWidgetItem(m_fileList, {QString::fromStdString(file.name), QString::number(file.size)});
}

void CDemuxDlg::ShowCdReadme()
{
    if (!DriveSelected())
        return;
    const std::string path = FindFileIgnoringCase(SelectedMountPoint(), "README.TXT");
    const std::optional<std::string> text = path.empty() ? std::nullopt : ReadFileBytes(path);
    if (text && !text->empty())
        m_readme->setPlainText(DiscText(*text));
}

void CDemuxDlg::SetAllFilesSelected(bool selected)
{
    if (selected)
        m_fileList->selectAll();
    else
        m_fileList->clearSelection();
}

void CDemuxDlg::OnSelectAll()
{
    SetAllFilesSelected(true);
}

void CDemuxDlg::OnUnselectAll()
{
    SetAllFilesSelected(false);
}

std::vector<std::string> CDemuxDlg::GetSelectedCdFiles() const
{
    std::vector<std::string> paths;
    if (!DriveSelected())
        return paths;
    const std::string root = SelectedMountPoint();
    for (int i = 0; i < m_fileList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_fileList->topLevelItem(i);
        // Each path is the mount point, "/" and the row's name, in row order, so the files are
        // appended in the order shown.
        if (item->isSelected())
            paths.push_back(root + "/" + item->text(0).toStdString());
    }
    return paths;
}

// Returns true once a message has been shown, telling OnOK to stop; when no file is selected it
// shows message 1038 and creates no temporary file.
bool CDemuxDlg::PrepareCdInput()
{
    const std::vector<std::string> paths = GetSelectedCdFiles();
    if (paths.empty()) {
        uiServices().messageBox(this, LoadStringResource(1038), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return true;
    }
    return DecompressToTempFile(paths);
}

bool CDemuxDlg::DecompressToTempFile(const std::vector<std::string>& paths)
{
    // The wait cursor goes before a message shows.
    QString failure;
    {
        WaitCursor wait;
        // Replaces any earlier temporary input; if it cannot be created, failure is set and no
        // file is appended.
        m_tempInput = std::make_unique<NamedTempFile>("dmx");
        if (!m_tempInput->ok())
            failure = LoadStringResource(1039);
        // Stops at the first failure, so the files after it are never read.
        for (size_t i = 0; failure.isEmpty() && i < paths.size(); ++i)
            failure = AppendGzFile(m_tempInput->fd(), paths[i]);
    }
    if (!failure.isEmpty()) {
        // Drops the partly written file before the message, so TempInputPath is "" again.
        m_tempInput.reset();
        uiServices().messageBox(this, failure, QString(), MB_OK | MB_ICONERROR);
        return true;
    }
    // On success the file is closed but kept; its path reaches the command through MakeRequest,
    // and false lets OnOK go on.
    m_tempInput->close();
    return false;
}

QString CDemuxDlg::AppendGzFile(int fd, const std::string& path)
{
    switch (::AppendGzFile(fd, path)) {
    case GzAppendResult::Ok:
        return QString();
    case GzAppendResult::ReadError:
        return ReadingError(path);
    case GzAppendResult::WriteError:
        return LoadStringResource(1040);
    }
    // A result outside the three listed ones is reported as a reading error.
    return ReadingError(path);
}

// ---- discs that come and go ----

void CDemuxDlg::PollMedia()
{
    // A device whose mount point changes from one path to another counts as removed and then
    // arrived; e.g. known "/media/cd" and now "" only removes it, and known "" and now "/media/cd"
    // only reports the arrival.
    for (auto& [device, known] : m_mountPoints) {
        const std::string now = MountPointOf(m_system.mountTable, device);
        if (now == known)
            continue;
        const bool left = !known.empty();
        // The new mount point is recorded before the handlers run, so the same change is not
        // reported again at the next poll.
        known = now;
        if (left)
            OnMediaRemoved(device);
        if (!now.empty())
            OnMediaArrived(device);
    }
}

void CDemuxDlg::OnMediaArrived(const std::string& device)
{
    // A disc only refreshes the lists when CD-ROM input is chosen and it is in the selected drive;
    // other drives are only tracked.
    if (!m_cdRadio->isChecked() || !DriveSelected() || device != SelectedDrive())
        return;
    FillGzFileList();
    ReadCdContents();
    ShowCdReadme();
}

void CDemuxDlg::OnMediaRemoved(const std::string& device)
{
    // Outside g_cdMode a removed disc changes nothing until it comes back.
    if (g_cdMode && device == SelectedDrive())
        EndForRemovedDisc();
}

void CDemuxDlg::EndForRemovedDisc()
{
    // The program ends with the disc it was started for, without saving; a run
    // going is stopped first, so its worker never waits on a dialog that is gone.
    m_mediaTimer.stop();
    // Joins the worker and re-enables the dialog before the output dialog is closed and done(0)
    // ends the main window.
    StopRun();
    if (m_outputDlg)
        m_outputDlg->reject();
    done(0);
}

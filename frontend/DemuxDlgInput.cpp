// The main dialog's input kinds: a tape drive, a file, or the gzip files of a CD-ROM
// (DemuxDlgCdRom), each with the one source field it uses.
#include "frontend/DemuxDlg.h"

#include "controls/UiServices.h"
#include "frontend/TapeDevices.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

constexpr const char* kNoTapeDevice = "No available tape device";

} // namespace

void CDemuxDlg::ShowInputWidgets(bool tape, bool disk, bool cd)
{
    m_tapeList->setVisible(tape);
    m_inputPath->setVisible(disk);
    if (QWidget* browse = findChild<QWidget*>(QStringLiteral("1003")))
        browse->setVisible(disk);
    m_driveList->setVisible(cd);
}

void CDemuxDlg::EnableCdWidgets(bool enable)
{
    m_fileList->setEnabled(enable);
    m_readme->setEnabled(enable);
    for (const char* id : {"3", "4"}) {
        if (QWidget* button = findChild<QWidget*>(QLatin1String(id)))
            button->setEnabled(enable);
    }
}

void CDemuxDlg::OnTapeInput()
{
    ShowInputWidgets(true, false, false);
    m_rangeRadio->setEnabled(true);
    m_firstEdit->setEnabled(true);
    m_lastEdit->setEnabled(true);
    EnableCdWidgets(false);
    FillTapeDeviceList();
    ClearCdFileList();
}

void CDemuxDlg::OnDiskInput()
{
    ShowInputWidgets(false, true, false);
    m_rangeRadio->setEnabled(true);
    m_firstEdit->setEnabled(true);
    m_lastEdit->setEnabled(true);
    EnableCdWidgets(false);
    ClearCdFileList();
}

void CDemuxDlg::OnBrowseInput()
{
    // The dialog starts in the current input's folder with "Input data" as the name.
    const QString current = m_inputPath->text();
    QString start = QStringLiteral("Input data");
    if (!current.isEmpty()) {
        const QFileInfo info(current);
        start = (info.isDir() ? info.filePath() : info.path()) + QLatin1Char('/') + start;
    }
    const QString path =
        uiServices().getOpenFileName(this, QStringLiteral("Open"), start, qtFileFilter(QStringLiteral("All files(*.*)|*.*||")));
    if (!path.isEmpty())
        m_inputPath->setText(path);
}

void CDemuxDlg::FillTapeDeviceList()
{
    const std::vector<ScsiDevice> devices = ScanTapeDevices(m_system.sysRoot);
    m_tapeList->clear();
    if (devices.empty()) {
        m_tapeList->addItem(QLatin1String(kNoTapeDevice));
        m_tapeList->setCurrentIndex(0);
        m_tapeList->setEnabled(false);
        return;
    }
    m_tapeList->setEnabled(true);
    // A sorted list, as the device texts compare.
    QStringList texts;
    for (const ScsiDevice& device : devices)
        texts << QString::fromStdString(TapeDeviceText(device));
    texts.sort(Qt::CaseInsensitive);
    m_tapeList->addItems(texts);
    m_tapeList->setCurrentIndex(0);
}

// The main dialog's run settings: the controls exchanged with the members, the
// settings file, the record range, the format revision and the two directories.
#include "frontend/DemuxDlg.h"

#include "controls/DataExchange.h"
#include "controls/UiServices.h"
#include "frontend/DemuxApp.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// The framework's exchange of texts, check boxes, radio groups and the text of a
// drop-down list; each does nothing once a step before it has failed.
void DDX_Text(CDataExchange* pDX, QLineEdit* edit, QString& value)
{
    if (pDX->Failed())
        return;
    if (pDX->m_bSaveAndValidate)
        value = edit->text();
    else
        edit->setText(value);
}

void DDX_Check(CDataExchange* pDX, QCheckBox* check, bool& value)
{
    if (pDX->Failed())
        return;
    if (pDX->m_bSaveAndValidate)
        value = check->isChecked();
    else
        check->setChecked(value);
}

// The index of the checked button of the group (-1 when none).
void DDX_Radio(CDataExchange* pDX, QButtonGroup* group, int& value)
{
    if (pDX->Failed())
        return;
    if (pDX->m_bSaveAndValidate) {
        // Reads the id of the checked button, -1 when none is checked.
        value = group->checkedId();
        return;
    }
    // A value with no button unchecks the current one; an exclusive group does not let its checked
    // button be unchecked, so exclusivity is switched off around it.
    if (QAbstractButton* button = group->button(value)) {
        button->setChecked(true);
    } else if (QAbstractButton* checked = group->checkedButton()) {
        group->setExclusive(false);
        checked->setChecked(false);
        group->setExclusive(true);
    }
}

// Loading an empty text leaves the selection alone; another text selects the
// first entry that begins with it.
void DDX_CBString(CDataExchange* pDX, QComboBox* list, QString& value)
{
    if (pDX->Failed())
        return;
    if (pDX->m_bSaveAndValidate) {
        value = list->currentText();
        return;
    }
    if (value.isEmpty())
        return;
    // Matches by prefix, e.g. a stored "10" selects the first entry whose text begins with "10";
    // no match keeps the current selection.
    const int index = list->findText(value, Qt::MatchStartsWith);
    if (index >= 0)
        list->setCurrentIndex(index);
}

} // namespace

bool CDemuxDlg::UpdateData(bool saveAndValidate)
{
    // The framework's UpdateData runs DoDataExchange in the direction given by saveAndValidate.
    return ::UpdateData(this, saveAndValidate, [this](CDataExchange* pDX) { DoDataExchange(pDX); });
}

// The steps run in this order and each local helper does nothing after a failure, so a failing
// record number leaves the station, the database folder and the time-tag choice unread.
void CDemuxDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_CBString(pDX, m_revisionList, m_revision);
    DDX_Text(pDX, m_outputEdit, m_outputDir);
    DDX_Text(pDX, m_workingEdit, m_workingDir);
    DDX_Check(pDX, m_rawHeadersCheck, m_rawHeaders);
    DDX_Check(pDX, m_byteSwapCheck, m_byteSwap);
    DDX_Radio(pDX, m_recordGroup, m_recordChoice);
    DDX_Radio(pDX, m_inputGroup, m_inputType);
    ::DDX_Text(pDX, m_firstEdit, m_firstRecord);
    ::DDX_Text(pDX, m_lastEdit, m_lastRecord);
    DDX_Text(pDX, m_stationEdit, m_station);
    DDX_Text(pDX, m_databaseEdit, m_databaseDir);
    DDX_Check(pDX, m_timeTagsCheck, m_timeTags);
}

void CDemuxDlg::LoadSettings()
{
    // The current members are the starting values handed to LoadDemuxSettings, and the results are
    // read back from them.
    DemuxSettings settings;
    settings.workingDir = m_workingDir.toStdString();
    settings.outputDir = m_outputDir.toStdString();
    settings.station = m_station.toStdString();
    LoadDemuxSettings(m_iniPath, settings);
    m_workingDir = QString::fromStdString(settings.workingDir);
    m_outputDir = QString::fromStdString(settings.outputDir);
    m_station = QString::fromStdString(settings.station);
    // g_cdMode always forces CD-ROM input, whatever was saved.
    m_inputType = g_cdMode ? 2 : settings.inputType;
    const QString source = QString::fromStdString(settings.inputSource);
    if (m_inputType == 0) {
        m_tapeList->setEditText(source);
    } else if (m_inputType == 1) {
        m_inputPath->setText(source);
    } else if (!g_cdMode) {
        const int drive = m_driveList->findText(source, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (drive >= 0)
            m_driveList->setCurrentIndex(drive);
    }
    // Text that is not a number becomes 0.
    m_firstRecord = QString::fromStdString(settings.firstRecord).toInt();
    m_lastRecord = QString::fromStdString(settings.lastRecord).toInt();
    m_databaseDir = QString::fromStdString(settings.databaseDir);
    m_rawHeaders = settings.writeRawHeaders != 0;
    // Every start shows all records with the range fields disabled; only the range numbers
    // themselves come back from the file.
    m_recordChoice = 0;
    m_firstEdit->setEnabled(false);
    m_lastEdit->setEnabled(false);
    // A saved index outside the list, e.g. 7 for five entries, leaves no revision selected.
    m_revisionList->setCurrentIndex(settings.format >= 0 && settings.format < m_revisionList->count() ? settings.format
                                                                                                      : -1);
}

void CDemuxDlg::SaveSettings()
{
    // The members as of the last Begin, the input and the records as shown.
    DemuxSettings settings;
    settings.workingDir = m_workingDir.toStdString();
    settings.outputDir = m_outputDir.toStdString();
    settings.station = m_station.toStdString();
    // With no input button checked, CD-ROM (2) is saved.
    settings.inputType = m_tapeRadio->isChecked() ? 0 : m_diskRadio->isChecked() ? 1 : 2;
    const QString source = m_tapeRadio->isChecked()   ? m_tapeList->currentText()
                           : m_diskRadio->isChecked() ? m_inputPath->text()
                                                      : m_driveList->currentText();
    settings.inputSource = source.toStdString();
    settings.firstRecord = m_firstEdit->text().toStdString();
    settings.lastRecord = m_lastEdit->text().toStdString();
    settings.databaseDir = m_databaseDir.toStdString();
    settings.writeRawHeaders = m_rawHeaders ? 1 : 0;
    // -1 is saved when no revision is selected.
    settings.format = m_revisionList->currentIndex();
    SaveDemuxSettings(m_iniPath, settings);
}

void CDemuxDlg::OnAllRecords()
{
    m_firstEdit->setEnabled(false);
    m_lastEdit->setEnabled(false);
}

void CDemuxDlg::OnRecordRange()
{
    m_firstEdit->setEnabled(true);
    m_lastEdit->setEnabled(true);
}

void CDemuxDlg::OnFormatRevisionChange()
{
    // A revision whose text begins with "10" enables only the time-tag box; any other enables the
    // raw-header and byte-swap boxes instead. The database field and its button are enabled in
    // both cases.
    const bool zel = m_revisionList->currentText().startsWith(QLatin1String("10"));
    m_timeTagsCheck->setEnabled(zel);
    m_rawHeadersCheck->setEnabled(!zel);
    m_byteSwapCheck->setEnabled(!zel);
    m_databaseEdit->setEnabled(true);
    if (QWidget* button = findChild<QWidget*>(QStringLiteral("1005")))
        button->setEnabled(true);
}

void CDemuxDlg::OnBrowseWorkingDir()
{
    const QString folder = uiServices().browseForFolder(this, QStringLiteral("Select output directory"), m_workingEdit->text());
    // A cancelled dialog returns an empty folder and leaves the field as it was.
    if (!folder.isEmpty())
        m_workingEdit->setText(folder);
}

void CDemuxDlg::OnBrowseDatabaseDir()
{
    const QString folder =
        uiServices().browseForFolder(this, QStringLiteral("Select output directory"), m_databaseEdit->text());
    // As for the working folder, an empty result keeps the current text.
    if (!folder.isEmpty())
        m_databaseEdit->setText(folder);
}

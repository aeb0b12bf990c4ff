#include "frontend/DemuxDlg.h"

#include "controls/AboutDlg.h"
#include "controls/AboutEntry.h"
#include "controls/AnsiVarFont.h"
#include "controls/CommandEvent.h"
#include "controls/DataExchange.h"
#include "controls/HoverButton.h"
#include "controls/Resources.h"
#include "controls/UiServices.h"
#include "frontend/DemuxApp.h"
#include "frontend/DemuxOutputDlg.h"
#include "frontend/TapeDevices.h"
#include "frontend/WorkingDlg.h"
#include "platform/tempfile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

static void InitFrontendResources()
{
    // The pictures are compiled into the static frontend library; registering them
    // from here keeps them linked into every program that shows the dialog.
    Q_INIT_RESOURCE(frontend);
}

namespace {

// String table entries of the program.
constexpr int IDS_ABOUTBOX = 101;
constexpr int IDC_ABOUT_LINK = 1037;
constexpr int IDC_LINK_CURSOR = 135;
constexpr int IDR_MAINFRAME = 128;

constexpr const char* kNoTapeDevice = "No available tape device";

QString ToQt(const std::string& text)
{
    return QString::fromStdString(text);
}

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
        value = group->checkedId();
        return;
    }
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
    const int index = list->findText(value, Qt::MatchStartsWith);
    if (index >= 0)
        list->setCurrentIndex(index);
}

QPushButton* MakeButton(const char* id, const char* text, QWidget* parent)
{
    auto* button = new QPushButton(QLatin1String(text), parent);
    button->setObjectName(QLatin1String(id));
    button->setAutoDefault(false);
    button->setMinimumSize(button->fontMetrics().horizontalAdvance(button->text()) + 24, 24);
    return button;
}

template <typename Widget>
Widget* Named(Widget* widget, const char* id)
{
    widget->setObjectName(QLatin1String(id));
    return widget;
}

// The buttons the dialog gives the hover look, in the order it does so, with their
// tooltips and commands.
struct CommandButton {
    const char* id;
    const char* tooltip;
    void (CDemuxDlg::*handler)();
};
const CommandButton kCommandButtons[] = {
    {"1", "Run TENDREL utility", &CDemuxDlg::OnOK},
    {"2", "Cancel", &CDemuxDlg::OnCancel},
    {"1005", "Browse database directory", &CDemuxDlg::OnBrowseDatabaseDir},
    {"1007", "Browse output directory", &CDemuxDlg::OnBrowseWorkingDir},
    {"1003", "Select input file", &CDemuxDlg::OnBrowseInput},
    {"4", "Unselect all files from the file list", &CDemuxDlg::OnUnselectAll},
    {"3", "Select all files in the file list", &CDemuxDlg::OnSelectAll},
};

} // namespace

CDemuxDlg::CDemuxDlg(std::string iniPath, DemuxSystem system, QWidget* parent)
    : CHoverButtonDlg(IDD, parent)
    , m_iniPath(std::move(iniPath))
    , m_system(std::move(system))
{
    InitFrontendResources();
    SetStringResource(IDS_ABOUTBOX, QStringLiteral("&About Dravinor..."));
    SetStringResource(IDC_ABOUT_LINK, QStringLiteral("https://ovu.example/"));
    SetStringResource(1038, QStringLiteral("No files selected"));
    SetStringResource(1039, QStringLiteral("Temporary file creating error"));
    SetStringResource(1040, QStringLiteral("Temporary file writing error"));
    SetStringResource(1041, QStringLiteral("File '%s' reading error"));

    setWindowTitle(QStringLiteral("Dravinor"));
    setFont(ansiVarFont());
    BuildControls();
    OnInitDialog();

    connect(&m_mediaTimer, &QTimer::timeout, this, &CDemuxDlg::PollMedia);
    m_mediaTimer.start(kMediaPollMs);
}

CDemuxDlg::~CDemuxDlg()
{
    StopRun();
}

void CDemuxDlg::BuildControls()
{
    m_tapeRadio = Named(new QRadioButton(QStringLiteral("Tape"), this), "1000");
    m_diskRadio = Named(new QRadioButton(QStringLiteral("Disk"), this), "1001");
    m_cdRadio = Named(new QRadioButton(QStringLiteral("CD ROM"), this), "1009");
    m_inputGroup = new QButtonGroup(this);
    m_inputGroup->addButton(m_tapeRadio, 0);
    m_inputGroup->addButton(m_diskRadio, 1);
    m_inputGroup->addButton(m_cdRadio, 2);

    m_tapeList = Named(new QComboBox(this), "1031");
    m_tapeList->setEditable(true);
    m_tapeList->setInsertPolicy(QComboBox::NoInsert);
    m_inputPath = Named(new QLineEdit(this), "1002");
    m_driveList = Named(new QComboBox(this), "1041");
    // The three take turns in one place: one height, so nothing below them moves.
    const int sourceHeight = std::max(m_tapeList->sizeHint().height(), m_inputPath->sizeHint().height());
    for (QWidget* source : {static_cast<QWidget*>(m_tapeList), static_cast<QWidget*>(m_inputPath),
                            static_cast<QWidget*>(m_driveList)}) {
        source->setMinimumWidth(260);
        source->setFixedHeight(sourceHeight);
    }

    m_fileList = Named(new QTreeWidget(this), "1042");
    m_fileList->setRootIsDecorated(false);
    m_fileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_fileList->setMinimumSize(260, 120);
    m_readme = Named(new QPlainTextEdit(this), "1043");
    m_readme->setReadOnly(true);
    m_readme->setMinimumSize(260, 120);

    m_revisionList = Named(new QComboBox(this), "1029");
    for (const char* entry : kFormatRevisions)
        m_revisionList->addItem(QLatin1String(entry));
    m_stationEdit = Named(new QLineEdit(this), "1030");
    m_databaseEdit = Named(new QLineEdit(this), "1004");
    m_workingEdit = Named(new QLineEdit(this), "1006");
    m_outputEdit = Named(new QLineEdit(this), "1008");
    m_outputEdit->setPlaceholderText(QStringLiteral("Enter output directory"));

    m_allRadio = Named(new QRadioButton(QStringLiteral("All"), this), "1025");
    m_rangeRadio = Named(new QRadioButton(QStringLiteral("Range  from"), this), "1026");
    m_recordGroup = new QButtonGroup(this);
    m_recordGroup->addButton(m_allRadio, 0);
    m_recordGroup->addButton(m_rangeRadio, 1);
    m_firstEdit = Named(new QLineEdit(this), "1027");
    m_lastEdit = Named(new QLineEdit(this), "1028");
    for (QLineEdit* edit : {m_firstEdit, m_lastEdit})
        edit->setMaximumWidth(80);

    m_rawHeadersCheck = Named(new QCheckBox(QStringLiteral("Write raw packet headers to disk"), this), "1019");
    m_byteSwapCheck = Named(new QCheckBox(QStringLiteral("Byte-swap into host order"), this), "1020");
    m_timeTagsCheck = Named(new QCheckBox(QStringLiteral("Time tag summary"), this), "1040");

    // Input: the kind, then the one source field that kind uses, the disc's files.
    auto* kinds = new QHBoxLayout;
    for (QRadioButton* radio : {m_tapeRadio, m_diskRadio, m_cdRadio})
        kinds->addWidget(radio);
    kinds->addStretch();
    auto* source = new QHBoxLayout;
    source->addWidget(m_tapeList, 1);
    source->addWidget(m_inputPath, 1);
    source->addWidget(MakeButton("1003", "Browse", this));
    source->addWidget(m_driveList, 1);
    auto* selection = new QHBoxLayout;
    selection->addWidget(MakeButton("3", "Select *", this));
    selection->addWidget(MakeButton("4", "Unselect *", this));
    selection->addStretch();
    auto* disc = new QGridLayout;
    disc->addWidget(m_fileList, 0, 0);
    disc->addWidget(m_readme, 0, 1);
    disc->addLayout(selection, 1, 0);

    auto* fields = new QGridLayout;
    int row = 0;
    fields->addWidget(new QLabel(QStringLiteral("Format revision"), this), row, 0);
    fields->addWidget(m_revisionList, row, 1);
    fields->addWidget(new QLabel(QStringLiteral("Station"), this), ++row, 0);
    fields->addWidget(m_stationEdit, row, 1);
    fields->addWidget(MakeButton("1005", "Database directory", this), ++row, 0);
    fields->addWidget(m_databaseEdit, row, 1);
    fields->addWidget(MakeButton("1007", "Working Directory", this), ++row, 0);
    fields->addWidget(m_workingEdit, row, 1);
    fields->addWidget(new QLabel(QStringLiteral("Enter output directory"), this), ++row, 0);
    fields->addWidget(m_outputEdit, row, 1);
    fields->setColumnStretch(1, 1);

    auto* records = new QHBoxLayout;
    records->addWidget(m_allRadio);
    records->addWidget(m_rangeRadio);
    records->addWidget(m_firstEdit);
    records->addWidget(new QLabel(QStringLiteral("to"), this));
    records->addWidget(m_lastEdit);
    records->addStretch();

    auto* switches = new QVBoxLayout;
    for (QCheckBox* check : {m_rawHeadersCheck, m_byteSwapCheck, m_timeTagsCheck})
        switches->addWidget(check);

    auto* commands = new QHBoxLayout;
    commands->addStretch();
    QPushButton* begin = MakeButton("1", "Begin", this);
    begin->setDefault(true);
    commands->addWidget(begin);
    commands->addWidget(MakeButton("2", "Quit", this));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(kinds);
    layout->addLayout(source);
    layout->addLayout(disc, 1);
    layout->addLayout(fields);
    layout->addLayout(records);
    layout->addLayout(switches);
    layout->addLayout(commands);

    connect(m_tapeRadio, &QRadioButton::clicked, this, &CDemuxDlg::OnTapeInput);
    connect(m_diskRadio, &QRadioButton::clicked, this, &CDemuxDlg::OnDiskInput);
    connect(m_cdRadio, &QRadioButton::clicked, this, &CDemuxDlg::OnCdInput);
    connect(m_allRadio, &QRadioButton::clicked, this, &CDemuxDlg::OnAllRecords);
    connect(m_rangeRadio, &QRadioButton::clicked, this, &CDemuxDlg::OnRecordRange);
    connect(m_revisionList, &QComboBox::activated, this, &CDemuxDlg::OnFormatRevisionChange);
}

void CDemuxDlg::OnInitDialog()
{
    InstallAboutEntry(this, LoadStringResource(IDS_ABOUTBOX), [this] { ShowAboutBox(); });
    setWindowIcon(LoadIconResource(IDR_MAINFRAME));
    InitFileListColumns();
    FillCdDriveList();
    LoadSettings();
    UpdateData(false);
    switch (m_inputType) {
    case 0: OnTapeInput(); break;
    case 1: OnDiskInput(); break;
    default: OnCdInput(); break;
    }
    if (g_cdMode) {
        m_tapeRadio->setEnabled(false);
        m_diskRadio->setEnabled(false);
    }
    OnFormatRevisionChange();
    for (const CommandButton& command : kCommandButtons) {
        if (CHoverButton* button = AddHoverButton(command.id, QLatin1String(command.tooltip), false))
            connect(button, &QPushButton::clicked, this, command.handler);
    }
}

void CDemuxDlg::showEvent(QShowEvent* event)
{
    // The file list's columns share its client width, known once it is laid out.
    if (!m_columnsSized && !event->spontaneous()) {
        m_columnsSized = true;
        InitFileListColumns();
    }
    CHoverButtonDlg::showEvent(event);
}

void CDemuxDlg::ShowAboutBox()
{
    RunAboutBox(this, QStringLiteral("About Dravinor"), IDR_MAINFRAME, QStringLiteral("Dravinor Version 1.0"),
                IDC_ABOUT_LINK, IDC_LINK_CURSOR);
}

// ---- data exchange and settings ----

bool CDemuxDlg::UpdateData(bool saveAndValidate)
{
    return ::UpdateData(this, saveAndValidate, [this](CDataExchange* pDX) { DoDataExchange(pDX); });
}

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
    DemuxSettings settings;
    settings.workingDir = m_workingDir.toStdString();
    settings.outputDir = m_outputDir.toStdString();
    settings.station = m_station.toStdString();
    LoadDemuxSettings(m_iniPath, settings);
    m_workingDir = ToQt(settings.workingDir);
    m_outputDir = ToQt(settings.outputDir);
    m_station = ToQt(settings.station);
    m_inputType = g_cdMode ? 2 : settings.inputType;
    const QString source = ToQt(settings.inputSource);
    if (m_inputType == 0) {
        m_tapeList->setEditText(source);
    } else if (m_inputType == 1) {
        m_inputPath->setText(source);
    } else if (!g_cdMode) {
        const int drive = m_driveList->findText(source, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (drive >= 0)
            m_driveList->setCurrentIndex(drive);
    }
    m_firstRecord = ToQt(settings.firstRecord).toInt();
    m_lastRecord = ToQt(settings.lastRecord).toInt();
    m_databaseDir = ToQt(settings.databaseDir);
    m_rawHeaders = settings.writeRawHeaders != 0;
    m_recordChoice = 0;
    m_firstEdit->setEnabled(false);
    m_lastEdit->setEnabled(false);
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
    settings.inputType = m_tapeRadio->isChecked() ? 0 : m_diskRadio->isChecked() ? 1 : 2;
    const QString source = m_tapeRadio->isChecked()   ? m_tapeList->currentText()
                           : m_diskRadio->isChecked() ? m_inputPath->text()
                                                      : m_driveList->currentText();
    settings.inputSource = source.toStdString();
    settings.firstRecord = m_firstEdit->text().toStdString();
    settings.lastRecord = m_lastEdit->text().toStdString();
    settings.databaseDir = m_databaseDir.toStdString();
    settings.writeRawHeaders = m_rawHeaders ? 1 : 0;
    settings.format = m_revisionList->currentIndex();
    SaveDemuxSettings(m_iniPath, settings);
}

// ---- the choices ----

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
    const bool zel = m_revisionList->currentText().startsWith(QLatin1String("10"));
    m_timeTagsCheck->setEnabled(zel);
    m_rawHeadersCheck->setEnabled(!zel);
    m_byteSwapCheck->setEnabled(!zel);
    m_databaseEdit->setEnabled(true);
    if (QWidget* button = findChild<QWidget*>(QStringLiteral("1005")))
        button->setEnabled(true);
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

void CDemuxDlg::OnBrowseWorkingDir()
{
    const QString folder = uiServices().browseForFolder(this, QStringLiteral("Select output directory"), m_workingEdit->text());
    if (!folder.isEmpty())
        m_workingEdit->setText(folder);
}

void CDemuxDlg::OnBrowseDatabaseDir()
{
    const QString folder =
        uiServices().browseForFolder(this, QStringLiteral("Select output directory"), m_databaseEdit->text());
    if (!folder.isEmpty())
        m_databaseEdit->setText(folder);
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
        texts << ToQt(TapeDeviceText(device));
    texts.sort(Qt::CaseInsensitive);
    m_tapeList->addItems(texts);
    m_tapeList->setCurrentIndex(0);
}

// ---- Begin and Quit ----

DemuxRequest CDemuxDlg::MakeRequest() const
{
    DemuxRequest request;
    request.revisionText = m_revision.toStdString();
    request.input = m_inputType == 2 ? DemuxInputType::CdRom
                    : m_inputType == 1 ? DemuxInputType::Disk
                                       : DemuxInputType::Tape;
    request.inputPath = m_inputPath->text().toStdString();
    request.cdInputPath = TempInputPath();
    request.tapeListEnabled = m_tapeList->isEnabled();
    request.tapeDevice = m_tapeList->currentText().toStdString();
    request.workingDir = m_workingDir.toStdString();
    request.outputDir = m_outputDir.toStdString();
    request.recordRange = m_recordChoice == 1;
    request.firstRecord = m_firstRecord;
    request.lastRecord = m_lastRecord;
    request.byteSwap = m_byteSwap;
    request.rawHeaders = m_rawHeaders;
    request.databaseDir = m_databaseDir.toStdString();
    request.timeTags = m_timeTags;
    request.station = m_station.toStdString();
    return request;
}

std::string CDemuxDlg::TempInputPath() const
{
    return m_tempInput ? m_tempInput->path() : std::string();
}

bool CDemuxDlg::CommandFaultShown(DemuxCommandFault fault)
{
    QWidget* focus = nullptr;
    switch (fault) {
    case DemuxCommandFault::None:
        return false;
    case DemuxCommandFault::NoTapeDevice:
        uiServices().messageBox(this, QStringLiteral("There is no available tape device"), QStringLiteral("Error"),
                                MB_OK | MB_ICONERROR);
        return true;
    case DemuxCommandFault::NoRevision: focus = m_revisionList; break;
    case DemuxCommandFault::EmptyInputPath: focus = m_inputPath; break;
    case DemuxCommandFault::EmptyTapeDevice: focus = m_tapeList; break;
    case DemuxCommandFault::EmptyStation: focus = m_stationEdit; break;
    }
    uiServices().beep(MB_OK);
    focus->setFocus();
    return true;
}

void CDemuxDlg::OnOK()
{
    // One run at a time: a program left running past its minute still counts.
    if (m_running || m_thread.ProgramStillRunning()) {
        uiServices().beep(MB_OK);
        return;
    }
    if (!UpdateData(true))
        return;
    m_command = DemuxCommand();
    if (DirectoryExists(OutputFolderPath(m_workingDir.toStdString(), m_outputDir.toStdString()))) {
        uiServices().messageBox(this, QStringLiteral("Directory already exists"), QStringLiteral("Error"),
                                MB_OK | MB_ICONERROR);
        m_outputEdit->setFocus();
        return;
    }
    if (m_inputType == 2 && PrepareCdInput())
        return;
    // From here every way out but a started run takes the temporary input along.
    if (!UpdateData(true)) {
        m_tempInput.reset();
        return;
    }
    DemuxCommand command = BuildDemuxCommand(MakeRequest());
    if (CommandFaultShown(command.fault)) {
        m_tempInput.reset();
        return;
    }
    m_command = std::move(command);
    SaveSettings();
    StartRun();
}

void CDemuxDlg::OnCancel()
{
    reject();
}

void CDemuxDlg::reject()
{
    if (m_running) {
        uiServices().beep(MB_OK);
        return;
    }
    SaveSettings();
    CHoverButtonDlg::reject();
}

// ---- the run ----

void CDemuxDlg::StartRun()
{
    m_working = std::make_unique<CWorkingDlg>(this);
    setEnabled(false);
    m_running = true;
    m_thread.Start(m_command, *this, m_captureMs);
}

void CDemuxDlg::StopRun()
{
    m_thread.Cancel();
    m_thread.Join();
    m_working.reset();
    m_tempInput.reset();
    if (m_running) {
        m_running = false;
        setEnabled(true);
    }
}

void CDemuxDlg::PostRunFinished()
{
    PostCommand(this, ID_DEMUX_DONE);
}

void CDemuxDlg::customEvent(QEvent* event)
{
    if (event->type() != CCommandEvent::EventType())
        return CHoverButtonDlg::customEvent(event);
    // A command of a run that was stopped meanwhile finds the dialog idle.
    if (static_cast<CCommandEvent*>(event)->Command() == ID_DEMUX_DONE && m_running)
        OnRunFinished();
}

void CDemuxDlg::OnRunFinished()
{
    m_working.reset();
    m_running = false;
    setEnabled(true);
    m_tempInput.reset();
    ShowRunOutput(g_demuxOutput.text, g_demuxOutput.outputFileName);
    m_thread.RunFinishedHandled();
    m_thread.Join();
}

void CDemuxDlg::ShowRunOutput(const std::string& text, const std::string& outputFileName)
{
    CDemuxOutputDlg dialog(text, outputFileName, this);
    m_outputDlg = &dialog;
    dialog.exec();
    m_outputDlg = nullptr;
}

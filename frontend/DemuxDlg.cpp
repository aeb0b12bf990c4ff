// The front end's main window: its controls and their layout, the choices shown at
// the start and the About box.  The commands live by concern beside it: the input kinds
// (DemuxDlgInput), the run settings (DemuxDlgSettings), Begin with the command line
// (DemuxDlgCommand), the run and its output (DemuxDlgRun) and the CD-ROM input
// (DemuxDlgCdRom).
#include "frontend/DemuxDlg.h"

#include "controls/AboutDlg.h"
#include "controls/AboutEntry.h"
#include "controls/AnsiVarFont.h"
#include "controls/HoverButton.h"
#include "controls/Resources.h"
#include "frontend/DemuxApp.h"
#include "frontend/WorkingDlg.h"
#include "platform/tempfile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is called from this file-scope
// function.
static void InitFrontendResources()
{
    // The pictures are compiled into the static frontend library; registering them
    // from here keeps them linked into every program that shows the dialog.
    Q_INIT_RESOURCE(frontend);
}

namespace {

// String table entries of the program.
constexpr int IDS_ABOUTBOX = 101;
// These ids are handed to the About box and the icon loader in ShowAboutBox and OnInitDialog.
constexpr int IDC_ABOUT_LINK = 1037;
constexpr int IDC_LINK_CURSOR = 135;
constexpr int IDR_MAINFRAME = 128;

// autoDefault is off so that focus does not make a button the default; only Begin is made default,
// and Enter goes to it. The width is the text's advance plus 24 pixels, and the height is at least
// 24.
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
    // The object name is the control's id string; the ids in kCommandButtons are the names given
    // to buttons here.
    widget->setObjectName(QLatin1String(id));
    return widget;
}

// The buttons the dialog gives the hover look, in the order it does so, with their
// tooltips and commands.
struct CommandButton {
    const char* id;
    const char* tooltip;
    // A member-function pointer, connected to the button's clicked signal in OnInitDialog.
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

// The string resources are set before OnInitDialog, which loads IDS_ABOUTBOX. The media timer
// starts last, so the first PollMedia runs against a built and loaded dialog.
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
    // StopRun runs before the widgets and the timer are destroyed.
    StopRun();
}

void CDemuxDlg::BuildControls()
{
    m_tapeRadio = Named(new QRadioButton(QStringLiteral("Tape"), this), "1000");
    m_diskRadio = Named(new QRadioButton(QStringLiteral("Disk"), this), "1001");
    m_cdRadio = Named(new QRadioButton(QStringLiteral("CD ROM"), this), "1009");
    m_inputGroup = new QButtonGroup(this);
    // The button ids 0, 1 and 2 equal the DemuxInputType values Tape, Disk and CdRom.
    m_inputGroup->addButton(m_tapeRadio, 0);
    m_inputGroup->addButton(m_diskRadio, 1);
    m_inputGroup->addButton(m_cdRadio, 2);

    m_tapeList = Named(new QComboBox(this), "1031");
    m_tapeList->setEditable(true);
    // NoInsert lets a device be typed without the typed text being added to the list.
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
    // Extended selection lets several files be chosen with Shift and Ctrl.
    m_fileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_fileList->setMinimumSize(260, 120);
    m_readme = Named(new QPlainTextEdit(this), "1043");
    m_readme->setReadOnly(true);
    m_readme->setMinimumSize(260, 120);

    m_revisionList = Named(new QComboBox(this), "1029");
    // The entries are added in kFormatRevisions order, so a list index equals the index
    // FindFormatRevision returns.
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
    // This Browse button has the same id as the "Select input file" command, and OnInitDialog
    // connects it through that id.
    source->addWidget(MakeButton("1003", "Browse", this));
    source->addWidget(m_driveList, 1);
    auto* selection = new QHBoxLayout;
    selection->addWidget(MakeButton("3", "Select *", this));
    selection->addWidget(MakeButton("4", "Unselect *", this));
    selection->addStretch();
    auto* disc = new QGridLayout;
    disc->addWidget(m_fileList, 0, 0);
    disc->addWidget(m_readme, 0, 1);
    // The Select and Unselect buttons sit under the file list only, in column 0.
    disc->addLayout(selection, 1, 0);

    auto* fields = new QGridLayout;
    int row = 0;
    fields->addWidget(new QLabel(QStringLiteral("Format revision"), this), row, 0);
    fields->addWidget(m_revisionList, row, 1);
    // Each ++row starts a new row holding a label or button with its field.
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
    // Only the disc grid has stretch, so extra height goes to the file list and the readme.
    layout->addLayout(disc, 1);
    layout->addLayout(fields);
    layout->addLayout(records);
    layout->addLayout(switches);
    layout->addLayout(commands);

    // clicked is emitted for user clicks but not for setChecked, so the handlers run only when the
    // user picks a kind, or when OnInitDialog calls one directly.
    connect(m_tapeRadio, &QRadioButton::clicked, this, &CDemuxDlg::OnTapeInput);
    connect(m_diskRadio, &QRadioButton::clicked, this, &CDemuxDlg::OnDiskInput);
    connect(m_cdRadio, &QRadioButton::clicked, this, &CDemuxDlg::OnCdInput);
    connect(m_allRadio, &QRadioButton::clicked, this, &CDemuxDlg::OnAllRecords);
    connect(m_rangeRadio, &QRadioButton::clicked, this, &CDemuxDlg::OnRecordRange);
    // activated fires only on a user choice, which is why OnInitDialog calls
    // OnFormatRevisionChange itself.
    connect(m_revisionList, &QComboBox::activated, this, &CDemuxDlg::OnFormatRevisionChange);
}

void CDemuxDlg::OnInitDialog()
{
    InstallAboutEntry(this, LoadStringResource(IDS_ABOUTBOX), [this] { ShowAboutBox(); });
    setWindowIcon(LoadIconResource(IDR_MAINFRAME));
    // The columns are set up here and again at the first show, once the list has its real width.
    InitFileListColumns();
    FillCdDriveList();
    LoadSettings();
    UpdateData(false);
    // The switch reads m_inputType after LoadSettings and UpdateData; any value other than 0 or 1
    // opens on CD-ROM input.
    switch (m_inputType) {
    case 0: OnTapeInput(); break;
    case 1: OnDiskInput(); break;
    default: OnCdInput(); break;
    }
    // This runs after the input handler, so in CD mode only the CD-ROM choice stays enabled.
    if (g_cdMode) {
        m_tapeRadio->setEnabled(false);
        m_diskRadio->setEnabled(false);
    }
    OnFormatRevisionChange();
    // AddHoverButton may return null; only the buttons it returns are connected.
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

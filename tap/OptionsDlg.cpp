/*
 * Edits copies of three settings in a fixed-size dialog: the port, the byte order and the time
 * format. The constructor copies the values into m_port, m_byteOrder and m_timeFormat, then shows
 * them in the widgets through UpdateData(false). OK runs UpdateData(true), which reads the widgets
 * back and checks the port against the traits' range. Only after that check passes are the copies
 * written into the shared settings and the file, so Cancel leaves the settings untouched.
 */
#include "tap/OptionsDlg.h"

#include "controls/AnsiVarFont.h"
#include "controls/DataExchange.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <utility>

namespace {

struct RadioChoice {
    const char* id;
    const char* text;
};

// A group box of radio buttons whose ids in the button group are their indices.
QGroupBox* MakeRadioGroup(const QString& title, std::initializer_list<RadioChoice> choices,
                          QButtonGroup* group, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    // Ids follow the order of the list, starting at 0, and these ids are the values stored for
    // byte order and time format.
    int index = 0;
    for (const RadioChoice& choice : choices) {
        auto* radio = new QRadioButton(QLatin1String(choice.text), box);
        radio->setObjectName(QLatin1String(choice.id));
        group->addButton(radio, index++);
        layout->addWidget(radio);
    }
    return box;
}

// A stored value with no button leaves the group unchecked at construction, and checkedId() then
// gives -1 on OK unless the user picks a button.
void CheckIndex(QButtonGroup* group, int index)
{
    if (QAbstractButton* button = group->button(index))
        button->setChecked(true);
}

} // namespace

// Holds references to traits and settings, so both must outlive the dialog.
COptionsDlg::COptionsDlg(const TapTraits& traits, TapSettings& settings, std::string iniPath, QWidget* parent)
    : QDialog(parent)
    , m_traits(traits)
    , m_settings(settings)
    , m_iniPath(std::move(iniPath))
    , m_port(settings.port)
    , m_byteOrder(settings.outputByteOrder)
    , m_timeFormat(settings.timeFormat)
    , m_portEdit(new QLineEdit(this))
    , m_byteOrderGroup(new QButtonGroup(this))
    , m_timeFormatGroup(new QButtonGroup(this))
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QLatin1String(traits.optionsCaption));
    setFont(ansiVarFont());

    m_portEdit->setObjectName(QStringLiteral("1013"));
    // Accepts only digits, including an empty text; the range is checked on OK, not while typing.
    m_portEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_portEdit));
    auto* network = new QGroupBox(QStringLiteral("Network"), this);
    auto* networkLayout = new QHBoxLayout(network);
    networkLayout->addWidget(new QLabel(QStringLiteral("Vorn Server port number"), network));
    networkLayout->addWidget(m_portEdit);

    QGroupBox* byteOrder = MakeRadioGroup(QStringLiteral("Output byte order"),
                                          {{"1018", "little-endian (intel)"}, {"1021", "big-endian (sparc)"}},
                                          m_byteOrderGroup, this);
    QGroupBox* timeFormat = MakeRadioGroup(QStringLiteral("Time format"),
                                           {{"1019", "MM.DD.YYYY hour:min:sec"},
                                            {"1020", "YYYY.DDD hour:min:sec"},
                                            {"1022", " hour:min:sec DD/MM/YYYY"}},
                                           m_timeFormatGroup, this);

    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* groups = new QVBoxLayout;
    groups->addWidget(network);
    groups->addWidget(byteOrder);
    groups->addWidget(timeFormat);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(groups);
    layout->addWidget(buttons, 0, Qt::AlignTop);
    // The dialog takes the layout's preferred size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    UpdateData(false);
}

// With save true the widgets are read into the members and the port is checked; with save false
// the members are shown in the widgets.
bool COptionsDlg::UpdateData(bool save)
{
    return ::UpdateData(this, save, [this](CDataExchange* pDX) {
        DDX_Text(pDX, m_portEdit, m_port);
        DDV_MinMaxInt(pDX, m_port, m_traits.minPort, m_traits.maxPort);
        // Byte order is 0 for little-endian and 1 for big-endian; time format is 0, 1 or 2, in the
        // order the radio groups list them.
        if (pDX->m_bSaveAndValidate) {
            m_byteOrder = m_byteOrderGroup->checkedId();
            m_timeFormat = m_timeFormatGroup->checkedId();
        } else {
            CheckIndex(m_byteOrderGroup, m_byteOrder);
            CheckIndex(m_timeFormatGroup, m_timeFormat);
        }
    });
}

void COptionsDlg::accept()
{
    if (!UpdateData(true))
        return;
    // Reached only after the check passed, so a refused port leaves the settings and the file as
    // they were.
    m_settings.port = m_port;
    m_settings.outputByteOrder = m_byteOrder;
    m_settings.timeFormat = m_timeFormat;
    SaveOptions(m_settings, m_iniPath);
    QDialog::accept();
}

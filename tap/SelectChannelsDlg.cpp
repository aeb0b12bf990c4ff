/*
 * A dialog that asks for a channel mask of at most kMaxMaskLength characters and lowers every
 * letter typed or pasted into it. SetMask fills both the stored mask and the edit before exec().
 * accept copies the edit back into m_mask, so Mask() changes only after OK, and Cancel leaves the
 * value from SetMask in place.
 */
#include "tap/SelectChannelsDlg.h"

#include "controls/AnsiVarFont.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

namespace {

// Typed and pasted letters alike become lower case, as the edit's style did.
class LowerCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // The input is rewritten in place and never rejected, so any text stands once it is lower
    // case.
    State validate(QString& input, int&) const override
    {
        input = input.toLower();
        return Acceptable;
    }
};

// Each button gets a numeric object name, so code can find it by that id.
QPushButton* AddButton(QDialogButtonBox* box, const char* id, const QString& text,
                       QDialogButtonBox::ButtonRole role)
{
    QPushButton* button = box->addButton(text, role);
    button->setObjectName(QLatin1String(id));
    return button;
}

} // namespace

CSelectChannelsDlg::CSelectChannelsDlg(QWidget* parent)
    : QDialog(parent)
    , m_edit(new QLineEdit(this))
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Select channels"));
    setFont(ansiVarFont());

    m_edit->setObjectName(QStringLiteral("1025"));
    m_edit->setMaxLength(kMaxMaskLength);
    m_edit->setValidator(new LowerCaseValidator(m_edit));

    auto* buttons = new QDialogButtonBox(Qt::Horizontal, this);
    AddButton(buttons, "1", QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    AddButton(buttons, "2", QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter wildcards mask (*,?, [a-z])"), this));
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CSelectChannelsDlg::SetMask(const QString& mask)
{
    // Truncating here keeps the stored mask equal to what the edit can hold: "bhzen" is kept as
    // "bhze".
    m_mask = mask.left(kMaxMaskLength);
    m_edit->setText(m_mask);
}

void CSelectChannelsDlg::accept()
{
    // The text is read only on OK, so a cancelled dialog keeps the mask set before exec().
    m_mask = m_edit->text();
    QDialog::accept();
}

/*
 * Builds the common About dialog: the icon on the left, then the version, credits and link stacked
 * in a column that takes the spare width, and OK at the top right. The size is then frozen and the
 * link is styled. RunAboutBox fills an AboutInfo from resources and shows the dialog modally.
 */
#include "controls/AboutDlg.h"

#include "controls/AnsiVarFont.h"
#include "controls/LinkLabel.h"
#include "controls/Resources.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(const AboutInfo& info, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("100"));
    setWindowTitle(info.caption);
    setFont(ansiVarFont());

    auto* icon = new QLabel(this);
    icon->setPixmap(info.icon);
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* texts = new QVBoxLayout;
    auto* version = new QLabel(info.versionLine, this);
    version->setObjectName(QStringLiteral("version"));
    texts->addWidget(version);
    // With no credits, the link follows the version line directly.
    for (const QString& line : info.credits)
        texts->addWidget(new QLabel(line, this));
    m_link = new CLinkLabel(info.linkText, this);
    m_link->setObjectName(QString::number(info.linkId));
    texts->addWidget(m_link);
    texts->addStretch();

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // Passing this installs the row as the dialog's top-level layout.
    auto* row = new QHBoxLayout(this);
    row->addWidget(icon);
    row->addLayout(texts, 1);
    row->addWidget(ok, 0, Qt::AlignTop);
    // This comes after every widget is added, so the fixed size fits the finished layout and the
    // dialog cannot be resized.
    setFixedSize(sizeHint());

    // This is called last because it needs m_link to exist.
    OnInitDialog(info);
}

void CAboutDlg::OnInitDialog(const AboutInfo& info)
{
    QCursor cursor;
    // If the cursor resource fails to load, the link is still styled but keeps the default cursor.
    const bool haveCursor = LoadCursorResource(info.linkCursorId, &cursor);
    m_link->SetLink(true).SetTextColor(QColor(0, 0, 255)).SetFontUnderline(true);
    if (haveCursor)
        m_link->SetLinkCursor(cursor);
}

void RunAboutBox(QWidget* parent, const QString& caption, int iconId, const QString& versionLine, int linkId,
                 int linkCursorId)
{
    AboutInfo info;
    info.caption = caption;
    info.icon = LoadIconResource(iconId);
    info.versionLine = versionLine;
    // The link's text is the string resource numbered linkId; credits stay empty here.
    info.linkText = LoadStringResource(linkId);
    info.linkId = linkId;
    info.linkCursorId = linkCursorId;
    CAboutDlg dialog(info, parent);
    // exec blocks until OK or close; the dialog lives on the stack.
    dialog.exec();
}

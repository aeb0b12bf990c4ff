/*
 * Shows the captured output of a run, read-only and unwrapped, with a button that starts the
 * viewer on the file the output named. The constructor builds the widgets and layout, then
 * OnInitDialog enables "View data" only when a file name was given. "Done", Escape and the title
 * bar close the dialog by reject, while Enter closes it by accept.
 */
#include "frontend/DemuxOutputDlg.h"

#include "controls/AnsiVarFont.h"
#include "controls/UiServices.h"
#include "platform/process.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

namespace {

QPushButton* MakeButton(const char* id, const char* text, QWidget* parent)
{
    // The id and label are read as Latin-1, so they must be plain single-byte strings.
    auto* button = new QPushButton(QLatin1String(text), parent);
    button->setObjectName(QLatin1String(id));
    return button;
}

} // namespace

CDemuxOutputDlg::CDemuxOutputDlg(const std::string& text, std::string outputFileName, QWidget* parent)
    : QDialog(parent)
    , m_outputFileName(std::move(outputFileName))
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Tendrel output"));
    setFont(ansiVarFont());

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("1031"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setMinimumSize(560, 320);
    // The text ends at its first zero byte, as a console text does.
    m_text->setPlainText(QString::fromUtf8(text.c_str(), static_cast<qsizetype>(std::strlen(text.c_str()))));

    m_viewData = MakeButton("1035", "View data", this);
    QPushButton* done = MakeButton("2", "Done", this);
    // "View data" leaves the dialog open; "Done" rejects it.
    connect(m_viewData, &QPushButton::clicked, this, &CDemuxOutputDlg::OnViewData);
    connect(done, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_viewData);
    buttons->addWidget(done);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);

    OnInitDialog();
}

void CDemuxOutputDlg::OnInitDialog()
{
    // An empty name, as when the output had no label, leaves the button disabled, so its click
    // never reaches OnViewData.
    m_viewData->setEnabled(!m_outputFileName.empty());
}

void CDemuxOutputDlg::OnViewData()
{
    // The viewer is looked for beside this program, then on PATH; it runs on its own.
    const std::string viewer = findProgram("lorvane");
    std::string error;
    // An empty path from findProgram and a failed start both give the same message box, and the
    // dialog stays open either way.
    if (viewer.empty() || !uiServices().startProgram(viewer, {m_outputFileName}, &error))
        uiServices().messageBox(this, QStringLiteral("Can not start lorvane.exe"), QStringLiteral("Dravinor"),
                                MB_OK | MB_ICONERROR);
}

void CDemuxOutputDlg::keyPressEvent(QKeyEvent* event)
{
    // The main Return key and the keypad Enter both accept; every other key, Escape included, goes
    // to QDialog's own handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

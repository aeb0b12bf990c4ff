/*
 * A QFileDialog with a report list added below its file list. Each currentChanged signal reads the
 * file under the selection as a wfdisc table and fills the list with one row per line. Column
 * widths are set on the first show, when the list's viewport has a real size. AskForWfdiscTable
 * runs the dialog modally and makes the chosen table's folder current.
 */
#include "OpenFileDlg.h"

#include "util/wfdiscio.h"
#include "controls/AnsiVarFont.h"
#include "controls/ReportList.h"
#include "controls/UiServices.h"
#include "util/util.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QTreeWidget>
#include <cstdio>
#include <memory>

namespace {

// One column each for station, channel, rate, start time and end time, matching the header labels.
constexpr int kPreviewColumns = 5;

// dttostr has no text for some times; show an empty cell then.
QString TimeCell(double time)
{
    const char* text = dttostr(time, 1);
    return text ? QString::fromLatin1(text) : QString();
}

// Station and channel are trimmed of padding, and the rate is shown with three decimals.
QStringList PreviewCells(const WfdiscRow& row)
{
    char rate[64];
    std::snprintf(rate, sizeof rate, "%.3f", static_cast<double>(row.samprate));
    return {QString::fromLatin1(row.sta).trimmed(), QString::fromLatin1(row.chan).trimmed(),
            QString::fromLatin1(rate), TimeCell(row.time), TimeCell(row.endtime)};
}

} // namespace

OpenFileDlg::OpenFileDlg(QWidget* parent)
    : QFileDialog(parent)
{
    setObjectName(QStringLiteral("OpenFileDlg"));
    // Qt's own dialog is also the only one that can carry the preview panel.
    applyFileDialogOptions(*this);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    setDefaultSuffix(QStringLiteral("wfdisc"));
    // The filter list, written with '|' separators, is converted by qtFileFilter and split at ";;"
    // into separate name filters.
    setNameFilters(qtFileFilter(QStringLiteral("wfdisc files|*.wfdisc|All files|*.*||")).split(QStringLiteral(";;")));
    setWindowTitle(QStringLiteral("Select .wfdisc file name"));
    setFont(ansiVarFont());

    m_preview = new CReportList(this);
    m_preview->setObjectName(QStringLiteral("1002"));
    m_preview->SetOwnerDraw(kPreviewColumns, true);
    m_preview->setHeaderLabels({QStringLiteral("Station"), QStringLiteral("Channel"), QStringLiteral("SpS"),
                                QStringLiteral("T beg"), QStringLiteral("T end")});
    m_preview->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The list is added as a new row spanning every column of the dialog's grid. With any other
    // layout it is not placed.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(m_preview, grid->rowCount(), 0, 1, grid->columnCount());

    connect(this, &QFileDialog::currentChanged, this, &OpenFileDlg::OnFileNameChange);
}

void OpenFileDlg::showEvent(QShowEvent* event)
{
    QFileDialog::showEvent(event);
    // Widths are set only on the first show, so later shows keep any widths the user has set.
    if (!m_initDone) {
        m_initDone = true;
        OnInitDone();
    }
}

void OpenFileDlg::OnInitDone()
{
    InsertColumns();
}

void OpenFileDlg::InsertColumns()
{
    // Each of the five columns gets a quarter of the viewport width. With a 400-pixel viewport
    // that is 100 each, or 500 in total.
    const int width = m_preview->viewport()->width() / 4;
    for (int column = 0; column < kPreviewColumns; ++column)
        m_preview->setColumnWidth(column, width);
}

void OpenFileDlg::OnFileNameChange(const QString& path)
{
    ShowWfdiscPreview(path);
}

void OpenFileDlg::ShowWfdiscPreview(const QString& path)
{
    m_preview->clear();
    if (!QFileInfo(path).isFile())
        return;
    // The unique_ptr closes the file on every return path.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> table(std::fopen(QFile::encodeName(path).constData(), "rb"),
                                                               &std::fclose);
    if (!table)
        return;
    QList<QTreeWidgetItem*> rows;
    // Rows are collected during the read and then added in one call.
    ReadWfdiscTable(table.get(), [&rows](const WfdiscRow& row) { rows << new QTreeWidgetItem(PreviewCells(row)); });
    m_preview->addTopLevelItems(rows);
}

QString AskForWfdiscTable(QWidget* parent)
{
    OpenFileDlg dialog(parent);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QFileInfo chosen(dialog.selectedFiles().constFirst());
    // Changes the process's current directory, not just the dialog's.
    QDir::setCurrent(chosen.absolutePath());
    return chosen.absoluteFilePath();
}

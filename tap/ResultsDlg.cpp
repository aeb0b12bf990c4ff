/*
 * Lists one row per writer with its station, channel, sample rate and begin and end times; View
 * Data accepts the dialog and Exit rejects it. Columns are sized and rows filled only on the first
 * shown event, once the list's viewport width is known. RowTexts turns each writer's row into the
 * cell texts.
 */
#include "tap/ResultsDlg.h"

#include "controls/AnsiVarFont.h"
#include "controls/ReportList.h"
#include "tap/engine/TapText.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

struct Column {
    const char* title;
    double fraction; // of the list's client width
};

// The fractions add up to 1, so the five columns fill the viewport; a viewport 600 pixels wide
// gives 60, 90, 90, 180 and 180.
constexpr Column kColumns[] = {
    {"Station", 0.1}, {"Channel", 0.15}, {"Samp./sec.", 0.15}, {"Tbeg.", 0.3}, {"Tend.", 0.3},
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

// A time of zero or less shows as an empty cell.
QString TimeText(double seconds, int timeFormat)
{
    return seconds > 0 ? QString::fromStdString(FormatTapTime(seconds, timeFormat)) : QString();
}

// A fixed-width text column of the row, which need not end in a terminator.
template <std::size_t N>
QString FieldText(const char (&field)[N])
{
    // strnlen stops at N, so a full field with no terminator gives all N characters.
    return QString::fromLatin1(field, static_cast<int>(strnlen(field, N)));
}

} // namespace

CResultsDlg::CResultsDlg(const CWriterArray& writers, int timeFormat, QWidget* parent)
    : QDialog(parent)
    , m_writers(writers)
    , m_timeFormat(timeFormat)
    , m_list(new CReportList(this))
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Results"));
    setFont(ansiVarFont());

    m_list->setObjectName(QStringLiteral("1027"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows stay in the writers' order, and the headers cannot be clicked or moved.
    m_list->setSortingEnabled(false);
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setSectionsMovable(false);
    m_list->header()->setStretchLastSection(false);
    m_list->setMinimumSize(560, 200);

    auto* buttons = new QDialogButtonBox(Qt::Horizontal, this);
    QPushButton* view = buttons->addButton(QStringLiteral("View Data"), QDialogButtonBox::AcceptRole);
    view->setObjectName(QStringLiteral("1"));
    view->setDefault(true);
    buttons->addButton(QStringLiteral("Exit"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("2"));
    buttons->setCenterButtons(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
}

QStringList CResultsDlg::RowTexts(const WfdiscRow& row, int timeFormat)
{
    // A negative rate or no samples shows "no data"; a rate of 20 shows "20.000".
    const bool hasData = row.samprate >= 0 && row.nsamp > 0;
    return {FieldText(row.sta), FieldText(row.chan),
            hasData ? QString::asprintf("%.3f", static_cast<double>(row.samprate)) : QStringLiteral("no data"),
            TimeText(row.time, timeFormat), TimeText(row.endtime, timeFormat)};
}

void CResultsDlg::showEvent(QShowEvent* event)
{
    // Widths are fractions of the list's client width, known once it is laid out.
    if (!m_initialised && !event->spontaneous()) {
        // Set before the call, so only the first show that is not spontaneous fills the list, not
        // a later re-show from the window system such as a restore.
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CResultsDlg::OnInitDialog()
{
    QStringList titles;
    for (const Column& column : kColumns)
        titles << QLatin1String(column.title);
    m_list->setHeaderLabels(titles);
    const int width = m_list->viewport()->width();
    for (int c = 0; c < kColumnCount; ++c)
        m_list->setColumnWidth(c, static_cast<int>(width * kColumns[c].fraction));
    m_list->SetOwnerDraw(kColumnCount, true);
    // Each item created with the list as its parent is appended as a top-level row, and the list
    // owns it.
    for (const auto& writer : m_writers)
        new QTreeWidgetItem(m_list, RowTexts(writer->row, m_timeFormat));
}

/*
 * Turns a tree widget into a flat report list. Rows are top-level items, and each row's
 * state-image index is kept in a custom data role on column 0. Once owner drawing is on, drawRow
 * fills a ListRowDraw and hands the whole row to DrawListRow. The delegate makes rows at least as
 * tall as the state images, and mouse presses are passed on as rowClick only after the tree has
 * handled them, so any selection change from the click has already taken place.
 */
#include "controls/ReportList.h"

#include "controls/ListRow.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// Rows are at least as tall as the state images.
class RowHeightDelegate : public QStyledItemDelegate
{
public:
    explicit RowHeightDelegate(CReportList* list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QList<QPixmap>& images = m_list->StateImageList();
        if (!images.isEmpty())
            size.setHeight(std::max(size.height(), images.front().height()));
        return size;
    }

private:
    const CReportList* m_list;
};

}  // namespace

CReportList::CReportList(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setItemDelegate(new RowHeightDelegate(this));
}

void CReportList::SetOwnerDraw(int columnCount, bool highlight)
{
    m_ownerDrawColumns = columnCount;
    m_highlight = highlight;
    viewport()->update();
}

void CReportList::SetStateImageList(const QList<QPixmap>& images)
{
    m_stateImages = images;
    // The layout is redone because the delegate's row height depends on the images.
    doItemsLayout();
}

int CReportList::StateImageWidth() const
{
    return m_stateImages.isEmpty() ? 0 : m_stateImages.front().width();
}

QString CReportList::ItemText(int row, int column) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

void CReportList::SetItemStateImage(int row, int index)
{
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setData(0, kStateImageRole, index);
}

int CReportList::ItemStateImage(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    // A row never given a state image reads 0, which DrawListRow shows as image 1.
    return item ? item->data(0, kStateImageRole).toInt() : 0;
}

int CReportList::HitTest(const QPoint& viewportPos) const
{
    const QModelIndex index = indexAt(viewportPos);
    return index.isValid() ? index.row() : -1;
}

int CReportList::HitTestStateIcon(const QPoint& viewportPos) const
{
    const int row = HitTest(viewportPos);
    if (row < 0 || m_stateImages.isEmpty())
        return -1;
    // The state images sit at the row's left edge, which moves left by the horizontal scroll. For
    // example, with an offset of 5 and 16-pixel images, a hit needs x from -5 to 10.
    const int left = -horizontalOffset();
    return viewportPos.x() >= left && viewportPos.x() < left + StateImageWidth() ? row : -1;
}

void CReportList::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    // A negative column count, as in the initial -1, keeps the tree's own drawing until
    // SetOwnerDraw is called.
    if (m_ownerDrawColumns < 0) {
        QTreeWidget::drawRow(painter, option, index);
        return;
    }
    ListRowDraw dis;
    dis.dc = painter;
    dis.list = this;
    dis.item = index.row();
    // The row rectangle starts at the scrolled left edge and is as wide as all header sections
    // together, because DrawListRow lays out every column itself.
    dis.rcItem = QRect(-horizontalOffset(), option.rect.top(), header()->length(),
                       option.rect.height());
    dis.selected = selectionModel()->isRowSelected(index.row(), index.parent());
    // Only the current row of a list that has focus gets the focus frame.
    dis.focused = hasFocus() && currentIndex().row() == index.row();
    DrawListRow(dis, m_ownerDrawColumns, m_highlight);
}

void CReportList::mousePressEvent(QMouseEvent* event)
{
    QTreeWidget::mousePressEvent(event);
    // Presses of other buttons still reach the tree but emit nothing.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        emit rowClick(event->position().toPoint(), event->button());
}

CReportList* MakeCheckList(int id, QWidget* parent)
{
    auto* list = new CReportList(parent);
    // The id becomes the object name, the same way CLinkLabel finds its number.
    list->setObjectName(QString::number(id));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->header()->setSectionsMovable(false);
    list->header()->setStretchLastSection(false);
    list->setSortingEnabled(false);
    list->setContextMenuPolicy(Qt::PreventContextMenu);
    return list;
}

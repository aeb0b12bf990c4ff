// A report-view list whose rows the owner paints whole with DrawListRow: rows
// of text columns, an optional list of state images (the check boxes) shown in
// front of the first column, and a state-image index per row (1 shows image 0,
// any other index image 1).
#pragma once

#include <QList>
#include <QPixmap>
#include <QTreeWidget>

class CReportList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CReportList(QWidget* parent = nullptr);

    // Rows are painted by DrawListRow with this many columns and with or
    // without the selection highlight.
    void SetOwnerDraw(int columnCount, bool highlight);

    void SetStateImageList(const QList<QPixmap>& images);
    const QList<QPixmap>& StateImageList() const { return m_stateImages; }
    // Width of the state images in front of column 0 (0 without images).
    int StateImageWidth() const;

    int ItemCount() const { return topLevelItemCount(); }
    QString ItemText(int row, int column) const;
    void SetItemStateImage(int row, int index);
    int ItemStateImage(int row) const;

    // The row under a point of the viewport, or -1.
    int HitTest(const QPoint& viewportPos) const;
    // The row whose state image lies under the point, or -1.
    int HitTestStateIcon(const QPoint& viewportPos) const;

signals:
    // A left or right click in the viewport (position in viewport coordinates).
    void rowClick(const QPoint& viewportPos, Qt::MouseButton button);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    static constexpr int kStateImageRole = Qt::UserRole + 0x5100;

    QList<QPixmap> m_stateImages;
    int m_ownerDrawColumns = -1;
    bool m_highlight = true;
};

// A list of check-box rows as the dialogs lay them out: named by its resource id,
// one row selected at a time, columns neither moved, stretched nor sorted, and no
// context menu, since a right click there works the check boxes and the dialog's
// own menu would pop up over the row just toggled.
CReportList* MakeCheckList(int id, QWidget* parent);

/*
 * Every edit keeps the item vector in screen order and the selection numbering in step, with
 * m_nextSelection equal to the number of selected items.
 */
#include "viewer/model/DisplayList.h"

#include <algorithm>

void CDisplayList::Clear()
{
    m_items.clear();
    m_nextSelection = 0;
}

void CDisplayList::Append(int32_t trace)
{
    m_items.push_back(CDisplayItem{0, trace, -1});
}

int32_t CDisplayList::TraceAt(int i) const
{
    return valid(i) ? m_items[i].trace : -1;
}

int32_t CDisplayList::IsSelected(int i) const
{
    return valid(i) ? m_items[i].selected : 0;
}

int32_t CDisplayList::SelectionOrderAt(int i) const
{
    return valid(i) ? m_items[i].selectionOrder : -1;
}

int CDisplayList::ToggleSelection(int i)
{
    if (!valid(i))
        return 0;
    CDisplayItem& item = m_items[i];
    if (!item.selected) {
        item.selected = 1;
        // A new mark takes the next number.
        item.selectionOrder = m_nextSelection++;
        return 1;
    }
    // Marks numbered after this one move down by one: orders 0, 1, 2 with 1 unmarked leave 0, 1
    // and next number 2.
    for (CDisplayItem& other : m_items) {
        if (other.selected && other.selectionOrder > item.selectionOrder)
            --other.selectionOrder;
    }
    item.selected = 0;
    item.selectionOrder = -1;
    --m_nextSelection;
    return 0;
}

void CDisplayList::KeepSelected()
{
    std::erase_if(m_items, [](const CDisplayItem& item) { return !item.selected; });
    // Sorting by descending order puts the last marked item at entry 0, the lowest strip.
    std::sort(m_items.begin(), m_items.end(),
              [](const CDisplayItem& a, const CDisplayItem& b) { return a.selectionOrder > b.selectionOrder; });
    UnselectAll();
}

void CDisplayList::DeleteSelected()
{
    std::erase_if(m_items, [](const CDisplayItem& item) { return item.selected != 0; });
    UnselectAll();
}

int CDisplayList::SelectAll()
{
    for (int i = 0; i < Count(); ++i)
        m_items[i] = CDisplayItem{1, m_items[i].trace, i};
    m_nextSelection = Count();
    return Count();
}

int CDisplayList::UnselectAll()
{
    for (CDisplayItem& item : m_items) {
        item.selected = 0;
        item.selectionOrder = -1;
    }
    m_nextSelection = 0;
    return Count();
}

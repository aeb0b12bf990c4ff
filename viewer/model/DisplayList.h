// Which traces the data view shows, bottom strip first, and which of them the user
// has marked, numbered in the order of marking.
#pragma once

#include <cstdint>
#include <vector>

struct CDisplayItem {
    int32_t selected = 0;
    int32_t trace = 0;            // index into the data view's trace array
    int32_t selectionOrder = -1;  // 0-based number of the marking while selected
};

// Entry 0 is drawn lowest on the screen and printed lowest on the page. While k items
// are selected their selection orders are exactly 0 to k - 1 and the next number is k.
// An index outside the list reads as an unselected item of trace -1 and changes nothing.
class CDisplayList {
public:
    void Clear();
    void Append(int32_t trace);
    int Count() const { return static_cast<int>(m_items.size()); }
    int32_t TraceAt(int i) const;
    int32_t IsSelected(int i) const;
    int32_t SelectionOrderAt(int i) const;
    int32_t NextSelection() const { return m_nextSelection; }

    // Marks or unmarks item i, keeping the remaining marks numbered without gaps.
    // Returns 1 when the item is now selected, 0 when not.
    int ToggleSelection(int i);

    // The marked items become the whole list, the last marked lowest; none selected.
    void KeepSelected();

    // The marked items leave the list; the others keep their order, none selected.
    void DeleteSelected();

    // Every item i selected with order i. Returns the count.
    int SelectAll();

    // Every item unselected. Returns the count.
    int UnselectAll();

private:
    bool valid(int i) const { return i >= 0 && i < Count(); }

    std::vector<CDisplayItem> m_items;
    int32_t m_nextSelection = 0;
};

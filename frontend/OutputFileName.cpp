/*
 * Finds the label in output pieces as they arrive. Feed keeps a short tail while searching, then
 * passes the text after the label to Collect until a line end, and Name trims the result.
 */
#include "frontend/OutputFileName.h"

#include <algorithm>

void OutputFileNameScanner::Feed(std::string_view chunk)
{
    if (m_state == State::Searching) {
        m_tail.append(chunk);
        const size_t at = m_tail.find(kOutputFileLabel);
        if (at == std::string::npos) {
            // Keep only what could be the start of a label cut by the next piece.
            const size_t keep = std::min(m_tail.size(), kOutputFileLabel.size() - 1);
            m_tail.erase(0, m_tail.size() - keep);
            return;
        }
        m_state = State::Collecting;
        const std::string rest = m_tail.substr(at + kOutputFileLabel.size());
        m_tail.clear();
        Collect(rest);
        return;
    }
    if (m_state == State::Collecting)
        Collect(chunk);
}

void OutputFileNameScanner::Collect(std::string_view text)
{
    // The explicit length 3 keeps the zero byte in the set; without it the literal would end
    // before that byte.
    const size_t end = text.find_first_of(std::string_view("\0\r\n", 3));
    const std::string_view part = text.substr(0, end);
    // The room left never goes below zero: once 4095 bytes are held, nothing more is added, but a
    // line end still ends collecting.
    m_name.append(part.substr(0, kMaxName - std::min(kMaxName, m_name.size())));
    if (end != std::string_view::npos)
        m_state = State::Done;
}

std::string OutputFileNameScanner::Name() const
{
    const char* blanks = " \t\v\f";
    const size_t first = m_name.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return m_name.substr(first, m_name.find_last_not_of(blanks) - first + 1);
}

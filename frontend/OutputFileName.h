// The name of the file a demultiplexer run wrote, as its output tells it.
#pragma once

#include <string>
#include <string_view>

// The label whose line names the file.
inline constexpr std::string_view kOutputFileLabel = "Output file name:";

// Finds the first "Output file name:" line in a run's output, fed in the pieces the
// output arrives in, so the label may be anywhere in it and split between pieces.
class OutputFileNameScanner {
public:
    void Feed(std::string_view chunk);

    // The text after the first label up to the next zero, carriage return or line
    // feed (or the end of the output), without the white space around it; "" when
    // the output has no label.
    std::string Name() const;

private:
    // A name of more bytes than a path can have is cut there.
    static constexpr size_t kMaxName = 4095;

    void Collect(std::string_view text);

    enum class State { Searching, Collecting, Done };
    State m_state = State::Searching;
    std::string m_tail; // the end of what was searched, which may begin the label
    std::string m_name;
};

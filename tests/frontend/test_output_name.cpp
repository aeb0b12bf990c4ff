// The output file's name, found in a run's output as it arrives.
#include "frontend/OutputFileName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds the whole text in one piece.
std::string NameIn(const std::string& text)
{
    OutputFileNameScanner scanner;
    scanner.Feed(text);
    return scanner.Name();
}

// The label may sit anywhere in a line, even after "xx". The name is the rest of that line, with
// blanks, tabs and CR trimmed at both ends. Only the first label counts, even when its name is
// empty: the second case returns "" and ignores "/second". A label without its colon is not found.
TEST(OutputFileName, TheFirstLabelLine)
{
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"record 1\nOutput file name: /w/out1/pfo.wfdisc\n12 records\n", "/w/out1/pfo.wfdisc"},
        {"Output file name:/w/pfo.wfdisc", "/w/pfo.wfdisc"},                     // last line, no line end
        {"Output file name: \t/w/pfo.wfdisc  \r\nmore", "/w/pfo.wfdisc"},       // blanks around, CR LF
        {"Output file name:\nOutput file name: /second\n", ""},                  // followed by the line end
        {"Output file name: /first\nOutput file name: /second\n", "/first"},
        {"no label here\n", ""},
        {"", ""},
        {"Output file name /missing-colon\n", ""},
        {"xxOutput file name: /w/a b.wfdisc\n", "/w/a b.wfdisc"},                // blanks inside stay
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameIn(c.text), c.name) << c.text;
    // The explicit length keeps the zero byte and "tail" in the string, and the name stops at the
    // zero byte.
    EXPECT_EQ(NameIn(std::string("Output file name: /w/x\0tail\n", 27)), "/w/x");
}

TEST(OutputFileName, FoundAcrossEverySplitOfThePieces)
{
    const std::string text = std::string(40000, 'x') + "\nOutput file name: /w/out1/pfo.wfdisc\r\nend\n";
    const size_t label = text.find("Output");
    // Cuts run from two bytes before the label to the very end, so some split falls inside the
    // label, the name and the CR LF. The 40000 'x' bytes ahead make a long line that must not hide
    // the label.
    for (size_t cut = label - 2; cut <= text.size(); ++cut) {
        OutputFileNameScanner scanner;
        scanner.Feed(std::string_view(text).substr(0, cut));
        scanner.Feed(std::string_view(text).substr(cut));
        EXPECT_EQ(scanner.Name(), "/w/out1/pfo.wfdisc") << cut;
    }
    // One byte at a time.
    OutputFileNameScanner bytes;
    for (char c : text.substr(label - 5))
        bytes.Feed(std::string_view(&c, 1));
    EXPECT_EQ(bytes.Name(), "/w/out1/pfo.wfdisc");
}

TEST(OutputFileName, ANameLongerThanAPathIsCut)
{
    const std::string name = "/" + std::string(5000, 'n');
    // The 5001-character name keeps only its first 4094 characters.
    EXPECT_EQ(NameIn("Output file name: " + name + "\n"), name.substr(0, 4094));
}

} // namespace

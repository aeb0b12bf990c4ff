// Dravinor: the demultiplexer front end.
#include "frontend/DemuxApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The arguments as given, before Qt takes out the switches it knows.
    std::vector<std::string> args(argv, argv + argc);
    QApplication qt(argc, argv);
    return CDemuxApp(std::move(args)).InitInstance();
}

// Quellor as a program: the locale, the settings file fixed to the start-up
// folder, and the main dialog run for the program's whole life.
//
// A thin main() reads:
//     QApplication qt(argc, argv);
//     return CTapApp().InitInstance();
#pragma once

class CTapApp
{
public:
    // Runs the main dialog until it closes; the program's exit code.
    int InitInstance();
};

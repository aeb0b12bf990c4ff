// A tap as a program: the locale, the settings file fixed to the start-up folder,
// and the main dialog run for the program's whole life.
//
// A thin main() reads:
//     QApplication qt(argc, argv);
//     CWexProtocol protocol;
//     return CTapApp(kQuellorTraits, protocol).InitInstance();
#pragma once

struct TapTraits;
class TapProtocol;

class CTapApp
{
public:
    CTapApp(const TapTraits& traits, TapProtocol& protocol);

    // Runs the main dialog until it closes; the program's exit code.
    int InitInstance();

private:
    const TapTraits& m_traits;
    TapProtocol& m_protocol;
};

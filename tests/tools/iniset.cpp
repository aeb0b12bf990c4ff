// iniset FILE SECTION KEY [VALUE]: writes one key of a settings file the way the
// programs do (a missing file is made; without VALUE the key is deleted), and with
// --get prints a key's value instead.  The demo scripts use it to point a program at
// a test server without touching the user's other settings.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/profile.h"

int main(int argc, char** argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "--get") == 0) {
        std::puts(profileReadString(argv[3], argv[4], "", argv[2]).c_str());
        return 0;
    }
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: iniset FILE SECTION KEY [VALUE]\n       iniset --get FILE SECTION KEY\n");
        return 2;
    }
    if (!profileWriteString(argv[2], argv[3], argc == 5 ? argv[4] : nullptr, argv[1])) {
        std::fprintf(stderr, "iniset: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

// Arbitrary Ovu records: the first byte is the revision (-2 to 12), the second the
// compression code, the rest the record.  Typing, header decoding and expansion stay
// inside the record and their own buffers.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ovu/ovu.h"
#include "ovu/ovu10.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The header checks' lines would fill the fuzzer's log; its own reports stay.
    ovu_errstream(std::fopen("/dev/null", "w"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 8192)
        return 0;
    const int revision = data[0] % 15 - 2;
    int32_t comp = data[1] % 3;
    const std::vector<uint8_t> record(data + 2, data + size);
    const int32_t length = static_cast<int32_t>(record.size());
    ovu_rtype(record.data(), length, revision);
    OVU_DHEAD header;
    ovudb_dhead(nullptr, &header, record.data(), length, revision);
    OVU10_TSHDR ts;
    ovu10_unpack_tshdr(record.data(), length, &ts);
    int32_t nbyte = length;
    const uint8_t* out = ovu_decompress(revision, &comp, &nbyte, record.data());
    if (out != nullptr && out != record.data() && (comp != 0 || nbyte < 0 || nbyte > OVU10_TSHDR_LEN + 4 * OVU10_MAXSAMP))
        std::abort();
    return 0;
}
